// Texts and pictures drawn again unchanged, frame after frame, come from the
// source words kept the second time: every frame gives the pixels that
// drawing them afresh gives, over whatever lies under them.
#include "render/quads.h"
#include "render/shapes.h"
#include "render/system_text.h"
#include "render/textures.h"
#include "tests/render/render_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

class KeptTextTest : public RenderTest {
protected:
    KeptTextTest() : RenderTest(320, 240) {}
    void TearDown() override
    {
        GpuKeepRepeatedDraws(true);
        GpuKeepBackdrops(true);
        RenderTest::TearDown();
    }

    // A background that differs from pixel to pixel and from frame to frame
    // as seed says, then texts moved, turned, translucent and clipped at
    // the edge, and a picture.
    void Frame(uint32_t seed, ID3D11ShaderResourceView* picture)
    {
        ClearTarget(0xFF102030u + seed);
        ScreenRect band{0, 640, 100, 300};
        DrawFilledQuad(&band, 0x80C08040u + (seed << 8), 0.3f, QuadPlacement::VirtualScreen);
        DrawFontString(18, 40, 30, 0xFFFFFFFFu, "Moved: EDDH 53\xB0 38'N", FW1_LEFT);
        DrawFontString(14, 620, 60, 0x90FF80FFu, "Translucent, right \x80", FW1_RIGHT);
        DrawFontString(24, 600, 440, 0xFF40C0FFu, "Past the edge of the window", FW1_LEFT);
        DrawTextRotated(16, 300, 250, 0xFFFFFFFFu, "Turned 30 degrees", 0.5236, 5);
        DrawTextRotated(12, 120, 300, 0xC000FFFFu, "Turned back", -1.2, 5);
        ScreenRect at{400, 600, 280, 420};
        if (picture)
            DrawTexturedQuadRotated(picture, &at, 0xFFFFFFFFu, 0.4f, QuadPlacement::VirtualScreen);
    }
};

TEST_F(KeptTextTest, KeptTextsAndPicturesDrawAsDrawnAfresh)
{
    std::string path = std::string(TVL_ROOT_DIR) + "/Bitmaps/Arial_16_00.png";
    uint8_t ok = 0;
    int w = 0, h = 0;
    ID3D11ShaderResourceView* picture = LoadTexture(path.c_str(), &ok, &w, &h, -1);
    ASSERT_TRUE(picture);
    for (uint32_t seed : {0u, 9u}) {
        GpuKeepRepeatedDraws(false);
        Frame(seed, picture);
        const std::vector<uint32_t> fresh = BackBuffer();
        GpuKeepRepeatedDraws(true);
        for (int frame = 0; frame < 3; frame++) {
            Frame(seed, picture);
            EXPECT_EQ(BackBuffer(), fresh) << "seed " << seed << ", frame " << frame;
        }
    }
    EXPECT_GT(GpuKeptDrawWords(RenderDevice.context), 0u);
    picture->Release();
}

TEST_F(KeptTextTest, AnotherTextOrPlaceIsDrawnAfresh)
{
    for (int frame = 0; frame < 3; frame++) {
        ClearTarget(0xFF000000u);
        DrawFontString(18, 40, 30, 0xFFFFFFFFu, "1013", FW1_LEFT);
    }
    const std::vector<uint32_t> kept = BackBuffer();
    GpuKeepRepeatedDraws(false);
    ClearTarget(0xFF000000u);
    DrawFontString(18, 40, 30, 0xFFFFFFFFu, "1014", FW1_LEFT);
    const std::vector<uint32_t> other = BackBuffer();
    ClearTarget(0xFF000000u);
    DrawFontString(18, 41, 30, 0xFFFFFFFFu, "1013", FW1_LEFT);
    const std::vector<uint32_t> moved = BackBuffer();
    GpuKeepRepeatedDraws(true);
    ClearTarget(0xFF000000u);
    DrawFontString(18, 40, 30, 0xFFFFFFFFu, "1014", FW1_LEFT);
    EXPECT_EQ(BackBuffer(), other);
    EXPECT_NE(BackBuffer(), kept);
    ClearTarget(0xFF000000u);
    DrawFontString(18, 41, 30, 0xFFFFFFFFu, "1013", FW1_LEFT);
    EXPECT_EQ(BackBuffer(), moved);
}

