// The softkey objects and their tooltips, the top level, the connected flag
// of the selected link, and the layout and drawing of one softkey. A page's
// faces are built in softkey_page_builder.cpp.
#include "display/softkey_pages.h"

#include "config/language.h"
#include "config/layout_tables.h"
#include "config/screen_layout.h"
#include "config/settings.h"
#include "display/draw_helpers.h"
#include "display/sprite_draw.h"
#include "render/bitmap_fonts.h"
#include "render/system_text.h"
#include "simlink/sim_link.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Filled by SetSoftkeyPageCalls. TakeTooltipEntry and DrawSoftkey call into it directly, so it
// must be registered before any label is set or any key is drawn.
static SoftkeyPageCalls Calls;
void SetSoftkeyPageCalls(const SoftkeyPageCalls& calls) { Calls = calls; }

// Until the page is first built every key is blank but the back key.
int32_t MapTypeSoftkeyIds[MapTypeSoftkeySlots] = {
    MapTypeBlankId, MapTypeBlankId, MapTypeBlankId, MapTypeBlankId, MapTypeBlankId, MapTypeBlankId, MapTypeBackId,
    MapTypeBlankId, MapTypeBlankId, MapTypeBlankId, MapTypeBlankId, MapTypeBlankId, MapTypeBlankId, MapTypeBlankId,
    MapTypeBlankId, MapTypeBlankId, MapTypeBlankId, MapTypeBlankId, MapTypeBlankId, MapTypeBlankId, MapTypeBlankId};
int32_t MapTypeSoftkeyCount = 0;
// Per-softkey horizontal offset, added to the key's x when DrawSoftkey records the label position.
// It is reset to 0 by HideAllSoftkeys.
int32_t SoftkeyLabelOffset[21];
// The bar picture is 3584 units wide, 512 per key across 7 columns. LayoutSoftkeys replaces this
// value with MapRectW / 3584.
float SoftkeyScale = 472.0f / 3584.0f;
float SoftkeyPictureX[7];
float SoftkeyPictureY = 0;

static bool IsSoftkey(int n) { return n >= 0 && n < SoftkeyCount; }

void HideAllSoftkeys()
{
    // Text, shown flag and offset are cleared; the text colour is kept.
    for (int n = 0; n < SoftkeyCount; ++n) {
        SoftkeyLabelBoxes[n].text[0] = '\0';
        SoftkeyLabelBoxes[n].shown = 0;
        SoftkeyLabelOffset[n] = 0;
    }
}

void SetSoftkeyHighlight(int n, bool on)
{
    if (IsSoftkey(n))
        SoftkeyLabelBoxes[n].textColour = on ? SoftkeyLit : SoftkeyNormal;
}

static void TakeTooltipEntry(int n, int tooltipEntry)
{
    TooltipEntry entry;
    GetTooltipText(&entry, tooltipEntry);
    Calls.setTooltip(n, entry.text.c_str(), static_cast<int>(entry.lineCount));
}

// A null label becomes "" and the key is marked shown even then. The label is cut to the text
// box's size.
void SetButtonLabel(int n, const char* label, bool highlight, int tooltipEntry, int32_t offset)
{
    if (!IsSoftkey(n))
        return;
    TextBox& key = SoftkeyLabelBoxes[n];
    std::snprintf(key.text, sizeof key.text, "%s", label ? label : "");
    key.textColour = highlight ? SoftkeyLit : SoftkeyNormal;
    key.shown = 1;
    TakeTooltipEntry(n, tooltipEntry);
    SoftkeyLabelOffset[n] = offset;
}

// Note that n is the fourth argument here, not the first. Any n outside 0..14 is ignored.
void SetPageSoftkey(const char* label, bool highlight, int tooltipEntry, int n, int32_t offset)
{
    if (n >= 0 && n <= 14)
        SetButtonLabel(n, label, highlight, tooltipEntry, offset);
}

// Out-of-range keys read as colour 0, label "" and not shown.
uint32_t GetSoftkeyColour(int n) { return IsSoftkey(n) ? SoftkeyLabelBoxes[n].textColour : 0; }
const char* GetSoftkeyLabel(int n) { return IsSoftkey(n) ? SoftkeyLabelBoxes[n].text : ""; }
bool IsSoftkeyShown(int n) { return IsSoftkey(n) && SoftkeyLabelBoxes[n].shown; }

float GetSoftkeyRowTop(int row)
{
    // The row is clamped to 0..2 and the value is the y of that row's first softkey button as
    // LayoutSoftkeys placed it.
    int n = FirstSoftkeyButton + std::clamp(row, 0, 2) * SoftkeysPerRow;
    return static_cast<float>(ScreenButtons[static_cast<size_t>(n)].y);
}

bool IsSoftkeyRowShown(int row)
{
    if (row == 0)
        return true;
    int first = row * SoftkeysPerRow;
    // Rows 1 and 2 count only when their first key is shown and its label is not " ". Any other
    // row number gives false.
    return row > 0 && row < 3 && IsSoftkeyShown(first) && std::strcmp(SoftkeyLabelBoxes[first].text, " ") != 0;
}

void ShowTopSoftkeys()
{
    HideAllSoftkeys();
    SetButtonLabel(BackSoftkey, "MENU", false, 17, 16);
    SetButtonLabel(ExitSoftkey, "EXIT", false, 17, 16);
}

bool IsSimConnected()
{
    int sim = Settings.UseSimulator.load();
    return sim >= SimulatorFirst && sim <= SimulatorLast && SimLinkIsConnected();
}

// ---- layout and drawing ----

