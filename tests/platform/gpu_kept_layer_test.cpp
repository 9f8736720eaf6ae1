// A layer kept as its draws' source words: placed again it leaves the pixels
// its draws leave, moved by whole pixels those of the draws moved along,
// with what lay beyond the target's edges; pieces can be left out.
#include "platform/gpu/kept_layer.h"
#include "platform/gpu/pixel_blend.h"
#include "tests/support/gpu_test_device.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

namespace {

// A target of powers of two: pixel positions of few bits go to clip space
// and back exactly, so the draws moved along really move by whole pixels.
constexpr int kW = 128, kH = 64, kMargin = 24;

std::vector<uint32_t> Pixels(const TestDevice& gpu)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++)
            out.push_back(gpu.Pixel(x, y));
    return out;
}

// Overlapping half-transparent triangles, a dashed line and an opaque one,
// some reaching beyond the target's edges, all moved by (dx, dy); each draw a
// piece when the layer keeps them.
void DrawLayer(TestDevice& gpu, float dx, float dy, GpuKeptLayer* layer = nullptr)
{
    auto at = [&](float x, float y, uint32_t c, float u = 0, float len = 0) { return gpu.At(x + dx, y + dy, c, u, 0, len); };
    gpu.Draw("Render1", D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST,
             {at(-10.25f, 5.5f, 0x8040C0FFu), at(40.5f, 12.125f, 0x8040C0FFu), at(8.75f, 50.0f, 0x8040C0FFu),
              at(0.5f, 8.0f, 0x8040C0FFu), at(30.0f, 3.25f, 0x8040C0FFu), at(20.0f, 30.5f, 0x8040C0FFu)});
    if (layer)
        layer->Cut();
    gpu.Draw("Render1", D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP,
             {at(80.0f, -8.0f, 0x60FF2020u), at(140.5f, 20.0f, 0xA020FF20u), at(75.0f, 40.0f, 0x602020FFu),
              at(130.0f, 70.75f, 0xC0FFFFFFu)});
    if (layer)
        layer->Cut();
    gpu.Quad("Render1", 90.0f + dx, 44.0f + dy, 150.0f + dx, 52.0f + dy, 0xFF102030u);
    if (layer)
        layer->Cut();
}

// A device of GetParam() raster threads with the layer kept, piece-wise, over grey.
class GpuKeptLayerTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        GpuRasterThreadsForNewDevices(GetParam(), 0);
        device_ = std::make_unique<TestDevice>(kW, kH);
        GpuRasterThreadsForNewDevices(0, -1);
        ASSERT_TRUE(device_->Ready());
        device_->Clear(0xFF808080u);
        ASSERT_TRUE(layer.Begin(device_->context, kMargin, true));
        DrawLayer(*device_, 0, 0, &layer);
        ASSERT_TRUE(layer.End(device_->context));
        layer.Wait();
    }

    std::unique_ptr<TestDevice> device_;
    GpuKeptLayer layer;
};

INSTANTIATE_TEST_SUITE_P(Threads, GpuKeptLayerTest, ::testing::Values(1, 3));

