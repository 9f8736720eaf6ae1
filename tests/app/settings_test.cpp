// The settings reader and writer against real INI files: defaults, clamps,
// "None", bad input, read-only keys, round trips and the shipped Plovik.ini.
#include "app/main_window.h"
#include "app/program_root.h"
#include "display/frame_renderer.h"
#include "display/softkey_pages.h"
#include "display/map_view.h"
#include "config/settings.h"
#include "app/settings_reader.h"
#include "app/settings_writer.h"
#include "maps/terrain_awareness.h"
#include "maps/tile_grid.h"
#include "config/settings_table.h"
#include "platform/files.h"
#include "platform/ini_sections.h"
#include "platform/log.h"
#include "simlink/traffic_advisory.h"
#include "platform/profile.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, which
// ShippedIniReadsAsTheDefaults checks for.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every key's value as the writer formats it, so two states compare whole.
std::map<std::string, std::string> Snapshot()
{
    // Ids are "section/key" with the element index put into the key pattern, so the row
    // "ILSColor%d" gives "ILSColor0" and onward. Keys without a %d ignore the index.
    std::map<std::string, std::string> values;
    size_t n;
    const SettingKey* rows = GetSettingKeys(&n);
    for (size_t i = 0; i < n; ++i)
        for (int e = 0; e < rows[i].count; ++e) {
            char key[64];
            char value[SettingsTextSize];
            snprintf(key, sizeof key, rows[i].key, e);
            // Values are taken as the writer would format them, so a clamp or mend shows the same
            // way it would in the file.
            FormatSettingValue(rows[i], e, value, sizeof value);
            values[std::string(rows[i].section) + "/" + key] = value;
        }
    return values;
}

void ExpectSameValues(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want)
{
    // A size mismatch stops the comparison here. When sizes agree, an id in want that is missing
    // from got makes at() throw.
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [id, value] : want)
        EXPECT_EQ(got.at(id), value) << id;
}

// Each test gets its own temporary root with a System folder. The program's path globals point
// into it, and settings start from their defaults, because the globals outlive a single test.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty path means the temporary folder could not be made. Nothing below could then be
        // placed.
        ASSERT_FALSE(root_.empty());
        // The result is not checked; a folder that already exists is fine.
        mkdir(system_.c_str(), 0755);
        snprintf(ProgramRoot, 512, "%s", root_.c_str());
        snprintf(SystemFolder, 512, "%s", system_.c_str());
        snprintf(IniFilePath, 512, "%s/Plovik.ini", system_.c_str());
        // Kept until TearDown resets it, after the tile job has stopped.
        inSystem_ = std::make_unique<WorkingFolder>(system_);
        // With the flag set, the writer empties MapName in the file (see WriterTakesLiveState), so
        // every test starts with it clear.
        TileMapFlag = 0;
        SetDefaultSettings();
    }
    void TearDown() override
    {
        // Stops the tile job a read started, so it cannot run on into the next test's globals.
        StopTileLoader(nullptr);  // the job a read started
        inSystem_.reset();
    }
    // Truncates the file each time. Binary mode keeps the "\n" endings as written.
    void WriteIni(const std::string& text) { std::ofstream(IniFilePath, std::ios::binary) << text; }
    // The reader loads the navigation data of the source it settles on; a
    // root without it would ask the downloader, and a failed download sets
    // NavDatabase to 0. So every source gets an empty navaid file first.
    void ProvideNavigationData()
    {
        for (const char* folder : {"XPL", "FG", "MSFS", "FSX", "P3D", "FS9", "AFS2"}) {
            std::string dir = root_ + "/Navdata/" + folder;
            mkdir((root_ + "/Navdata").c_str(), 0755);
            mkdir(dir.c_str(), 0755);
            // Four zero bytes per folder. Only the file's presence matters here.
            std::ofstream(dir + "/navdat.bin", std::ios::binary) << std::string(4, '\0');
        }
    }
    // A second read comes after the display's shutdown in the program, which
    // stops the tile job the first read started; so here too, or that job's
    // end writes its map type and zoom over what the second read took.
    void Init()
    {
        int stopped = 0;
        StopTileLoader(&stopped);
        ProvideNavigationData();
        // Runs the program's start-up read at a 640 x 480 size, after the old tile job is stopped
        // and the navigation files exist.
        InitApplication(nullptr, 640, 480);
    }
    std::string Ini() { return ReadFile(IniFilePath); }
    std::string Log() { return ReadFile(system_ + "/Tervalingo.log"); }
    std::string ReadKey(const char* section, const char* key)
    {
        char text[512];
        // "<missing>" tells an absent key apart from one written with an empty value, such as
        // MapName in WriterTakesLiveState.
        GetPrivateProfileStringA(section, key, "<missing>", text, sizeof text, IniFilePath);
        return text;
    }
    // Reads one main-section key from a file holding only that key.
    void ReadMain(const char* key, const char* value)
    {
        // The file holds only this key, so the read cannot pick up any other key. A failing ASSERT
        // here ends only this helper; the calling test goes on.
        WriteIni(std::string("[Zorizeruverovu Plovik]\n") + key + "=" + value + "\n");
        ASSERT_TRUE(ReadSettingKey("Zorizeruverovu Plovik", key, IniFilePath)) << key;
    }

    // Declared before root_ and system_ because their initialisers use it, and members are built
    // in declaration order.
    TempFolder folder_;
    std::string root_ = folder_.Path();
    std::string system_ = root_ + "/System";
    std::unique_ptr<WorkingFolder> inSystem_;
};

