// The Settings block and the start-up values derived from it, with the
// presets that hold before the first read.
#include "config/settings.h"

#include "config/simulators.h"

SettingsBlock Settings;
const char VersionText[] = "1.0";
NavColourFactoryTables NavColourFactory;

char DataFolder[512];
char TerrainFolder[512];
char TrackFilePath[512];
// Preset used until the reader finds the shell folder.
char LocalAppDataFolder[512] = "./";
std::atomic<int> ClientIdTag{0};
HomePositionValue HomePosition;
std::atomic<int> ActiveSimPort{0};
SharedText<SettingsAddressSize> ActiveSimAddress;
std::atomic<int> InstalledSimulators{0};
HWND DialogOwnerWindow;
// Five legend colours as "r,g,b" texts, each within TerrainColourTextSize bytes.
char TerrainColourText[TerrainColourCount][TerrainColourTextSize] = {"0,240,11", "49,152,97", "255,255,148",
                                                                    "254,0,1", "125,1,0"};
uint8_t TerrainLegende;
uint8_t TerrainElevation;
uint8_t TerrainObstacleFlag;
uint8_t TerrainTransparencyKnob;
uint8_t MSAinFlightplan;
uint8_t Sealevel = 1;

namespace {
// Runs during dynamic initialization; ActiveSimAddress is defined earlier in this file, so it is
// already constructed when Set is called.
struct ActiveAddressPreset {
    ActiveAddressPreset() { ActiveSimAddress.Set("0.0.0.0"); }
} activeAddressPreset;
}  // namespace

// The SimConnect configuration shares FSX's database 3. Unknown simulators fall back to 6, the
// same as MSFS.
int NavDatabaseForSimulator(int useSimulator)
{
    switch (useSimulator) {
    case SimulatorXPlane: return 1;
    case SimulatorFs2004: return 2;
    case SimulatorFsx:
    case SimulatorSimConnectConfig: return 3;
    case SimulatorPrepar3d: return 4;
    case SimulatorFlightGear: return 5;
    case SimulatorMsfs: return 6;
    case SimulatorAerofly: return 7;
    default: return 6;
    }
}
