// The tooltip band on the screen: it sits on the highest softkey row the
// page shows, so that it covers none of the keys, and with the bezel it
// stays inside the glass.
#include "config/language.h"
#include "config/layout_tables.h"
#include "config/screen_layout.h"
#include "config/settings.h"
#include "app/softkey_menu.h"
#include "display/draw_helpers.h"
#include "display/map_view.h"
#include "display/screen_buttons.h"
#include "display/softkey_bar.h"
#include "display/softkey_pages.h"
#include "tests/render/render_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

class TooltipBandTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        WorkingFolder here(std::string(TVL_ROOT_DIR) + "/System");
        ASSERT_EQ(LoadLanguage("en"), 0);
        ApplyAspectLayout();
        SetScreenFactors(640, 480);
        Settings.Tooltips = 1;
        Settings.Tooltip = 16;
        Settings.GPSMode = 0;
        Settings.Softkeys = 1;
        Settings.Dimlevel = 255;
        Settings.ButtonPanelOn = 0;
        ClearButtonStates();
    }
    // The rows of virtual units the band covers at x = 320 on the black target.
    void BandRows(float* top, float* bottom)
    {
        *top = *bottom = -1;
        for (int y = 0; y < 480; ++y) {
            bool band = (Pixel(320, y) & 0xFF) > 0x80;
            if (band && *top < 0)
                *top = static_cast<float>(y);
            if (band)
                *bottom = static_cast<float>(y + 1);
        }
    }
    // The map-area button's band (24 units high) on the given page.
    void DrawBandOver(int level, int sublevel, float* top, float* bottom)
    {
        ClearTarget(0xFF000000u);
        BuildSoftkeyMenu(level, sublevel);
        ScreenButtons[0].tooltipShown = 1;
        DrawTooltipBands(480);
        BandRows(top, bottom);
    }
    // The upper rows the bar draws (a row of blank labels is not drawn).
    static int UpperRowsShown() { return (IsSoftkeyRowShown(1) ? 1 : 0) + (IsSoftkeyRowShown(2) ? 1 : 0); }
};

// The band ends where the highest row the page shows begins, so that the key
// under the pointer stays in sight; with the bezel it stays inside the glass.
TEST_F(TooltipBandTest, WithTheBezelTheBandSitsOnTheRowsShownInsideTheGlass)
{
    BezelShown = 1;
    float row = static_cast<float>(SoftkeyRowStep);
    ASSERT_GT(row, 0);
    bool seen[3] = {false, false, false};
    for (int level : {MenuMain, MenuTerrain, MenuNavData, MenuMapSources, MenuOptions, MenuMapTypes}) {
        for (int sublevel = 0; sublevel < 4; ++sublevel) {
            float top = 0, bottom = 0;
            DrawBandOver(level, sublevel, &top, &bottom);
            int rows = UpperRowsShown();
            seen[rows] = true;
            float rowsTop = static_cast<float>(SoftkeyRowY) - rows * row;
            EXPECT_NEAR(bottom, rowsTop, 1.0) << level << "/" << sublevel;
            EXPECT_NEAR(bottom - top, 24, 1.0) << level << "/" << sublevel;
            int y = static_cast<int>(top) + 4;
            EXPECT_GT(Pixel(ScreenLayout.MapRectX + 2, y) & 0xFF, 0x80u);
            EXPECT_EQ(Pixel(ScreenLayout.MapRectX - 2, y) & 0xFF, 0u) << "nothing over the bezel";
            EXPECT_EQ(Pixel(ScreenLayout.MapRectX + ScreenLayout.MapRectW + 2, y) & 0xFF, 0u);
        }
    }
    EXPECT_TRUE(seen[1]) << "a page with two rows was among them";
    BezelShown = 0;
}

TEST_F(TooltipBandTest, WithoutTheBezelTheBandSitsAboveTheRowsShown)
{
    BezelShown = 0;
    float top = 0, bottom = 0;
    DrawBandOver(MenuMain, 0, &top, &bottom);
    float expected = SoftkeyRowY + SoftkeyBarShift() - UpperRowsShown() * SoftkeyRowStep;
    EXPECT_NEAR(bottom, expected, 1.0);
    EXPECT_NEAR(bottom - top, 24, 1.0);
    EXPECT_GT(Pixel(2, static_cast<int>(top) + 4) & 0xFF, 0x80u);
}

}  // namespace
