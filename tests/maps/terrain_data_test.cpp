// Terrain elevation data: the elevation byte rule, the world grid's cells and
// minimum safe altitude at the date line and the poles, tile names in every
// quadrant, the tile loader's sources and fall-back, the window's load, swap
// and move, and the converter from .hgt tiles.
#include "maps/terrain_data.h"

#include "app/program_root.h"
#include "config/settings.h"
#include "display/map_view.h"
#include "maps/tile_stores.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// An .hgt tile of side x side samples (metres, north row first).
void WriteHgt(const std::string& path, int side, int16_t (*height)(int row, int column, int side))
{
    // The file is created or truncated; samples go out row by row from the north, each as two
    // bytes, high byte first.
    std::ofstream out(path, std::ios::binary);
    for (int r = 0; r < side; r++)
        for (int c = 0; c < side; c++) {
            // A negative height such as the void value -32768 becomes 0x8000 in the cast, so its
            // bit pattern reaches the file unchanged.
            uint16_t v = static_cast<uint16_t>(height(r, c, side));
            char b[2] = {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
            out.write(b, 2);
        }
}

// A flat plain at 100 m with a north-south ridge of 1000 m in the middle fifth.
int16_t Ridge(int, int c, int side) { return c > side * 2 / 5 && c < side * 3 / 5 ? 1000 : 100; }

// A greyscale JPEG of one value, 1200 x 1200 (or the given size).
void WriteFlatJpeg(const std::string& path, uint8_t value, int side = 1200)
{
    // An 8-bit FreeImage bitmap is palettized, so the palette is set to a grey ramp where index i
    // shows grey i and each pixel byte reads back as its grey value.
    FIBITMAP* image = FreeImage_Allocate(side, side, 8);
    RGBQUAD* palette = FreeImage_GetPalette(image);
    for (int i = 0; i < 256; i++)
        palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
    // Each scanline gets exactly side bytes, one per pixel at 8 bits per pixel.
    for (int y = 0; y < side; y++)
        memset(FreeImage_GetScanLine(image, y), value, side);
    // ASSERT_TRUE inside a void helper ends only this helper; the test is marked failed and
    // carries on.
    ASSERT_TRUE(FreeImage_Save(FIF_JPEG, image, path.c_str(), JPEG_QUALITYSUPERB));
    FreeImage_Unload(image);
}

// Runs tvl-mkterrain from TVL_TOOLS_DIR with the given arguments, passing converter.log in the
// folder and the folder itself to Child::Start. It returns -1 if the child cannot start, otherwise
// what Wait(60) returns. The converter tests compare that value with 0 when all input converts and
// with 1 when some input is refused.
int RunConverter(const std::vector<std::string>& args, const std::string& folder)
{
    std::vector<std::string> all{std::string(TVL_TOOLS_DIR) + "/tvl-mkterrain"};
    all.insert(all.end(), args.begin(), args.end());
    Child child;
    if (!child.Start(all, folder + "/converter.log", folder))
        return -1;
    return child.Wait(60);
}

// Each test gets a fresh temporary folder. TerrainFolder and IniFilePath point into it, so terrain
// files and settings are read and written only there. The tile-name test shows the code appends
// "/Terrain" to TerrainFolder, which is why `terrain` is tmp/Terrain.
class TerrainDataTest : public ::testing::Test {
protected:
    TempFolder tmp;
    std::string terrain = tmp / "Terrain";

    void SetUp() override
    {
        FreeImage_Initialise(FALSE);
        setenv("TVL_MESSAGEBOX_ANSWER", "IDOK", 1);
        // The "%s" copy into the fixed buffers truncates a long temporary path instead of
        // overrunning them.
        snprintf(TerrainFolder, sizeof TerrainFolder, "%s", tmp.Path().c_str());
        snprintf(IniFilePath, sizeof IniFilePath, "%s", (tmp / "Plovik.ini").c_str());
        std::filesystem::create_directories(terrain);
    }
    void TearDown() override
    {
        // The terrain state is global, so it is shut down and its buffers freed after every test.
        // FreeImage, initialised first in SetUp, is released last.
        ShutdownTerrain();
        FreeTerrainImageBuffers();
        CloseTerrainDatabase();
        FreeImage_DeInitialise();
    }

    // altdat.bin with every cell's value = column x 1000 + row.
    void WriteIndexedGrid()
    {
        // Layout as the lookups expect it: column-major, each of the kAltitudeGridColumns columns
        // holding kAltitudeGridRows native int32 values. Because each value is column × 1000 +
        // row, a looked-up elevation names the cell it came from; 190138 is column 190, row 138.
        std::ofstream out(terrain + "/altdat.bin", std::ios::binary);
        for (int c = 0; c < kAltitudeGridColumns; c++)
            for (int r = 0; r < kAltitudeGridRows; r++) {
                int32_t v = c * 1000 + r;
                out.write(reinterpret_cast<const char*>(&v), 4);
            }
    }

    // Runs frames until the window is loaded and swapped in.
    void LoadWindow(double lat, double lon)
    {
        // UpdateTerrain and UploadNextTerrainTile read MapCenter, so it is set before the frames
        // run.
        MapCenter.latitude = lat;
        MapCenter.longitude = lon;
        // A frame loads no further tile until the previous one is uploaded, so filling
        // kTerrainSlots slots takes at least that many frames. The loop runs twice as many.
        for (int frame = 0; frame < 2 * kTerrainSlots; frame++) {
            UpdateTerrain(1000, 500, 0, 90);
            UploadNextTerrainTile();
        }
    }
};

// The two ends of the byte scale are -1361.2 ft for byte 0 and 28749.2 ft for byte 255. Every byte
// survives the round trip through feet and back. Heights off the scale clamp to 0 or 255, and NaN
// maps to 0.
TEST(TerrainByteRule, MapsBytesToFeetAndBack)
{
    EXPECT_NEAR(TerrainByteToFeet(0), -1361.2, 1e-9);
    EXPECT_NEAR(TerrainByteToFeet(255), 28749.2, 1e-6);
    for (int b = 0; b < 256; b++)
        EXPECT_EQ(TerrainFeetToByte(TerrainByteToFeet(static_cast<uint8_t>(b))), b);
    EXPECT_EQ(TerrainFeetToByte(-5000), 0);
    EXPECT_EQ(TerrainFeetToByte(40000), 255);
    EXPECT_EQ(TerrainFeetToByte(std::nan("")), 0);
}

// The expected cells fit column = floor(lon) + 179, wrapped into 0..359, and row = floor(lat) +
// 91, held at most 179. For example, (47.3, 11.8) gives 11 + 179 = 190 and 47 + 91 = 138.
TEST(AltitudeGridCells, StayInsideTheGridAtTheEdgesOfTheWorld)
{
    int c = 0, r = 0;
    ASSERT_TRUE(AltitudeGridCell(47.3, 11.8, &c, &r));
    EXPECT_EQ(c, 190);
    EXPECT_EQ(r, 138);
    // West of 179 W: the same cell as east of 180, never column -1.
    ASSERT_TRUE(AltitudeGridCell(10, -179.5, &c, &r));
    EXPECT_EQ(c, 359);
    ASSERT_TRUE(AltitudeGridCell(10, 180.0, &c, &r));
    EXPECT_EQ(c, 359);
    ASSERT_TRUE(AltitudeGridCell(10, 179.5, &c, &r));
    EXPECT_EQ(c, 358);
    ASSERT_TRUE(AltitudeGridCell(10, -178.5, &c, &r));
    EXPECT_EQ(c, 0);
    // North of 89 N shares the last row; the south pole is row 1.
    ASSERT_TRUE(AltitudeGridCell(89.5, 0, &c, &r));
    EXPECT_EQ(r, 179);
    ASSERT_TRUE(AltitudeGridCell(90, 0, &c, &r));
    EXPECT_EQ(r, 179);
    ASSERT_TRUE(AltitudeGridCell(-90, 0, &c, &r));
    EXPECT_EQ(r, 1);
    // Far-off finite positions still land in the grid, but NaN and infinite inputs make the call
    // return false.
    ASSERT_TRUE(AltitudeGridCell(-1e9, 1e12, &c, &r));
    EXPECT_TRUE(c >= 0 && c < 360 && r >= 0 && r < 180);
    EXPECT_FALSE(AltitudeGridCell(std::nan(""), 0, &c, &r));
    EXPECT_FALSE(AltitudeGridCell(0, INFINITY, &c, &r));
}

// GetMsaElevation takes no position. It reports on the latest GetTerrainElevation query, so each
// check must follow its own query.
TEST_F(TerrainDataTest, ElevationAndMsaComeFromTheCellAndItsNearerNeighbours)
{
    WriteIndexedGrid();
    // With the indexed grid, the elevation value is the cell's own column and row.
    EXPECT_EQ(GetTerrainElevation(47.3, 11.8), 190 * 1000 + 138);
    // Neighbours: row 137 (fraction 0.3) and column 191 (fraction 0.8).
    EXPECT_EQ(GetMsaElevation(), 191 * 1000 + 138);
    // At (47.7, 11.2) the fractions are 0.7 and 0.2, so the nearer neighbours are row 139 (north)
    // and column 189 (west).
    EXPECT_EQ(GetTerrainElevation(47.7, 11.2), 190 * 1000 + 138);
    EXPECT_EQ(GetMsaElevation(), 190 * 1000 + 139);
    // South of the equator the fraction is negative: -0.3 lies nearer 0.
    EXPECT_EQ(GetTerrainElevation(-0.3, -0.3), 178 * 1000 + 90);
    EXPECT_EQ(GetMsaElevation(), 179 * 1000 + 91);
    // Either side of the date line: columns 358 and 359 are neighbours.
    EXPECT_EQ(GetTerrainElevation(89.5, 179.9), 358 * 1000 + 179);
    EXPECT_EQ(GetMsaElevation(), 359 * 1000 + 179);
    EXPECT_EQ(GetTerrainElevation(10.2, -179.9), 359 * 1000 + 101);
    EXPECT_EQ(GetMsaElevation(), 359 * 1000 + 100);
    EXPECT_EQ(GetTerrainElevation(-89.5, -179.5), 359 * 1000 + 1);
    // A NaN query returns 0 and also sets the MSA reported afterwards to 0, rather than leaving
    // the previous query's value.
    EXPECT_EQ(GetTerrainElevation(std::nan(""), 0), 0);
    EXPECT_EQ(GetMsaElevation(), 0);
}

// A failed grid load is not remembered as final: each elevation query tries the file again until
// it loads.
TEST_F(TerrainDataTest, AMissingOrShortGridIsTriedAgainAtTheNextQuery)
{
    // No altdat.bin yet: the query returns 0 and the grid stays unloaded.
    EXPECT_EQ(GetTerrainElevation(47.3, 11.8), 0);
    EXPECT_FALSE(IsAltitudeGridLoaded());
    {
        std::ofstream out(terrain + "/altdat.bin", std::ios::binary);
        out << "short";
    }
    // A file of five bytes is shorter than the full grid and is rejected the same way.
    EXPECT_EQ(GetTerrainElevation(47.3, 11.8), 0);
    EXPECT_FALSE(IsAltitudeGridLoaded());
    // The full file written now loads on the very next query, without any reset call.
    WriteIndexedGrid();
    EXPECT_EQ(GetTerrainElevation(47.3, 11.8), 190 * 1000 + 138);
    EXPECT_TRUE(IsAltitudeGridLoaded());
}

// A tile is named after its integer corner: the band N or S with two digits, then E or W with
// three digits. It lives in the folder of its latitude band under Terrain, so (-23, -43) becomes
// S23/S23W043.jpg.
TEST_F(TerrainDataTest, TileNamesInAllFourQuadrants)
{
    char path[512], name[64];
    std::string t = tmp.Path() + "/Terrain/";
    TerrainTileName(53, 10, path, sizeof path, name, sizeof name);
    EXPECT_STREQ(name, "N53E010.jpg");
    EXPECT_EQ(std::string(path), t + "N53/N53E010.jpg");
    TerrainTileName(40, -74, path, sizeof path, name, sizeof name);
    EXPECT_STREQ(name, "N40W074.jpg");
    EXPECT_EQ(std::string(path), t + "N40/N40W074.jpg");
    TerrainTileName(-34, 151, path, sizeof path, name, sizeof name);
    EXPECT_STREQ(name, "S34E151.jpg");
    EXPECT_EQ(std::string(path), t + "S34/S34E151.jpg");
    TerrainTileName(-23, -43, path, sizeof path, name, sizeof name);
    EXPECT_STREQ(name, "S23W043.jpg");
    EXPECT_EQ(std::string(path), t + "S23/S23W043.jpg");
    // Longitudes past the date line wrap; latitudes off the world are blank.
    TerrainTileName(10, -182, path, sizeof path, name, sizeof name);
    // -182 wraps by 360 to 178 E, and 181 wraps to -179, which is W179.
    EXPECT_STREQ(name, "N10E178.jpg");
    TerrainTileName(10, 181, path, sizeof path, name, sizeof name);
    EXPECT_STREQ(name, "N10W179.jpg");
    // Bands run from S90 to N89, so latitude 90 has no tile. Like -91 and an absurd longitude, it
    // gets the blank tile 999999.jpg directly in Terrain, with no band folder.
    TerrainTileName(90, 0, path, sizeof path, name, sizeof name);
    EXPECT_EQ(std::string(path), t + "999999.jpg");
    TerrainTileName(-91, 0, path, sizeof path, name, sizeof name);
    EXPECT_EQ(std::string(path), t + "999999.jpg");
    TerrainTileName(0, 2000000000, path, sizeof path, name, sizeof name);
    EXPECT_EQ(std::string(path), t + "999999.jpg");
}

// CreateTerrainFolders makes one folder per latitude band, from S90 through S01 and N00 through
// N89, 180 in all, with no N90.
TEST_F(TerrainDataTest, CreatesTheFolderOfEveryLatitudeBand)
{
    std::filesystem::remove_all(terrain);
    // The whole Terrain folder is removed first, so the call must create Terrain itself as well as
    // the bands.
    ASSERT_TRUE(CreateTerrainFolders());
    EXPECT_TRUE(std::filesystem::is_directory(terrain + "/S90"));
    EXPECT_TRUE(std::filesystem::is_directory(terrain + "/S01"));
    EXPECT_TRUE(std::filesystem::is_directory(terrain + "/N00"));
    EXPECT_TRUE(std::filesystem::is_directory(terrain + "/N89"));
    EXPECT_FALSE(std::filesystem::exists(terrain + "/N90"));
    EXPECT_TRUE(IsTerrainDataAvailable());
    // A file where the folder should be: refused.
    std::filesystem::remove_all(terrain + "/N10");
    // A plain file named N10 now takes the place of that band's folder.
    std::ofstream(terrain + "/N10") << "x";
    EXPECT_FALSE(CreateTerrainFolders());
}

// LoadTerrainTile takes the tile's full path, its bare name and a slot index.
TEST_F(TerrainDataTest, TileLoaderRefusesBadSlotsAndFallsBackToTheBlankTile)
{
    char path[512];
    // Slots 35 and -1 are both refused with -1 before any file is touched.
    EXPECT_EQ(LoadTerrainTile("x.jpg", "N10E010.jpg", 35), -1);
    EXPECT_EQ(LoadTerrainTile("x.jpg", "N10E010.jpg", -1), -1);
    // A path that is not .jpg, or an empty tile name, returns 0 rather than the -1 of a bad slot.
    EXPECT_EQ(LoadTerrainTile("x.png", "N10E010.jpg", 0), 0);
    EXPECT_EQ(LoadTerrainTile("x.jpg", "", 0), 0);
    // Missing everywhere (the web server is refused in tests).
    std::filesystem::create_directories(terrain + "/N10");
    snprintf(path, sizeof path, "%s/N10/N10E010.jpg", terrain.c_str());
    // The tile is in no folder and no download can succeed, so the result is below 1, whether 0 or
    // -1.
    EXPECT_LT(LoadTerrainTile(path, "N10E010.jpg", 0), 1);
    // The blank tile without its file clears the slot rather than keep
    // another cell's bytes.
    memset(ElevationGrids[0], 77, kElevationGridBytes);
    // The slot is filled with 77 first so the checks can tell a cleared slot from stale bytes.
    TerrainBlankTilePath(path, sizeof path);
    // The blank tile still counts as loaded (1) when its file is missing, and its slot reads as 0.
    EXPECT_EQ(LoadTerrainTile(path, "999999.jpg", 0), 1);
    EXPECT_EQ(ElevationGrids[0][12345], 0);
    // Once the blank tile file exists, its grey value is used; JPEG coding allows ±1.
    WriteFlatJpeg(path, 40);
    EXPECT_EQ(LoadTerrainTile(path, "999999.jpg", 0), 1);
    EXPECT_NEAR(ElevationGrids[0][12345], 40, 1);
}

// Slots hold 1200 × 1200 bytes, row-major with a stride of 1200.
TEST_F(TerrainDataTest, ImagesFillOnlyTheirPartAndHugeOnesAreRefused)
{
    std::string small = tmp / "small.jpg";
    WriteFlatJpeg(small, 200, 100);
    // A 100 × 100 image fills only the top-left corner. Index 99 × 1200 + 99 is its last pixel, 99
    // × 1200 + 100 the first to its right, and 100 × 1200 the first of the row below, all still 0.
    ASSERT_EQ(LoadTerrainImageFile(small.c_str(), 3), 1);
    EXPECT_NEAR(ElevationGrids[3][99 * 1200 + 99], 200, 1);
    EXPECT_EQ(ElevationGrids[3][99 * 1200 + 100], 0);
    EXPECT_EQ(ElevationGrids[3][100 * 1200], 0);
    std::string garbage = tmp / "garbage.jpg";
    std::ofstream(garbage) << "not a picture";
    // Text in a .jpg file, a bare four-byte JPEG start marker, and a null buffer each return 0,
    // the failure result.
    EXPECT_EQ(LoadTerrainImageFile(garbage.c_str(), 3), 0);
    const uint8_t bytes[4] = {0xFF, 0xD8, 0xFF, 0xE0};
    EXPECT_EQ(LoadTerrainImageMemory(bytes, sizeof bytes, 3), 0);
    EXPECT_EQ(LoadTerrainImageMemory(nullptr, 10, 3), 0);
}

// Tiles exist only for N10E000 (grey 100) and N11W002 (grey 150); every other cell of the window
// takes the blank tile, grey 0.
TEST_F(TerrainDataTest, WindowLoadsOneTileAFrameSwapsAndMovesWithTheAircraft)
{
    std::filesystem::create_directories(terrain + "/N10");
    std::filesystem::create_directories(terrain + "/N11");
    std::filesystem::create_directories(terrain + "/N09");
    WriteFlatJpeg(terrain + "/N10/N10E000.jpg", 100);
    WriteFlatJpeg(terrain + "/N11/N11W002.jpg", 150);
    WriteFlatJpeg(terrain + "/999999.jpg", 0);
    MapCenter.latitude = 10.5;
    MapCenter.longitude = 0.5;
    // The first frame names the window and starts loading one tile.
    UpdateTerrain(1000, 500, 0, 90);
    EXPECT_TRUE(IsTerrainTileWaiting());
    // The frame does not load a second tile before the first has its texture.
    UpdateTerrain(1000, 500, 0, 90);
    EXPECT_EQ(GetTerrainUploadIndex(), 0);
    UploadNextTerrainTile();
    EXPECT_EQ(GetTerrainUploadIndex(), 1);
    // The remaining frames fill every slot and swap the window in, so it becomes active.
    LoadWindow(10.5, 0.5);
    ASSERT_TRUE(IsTerrainActive());
    double west = 0, north = 0;
    // The window's west edge is -2 and its north edge 12, for an aircraft at (10.5, 0.5).
    GetDisplayedTerrainWindow(&west, &north);
    EXPECT_EQ(west, -2);
    EXPECT_EQ(north, 12);
    EXPECT_NEAR(GetDisplayedTerrainByte(10.5, 0.5), 100, 1);
    EXPECT_NEAR(GetDisplayedTerrainByte(11.5, -1.5), 150, 1);
    // (9.5, 2.5) lies inside the window but on a blank tile; the next checks lie outside it or are
    // NaN, and all read 0.
    EXPECT_EQ(GetDisplayedTerrainByte(9.5, 2.5), 0);
    EXPECT_EQ(GetDisplayedTerrainByte(10.5, -2.5), 0); // west of the window
    EXPECT_EQ(GetDisplayedTerrainByte(12.5, 0.5), 0);  // north of it
    EXPECT_EQ(GetDisplayedTerrainByte(std::nan(""), 0.5), 0);
    // The 500 is UpdateTerrain's second argument.
    EXPECT_EQ(GetTerrainHeightAboveGround(), 500);
    // Inside the middle cell nothing is loaded; leaving it starts a new window.
    MapCenter.longitude = 0.9;
    UpdateTerrain(1000, 500, 0, 90);
    // 0.9 is still in cell 0 of the window's middle, so no new window starts and the upload index
    // stays at kTerrainSlots, meaning every slot is done.
    EXPECT_EQ(GetTerrainUploadIndex(), kTerrainSlots);
    MapCenter.longitude = 1.2;
    UpdateTerrain(1000, 500, 0, 90);
    // 1.2 leaves the middle cell, so a new window starts and the upload index returns to 0.
    EXPECT_EQ(GetTerrainUploadIndex(), 0);
    LoadWindow(10.5, 1.2);
    GetDisplayedTerrainWindow(&west, &north);
    // The new window is one cell further east: its west edge is -1.
    EXPECT_EQ(west, -1);
}

// A NaN or huge latitude must not name a window, so no tile is queued.
TEST_F(TerrainDataTest, NoWindowIsNamedFromAPositionOffTheWorld)
{
    MapCenter.latitude = std::nan("");
    MapCenter.longitude = 10;
    UpdateTerrain(1000, 500, 0, 90);
    EXPECT_FALSE(IsTerrainTileWaiting());
    MapCenter.latitude = 1e12;
    UpdateTerrain(1000, 500, 0, 90);
    EXPECT_FALSE(IsTerrainTileWaiting());
    // GetTerrainElevationByte returns 0 when one of its coordinates is NaN or 1e300.
    EXPECT_EQ(GetTerrainElevationByte(10, 10, std::nan(""), 8), 0);
    EXPECT_EQ(GetTerrainElevationByte(10, 1e300, 12, 8), 0);
}

// RestartTerrainUpload resets the upload index to 0 only while Settings.Terrainstate is non-zero;
// with shading off, a fully uploaded window stays as it is.
TEST_F(TerrainDataTest, RestartOnlyWhileShadingIsOn)
{
    LoadWindow(10.5, 0.5);
    ASSERT_EQ(GetTerrainUploadIndex(), kTerrainSlots);
    Settings.Terrainstate = 0;
    RestartTerrainUpload();
    EXPECT_EQ(GetTerrainUploadIndex(), kTerrainSlots);
    Settings.Terrainstate = 1;
    RestartTerrainUpload();
    EXPECT_EQ(GetTerrainUploadIndex(), 0);
    // Settings is global and outlives the test, so the test sets shading back off.
    Settings.Terrainstate = 0;
}

// A 1201-sample tile converts into a 1200 × 1200 JPEG in its band folder. The converter also
// writes the blank tile and the altitude grid.
TEST_F(TerrainDataTest, ConverterTurnsHgtTilesIntoTheTerrainFolder)
{
    std::string hgt = tmp / "N53E010.hgt";
    // In Ridge, side × 2 / 5 = 480 and side × 3 / 5 = 720, so columns 481 to 719 are at 1000 m.
    // Column 100 is plain and column 600 is ridge.
    WriteHgt(hgt, 1201, Ridge);
    ASSERT_EQ(RunConverter({tmp.Path(), hgt}, tmp.Path()), 0);
    ASSERT_EQ(LoadTerrainImageFile((terrain + "/N53/N53E010.jpg").c_str(), 0), 1);
    // Plain at 100 m = 328 ft (byte 14), ridge at 1000 m = 3281 ft (byte 39).
    uint8_t plain = ElevationGrids[0][600 * 1200 + 100], ridge = ElevationGrids[0][600 * 1200 + 600];
    // Row 600 runs through the middle of the image.
    EXPECT_NEAR(plain, TerrainFeetToByte(328.08), 1);
    EXPECT_NEAR(ridge, TerrainFeetToByte(3280.8), 1);
    EXPECT_TRUE(std::filesystem::exists(terrain + "/999999.jpg"));
    // The grid cell of the converted tile reads the ridge's 1000 m as 3281 ft. Cell (52, 10),
    // which no tile covers, reads 0.
    EXPECT_EQ(GetTerrainElevation(53.5, 10.5), 3281);
    EXPECT_EQ(GetTerrainElevation(52.5, 10.5), 0);
}

TEST_F(TerrainDataTest, ConverterTakesOneArcSecondTilesVoidsAndTheSouthWest)
{
    // A lower-case file name is accepted, and its output is written as S01/S01W002.jpg.
    std::string hgt = tmp / "s01w002.hgt";
    // 3601 samples; a void column inside the ridge takes its neighbours' height.
    WriteHgt(hgt, 3601, [](int r, int c, int side) -> int16_t {
        if (c == side / 2 && r > 100)
            return -32768;
        return Ridge(r, c, side);
    });
    ASSERT_EQ(RunConverter({tmp.Path(), hgt}, tmp.Path()), 0);
    ASSERT_EQ(LoadTerrainImageFile((terrain + "/S01/S01W002.jpg").c_str(), 0), 1);
    // The sampled pixel (600, 600) still carries the ridge's byte even though the void column runs
    // through the ridge.
    EXPECT_NEAR(ElevationGrids[0][600 * 1200 + 600], TerrainFeetToByte(3280.8), 1);
    // The void does not lower the grid cell either; it reads the ridge height.
    EXPECT_EQ(GetTerrainElevation(-0.5, -1.5), 3281);
}

TEST_F(TerrainDataTest, ConverterRefusesFilesThatAreNoTiles)
{
    std::string odd = tmp / "N10E010.hgt";
    std::ofstream(odd) << "far too short";
    std::string badName = tmp / "ridge.hgt";
    WriteHgt(badName, 1201, Ridge);
    // One file is far too short and the other has no tile-shaped name. The converter exits with 1
    // and writes no tile for the short file.
    EXPECT_EQ(RunConverter({tmp.Path(), odd, badName}, tmp.Path()), 1);
    // Even after refused input, altdat.bin keeps its full size: 360 × 180 = 64800 cells of four
    // bytes.
    EXPECT_FALSE(std::filesystem::exists(terrain + "/N10/N10E010.jpg"));
    // The grid is still whole.
    EXPECT_EQ(std::filesystem::file_size(terrain + "/altdat.bin"), 64800u * 4u);
}

} // namespace
