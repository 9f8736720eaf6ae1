// Terrain awareness and GPWS: each alert envelope at its thresholds, the
// flight phases, scripted descents into synthetic terrain that raise the
// right alert in the right phase and clear it, the approach call-outs, the
// mute, the [Terrain] settings and the shader values.
#include "maps/terrain_awareness.h"

#include "app/program_root.h"
#include "config/settings.h"
#include "simlink/aircraft_values.h"
#include "display/map_view.h"
#include "maps/terrain_data.h"
#include "maps/tile_stores.h"
#include "platform/profile.h"
#include "render/device.h"
#include "tests/support/temp_folder.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

long FakeNow = 100000;
long FakeClock() { return FakeNow; }

// Writes a 1200 by 1200 8-bit JPEG in which every pixel holds value. The palette maps index i to
// grey i, so the stored intensity is the byte itself, which the terrain code later reads back as a
// height.
void WriteFlatJpeg(const std::string& path, uint8_t value)
{
    FIBITMAP* image = FreeImage_Allocate(1200, 1200, 8);
    RGBQUAD* palette = FreeImage_GetPalette(image);
    for (int i = 0; i < 256; i++)
        palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
    for (int y = 0; y < 1200; y++)
        memset(FreeImage_GetScanLine(image, y), value, 1200);
    ASSERT_TRUE(FreeImage_Save(FIF_JPEG, image, path.c_str(), JPEG_QUALITYSUPERB));
    FreeImage_Unload(image);
}

// Most pairs sit just either side of an envelope edge at one height, so a moved boundary flips one
// of them. For example, at 2000 ft, -4000 gives PullUp and -3500 gives SinkRate. 29 ft gets no
// alert even at -9000 while 30 ft does at -1100, which pins the lower cut-off. At 5500 ft, -30000
// still gives none.
TEST(GpwsEnvelopes, DescentRateInnerAndOuterEnvelopes)
{
    EXPECT_EQ(DescentRateAlert(1000, -1950), AlertPullUp);
    EXPECT_EQ(DescentRateAlert(1000, -1700), AlertSinkRate);
    EXPECT_EQ(DescentRateAlert(1000, -1500), AlertNone);
    EXPECT_EQ(DescentRateAlert(29, -9000), AlertNone);
    EXPECT_EQ(DescentRateAlert(30, -1100), AlertPullUp);
    EXPECT_EQ(DescentRateAlert(30, -1025), AlertSinkRate);
    EXPECT_EQ(DescentRateAlert(2000, -4000), AlertPullUp);
    EXPECT_EQ(DescentRateAlert(2000, -3500), AlertSinkRate);
    EXPECT_EQ(DescentRateAlert(3500, -9600), AlertPullUp);
    EXPECT_EQ(DescentRateAlert(5000, -11000), AlertSinkRate);
    EXPECT_EQ(DescentRateAlert(5500, -30000), AlertNone);
}

// Each pair brackets the alert height at one runway distance by 1 ft either way. For example, at
// 3.0 the edge lies between 299 and 301, and at 13.75 between 549 and 551. At 10 ft the cases at
// 1.0, 2.0 and 15.0 all expect no alert.
TEST(GpwsEnvelopes, TooLowByTheDistanceToTheRunway)
{
    EXPECT_EQ(TooLowAlert(2.0, 10), AlertNone);
    EXPECT_EQ(TooLowAlert(1.0, 10), AlertNone);
    EXPECT_EQ(TooLowAlert(1.5, 174), AlertTooLowTerrain);
    EXPECT_EQ(TooLowAlert(1.5, 176), AlertNone);
    EXPECT_EQ(TooLowAlert(3.0, 299), AlertTooLowTerrain);
    EXPECT_EQ(TooLowAlert(3.0, 301), AlertNone);
    EXPECT_EQ(TooLowAlert(8.0, 399), AlertTooLowTerrain);
    EXPECT_EQ(TooLowAlert(8.0, 401), AlertNone);
    EXPECT_EQ(TooLowAlert(13.75, 549), AlertTooLowTerrain);
    EXPECT_EQ(TooLowAlert(13.75, 551), AlertNone);
    EXPECT_EQ(TooLowAlert(15.0, 10), AlertNone);
}

