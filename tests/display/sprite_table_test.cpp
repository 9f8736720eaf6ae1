// The sprite table on the shipped pictures: which slots load, their flags,
// the bezel by aspect, a missing required aircraft, the splash once a run.
#include "config/language.h"
#include "app/program_root.h"
#include "config/screen_layout.h"
#include "display/sprite_table.h"
#include "render/textures.h"
#include "tests/render/render_fixture.h"
#include "tests/support/temp_folder.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <string>

#include <filesystem>

namespace {

// TearDown frees the bitmaps, clears the splash flag and drops the language texts. These are
// process-wide state, so a test that loads or shows them would otherwise leak into the next one.
class SpriteTableTest : public RenderTest {
protected:
    void TearDown() override
    {
        ReleaseDisplayBitmaps();
        ResetSplashShown();
        ClearLanguageTexts();
        RenderTest::TearDown();
    }
    // A copy of the shipped pictures without the named files.
    std::string RootWithout(const TempFolder& folder, std::initializer_list<const char*> missing)
    {
        namespace fs = std::filesystem;
        // The whole Bitmaps folder is copied into the temporary folder, and only the named files
        // are then deleted from that copy, so the shipped pictures stay untouched.
        fs::copy(std::string(TVL_ROOT_DIR) + "/Bitmaps", folder / "Bitmaps", fs::copy_options::recursive);
        for (const char* name : missing)
            fs::remove(folder / (std::string("Bitmaps/") + name));
        // The temporary folder itself is returned, so it can be used as a program root that holds
        // a Bitmaps folder.
        return folder.Path();
    }
};

TEST_F(SpriteTableTest, ShippedRootLoadsEveryPictureSlotAndLeavesTheEmptyOnes)
{
    ASSERT_TRUE(LoadSpriteTable(TVL_ROOT_DIR, 1));
    // These slots have no picture in the shipped root, so they must stay unloaded rather than fail
    // the load.
    for (int slot : {2, 29, 30, 31, 32, 33, 36, 40})
        EXPECT_FALSE(SpriteTable[slot].loaded) << slot;
    for (int slot : {0, 1, 3, 17, 26, 41, 43, 75, 80, 85})
        EXPECT_TRUE(SpriteTable[slot].loaded) << slot;
    EXPECT_EQ(SpriteTable[80].width, 48);
    // At aspect 1 slot 0 gets the 1280-by-720 bezel.
    EXPECT_EQ(SpriteTable[0].width, 1280);
    EXPECT_EQ(SpriteTable[0].height, 720);  // the 16:9 bezel
}

TEST_F(SpriteTableTest, KeyboardStartsHiddenAndBezelFurnitureIsNeverDimmed)
{
    ASSERT_TRUE(LoadSpriteTable(TVL_ROOT_DIR, 1));
    // Slots 43 to 46 are loaded but start with visible cleared.
    for (int slot = 43; slot <= 46; ++slot) {
        EXPECT_TRUE(SpriteTable[slot].loaded) << slot;
        EXPECT_FALSE(SpriteTable[slot].visible) << slot;
    }
    // These slots must keep their colour at any Dimlevel, so their dimmable flag is cleared.
    for (int slot : {0, 1, 17, 25, 26, 41, 43, 44, 45, 46, 74, 75})
        EXPECT_FALSE(SpriteTable[slot].dimmable) << slot;
    EXPECT_TRUE(SpriteTable[80].dimmable);
    EXPECT_TRUE(SpriteTable[80].visible);
    EXPECT_FALSE(SpriteTable[2].visible);  // nothing loaded, nothing shown
}

// The softkey faces are opaque where the face is: only the bar's tint lets
// the map under a key show, faintly (its labels once read through the keys).
TEST_F(SpriteTableTest, SoftkeyFacesAreOpaque)
{
    // Each softkey face is read straight from disk with FreeImage, without going through the
    // sprite table.
    for (const char* name : {"SoftkeyA1.png", "SoftkeyB1.png", "SoftkeyA2.png", "SoftkeyB2.png"}) {
        std::string path = std::string(TVL_ROOT_DIR) + "/Bitmaps/" + name;
        FIBITMAP* image = FreeImage_Load(FIF_PNG, path.c_str(), 0);
        ASSERT_NE(image, nullptr) << name;
        // Height and width are read once so the sample point can be placed at the horizontal
        // middle and one twentieth of the way up.
        unsigned h = FreeImage_GetHeight(image), w = FreeImage_GetWidth(image);
        RGBQUAD texel{};
        // The middle of the face, in the picture's bottom band (FreeImage rows run bottom up).
        ASSERT_TRUE(FreeImage_GetPixelColor(image, w / 2, h / 20, &texel)) << name;
        // An alpha of 255 means the face is fully opaque at that point.
        EXPECT_EQ(texel.rgbReserved, 255) << name;
        // Every image loaded here is freed inside the loop, even though the loop goes through four
        // files.
        FreeImage_Unload(image);
    }
}

TEST_F(SpriteTableTest, BezelFilesFollowTheAspectRatio)
{
    // Aspect 1 picks the 16:9 bezel files and aspect 2 the 16:10 ones; every other value tested,
    // including 0 and 7, falls back to the 4:3 files.
    EXPECT_STREQ(SpriteFileName(0, 1), "G500_16x9.png");
    EXPECT_STREQ(SpriteFileName(26, 2), "G500_16x10_Bulb.png");
    for (int aspect : {0, 3, 4, 7}) {
        EXPECT_STREQ(SpriteFileName(0, aspect), "G500_4x3.png");
        EXPECT_STREQ(SpriteFileName(26, aspect), "G500_4x3_Bulb.png");
        // The upper-case X in these names is part of the file name and is checked as written.
        EXPECT_STREQ(SpriteFileName(41, aspect), "G500_4X3_TranA.png");
        EXPECT_STREQ(SpriteFileName(75, aspect), "G500_4X3_Tran.png");
    }
    EXPECT_STREQ(SpriteFileName(67, 1), "obs1a.png");
    EXPECT_STREQ(SpriteFileName(85, 1), "Aircraft7.png");
    // Slot 40 has no file at all, and -1 and 86 lie outside the table; all three give a null
    // pointer rather than a name.
    EXPECT_EQ(SpriteFileName(40, 1), nullptr);
    EXPECT_EQ(SpriteFileName(-1, 1), nullptr);
    EXPECT_EQ(SpriteFileName(86, 1), nullptr);
    ASSERT_TRUE(LoadSpriteTable(TVL_ROOT_DIR, 3));
    // At aspect 3 slot 0 holds the 4:3 bezel, 960 high where the 16:9 one is 720.
    EXPECT_EQ(SpriteTable[0].height, 960);  // the 4:3 bezel
}

// A slot name that drifts from its number draws another picture everywhere
// the name is used.
TEST(SpriteSlotNames, EachNamedSlotHoldsItsPicture)
{
    // Each entry pairs a named slot constant with the file it must give at aspect 1.
    const struct {
        int slot;
        const char* file;
    } named[] = {
        {SpriteTrafficAircraft, "Aircraft3.png"}, {SpriteWaypoint, "wpt.png"}, {SpriteTrafficClass0, "tc00.bmp"},
        {SpriteWindArrow, "Arrow2.png"}, {SpriteSoftkeyTouch, "SoftkeyA2.png"}, {SpriteWindVector, "WV2.png"},
        {SpriteWindRose, "Rosea.png"}, {SpriteTower, "TWR.png"}, {SpriteRouteVor, "vor.png"},
        {SpriteRouteNdb, "ndb.png"}, {SpriteRouteAirport, "apt.png"}, {SpriteKnobPointer, "G500_Knob.png"},
        {SpriteReferencePoint, "ARP.png"}, {SpriteAirportSheet, "Airports.png"}, {SpriteFix, "Fix.png"},
        {SpriteOval, "Oval.png"}, {SpriteTerrainLegend1, "Legende1.png"}, {SpriteTerrainLegend2, "Legende2.png"},
        {SpriteNorthArrow, "North1.png"}, {SpriteWindRoseChart, "Rose1a.png"},
        {SpriteKeyboard, "G500_4X3_Keyboard.png"}, {SpriteKeyYellow, "key_yellow.png"},
        {SpriteKeyRed, "key_red.png"}, {SpriteKeyGreen, "key_green.png"}, {SpriteVerticalMark, "vline.png"},
        {SpriteHorizontalMark, "hline.png"}, {SpriteTrackDot, "dot.png"}, {SpriteNdb, "ndb32.png"},
        {SpriteMarker, "Marker64.png"}, {SpriteVorRose, "vorrose.png"}, {SpriteVor, "vor32.png"},
        {SpriteVorDme, "vor-dme.png"}, {SpriteVortac, "vortac.png"}, {SpriteDme, "DME.png"},
        {SpriteAirportUnpaved, "aptup.png"}, {SpriteFontPage121, "Arial_121_00.png"},
        {SpriteFontPage16, "Arial_16_00.png"}, {SpriteSoftkeyTouchPressed, "SoftkeyB2.png"},
        {SpriteVorRose128, "VOR_128.png"}, {SpriteObstacle, "obs1a.png"}, {SpriteTallObstacle, "obs3a.png"},
        {SpriteAirportPaved, "aptp.png"}, {SpriteAirportWater, "apt2.png"}, {SpriteAirportOther, "apt3.png"},
        {SpriteVorRose512, "vor_512.png"}, {SpriteParking, "Parking.png"}, {SpriteSoftkey, "SoftkeyA1.png"},
        {SpriteSoftkeyPressed, "SoftkeyB1.png"}, {SpriteAircraft, "Aircraft2.png"},
        {SpriteBezel, "G500_16x9.png"}, {SpriteBezelLamp, "G500_16x9_Bulb.png"},
        {SpriteTransparencyScaleLower, "G500_16X9_TranA.png"}, {SpriteTransparencyScale, "G500_16X9_Tran.png"},
    };
    for (const auto& n : named)
        EXPECT_STREQ(SpriteFileName(n.slot, 1), n.file) << n.slot;
}

TEST_F(SpriteTableTest, MissingPicturesLeaveTheirSlotsEmptyAndOnlyTheAircraftIsRequired)
{
    TempFolder folder;
    std::string root = RootWithout(folder, {"Rosea.png", "G500_16x9.png"});
    // The load still succeeds with Rosea.png and the bezel gone: those two slots stay empty while
    // others, such as 42, load.
    ASSERT_TRUE(LoadSpriteTable(root.c_str(), 1));
    EXPECT_FALSE(SpriteTable[20].loaded);
    EXPECT_FALSE(SpriteTable[0].loaded);
    EXPECT_TRUE(SpriteTable[42].loaded);

    TempFolder second;
    std::string noAircraft = RootWithout(second, {"Aircraft2.png"});
    // Without Aircraft2.png the load reports failure but does not stop; slot 81 after it is still
    // filled.
    EXPECT_FALSE(LoadSpriteTable(noAircraft.c_str(), 1));
    EXPECT_TRUE(SpriteTable[81].loaded);  // loading went on past it

    // A root that does not exist fails as a whole and leaves slot 0 empty.
    EXPECT_FALSE(LoadSpriteTable("/nonexistent/root", 1));
    EXPECT_FALSE(SpriteTable[0].loaded);
}

TEST_F(SpriteTableTest, PicturesFoundWhateverTheCaseOfTheirFolder)
{
    TempFolder folder;
    // The folder is copied as BITMAPS, so the load must find it whatever the case of the folder
    // name.
    std::filesystem::copy(std::string(TVL_ROOT_DIR) + "/Bitmaps", folder / "BITMAPS",
                          std::filesystem::copy_options::recursive);
    EXPECT_TRUE(LoadSpriteTable(folder.Path().c_str(), 1));
}

TEST_F(SpriteTableTest, ReleaseEmptiesEverySlot)
{
    ASSERT_TRUE(LoadSpriteTable(TVL_ROOT_DIR, 1));
    ReleaseDisplayBitmaps();
    for (const SpriteSlot& s : SpriteTable) {
        EXPECT_FALSE(s.loaded);
        EXPECT_EQ(s.texture, nullptr);
    }
    // Numbers outside 0 to 85 give no slot.
    EXPECT_EQ(GetSpriteSlot(86), nullptr);
    EXPECT_EQ(GetSpriteSlot(-1), nullptr);
    // Releasing a null slot is called only to show that the call returns.
    ReleaseSpriteSlot(nullptr);
}

TEST_F(SpriteTableTest, SplashShowsOnceAndGivesSlotZeroBack)
{
    // The present count is read before the splash, so the check counts only the presents the
    // splash itself makes.
    long before = GpuPresentCount();
    DrawSplashScreen();
    EXPECT_TRUE(IsSplashShown());
    EXPECT_EQ(GpuPresentCount(), before + 1);
    // After the splash slot 0 is empty again, free for the bezel that a later table load puts
    // there.
    EXPECT_FALSE(SpriteTable[0].loaded);
    DrawSplashScreen();  // the second start shows none
    EXPECT_EQ(GpuPresentCount(), before + 1);
}

TEST_F(SpriteTableTest, TheSplashDecodesTheTableMeanwhileAndItsWarningsFollowItInSlotOrder)
{
    TempFolder folder;
    // The temporary root lacks the pictures for slots 1 and 20, so the load later has exactly two
    // warnings to give.
    std::string root = RootWithout(folder, {"Rosea.png", "Light.png"});
    std::filesystem::copy(std::string(TVL_ROOT_DIR) + "/Languages", folder / "Languages",
                          std::filesystem::copy_options::recursive);
    // ProgramRoot is written with a 512-byte limit, and the splash reads the root from it.
    std::snprintf(ProgramRoot, 512, "%s", root.c_str());
    // The warning names the picture in the language read from beside System.
    std::filesystem::create_directories(folder / "System");
    std::filesystem::path cwd = std::filesystem::current_path();
    // The working directory is changed only for the language load and restored right after, so
    // later tests see the old one.
    std::filesystem::current_path(folder / "System");
    int language = LoadLanguage("en");
    std::filesystem::current_path(cwd);
    ASSERT_EQ(language, 0);
    // Standard error is captured around the splash alone, to show that no warning about a missing
    // picture is written while the splash is up.
    testing::internal::CaptureStderr();
    DrawSplashScreen();
    std::string duringSplash = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(IsSplashShown());
    EXPECT_EQ(duringSplash.find("Light"), std::string::npos) << "no warning box over the splash";
    testing::internal::CaptureStderr();
    // The warnings appear only when the table is loaded, and they appear in slot order: Light for
    // slot 1 before Rosea for slot 20.
    ASSERT_TRUE(LoadSpriteTable(root.c_str(), GetAspectRatio()));
    std::string warnings = testing::internal::GetCapturedStderr();
    size_t light = warnings.find("Light"), rose = warnings.find("Rosea");
    ASSERT_NE(light, std::string::npos) << warnings;
    ASSERT_NE(rose, std::string::npos) << warnings;
    EXPECT_LT(light, rose) << "slot 1 is warned about before slot 20";
    EXPECT_FALSE(SpriteTable[1].loaded);
    EXPECT_FALSE(SpriteTable[20].loaded);
    EXPECT_TRUE(SpriteTable[0].loaded) << "the bezel after the splash gave slot 0 back";
    EXPECT_TRUE(SpriteTable[80].loaded);
    // The font pages stay in the renderer's texture slots as well.
    EXPECT_NE(GetTextureSlot(0), nullptr);
    EXPECT_NE(GetTextureSlot(5), nullptr);
}

TEST_F(SpriteTableTest, NoSplashPictureNoSplash)
{
    TempFolder folder;
    // An empty temporary folder as root has no splash picture, so the splash must neither show nor
    // present.
    std::snprintf(ProgramRoot, 512, "%s", folder.Path().c_str());
    long before = GpuPresentCount();
    DrawSplashScreen();
    EXPECT_FALSE(IsSplashShown());
    EXPECT_EQ(GpuPresentCount(), before);
}

TEST_F(SpriteTableTest, AboutLineCarriesTheYear)
{
    // Any year passed in must appear in the about line's text.
    SetAboutYearLine(2031);
    EXPECT_NE(std::string(GetAboutYearLine()).find("2031"), std::string::npos);
}

using SpriteTableDeathTest = SpriteTableTest;

TEST_F(SpriteTableDeathTest, MissingAircraftEndsTheDisplayStartWithMinusOne)
{
    // The threadsafe style runs the death test in a fresh process, which suits code that touches
    // global display state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempFolder folder;
    // Without Aircraft2.png and TVL.png, starting the display must end the process.
    RootWithout(folder, {"Aircraft2.png", "TVL.png"});
    // An exit status of -1 is seen by the parent as 255, the low eight bits; the empty pattern
    // accepts any output on standard error.
    EXPECT_EXIT(
        {
            std::snprintf(ProgramRoot, 512, "%s", folder.Path().c_str());
            LoadDisplayBitmaps(nullptr, 640, 480);
        },
        ::testing::ExitedWithCode(255), "");
}

}  // namespace