TEST_F(SettingsTest, WithoutIniFileTheMapOpensAtHomeWithMsfs)
{
    Init();
    // With no Plovik.ini, every value is the built-in default. The cache and terrain paths fall
    // back to the root, and the track file lies in System.
    EXPECT_DOUBLE_EQ(Settings.latitude, 53.636666667);
    EXPECT_DOUBLE_EQ(Settings.longitude, 10.001);
    EXPECT_DOUBLE_EQ(HomePosition.latitude, 53.636666667);
    EXPECT_EQ(Settings.UseSimulator, 7);
    EXPECT_EQ(ActiveSimPort, 54222);
    char address[16];
    ActiveSimAddress.Get(address, sizeof address);
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_EQ(Settings.NavDatabase, 6);
    EXPECT_EQ(Settings.MapType, -1);
    EXPECT_EQ(Settings.ShowFrame, 1);
    EXPECT_EQ(Settings.Tile, 11);
    EXPECT_EQ(Settings.TopMost, 1);
    EXPECT_EQ(Settings.FlightGear.AIPort, 12348);
    // The airspace filter's default is eight spaces, one place per letter; see
    // AirspaceFilterKeepsTheLettersPresent.
    EXPECT_STREQ(Settings.SelectedAirspace, "        ");
    EXPECT_EQ(Settings.ILSColor[23], 0xFF00BF00u);
    EXPECT_EQ(Settings.NDBColor[0], 0xFFFFFFFFu);
    EXPECT_STREQ(Settings.Cachepath, root_.c_str());
    EXPECT_STREQ(TerrainFolder, root_.c_str());
    EXPECT_EQ(std::string(TrackFilePath), system_ + "/track.bin");
    EXPECT_LT(ClientIdTag, 32000);
}

// Each case writes one key and reads it back through the writer's formatting. Keys differ in how
// they treat an out-of-range value. Tile clamps to an edge: 22 becomes 19, but 21 is kept and 3
// becomes 4. latitude 90.5 does not clamp to 90; it falls back to the default 53.636666667.
TEST_F(SettingsTest, ClampsHoldAtTheirEdges)
{
    struct Case {
        const char* key;
        const char* text;
        double expected;
    } cases[] = {
        {"Tile", "25", 19},          {"Tile", "22", 19},          {"Tile", "21", 21},
        {"Tile", "4", 4},            {"Tile", "3", 4},            {"CPU_usage", "3", 0},
        {"CPU_usage", "-1", 0},      {"CPU_usage", "2", 2},       {"CPU_usage", "0", 0},
        {"Dimlevel", "10", 50},      {"Dimlevel", "49", 50},      {"Dimlevel", "50", 50},
        {"Dimlevel", "255", 255},    {"Dimlevel", "256", 255},    {"UseSimulator", "0", 7},
        {"UseSimulator", "9", 7},    {"UseSimulator", "8", 8},    {"UseSimulator", "1", 1},
        {"Terrainmap", "0", 1},      {"Terrainmap", "3", 3},      {"Terrainmap", "4", 1},
        {"MenuState", "4", 0},       {"MenuState", "3", 3},       {"MenuState", "-1", 0},
        {"AirportMapTransparency", "10", 20}, {"AirportMapTransparency", "11", 11},
        {"AirportMapTransparency", "300", 255}, {"DeClutter", "5", 0}, {"DeClutter", "4", 4},
        {"GPSMode", "6", 0},         {"GPSMode", "-1", 0},        {"GPSMode", "5", 5},
        {"CacheLifetime", "-1", 30}, {"CacheLifetime", "0", 0},   {"FrameUpdate", "1", 2},
        {"Track", "3", 2},           {"Track", "-2", 0},          {"Windrose", "4", 3},
        {"RadarMode", "7", 2},       {"MapDimLevel", "-3", 0},    {"MapDimLevel", "256", 255},
        {"VectorWidth", "0.5", 1.0}, {"FlightplanWidth", "1.0", 1.0}, {"DirToWidth", "0.99", 1.0},
        {"TrackPlotWidth", "7.5", 7.5}, {"TerrainTransparency", "1.5", 1.0},
        {"TerrainTransparency", "-0.5", 0.0}, {"latitude", "90", 90}, {"latitude", "90.5", 53.636666667},
        {"latitude", "-90.5", 53.636666667}, {"longitude", "-180", -180}, {"longitude", "180.1", 10.001},
        {"Volume", "0.1", 0.1f},     {"Vorsizefactor", "7", 7},
        {"SatMode", "-2147483648", 1}, {"SatMode", "2147483647", 1}, {"SatMode", "34", 34},
        {"PreferedChartType", "-2147483648", -1}, {"PreferedChartType", "-5", -5},
        {"MapType", "-2147483648", -1}, {"MapType", "1000001", -1}, {"MapType", "250", 250},
    };
    for (const Case& c : cases) {
        ReadMain(c.key, c.text);
        char value[64];
        // Element 0 is the only element of these main-section keys.
        FormatSettingValue(*FindSettingKey("Zorizeruverovu Plovik", c.key), 0, value, sizeof value);
        // Comparing parsed text within 1e-6 also lets float keys pass. For example, Volume 0.1f
        // formats near 0.1, and the difference from 0.1 is far below 1e-6.
        EXPECT_NEAR(std::atof(value), c.expected, 1e-6) << c.key << "=" << c.text;
    }
}

// The tile code negates and compares these types: a start with the most
// negative number in them runs as with the defaults.
TEST_F(SettingsTest, AStartWithAbsurdMapTypesRunsWithTheDefaults)
{
    // Each type holds the most negative int, and the full start-up must still settle on the
    // defaults.
    WriteIni("[Zorizeruverovu Plovik]\nSatMode=-2147483648\nPreferedChartType=-2147483648\n"
             "MapType=-2147483648\n");
    Init();
    // These fields are atomics and are read through load().
    EXPECT_EQ(Settings.SatMode.load(), 1);
    EXPECT_EQ(Settings.PreferedChartType.load(), -1);
    EXPECT_EQ(Settings.MapType.load(), -1);
}