TEST_P(GpuKeptLayerTest, PlacedAgainMovedByWholePixelsItLeavesWhatTheMovedDrawsLeave)
{
    TestDevice& gpu = *device_;
    EXPECT_EQ(layer.Pieces(), 3u);
    const std::vector<uint32_t> drawn = Pixels(gpu);
    for (const auto& m : {std::array<int, 2>{0, 0}, std::array<int, 2>{5, -3}, std::array<int, 2>{-24, 24},
                          std::array<int, 2>{17, 9}}) {
        gpu.Clear(0xFF808080u);
        DrawLayer(gpu, static_cast<float>(m[0]), static_cast<float>(m[1]));
        const std::vector<uint32_t> fresh = Pixels(gpu);
        gpu.Clear(0xFF808080u);
        ASSERT_TRUE(layer.Place(gpu.context, nullptr, m[0], m[1], false));
        EXPECT_EQ(Pixels(gpu), fresh) << m[0] << ", " << m[1];
    }
    EXPECT_EQ(drawn.size(), static_cast<size_t>(kW * kH));
    // Past the margin it is not placed.
    EXPECT_FALSE(layer.Place(gpu.context, nullptr, kMargin + 1, 0, true));
    // A piece left out: the others as if it had not been drawn.
    gpu.Clear(0xFF808080u);
    const std::vector<uint8_t> on = {1, 0, 1};
    ASSERT_TRUE(layer.Place(gpu.context, &on, 2, 1, false));
    const std::vector<uint32_t> without = Pixels(gpu);
    gpu.Clear(0xFF808080u);
    auto at = [&](float x, float y, uint32_t c) { return gpu.At(x + 2, y + 1, c); };
    gpu.Draw("Render1", D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST,
             {at(-10.25f, 5.5f, 0x8040C0FFu), at(40.5f, 12.125f, 0x8040C0FFu), at(8.75f, 50.0f, 0x8040C0FFu),
              at(0.5f, 8.0f, 0x8040C0FFu), at(30.0f, 3.25f, 0x8040C0FFu), at(20.0f, 30.5f, 0x8040C0FFu)});
    gpu.Quad("Render1", 92.0f, 45.0f, 152.0f, 53.0f, 0xFF102030u);
    EXPECT_EQ(without, Pixels(gpu));
    // Kept again from other draws (in the lists of the keep before): placed,
    // those alone.
    gpu.Clear(0xFF808080u);
    DrawLayer(gpu, 3.0f, -2.0f);
    const std::vector<uint32_t> moved = Pixels(gpu);
    gpu.Clear(0xFF808080u);
    ASSERT_TRUE(layer.Begin(gpu.context, kMargin, true));
    DrawLayer(gpu, 3.0f, -2.0f, &layer);
    ASSERT_TRUE(layer.End(gpu.context));
    layer.Wait();
    gpu.Clear(0xFF808080u);
    ASSERT_TRUE(layer.Place(gpu.context, nullptr, 0, 0, false));
    EXPECT_EQ(Pixels(gpu), moved);
}

