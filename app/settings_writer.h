// The settings writer: every key back to Plovik.ini at the display's end.
#pragma once

// Writes every setting back to IniFilePath and releases what it saved.
void SaveSettings();