TEST_F(SettingsTest, NoneKeepsOrSetsTheBuiltInValue)
{
    // With the key absent from the section, MapType keeps the built-in -1.
    WriteIni("[Zorizeruverovu Plovik]\n");
    ASSERT_TRUE(ReadSettingKey("Zorizeruverovu Plovik", "MapType", IniFilePath));
    EXPECT_EQ(Settings.MapType, -1);
    ReadMain("MapType", "0");
    EXPECT_EQ(Settings.MapType, 0);
    ReadMain("MapType", "None");
    EXPECT_EQ(Settings.MapType, -1);
    ReadMain("MapType", "none");  // only the exact word counts
    EXPECT_EQ(Settings.MapType, 0);

    // ShowFrame 2 reads as 0. An empty file then restores the default 1, so a missing key resets a
    // value rather than keeping it.
    ReadMain("ShowFrame", "2");
    EXPECT_EQ(Settings.ShowFrame, 0);
    WriteIni("");
    ReadSettingKey("Zorizeruverovu Plovik", "ShowFrame", IniFilePath);
    EXPECT_EQ(Settings.ShowFrame, 1);

    // "None" keeps the current value for some keys: PositionX stays 17. For others it sets the
    // built-in value: FrameUpdate goes from 0 back to 2.
    Settings.PositionX = 17;
    ReadMain("PositionX", "None");
    EXPECT_EQ(Settings.PositionX, 17);
    Settings.FrameUpdate = 0;
    ReadMain("FrameUpdate", "None");
    EXPECT_EQ(Settings.FrameUpdate, 2);
    ReadMain("ButtonPanelOn", "None");
    EXPECT_EQ(Settings.ButtonPanelOn, 0);
    ReadMain("TrafficRange", "None");
    EXPECT_DOUBLE_EQ(Settings.TrafficRange, 60.0);
    ReadMain("MapName", "None");
    EXPECT_STREQ(Settings.MapName, "");
    ReadMain("AirportName", "None");
    EXPECT_STREQ(Settings.AirportName, "");
}

TEST_F(SettingsTest, FlagsFollowTheirRule)
{
    // The three flag rules differ on the same text. "flag=1" takes only 1 as on, so 2 is off.
    // "flag!=0" takes any non-zero value as on. "flag>0" takes -1 as off.
    ReadMain("ShowFPS", "2");  // flag=1
    EXPECT_EQ(Settings.ShowFPS, 0);
    ReadMain("Softkeys", "2");  // flag!=0
    EXPECT_EQ(Settings.Softkeys, 1);
    ReadMain("DebugMode", "-1");  // flag>0
    EXPECT_FALSE(Settings.DebugMode);
    // DebugMode also drives the log's own switch, which IsDebugMode reports.
    ReadMain("DebugMode", "1");  // the log's own switch
    EXPECT_TRUE(IsDebugMode());
    ReadMain("DebugMode", "0");
    EXPECT_FALSE(IsDebugMode());
    ReadMain("ReferencedAirportMap", "3");
    EXPECT_EQ(Settings.ReferencedAirportMap, 1);
    ReadMain("ShowMouserectangle", "1");  // never on at start
    EXPECT_EQ(Settings.ShowMouserectangle, 0);
}

TEST_F(SettingsTest, ColoursAreHexWithOpaqueAlpha)
{
    // Hex is read with or without 0x, and the top byte is always forced to FF.
    ReadMain("TrackColor", "FF0000");
    EXPECT_EQ(Settings.TrackColor, 0xFFFF0000u);
    ReadMain("TrackColor", "0xFF0000");
    EXPECT_EQ(Settings.TrackColor, 0xFFFF0000u);
    // Unreadable text keeps the low 24 bits of the current value and sets full alpha: 0 becomes
    // 0xFF000000 and 0x00123456 becomes 0xFF123456.
    Settings.DirToColor = 0;
    ReadMain("DirToColor", "xyz");
    EXPECT_EQ(Settings.DirToColor, 0xFF000000u);
    Settings.DirToColor = 0x00123456;
    ReadMain("DirToColor", "xyz");
    EXPECT_EQ(Settings.DirToColor, 0xFF123456u);
    // Nine hex digits do not fit in 32 bits, so the value stays as it was.
    ReadMain("DirToColor", "123456789");  // more than 32 bits: refused
    EXPECT_EQ(Settings.DirToColor, 0xFF123456u);

    ReadMain("FlightPlanColor", "0xFF00FF");
    char text[32];
    FormatSettingValue(*FindSettingKey("Zorizeruverovu Plovik", "FlightPlanColor"), 0, text, sizeof text);
    // Colours are written as eight lower-case hex digits, alpha included.
    EXPECT_STREQ(text, "ffff00ff");

    // The transparency is stored shifted into the top byte: 128 becomes 0x80000000, yet it is
    // written back as plain "128". The value -5 ends as 255.
    ReadMain("ILSColorTransparency", "-5");
    EXPECT_EQ(Settings.ILSColorTransparency, 255u << 24);
    ReadMain("ILSColorTransparency", "128");
    EXPECT_EQ(Settings.ILSColorTransparency, 128u << 24);
    FormatSettingValue(*FindSettingKey("Zorizeruverovu Plovik", "ILSColorTransparency"), 0, text, sizeof text);
    EXPECT_STREQ(text, "128");

    WriteIni("[Zorizeruverovu Plovik]\nVORColor7=0x0000FF\nILSColor0=zz\n");
    Settings.ILSColor[0] = 0;
    // Reads the run of rows from NDBColor to ILSColor, which takes in the VORColor keys.
    // VORColor6, absent from the file, keeps its default 0xFFFFFFFF.
    ReadSettingRange("NDBColor%d", "ILSColor%d", IniFilePath);
    EXPECT_EQ(Settings.VORColor[7], 0xFF0000FFu);
    EXPECT_EQ(Settings.VORColor[6], 0xFFFFFFFFu);
    EXPECT_EQ(Settings.ILSColor[0], 0xFF000000u);
}