// At 350 ft a sink of -300 alerts but -200 does not. At 29 ft and at 700 ft even -900 gives none,
// so the envelope only covers a band of heights.
TEST(GpwsEnvelopes, DontSinkAfterTakeOff)
{
    EXPECT_EQ(DontSinkAlert(500, -600), AlertDontSink);
    EXPECT_EQ(DontSinkAlert(350, -300), AlertDontSink);
    EXPECT_EQ(DontSinkAlert(350, -200), AlertNone);
    EXPECT_EQ(DontSinkAlert(29, -900), AlertNone);
    EXPECT_EQ(DontSinkAlert(700, -900), AlertNone);
}

// One GpwsInputs is edited step by step, so each expectation depends on the fields left by the
// steps before. The predictedClearance of 499 stays set to the end, which is why the last two
// cases give TerrainAhead and then PullUp, the deeper sink outranking it.
TEST(GpwsEnvelopes, EachEnvelopeOnlyInItsPhase)
{
    GpwsInputs in;
    in.agl = 400;
    in.smoothedVs = -600;
    in.pilotMode = PhaseDeparture;
    EXPECT_EQ(EvaluateGpwsEnvelopes(in), AlertDontSink);
    in.pilotMode = PhaseEnroute;
    EXPECT_EQ(EvaluateGpwsEnvelopes(in), AlertNone);
    in.predictedClearance = 499;
    EXPECT_EQ(EvaluateGpwsEnvelopes(in), AlertTerrainAhead);
    // At 29 ft even the predicted-clearance alert gives way to none.
    in.agl = 29;
    EXPECT_EQ(EvaluateGpwsEnvelopes(in), AlertNone);
    in.agl = 300;
    in.smoothedVs = 0;
    // A pilotMode of -1 leaves the choice to the automatic phase field. At runway distance 8 and
    // 300 ft, the aircraft sits below the 399 to 401 edge pinned in the too-low test.
    in.pilotMode = -1;
    in.phase = PhaseApproach;
    in.approachChecked = true;
    in.runwayDistance = 8;
    EXPECT_EQ(EvaluateGpwsEnvelopes(in), AlertTooLowTerrain);
    // Chosen by the pilot, the approach phase has no runway check.
    in.pilotMode = PhaseApproach;
    EXPECT_EQ(EvaluateGpwsEnvelopes(in), AlertNone);
    in.pilotMode = -1;
    in.phase = PhaseEnroute;
    // Back in the automatic enroute phase at 300 ft, the 499 ft predicted clearance left from
    // earlier raises TerrainAhead again.
    EXPECT_EQ(EvaluateGpwsEnvelopes(in), AlertTerrainAhead);
    in.smoothedVs = -5000;
    EXPECT_EQ(EvaluateGpwsEnvelopes(in), AlertPullUp);
}

// Departure becomes enroute only once the second argument passes 1000 (1001 moves, 999 stays).
// Enroute becomes approach only with the fourth argument at -300 rather than -40, and the fifth at
// 10 rather than 400. Approach returns to enroute at 1100 but stays at 900.
TEST(GpwsPhases, DepartureEnrouteApproachAndBack)
{
    EXPECT_EQ(NextFlightPhase(PhaseDeparture, 1001, 500, 0, 0, 1000, 1500), PhaseEnroute);
    EXPECT_EQ(NextFlightPhase(PhaseDeparture, 999, 500, 0, 0, 1000, 1500), PhaseDeparture);
    EXPECT_EQ(NextFlightPhase(PhaseEnroute, 1400, -500, -300, 10, 1000, 1500), PhaseApproach);
    EXPECT_EQ(NextFlightPhase(PhaseEnroute, 1400, -500, -40, 10, 1000, 1500), PhaseEnroute);
    EXPECT_EQ(NextFlightPhase(PhaseEnroute, 1400, -500, -300, 400, 1000, 1500), PhaseEnroute);
    EXPECT_EQ(NextFlightPhase(PhaseApproach, 1100, 300, 0, 0, 1000, 1500), PhaseEnroute);
    EXPECT_EQ(NextFlightPhase(PhaseApproach, 900, 300, 0, 0, 1000, 1500), PhaseApproach);
}

// A callout fires for a step that goes from above a height to at or below it. The step from 500 to
// 499 starts on the height, so it gives none. The middle heights are compared as plain alert
// numbers.
TEST(GpwsCallouts, EachHeightOnceOnTheWayDown)
{
    EXPECT_EQ(CalloutFor(501, 500), AlertCallout500);
    EXPECT_EQ(CalloutFor(500, 499), AlertNone);
    EXPECT_EQ(CalloutFor(201, 199), 14);
    EXPECT_EQ(CalloutFor(101, 100), 15);
    EXPECT_EQ(CalloutFor(51, 45), 16);
    EXPECT_EQ(CalloutFor(41, 40), 17);
    EXPECT_EQ(CalloutFor(31, 30), 18);
    EXPECT_EQ(CalloutFor(21, 20), 19);
    EXPECT_EQ(CalloutFor(11, 10), AlertCallout10);
    EXPECT_EQ(CalloutFor(11, 1), AlertNone);
}

