// The status block's texts and font size, and the aircraft symbol's slot.
#include "config/settings.h"
#include "display/frame_limiter.h"
#include "display/instrument_layers.h"
#include "display/map_view.h"
#include "display/status_layer.h"
#include "display/status_text.h"
#include "simlink/msfs_link.h"
#include "simlink/sim_link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(StatusLayer, FontSizeFromTheStatelineKeyCappedAtTwenty)
{
    // Settings are globals, so the test sets Stateline and Position first and puts Position back
    // to 0 at the end.
    Settings.Stateline = 10;
    Settings.Position = 0;
    // A window 480 high gives 21, which is capped to 20; 960 gives 10.4, shown as 10.
    EXPECT_EQ(ComputeStatusFontSize(480), 20);  // 21 capped
    EXPECT_EQ(ComputeStatusFontSize(1000), 10);
    EXPECT_EQ(ComputeStatusFontSize(960), 10);  // 10.4 rounds down
    EXPECT_EQ(ComputeStatusFontSize(0), 20);    // a window not measured yet
    Settings.Position = 1;
    // With Position on, the same 1000-high window gets one size smaller, 9 instead of 10.
    EXPECT_EQ(ComputeStatusFontSize(1000), 9);
    Settings.Position = 0;
}

TEST(StatusLayer, WaitingLineNamesThePositionAndTheDatabase)
{
    Settings.UseSimulator = SimulatorXPlane;
    Settings.NavDatabase = 0;
    // 0.636666667 degrees is 38.2 minutes, so the latitude prints as 53 degrees 38.2' N; the
    // longitude 10.001 is 0.06 minutes, shown as 0.1'.
    MapCenter.latitude = 53.636666667;
    MapCenter.longitude = 10.001;
    char text[256];
    FormatWaitingLine(text, sizeof text);
    EXPECT_NE(std::string(text).find(" | Pos:  10\xB0  0.1' E  53\xB0 38.2' N / Nav DB: X-Plane"), std::string::npos)
        << text;
    Settings.NavDatabase = 8;
    // A negative longitude prints as its size with W, so -0.5 becomes 0 degrees 30.0' W.
    MapCenter.longitude = -0.5;
    FormatWaitingLine(text, sizeof text);
    EXPECT_NE(std::string(text).find("  0\xB0 30.0' W"), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("Nav DB: OpenAIP"), std::string::npos) << text;
    // Simulator value 9 gives an empty line.
    Settings.UseSimulator = 9;
    FormatWaitingLine(text, sizeof text);
    EXPECT_STREQ(text, "");
    // The test puts the simulator and database globals back before it ends.
    Settings.UseSimulator = SimulatorMsfs;
    Settings.NavDatabase = 6;
}

TEST(StatusLayer, MsfsWithoutProxyKeepAliveShowsOnlyTheErrorText)
{
    Settings.UseSimulator = SimulatorMsfs;
    // With MSFS and ProxyAlive at 0 only the error text is shown, and no position; ProxyAlive at 1
    // brings back the full line ending in Nav DB: MSFS.
    ProxyAlive = 0;
    char text[256];
    FormatWaitingLine(text, sizeof text);
    EXPECT_EQ(std::string(text).find("Pos:"), std::string::npos);
    ProxyAlive = 1;
    FormatWaitingLine(text, sizeof text);
    EXPECT_NE(std::string(text).find("Nav DB: MSFS"), std::string::npos);
    ProxyAlive = 0;
}

TEST(StatusLayer, PositionIsAppendedOnceAfterTheFrameRate)
{
    std::snprintf(StatusLines[0].text, sizeof StatusLines[0].text, "GS: 120 kn");
    Settings.ShowFPS = 1;
    Settings.Position = 1;
    MapCenter.latitude = 1.5;
    MapCenter.longitude = 2.25;
    char text[256];
    // With FPS shown, the line starts with the frame rate, then " / " and the speed text, and the
    // position is appended after " : ".
    FormatStatusLine1ForDisplay(text, sizeof text);
    std::string s = text;
    EXPECT_EQ(s.rfind("FPS: ", 0), 0u) << s;
    EXPECT_NE(s.find(" / GS: 120 kn : Pos: "), std::string::npos) << s;
    // The first and last "Pos:" are at the same place, so the position appears only once.
    EXPECT_EQ(s.find("Pos:"), s.rfind("Pos:"));
    Settings.ShowFPS = 0;
    Settings.Position = 0;
    FormatStatusLine1ForDisplay(text, sizeof text);
    // With both flags off the line is the status text exactly as stored.
    EXPECT_STREQ(text, "GS: 120 kn");
}

TEST(InstrumentLayers, AircraftIconPicksItsSlotAndOthersTheStandardOne)
{
    // Icons 0 to 5 take slots 80 to 85; any other number, such as 6 or -1, falls back to slot 80.
    EXPECT_EQ(AircraftSpriteSlot(0), 80);
    EXPECT_EQ(AircraftSpriteSlot(1), 81);
    EXPECT_EQ(AircraftSpriteSlot(5), 85);
    EXPECT_EQ(AircraftSpriteSlot(6), 80);
    EXPECT_EQ(AircraftSpriteSlot(-1), 80);
}

}  // namespace