TEST_F(SettingsTest, BadValuesAreMendedAndLogged)
{
    // With DebugMode on, the mending notes reach Tervalingo.log, which the checks at the end read.
    Settings.DebugMode = true;
    // Trailing text is dropped and logged, so "12abc" reads as 12.
    ReadMain("Tile", "12abc");
    EXPECT_EQ(Settings.Tile, 12);
    // An empty value reads as 0 and then meets the lower edge: Tile becomes 4 and Dimlevel becomes
    // 50. A 20-digit number meets the upper edge, so Tile becomes 19.
    ReadMain("Tile", "");
    EXPECT_EQ(Settings.Tile, 4);
    ReadMain("Tile", "99999999999999999999");
    EXPECT_EQ(Settings.Tile, 19);
    ReadMain("Dimlevel", "");
    EXPECT_EQ(Settings.Dimlevel, 50);
    // "inf" gives latitude 0, while "nan" and "1e999" leave Volume at its earlier 0.25.
    ReadMain("latitude", "inf");
    EXPECT_DOUBLE_EQ(Settings.latitude, 0.0);
    Settings.Volume = 0.25f;
    ReadMain("Volume", "nan");
    EXPECT_FLOAT_EQ(Settings.Volume, 0.25f);
    ReadMain("Volume", "1e999");
    EXPECT_FLOAT_EQ(Settings.Volume, 0.25f);
    // Only decimal is read, so "0x10" stops after the 0 and Zoom is 0.
    ReadMain("Zoom", "0x10");  // decimal only: the 0 before the x
    EXPECT_DOUBLE_EQ(Settings.Zoom, 0.0);
    std::string log = Log();
    EXPECT_NE(log.find("Tile=\"12abc\": text after the number ignored"), std::string::npos) << log;
    EXPECT_NE(log.find("Volume=\"nan\": not a number, value kept"), std::string::npos) << log;
}

TEST_F(SettingsTest, AddressesNeverOverflowTheirField)
{
    Settings.DebugMode = true;
    WriteIni("[X-Plane]\nIPAddress=192.168.100.1000\n[MSFS]\nIPAddress=\n[FS2004]\nIPAddress=192.168.100.100\n"
             "[FlightGear]\nIPAddress=" + std::string(600, '9') + "\n");
    ReadSettingSection("X-Plane", IniFilePath);
    ReadSettingSection("MSFS", IniFilePath);
    ReadSettingSection("FS2004", IniFilePath);
    ReadSettingSection("FlightGear", IniFilePath);
    char address[16];
    Settings.XPlane.IPAddress.Get(address, sizeof address);
    EXPECT_STREQ(address, "127.0.0.1");
    Settings.MSFS.IPAddress.Get(address, sizeof address);
    EXPECT_STREQ(address, "127.0.0.1");
    Settings.FS2004.IPAddress.Get(address, sizeof address);
    EXPECT_STREQ(address, "192.168.100.100");
    Settings.FlightGear.IPAddress.Get(address, sizeof address);
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_NE(Log().find("IPAddress=\"192.168.100.1000\": address too long"), std::string::npos);
}

TEST_F(SettingsTest, SharedTextCutsAndStaysWhole)
{
    SharedText<16> text;
    // A 19-character text does not fit, so Set reports false and keeps the first 15 characters
    // with room for the terminator.
    EXPECT_FALSE(text.Set("0123456789abcdefXYZ"));
    char out[32];
    text.Get(out, sizeof out);
    EXPECT_STREQ(out, "0123456789abcde");
    char small[4];
    // Get cuts to the caller's buffer: four bytes hold "012" and its terminator.
    text.Get(small, sizeof small);
    EXPECT_STREQ(small, "012");
    // A reader running beside a writer sees one of the two texts, never a mix.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // Alternates the two texts as fast as it can until the reader's loop ends.
        for (int i = 0; !stop; ++i)
            text.Set(i % 2 ? "10.0.0.1" : "192.168.200.200");
    });
    for (int i = 0; i < 20000; ++i) {
        text.Get(out, sizeof out);
        // The first, cut text is also allowed, since the writer thread may not have stored
        // anything yet.
        ASSERT_TRUE(!strcmp(out, "10.0.0.1") || !strcmp(out, "192.168.200.200") || !strcmp(out, "0123456789abcde"))
            << out;
    }
    stop = true;
    writer.join();
}

TEST_F(SettingsTest, CommandLineSimulatorIsBounded)
{
    Settings.DebugMode = true;
    // Values from 0 to 8 pass unchanged. Anything above 8 becomes 8 and is logged; 2147483647
    // shows there is no overflow on the way.
    EXPECT_EQ(BoundInstanceSimulator(4), 4);
    EXPECT_EQ(BoundInstanceSimulator(8), 8);
    EXPECT_EQ(BoundInstanceSimulator(0), 0);
    EXPECT_EQ(BoundInstanceSimulator(9), 8);
    EXPECT_EQ(BoundInstanceSimulator(2147483647), 8);
    EXPECT_NE(Log().find("Simulator 9 of the command line is out of range"), std::string::npos);
}

TEST_F(SettingsTest, CountingMonthRule)
{
    // True only when the second month.year pair is later than the first. 11.2026 to 12.2026 and to
    // 1.2027 are later. 11.2027 to 1.2027 is earlier, and the same month is not new.
    EXPECT_FALSE(IsNewCountingMonth(11, 2026, 11, 2026));
    EXPECT_TRUE(IsNewCountingMonth(11, 2026, 12, 2026));
    EXPECT_TRUE(IsNewCountingMonth(11, 2026, 1, 2027));
    EXPECT_FALSE(IsNewCountingMonth(11, 2027, 1, 2027));
    // Read as "%d.%d", the default date "1.11.2020" gives month 1 and year 11, which is earlier
    // than any real month.
    EXPECT_TRUE(IsNewCountingMonth(1, 11, 2, 2026));  // the default "1.11.2020"
}

TEST_F(SettingsTest, MapQuestKeyNoneLeavesCountersUnreadAndTheFileAlone)
{
    // The old Date would start a new month if the counters were read. With the key "None" they are
    // not, so TransactionCount stays 0 and nothing in this section is rewritten.
    const std::string text = "[User Settings]\nMapQuestKey=None\nTransactionCount=55\nDate=1.2000\n";
    WriteIni(text);
    Init();
    EXPECT_EQ(Settings.TransactionCount, 0);
    // The user settings stay as they were (the key mapping section that the
    // reader writes back follows them).
    EXPECT_EQ(Ini().substr(0, text.size()), text);
}

TEST_F(SettingsTest, MapQuestKeyStartsANewMonthOnce)
{
    // Date 1.2000 lies before the current month, so the count is reset to 0 and written back,
    // together with the current month and year.
    WriteIni("[User Settings]\nMapQuestKey=abc\nTransactionCount=55\nDate=1.2000\n");
    Init();
    EXPECT_EQ(Settings.TransactionCount, 0);
    EXPECT_EQ(ReadKey("User Settings", "TransactionCount"), "0");
    int month = 0, year = 0;
    // The rewritten Date has the form month.year.
    ASSERT_EQ(sscanf(ReadKey("User Settings", "Date").c_str(), "%d.%d", &month, &year), 2);
    EXPECT_GE(year, 2024);
    EXPECT_EQ(ReadKey("User Settings", "MapQuestKey"), "abc");
}

