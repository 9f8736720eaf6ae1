// Textured draws that come again unchanged are blended from the source words
// kept the second time: every frame gives the pixels the draws give drawn
// afresh, over any background, until the texture is written or is a target.
#include "platform/gpu/gpu_inspect.h"
#include "tests/support/gpu_test_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr int kW = 96, kH = 72;

std::vector<uint32_t> Pixels(TestDevice& gpu)
{
    std::vector<uint32_t> p;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++)
            p.push_back(gpu.Pixel(x, y));
    return p;
}

std::vector<uint32_t> OpaqueTexels(int side)
{
    std::vector<uint32_t> t(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            t[static_cast<size_t>(y) * side + x] = 0xFF000000u | ((x ^ y) * 5 & 0xFF) << 16 | (x * 3 & 0xFF) << 8 | y;
    return t;
}

// A background that is not the same under every pixel.
void Background(TestDevice& gpu, uint32_t seed)
{
    gpu.Clear(0xFF203040u + seed);
    gpu.Draw("Render1", D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST,
             {gpu.At(0, 0, 0xC0FF0000u), gpu.At(kW, 0, 0x8000FF00u + seed), gpu.At(0, kH, 0x400000FFu)});
}

// A quad with its corners turned by angle about (cx, cy), half side h,
// texture coordinates over the whole picture.
void TurnedQuad(TestDevice& gpu, ID3D11ShaderResourceView* texture, float cx, float cy, float h, float angle,
                uint32_t colour)
{
    auto corner = [&](float dx, float dy, float u, float v) {
        float c = std::cos(angle), s = std::sin(angle);
        return gpu.At(cx + dx * c - dy * s, cy + dx * s + dy * c, colour, u, v);
    };
    gpu.Draw("Render", D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP,
             {corner(-h, h, 0, 1), corner(-h, -h, 0, 0), corner(h, h, 1, 1), corner(h, -h, 1, 0)}, texture);
}

struct Textures {
    ID3D11ShaderResourceView* sprite = nullptr;
    ID3D11ShaderResourceView* opaque = nullptr;
    explicit Textures(TestDevice& gpu)
        : sprite(gpu.MakeTexture(32, 32, MixedAlphaTexels(32))), opaque(gpu.MakeTexture(40, 40, OpaqueTexels(40)))
    {
    }
    ~Textures()
    {
        sprite->Release();
        opaque->Release();
    }
};

class GpuDrawMemoTest : public ::testing::Test {
protected:
    void TearDown() override { GpuKeepRepeatedDraws(true); }

    // The frame drawn afresh and then three times with the memo on (noted,
    // kept, blended from what was kept): the same pixels each time.
    void ExpectKeptAsDrawn(const std::function<void(TestDevice&, const Textures&)>& draws, uint32_t seed)
    {
        TestDevice gpu(kW, kH);
        ASSERT_TRUE(gpu.Ready());
        Textures t(gpu);
        GpuKeepRepeatedDraws(false);
        Background(gpu, seed);
        draws(gpu, t);
        const std::vector<uint32_t> fresh = Pixels(gpu);
        GpuKeepRepeatedDraws(true);
        for (int frame = 0; frame < 3; frame++) {
            Background(gpu, seed);
            draws(gpu, t);
            EXPECT_EQ(Pixels(gpu), fresh) << "frame " << frame;
        }
        EXPECT_GT(GpuKeptDrawWords(gpu.context), 0u);
        // Kept words over another background give what drawing there gives.
        GpuKeepRepeatedDraws(false);
        Background(gpu, seed + 7);
        draws(gpu, t);
        const std::vector<uint32_t> other = Pixels(gpu);
        GpuKeepRepeatedDraws(true);
        Background(gpu, seed + 7);
        draws(gpu, t);
        EXPECT_EQ(Pixels(gpu), other);
    }
};

TEST_F(GpuDrawMemoTest, UprightPicturesAtTheirSizeAndScaled)
{
    ExpectKeptAsDrawn(
        [](TestDevice& gpu, const Textures& t) {
            gpu.Quad("Render", 4, 5, 36, 37, 0xFFFFFFFFu, t.sprite);          // its own size
            gpu.Quad("Render", 40.5f, 3.25f, 72.5f, 35.25f, 0xFFFFFFFFu, t.sprite); // between pixels
            gpu.Quad("Render", 10, 30, 90, 70, 0xFFFFFFFFu, t.opaque);        // stretched, opaque
            gpu.Quad("Render", 50, 40, 70, 52, 0xFFFFFFFFu, t.sprite);        // shrunk
        },
        3);
}

TEST_F(GpuDrawMemoTest, TurnedAndTintedPicturesAndPicturesPastTheEdges)
{
    ExpectKeptAsDrawn(
        [](TestDevice& gpu, const Textures& t) {
            TurnedQuad(gpu, t.sprite, 30, 30, 20, 0.4f, 0xFFFFFFFFu);
            TurnedQuad(gpu, t.opaque, 60, 40, 25, 2.2f, 0x80FFC080u); // tinted half through
            TurnedQuad(gpu, t.sprite, 45, 36, 18, -0.9f, 0xFF40FF40u); // over the two before
            TurnedQuad(gpu, t.opaque, 90, 5, 30, 0.7f, 0xFFFFFFFFu);  // past the top right corner
            gpu.Quad("Render", -10, 60, 20, 90, 0xFFFFFFFFu, t.sprite); // past the bottom left
        },
        11);
}

// Many small turned pictures and thin slivers at places between pixels: a
// kept draw's words are taken from the rows its triangles can reach, and
// nothing of one draw is left over for the next.
TEST_F(GpuDrawMemoTest, ManySmallTurnedPicturesAndSlivers)
{
    ExpectKeptAsDrawn(
        [](TestDevice& gpu, const Textures& t) {
            uint32_t r = 12345;
            auto next = [&r](float range) {
                r = r * 1103515245u + 12345u;
                return static_cast<float>((r >> 8) % 10000) / 10000.0f * range;
            };
            for (int i = 0; i < 40; i++)
                TurnedQuad(gpu, i % 3 ? t.sprite : t.opaque, next(kW), next(kH), 2 + next(9), next(6.3f),
                           0xFFFFFFFFu);
            for (int i = 0; i < 12; i++) {
                float x = next(kW), y = next(kH), dx = next(60) - 30, dy = next(40) - 20;
                gpu.Draw("Render", D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST,
                         {gpu.At(x, y, 0xFFFFFFFFu, 0, 0), gpu.At(x + dx, y + dy, 0xFFFFFFFFu, 1, 1),
                          gpu.At(x + dx + 0.7f, y + dy + 0.4f, 0xFFFFFFFFu, 1, 0)},
                         i % 2 ? t.sprite : t.opaque);
            }
        },
        5);
}

TEST_F(GpuDrawMemoTest, AWrittenTextureIsSampledAgain)
{
    TestDevice gpu(kW, kH);
    ASSERT_TRUE(gpu.Ready());
    ID3D11Texture2D* texture = nullptr;
    ID3D11ShaderResourceView* view = gpu.MakeDynamicTexture(16, 0, &texture);
    ASSERT_NE(view, nullptr);
    auto fill = [&](uint32_t word) {
        D3D11_MAPPED_SUBRESOURCE m;
        ASSERT_TRUE(SUCCEEDED(gpu.context->Map(texture, 0, D3D11_MAP_WRITE_DISCARD, 0, &m)));
        for (int i = 0; i < 16 * 16; i++)
            static_cast<uint32_t*>(m.pData)[i] = word;
        gpu.context->Unmap(texture, 0);
    };
    fill(0xFF0000FFu);
    for (int frame = 0; frame < 3; frame++) {
        gpu.Clear(0xFF000000u);
        gpu.Quad("Render", 8, 8, 40, 40, 0xFFFFFFFFu, view);
        EXPECT_EQ(gpu.Pixel(20, 20), 0xFF0000FFu);
    }
    fill(0xFF00FF00u);
    gpu.Clear(0xFF000000u);
    gpu.Quad("Render", 8, 8, 40, 40, 0xFFFFFFFFu, view);
    EXPECT_EQ(gpu.Pixel(20, 20), 0xFF00FF00u);
    view->Release();
    texture->Release();
}

TEST_F(GpuDrawMemoTest, APictureThatIsAlsoATargetIsNeverKept)
{
    TestDevice gpu(kW, kH);
    ASSERT_TRUE(gpu.Ready());
    ID3D11RenderTargetView* target = nullptr;
    ID3D11ShaderResourceView* picture = gpu.MakeTexture(16, 16, std::vector<uint32_t>(256, 0xFF0000FFu), &target);
    for (uint32_t word : {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFFFF0000u}) {
        gpu.SetRenderTarget(target);
        gpu.Clear(word);
        gpu.SetRenderTarget(gpu.backView);
        gpu.Clear(0xFF000000u);
        gpu.Quad("Render", 8, 8, 40, 40, 0xFFFFFFFFu, picture);
        EXPECT_EQ(gpu.Pixel(20, 20), word);
    }
    EXPECT_EQ(GpuKeptDrawWords(gpu.context), 0u);
    target->Release();
    picture->Release();
}

} // namespace

