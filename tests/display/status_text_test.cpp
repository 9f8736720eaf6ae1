// The status texts: temperature, the mode and aircraft lines, the plan lines.
#include "config/settings.h"
#include "simlink/aircraft_values.h"
#include "display/map_view.h"
#include "display/status_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(StatusText, TemperatureRoundsHalfUpAndKeepsTheMinusForm)
{
    char text[32];
    // -0.4 rounds to 0 but keeps its minus sign, padded as "-  0", while 15.5 rounds half up to
    // 16.
    FormatTemperatureText(text, sizeof text, -0.4, true);
    EXPECT_EQ(std::string(text), "OAT: -  0 \xBA" "C");
    FormatTemperatureText(text, sizeof text, 15.5, true);
    EXPECT_EQ(std::string(text), "OAT:  16 \xBA" "C");
    FormatTemperatureText(text, sizeof text, 0.0, false);  // 32.2 F
    EXPECT_EQ(std::string(text), "OAT:  32 \xBA" "F");
    // -40 is the same on both scales, so the Fahrenheit text shows - 40.
    FormatTemperatureText(text, sizeof text, -40.0, false);
    EXPECT_EQ(std::string(text), "OAT: - 40 \xBA" "F");
}

TEST(StatusText, EteWrapsAtADay)
{
    char text[16];
    // 90000 seconds is 25 hours, and the clock wraps at a day to 01:00:00.
    FormatEteClock(text, sizeof text, 90000);
    EXPECT_EQ(std::string(text), "01:00:00");
    // Negative times and times too large to be real both show as zero, not as a wrapped figure.
    FormatEteClock(text, sizeof text, -5);
    EXPECT_EQ(std::string(text), "00:00:00");
    FormatEteClock(text, sizeof text, 1e300);  // nonsense from a link
    EXPECT_EQ(std::string(text), "00:00:00");
}

TEST(StatusText, PlanLineThreeOnlyBeforeTheDestination)
{
    StatusLine l2{}, l3{};
    // When the next point is the destination, line three is hidden; 1853.2 shows as 1.0 NM on line
    // two.
    FormatPlanLines("EDDH", "EDDH", 60, 60, 1853.2, 0, 100, true, &l2, &l3);
    EXPECT_EQ(std::string(l2.text), "EDDH ETE: 00:01:00 DIST:  1.0 NM");
    EXPECT_EQ(l3.shown, 0);
    // With a waypoint ahead of the destination, line three is shown and carries the destination's
    // ETE, 90000 s wrapped to 01:00:00.
    FormatPlanLines("WPT1", "EDDH", 60, 90000, 3706.4, 10, 100, true, &l2, &l3);
    EXPECT_EQ(l3.shown, 1);
    EXPECT_EQ(std::string(l3.text), "EDDH ETE: 01:00:00 DIST: 12.0 NM");
    // With 0 as the seventh argument, both ETEs show as dashes (line three in the shorter form),
    // and the negative distance shows as 0.0 NM.
    FormatPlanLines("WPT1", "EDDH", 60, 60, -5, 0, 0, true, &l2, &l3);
    EXPECT_EQ(std::string(l2.text), "WPT1 ETE: --:--:-- DIST:  0.0 NM");
    EXPECT_EQ(std::string(l3.text), "EDDH ETE: --:-- DIST:  0.0 NM");
}

TEST(StatusText, AircraftLineWithTrueOrMagneticHeading)
{
    // MenuState 2 selects the aircraft-values line; the test sets it back to 1 at the end.
    Settings.MenuState = 2;
    Settings.MetricAltitude = 0;
    Settings.HeadingIsTrue = 1;
    Aircraft.GroundSpeed = 102.7;
    Aircraft.Heading = 95.9;
    Aircraft.MagneticVariation = 100.0;
    Aircraft.Altitude = 2500.4;
    Aircraft.HeightAboveGround = 1400.0f;
    StatusLineInputs in{};
    in.temperatureText = "OAT:  15 \xBA" "C";
    in.gpwsText = "";
    char text[128];
    FormatStatusLine1(text, sizeof text, in);
    // Speed 102.7 and heading 95.9 are cut to 102 and 95, not rounded, and the altitude 2500.4
    // shows as 2500.
    EXPECT_EQ(std::string(text), "GS: 102 kn/ Hdg:  95\xB0 T/ Alt:  2500 ft / AGL:  1400 ft / OAT:  15 \xBA" "C");
    Settings.HeadingIsTrue = 0;  // 95.9 - 100 wraps to 355.9
    FormatStatusLine1(text, sizeof text, in);
    EXPECT_EQ(std::string(text).substr(0, 28), "GS: 102 kn/ Hdg: 355\xB0 M/ Alt");
    Settings.MenuState = 1;
}

