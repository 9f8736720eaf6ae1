// The softkey bar and the tooltip band.
#include "display/softkey_bar.h"

#include "config/language.h"
#include "config/layout_tables.h"
#include "config/screen_layout.h"
#include "config/settings.h"
#include "display/draw_helpers.h"
#include "display/map_view.h"
#include "display/screen_buttons.h"
#include "display/softkey_pages.h"
#include "display/text_boxes.h"
#include "platform/threads.h"
#include "render/bitmap_fonts.h"
#include "render/shapes.h"
#include "maps/tile_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Fill colour of each tooltip band, passed to DrawBox behind the text.
constexpr uint32_t BandColour = 0xBFE0FFFFu;
constexpr uint32_t Black = 0xFF000000u;
// A tooltip is split at its first two newlines; anything after a third newline is cut off and not
// drawn.
constexpr int MaxTooltipLines = 3;

// Kept with a steady clock, so that the hold ends one second after the
// pointer left also when a minute turns over meanwhile.
HoverHold BarHold;

// Row 0 is always drawn; rows 1 and 2 are skipped only when their first key's label is exactly "
// ". Unlike IsSoftkeyRowShown, this does not check the shown flag, so a row with an empty first
// label is still walked and each of its keys is filtered by IsSoftkeyShown.
bool IsRowDrawn(int row)
{
    if (row == 0)
        return true;
    return std::strcmp(GetSoftkeyLabel(row * SoftkeysPerRow), " ") != 0;
}

// Copies the entry's text into out, cut to size by snprintf.
void TooltipEntryText(int entry, char* out, size_t size)
{
    TooltipEntry e;
    GetTooltipText(&e, entry);
    std::snprintf(out, size, "%s", e.text.c_str());
}

// Bands of the panel's own buttons are a little lower than the softkeys'.
bool IsShortBand(int button) { return button == 0 || button == 3 || button == 6 || button == 7 || (button >= 12 && button <= 17); }

// While the GPS pages are up only the panel's fixed buttons explain themselves.
bool ShowsBandInGpsPages(int button)
{
    // Buttons 13 and 15 get a band only while TransparencyControls is set; every other button
    // falls back to the short-band set.
    if (button == 13 || button == 15)
        return TransparencyControls != 0;
    return IsShortBand(button);
}

}  // namespace

float SoftkeyBarShift()
{
    if (BezelShown)
        return 0.0f;
    return static_cast<float>(480 - ScreenLayout.MapRectY - ScreenLayout.MapRectH);
}

// Row tops come from the softkey buttons' y, which shrinks as the row grows, so the highest shown
// row gives the smallest top. Row 0 is used when neither row 1 nor row 2 is shown.
float ShownSoftkeyRowsTop()
{
    int highest = 0;
    for (int row = 1; row < 3; ++row)
        if (IsSoftkeyRowShown(row))
            highest = row;
    return GetSoftkeyRowTop(highest) + SoftkeyBarShift();
}

bool IsSoftkeyBarUp(double nowSeconds)
{
    // The hold is stepped on every call, also when DynamicSoftkeys ignores its answer, so its
    // state keeps following the pointer.
    bool hovering = SoftkeyBarHover != 0;
    if (!Settings.DynamicSoftkeys) {
        BarHold.Step(hovering, nowSeconds);
        return true;
    }
    return BarHold.Step(hovering, nowSeconds);
}

void DrawSoftkeyBar(int clientHeight)
{
    float shift = SoftkeyBarShift();
    // Without the Softkeys setting only MENU (when the back key is shown) and EXIT are drawn, and
    // nothing at all in the georeference editor. EXIT uses font size 12 after MENU was drawn, else
    // 16.
    if (!Settings.Softkeys) {
        if (Settings.GeorefEdit)
            return;
        SetFontSize(16);
        if (IsSoftkeyShown(BackSoftkey)) {
            SetFontSize(12);
            std::snprintf(SoftkeyLabelBoxes[BackSoftkey].text, sizeof SoftkeyLabelBoxes[BackSoftkey].text, "MENU");
            DrawSoftkey(BackSoftkey, 0, shift, clientHeight);
        }
        SoftkeyLabelBoxes[ExitSoftkey].textColour = SoftkeyNormal;
        std::snprintf(SoftkeyLabelBoxes[ExitSoftkey].text, sizeof SoftkeyLabelBoxes[ExitSoftkey].text, "EXIT");
        DrawSoftkey(ExitSoftkey, 0, shift, clientHeight);
        return;
    }
    // ProgramClockMs is in milliseconds; the hold works in seconds.
    if (!IsSoftkeyBarUp(static_cast<double>(ProgramClockMs()) / 1000.0))
        return;
    SetFontSize(11);
    for (int row = 0; row < 3; ++row) {
        if (!IsRowDrawn(row))
            continue;
        for (int column = 0; column < SoftkeysPerRow; ++column) {
            int n = row * SoftkeysPerRow + column;
            if (IsSoftkeyShown(n))
                DrawSoftkey(n, 0, shift, clientHeight);
        }
    }
}