// SetUp points the terrain folder and the ini file into a fresh temp folder, installs the fake
// clock and resets the alert state, the GPWS settings and the aircraft values. This keeps each
// test from seeing the state of the one before.
class TerrainAwarenessTest : public ::testing::Test {
protected:
    TempFolder tmp;
    std::string terrain = tmp / "Terrain";
    std::string ini = tmp / "Plovik.ini";

    void SetUp() override
    {
        FreeImage_Initialise(FALSE);
        setenv("TVL_MESSAGEBOX_ANSWER", "IDOK", 1);
        // TerrainFolder is the temp root, and the tiles go in its Terrain/N53 subfolder created
        // below.
        snprintf(TerrainFolder, sizeof TerrainFolder, "%s", tmp.Path().c_str());
        snprintf(IniFilePath, sizeof IniFilePath, "%s", ini.c_str());
        std::filesystem::create_directories(terrain + "/N53");
        SetTerrainAwarenessClock(FakeClock);
        ResetTerrainAwareness();
        Settings.Terrainstate = 0;
        Settings.GPWSOn = 1;
        Settings.TAWS = 0;
        Settings.PilotFlightmode = 1;
        Aircraft = AircraftWorkingValues{};
    }
    void TearDown() override
    {
        // The clock hook is removed so that no later code reads FakeNow through a test that has
        // ended.
        SetTerrainAwarenessClock(nullptr);
        ShutdownTerrain();
        FreeTerrainImageBuffers();
        CloseTerrainDatabase();
        FreeImage_DeInitialise();
    }

    // The window round 53.5 N 10.5 E with the middle cell at byte value.
    void LoadTerrain(uint8_t value)
    {
        WriteFlatJpeg(terrain + "/N53/N53E010.jpg", value);
        MapCenter.latitude = 53.5;
        MapCenter.longitude = 10.5;
        // The window loads over several frames, each asking UpdateTerrain for it and uploading one
        // tile. Forty frames bound the wait, and the assertion fails the test if the window never
        // becomes active.
        for (int frame = 0; frame < 40 && !IsTerrainActive(); frame++) {
            UpdateTerrain(0, 0, 0, 0);
            UploadNextTerrainTile();
        }
        ASSERT_TRUE(IsTerrainActive());
    }

    // One frame at altitude (ft), height above ground (ft), vertical speed (ft/min).
    int32_t Frame(double altitude, double agl, double vs)
    {
        // The clock moves first so each frame has a new time. The frame then updates the terrain
        // with position and heading, evaluates GPWS and the callouts, draws, and returns the alert
        // that is shown rather than the raw one.
        FakeNow += 100;
        Aircraft.Altitude = altitude;
        Aircraft.VerticalSpeedPerMinute = static_cast<float>(vs);
        UpdateTerrain(altitude, agl, 0, 90);
        RunGpwsAlerts(1);
        UpdateAltitudeCallouts();
        DrawTerrainTiles(320, 240, 0);
        return UpdateTerrainAlert();
    }
};

TEST_F(TerrainAwarenessTest, NothingRunsUntilATerrainWindowIsIn)
{
    // With no terrain window loaded, even a -9000 ft/min sink leaves the raw alert empty.
    Aircraft.VerticalSpeedPerMinute = -9000;
    RunGpwsAlerts(1);
    EXPECT_EQ(GetRawTerrainAlert(), AlertNone);
}

TEST_F(TerrainAwarenessTest, EnrouteDescentTowardsRisingTerrainWarnsAndClears)
{
    // Terrain at byte 39 (3244 ft); 500 ft clearance is at 3744 ft.
    LoadTerrain(39);
    Settings.PilotFlightmode = PhaseEnroute;
    uint8_t b = GetDisplayedTerrainByte(53.5, 10.5);
    double ground = TerrainByteToFeet(b);
    // At 900 ft above the ground there is no alert. At 450 ft the aircraft is inside the 500 ft
    // clearance, so TerrainAhead is shown at once.
    EXPECT_EQ(Frame(ground + 900, 900, 0), AlertNone);
    EXPECT_EQ(Frame(ground + 450, 450, 0), AlertTerrainAhead);
    EXPECT_EQ(GetRawTerrainAlert(), AlertTerrainAhead);
    EXPECT_TRUE(IsTerrainAlertActive());
    // Climbing away: the raw alert goes at once, the shown one after 3 s.
    EXPECT_EQ(Frame(ground + 2000, 2000, 0), AlertTerrainAhead);
    EXPECT_EQ(GetRawTerrainAlert(), AlertNone);
    // 3100 steps past the 3 s hold, so the next frame may drop the shown alert.
    FakeNow += 3100;
    EXPECT_EQ(Frame(ground + 2000, 2000, 0), AlertNone);
    EXPECT_FALSE(IsTerrainAlertActive());
}