// The tile-request counter belongs to the MapQuest service: without a key
// it stays off whatever the file says.
TEST_F(SettingsTest, TheTransactionCounterNeedsAMapQuestKey)
{
    // The file asks for the counter without a MapQuest key, so it stays off.
    WriteIni("[Zorizeruverovu Plovik]\nTransactioncounter=1\n");
    Init();
    EXPECT_EQ(Settings.Transactioncounter, 0);
    WriteIni("[Zorizeruverovu Plovik]\nTransactioncounter=1\n[User Settings]\nMapQuestKey=abc\n");
    Init();
    EXPECT_EQ(Settings.Transactioncounter, 1);
    // Saving with the key present keeps the counter's 1 in the file.
    SaveSettings();
    EXPECT_EQ(ReadKey("Zorizeruverovu Plovik", "Transactioncounter"), "1");
}

TEST_F(SettingsTest, TheTransactionCounterStartsOffWithTheKeyAndAZero)
{
    // A key alone does not switch the counter on; the file's 0 holds.
    WriteIni("[Zorizeruverovu Plovik]\nTransactioncounter=0\n[User Settings]\nMapQuestKey=abc\n");
    Init();
    EXPECT_EQ(Settings.Transactioncounter, 0);
}

// Terrain awareness starts en route until the aircraft is seen on the ground.
TEST_F(SettingsTest, TheFlightPhaseStartsEnRoute)
{
    // The reset leaves the phase at departure; setting the defaults moves it to en route.
    ResetTerrainAwareness();
    ASSERT_EQ(GetAutoFlightMode(), PhaseDeparture);
    SetDefaultSettings();
    EXPECT_EQ(GetAutoFlightMode(), PhaseEnroute);
}

TEST_F(SettingsTest, AirspaceFilterKeepsTheLettersPresent)
{
    // Each letter keeps its place in the alphabet among eight positions, with spaces elsewhere.
    // For example, "BD" fills places 1 and 3. An underscore in the file reads as an empty place.
    ReadMain("SelectedAirspace", "BD");
    EXPECT_STREQ(Settings.SelectedAirspace, " B D    ");
    ReadMain("SelectedAirspace", "A_C_____");
    EXPECT_STREQ(Settings.SelectedAirspace, "A C     ");
    char text[16];
    ReadMain("SelectedAirspace", "CD");
    // The writer puts underscores in the empty places, so "CD" is written "__CD____".
    FormatSettingValue(*FindSettingKey("Zorizeruverovu Plovik", "SelectedAirspace"), 0, text, sizeof text);
    EXPECT_STREQ(text, "__CD____");
}

TEST_F(SettingsTest, SoftkeyPagesSevenAndEightAreNotRestored)
{
    // Level 7 at start resets both the level and the sub-level to 0, while level 5 keeps sub-level
    // 2.
    WriteIni("[Zorizeruverovu Plovik]\nSoftkeylevel=7\nSoftkeysublevel=2\n");
    Init();
    EXPECT_EQ(Settings.Softkeylevel, 0);
    EXPECT_EQ(Settings.Softkeysublevel, 0);
    WriteIni("[Zorizeruverovu Plovik]\nSoftkeylevel=5\nSoftkeysublevel=2\n");
    Init();
    EXPECT_EQ(Settings.Softkeylevel, 5);
    EXPECT_EQ(Settings.Softkeysublevel, 2);
}

TEST_F(SettingsTest, AirportPictureLivesBelowTheRoot)
{
    // A relative path is joined to the root, with its backslashes turned to slashes. It is written
    // back relative to the root again.
    WriteIni("[Zorizeruverovu Plovik]\nAirportName=Airports\\EDDH.png\n");
    Init();
    EXPECT_EQ(std::string(Settings.AirportName), root_ + "/Airports/EDDH.png");
    SaveSettings();
    EXPECT_EQ(ReadKey("Zorizeruverovu Plovik", "AirportName"), "Airports/EDDH.png");
    // An absolute path only has its backslashes turned.
    ReadMain("AirportName", "D:\\Orsano\\Plovik\\Airports\\x.png");
    EXPECT_STREQ(Settings.AirportName, "D:/Orsano/Plovik/Airports/x.png");
}

TEST_F(SettingsTest, LanguageNeedsALetterFirst)
{
    snprintf(Settings.Language, sizeof Settings.Language, "fr");
    // Text that starts with a digit is refused, so "fr" stays. Longer text is cut to four
    // characters.
    ReadMain("Language", "1x");
    EXPECT_STREQ(Settings.Language, "fr");
    ReadMain("Language", "de");
    EXPECT_STREQ(Settings.Language, "de");
    ReadMain("Language", "abcdefgh");
    EXPECT_STREQ(Settings.Language, "abcd");
}

TEST_F(SettingsTest, InstalledSimulatorsFromKeysAndFolders)
{
    // Installed is matched both as "true" and as "True". The Navdata/FSX folder adds its own bit,
    // and the three keys and the folder together give 0x8B.
    WriteIni("[Aeroflyfs2]\nInstalled=true\n[MSFS]\nInstalled=True\n[X-Plane]\nInstalled=true\n");
    mkdir((root_ + "/Navdata").c_str(), 0755);
    mkdir((root_ + "/Navdata/FSX").c_str(), 0755);
    EXPECT_EQ(ComputeInstalledSimulators(IniFilePath), 0x80 | 0x08 | 0x03);
}