// A link's nonsense shows as dashes, never as a number it is not.
TEST(StatusText, ValuesThatAreNoNumbersOrAbsurdShowAsDashes)
{
    Settings.MenuState = 2;
    Settings.MetricAltitude = 0;
    Settings.HeadingIsTrue = 1;
    // Each of speed, heading and altitude is either absurd or not a number and must show as
    // dashes, while the valid AGL still prints.
    Aircraft.GroundSpeed = 1e300;
    Aircraft.Heading = std::nan("");
    Aircraft.Altitude = -3e9;
    Aircraft.HeightAboveGround = 1400.0f;
    StatusLineInputs in{};
    in.temperatureText = "";
    in.gpwsText = "";
    char text[128];
    FormatStatusLine1(text, sizeof text, in);
    EXPECT_EQ(std::string(text), "GS: --- kn/ Hdg: ---\xB0 T/ Alt: ----- ft / AGL:  1400 ft / ");
    // When following a target, the line takes the target's speed, heading and altitude instead of
    // the aircraft's: the infinite speed and 2.5e9 altitude show as dashes, the 270 heading as a
    // number.
    in.followingTarget = true;
    in.targetSpeed = std::numeric_limits<double>::infinity();
    in.targetHeading = 270.0;
    in.targetAltitude = 2.5e9;
    FormatStatusLine1(text, sizeof text, in);
    EXPECT_EQ(std::string(text), "GS: --- kn/ Hdg: 270 / Alt: -----");
    // Absurd or NaN temperatures keep the OAT frame with dashes in place of the number.
    FormatTemperatureText(text, sizeof text, 1e308, false);
    EXPECT_EQ(std::string(text), "OAT: --- \xBA" "F");
    FormatTemperatureText(text, sizeof text, std::nan(""), true);
    EXPECT_EQ(std::string(text), "OAT: --- \xBA" "C");
    Settings.MenuState = 1;
}

TEST(StatusText, ModeLineNamesZoomPanningAndButtons)
{
    // MenuState 1 builds the mode line in a fixed order: the traffic text, zoom, track up, map
    // move, the last button, then the GPWS phase.
    Settings.MenuState = 1;
    Settings.TrackUp = 1;
    Settings.Tile = 12;
    TileMapFlag = 1;
    MapPanning = 1;
    StatusLineInputs in{};
    in.trafficText = "TCAS Mode / ";
    in.lastButton = 7;
    in.gpwsText = GpwsPhaseText(true, 1, 0);
    char text[128];
    FormatStatusLine1(text, sizeof text, in);
    EXPECT_EQ(std::string(text), "TCAS Mode / Zoom 12 / Track Up / Map Move /  Button: 7 / GPWS - Enroute");
    // TrackUp and MapPanning are cleared again, since other tests read them.
    Settings.TrackUp = 0;
    MapPanning = 0;
}

TEST(StatusText, GpwsPhaseFollowsTheAutomaticPhaseWhenNegative)
{
    // A disabled GPWS gives an empty text.
    EXPECT_STREQ(GpwsPhaseText(false, 0, 0), "");
    // A phase of 0 names Departure whatever the automatic phase; -1 takes the automatic phase
    // instead, here 2, which names Approach.
    EXPECT_STREQ(GpwsPhaseText(true, 0, 2), " / GPWS - Departure");
    EXPECT_STREQ(GpwsPhaseText(true, -1, 2), " / GPWS - Approach");
}

}  // namespace
