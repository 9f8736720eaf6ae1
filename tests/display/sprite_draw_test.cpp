// The sprite drawers on the headless renderer: where a sprite lands, the
// dimming rule by slot, nothing for an empty slot, sheet cells.
#include "config/settings.h"
#include "display/draw_helpers.h"
#include "display/sprite_draw.h"
#include "tests/render/render_fixture.h"

#include <gtest/gtest.h>

namespace {

// The fixture loads the shipped sprite table for aspect 1 before every test, sets Dimlevel to 255
// so colours pass through undimmed, and sets all three scale factors to 1 so a sprite's pixel size
// maps one to one. TearDown frees the bitmaps and puts Dimlevel back, because Settings and the
// sprite table are globals that later tests read.
class SpriteDrawTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // A fatal failure here stops the test body from running, so no test draws from a
        // half-loaded table.
        ASSERT_TRUE(LoadSpriteTable(TVL_ROOT_DIR, 1));
        Settings.Dimlevel = 255;
        ScreenScaleX = ScreenScaleY = TextScale = 1.0f;
    }
    void TearDown() override
    {
        ReleaseDisplayBitmaps();
        Settings.Dimlevel = 255;
        RenderTest::TearDown();
    }
    // Reads vertex 0 of the most recent recorded draw, so the caller must have recorded at least
    // one draw first.
    uint32_t DrawnColour() { return Vertex(GpuRecordedDraws().size() - 1, 0).colour; }
};

TEST_F(SpriteDrawTest, MapPixelSpriteKeepsItsPixelSizeAboutTheCentre)
{
    Record();
    const SpriteSlot& s = SpriteTable[80];
    // Subtracting half the slot's size from the centre point puts the sprite's middle at cx, cy;
    // with the 48-pixel slot 80 that is cx - 24 and cy - 24.
    DrawSprite(80, cx - s.width / 2.0f, cy - s.height / 2.0f, 0xFFFFFFFFu, 0, 1.0f, QuadPlacement::MapPixels);
    ASSERT_EQ(GpuRecordedDraws().size(), 1u);
    // Vertex 0 of the quad is its lower left corner and vertex 3 its upper right, so their
    // differences give the drawn width and height.
    RenderVertex lowerLeft = Vertex(0, 0), upperRight = Vertex(0, 3);
    EXPECT_NEAR(PixelX(upperRight.x) - PixelX(lowerLeft.x), 48, 1e-3);
    EXPECT_NEAR(PixelY(lowerLeft.y) - PixelY(upperRight.y), 48, 1e-3);
    // The mean of the left and right edges is the sprite's centre, which must land at 320 on the
    // target.
    EXPECT_NEAR((PixelX(upperRight.x) + PixelX(lowerLeft.x)) / 2, 320, 1e-3);
}

TEST_F(SpriteDrawTest, DimmingFollowsTheSlotsFlag)
{
    Settings.Dimlevel = 128;
    Record();
    DrawSprite(80, 10, 10, 0xFFFFFFFFu, 0, 1.0f, QuadPlacement::VirtualScreen);
    // At Dimlevel 128 the top byte of 0xFFFFFFFF is kept and each lower byte goes from 0xFF to
    // 0x80.
    EXPECT_EQ(DrawnColour(), 0xFF808080u);
    DrawSprite(17, 10, 10, 0xFFFFFFFFu, 0, 1.0f, QuadPlacement::VirtualScreen);  // the arrow is never dimmed
    // Slot 17 is one of the slots loaded as not dimmable, so its colour passes through unchanged
    // even at Dimlevel 128.
    EXPECT_EQ(DrawnColour(), 0xFFFFFFFFu);
    // The scaled drawer dims too: for 0x80FF00FF the top byte 0x80 stays, 0xFF becomes 0x80 and
    // 0x00 stays 0, giving 0x80800080.
    DrawSpriteScaled(80, 0, 0, 0x80FF00FFu, 1.0f, 0);
    EXPECT_EQ(DrawnColour(), 0x80800080u);
}

TEST_F(SpriteDrawTest, EmptySlotsAndNumbersOutsideTheTableDrawNothing)
{
    Record();
    // Slots 2, 40, 33 and 29 load no picture from the shipped root, and -5 and 86 lie outside the
    // table, so none of these calls may record a draw.
    DrawSprite(2, 0, 0, 0xFFFFFFFFu, 0, 1.0f, QuadPlacement::VirtualScreen);
    DrawSprite(-5, 0, 0, 0xFFFFFFFFu, 0, 1.0f, QuadPlacement::VirtualScreen);
    DrawSprite(86, 0, 0, 0xFFFFFFFFu, 0, 1.0f, QuadPlacement::VirtualScreen);
    DrawSpriteAbout(40, 0, 0, 0xFFFFFFFFu, 0.5f, 1.0f, QuadPlacement::MapPixels);
    DrawSpritePart(33, 0, 0, 0, 0, 8, 8, 0xFFFFFFFFu, 0, 1.0f, QuadPlacement::MapPixels);
    DrawSpriteScaled(29, 0, 0, 0xFFFFFFFFu, 1.0f, 0);
    // A null texture is refused in the same way as an empty slot.
    DrawTextureScaled(nullptr, 0, 0, 0xFFFFFFFFu, 0, 1.0f, QuadPlacement::VirtualScreen);
    EXPECT_TRUE(GpuRecordedDraws().empty());
}

TEST_F(SpriteDrawTest, SheetCellTakesTheSlotsWidthWhenNoSideIsGiven)
{
    Record();
    // The call cuts a 64-by-64 cell starting 64 across and 128 down, and passes 0 for the side.
    DrawSpritePart(28, 100, 100, 64, 128, 64, 64, 0xFFFFFFFFu, 0, 1.0f, QuadPlacement::MapPixels);
    ASSERT_EQ(GpuRecordedDraws().size(), 1u);
    RenderVertex v1 = Vertex(0, 1), v2 = Vertex(0, 2);  // upper left, lower right
    // The expected coordinates fit a 256-by-256 slot: 64/256 = 0.25 and 128/256 = 0.5 across,
    // 128/256 = 0.5 and 192/256 = 0.75 down.
    EXPECT_FLOAT_EQ(v1.u, 0.25f);
    EXPECT_FLOAT_EQ(v1.v, 0.5f);
    EXPECT_FLOAT_EQ(v2.u, 0.5f);
    EXPECT_FLOAT_EQ(v2.v, 0.75f);
}

TEST_F(SpriteDrawTest, ScaledSpriteUsesTheScreenFactors)
{
    ScreenScaleX = 2.0f;
    ScreenScaleY = 0.5f;
    Record();
    DrawSpriteScaled(17, 10, 100, 0xFFFFFFFFu, 0.5f, 0);
    RenderVertex lowerLeft = Vertex(0, 0), upperRight = Vertex(0, 3);
    // Virtual units: left 20, right 20 + 64 x 0.5 x 2 = 84; top 50, bottom 66.
    EXPECT_NEAR((lowerLeft.x + 1) * 320, 20, 1e-3);
    // (x + 1) x 320 turns a clip-space x back into units on a 640-wide screen, and (1 - y) x 240
    // does the same for y on a 480-high screen whose y grows downward.
    EXPECT_NEAR((upperRight.x + 1) * 320, 84, 1e-3);
    EXPECT_NEAR((1 - upperRight.y) * 240, 50, 1e-3);
    // The bottom works out the same way: 50 + 64 x 0.5 x 0.5 = 66.
    EXPECT_NEAR((1 - lowerLeft.y) * 240, 66, 1e-3);
}

}  // namespace