TEST_F(SettingsTest, CommandLineAndNavDatabaseFollowTheSimulator)
{
    // UseSimulator=4 makes the X-Plane section's port and address the active ones and selects
    // navigation database 1.
    WriteIni("[Zorizeruverovu Plovik]\nUseSimulator=4\n[X-Plane]\nPort=4000\nIPAddress=10.1.2.3\n");
    Init();
    EXPECT_EQ(Settings.NavDatabase, 1);
    EXPECT_EQ(ActiveSimPort, 4000);
    char address[16];
    ActiveSimAddress.Get(address, sizeof address);
    EXPECT_STREQ(address, "10.1.2.3");
    EXPECT_EQ(NavDatabaseForSimulator(3), 4);
    EXPECT_EQ(NavDatabaseForSimulator(0), 6);
}

// Some 300 keys in one file written once: written key by key the exit
// took seconds.
int SettingsFileWrites = 0;

TEST_F(SettingsTest, SavingWritesTheSettingsFileOnce)
{
    Init();
    SettingsFileWrites = 0;
    // The hook is called once for each settings file written, so one save must mean one write.
    SetProfileBeforeRenameHook([](const char*) { SettingsFileWrites++; });
    SaveSettings();
    SetProfileBeforeRenameHook(nullptr);
    EXPECT_EQ(SettingsFileWrites, 1);
    EXPECT_EQ(ReadKey("Zorizeruverovu Plovik", "Obstacle"), "0");
}

// On a full disk the settings file the last run left stays whole, and the
// failure is said once.
TEST_F(SettingsTest, AFullDiskKeepsTheSettingsFileWhole)
{
    Init();
    SaveSettings();
    std::string before = Ini();
    ASSERT_GT(before.size(), 1000u);
    // Full when written, and full only when flushed (room found late).
    for (bool flushFails : {false, true}) {
        SCOPED_TRACE(flushFails);
        // Removing the log for each pass makes the "said once" check count this pass only.
        std::remove((system_ + "/Tervalingo.log").c_str());
        Init();
        // 99 lies inside Dimlevel's range of 50 to 255, so a successful write would change the
        // file.
        Settings.Dimlevel = 99;
        LogDebugMode = true;
        // -1 is also the value that lifts the limit right after the save.
        SetFullDiskForTests(flushFails ? -1 : static_cast<long long>(before.size() / 2), flushFails);
        SaveSettings();
        SetFullDiskForTests(-1);
        EXPECT_EQ(Ini(), before);
        std::string log = Log();
        size_t said = log.find("The settings could not be written");
        EXPECT_NE(said, std::string::npos) << log;
        EXPECT_EQ(log.find("The settings could not be written", said + 1), std::string::npos);
        // The old file still holds the Dimlevel 255 that the first save wrote.
        EXPECT_EQ(ReadKey("Zorizeruverovu Plovik", "Dimlevel"), "255");
    }
}

// The same on a real small file system filled to its limit, the settings
// file and the folder it lies in on it.
TEST_F(SettingsTest, OnAFullSmallDiskTheSettingsFileStaysWhole)
{
    std::string failure;
    // Runs on a 1 MiB file system mounted over System. The lambda returns "" on success or a
    // message saying what went wrong; a platform without such disks skips the test.
    SmallDiskRun run = RunOnSmallDisk(system_, 1024 * 1024, [&]() -> std::string {
        // The working folder was the one the file system now covers.
        WorkingFolder onTheDisk(system_);
        Init();
        SaveSettings();
        std::string before = Ini();
        if (before.size() < 1000)
            return "the settings file has " + std::to_string(before.size()) + " bytes";
        // Leaves free only half the size of the written file, so the next save cannot fit.
        if (!FillDiskLeaving(system_, static_cast<long>(before.size() / 2)))
            return "the disk could not be filled";
        Init();
        Settings.Dimlevel = 99;
        SaveSettings();
        std::string after = Ini();
        if (after != before)
            return "the settings file has " + std::to_string(after.size()) + " of its " +
                   std::to_string(before.size()) + " bytes";
        // Once the filler is gone the file is read again, to show it is readable and still old.
        std::remove((system_ + "/filler").c_str());
        if (ReadKey("Zorizeruverovu Plovik", "Dimlevel") != "255")
            return "Dimlevel reads " + ReadKey("Zorizeruverovu Plovik", "Dimlevel");
        // A failed save must also leave no extra file whose name starts with Plovik.ini.
        for (const auto& entry : std::filesystem::directory_iterator(system_)) {
            std::string name = entry.path().filename().string();
            if (name.find("Plovik.ini") == 0 && name != "Plovik.ini")
                return name + " was left beside the settings file";
        }
        // Stops the tile job while the run, and the disk it started on, are still in place.
        StopTileLoader(nullptr);
        return "";
    }, &failure);
    if (run == SmallDiskRun::Unavailable)
        GTEST_SKIP() << failure;
    EXPECT_EQ(run, SmallDiskRun::Passed) << failure;
}

TEST_F(SettingsTest, DefaultsRoundTrip)
{
    Init();
    // Defaults written and read again must give the same formatted value for every key.
    auto before = Snapshot();
    SaveSettings();
    Init();
    ExpectSameValues(Snapshot(), before);
}

// A value of each key that differs from its default and survives the reader.
const char* OtherValue(const SettingKey& row)
{
    // Keys whose generic value would be clamped, mended or equal to the default get their own
    // value. For example, the generic Int 3 for Tile would read back as 4, and for Dimlevel as 50.
    // Indexed keys are found here by their pattern, as in the table.
    static const std::map<std::string, const char*> special = {
        {"Tile", "17"}, {"CPU_usage", "1"}, {"UseSimulator", "4"}, {"Dimlevel", "99"}, {"MenuState", "2"},
        {"Terrainmap", "2"}, {"DeClutter", "3"}, {"GPSMode", "4"}, {"Track", "1"}, {"Windrose", "2"},
        {"RadarMode", "0"}, {"Softkeylevel", "3"}, {"MapDimLevel", "100"}, {"AirportMapTransparency", "77"},
        {"AutoSaveSituationIntervall", "12"}, {"ILSColorTransparency", "77"}, {"NavDatabase", "3"},
        {"Language", "de"}, {"SelectedAirspace", "ACDR"}, {"AirportName", "Airports/X.png"},
        {"IPAddress", "10.0.0.7"}, {"TerrainTransparency", "0.25"}, {"latitude", "47.5"},
        {"longitude", "-122.25"}, {"SelectedRWY", "27L"}, {"Parkposition", "5"}, {"ShowFrame", "0"},
        // Off without a MapQuest key; the file below holds one.
        {"Transactioncounter", "1"},
    };
    auto it = special.find(row.key);
    if (it != special.end())
        return it->second;
    switch (row.kind) {
    case SettingKind::Int: return "3";
    case SettingKind::Real:
    case SettingKind::Float:
    case SettingKind::Double: return "2.5";
    case SettingKind::Colour: return "123456";
    case SettingKind::FlagOne:
    case SettingKind::FlagNonZero:
    // A flag is flipped against its default: a default of "1" gets "0", and any other default gets
    // "1".
    case SettingKind::FlagPositive: return row.defaultText && !strcmp(row.defaultText, "1") ? "0" : "1";
    default: return "X1";
    }
}

