// The simulator's main window, found by its class and cached.
#include "simlink/simulator_window.h"

#include "config/settings.h"
#include "config/simulators.h"
#include "platform/window.h"

// Starts on; only BringSimulatorToFront reads it, so keys are still posted to the simulator while
// focus is off.
static bool SimulatorFocusEnabled = true;
// The simulator's window as last found; null until it is looked for.
static HWND CachedSimulatorWindow = nullptr;

bool IsSimulatorFocusEnabled() { return SimulatorFocusEnabled; }

void SetSimulatorFocusEnabled(bool enabled) { SimulatorFocusEnabled = enabled; }

// Both functions share this cache: a handle found by either is reused by the other until this
// clears it and the next call searches again.
void ResetSimulatorWindowCache() { CachedSimulatorWindow = nullptr; }

void BringSimulatorToFront()
{
    int simulator = Settings.UseSimulator;
    // Only these three simulators are brought forward, and their window is looked up by the
    // "FS98MAIN" class.
    bool hasWindow = simulator == SimulatorFsx || simulator == SimulatorSimConnectConfig || simulator == SimulatorFs2004;
    if (!SimulatorFocusEnabled || !hasWindow)
        return;
    HWND& cached = CachedSimulatorWindow;
    if (!cached)
        cached = FindWindowA("FS98MAIN", nullptr);
    if (cached)
        SetForegroundWindow(cached);
}

void PostToSimulatorWindow(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND& cached = CachedSimulatorWindow;
    if (!cached) {
        int simulator = Settings.UseSimulator;
        // X-Plane's window is "X-System", FlightGear's is "FlightGear", and every other
        // UseSimulator value gets "FS98MAIN".
        const char* windowClass = simulator == SimulatorXPlane       ? "X-System"
                                  : simulator == SimulatorFlightGear ? "FlightGear"
                                                                     : "FS98MAIN";
        cached = FindWindowA(windowClass, nullptr);
    }
    if (cached)
        PostMessageA(cached, message, wParam, lParam);
}
