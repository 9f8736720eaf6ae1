// Bitmap fonts: reading font descriptions (and refusing broken ones), the
// shipped fonts, selecting, and the glyph quads, boxes and blocks drawn.
#include "config/settings.h"
#include "platform/gpu/raster.h"
#include "render/bitmap_fonts.h"
#include "render/shapes.h"
#include "render/textures.h"
#include "tests/render/render_fixture.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Used as a quarter turn, kPi / 2, in the turning test; the expected positions there are worked
// out from a turn of exactly 90 degrees.
constexpr float kPi = 3.14159265f;

// A description whose page exists beside it.
std::string WriteFont(const TempFolder& dir, const std::string& name, const std::string& body)
{
    // Writing page.png means a page line that names it is refused only for some other reason, as
    // with the page id=1 body below; its text content shows only that the file exists.
    WriteFileText(dir / "page.png", "not read");
    std::string path = dir / name;
    WriteFileText(path, body);
    return path;
}

// ReadFntFile and the Parse helpers write into the global CurrentBitmapFont, so SetUp resets it to
// a zeroed font and each test starts from empty tables.
class FntReaderTest : public ::testing::Test {
protected:
    void SetUp() override { CurrentBitmapFont = BitmapFont{}; }
    TempFolder dir;
};

// The info line and the packed key are not header fields the test checks; the read must still
// succeed and fill the five common values.
TEST_F(FntReaderTest, CommonLineFillsTheHeaderAndIgnoresOtherKeys)
{
    std::string path = WriteFont(dir, "a.fnt",
                                 "info face=\"x\" size=16\n"
                                 "common lineHeight=16 base=13 scaleW=256 scaleH=256 pages=1 packed=0\n");
    // ASSERT stops the test if the read fails, so the checks below never read fields a refused
    // file left unset.
    ASSERT_TRUE(ReadFntFile(path.c_str()));
    EXPECT_EQ(CurrentBitmapFont.lineHeight, 16);
    EXPECT_EQ(CurrentBitmapFont.base, 13);
    EXPECT_EQ(CurrentBitmapFont.scaleW, 256);
    EXPECT_EQ(CurrentBitmapFont.scaleH, 256);
    EXPECT_EQ(CurrentBitmapFont.pages, 1);
}

TEST_F(FntReaderTest, CharLineWithRunsOfBlanksFillsItsGlyph)
{
    std::string path =
        WriteFont(dir, "a.fnt",
                  "common lineHeight=16 base=13 scaleW=256 scaleH=256 pages=1\n"
                  "chars count=1\n"
                  "char id=65    x=10   y=20  width=9 height=11   xoffset=0 yoffset=3 xadvance=10 page=0  chnl=15\n");
    ASSERT_TRUE(ReadFntFile(path.c_str()));
    const BitmapFontChar& a = CurrentBitmapFont.chars[65];
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(a.y, 20);
    EXPECT_EQ(a.width, 9);
    EXPECT_EQ(a.height, 11);
    EXPECT_EQ(a.xoffset, 0);
    EXPECT_EQ(a.yoffset, 3);
    EXPECT_EQ(a.xadvance, 10);
    EXPECT_EQ(a.page, 0);
    // Glyph 66 is never named in the file, so it keeps the zero that SetUp gave it.
    EXPECT_EQ(CurrentBitmapFont.chars[66].width, 0);
}

// Each call hands one key=value token straight to the common-line parser, skipping the file
// reader.
TEST_F(FntReaderTest, TokensAreParsedAsTheRuntimeReadsNumbers)
{
    ParseFntCommon("lineHeight= 17px");
    ParseFntCommon("base=-4");
    ParseFntCommon("scaleW=abc");
    ParseFntCommon("pages");           // no "=": ignored
    ParseFntCommon("LineHeight=99");   // keys are case-sensitive
    ParseFntCommon("scaleH=99999999999999999999"); // held at the integer's end, not overflowed
    // 17 comes from " 17px": the blank after the "=" is skipped and the number stops at the first
    // letter; "LineHeight=99" did not overwrite it.
    EXPECT_EQ(CurrentBitmapFont.lineHeight, 17);
    EXPECT_EQ(CurrentBitmapFont.base, -4);
    // "abc" holds no digits, so scaleW is set to 0.
    EXPECT_EQ(CurrentBitmapFont.scaleW, 0);
    // pages stays at the SetUp zero because its token had no value.
    EXPECT_EQ(CurrentBitmapFont.pages, 0);
    EXPECT_EQ(CurrentBitmapFont.scaleH, 2147483647);
}