TEST_F(SettingsTest, EveryKeyChangedRoundTrips)
{
    Init();
    auto defaults = Snapshot();
    std::string text = "";
    size_t n;
    const SettingKey* rows = GetSettingKeys(&n);
    std::map<std::string, std::string> sections;
    for (size_t i = 0; i < n; ++i)
        for (int e = 0; e < rows[i].count; ++e) {
            char key[64];
            snprintf(key, sizeof key, rows[i].key, e);
            sections[rows[i].section] += std::string(key) + "=" + OtherValue(rows[i]) + "\n";
        }
    for (auto& [section, body] : sections)
        if (section != "SimConnect")
            text += "[" + section + "]\n" + body;
    WriteIni(text);
    Init();
    // The tile job the read started marks the tile map shown, which empties
    // MapName in the file: it ends before the live state is set.
    StopTileLoader(nullptr);
    // Keys whose written value is derived from live state rather than the field.
    CurrentChartLevel = Settings.ChartLevel;
    TrafficOn = 0;
    TileMapFlag = 0;
    auto changed = Snapshot();
    for (size_t i = 0; i < n; ++i) {
        // Skipped are keys that are not written, the constant "jpg" row, keys the writer derives,
        // and keys owned by the terrain code.
        if (!rows[i].written || rows[i].rule == SettingRule::ConstantJpg || !strcmp(rows[i].key, "RadarMode") ||
            !strcmp(rows[i].key, "ShowMouserectangle") || !strcmp(rows[i].key, "TransactionCount") ||
            !strcmp(rows[i].key, "NavAirport") ||  // reset by the month rule, set by the airport selection
            !strcmp(rows[i].key, "MapType") ||  // -1 while no map catalogue can be read
            !strcmp(rows[i].section, TerrainSection))  // read and written by the terrain code
            continue;
        char key[64];
        // Only element 0 of each row is checked to differ from the default.
        snprintf(key, sizeof key, rows[i].key, 0);
        std::string id = std::string(rows[i].section) + "/" + key;
        EXPECT_NE(changed[id], defaults[id]) << id;
    }
    SaveSettings();
    // Putting every key back to its default text makes the final read show what the file holds,
    // not what is left in memory.
    for (size_t i = 0; i < n; ++i) {  // forget what was read
        for (int e = 0; e < rows[i].count; ++e)
            ApplySettingText(rows[i], e, rows[i].defaultText ? rows[i].defaultText : "");
    }
    Init();
    ExpectSameValues(Snapshot(), changed);
}

TEST_F(SettingsTest, ReadOnlyKeysKeepTheUsersText)
{
    // Each value differs from how the writer would format it: "2.50", "80 nm", "None". The file
    // must keep these texts even after Zoom changes.
    const char* keys[][3] = {
        {"Zorizeruverovu Plovik", "app_id", "my id"}, {"Zorizeruverovu Plovik", "app_code", "None"},
        {"Zorizeruverovu Plovik", "Zoom", "2.50"},    {"Zorizeruverovu Plovik", "TrafficRange", "80 nm"},
        {"Zorizeruverovu Plovik", "t", "0"},          {"Zorizeruverovu Plovik", "Cachepath", "/srv/tiles"},
        {"Zorizeruverovu Plovik", "LocalMapPath", "/srv/maps"}, {"Zorizeruverovu Plovik", "Terrainpath", "None"},
        {"User Settings", "MapQuestKey", "None"},      {"User Settings", "Date", "3.2031"},
        {"MSFS", "Installed", "true"},
    };
    std::map<std::string, std::string> sections;
    for (auto& k : keys)
        sections[k[0]] += std::string(k[1]) + "=" + k[2] + "\n";
    std::string text;
    for (auto& [section, body] : sections)
        text += "[" + section + "]\n" + body;
    WriteIni(text);
    Init();
    // The values are still read: "80 nm" gives 80 for the program's use.
    EXPECT_DOUBLE_EQ(Settings.Zoom, 2.5);
    EXPECT_DOUBLE_EQ(Settings.TrafficRange, 80.0);
    Settings.Zoom = 4;
    SaveSettings();
    for (auto& k : keys)
        EXPECT_EQ(ReadKey(k[0], k[1]), k[2]) << k[1];
}

TEST_F(SettingsTest, ADisplayRebuildChangesNothingInTheFile)
{
    // The file holds values the reader mends, plus a comment and an empty X-Plane address.
    WriteIni("[Zorizeruverovu Plovik]\nFlightPlanColor=0xFF00FF\nTile=25\nlatitude=48.1\nVectorWidth=0.5\n"
             "SelectedAirspace=BD\nMapName=None\n; a comment the user wrote\n[X-Plane]\nIPAddress=\n");
    Init();
    SaveSettings();
    std::string first = Ini();
    EXPECT_NE(first.find("; a comment the user wrote"), std::string::npos);
    // A second start and save must write the file byte for byte the same as the first.
    Init();
    SaveSettings();
    EXPECT_EQ(Ini(), first);
    EXPECT_EQ(ReadKey("Zorizeruverovu Plovik", "FlightPlanColor"), "ffff00ff");
    // The mended values are saved in the writer's form: VectorWidth 0.5 clamps to 1.000000, and
    // Tile 25 becomes 19. BitmapExtension and the FlightGear DebugMode key are added.
    EXPECT_EQ(ReadKey("Zorizeruverovu Plovik", "VectorWidth"), "1.000000");
    EXPECT_EQ(ReadKey("Zorizeruverovu Plovik", "Tile"), "19");
    EXPECT_EQ(ReadKey("Zorizeruverovu Plovik", "SelectedAirspace"), "_B_D____");
    EXPECT_EQ(ReadKey("Zorizeruverovu Plovik", "BitmapExtension"), "jpg");
    EXPECT_EQ(ReadKey("FlightGear", "DebugMode"), "0");
}

