// The settings reader: the presets before the first display and, at every
// display start, the keys of Plovik.ini read with the set-up that depends on
// them done between the reads.
#pragma once

#include "platform/win32.h"

// Presets fields and neighbours' run-time state before the first display.
void SetDefaultSettings();
// Reads every setting from IniFilePath and sets up what depends on them;
// runs at every display start.
void InitApplication(HWND window, int viewWidth, int viewHeight);
// The Installed keys of the simulator sections and the navigation data
// folders beside the working folder, as the InstalledSimulators bit mask.
int ComputeInstalledSimulators(const char* iniPath);
// The tile requests are counted per month: true when (nowMonth, nowYear)
// starts a new counting period after the stored month and year.
bool IsNewCountingMonth(int storedMonth, int storedYear, int nowMonth, int nowYear);
// A simulator number of the command line, bounded to the simulators known.
int BoundInstanceSimulator(int simulator);
