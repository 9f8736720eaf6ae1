// The renderer's device: start-up and its failures, clearing, presenting,
// the coordinate mappings.
#include "platform/log.h"
#include "tests/render/render_fixture.h"
#include "tests/support/temp_folder.h"

#include <cmath>

namespace {

using DeviceTest = RenderTest;

// The fixture has already started the device on a 640 x 480 headless client, so the viewport is
// expected to match that client size.
TEST_F(DeviceTest, StartsOnTheSoftwareDriverWithEveryTechnique)
{
    EXPECT_EQ(RenderDevice.ready, 1);
    EXPECT_EQ(RenderDevice.driverType, D3D_DRIVER_TYPE_WARP); // no hardware device here
    for (auto* t : RenderDevice.techniques)
        ASSERT_TRUE(t && t->IsValid());
    int w = 0, h = 0;
    GetViewportSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

TEST_F(DeviceTest, ClearTargetReadsItsColourAsArgb)
{
    ClearTarget(0xFF000000u);
    EXPECT_EQ(Pixel(0, 0), 0xFF000000u); // opaque black
    ClearTarget(0);
    EXPECT_EQ(Pixel(5, 5), 0u); // transparent black
    // 0x80112233 is alpha 0x80, red 0x11, green 0x22, blue 0x33; read back as an 0xAABBGGRR word,
    // it gives 0x80332211.
    ClearTarget(0x80112233u);
    EXPECT_EQ(Pixel(639, 479), 0x80332211u); // red 0x11 lands in the lowest byte
}

TEST_F(DeviceTest, PresentFrameOnlyWhileReady)
{
    EXPECT_EQ(PresentFrame(), 0);
    // TearDown calls CleanupD3D again afterwards, so this test also relies on a second clean-up
    // doing no harm.
    CleanupD3D();
    EXPECT_EQ(PresentFrame(), -1);
    EXPECT_EQ(ClearTarget(0xFF000000u), 0); // no device: nothing done
}

TEST_F(DeviceTest, StartsAgainAfterCleanUp)
{
    CleanupD3D();
    // ProgramRoot and the headless client size set by the fixture outlive the clean-up, so a
    // windowless restart finds the same effect file and size.
    ASSERT_EQ(InitD3D(nullptr), 0);
    ClearTarget(0xFF0000FFu);
    // Opaque blue 0xFF0000FF in ARGB reads back as 0xFFFF0000 in 0xAABBGGRR.
    EXPECT_EQ(Pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(PresentFrame(), 0);
}

TEST_F(DeviceTest, VirtualScreenCentreIsTheClipOrigin)
{
    EXPECT_FLOAT_EQ(VirtualToClipX(320), 0.0f);
    EXPECT_FLOAT_EQ(VirtualToClipY(240), 0.0f);
    // The virtual screen is 640 x 480 and y points down, so virtual 0 maps to clip -1 on x and
    // virtual 480 maps to clip -1 on y.
    EXPECT_FLOAT_EQ(VirtualToClipX(0), -1.0f);
    EXPECT_FLOAT_EQ(VirtualToClipY(480), -1.0f);
}

TEST(DeviceStart, SystemInfoRecordsTheSoftwareDriver)
{
    TempFolder system;
    std::snprintf(ProgramRoot, sizeof(ProgramRoot), "%s", TVL_ROOT_DIR);
    // System.info is written into SystemFolder, so pointing it at a temporary folder keeps the
    // shipped folder untouched.
    std::snprintf(SystemFolder, sizeof(SystemFolder), "%s", system.Path().c_str());
    ASSERT_EQ(InitD3D(nullptr), 0);
    std::string info = ReadFileText(system / "System.info");
    EXPECT_NE(info.find("[DirectX]"), std::string::npos) << info;
    EXPECT_NE(info.find("DriverType=D3D_DRIVER_TYPE_WARP"), std::string::npos) << info;
    EXPECT_NE(info.find("FeatureLevel=D3D_FEATURE_LEVEL_11_0"), std::string::npos) << info;
    CleanupD3D();
}

TEST(DeviceStart, MissingEffectFileFailsWithMinusOne)
{
    TempFolder root;
    // The System folder exists but holds no effect file, so the start fails when it loads the
    // effect.
    MakeFolders(root / "System");
    std::snprintf(ProgramRoot, sizeof(ProgramRoot), "%s", root.Path().c_str());
    EXPECT_EQ(InitD3D(nullptr), -1);
    EXPECT_EQ(RenderDevice.ready, 0);
    EXPECT_EQ(RenderDevice.techniques[TechRender], nullptr);
    EXPECT_EQ(PresentFrame(), -1);
    CleanupD3D();
}

// A damaged effect file ends the program with no more than "DirectX Error":
// the log names the file.
TEST(DeviceStart, ATruncatedOrForeignEffectFileFailsCreationAndTheLogNamesIt)
{
    TempFolder root;
    WorkingFolder here{root.Path()};
    LogDebugMode = true;
    MakeFolders(root / "System");
    std::string effect = ReadFileText(std::string(TVL_ROOT_DIR) + "/System/QRDLX30_11.fxo");
    ASSERT_GT(effect.size(), 100u);
    for (const std::string& bytes :
         {effect.substr(0, effect.size() / 2), std::string("DXBC\0\0\1\0compiled shader bytes", 29)}) {
        WriteFileText(root / "System/QRDLX30_11.fxo", bytes);
        std::snprintf(ProgramRoot, sizeof(ProgramRoot), "%s", root.Path().c_str());
        int result = InitD3D(nullptr);
        EXPECT_LT(result, 0);
        EXPECT_EQ(RenderDevice.ready, 0);
        CleanupD3D();
        std::string log = ReadFileText(root / "Tervalingo.log");
        EXPECT_NE(log.find("Effect file " + root / "System/QRDLX30_11.fxo is damaged"), std::string::npos) << log;
        // The log is removed so that the second case's check only finds its own message.
        remove((root / "Tervalingo.log").c_str());
    }
    // LogDebugMode is global, so it is reset for the tests that follow.
    LogDebugMode = false;
}

class LargeWindowTest : public RenderTest {
protected:
    // The client is twice the 640 x 480 virtual screen in each direction.
    LargeWindowTest() : RenderTest(1280, 960) {}
};

TEST_F(LargeWindowTest, MapPixelsCountInClientPixelsFromTheCentre)
{
    // The screen centre lands where the virtual screen puts it; a point ten
    // map pixels to its right lies ten client pixels to the right.
    float centreX = PixelX(MapPixelToClipX(cx, cx)), centreY = PixelY(MapPixelToClipY(cy, cy));
    EXPECT_NEAR(centreX, 1280 * cx / 640, 1e-3);
    EXPECT_NEAR(centreY, 960 * cy / 480, 1e-3);
    // Offsets from the centre are not scaled: 10 map pixels stay 10 client pixels even though the
    // centre itself is doubled.
    EXPECT_NEAR(PixelX(MapPixelToClipX(cx + 10, cx)) - centreX, 10.0f, 1e-3);
    EXPECT_NEAR(PixelY(MapPixelToClipY(cy + 100, cy)) - centreY, 100.0f, 1e-3);
    float px, py;
    ToClientPixels(cx + 10, cy - 5, &px, &py);
    EXPECT_NEAR(px, centreX + 10, 1e-3);
    EXPECT_NEAR(py, centreY - 5, 1e-3);
}

} // namespace
