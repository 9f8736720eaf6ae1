// The bezel's indicator lamps.
#include "app/indicator_lamps.h"

#include "app/click_zones.h"
#include "config/settings.h"
#include "config/shared_accessors.h"
#include "app/softkey_menu.h"
#include "simlink/traffic_mode.h"
#include "display/frame_update.h"
#include "display/map_view.h"
#include "display/softkey_pages.h"
#include "simlink/traffic_advisory.h"
#include "maps/tile_grid.h"
#include "simlink/sim_link.h"

// One on/off byte per lamp, indexed by the Lamp* constants. UpdateIndicatorLamps rewrites every
// entry and IsIndicatorLampOn reads them.
static uint8_t Lamps[IndicatorLampCount] = {};
// The connection lamp blinks while something loads and stays lit otherwise.
static uint8_t BlinkVisible = 1;

// blink is the caller's blink phase. The traffic lamp during an alert, the panning lamp and
// BlinkVisible while loading are lit only when it is true, so alternating calls make them flash.
// The softkeys are rebuilt last, after every lamp is set.
void UpdateIndicatorLamps(bool blink)
{
    // The lamps sit in the bezel: the mode lamps light only while it is shown.
    bool lampsOn = BezelShown != 0;
    bool nearestPage = IsNearestPageOpen();
    bool loading = IsLoadingBusy();
    Lamps[LampSoftkeys] = Settings.Softkeys != 0;
    Lamps[LampFlightPlan] = IsFlightPlanActive() && lampsOn;
    Lamps[LampTrackUp] = (Settings.TrackUp != 0 || NorthUpMode != 0 || HeadingOverride.on != 0) && lampsOn;
    Lamps[LampSoftkeysRight] = Settings.Softkeys != 0;
    Lamps[LampTraffic] = TrafficDisplayMode != 0 && lampsOn && (TrafficAlertActive == 0 || blink);
    Lamps[LampNearestPage] = nearestPage && lampsOn;
    Lamps[LampMapPanning] = MapPanning != 0 && lampsOn && blink;
    // Keyed on the same nearestPage value as the nearest-page lamp, so the two are never lit
    // together.
    Lamps[LampStatusPage] = !nearestPage && (Settings.MenuState > 0 || GetSelectedNearestEntry() >= 0);
    Lamps[LampTrack] = GetTrackMode() >= 1;
    Lamps[LampLoading] = loading;
    Lamps[LampWindrose] = Settings.Windrose >= 1;
    // When nothing loads it stays visible; while loading it follows the blink phase.
    BlinkVisible = !loading || blink;
    RebuildSoftkeys();
}

void ClearIndicatorLamps()
{
    for (uint8_t& lamp : Lamps)
        lamp = 0;
}

bool IsIndicatorLampOn(int lamp)
{
    // An index outside 0 to IndicatorLampCount - 1 reads as off instead of reaching past the
    // array.
    return lamp >= 0 && lamp < IndicatorLampCount && Lamps[lamp] != 0;
}

bool IsBlinkPhaseVisible()
{
    return BlinkVisible != 0;
}
