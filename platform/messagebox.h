// Message boxes: zenity (or SDL's message box) when a display is up, ended
// by a termination signal as the program is; headless, the caption and text
// go to stderr and the log, and the answer comes from TVL_MESSAGEBOX_ANSWER
// (IDOK, IDYES, ... or a number; IDOK by default).
#pragma once

#include "platform/win32.h"

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// True when a box is shown on a display (zenity or SDL's box); false when it
// is said on stderr instead.
bool MessageBoxesOnDisplay();

// text and caption are code page 1252; returns the ID* of the button chosen.
int MessageBoxA(HWND window, LPCSTR text, LPCSTR caption, UINT type);