TEST_F(TerrainAwarenessTest, DepartureSinkGivesDontSinkThenSinkRateThenPullUp)
{
    LoadTerrain(20);
    Settings.PilotFlightmode = PhaseDeparture;
    std::vector<int32_t> seen;
    // The loop holds the input at 500 ft and -3000 ft/min. It records only changes in the shown
    // alert, skipping frames with no alert and repeats, so the vector is the order in which the
    // alerts appeared.
    for (int i = 0; i < 200; i++) {
        FakeNow += 3100; // every frame may take a new alert
        int32_t shown = Frame(2000, 500, -3000);
        if (shown && (seen.empty() || seen.back() != shown))
            seen.push_back(shown);
    }
    // The smoothed descent deepens through the outer envelope into the inner one.
    std::vector<int32_t> expected{AlertDontSink, AlertSinkRate, AlertPullUp};
    EXPECT_EQ(seen, expected);
}

TEST_F(TerrainAwarenessTest, AutomaticPhaseFollowsTheFlightAndTheGround)
{
    LoadTerrain(20);
    // The argument picks the starting phase: 0 gives departure here, and 5000 gives enroute at the
    // end.
    SetFlightModeAuto(0);
    EXPECT_EQ(Settings.PilotFlightmode, -1);
    EXPECT_EQ(GetAutoFlightMode(), PhaseDeparture);
    Frame(3000, 1200, 800);
    EXPECT_EQ(GetAutoFlightMode(), PhaseEnroute);
    // Sinking at -600 ft/min while the height above ground falls from 1400 to 1301 takes enroute
    // into approach.
    for (int i = 0; i < 100; i++)
        Frame(3000, 1400 - i, -600);
    EXPECT_EQ(GetAutoFlightMode(), PhaseApproach);
    // On the ground the automatic phase returns to departure.
    Aircraft.OnGround = 1;
    Frame(100, 0, 0);
    EXPECT_EQ(GetAutoFlightMode(), PhaseDeparture);
    // A phase the pilot sets by hand survives a frame, so frames change only the automatic phase.
    Settings.PilotFlightmode = 0;
    Frame(100, 0, 0);
    EXPECT_EQ(Settings.PilotFlightmode, 0);
    SetFlightModeAuto(5000);
    EXPECT_EQ(GetAutoFlightMode(), PhaseEnroute);
}

TEST_F(TerrainAwarenessTest, CalloutsPlayOnceEachAndAgainAfterAClimb)
{
    LoadTerrain(20);
    Settings.PilotFlightmode = PhaseApproach;
    // Descends from 700 ft to 0 in 2 ft steps, with altitude kept 100 ft above the height above
    // ground. A callout is logged when it first appears, and comparing with last keeps one shown
    // over several frames from counting twice.
    auto descend = [&]() {
        std::vector<int32_t> heard;
        int32_t last = 0;
        for (double h = 700; h >= 0; h -= 2) {
            int32_t shown = Frame(h + 100, h, -300);
            if (shown >= AlertCallout500 && shown != last)
                heard.push_back(shown);
            last = shown;
        }
        return heard;
    };
    std::vector<int32_t> expected{13, 14, 15, 16, 17, 18, 19, 20};
    EXPECT_EQ(descend(), expected);
    // Climbing back above 600 ft arms them again.
    FakeNow += 3100;
    // The climb to 800 ft is the re-arming step; the 3100 before it lets the shown alert change.
    Frame(900, 800, 500);
    EXPECT_EQ(descend(), expected);
}