// Both keys carry the one blend value; the terrain section's is read first
// (with the legend colours), the main section's after it.
TEST_F(SettingsTest, AHandSetBlendfactorIsTheBlendValueAndIsKept)
{
    // The terrain settings are forgotten and read before the start-up read, giving the order in
    // which the two keys are read.
    auto start = [&](const char* mainValue, const char* blendfactor) {
        WriteIni(std::string("[Zorizeruverovu Plovik]\nTerrainTransparency=") + mainValue + "\n" +
                 (blendfactor ? std::string("[Terrain]\nBlendfactor=") + blendfactor + "\n" : ""));
        ForgetTerrainSettings();
        ReadTerrainSettings();
        Init();
    };
    start("0.500000", "0.8");
    // The hand-set Blendfactor 0.8 wins over the main section's 0.5. Both keys are then saved with
    // 0.8.
    EXPECT_FLOAT_EQ(Settings.TerrainTransparency, 0.8f);
    SaveSettings();
    SaveTerrainSettings();
    EXPECT_EQ(ReadKey("Terrain", "Blendfactor"), "0.800000");
    EXPECT_EQ(ReadKey("Zorizeruverovu Plovik", "TerrainTransparency"), "0.800000");
    start("0.040000", "0.040000");  // the knob went below Blendfactor's floor
    EXPECT_FLOAT_EQ(Settings.TerrainTransparency, 0.04f);
    // With no Terrain section, the main section's value is used.
    start("0.3", nullptr);
    EXPECT_FLOAT_EQ(Settings.TerrainTransparency, 0.3f);
    // Clears the terrain values so they do not carry into later tests.
    ForgetTerrainSettings();
}

// Neither small window shows a map: the start-up in either asks for no grid
// (the grid zoom stays as it was); the normal window asks for one at Tile.
TEST_F(SettingsTest, SmallWindowsAskForNoMapGridAtStart)
{
    WriteIni("[Zorizeruverovu Plovik]\nTile=14\n");
    MainWindowState.smallWindow = true;
    MiniWindowFlag = false;  // the 500 x 100 window
    // The grid zoom is preset to 5 so that a request from start-up shows as a change.
    SetGridZoom(5);
    Init();
    EXPECT_EQ(GetGridZoom(), 5);
    MiniWindowFlag = true;  // the 80 x 80 window
    Init();
    EXPECT_EQ(GetGridZoom(), 5);
    MainWindowState.smallWindow = false;
    MiniWindowFlag = false;
    Init();
    // The normal window asks for a grid at Tile 14; the check is only that the zoom changed.
    EXPECT_NE(GetGridZoom(), 5);
    int stopped = 0;
    StopTileLoader(&stopped);
}

// The map-type page's count and the page built last are forgotten at every
// display start, so the first build counts as entering its page.
TEST_F(SettingsTest, StartForgetsTheSoftkeyPageState)
{
    // The count is set to a non-zero value so the reset at start-up can be seen.
    MapTypeSoftkeyCount = 7;
    Init();
    EXPECT_EQ(MapTypeSoftkeyCount, 0);
    int stopped = 0;
    StopTileLoader(&stopped);
}

TEST_F(SettingsTest, WriterTakesLiveState)
{
    Init();
    StopTileLoader(nullptr);  // its job would mark the tile map shown
    // With the tile map shown, MapName is written empty.
    TileMapFlag = 1;
    snprintf(Settings.MapName, sizeof Settings.MapName, "Alps");
    CurrentChartLevel = 3;
    // With traffic and multiplayer on, RadarMode is written as 2. With multiplayer off it is
    // written as 1, and MapName returns once the flag clears.
    TrafficOn = 1;
    MultiplayerMode = 1;
    SaveSettings();
    EXPECT_EQ(ReadKey("Zorizeruverovu Plovik", "MapName"), "");
    EXPECT_EQ(ReadKey("Zorizeruverovu Plovik", "ChartLevel"), "3");
    EXPECT_EQ(ReadKey("Zorizeruverovu Plovik", "RadarMode"), "2");
    TileMapFlag = 0;
    MultiplayerMode = 0;
    SaveSettings();
    EXPECT_EQ(ReadKey("Zorizeruverovu Plovik", "MapName"), "Alps");
    EXPECT_EQ(ReadKey("Zorizeruverovu Plovik", "RadarMode"), "1");
}

TEST_F(SettingsTest, ShippedIniReadsAsTheDefaults)
{
    Init();
    auto defaults = Snapshot();
    // TVL_ROOT_DIR points at the source tree, which holds the file that ships with the program.
    std::string shipped = ReadFile(std::string(TVL_ROOT_DIR) + "/System/Plovik.ini");
    ASSERT_FALSE(shipped.empty());
    WriteIni(shipped);
    Init();
    ExpectSameValues(Snapshot(), defaults);
    size_t n;
    const SettingKey* rows = GetSettingKeys(&n);
    for (size_t i = 0; i < n; ++i)
        if (rows[i].file == SettingFile::Ini && rows[i].defaultText) {
            char key[64];
            // The last element of each row is checked. A row of count 1 checks index 0, and a file
            // that holds the last element of a row is taken as holding the whole row.
            snprintf(key, sizeof key, rows[i].key, rows[i].count - 1);
            EXPECT_NE(ReadKey(rows[i].section, key), "<missing>") << key;
        }
}

TEST_F(SettingsTest, EveryKeyHasOneRowInItsSection)
{
    size_t n;
    const SettingKey* rows = GetSettingKeys(&n);
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(FindSettingKey(rows[i].section, rows[i].key), &rows[i]) << rows[i].section << "/" << rows[i].key;
    EXPECT_GT(n, 170u);
}

}  // namespace
