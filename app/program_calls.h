// The program's side of what the display asks of it: the display's modules
// call up only through the calls registered here, once at start-up.
#pragma once

// Registers the program's calls with the display; safe to run again.
void RegisterProgramCalls();