// The map moving every third frame and a text changing every fourth, as an
// aircraft's values come, under texts and boxes that stay: the frames in
// between are the frame before's throughout (the backdrop goes on through
// the kept texts), and each frame still shows all that changed.
TEST_F(KeptTextTest, FramesLikeTheOneBeforeThroughoutShowEachChange)
{
    auto frame = [](int f) {
        ClearTarget(0xFF102030u);
        ScreenRect map{0, 640, 100.0f + static_cast<float>(f / 3) * 0.7f, 300};
        DrawFilledQuad(&map, 0x80C08040u, 0.3f, QuadPlacement::VirtualScreen);
        DrawFontString(18, 40, 30, 0xFFFFFFFFu, "270\xB0 15 kn", FW1_LEFT);
        char gs[32];
        std::snprintf(gs, sizeof gs, "GS: %d kn", 110 + f / 4);
        DrawFontString(14, 40, 60, 0xC0FFFF80u, gs, FW1_LEFT);
        ScreenRect key{200, 400, 150, 250};
        DrawFilledQuad(&key, 0x9F203040u, 0.0f, QuadPlacement::VirtualScreen);
        DrawFontString(16, 210, 170, 0xFFFFFFFFu, "NORTH UP", FW1_LEFT);
    };
    constexpr int kFrames = 16;
    GpuKeepRepeatedDraws(false);
    GpuKeepBackdrops(false);
    std::vector<std::vector<uint32_t>> fresh;
    for (int f = 0; f < kFrames; f++) {
        frame(f);
        fresh.push_back(BackBuffer());
    }
    GpuKeepRepeatedDraws(true);
    GpuKeepBackdrops(true);
    const long before = GpuBackdropReuses(RenderDevice.context);
    for (int f = 0; f < kFrames; f++) {
        frame(f);
        EXPECT_EQ(BackBuffer(), fresh[static_cast<size_t>(f)]) << "frame " << f;
    }
    EXPECT_GT(GpuBackdropReuses(RenderDevice.context), before);
}

} // namespace

// Texts between boxes and lines, as the airway layer draws labels: queued
// among the draws waiting for the target, drawn in bands on one thread and
// on three, they leave what drawing every draw at once leaves.
TEST_F(KeptTextTest, TextsAmongBatchedDrawsLeaveWhatDrawingAtOnceLeaves)
{
    auto frame = [](int moved) {
        ClearTarget(0xFF102030u);
        for (int i = 0; i < 40; i++) {
            float x = static_cast<float>((i * 97) % 560), y = static_cast<float>((i * 53) % 440) + moved * 0.37f;
            ScreenRect box{x, x + 70, y, y + 18};
            DrawFilledQuad(&box, 0x9F203040u + static_cast<uint32_t>(i), 0.2f * i, QuadPlacement::VirtualScreen);
            char label[32];
            std::snprintf(label, sizeof label, "UL%03d %d", i, moved);
            if (i % 3)
                DrawTextRotated(12 + i % 5, x + 5, y + 4, 0xFFFFFFFFu - static_cast<uint32_t>(i), label, 0.1 * i, 5);
            else
                DrawFontString(14, x, y + 2, 0xC0FFFF80u, label, FW1_LEFT);
        }
    };
    auto draw = [&](int threads, int64_t split, int batch, int moved) {
        CleanupD3D();
        GpuRasterThreadsForNewDevices(threads, split);
        GpuBatchDrawsForNewDevices(batch);
        EXPECT_EQ(InitD3D(nullptr), 0);
        GpuRasterThreadsForNewDevices(0, -1);
        GpuBatchDrawsForNewDevices(-1);
        frame(moved);
        return BackBuffer();
    };
    // Drawn afresh every time (the same texts would come kept otherwise).
    GpuKeepRepeatedDraws(false);
    for (int moved = 0; moved < 2; moved++) {
        const std::vector<uint32_t> atOnce = draw(1, -1, 0, moved);
        EXPECT_EQ(draw(1, -1, -1, moved), atOnce) << "one thread, frame " << moved;
        EXPECT_EQ(draw(1, 0, -1, moved), atOnce) << "one thread in bands, frame " << moved;
        EXPECT_EQ(draw(3, 0, -1, moved), atOnce) << "three threads, frame " << moved;
    }
}