TEST_F(FntReaderTest, LongKeysAndValuesAreCutNotOverflowed)
{
    // The id token picks glyph 66; later tokens in separate calls still write to it, so the
    // current glyph lasts across calls.
    ParseFntChar("id=66");
    ParseFntChar("xadvance=0000000000000000000000000000000000000000007"); // value cut to 19 digits: 0
    // Whatever a cut-down key happens to be, no field checked below may take this 5.
    ParseFntChar("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx=5");         // unknown once cut
    ParseFntChar("width=000000000000000012345");                          // 19 characters keep 123
    EXPECT_EQ(CurrentBitmapFont.chars[66].xadvance, 0);
    EXPECT_EQ(CurrentBitmapFont.chars[66].width, 123);
}

// Only ids 0 to 255 index the table; larger and negative ids must be dropped, not folded into
// range.
TEST_F(FntReaderTest, GlyphIdsBeyondTheTableAreSkipped)
{
    std::string path = WriteFont(dir, "a.fnt",
                                 "common lineHeight=16 base=13 scaleW=256 scaleH=256 pages=1\n"
                                 "char id=300 x=1 y=2 width=3 height=4 xadvance=5\n"
                                 "char id=65536 x=1 y=2 width=3 height=4 xadvance=5\n"
                                 "char id=-1 x=1 y=2 width=3 height=4 xadvance=5\n"
                                 "char id=44 x=1 y=2 width=3 height=4 xadvance=5\n");
    ASSERT_TRUE(ReadFntFile(path.c_str()));
    // 300 and 65536 wrap to 44 and 0 as 16-bit ids; neither may land there.
    EXPECT_EQ(CurrentBitmapFont.chars[0].width, 0);
    // Entry 255 is where -1 would land if read as an unsigned byte.
    EXPECT_EQ(CurrentBitmapFont.chars[255].width, 0);
    // Id 44 is the only in-range line and must be stored, showing that the skipped lines before it
    // did not stop the read.
    EXPECT_EQ(CurrentBitmapFont.chars[44].width, 3);
    // The skipped id stays current until the next one: its keys go nowhere.
    ParseFntChar("id=999");
    ParseFntChar("width=77");
    // Every one of the table's entries is checked, so a write of 77 to any wrapped or clamped slot
    // is caught.
    for (const BitmapFontChar& g : CurrentBitmapFont.chars)
        EXPECT_NE(g.width, 77);
}

TEST_F(FntReaderTest, MissingFileIsFalseAndChangesNothing)
{
    // A marker value that a failed read must leave as it is.
    CurrentBitmapFont.lineHeight = 5;
    EXPECT_FALSE(ReadFntFile((dir / "none.fnt").c_str()));
    EXPECT_EQ(CurrentBitmapFont.lineHeight, 5);
}

TEST_F(FntReaderTest, UnusablePageSizesAndCountsRefuseTheWholeFile)
{
    // Each body fails for one reason: zero scaleW, negative scaleH, zero pages, a page id of 1
    // when pages=1 allows only 0, and a page file that does not exist.
    const char* bad[] = {
        "common lineHeight=16 base=13 scaleW=0 scaleH=256 pages=1\nchar id=65 width=3 height=3 xadvance=4\n",
        "common lineHeight=16 base=13 scaleW=256 scaleH=-5 pages=1\nchar id=65 width=3 height=3 xadvance=4\n",
        "common lineHeight=16 base=13 scaleW=256 scaleH=256 pages=0\nchar id=65 width=3 height=3 xadvance=4\n",
        "common lineHeight=16 base=13 scaleW=256 scaleH=256 pages=1\npage id=1 file=\"page.png\"\n"
        "char id=65 width=3 height=3 xadvance=4\n",
        "common lineHeight=16 base=13 scaleW=256 scaleH=256 pages=1\npage id=0 file=\"gone.png\"\n"
        "char id=65 width=3 height=3 xadvance=4\n",
    };
    for (const char* body : bad) {
        // Reset for each body so one refusal cannot hide behind a glyph or header left by an
        // earlier one.
        CurrentBitmapFont = BitmapFont{};
        CurrentBitmapFont.lineHeight = 9;
        std::string path = WriteFont(dir, "bad.fnt", body);
        EXPECT_FALSE(ReadFntFile(path.c_str())) << body;
        // The file says lineHeight=16; still seeing 9 shows that a refused file applies none of
        // its header, not even the lines read before the fault.
        EXPECT_EQ(CurrentBitmapFont.lineHeight, 9) << body;
        EXPECT_EQ(CurrentBitmapFont.chars[65].width, 0) << body;
    }
}

TEST_F(FntReaderTest, RefusalIsLoggedWithItsReason)
{
    // Settings is global, so debug mode is switched off again at the end; EXPECT failures do not
    // return, so that line still runs when a check fails.
    Settings.DebugMode = true;
    // The log is read from dir, so the working folder is set there for this scope.
    WorkingFolder here(dir.Path());
    std::string path = WriteFont(dir, "bad.fnt", "common lineHeight=16 scaleW=256 scaleH=256 pages=1\n"
                                                 "page id=0 file=\"gone.png\"\n");
    EXPECT_FALSE(ReadFntFile(path.c_str()));
    std::string log = ReadFileText(dir / "Tervalingo.log");
    EXPECT_NE(log.find("gone.png is missing"), std::string::npos) << log;
    EXPECT_NE(log.find("refused"), std::string::npos) << log;
    Settings.DebugMode = false;
}