TEST_P(GpuKeptLayerTest, PlacedAgainAsBeforeOverTheSamePixelsItWritesBackWhatItLeftAndOnlyThen)
{
    TestDevice& gpu = *device_;
    // What lies under the layer: a background and a "tile" of another colour
    // reaching under its first triangles.
    auto under = [&](uint32_t tile) {
        gpu.Clear(0xFF808080u);
        gpu.Quad("Render1", 4.0f, 6.0f, 36.0f, 30.0f, tile);
    };
    auto fresh = [&](uint32_t tile, int dx, int dy) {
        under(tile);
        DrawLayer(gpu, static_cast<float>(dx), static_cast<float>(dy));
        return Pixels(gpu);
    };
    bool still = true; // the map held still since the placing before
    auto placed = [&](uint32_t tile, const std::vector<uint8_t>* on, int dx, int dy) {
        under(tile);
        EXPECT_TRUE(layer.Place(gpu.context, on, dx, dy, still));
        return Pixels(gpu);
    };
    for (const auto& m : {std::array<int, 2>{0, 0}, std::array<int, 2>{5, -3}, std::array<int, 2>{-24, 24}}) {
        const std::vector<uint32_t> a = fresh(0xFF204060u, m[0], m[1]), b = fresh(0xFF204061u, m[0], m[1]);
        ASSERT_NE(a, b);
        // The first placing at an offset notes nothing, the second what it
        // leaves, the third writes that back.
        for (int frame = 0; frame < 3; frame++) {
            EXPECT_EQ(placed(0xFF204060u, nullptr, m[0], m[1]), a) << m[0] << ", " << m[1] << " frame " << frame;
            EXPECT_EQ(layer.WroteBack(), frame == 2);
        }
        // A pixel under it changed (one channel's step): placed anew, and
        // what it leaves then written back the frame after.
        EXPECT_EQ(placed(0xFF204061u, nullptr, m[0], m[1]), b);
        EXPECT_FALSE(layer.WroteBack());
        EXPECT_EQ(placed(0xFF204061u, nullptr, m[0], m[1]), b);
        EXPECT_TRUE(layer.WroteBack());
        EXPECT_EQ(placed(0xFF204060u, nullptr, m[0], m[1]), a);
        EXPECT_FALSE(layer.WroteBack());
    }
    // Another offset, or other pieces left out, blend again.
    placed(0xFF204060u, nullptr, 1, 1);
    placed(0xFF204060u, nullptr, 1, 1);
    EXPECT_FALSE(placed(0xFF204060u, nullptr, 1, 0).empty());
    EXPECT_FALSE(layer.WroteBack());
    const std::vector<uint8_t> on = {1, 0, 1}, off = {0, 1, 1};
    placed(0xFF204060u, &on, 1, 0);
    const std::vector<uint32_t> withOn = placed(0xFF204060u, &on, 1, 0);
    EXPECT_EQ(placed(0xFF204060u, &on, 1, 0), withOn);
    EXPECT_TRUE(layer.WroteBack());
    const std::vector<uint32_t> withOff = placed(0xFF204060u, &off, 1, 0);
    EXPECT_FALSE(layer.WroteBack());
    EXPECT_NE(withOff, withOn);
    // At the same offset on a moving map (moved by less than half a pixel)
    // nothing is noted nor written back.
    placed(0xFF204060u, &off, 1, 0);
    placed(0xFF204060u, &off, 1, 0);
    EXPECT_TRUE(layer.WroteBack());
    still = false;
    EXPECT_EQ(placed(0xFF204060u, &off, 1, 0), withOff);
    EXPECT_EQ(placed(0xFF204060u, &off, 1, 0), withOff);
    EXPECT_FALSE(layer.WroteBack());
    still = true;
    placed(0xFF204060u, &off, 1, 0);
    EXPECT_FALSE(layer.WroteBack());
    // Kept again, what was noted goes.
    placed(0xFF204060u, nullptr, 0, 0);
    ASSERT_TRUE(layer.Begin(gpu.context, kMargin, true));
    DrawLayer(gpu, 0, 0, &layer);
    ASSERT_TRUE(layer.End(gpu.context));
    layer.Wait();
    placed(0xFF204060u, nullptr, 0, 0);
    EXPECT_FALSE(layer.WroteBack());
}

