// The map program's plan files: FlightPlan loaded from a text or XML plan
// and saved as a .pln. GUI thread (the navigation tables resolve fixes).
#pragma once

// Reads the plan at path into FlightPlan; true when it holds more than one
// waypoint. A file that is refused, or of neither format, leaves the plan as
// it was and says why in the log.
bool LoadFlightPlanFile(const char* path);
// Writes FlightPlan as a .pln file; false (and a log line) when nothing
// could be written.
bool SavePlnFile(const char* path);

// What the .pln writer asks of the program above it (the departure and
// destination of the simulator's own plan), registered at start-up; a call
// left as it is answers "".
struct FlightPlanFileCalls {
    const char* (*departurePosition)() = [] { return ""; };
    const char* (*departureName)() = [] { return ""; };
    const char* (*destinationName)() = [] { return ""; };
};
void SetFlightPlanFileCalls(const FlightPlanFileCalls& calls);
