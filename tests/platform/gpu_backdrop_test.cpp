// A frame's clear waits for the tiles drawn after it and leaves out what they
// cover, and the clear and the tiles leave out what an opaque bezel drawn
// over them covers; a clear and tiles (and what follows them) that are the
// same as the frame before's are not drawn again, only the parts later
// draws changed are copied back. Either way every frame has the bytes of
// the frame drawn with neither: on one and three raster threads, north up
// and turned, the view still and moving.
#include "platform/gpu/gpu_inspect.h"
#include "platform/gpu/gpu_objects.h"
#include "tests/support/gpu_test_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kW = 480, kH = 320, kTile = 64;

std::vector<uint32_t> OpaqueTexels(int side, uint32_t seed)
{
    std::vector<uint32_t> t(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            t[static_cast<size_t>(y) * side + x] =
                0xFF000000u | (((x ^ y) * 5 + seed) & 0xFF) << 16 | ((x * 3 + seed) & 0xFF) << 8 | ((y + seed) & 0xFF);
    return t;
}

// A bezel: opaque around a clear window with rounded corners, a few
// half-transparent texels along its inner edge; drawn over the whole
// target, it is scaled.
std::vector<uint32_t> BezelTexels(int w, int h)
{
    std::vector<uint32_t> t = OpaqueTexels(std::max(w, h), 7);
    t.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const int dx = std::max({18 - x, x - (w - 30), 0}), dy = std::max({12 - y, y - (h - 24), 0});
            const bool corner = (x < 26 || x >= w - 38) && (y < 20 || y >= h - 32);
            uint32_t& p = t[static_cast<size_t>(y) * w + x] = 0xFF000000u | (x * 5 + y * 3) % 251u << 8;
            if (dx == 0 && dy == 0 && !corner)
                p = (x + y) % 17 == 0 ? 0x80402010u : 0u;
        }
    return t;
}

struct Pictures {
    std::vector<ID3D11ShaderResourceView*> tiles;
    ID3D11ShaderResourceView* sprite = nullptr;
    ID3D11ShaderResourceView* bezel = nullptr;
    explicit Pictures(TestDevice& gpu)
    {
        for (uint32_t k = 0; k < 4; k++)
            tiles.push_back(gpu.MakeTexture(kTile, kTile, OpaqueTexels(kTile, 40 * k)));
        sprite = gpu.MakeTexture(32, 32, MixedAlphaTexels(32));
        bezel = gpu.MakeTexture(kW * 2 / 3, kH * 2 / 3, BezelTexels(kW * 2 / 3, kH * 2 / 3));
    }
    ~Pictures()
    {
        for (ID3D11ShaderResourceView* t : tiles)
            t->Release();
        sprite->Release();
        bezel->Release();
    }
};

// The quad [x0, x1) x [y0, y1) turned by angle about the target's centre.
void TurnedQuad(TestDevice& gpu, ID3D11ShaderResourceView* texture, float x0, float y0, float x1, float y1,
                float angle, uint32_t colour)
{
    const float ox = kW / 2.0f, oy = kH / 2.0f, c = std::cos(angle), s = std::sin(angle);
    auto at = [&](float x, float y, float u, float v) {
        return gpu.At(ox + (x - ox) * c - (y - oy) * s, oy + (x - ox) * s + (y - oy) * c, colour, u, v);
    };
    gpu.Draw("Render", D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP,
             {at(x0, y1, 0, 1), at(x0, y0, 0, 0), at(x1, y1, 1, 1), at(x1, y0, 1, 0)}, texture);
}

enum class View { Still, Moving };