TEST(GpuKeptLayerKeeping, DrawsItCannotKeepOrTargetsOfAnotherSizeLeaveNothingKept)
{
    TestDevice gpu(kW, kH);
    ASSERT_TRUE(gpu.Ready());
    GpuKeptLayer layer;
    // A clear in between: the layer is not only blends over what lies under it.
    ASSERT_TRUE(layer.Begin(gpu.context, kMargin, false));
    EXPECT_TRUE(GpuLayersBeingKept());
    DrawLayer(gpu, 0, 0);
    gpu.Clear(0xFF000000u);
    EXPECT_FALSE(layer.End(gpu.context));
    EXPECT_FALSE(layer.Kept());
    EXPECT_FALSE(layer.Place(gpu.context, nullptr, 0, 0, true));
    // A narrower viewport for some draws.
    ASSERT_TRUE(layer.Begin(gpu.context, kMargin, false));
    D3D11_VIEWPORT half{0, 0, kW / 2.0f, kH, 0, 1}, whole{0, 0, kW, kH, 0, 1};
    gpu.context->RSSetViewports(1, &half);
    DrawLayer(gpu, 0, 0);
    gpu.context->RSSetViewports(1, &whole);
    EXPECT_FALSE(layer.End(gpu.context));
    // Forgotten while the keeper builds it: never kept.
    ASSERT_TRUE(layer.Begin(gpu.context, kMargin, false));
    DrawLayer(gpu, 0, 0);
    ASSERT_TRUE(layer.End(gpu.context));
    layer.Forget();
    layer.Wait();
    EXPECT_FALSE(layer.Kept());
    EXPECT_FALSE(layer.Building());
    // Kept whole once the keeper is done (building until then, not placed),
    // then placed on a target of another size: refused.
    ASSERT_TRUE(layer.Begin(gpu.context, kMargin, false));
    DrawLayer(gpu, 0, 0);
    ASSERT_TRUE(layer.End(gpu.context));
    EXPECT_NE(layer.Building(), layer.Kept());
    layer.Wait();
    EXPECT_TRUE(layer.Kept());
    EXPECT_FALSE(layer.Building());
    EXPECT_FALSE(GpuLayersBeingKept());
    ID3D11RenderTargetView* small = nullptr;
    ID3D11ShaderResourceView* texture = gpu.MakeTexture(32, 32, std::vector<uint32_t>(32 * 32, 0xFF000000u), &small);
    ASSERT_NE(small, nullptr);
    gpu.SetRenderTarget(small);
    EXPECT_FALSE(layer.Place(gpu.context, nullptr, 0, 0, true));
    gpu.SetRenderTarget(gpu.backView);
    EXPECT_TRUE(layer.Place(gpu.context, nullptr, 0, 0, true));
    EXPECT_TRUE(layer.Place(gpu.context, nullptr, 0, 0, true));
    // Another target of the same size, alike under the layer: blended there.
    ID3D11RenderTargetView* other = nullptr;
    ID3D11ShaderResourceView* twin = gpu.MakeTexture(kW, kH, std::vector<uint32_t>(kW * kH, 0xFF000000u), &other);
    ASSERT_NE(other, nullptr);
    gpu.Clear(0xFF000000u);
    EXPECT_TRUE(layer.Place(gpu.context, nullptr, 0, 0, true));
    gpu.SetRenderTarget(other);
    EXPECT_TRUE(layer.Place(gpu.context, nullptr, 0, 0, true));
    EXPECT_FALSE(layer.WroteBack());
    gpu.SetRenderTarget(gpu.backView);
    other->Release();
    twin->Release();
    small->Release();
    texture->Release();
}

TEST(GpuKeptRows, BlendedRowsMatchEveryWordBlendedOnItsOwn)
{
    // Runs of 1 to 13 words, some at the row's end (the last words go one at
    // a time there), some cut by the columns, text runs straight.
    std::mt19937 random(11);
    constexpr int width = 40;
    for (int trial = 0; trial < 200; trial++) {
        std::vector<KeptSegment> segments;
        std::vector<uint32_t> words;
        for (int x = static_cast<int>(random() % 3); x < width;) {
            const int n = 1 + static_cast<int>(random() % 13);
            KeptSegment s{0, x, std::min(n, width - x), static_cast<uint32_t>(words.size()), false};
            s.opaque = random() % 5 == 0;
            s.straight = !s.opaque && random() % 4 == 0;
            for (int k = 0; k < s.n; k++)
                words.push_back(s.opaque ? (0xFF000000u | random()) : ((1 + random() % 254) << 24 | (random() & 0xFFFFFF)));
            segments.push_back(s);
            x += s.n + static_cast<int>(random() % 3);
        }
        words.resize(words.size() + 3, 0);
        std::vector<uint32_t> row(width), expected(width);
        for (int x = 0; x < width; x++)
            row[x] = expected[x] = (random() % 3 == 0 ? 0x80000000u : 0xFF000000u) | (random() & 0xFFFFFF);
        const int dx = static_cast<int>(random() % 5) - 2, x0 = static_cast<int>(random() % 4);
        const int x1 = width - static_cast<int>(random() % 4);
        for (const KeptSegment& s : segments)
            for (int k = 0; k < s.n; k++) {
                const int x = s.x + k + dx;
                if (x < x0 || x >= x1)
                    continue;
                const uint32_t w = words[s.first + k];
                expected[x] = s.straight ? OverStraightInline(w, expected[x]) : OverInline(w, expected[x]);
            }
        BlendKeptRowAt(segments.data(), segments.data() + segments.size(), words.data(), row.data(), width, dx, x0, x1);
        ASSERT_EQ(row, expected) << "trial " << trial;
    }
}

} // namespace
