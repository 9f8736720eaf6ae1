// System-font text and screen hit tests (see system_text.h). Each operation
// converts its code page 1252 text to UTF-16 into a buffer of its own and
// hands it to the font wrapper with the restore-state flag; the turned ones
// build RotationZ x Translation x the client-pixel orthographic matrix.
#include "render/system_text.h"

#include "render/bitmap_fonts.h"
#include "render/device.h"
#include "render/screen_centre.h"

#include <cmath>
#include <cstring>

TextRendererState TextRenderer;

namespace {

// Caller flags are ORed with these for both turned draws, so the wrapper always restores the
// device context's state and never wraps a line.
constexpr UINT kTurnedFlags = FW1_RESTORESTATE | FW1_NOWORDWRAP;

// Nulls the pointer after releasing it, so ReleaseTextObjects can run again, or before a recreate,
// without a second Release.
template <class T>
void ReleaseOne(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Converts at most size - 1 bytes of text (longer texts are cut) with its
// terminating NUL; returns the units written, NUL included (0 for no text).
int ToWide(const char* text, WCHAR* out, int size)
{
    // A null text gives 0; every caller then draws or lays out nothing.
    if (!text || size < 1)
        return 0;
    // Capped at size - 1 bytes so the NUL still fits: with size 257 and a 300-byte text, 256 bytes
    // are converted.
    size_t n = strnlen(text, static_cast<size_t>(size - 1));
    int units = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(n), out, size - 1);
    // An explicit byte count makes MultiByteToWideChar write no NUL itself, so it is added here;
    // units never exceeds size - 1. An empty or unconvertible text still returns 1, the NUL alone.
    out[units] = 0;
    return units + 1;
}

// RotationZ(angle) x Translation(px, py, 0) x the orthographic matrix; the
// turn is left out when asked (the unturned string).
XMMATRIX AnchorTransform(float px, float py, double angle, bool turn)
{
    // With DirectXMath's row vectors the leftmost factor acts first: the glyphs are turned about
    // the anchor, then moved to (px, py), then projected.
    XMMATRIX m = XMMatrixMultiply(XMMatrixTranslation(px, py, 0), RenderDevice.orthographic);
    if (turn)
        m = XMMatrixMultiply(XMMatrixRotationZ(static_cast<float>(angle)), m);
    return m;
}

// A layout of the converted text with no word wrap, the size and the weight;
// null when the objects are missing or refuse.
IDWriteTextLayout* MakeLayout(const WCHAR* text, int units, float size, uint32_t weight)
{
    // The units counted include the NUL, and the range below covers it too.
    if (!TextRenderer.writeFactory || !TextRenderer.textFormat || units < 1)
        return nullptr;
    IDWriteTextLayout* layout = nullptr;
    if (FAILED(TextRenderer.writeFactory->CreateTextLayout(text, static_cast<UINT>(units), TextRenderer.textFormat,
                                                           0.0f, 0.0f, &layout)))
        return nullptr;
    const DWRITE_TEXT_RANGE all{0, static_cast<UINT>(units)};
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    layout->SetFontSize(size, all);
    layout->SetFontWeight(static_cast<DWRITE_FONT_WEIGHT>(weight), all);
    return layout;
}

} // namespace