TEST_F(TerrainAwarenessTest, AMutedAlertStaysMutedUntilTheAlertEnds)
{
    LoadTerrain(39);
    Settings.PilotFlightmode = PhaseEnroute;
    double ground = TerrainByteToFeet(GetDisplayedTerrainByte(53.5, 10.5));
    EXPECT_EQ(Frame(ground + 300, 300, 0), AlertTerrainAhead);
    // Muting does not end the alert: after the hold it is still shown and active. Only
    // ClearTerrainAlert ends it, and after a climb to 3000 ft the raw alert stays empty.
    MuteTerrainAlert();
    FakeNow += 3100;
    EXPECT_EQ(Frame(ground + 300, 300, 0), AlertTerrainAhead);
    EXPECT_TRUE(IsTerrainAlertActive());
    ClearTerrainAlert();
    EXPECT_FALSE(IsTerrainAlertActive());
    FakeNow += 3100;
    Frame(ground + 3000, 3000, 0);
    EXPECT_EQ(GetRawTerrainAlert(), AlertNone);
}

TEST_F(TerrainAwarenessTest, SettingsAreClampedKeptAndWrittenBack)
{
    // The file holds bad values on purpose. Blendfactor 0.05 is raised to 0.1. Color3 of 0,0,0 and
    // the two-part Color2 are dropped for defaults, and Color4 is clamped to 10,255,0. Obstacle 7
    // becomes 1.
    WritePrivateProfileStringA("Terrain", "Blendfactor", "0.05", ini.c_str());
    WritePrivateProfileStringA("Terrain", "Color3", "0,0,0", ini.c_str());
    WritePrivateProfileStringA("Terrain", "Color2", "1,2", ini.c_str());
    WritePrivateProfileStringA("Terrain", "Color4", "10,300,-4", ini.c_str());
    WritePrivateProfileStringA("Terrain", "Legende", "1", ini.c_str());
    WritePrivateProfileStringA("Terrain", "Obstacle", "7", ini.c_str());
    WritePrivateProfileStringA("Terrain", "Sealevel", "0", ini.c_str());
    Settings.TerrainOverlay = 0;
    ReadTerrainSettings();
    EXPECT_FLOAT_EQ(Settings.TerrainTransparency, 0.1f);
    EXPECT_EQ(Settings.TerrainOverlay, 1);
    uint8_t r = 0, g = 0, b = 0;
    // GetTerrainColor counts from 0, so index 2 is Color3 and index 5 is out of range.
    ASSERT_TRUE(GetTerrainColor(2, &r, &g, &b));
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 148);
    ASSERT_TRUE(GetTerrainColor(1, &r, &g, &b));
    EXPECT_EQ(g, 152);
    ASSERT_TRUE(GetTerrainColor(3, &r, &g, &b));
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(GetTerrainColor(5, &r, &g, &b));
    EXPECT_EQ(TerrainLegende, 1);
    EXPECT_EQ(TerrainObstacleFlag, 1);
    EXPECT_EQ(Sealevel, 0);
    float rgb[3];
    // GetTerrainColorRgb takes a legend number and gives 0..1 floats. LoadTerrainColors fills
    // TerrainColors with the same values, legend 4 in row 3, with alpha 1.
    GetTerrainColorRgb(rgb, 4);
    EXPECT_FLOAT_EQ(rgb[0], 125 / 255.0f);
    LoadTerrainColors(); // the terrain technique gets legend colours 1..4
    for (int c = 0; c < 3; c++)
        EXPECT_FLOAT_EQ(TerrainColors[3][c], rgb[c]);
    EXPECT_FLOAT_EQ(TerrainColors[3][3], 1.0f);

    WritePrivateProfileStringA("Terrain", "Blendfactor", "1.5", ini.c_str());
    // Forgetting the cached settings makes the second read go back to the file, where 1.5 is
    // clamped down to 1.0.
    ForgetTerrainSettings();
    ReadTerrainSettings();
    EXPECT_FLOAT_EQ(Settings.TerrainTransparency, 1.0f);

    // The save writes back the clamped and defaulted values, not the raw text that was read:
    // Color3 becomes its default, Color4 the clamped triple and Obstacle 1.
    SaveTerrainSettings();
    char text[64];
    GetPrivateProfileStringA("Terrain", "Color3", "", text, sizeof text, ini.c_str());
    EXPECT_STREQ(text, "255,255,148");
    GetPrivateProfileStringA("Terrain", "Color4", "", text, sizeof text, ini.c_str());
    EXPECT_STREQ(text, "10,255,0");
    GetPrivateProfileStringA("Terrain", "Sealevel", "", text, sizeof text, ini.c_str());
    EXPECT_STREQ(text, "0");
    GetPrivateProfileStringA("Terrain", "Obstacle", "", text, sizeof text, ini.c_str());
    EXPECT_STREQ(text, "1");
}

