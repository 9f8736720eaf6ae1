// The navigation-data sources and the source rule.
#include "navdata/nav_source.h"
#include "config/simulators.h"
#include "config/text_lines.h"

#include "config/settings.h"

#include <cstdio>

// Gives the folder name used under Navdata for a source. OpenAIP, and any value outside the listed
// cases, leaves the switch and gets "OpenAIP".
const char* NavSourceFolder(NavSource source)
{
    switch (source) {
    case NavSourceXPL: return "XPL";
    case NavSourceFG: return "FG";
    case NavSourceMSFS: return "MSFS";
    case NavSourceFSX: return "FSX";
    case NavSourceP3D: return "P3D";
    case NavSourceFS9: return "FS9";
    case NavSourceAFS2: return "AFS2";
    case NavSourceOpenAIP: break;
    }
    return "OpenAIP";
}

// Maps a source to its NavDatabase setting value, 1 to 7. OpenAIP gives 0, which
// IsNavSourceSelected reads as "follow the simulator in use".
int NavSourceDatabase(NavSource source)
{
    switch (source) {
    case NavSourceXPL: return 1;
    case NavSourceFS9: return 2;
    case NavSourceFSX: return 3;
    case NavSourceP3D: return 4;
    case NavSourceFG: return 5;
    case NavSourceMSFS: return 6;
    case NavSourceAFS2: return 7;
    case NavSourceOpenAIP: break;
    }
    return 0;
}

// Inverse of NavSourceDatabase for 1 to 7. Any other number, 0 included, comes back as OpenAIP.
NavSource NavSourceOfDatabase(int navDatabase)
{
    switch (navDatabase) {
    case 1: return NavSourceXPL;
    case 2: return NavSourceFS9;
    case 3: return NavSourceFSX;
    case 4: return NavSourceP3D;
    case 5: return NavSourceFG;
    case 6: return NavSourceMSFS;
    case 7: return NavSourceAFS2;
    default: return NavSourceOpenAIP;
    }
}

static bool IsSourceSimulator(NavSource source, int simulator)
{
    switch (source) {
    case NavSourceXPL: return simulator == SimulatorXPlane;
    case NavSourceFG: return simulator == SimulatorFlightGear;
    case NavSourceMSFS: return simulator == SimulatorMsfs;
    // The FSX source answers both for FSX and for the SimConnect-config simulator value.
    case NavSourceFSX: return simulator == SimulatorFsx || simulator == SimulatorSimConnectConfig;
    case NavSourceP3D: return simulator == SimulatorPrepar3d;
    case NavSourceFS9: return simulator == SimulatorFs2004;
    case NavSourceAFS2: return simulator == SimulatorAerofly;
    case NavSourceOpenAIP: break;
    }
    return false;
}

// An explicit NavDatabase choice wins outright. Only when it is 0 does the simulator decide. With
// NavDatabase 3, only FSX is selected whatever the simulator. With NavDatabase 0 and UseSimulator
// set to SimulatorMsfs, only MSFS is.
bool IsNavSourceSelected(NavSource source)
{
    // OpenAIP is never selected, so PickNavSource returns it only as the fallback.
    if (source == NavSourceOpenAIP)
        return false;
    int database = Settings.NavDatabase;
    if (database == NavSourceDatabase(source))
        return true;
    return database == 0 && IsSourceSimulator(source, Settings.UseSimulator.load());
}

NavSource PickNavSource(const NavSource* order, int count)
{
    for (int i = 0; i < count; ++i)
        if (IsNavSourceSelected(order[i]))
            return order[i];
    return NavSourceOpenAIP;
}

void FormatNavdataPath(char* out, int size, NavSource source, const char* file)
{
    // For example, the XPL source and "navdat.bin" give DataFolder/Navdata/XPL/navdat.bin.
    FormatText(out, size, "%s/Navdata/%s/%s", DataFolder, NavSourceFolder(source), file);
}