// With 64 by 64 pages: glyph 65 ends at 60 + 9 = 69 past the edge, 66 has a negative width, 67 has
// an advance far beyond any page, and 69 names page 3 of a single page.
TEST_F(FntReaderTest, GlyphsOutsideTheirPageAreCleared)
{
    std::string path = WriteFont(dir, "a.fnt",
                                 "common lineHeight=16 base=13 scaleW=64 scaleH=64 pages=1\n"
                                 "char id=65 x=60 y=0 width=9 height=9 xadvance=10\n"
                                 "char id=66 x=0 y=0 width=-3 height=9 xadvance=10\n"
                                 "char id=67 x=0 y=0 width=9 height=9 xadvance=2000000000\n"
                                 "char id=68 x=55 y=55 width=9 height=9 xadvance=10 page=0\n"
                                 "char id=69 x=0 y=0 width=9 height=9 xadvance=10 page=3\n");
    ASSERT_TRUE(ReadFntFile(path.c_str()));
    // A cleared glyph is seen through its xadvance, which the file set nonzero for each of the
    // four.
    for (int c : {65, 66, 67, 69})
        EXPECT_EQ(CurrentBitmapFont.chars[c].xadvance, 0) << c;
    // Glyph 68 ends at 55 + 9 = 64, exactly the page edge, so it is kept.
    EXPECT_EQ(CurrentBitmapFont.chars[68].width, 9);
}

TEST_F(FntReaderTest, FieldsTheFileLeavesOutKeepWhatTheFontHeld)
{
    // Set after SetUp's reset; the file has no line for glyph 90, so reading must not clear the
    // table first.
    CurrentBitmapFont.chars[90].xadvance = 12;
    std::string path = WriteFont(dir, "a.fnt",
                                 "common lineHeight=12 scaleW=64 scaleH=64 pages=1\n"
                                 "char id=65 x=0 y=0 width=5 height=5 xadvance=6\n");
    ASSERT_TRUE(ReadFntFile(path.c_str()));
    EXPECT_EQ(CurrentBitmapFont.chars[90].xadvance, 12);
    EXPECT_EQ(CurrentBitmapFont.chars[65].xadvance, 6);
}

TEST_F(FntReaderTest, LinesLongerThan255CharactersAreReadInPieces)
{
    // The char line's id sits past character 255: it is read as a line of its
    // own whose first token is no line kind, so nothing is set.
    std::string pad(260, ' ');
    std::string path = WriteFont(dir, "a.fnt",
                                 "common lineHeight=12 scaleW=64 scaleH=64 pages=1\n"
                                 "char" + pad + "id=70 width=5 height=5 xadvance=6\n"
                                 "char id=71 width=5 height=5 xadvance=7\n");
    ASSERT_TRUE(ReadFntFile(path.c_str()));
    EXPECT_EQ(CurrentBitmapFont.chars[70].xadvance, 0);
    // The piece after the long line does not upset the next real line: glyph 71 is read normally.
    EXPECT_EQ(CurrentBitmapFont.chars[71].xadvance, 7);
}

// ---- the shipped fonts and selecting -----------------------------------------

class BitmapFontTest : public RenderTest {
protected:
    // The page texture of the 16 font is loaded once per test and selecting id 16 makes it the
    // current font, so every test here draws with font 16 unless it selects another.
    void SetUp() override
    {
        RenderTest::SetUp();
        char path[600];
        std::snprintf(path, sizeof(path), "%s/Bitmaps/Arial_16_00.png", TVL_ROOT_DIR);
        uint8_t ok = 0;
        int w = 0, h = 0;
        page = LoadTexture(path, &ok, &w, &h, -1);
        ASSERT_TRUE(page);
        ASSERT_EQ(SelectBitmapFont(16), 60);
    }
    void TearDown() override
    {
        // Tests switch the global boxes-first mode; putting it back to true here stops a test that
        // set false from changing the tests after it.
        DrawBitmapBlocksBoxesFirst(true);
        if (page)
            page->Release();
        RenderTest::TearDown();
    }
    // Owned by the fixture and released in TearDown; the every-font test swaps it for a page
    // loaded on its restarted device.
    ID3D11ShaderResourceView* page = nullptr;
};