// With no ReadTerrainSettings before it, SaveTerrainSettings leaves the file's Terrain keys as
// they were.
TEST_F(TerrainAwarenessTest, ASectionNeverReadIsNotOverwritten)
{
    WritePrivateProfileStringA("Terrain", "Legende", "1", ini.c_str());
    WritePrivateProfileStringA("Terrain", "Color1", "1,2,3", ini.c_str());
    SaveTerrainSettings();
    char text[64];
    GetPrivateProfileStringA("Terrain", "Legende", "", text, sizeof text, ini.c_str());
    EXPECT_STREQ(text, "1");
    GetPrivateProfileStringA("Terrain", "Color1", "", text, sizeof text, ini.c_str());
    EXPECT_STREQ(text, "1,2,3");
}

// The map centre is moved after loading, so the u and v values follow it while the tile offsets
// stay on the window. Tile 14 lies 4 units right of tile 0 and 2 units lower in v. The altitude
// adds a fixed 1361.2 to the 5000 ft frame altitude.
TEST_F(TerrainAwarenessTest, ShaderValuesPlaceEachTileAboutTheAircraft)
{
    LoadTerrain(20);
    Settings.Terrainstate = 1;
    Settings.Terrainmap = 2;
    Settings.TAWS = 1;
    Settings.TerrainOverlay = 0;
    Settings.Dimlevel = 200;
    MapCenter.latitude = 53.25;
    MapCenter.longitude = 10.75;
    Frame(5000, 4000, 0);
    TerrainShaderParams p{};
    ASSERT_EQ(GetTerrainShaderParams(0, &p), 1);
    EXPECT_FLOAT_EQ(p.altitude, 5000 + 1361.2f);
    EXPECT_FLOAT_EQ(p.blendfactor, 1.0f);
    EXPECT_EQ(p.mode, 2);
    // warn is 1 here with TAWS switched on.
    EXPECT_EQ(p.warn, 1);
    EXPECT_FLOAT_EQ(p.uextern, 0.25f); // 10.75 - 8 - 2.5
    EXPECT_FLOAT_EQ(p.vextern, 0.25f); // 55 - 53.25 - 1.5
    EXPECT_FLOAT_EQ(p.uoff, -2.5f);
    EXPECT_FLOAT_EQ(p.voff, -1.5f);
    EXPECT_FLOAT_EQ(p.brightness, 200.0f);
    GetTerrainShaderParams(14, &p);
    EXPECT_FLOAT_EQ(p.uoff, 1.5f);
    EXPECT_FLOAT_EQ(p.voff, 0.5f);
    Settings.Terrainstate = 0;
}

TEST_F(TerrainAwarenessTest, TheShadingWaitsForTheTerrainShownWithoutAChart)
{
    LoadTerrain(20);
    // Dimlevel and Terrainmap are global settings that SetUp does not reset, so they are saved
    // here and put back at the end.
    const int dim = Settings.Dimlevel, map = Settings.Terrainmap;
    Settings.Terrainstate = 1;
    Settings.Terrainmap = 2;
    Settings.Dimlevel = 100;
    // The shader values are refreshed only by a draw with the terrain shown and no airport chart.
    // Each later check changes Dimlevel first, to see whether a draw took it.
    DrawTerrainTiles(320, 240, 0);
    TerrainShaderParams p{};
    GetTerrainShaderParams(0, &p);
    EXPECT_FLOAT_EQ(p.brightness, 100.0f);
    // The shading's values are taken only when it draws.
    Settings.Dimlevel = 150;
    Settings.AirportChart = 1;
    DrawTerrainTiles(320, 240, 0);
    GetTerrainShaderParams(0, &p);
    EXPECT_FLOAT_EQ(p.brightness, 100.0f) << "no shading under the airport chart";
    Settings.AirportChart = 0;
    Settings.Terrainstate = 0;
    DrawTerrainTiles(320, 240, 0);
    GetTerrainShaderParams(0, &p);
    EXPECT_FLOAT_EQ(p.brightness, 100.0f) << "no shading with the terrain hidden";
    Settings.Terrainstate = 1;
    DrawTerrainTiles(320, 240, 0);
    GetTerrainShaderParams(0, &p);
    EXPECT_FLOAT_EQ(p.brightness, 150.0f);
    Settings.Terrainstate = 0;
    Settings.Dimlevel = dim;
    Settings.Terrainmap = map;
}

} // namespace