// The map's offset in frame f: still, or moving by fractions and whole
// pixels, holding a place one to four frames.
void Offset(View view, int frame, float* dx, float* dy)
{
    static const float moves[][2] = {{0, 0},          {0.25f, 0.5f}, {1.25f, 0.5f},  {3.25f, -1.0f},
                                     {3.5f, -1.75f}, {4.5f, -1.75f}, {4.75f, -2.0f}};
    static const int place[] = {0, 0, 0, 0, 1, 1, 1, 2, 3, 3, 3, 3, 4, 5, 5, 5, 6, 6};
    const int k = view == View::Still ? 0 : place[frame % (sizeof place / sizeof place[0])];
    *dx = moves[k][0];
    *dy = moves[k][1];
}

// A caller's own draw as a remembered text is, by its key: half its colour
// over half the target's, so drawing it twice shows.
class KeyedRows final : public RasterRowDraw {
public:
    KeyedRows(int x0, int y0, int x1, int y1, uint32_t colour) : colour_(colour), key_(std::to_string(colour))
    {
        col0 = x0;
        row0 = y0;
        col1 = x1;
        row1 = y1;
        pixels = double(x1 - x0) * (y1 - y0);
        for (int v : {x0, y0, x1, y1})
            key_ += "," + std::to_string(v);
    }
    void Rows(const RasterSurface& target, int y0, int y1) const override
    {
        for (int y = std::max(y0, row0); y < std::min(y1, row1); y++)
            for (int x = col0; x < col1; x++) {
                uint32_t& p = target.pixels[static_cast<size_t>(y) * target.pitch + x];
                p = ((p >> 1) & 0x7F7F7F7Fu) + ((colour_ >> 1) & 0x7F7F7F7Fu);
            }
    }
    const std::string* Key() const override { return &key_; }

private:
    uint32_t colour_;
    std::string key_;
};

// One frame: the clear, a grid of tiles over most of the target (one cell
// left out, the edges past the target), then a band over the top, a
// sprite that stays, a triangle that moves every other frame (the
// aircraft), a keyed draw of rows and a tinted tile, partly under the
// bezel drawn over them, then a sprite on the bezel.
void DrawFrame(TestDevice& gpu, const Pictures& p, int frame, View view, float angle)
{
    float dx = 0, dy = 0;
    Offset(view, frame, &dx, &dy);
    const float c[4] = {0.8f, 0.9f, 0.6f, 1.0f};
    gpu.context->ClearRenderTargetView(gpu.backView, c);
    for (int row = -1; row < kH / kTile + 1; row++)
        for (int col = -1; col < kW / kTile + 1; col++) {
            if (row == 2 && col == 3)
                continue; // a hole in the map, the clear shows
            const float x = col * kTile + dx - 20, y = row * kTile + dy - 10;
            TurnedQuad(gpu, p.tiles[static_cast<size_t>((row + col + 8) % 4)], x, y, x + kTile, y + kTile, angle,
                       0xFFFFFFFFu);
        }
    gpu.Quad("Render", 0, 0, kW, 24, 0xFFFFFFFFu, p.sprite);         // a band over the top
    gpu.Quad("Render", 300, 200, 332, 232, 0xFFFFFFFFu, p.sprite);   // a symbol that stays
    const float t = static_cast<float>(frame / 2) * 7.0f;
    gpu.Draw("Render1", D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST,
             {gpu.At(40 + t, 60, 0xC00000FFu), gpu.At(90 + t, 80, 0xC000FF00u), gpu.At(50 + t, 130, 0xC0FF0000u)});
    EXPECT_TRUE(GpuQueueRowDraw(gpu.context, std::make_unique<KeyedRows>(60, 100, 200, 140, 0xFF30C0F0u)));
    gpu.Quad("Render", 100, 150 + (frame % 3), 180, 230, 0x80FFFFFFu, p.tiles[1]); // tinted: no copy
    gpu.Quad("Render", 0, 0, kW, kH, 0xFFFFFFFFu, p.bezel);
    gpu.Quad("Render", 4, 280, 36, 312, 0xFFFFFFFFu, p.sprite);
}

