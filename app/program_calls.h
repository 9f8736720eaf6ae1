// The program's side of what the subsystems below it ask of it: they call
// up only through the calls registered here, once at start-up.
#pragma once

// Registers the program's calls with the display, the maps, the navigation
// data and the links; safe to run again.
void RegisterProgramCalls();