void GetTooltipBandText(int button, char* out, size_t size)
{
    // out is always terminated when it is usable, so an out-of-range button or a hidden softkey
    // yields "".
    if (!out || size == 0)
        return;
    out[0] = '\0';
    if (button < 0 || button >= ScreenButtonCount)
        return;
    bool knobs = BezelShown && TransparencyControls;
    if (button >= FirstSoftkeyButton) {
        if (IsSoftkeyShown(button - FirstSoftkeyButton))
            std::snprintf(out, size, "%s", ScreenButtons[static_cast<size_t>(button)].tooltip);
        return;
    }
    switch (button) {
    case 0: TooltipEntryText(202, out, size); return;
    case 2: TooltipEntryText(203, out, size); return;
    case 3: TooltipEntryText(107, out, size); return;
    // The text is also written into ScreenButtons[4].tooltip, so the button's stored tooltip
    // follows the DynamicSoftkeys setting.
    case 4: {
        // The panel button explains the bar's current behaviour.
        ScreenButton& b = ScreenButtons[4];
        TooltipEntryText(Settings.DynamicSoftkeys ? 204 : 205, b.tooltip, sizeof b.tooltip);
        std::snprintf(out, size, "%s", b.tooltip);
        return;
    }
    case 6:
    case 7:
        // While loading is busy, both zoom-position buttons show warning text 0 instead of their
        // own entry.
        if (IsLoadingBusy())
            std::snprintf(out, size, "%s", GetWarningText(0));
        else
            TooltipEntryText(button == 6 ? 206 : 207, out, size);
        return;
    default: break;
    }
    // The knob buttons 12..17 use language entries only with the bezel and transparency controls
    // shown. Buttons 13 and 15 share entry 209, and 16 and 17 share entry 211.
    if (button >= 12 && button <= 17 && knobs) {
        static const int Entries[6] = {208, 209, 210, 209, 211, 211};
        TooltipEntryText(Entries[button - 12], out, size);
        return;
    }
    std::snprintf(out, size, "%s", ScreenButtons[static_cast<size_t>(button)].tooltip);
}

void DrawTooltipBands(int clientHeight)
{
    if (!Settings.Tooltips)
        return;
    // The font size is round(Tooltip × 1000 / height), capped at 16. For example, Tooltip 8 with a
    // height of 800 gives 10. A non-positive height counts as 480.
    int h = clientHeight > 0 ? clientHeight : 480;
    SetFontSize(std::min(16, static_cast<int>(std::trunc(Settings.Tooltip * 1000.0 / h + 0.5))));
    float lineHeight = static_cast<float>(GetFontSize()) + 4.0f;
    for (int button = 0; button < ScreenButtonCount; ++button) {
        if (!ScreenButtons[static_cast<size_t>(button)].tooltipShown)
            continue;
        if (Settings.GPSMode > 0 && !ShowsBandInGpsPages(button))
            continue;
        char text[sizeof ScreenButtons[0].tooltip];
        GetTooltipBandText(button, text, sizeof text);
        if (!text[0])
            continue;
        // A softkey's text may hold up to three lines.
        const char* lines[MaxTooltipLines] = {text, nullptr, nullptr};
        int count = 1;
        // Each newline becomes a terminator and the next line starts after it, until three lines
        // are found.
        for (char* p = text; (p = std::strchr(p, '\n')) != nullptr && count < MaxTooltipLines;) {
            *p++ = '\0';
            lines[count++] = p;
        }
        if (char* extra = count == MaxTooltipLines ? std::strchr(const_cast<char*>(lines[2]), '\n') : nullptr)
            *extra = '\0';
        float height = IsShortBand(button) ? 24.0f : 26.0f;
        // Each extra line adds lineHeight. With font 10 and three lines, grow is 2 × 14 = 28, so a
        // tall band is 26 + 28 = 54 high.
        float grow = (count - 1) * lineHeight;
        // On the map just above the softkey rows shown, growing upwards: the
        // key under the pointer and the bezel stay in sight.
        float y = ShownSoftkeyRowsTop() - height - grow;
        ScreenRect band{0, 640, y, y + height + grow};
        // The band's horizontal span is taken from the map, replacing the full 0..640 width.
        GetMapBandSpan(&band.x0, &band.x1);
        DrawBox(&band, BandColour, 0, QuadPlacement::VirtualScreen, 0, 0);
        float x = ScreenLayout.MapRectX + 20.0f;
        for (int i = 0; i < count; ++i) {
            // A line longer than its band is drawn smaller, whole inside it.
            float keep = TextScale;
            // TextScale is restored after each line so the fit factor never accumulates. A line
            // whose factor is 0 or less is skipped.
            TextScale = keep * TextFitFactor(lines[i], band.x1 - 4 - x);
            if (TextScale > 0.0f)
                DrawText(lines[i], x, y + 3 + i * lineHeight, Black, 0);
            TextScale = keep;
        }
    }
}