std::vector<uint32_t> Pixels(TestDevice& gpu)
{
    std::vector<uint32_t> p;
    int w = 0, h = 0;
    EXPECT_TRUE(GpuReadPixels(gpu.backBuffer, &p, &w, &h));
    return p;
}

struct Switches {
    bool skipCovered, keepBackdrops;
    int batch = -1; // vertices a batch holds at most (half of it go to the threads at once)
};

// The frames of a run on a device of its own.
std::vector<std::vector<uint32_t>> Frames(int threads, View view, float angle, Switches s, int count,
                                          long* reuses = nullptr)
{
    GpuRasterThreadsForNewDevices(threads);
    GpuSkipCoveredClears(s.skipCovered);
    GpuKeepBackdrops(s.keepBackdrops);
    GpuBatchDrawsForNewDevices(s.batch);
    std::vector<std::vector<uint32_t>> frames;
    {
        TestDevice gpu(kW, kH);
        GpuBatchDrawsForNewDevices(-1);
        EXPECT_TRUE(gpu.Ready());
        if (!gpu.Ready())
            return frames;
        Pictures p(gpu);
        for (int f = 0; f < count; f++) {
            DrawFrame(gpu, p, f, view, angle);
            frames.push_back(Pixels(gpu));
        }
        if (reuses)
            *reuses = GpuBackdropReuses(gpu.context);
    }
    GpuRasterThreadsForNewDevices(0);
    return frames;
}

class GpuBackdropTest : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override
    {
        GpuSkipCoveredClears(true);
        GpuKeepBackdrops(true);
    }

    void ExpectAsDrawnInFull(View view, float angle)
    {
        const int threads = GetParam(), count = 18;
        const auto plain = Frames(threads, view, angle, {false, false}, count);
        ASSERT_EQ(plain.size(), static_cast<size_t>(count));
        const auto skipped = Frames(threads, view, angle, {true, false}, count);
        long reuses = 0;
        const auto kept = Frames(threads, view, angle, {true, true}, count, &reuses);
        // Small batches, the first with the clear, go to the threads while the next fills.
        const auto sent = Frames(threads, view, angle, {true, true, 400}, count);
        ASSERT_EQ(skipped.size(), plain.size());
        ASSERT_EQ(kept.size(), plain.size());
        ASSERT_EQ(sent.size(), plain.size());
        for (int f = 0; f < count; f++) {
            EXPECT_EQ(skipped[f], plain[f]) << "clear left out under the tiles and the bezel, frame " << f;
            EXPECT_EQ(kept[f], plain[f]) << "backdrop kept, frame " << f;
            EXPECT_EQ(sent[f], plain[f]) << "backdrop kept, small batches, frame " << f;
        }
        // The shortcut did run: the frames that repeat their tiles copy back.
        EXPECT_GT(reuses, 0);
    }
};

TEST_P(GpuBackdropTest, NorthUpStill) { ExpectAsDrawnInFull(View::Still, 0.0f); }
TEST_P(GpuBackdropTest, NorthUpMoving) { ExpectAsDrawnInFull(View::Moving, 0.0f); }
TEST_P(GpuBackdropTest, TurnedStill) { ExpectAsDrawnInFull(View::Still, 0.6f); }
TEST_P(GpuBackdropTest, TurnedMoving) { ExpectAsDrawnInFull(View::Moving, -2.3f); }

INSTANTIATE_TEST_SUITE_P(RasterThreads, GpuBackdropTest, ::testing::Values(1, 3));