void CreateTextObjects(ID3D11Device* device)
{
    // Releasing first lets a device change call this again without leaking. Each failure leaves
    // the later objects null.
    ReleaseTextObjects();
    TextRendererState& t = TextRenderer;
    if (FAILED(FW1CreateFactory(FW1_VERSION, &t.factory)))
        return;
    if (FAILED(t.factory->CreateFontWrapper(device, u"Arial", &t.wrapper)))
        return;
    if (FAILED(t.wrapper->GetDWriteFactory(&t.writeFactory)))
        return;
    // A failure here is not checked. textFormat stays null, so only the layout functions go
    // without text.
    t.writeFactory->CreateTextFormat(u"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                     DWRITE_FONT_STRETCH_NORMAL, 12.0f, u"", &t.textFormat);
}

void ReleaseTextObjects()
{
    TextRendererState& t = TextRenderer;
    // Released in the reverse order of creation.
    ReleaseOne(t.textFormat);
    ReleaseOne(t.writeFactory);
    ReleaseOne(t.wrapper);
    ReleaseOne(t.factory);
}

void DrawFontString(float size, float x, float y, uint32_t colour, const char* text, uint32_t flags)
{
    WCHAR wide[kFontStringChars + 1];
    // The restore flag is forced on whatever flags the caller passes.
    if (!TextRenderer.wrapper || !RenderDevice.context || ToWide(text, wide, kFontStringChars + 1) < 1)
        return;
    TextRenderer.wrapper->DrawString(RenderDevice.context, wide, size, x, y, colour, flags | FW1_RESTORESTATE);
}

void DrawTextRotated(float size, float x, float y, uint32_t colour, const char* text, double angle, uint32_t flags)
{
    float px, py;
    // Converted before the guards, though only the draw uses it.
    ToClientPixels(x, y, &px, &py);
    WCHAR wide[kTextLayoutChars + 1];
    if (!TextRenderer.wrapper || !RenderDevice.context || ToWide(text, wide, kTextLayoutChars + 1) < 1)
        return;
    // An empty rectangle at the origin: the matrix alone places the text.
    const FW1_RECTF anchor{0, 0, 0, 0};
    // Only a nonzero angle adds the turn.
    XMMATRIX m = AnchorTransform(px, py, angle, angle != 0.0);
    TextRenderer.wrapper->DrawString(RenderDevice.context, wide, nullptr, size, &anchor, colour, nullptr, &m.m[0][0],
                                     flags | kTurnedFlags);
}

void DrawTextLayoutRotated(float size, float x, float y, uint32_t colour, const char* text, double angle,
                           uint32_t flags, uint32_t weight)
{
    float px, py;
    ToClientPixels(x, y, &px, &py);
    WCHAR wide[kTextLayoutChars + 1];
    if (!TextRenderer.wrapper || !RenderDevice.context)
        return;
    IDWriteTextLayout* layout = MakeLayout(wide, ToWide(text, wide, kTextLayoutChars + 1), size, weight);
    if (!layout)
        return;
    // Turned even at angle 0, which is a rotation by nothing.
    XMMATRIX m = AnchorTransform(px, py, angle, true);
    TextRenderer.wrapper->DrawTextLayout(RenderDevice.context, layout, 0, 0, colour, nullptr, &m.m[0][0],
                                         flags | kTurnedFlags);
    // The layout belongs to this call alone.
    layout->Release();
}

void MeasureTextOutline(OutlinePoint* outline, OutlinePoint* frame, double scale, const char* text, uint32_t weight,
                        double centreX, double centreY)
{
    if (!outline || !frame)
        return;
    // Zeroed so a missing layout or failed metrics give an empty box at the centre.
    DWRITE_OVERHANG_METRICS o{0, 0, 0, 0};
    WCHAR wide[kTextLayoutChars + 1];
    float size = static_cast<float>(GetFontSize() * scale);
    if (IDWriteTextLayout* layout = MakeLayout(wide, ToWide(text, wide, kTextLayoutChars + 1), size, weight)) {
        if (FAILED(layout->GetOverhangMetrics(&o)))
            o = {0, 0, 0, 0};
        layout->Release();
    }
    const float L = o.left, T = o.top, R = o.right, B = o.bottom;
    const float box[5][2] = {{L, B}, {L, T}, {R, T}, {R, B}, {L, B}};
    // Shifts the box's midpoint onto the centre. For example, L = -2 and R = 10 give midpoint 4;
    // with centreX 100, dx is 96 and the box runs from x 94 to 106.
    const float dx = static_cast<float>(centreX - (L + R) / 2.0), dy = static_cast<float>(centreY - (T + B) / 2.0);
    // Five points, the last repeating the first, so outline and frame each need room for five.
    for (int k = 0; k < 5; k++) {
        outline[k].x = box[k][0] + dx;
        outline[k].y = box[k][1] + dy;
        frame[k] = outline[k];
    }
    // One pixel more on every side, still closed.
    const float grow[5][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Each corner moves one pixel in x and in y, outward when L < R and T < B.
    for (int k = 0; k < 5; k++) {
        frame[k].x += grow[k][0];
        frame[k].y += grow[k][1];
    }
}

bool IsOnScreen(double x, double y)
{
    double tx, ty;
    // Turned as the drawing turns it, so the test matches what is shown.
    TurnAboutScreenCentre(x, y, &tx, &ty);
    float px, py;
    ToClientPixels(static_cast<float>(tx), static_cast<float>(ty), &px, &py);
    // Inclusive bounds: a point on the right or bottom edge counts as on screen.
    return px >= 0 && px <= RenderDevice.clientWidth && py >= 0 && py <= RenderDevice.clientHeight;
}

bool IsNearPoint(int32_t mapX, int32_t mapY, int32_t clickX, int32_t clickY)
{
    double tx, ty;
    TurnAboutScreenCentre(mapX, mapY, &tx, &ty);
    float fx, fy;
    ToClientPixels(static_cast<float>(tx), static_cast<float>(ty), &fx, &fy);
    // Rejects NaN, which fails both comparisons, and keeps the int casts in range.
    if (!(std::fabs(fx) < 1e9f) || !(std::fabs(fy) < 1e9f))
        return false;
    const int px = static_cast<int>(fx), py = static_cast<int>(fy);
    // A strict 30-pixel square: with px 100, clickX 71 is near and 70 is not.
    return px - 30 < clickX && clickX < px + 30 && py - 30 < clickY && clickY < py + 30;
}
