// A missing file, reported once a run.
#include "navdata/missing_file.h"

#include "platform/messagebox.h"

#include <atomic>
#include <cstdio>

static MissingFileCalls Calls;
void SetMissingFileCalls(const MissingFileCalls& calls) { Calls = calls; }

static std::atomic<bool> FileNotFoundShown{false};

void ShowFileNotFound(const char* path)
{
    // exchange sets the flag and returns its old value in one step, so only the first caller shows
    // the box, even when several call at once.
    if (FileNotFoundShown.exchange(true))
        return;
    char text[700];
    snprintf(text, sizeof text, "File: %s not found!", path ? path : "");
    // The default call returns nullptr, which leaves the box without an owner window.
    MessageBoxA(Calls.mainWindow(), text, "Zorizeruverovu", MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST);
}

void ResetFileNotFound() { FileNotFoundShown = false; }