// Kept pictures between fresh boxes and pictures drawn over and under them,
// as a traffic layer draws symbols between labels: blended in their place
// among the batch's draws, on one thread and cut into bands on three, they
// leave what drawing every frame afresh leaves.
TEST(GpuDrawMemoBatch, KeptPicturesAmongFreshDrawsInBandsAndOnThreads)
{
    constexpr int w = 320, h = 240;
    auto frame = [](TestDevice& gpu, ID3D11ShaderResourceView* sprite, ID3D11ShaderResourceView* opaque, int moved) {
        gpu.Clear(0xFF203040u);
        uint32_t r = 777;
        auto next = [&r](float range) {
            r = r * 1103515245u + 12345u;
            return static_cast<float>((r >> 8) % 10000) / 10000.0f * range;
        };
        for (int i = 0; i < 120; i++) {
            float x = next(w), y = next(h);
            // The same places every frame: kept from the second on.
            TurnedQuad(gpu, i % 4 ? sprite : opaque, x, y, 6 + next(20), next(6.3f), 0xFFFFFFFFu);
            // A fresh box and picture by it, somewhere else each frame, over
            // this symbol and under the next.
            float bx = x + next(30) - 15 + static_cast<float>(moved % 7) * 0.37f, by = y + next(20) - 10;
            gpu.Quad("Render1", bx, by, bx + 30 + next(20), by + 14, 0x7F000000u + static_cast<uint32_t>(i));
            gpu.Quad("Render", bx + 2 + static_cast<float>(moved % 3), by + 1, bx + 26, by + 13, 0xFF7FFF00u, sprite);
        }
    };
    for (int threads : {1, 3}) {
        for (int64_t split : {int64_t{-1}, int64_t{0}, int64_t{64}}) {
            GpuRasterThreadsForNewDevices(threads, split);
            TestDevice gpu(w, h);
            GpuRasterThreadsForNewDevices(0, -1);
            ASSERT_TRUE(gpu.Ready());
            ID3D11ShaderResourceView* sprite = gpu.MakeTexture(32, 32, MixedAlphaTexels(32));
            ID3D11ShaderResourceView* opaque = gpu.MakeTexture(40, 40, OpaqueTexels(40));
            auto drawn = [&](bool keep, int moved) {
                GpuKeepRepeatedDraws(keep);
                frame(gpu, sprite, opaque, moved);
                std::vector<uint32_t> p;
                for (int y = 0; y < h; y++)
                    for (int x = 0; x < w; x++)
                        p.push_back(gpu.Pixel(x, y));
                return p;
            };
            for (int moved = 0; moved < 4; moved++) {
                const std::vector<uint32_t> fresh = drawn(false, moved);
                ASSERT_EQ(drawn(true, moved), fresh) << threads << " threads, split " << split << ", frame " << moved;
            }
            EXPECT_GT(GpuKeptDrawWords(gpu.context), 0u);
            sprite->Release();
            opaque->Release();
            GpuKeepRepeatedDraws(true);
        }
    }
}