// A small backdrop under a layer over the whole screen that changes every
// frame: drawing the backdrop again is cheaper than copying back the
// screen, and leaves the kept pixels again for the frames after.
TEST(GpuBackdrop, ASmallBackdropUnderAWholeScreenLayerIsDrawnAgain)
{
    for (int threads : {1, 3}) {
        std::vector<std::vector<uint32_t>> runs[2];
        for (bool keep : {false, true}) {
            GpuRasterThreadsForNewDevices(threads);
            GpuKeepBackdrops(keep);
            TestDevice gpu(kW, kH);
            ASSERT_TRUE(gpu.Ready());
            Pictures p(gpu);
            const float c[4] = {0.2f, 0.3f, 0.4f, 1.0f};
            for (int f = 0; f < 8; f++) {
                gpu.context->ClearRenderTargetView(gpu.backView, c);
                gpu.Quad("Render", 10, 10, 10 + kTile, 10 + kTile, 0xFFFFFFFFu, p.tiles[0]);
                gpu.Quad("Render1", 0, 0, kW, kH, 0x40000000u | static_cast<uint32_t>(f * 30));
                runs[keep].push_back(Pixels(gpu));
            }
            GpuRasterThreadsForNewDevices(0);
        }
        GpuKeepBackdrops(true);
        ASSERT_EQ(runs[0].size(), runs[1].size());
        for (size_t f = 0; f < runs[0].size(); f++)
            EXPECT_EQ(runs[1][f], runs[0][f]) << threads << " threads, frame " << f;
    }
}

// A tile's texels written between frames, the clear colour changed, a frame
// that draws only the clear, and a read of the target between the clear and
// the tiles: each frame shows what it draws.
TEST(GpuBackdrop, ChangesBetweenFramesShow)
{
    TestDevice gpu(kW, kH);
    ASSERT_TRUE(gpu.Ready());
    ID3D11Texture2D* texture = nullptr;
    ID3D11ShaderResourceView* view = gpu.MakeDynamicTexture(kTile, 0, &texture);
    ASSERT_NE(view, nullptr);
    auto fill = [&](uint32_t word) {
        D3D11_MAPPED_SUBRESOURCE m;
        ASSERT_TRUE(SUCCEEDED(gpu.context->Map(texture, 0, D3D11_MAP_WRITE_DISCARD, 0, &m)));
        for (int i = 0; i < kTile * kTile; i++)
            static_cast<uint32_t*>(m.pData)[i] = word;
        gpu.context->Unmap(texture, 0);
    };
    auto frame = [&](const float* clear, bool tiles) {
        gpu.context->ClearRenderTargetView(gpu.backView, clear);
        for (int y = 0; tiles && y < kH; y += kTile)
            for (int x = 0; x < kW; x += kTile)
                gpu.Quad("Render", x, y, x + kTile, y + kTile, 0xFFFFFFFFu, view);
        gpu.Quad("Render1", 10, 10, 30, 30, 0xFF0000FFu);
    };
    const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    fill(0xFF00FF00u);
    for (int f = 0; f < 4; f++) {
        frame(black, true);
        EXPECT_EQ(gpu.Pixel(200, 200), 0xFF00FF00u);
        EXPECT_EQ(gpu.Pixel(20, 20), 0xFF0000FFu);
    }
    EXPECT_GT(GpuBackdropReuses(gpu.context), 0);
    fill(0xFFFF0000u); // written: sampled again
    frame(black, true);
    EXPECT_EQ(gpu.Pixel(200, 200), 0xFFFF0000u);
    frame(black, false); // the clear alone
    EXPECT_EQ(gpu.Pixel(200, 200), 0xFF000000u);
    EXPECT_EQ(gpu.Pixel(20, 20), 0xFF0000FFu);
    frame(white, true);
    frame(white, true);
    frame(white, true);
    EXPECT_EQ(gpu.Pixel(200, 200), 0xFFFF0000u);
    EXPECT_EQ(gpu.Pixel(40, 40), 0xFFFF0000u);
    // Read between the clear and the tiles: the clear is drawn by then.
    gpu.context->ClearRenderTargetView(gpu.backView, white);
    EXPECT_EQ(gpu.Pixel(200, 200), 0xFFFFFFFFu);
    EXPECT_EQ(gpu.Pixel(20, 20), 0xFFFFFFFFu);
    view->Release();
    texture->Release();
}

} // namespace
