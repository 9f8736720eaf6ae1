// A file the program needs that is missing: reported once a run.
#pragma once

#include "platform/win32.h"

// Tells the user that the file is missing, the first time in a run only.
void ShowFileNotFound(const char* path);
// As at the start of a run: the next missing file is reported again.
void ResetFileNotFound();

// What it asks of the program above it, registered at start-up; a call
// left as it is answers no window.
struct MissingFileCalls {
    HWND (*mainWindow)() = []() -> HWND { return nullptr; };  // owner of the message box
};
void SetMissingFileCalls(const MissingFileCalls& calls);