// The bezel buttons that stand elsewhere on each bezel picture; their sizes
// stay.
static void LayoutBezelButtons(const ScreenLayoutValues& l)
{
    // place moves a button to a new x and y, while column changes only its x.
    auto place = [](int button, int x, int y) {
        ScreenButtons[static_cast<size_t>(button)].x = x;
        ScreenButtons[static_cast<size_t>(button)].y = y;
    };
    auto column = [](int button, int x) { ScreenButtons[static_cast<size_t>(button)].x = x; };
    place(0, l.NearestButtonX, l.TooltipRowY);
    place(3, l.FlightPlanButtonX, l.TooltipRowY);
    place(6, l.ZoomButtonsX, l.ZoomOutButtonY);
    place(7, l.ZoomButtonsX, l.ZoomInButtonY);
    place(8, l.ZoomButtonsX, l.DirectToButtonY);
    column(9, l.TrafficButtonX);
    column(13, l.TransparencyKnobX);
    column(14, l.BrightnessKnobX);
    column(17, l.TransparencyKnobX);
}

void LayoutSoftkeys()
{
    const ScreenLayoutValues& l = ScreenLayout;
    float x = static_cast<float>(l.MapRectX), y = static_cast<float>(l.MapRectY);
    float w = static_cast<float>(l.MapRectW), h = static_cast<float>(l.MapRectH);
    LayoutOriginX = l.MapRectX;
    LayoutOriginY = l.MapRectY;
    // The first anchor keeps to the map's lower left corner; the others stay.
    SoftkeyAnchors[0] = {x, y + h - 64.0f, 0.0f};
    // For example, MapRectW 472 gives s ≈ 0.1317, so a row step is trunc(180 × s) = 23 and each
    // button is trunc(472 / 7) = 67 wide.
    SoftkeyScale = w / 3584.0f;
    float s = SoftkeyScale, f = TextScale;
    // Touch mode has keys twice as tall on the same three rows.
    float keyRows = Settings.TouchMode ? 370.0f : 180.0f;
    // The row positions use keyRows (370 in touch mode), but the button rectangles below always
    // use 180 × s.
    SoftkeyRowY = static_cast<int>(std::trunc(y + h - keyRows * s));
    SoftkeyRowStep = static_cast<int>(std::trunc(keyRows * s));
    // The label line sits half a row above the map's bottom, raised by a further 4 text-scaled
    // units.
    SoftkeyRowOffset = static_cast<int>(std::trunc(h - keyRows / 2 * s - 4 * f));
    for (int n = 0; n < SoftkeyCount; ++n) {
        int row = n / SoftkeysPerRow, column = n % SoftkeysPerRow;
        // Label boxes are spaced a fixed 64 units apart, regardless of the map's width.
        SoftkeyLabelBoxes[n].x = l.MapRectX + 64 * column;
        SoftkeyLabelBoxes[n].y = l.MapRectY + SoftkeyRowOffset - row * SoftkeyRowStep;
        ScreenButton& b = ScreenButtons[FirstSoftkeyButton + n];
        b.x = static_cast<int>(std::trunc(x + column * w / 7));
        b.w = static_cast<int>(std::trunc(w / 7));
        b.h = static_cast<int>(std::trunc(180 * s));
        b.y = static_cast<int>(std::trunc(y + h - 180 * s * (row + 1)));
    }
    for (int column = 0; column < SoftkeysPerRow; ++column)
        SoftkeyPictureX[column] = x + column * w / 7;
    // The key picture is 512 units tall, so its top lies 512 × s above the map's bottom.
    SoftkeyPictureY = y + h - 512 * s;
    LayoutBezelButtons(l);
}

void DrawSoftkey(int n, float dx, float dy, int screenHeight)
{
    if (!IsSoftkey(n))
        return;
    TextBox& key = SoftkeyLabelBoxes[n];
    int row = n / SoftkeysPerRow, column = n % SoftkeysPerRow;
    uint32_t colour = DimmedColour(key.textColour, Settings.Dimlevel);
    bool pressed = n == Calls.pressedSoftkey();
    int picture = Settings.TouchMode ? (pressed ? SpriteSoftkeyTouchPressed : SpriteSoftkeyTouch)
                                     : (pressed ? SpriteSoftkeyPressed : SpriteSoftkey);
    // The back key's face is tinted red.
    uint32_t tint = n == BackSoftkey ? 0xE08080FFu : 0xE0FFFFFFu;
    DrawSprite(picture, dx + SoftkeyPictureX[column], dy + SoftkeyPictureY - row * SoftkeyRowStep, tint, 0,
               SoftkeyScale, QuadPlacement::VirtualScreen);
    bool squat = GetAspectRatio() == 3 || GetAspectRatio() == 4;
    float size = static_cast<float>(GetFontSize()) * (squat ? 0.85f : 1.0f) * TextScale;
    // At a screen height of 700 the label does not move. At 1080 it moves down by 380 × 5.68 /
    // 1080 ≈ 2 units.
    float labelY = key.y + dy + (screenHeight - 700) * 5.68f / 1080.0f;
    // The label is drawn in client pixels, 32 units into the key's picture, scaled by ScreenScaleX
    // and ScreenScaleY.
    DrawFontString(size, (dx + SoftkeyPictureX[column] + 32) * ScreenScaleX, labelY * ScreenScaleY, colour, key.text,
                   1);
    // Records where the label was drawn, including the shift and the per-key offset.
    key.reserved[0] = key.x + dx + SoftkeyLabelOffset[n];
    key.reserved[2] = labelY;
}