TEST_F(BitmapFontTest, ShippedFontsLoadInOrderAndCoverTheCodePage)
{
    // The device start read 16, 121 and 14; 14 was last.
    EXPECT_EQ(SelectBitmapFont(121), 59);
    EXPECT_EQ(CurrentBitmapFontId, 121);
    // Selecting a different id also sets the font size, here 12 for id 121.
    EXPECT_EQ(GetFontSize(), 12);
    // Each shipped font must have a line height between 11 and 23 and a baseline in the lower half
    // of the line.
    for (int id : {16, 121, 14}) {
        SelectBitmapFont(id);
        const BitmapFont& f = CurrentBitmapFont;
        EXPECT_GT(f.lineHeight, 10) << id;
        EXPECT_LT(f.lineHeight, 24) << id;
        EXPECT_GE(f.base, f.lineHeight / 2) << id;
        for (unsigned char c : std::string("AZaz09\xB0\xE4\x80")) // letters, digits, degree, a umlaut, euro
            EXPECT_GT(f.chars[c].width, 0) << id << " " << int(c);
        // A space draws nothing but must still move the pen.
        EXPECT_GT(f.chars[' '].xadvance, 0);
        // A newline has no glyph: width 0.
        EXPECT_EQ(f.chars['\n'].width, 0);
    }
    SelectBitmapFont(16);
    int a16 = CurrentBitmapFont.chars['M'].width;
    SelectBitmapFont(14);
    // Font 14's M is narrower than font 16's, so the two ids do not load the same font.
    EXPECT_LT(CurrentBitmapFont.chars['M'].width, a16);
}

TEST_F(BitmapFontTest, SelectingTheCurrentIdAgainLeavesTheSize)
{
    // A size set by hand must outlive a select of the id already current.
    SetFontSize(10);
    EXPECT_EQ(SelectBitmapFont(16), 60);
    EXPECT_EQ(GetFontSize(), 10);
}

// Each id returns its slot even when that font was never loaded; the current id and size must stay
// as they were.
TEST_F(BitmapFontTest, FontsNeverLoadedChangeNothingYetGiveTheirSlot)
{
    int32_t size = GetFontSize();
    EXPECT_EQ(SelectBitmapFont(24), 21);
    EXPECT_EQ(SelectBitmapFont(20), 34);
    EXPECT_EQ(SelectBitmapFont(161), 36);
    EXPECT_EQ(SelectBitmapFont(12), 58);
    EXPECT_EQ(SelectBitmapFont(122), 62);
    EXPECT_EQ(SelectBitmapFont(77), 60);
    EXPECT_EQ(CurrentBitmapFontId, 16);
    EXPECT_EQ(GetFontSize(), size);
}

// ---- glyph quads ----------------------------------------------------------------

TEST_F(BitmapFontTest, GlyphsFollowTheMetricsWithoutKerning)
{
    // Record captures the draws that follow, so their vertices can be read back.
    Record();
    DrawBitmapText(page, "AV", 100, 50, 0xFFFFFFFFu, 0, 0.0f, TextBackground::Clear, QuadPlacement::VirtualScreen);
    const auto& draws = GpuRecordedDraws();
    ASSERT_EQ(draws.size(), 1u);
    // One draw for the line: two glyphs at six vertices each give 12.
    EXPECT_EQ(draws[0].vertexCount, 12u);
    EXPECT_EQ(draws[0].topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    EXPECT_EQ(draws[0].technique, "Render");
    const BitmapFont& f = CurrentBitmapFont;
    const BitmapFontChar& a = f.chars['A'];
    const BitmapFontChar& v = f.chars['V'];
    float pen[2] = {100.0f, 100.0f + a.xadvance}; // 'V' starts exactly one advance on
    const BitmapFontChar* g[2] = {&a, &v};
    for (int i = 0; i < 2; i++) {
        // Glyph i's six vertices start at i * 6; vertex 0 is its left-top corner and vertex 2 its
        // right-bottom one.
        RenderVertex lt = Vertex(0, i * 6), rb = Vertex(0, i * 6 + 2);
        EXPECT_NEAR(PixelX(lt.x), pen[i] + g[i]->xoffset, 1e-3);
        EXPECT_NEAR(PixelY(lt.y), 50 + g[i]->yoffset, 1e-3);
        EXPECT_NEAR(PixelX(rb.x), pen[i] + g[i]->xoffset + g[i]->width, 1e-3);
        EXPECT_NEAR(PixelY(rb.y), 50 + g[i]->yoffset + g[i]->height, 1e-3);
        // Texture coordinates are texel positions divided by the page size; for example x=10 on a
        // 256-wide page gives u = 10 / 256.
        EXPECT_FLOAT_EQ(lt.u, float(g[i]->x) / f.scaleW);
        EXPECT_FLOAT_EQ(rb.v, float(g[i]->y + g[i]->height) / f.scaleH);
        // Both triangles of a glyph: LT, RT, RB, RB, LB, LT.
        EXPECT_EQ(Vertex(0, i * 6 + 5).x, lt.x);
        EXPECT_EQ(Vertex(0, i * 6 + 3).x, rb.x);
        EXPECT_EQ(Vertex(0, i * 6 + 4).y, rb.y);
    }
}

TEST_F(BitmapFontTest, GlyphInkLandsInsideItsQuadOnly)
{
    // No Record here: the test reads rendered pixels, not the recorded vertices.
    DrawBitmapText(page, "HI", 200, 100, 0xFF00FFFFu, 0, 0.0f, TextBackground::Clear, QuadPlacement::VirtualScreen);
    const BitmapFont& f = CurrentBitmapFont;
    // The pixel box a glyph's quad covers: from the pen plus xoffset, across width, and from the
    // line top plus yoffset, down by height.
    auto box = [&](int pen, unsigned char c, int* x0, int* x1, int* y0, int* y1) {
        *x0 = pen + f.chars[c].xoffset;
        *x1 = *x0 + f.chars[c].width;
        *y0 = 100 + f.chars[c].yoffset;
        *y1 = *y0 + f.chars[c].height;
    };
    int hx0, hx1, hy0, hy1, ix0, ix1, iy0, iy1;
    box(200, 'H', &hx0, &hx1, &hy0, &hy1);
    box(200 + f.chars['H'].xadvance, 'I', &ix0, &ix1, &iy0, &iy1);
    int inkH = 0, inkI = 0, stray = 0;
    uint32_t strongest = 0;
    // The window runs from 10 pixels left of and above the pen, wide enough to hold both glyphs
    // and some empty pixels around them.
    for (int y = 90; y < 130; y++)
        for (int x = 190; x < 240; x++) {
            uint32_t p = Pixel(x, y);
            // Any pixel other than opaque black counts as ink.
            bool ink = p != 0xFF000000u;
            // The colour's lowest byte is 0xFF, so a texel drawn at full coverage gives 0xFF in
            // that byte.
            strongest = std::max(strongest, p & 0xFFu);
            bool inH = x >= hx0 && x < hx1 && y >= hy0 && y < hy1;
            bool inI = x >= ix0 && x < ix1 && y >= iy0 && y < iy1;
            inkH += ink && inH;
            inkI += ink && inI;
            // Ink outside both boxes would mean a quad drew beyond its glyph.
            stray += ink && !inH && !inI;
        }
    EXPECT_GT(inkH, 10);
    EXPECT_GT(inkI, 5);
    EXPECT_EQ(stray, 0);
    // Texels land on pixels one to one: fully covered ones show the colour itself.
    EXPECT_EQ(strongest, 0xFFu);
    EXPECT_EQ(Pixel(hx0 + 1, (hy0 + hy1) / 2) & 0xFFFF0000u, 0xFF000000u); // no blue in yellow text
}

TEST_F(BitmapFontTest, HighCharactersUseTheUpperHalfOfTheTable)
{
    Record();
    DrawBitmapText(page, "\xB0", 10, 10, 0xFFFFFFFFu, 0, 0.0f, TextBackground::Clear, QuadPlacement::VirtualScreen);
    // 0xB0 must pick table entry 0xB0, which needs the byte to be read as unsigned; a signed char
    // would give a negative index.
    EXPECT_FLOAT_EQ(Vertex(0, 0).u, float(CurrentBitmapFont.chars[0xB0].x) / CurrentBitmapFont.scaleW);
}

TEST_F(BitmapFontTest, EmptyTextDrawsNothingNotEvenItsBox)
{
    // The first and third fields hold the start x and y.
    ScreenRect r{10, 0, 10, 0};
    Record();
    // An empty string returns -1 and records no draw, so not even the box is drawn.
    EXPECT_EQ(DrawBitmapTextLine(page, "", &r, 0xFFFFFFFFu, 0xFF0000FFu, 0.0f, TextBackground::Box,
                                 QuadPlacement::VirtualScreen),
              -1);
    EXPECT_TRUE(GpuRecordedDraws().empty());
}

TEST_F(BitmapFontTest, BoxGoesBehindTheLineAroundItsGlyphs)
{
    ScreenRect r{100, 0, 60, 0};
    Record();
    EXPECT_EQ(DrawBitmapTextLine(page, "Tx", &r, 0xFFFFFFFFu, 0xFF0000FFu, 0.0f, TextBackground::Box,
                                 QuadPlacement::VirtualScreen),
              0);
    const auto& draws = GpuRecordedDraws();
    // Two draws: the box with technique Render1 first, then the glyphs over it.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].technique, "Render1");
    const BitmapFont& f = CurrentBitmapFont;
    const BitmapFontChar& t = f.chars['T'];
    const BitmapFontChar& x = f.chars['x'];
    // In the box draw, vertex 1 is the upper-left corner and vertex 2 the lower-right one.
    RenderVertex ul = Vertex(0, 1), lr = Vertex(0, 2);
    // The box reaches one pixel beyond the ink: from T's left edge minus 1 to x's right edge, one
    // advance of T on, plus 1.
    EXPECT_NEAR(PixelX(ul.x), 100 + t.xoffset - 1, 1e-3);
    EXPECT_NEAR(PixelX(lr.x), 100 + t.xadvance + x.xoffset + x.width + 1, 1e-3);
    // The top is the line's y of 60 minus 1, not the top of T's ink.
    EXPECT_NEAR(PixelY(ul.y), 59, 1e-3);
    EXPECT_NEAR(PixelY(lr.y), 60 + t.yoffset + t.height + 1, 1e-3);
}

TEST_F(BitmapFontTest, BlockLinesStepDownAndBoxesKeepTheFirstLinesWidth)
{
    const char* lines[3] = {"WWWWWW", "ii", "WWWWWWWW"};
    const BitmapFont& f = CurrentBitmapFont;
    // Line by line: box, glyphs per line. Boxes first: the three boxes, then
    // every line's glyphs in one draw.
    for (bool boxesFirst : {false, true}) {
        DrawBitmapBlocksBoxesFirst(boxesFirst);
        ScreenRect r{50, 0, 100, 0};
        Record();
        EXPECT_EQ(DrawBitmapTextBlock(page, lines, 3, &r, 14.0f, 0xFFFFFFFFu, 0xFF404040u, 0.0f,
                                      TextBackground::Box, QuadPlacement::VirtualScreen),
                  0);
        const auto& draws = GpuRecordedDraws();
        // Boxes first gives three box draws and one glyph draw, 4; line by line gives a box and
        // glyph draw for each line, 6.
        ASSERT_EQ(draws.size(), boxesFirst ? 4u : 6u);
        // Index of line k's box draw: k when the boxes come first, 2k when each box is followed by
        // its line's glyphs.
        auto boxDraw = [&](size_t k) { return boxesFirst ? k : 2 * k; };
        // The right edge of the first line's box, to compare the later boxes with.
        float right0 = PixelX(Vertex(0, 2).x);
        size_t glyphsBefore = 0;
        for (size_t k = 0; k < 3; k++) {
            unsigned char c0 = static_cast<unsigned char>(lines[k][0]);
            // With the boxes first, all glyphs sit in draw 3 and line k starts six vertices on for
            // each glyph of the earlier lines; otherwise its glyphs are draw 2k+1.
            RenderVertex glyph = boxesFirst ? Vertex(3, 6 * glyphsBefore) : Vertex(2 * k + 1, 0);
            glyphsBefore += std::strlen(lines[k]);
            // Line k's top is at 100 + 14k, for example 128 for k = 2, and each glyph adds its own
            // yoffset.
            EXPECT_NEAR(PixelY(glyph.y), 100 + 14 * k + f.chars[c0].yoffset, 1e-3) << k;
            RenderVertex ul = Vertex(boxDraw(k), 1), lr = Vertex(boxDraw(k), 2);
            // Block boxes reach 2 pixels above and below their line's first glyph, where a single
            // line's box used 1.
            EXPECT_NEAR(PixelY(ul.y), 100 + 14 * k + f.chars[c0].yoffset - 2, 1e-3) << k;
            EXPECT_NEAR(PixelY(lr.y), 100 + 14 * k + f.chars[c0].yoffset + f.chars[c0].height + 2, 1e-3) << k;
            if (k == 1) {
                EXPECT_FLOAT_EQ(PixelX(lr.x), right0); // the short line's box is as wide
            } else if (k == 2) {
                EXPECT_GT(PixelX(lr.x), right0); // a longer line's box grows
            }
        }
        if (boxesFirst) {
            EXPECT_EQ(draws[3].vertexCount, 6 * glyphsBefore);
        }
        // The short line's box shows right of its own glyphs.
        int y = static_cast<int>(100 + 14 + f.chars['i'].yoffset + 1);
        // Three pixels left of the box's right edge, the two narrow glyphs leave the box colour
        // bare.
        EXPECT_EQ(Pixel(static_cast<int>(right0) - 3, y), 0xFF404040u);
    }
}

TEST_F(BitmapFontTest, GlyphsReachingALaterLinesBoxKeepTheBlockLineByLine)
{
    // 'g' hangs below the line: spaced 10 apart, its glyph runs into the
    // next line's box, so the block keeps its order, box and glyphs per line.
    const char* lines[2] = {"gg", "ab"};
    ScreenRect r{50, 0, 100, 0};
    Record();
    DrawBitmapTextBlock(page, lines, 2, &r, 10.0f, 0xFFFFFFFFu, 0xFF404040u, 0.0f, TextBackground::Box,
                        QuadPlacement::VirtualScreen);
    // 4 draws: each of the two lines has its box and then its glyphs.
    EXPECT_EQ(GpuRecordedDraws().size(), 4u);
    // Spaced wide apart the boxes go first.
    Record();
    DrawBitmapTextBlock(page, lines, 2, &r, 30.0f, 0xFFFFFFFFu, 0xFF404040u, 0.0f, TextBackground::Box,
                        QuadPlacement::VirtualScreen);
    // 3 draws: the two boxes, then one glyph draw for both lines.
    EXPECT_EQ(GpuRecordedDraws().size(), 3u);
}

// Boxed blocks of every stored font at fractional places, on the map and on
// the virtual screen, turned or not, over translucent quads: the pixels of
// boxes first are those of line by line with every triangle on its own, on
// one raster thread and on three.
TEST_F(BitmapFontTest, BoxedBlocksDrawAsLineByLineInEveryFont)
{
    // The destructor puts both global modes back on every way out of the test, including early
    // returns.
    struct Restore {
        ~Restore()
        {
            DrawBitmapBlocksBoxesFirst(true);
            RasterizeOneByOne(false);
        }
    } restore;
    // Font 121 needs its own page; it is loaded by the device lambda and released at the end of
    // the test.
    ID3D11ShaderResourceView* page121 = nullptr;
    // Draws a whole scene and returns the back buffer's pixels; text changes the strings and
    // shifts the positions so two different frames are compared.
    auto frame = [&](int text) {
        ClearTarget(0xFF102030u);
        // Four translucent quads, each turned 0.4 more than the one before, so the text boxes
        // blend over varied backgrounds.
        for (int k = 0; k < 4; k++) {
            ScreenRect band{60.0f * k, 60.0f * k + 320, 50.0f * k, 50.0f * k + 160};
            DrawFilledQuad(&band, 0x80C08040u + 0x00203010u * static_cast<uint32_t>(k), 0.4f * k,
                           QuadPlacement::VirtualScreen);
        }
        const int fonts[3] = {16, 121, 14};
        // 36 blocks cycle through the three fonts, each drawn with its own page.
        for (int i = 0; i < 36; i++) {
            const int font = fonts[i % 3];
            SelectBitmapFont(font);
            ID3D11ShaderResourceView* texture = font == 121 ? page121 : page;
            char callsign[16], values[16];
            // Every fourth block gets a lowercase callsign with hanging letters, so some glyphs
            // reach below their line.
            std::snprintf(callsign, sizeof callsign, i % 4 ? "DLH%d" : "jgy%dp", 100 + i + text);
            std::snprintf(values, sizeof values, "%03d %3d", 20 + i * 7 + text * 13, 140 + i);
            const char* lines[2] = {callsign, values};
            // fmod spreads the blocks over the screen and the fractions put them between pixel
            // centres.
            ScreenRect at{std::fmod(i * 47.31f, 560.0f) + 0.27f * text, 0, std::fmod(i * 31.77f, 420.0f) + 0.61f, 0};
            // Every third block is unturned; the rest take angles from -0.6 to 0.8.
            const float angle = i % 3 == 0 ? 0.0f : 0.35f * (i % 5) - 0.6f;
            // The line spacing cycles through 10, 12.5, 15 and 17.5, and the translucent box
            // colour changes with i.
            DrawBitmapTextBlock(texture, lines, 2, &at, 10.0f + (i % 4) * 2.5f, 0xFF7FFF00u - 0x010101u * i,
                                0x7F000000u + 0x01000000u * (i % 3), angle, TextBackground::Box,
                                i % 2 ? QuadPlacement::MapPixels : QuadPlacement::VirtualScreen);
        }
        return BackBuffer();
    };
    // After a restart the pages are released and loaded again on the new device; the fixture's
    // page is replaced through its pointer so TearDown releases the new one.
    auto device = [&](int threads) {
        RestartDevice(threads);
        for (auto [name, texture] : {std::pair{"16", &page}, std::pair{"121", &page121}}) {
            if (*texture)
                (*texture)->Release();
            const std::string path = std::string(TVL_ROOT_DIR) + "/Bitmaps/Arial_" + name + "_00.png";
            uint8_t ok = 0;
            int w = 0, h = 0;
            *texture = LoadTexture(path.c_str(), &ok, &w, &h, -1);
            ASSERT_TRUE(*texture);
        }
    };
    for (int threads : {1, 3}) {
        for (int text = 0; text < 2; text++) {
            device(threads);
            // The reference frame: line by line with each triangle rasterized on its own.
            DrawBitmapBlocksBoxesFirst(false);
            RasterizeOneByOne(true);
            const std::vector<uint32_t> plain = frame(text);
            DrawBitmapBlocksBoxesFirst(true);
            RasterizeOneByOne(false);
            // Boxes first with normal rasterizing must give the very same pixels.
            EXPECT_EQ(frame(text), plain) << threads << " threads, text " << text;
        }
    }
    if (page121)
        page121->Release();
}

TEST_F(BitmapFontTest, AnEmptyLineEndsTheBlock)
{
    // The empty second line ends the block: the call returns -1 and the third line is never drawn.
    const char* lines[3] = {"one", "", "three"};
    ScreenRect r{50, 0, 100, 0};
    Record();
    EXPECT_EQ(DrawBitmapTextBlock(page, lines, 3, &r, 14.0f, 0xFFFFFFFFu, 0, 0.0f, TextBackground::Clear,
                                  QuadPlacement::VirtualScreen),
              -1);
    // Only the first line's glyphs are drawn; with a clear background there are no boxes.
    EXPECT_EQ(GpuRecordedDraws().size(), 1u);
}

TEST_F(BitmapFontTest, ATurnMovesOnlyTheStartPoint)
{
    // A quarter turn clockwise about the centre takes a point 100 right of it
    // to 100 below it; the glyph stays upright (its top edge level).
    ScreenRect r{cx + 100, 0, cy, 0};
    Record();
    DrawBitmapTextLine(page, "L", &r, 0xFFFFFFFFu, 0, kPi / 2, TextBackground::Clear, QuadPlacement::VirtualScreen);
    const BitmapFontChar& l = CurrentBitmapFont.chars['L'];
    RenderVertex lt = Vertex(0, 0), rt = Vertex(0, 1);
    EXPECT_NEAR(PixelX(lt.x), cx + l.xoffset, 1e-3);
    EXPECT_NEAR(PixelY(lt.y), cy + 100 + l.yoffset, 1e-3);
    // The glyph's top two corners share one y, so the glyph itself is not turned.
    EXPECT_EQ(lt.y, rt.y);
    // A block moves its start a further half pixel right and down.
    const char* lines[1] = {"L"};
    DrawBitmapTextBlock(page, lines, 1, &r, 10, 0xFFFFFFFFu, 0, kPi / 2, TextBackground::Clear,
                        QuadPlacement::VirtualScreen);
    // Vertex(1, 0) is the block's glyph in the second recorded draw, since Record was not called
    // again.
    EXPECT_NEAR(PixelX(Vertex(1, 0).x), cx + l.xoffset + 0.5f, 1e-3);
    EXPECT_NEAR(PixelY(Vertex(1, 0).y), cy + 100 + l.yoffset + 0.5f, 1e-3);
}

TEST_F(BitmapFontTest, MapPixelTextKeepsItsPixelSize)
{
    ScreenRect r{cx + 10, 0, cy + 20, 0};
    Record();
    DrawBitmapTextLine(page, "M", &r, 0xFFFFFFFFu, 0, 0.0f, TextBackground::Clear, QuadPlacement::MapPixels);
    const BitmapFontChar& m = CurrentBitmapFont.chars['M'];
    // Map-pixel placement is checked in clip space against the fixture's mapping helpers, so the
    // tolerance is tighter than in the pixel checks.
    EXPECT_NEAR(Vertex(0, 0).x, MapPixelToClipX(cx + 10 + m.xoffset, cx), 1e-6);
    EXPECT_NEAR(Vertex(0, 0).y, MapPixelToClipY(cy + 20 + m.yoffset, cy), 1e-6);
}

TEST_F(BitmapFontTest, LongTextIsCutToTheWholeBuffer)
{
    // 6000 characters are more than one draw can take.
    std::string text(6000, 'a');
    ScreenRect r{0, 0, 0, 0};
    Record();
    EXPECT_EQ(DrawBitmapTextLine(page, text.c_str(), &r, 0xFFFFFFFFu, 0, 0.0f, TextBackground::Clear,
                                 QuadPlacement::VirtualScreen),
              0);
    // 30000 vertices are 5000 glyphs at six each: the text is cut to what the buffer holds and the
    // call still returns 0.
    EXPECT_EQ(GpuRecordedDraws()[0].vertexCount, 30000u);
}

TEST_F(BitmapFontTest, FailuresReturnTheirCodes)
{
    ScreenRect r{0, 0, 0, 0};
    // Makes the next buffer map fail, and the draw call must return that code unchanged.
    GpuFailNextMap(E_OUTOFMEMORY);
    EXPECT_EQ(
        DrawBitmapTextLine(page, "abc", &r, 0xFFFFFFFFu, 0, 0.0f, TextBackground::Clear, QuadPlacement::VirtualScreen),
        E_OUTOFMEMORY);
    const char* lines[2] = {"a", "b"};
    GpuFailNextMap(E_OUTOFMEMORY);
    EXPECT_EQ(DrawBitmapTextBlock(page, lines, 2, &r, 10, 0xFFFFFFFFu, 0, 0.0f, TextBackground::Clear,
                                  QuadPlacement::VirtualScreen),
              E_OUTOFMEMORY);
    // With the device torn down both calls return E_FAIL.
    CleanupD3D();
    EXPECT_EQ(
        DrawBitmapTextLine(page, "abc", &r, 0xFFFFFFFFu, 0, 0.0f, TextBackground::Clear, QuadPlacement::VirtualScreen),
        E_FAIL);
    EXPECT_EQ(DrawBitmapTextBlock(page, lines, 2, &r, 10, 0xFFFFFFFFu, 0, 0.0f, TextBackground::Clear,
                                  QuadPlacement::VirtualScreen),
              E_FAIL);
}

} // namespace
