// The font wrapper and text layout stand-in (see fonts.h). A draw lays the
// text out in its layout space (lines at line ends, pens at fractional
// advances), maps that space onto target pixels by one affine map, and blends
// cached glyph coverage straight into the bound target's texels: glyph by
// glyph at quarter-pixel pens when the map only moves, by bilinear sampling
// of the coverage when it turns or scales. Nothing of the context's state is
// touched, so every draw restores the state it found.
#include "platform/gpu/fonts.h"

#include "platform/gpu/draw_memo.h"
#include "platform/gpu/kept_layer.h"
#include "platform/gpu/font_faces.h"
#include "platform/gpu/gpu_objects.h"
#include "platform/gpu/pixel_blend.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <emmintrin.h>
#include <immintrin.h>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// ---- faces by family and weight ----------------------------------------------

struct OpenFace {
    std::string path;
    int index;
    FontFace* face;
};

struct ResolvedFont {
    std::string family;
    int weight;
    FontFace* face; // owned by g_faces
    bool embolden;
};

// Faces stay open for the life of the process (font_faces closes them at
// exit); re-creating the device finds them again. GUI thread.
struct FaceTable {
    std::vector<OpenFace> open;
    std::deque<ResolvedFont> resolved; // entries never move
    int generation = 0;                // of the font files the entries were resolved against
};

FaceTable g_faces;

std::string ToUtf8(const WCHAR* text)
{
    std::string out;
    for (; text && *text; text++) {
        char32_t c = *text;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

FontFace* OpenOnce(const char* path, int index)
{
    for (OpenFace& f : g_faces.open)
        if (f.path == path && f.index == index)
            return f.face;
    FontFace* face = OpenFontFace(path, index);
    if (face)
        g_faces.open.push_back({path, index, face});
    return face;
}

// The face that family and weight resolve to, or null when none can be read.
const ResolvedFont* ResolveFont(const std::string& family, int weight)
{
    if (g_faces.generation != FontFileGeneration()) {
        g_faces.resolved.clear();
        g_faces.generation = FontFileGeneration();
    }
    for (ResolvedFont& r : g_faces.resolved)
        if (r.family == family && r.weight == weight)
            return r.face ? &r : nullptr;
    char path[1024];
    int index = 0;
    FontFace* face = nullptr;
    if (FindFontFile(family.c_str(), weight, path, sizeof(path), &index, nullptr, 0))
        face = OpenOnce(path, index);
    bool embolden = face && weight >= 600 && FontFaceWeight(face) < 600;
    g_faces.resolved.push_back({family, weight, face, embolden});
    return face ? &g_faces.resolved.back() : nullptr;
}

bool UsableSize(float size)
{
    return std::isfinite(size) && size > 0.0f && size <= kMaxFontPixels;
}

// ---- glyphs kept for queued draws -----------------------------------------------

// A glyph image as draws waiting for a target keep it: a copy of the
// cache's, with its coverage padded (see PadCoverage) when it has any.
struct KeptGlyph {
    GlyphImage image; // coverage in bytes
    const uint8_t* padded = nullptr;
    std::vector<uint8_t> bytes;
};

// The glyphs kept since the cache last dropped its images, by the cache's
// image: each copied once, then shared by every queued draw that uses it.
// Kept glyphs never change, so threads drawing queued text read them while
// the GUI thread adds others.
struct KeptGlyphSet {
    std::unordered_map<const GlyphImage*, std::unique_ptr<KeptGlyph>> glyphs;
};

// GUI thread. Never destroyed: draws still queued at exit hold their set.
std::shared_ptr<KeptGlyphSet>& g_keptGlyphs = *new std::shared_ptr<KeptGlyphSet>(std::make_shared<KeptGlyphSet>());

// The cache's images may be freed, and their addresses used again: a new
// set starts (draws still queued keep theirs).
void ForgetKeptGlyphs()
{
    g_keptGlyphs = std::make_shared<KeptGlyphSet>();
}

// ---- layout ---------------------------------------------------------------------

struct PlacedGlyph {
    char32_t codePoint;
    float x;    // pen, from the line's start
    int line;
    const GlyphImage* upright; // at a whole pixel (GetGlyph's subpixel 0), until the cache is trimmed
};

// Text laid out from the top left of its block: lines of glyphs with their
// widths; baseline of line k at ascent + k x lineHeight.
struct TextBlock {
    std::vector<PlacedGlyph> glyphs;
    std::vector<float> lineWidths;
    float ascent = 0, lineHeight = 0;
};

// A text laid out, and the box its glyphs ink (at whole pixels), found when
// first asked for.
struct LaidOutText {
    TextBlock block;
    bool inkKnown = false, inked = false;
    float left = 0, top = 0, right = 0, bottom = 0;
};

// Texts laid out lately, by face, emboldening, size and text: a map's labels
// come again frame after frame, measured and then drawn. Emptied when full.
// GUI thread.
std::unordered_map<std::string, LaidOutText> g_laidOut;
constexpr size_t kLaidOutLimit = 8192;

// The text up to its end or a NUL, laid out; null when the face has no
// metrics at that size. Valid until the next call.
LaidOutText* LayOut(const ResolvedFont& font, float size, const WCHAR* text, size_t length)
{
    if (TrimGlyphCache(font.face)) {
        ForgetKeptGlyphs();
        g_laidOut.clear(); // their glyphs' images are gone
    }
    size_t n = 0;
    while (n < length && text[n])
        n++;
    static std::string key; // GUI thread
    key.clear();
    key.append(reinterpret_cast<const char*>(&font.face), sizeof font.face);
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key += font.embolden ? '1' : '0';
    key.append(reinterpret_cast<const char*>(text), n * sizeof(WCHAR));
    if (auto it = g_laidOut.find(key); it != g_laidOut.end())
        return &it->second;
    FontLineMetrics m;
    if (!GetFontLineMetrics(font.face, size, &m))
        return nullptr;
    if (g_laidOut.size() >= kLaidOutLimit)
        g_laidOut.clear();
    LaidOutText& laidOut = g_laidOut[key];
    TextBlock* block = &laidOut.block;
    block->ascent = m.ascent;
    block->lineHeight = m.ascent + m.descent + m.lineGap;
    float pen = 0;
    int line = 0;
    for (size_t i = 0; i < n; i++) {
        char32_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                i++;
            block->lineWidths.push_back(pen);
            pen = 0;
            line++;
            continue;
        }
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            continue; // other control characters take no room
        const GlyphImage* g = GetGlyph(font.face, size, c, 0, font.embolden);
        if (!g)
            continue;
        block->glyphs.push_back({c, pen, line, g});
        pen += g->advance;
    }
    block->lineWidths.push_back(pen);
    return &laidOut;
}

// Moves each line by the alignment flags within a box of boxWidth x boxHeight
// whose top left is the layout space's origin.
void Align(const TextBlock& block, UINT flags, float boxWidth, float boxHeight, float* lineX, float* top)
{
    float height = block.lineHeight * static_cast<float>(block.lineWidths.size());
    *top = (flags & FW1_VCENTER) ? (boxHeight - height) / 2 : 0.0f;
    for (size_t k = 0; k < block.lineWidths.size(); k++) {
        float w = block.lineWidths[k];
        lineX[k] = (flags & FW1_CENTER) ? (boxWidth - w) / 2 : (flags & FW1_RIGHT) ? boxWidth - w : 0.0f;
    }
}

// ---- the target and the map onto it ----------------------------------------------

// px = a x + b y + e, py = c x + d y + f.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    bool Moves() const { return a == 1 && d == 1 && b == 0 && c == 0; }

    // A transform built in floats that only moves comes out a hair off; snap
    // it, so that it draws exactly as the same text placed without one.
    void Snap()
    {
        const double eps = 1e-5;
        if (std::fabs(a - 1) < eps && std::fabs(d - 1) < eps && std::fabs(b) < eps && std::fabs(c) < eps) {
            a = d = 1;
            b = c = 0;
            e = std::round(e * 4096) / 4096;
            f = std::round(f * 4096) / 4096;
        }
    }
};

struct TextTarget {
    uint32_t* texels = nullptr;
    int width = 0, height = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // pixels that may change, [x0, x1) x [y0, y1)
    Affine map;
};

// The bound target, its writable pixels and the map from layout space.
bool BindTarget(ID3D11DeviceContext* context, const FLOAT* transform, TextTarget* t)
{
    if (!context)
        return false;
    // Draws may still wait for the target: the text is queued after them,
    // or they are drawn before it is (DrawOrQueueBlock, DrawKeptText).
    GpuRenderTargetView* rtv = GpuPeekRenderTarget(context);
    bool ok = rtv && rtv->texture_ && !rtv->texture_->mapped_;
    if (ok) {
        GpuTexture* tex = rtv->texture_;
        t->texels = tex->texels_.get(); // the bound view keeps the texture alive beyond this call
        t->width = tex->Width();
        t->height = tex->Height();
    }
    if (!ok)
        return false;
    D3D11_VIEWPORT vp{0, 0, static_cast<FLOAT>(t->width), static_cast<FLOAT>(t->height), 0, 1};
    UINT count = 1;
    context->RSGetViewports(&count, &vp);
    if (count == 0)
        vp = {0, 0, static_cast<FLOAT>(t->width), static_cast<FLOAT>(t->height), 0, 1};
    auto edge = [](double v) { return static_cast<int>(std::ceil(std::clamp(v, -1.0e7, 1.0e7) - 0.5)); };
    t->x0 = std::max(0, edge(vp.TopLeftX));
    t->y0 = std::max(0, edge(vp.TopLeftY));
    t->x1 = std::min(t->width, edge(static_cast<double>(vp.TopLeftX) + vp.Width));
    t->y1 = std::min(t->height, edge(static_cast<double>(vp.TopLeftY) + vp.Height));
    if (!transform) {
        t->map = Affine{1, 0, 0, 1, vp.TopLeftX, vp.TopLeftY};
        return true;
    }
    // Clip space of the row-vector transform, then the viewport; the
    // transforms that text gets are affine, so w is read at the origin.
    const FLOAT* m = transform;
    double w = m[15];
    if (!(std::fabs(w) > 1e-12) || !std::isfinite(w))
        return false;
    double hw = vp.Width / 2.0, hh = vp.Height / 2.0;
    Affine& A = t->map;
    A.a = m[0] / w * hw;
    A.b = m[4] / w * hw;
    A.e = (m[12] / w + 1) * hw + vp.TopLeftX;
    A.c = -m[1] / w * hh;
    A.d = -m[5] / w * hh;
    A.f = (1 - m[13] / w) * hh + vp.TopLeftY;
    for (double v : {A.a, A.b, A.c, A.d, A.e, A.f})
        if (!std::isfinite(v))
            return false;
    A.Snap();
    return true;
}

void ClipTo(TextTarget& t, const FW1_RECTF* clip)
{
    if (!clip)
        return;
    const Affine& A = t.map;
    double xs[4], ys[4];
    const double cx[4] = {clip->Left, clip->Right, clip->Left, clip->Right};
    const double cy[4] = {clip->Top, clip->Top, clip->Bottom, clip->Bottom};
    for (int k = 0; k < 4; k++) {
        xs[k] = A.a * cx[k] + A.b * cy[k] + A.e;
        ys[k] = A.c * cx[k] + A.d * cy[k] + A.f;
    }
    auto lo = [](const double* v) { return std::ceil(std::clamp(*std::min_element(v, v + 4), -1.0e7, 1.0e7) - 0.5); };
    auto hi = [](const double* v) { return std::ceil(std::clamp(*std::max_element(v, v + 4), -1.0e7, 1.0e7) - 0.5); };
    t.x0 = std::max(t.x0, static_cast<int>(lo(xs)));
    t.x1 = std::min(t.x1, static_cast<int>(hi(xs)));
    t.y0 = std::max(t.y0, static_cast<int>(lo(ys)));
    t.y1 = std::min(t.y1, static_cast<int>(hi(ys)));
}

// Whether glyphs under a turning or scaling map are sampled at every pixel
// of their box, the plainest way, which the faster one must match (tests).
std::atomic<bool> g_plainGlyphs{false};

// While a text's source words are being kept (a scratch target, see
// DrawKeptText and LayerText), each pixel gets the word it would blend. The
// thread's own: the layers' keeper samples texts while frames are drawn.
thread_local bool g_keepingTextSources = false;

inline __attribute__((always_inline)) void BlendCoverage(uint32_t* dst, uint32_t colour, uint32_t coverage)
{
    uint32_t a = (coverage * (colour >> 24) + 127) / 255;
    if (a == 0)
        return;
    const uint32_t word = (colour & 0x00FFFFFFu) | (a << 24);
    if (g_keepingTextSources) {
        *dst = word;
        return;
    }
    // Straight alpha keeps text right on a transparent snapshot target too.
    *dst = OverStraightInline(word, *dst);
}

// A glyph at a whole pixel: its coverage blended in row by row.
void BlitGlyph(const TextTarget& t, const GlyphImage& g, int left, int top, uint32_t colour)
{
    int xa = std::max(left, t.x0), xb = std::min(left + g.width, t.x1);
    int ya = std::max(top, t.y0), yb = std::min(top + g.height, t.y1);
    for (int y = ya; y < yb; y++) {
        const uint8_t* src = g.coverage + static_cast<size_t>(y - top) * g.width - left;
        uint32_t* row = t.texels + static_cast<size_t>(y) * t.width;
        for (int x = xa; x < xb; x++)
            if (src[x])
                BlendCoverage(row + x, colour, src[x]);
    }
}

inline uint32_t CoverageAt(const GlyphImage& g, int x, int y)
{
    if (x < 0 || y < 0 || x >= g.width || y >= g.height)
        return 0;
    return g.coverage[static_cast<size_t>(y) * g.width + x];
}

// The glyph's box on the target under the map, widened by a pixel and cut
// to the writable pixels: [xa, xb) x [ya, yb).
struct SampleBox {
    int xa, xb, ya, yb;
};

SampleBox BoxOnTarget(const TextTarget& t, const GlyphImage& g, double gx, double gy)
{
    const Affine& A = t.map;
    double xs[4], ys[4];
    for (int k = 0; k < 4; k++) {
        double lx = gx + ((k & 1) ? g.width : 0), ly = gy + ((k & 2) ? g.height : 0);
        xs[k] = A.a * lx + A.b * ly + A.e;
        ys[k] = A.c * lx + A.d * ly + A.f;
    }
    auto bound = [](double v) { return static_cast<int>(std::floor(std::clamp(v, -1.0e7, 1.0e7))); };
    return {std::max(t.x0, bound(*std::min_element(xs, xs + 4)) - 1),
            std::min(t.x1, bound(*std::max_element(xs, xs + 4)) + 2),
            std::max(t.y0, bound(*std::min_element(ys, ys + 4)) - 1),
            std::min(t.y1, bound(*std::max_element(ys, ys + 4)) + 2)};
}

// The bilinear coverage at (u, v) of the glyph, for one target pixel; u, v
// inside (-1, width) x (-1, height).
inline uint32_t SampledCoverage(const GlyphImage& g, double u, double v)
{
    int iu = static_cast<int>(std::floor(u)), iv = static_cast<int>(std::floor(v));
    double fu = u - iu, fv = v - iv;
    double c = (CoverageAt(g, iu, iv) * (1 - fu) + CoverageAt(g, iu + 1, iv) * fu) * (1 - fv) +
               (CoverageAt(g, iu, iv + 1) * (1 - fu) + CoverageAt(g, iu + 1, iv + 1) * fu) * fv;
    return std::min<uint32_t>(static_cast<uint32_t>(c + 0.5), 255);
}

// The inverse of a map's linear part: target pixel centre -> position in
// the glyph's coverage.
struct InverseMap {
    double a, b, c, d;
};

// False for a map that flattens the glyph to a line.
inline bool Invert(const Affine& A, InverseMap* out)
{
    double det = A.a * A.d - A.b * A.c;
    if (!(std::fabs(det) > 1e-12))
        return false;
    *out = {A.d / det, -A.b / det, -A.c / det, A.a / det};
    return true;
}

// Every pixel of the glyph's box on the target, as SampleGlyph must draw them.
void SampleGlyphPlain(const TextTarget& t, const GlyphImage& g, double gx, double gy, uint32_t colour)
{
    const Affine& A = t.map;
    InverseMap inverse;
    if (g.width == 0 || g.height == 0 || !Invert(A, &inverse))
        return;
    const SampleBox box = BoxOnTarget(t, g, gx, gy);
    const auto [ia, ib, ic, id] = inverse;
    for (int y = box.ya; y < box.yb; y++) {
        uint32_t* row = t.texels + static_cast<size_t>(y) * t.width;
        for (int x = box.xa; x < box.xb; x++) {
            double px = x + 0.5 - A.e, py = y + 0.5 - A.f;
            double u = ia * px + ib * py - gx - 0.5, v = ic * px + id * py - gy - 0.5;
            if (u <= -1 || v <= -1 || u >= g.width || v >= g.height)
                continue;
            uint32_t cov = SampledCoverage(g, u, v);
            if (cov)
                BlendCoverage(row + x, colour, cov);
        }
    }
}

// Narrows [*x0, *x1) to the columns where lo < f0 + k x < hi can hold, for
// one glyph's k and bounds, row after row: a pixel to spare each way for the
// rounding of the exact values, which are still tested per pixel.
struct ColumnReach {
    double lo, hi, inverse = 0;
    bool narrows;

    ColumnReach(double k, double low, double high) : lo(low), hi(high), narrows(std::fabs(k) > 1e-6)
    {
        if (narrows)
            inverse = 1 / k;
    }

    __attribute__((always_inline)) void Narrow(double f0, int* x0, int* x1) const
    {
        if (!narrows)
            return; // (nearly) the same along the row: the per-pixel test decides
        double a = (lo - f0) * inverse, b = (hi - f0) * inverse;
        if (a > b)
            std::swap(a, b);
        if (!std::isfinite(a) || !std::isfinite(b))
            return;
        const double from = std::floor(a) - 1, to = std::ceil(b) + 2;
        if (from > *x0)
            *x0 = from >= *x1 ? *x1 : static_cast<int>(from);
        if (to < *x1)
            *x1 = to <= *x0 ? *x0 : static_cast<int>(to);
    }
};

// BlendCoverage of two neighbouring pixels (coverage 0 leaves a pixel as it
// is) in one go, when both are opaque: Over then, with the same integer
// steps per channel (OverInline), so the same words. False, touching
// nothing, when either is not opaque or source words are being kept.
inline bool BlendOpaquePair(uint32_t* dst, uint32_t colour, uint32_t left, uint32_t right)
{
    uint64_t pair;
    std::memcpy(&pair, dst, sizeof pair);
    if ((pair & 0xFF000000FF000000u) != 0xFF000000FF000000u || g_keepingTextSources)
        return false;
    const uint32_t alpha = colour >> 24;
    const uint32_t a0 = (left * alpha + 127) / 255, a1 = (right * alpha + 127) / 255;
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), zero);
    // The source's alpha lane counts as 255, so the target's stays opaque.
    const __m128i s = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour | 0xFF000000u)), zero);
    const __m128i a = _mm_set_epi16(a1, a1, a1, a1, a0, a0, a0, a0);
    const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
    // Each lane at most 255 * 255, then rounded as Div255Lanes rounds.
    const __m128i t = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, ia)), _mm_set1_epi16(128));
    const __m128i r = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(r, r));
    return true;
}

// A glyph's coverage with a border of zero coverage two pixels wide all
// round, row after row (pitch width + 4): the four taps of any pixel the
// sampler looks up, (iu, iv) to (iu + 1, iv + 1) with iu in [-2, width] and
// iv in [-2, height], are read without a test of the glyph's bounds, and
// those of a pixel outside (-1, width) x (-1, height) are all empty once iu
// and iv are held to those ranges. Then the same cells' four taps each,
// c00 c10 c01 c11 a byte each from the lowest: one word for a pixel of the
// wide lanes.
struct PaddedCoverage {
    const uint8_t* glyph;  // the glyph's own (0, 0)
    const uint32_t* quads; // its four taps, at the same offsets
    int pitch;
};

constexpr int kCoverageBorder = 2;

size_t PaddedCells(const GlyphImage& g)
{
    return static_cast<size_t>(g.width + 2 * kCoverageBorder) * static_cast<size_t>(g.height + 2 * kCoverageBorder);
}

// Where the words of the four taps start: after the bytes, at a word.
size_t QuadsOffset(const GlyphImage& g)
{
    return (PaddedCells(g) + 3) & ~size_t{3};
}

size_t PaddedBytes(const GlyphImage& g)
{
    return QuadsOffset(g) + 4 * PaddedCells(g);
}

// g's padded coverage that starts at bytes (aligned to a word).
PaddedCoverage PaddedAt(const GlyphImage& g, const uint8_t* bytes)
{
    const int pitch = g.width + 2 * kCoverageBorder;
    const size_t origin = static_cast<size_t>(kCoverageBorder) * pitch + kCoverageBorder;
    return {bytes + origin, reinterpret_cast<const uint32_t*>(bytes + QuadsOffset(g)) + origin, pitch};
}

// Writes g's padded coverage into out (PaddedBytes of it, aligned to a word).
PaddedCoverage PadCoverage(const GlyphImage& g, uint8_t* out)
{
    std::memset(out, 0, PaddedBytes(g));
    const PaddedCoverage c = PaddedAt(g, out);
    uint8_t* origin = out + (c.glyph - out);
    for (int y = 0; y < g.height; y++)
        std::memcpy(origin + static_cast<size_t>(y) * c.pitch, g.coverage + static_cast<size_t>(y) * g.width,
                    static_cast<size_t>(g.width));
    // The cells a tap word starts at: all but the last row and column.
    uint8_t* quads = out + QuadsOffset(g);
    const int rows = g.height + 2 * kCoverageBorder;
    for (int r = 0; r + 1 < rows; r++)
        for (int k = 0; k + 1 < c.pitch; k++) {
            const uint8_t* at = out + static_cast<size_t>(r) * c.pitch + k;
            const uint32_t word = at[0] | at[1] << 8 | at[c.pitch] << 16 | static_cast<uint32_t>(at[c.pitch + 1]) << 24;
            std::memcpy(quads + 4 * (static_cast<size_t>(r) * c.pitch + k), &word, sizeof word);
        }
    return c;
}

// What SampleRowPairs needs of a glyph's draw, in both lanes.
struct SampleLanes {
    __m128d ia, ic, ae, gx, gy, w, h;
    SampleLanes(double ia_, double ic_, double ae_, double gx_, double gy_, int w_, int h_)
        : ia(_mm_set1_pd(ia_)), ic(_mm_set1_pd(ic_)), ae(_mm_set1_pd(ae_)), gx(_mm_set1_pd(gx_)),
          gy(_mm_set1_pd(gy_)), w(_mm_set1_pd(w_)), h(_mm_set1_pd(h_))
    {
    }
};

// floor(v) of each lane whose v lies in (-1, 2^31), as a double.
inline __m128d FloorLanes(__m128d v)
{
    const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v));
    return _mm_sub_pd(t, _mm_and_pd(_mm_cmpgt_pd(t, v), _mm_set1_pd(1.0)));
}

// The two taps of a row, (iu, iv) and (iu + 1, iv), in one word.
inline uint32_t RowTaps(const uint8_t* at)
{
    uint16_t pair;
    std::memcpy(&pair, at, sizeof pair);
    return pair;
}

// Pixels [xa, xb) of a target row two at a time, each lane with the double
// operations of SampleGlyphPlain's pixel in the same order, so the same
// values; returns the column the caller goes on from (one odd pixel may be
// left). A pair whose eight taps are all empty (coverage 0, no blend) is
// passed over.
int SampleRowPairs(const PaddedCoverage& g, const SampleLanes& k, double ubase, double vbase, uint32_t* row, int xa,
                   int xb, uint32_t colour)
{
    const __m128d half = _mm_set1_pd(0.5), one = _mm_set1_pd(1.0), minusOne = _mm_set1_pd(-1.0);
    const __m128d ub = _mm_set1_pd(ubase), vb = _mm_set1_pd(vbase);
    const __m128i zero = _mm_setzero_si128();
    const int pitch = g.pitch;
    int x = xa;
    for (; x + 1 < xb; x += 2) {
        const __m128d px = _mm_sub_pd(_mm_add_pd(_mm_set_pd(x + 1, x), half), k.ae);
        const __m128d u = _mm_sub_pd(_mm_sub_pd(_mm_add_pd(_mm_mul_pd(k.ia, px), ub), k.gx), half);
        const __m128d v = _mm_sub_pd(_mm_sub_pd(_mm_add_pd(_mm_mul_pd(k.ic, px), vb), k.gy), half);
        const int inside = _mm_movemask_pd(_mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(u, minusOne), _mm_cmpgt_pd(v, minusOne)),
                                                      _mm_and_pd(_mm_cmplt_pd(u, k.w), _mm_cmplt_pd(v, k.h))));
        if (inside == 0)
            continue;
        const __m128d fu0 = FloorLanes(u), fv0 = FloorLanes(v);
        // Each lane's first tap: iv pitch + iu (a lane outside reads nothing).
        const __m128i iu = _mm_cvttpd_epi32(fu0), iv = _mm_cvttpd_epi32(fv0);
        const int atA = _mm_cvtsi128_si32(iv) * pitch + _mm_cvtsi128_si32(iu);
        const int atB = _mm_cvtsi128_si32(_mm_srli_si128(iv, 4)) * pitch + _mm_cvtsi128_si32(_mm_srli_si128(iu, 4));
        uint32_t a = 0, b = 0;
        if (inside & 1)
            a = RowTaps(g.glyph + atA) | RowTaps(g.glyph + atA + pitch) << 16;
        if (inside & 2)
            b = RowTaps(g.glyph + atB) | RowTaps(g.glyph + atB + pitch) << 16;
        if ((a | b) == 0)
            continue;
        // Bytes c00 c10 c01 c11 of a, then of b, to the lanes' pairs of each tap.
        const __m128i bytes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(a)), zero);
        const __m128i ta = _mm_unpacklo_epi16(bytes, zero); // a00 a10 a01 a11
        const __m128i tb = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(b)), zero), zero);
        const __m128i first = _mm_unpacklo_epi32(ta, tb);  // a00 b00 a10 b10
        const __m128i second = _mm_unpackhi_epi32(ta, tb); // a01 b01 a11 b11
        const __m128d c00 = _mm_cvtepi32_pd(first), c10 = _mm_cvtepi32_pd(_mm_srli_si128(first, 8));
        const __m128d c01 = _mm_cvtepi32_pd(second), c11 = _mm_cvtepi32_pd(_mm_srli_si128(second, 8));
        const __m128d fu = _mm_sub_pd(u, fu0), fv = _mm_sub_pd(v, fv0);
        const __m128d restU = _mm_sub_pd(one, fu), restV = _mm_sub_pd(one, fv);
        const __m128d top = _mm_add_pd(_mm_mul_pd(c00, restU), _mm_mul_pd(c10, fu));
        const __m128d bottom = _mm_add_pd(_mm_mul_pd(c01, restU), _mm_mul_pd(c11, fu));
        const __m128d c = _mm_add_pd(_mm_mul_pd(top, restV), _mm_mul_pd(bottom, fv));
        const __m128i cov = _mm_cvttpd_epi32(_mm_add_pd(c, half));
        const uint32_t left = std::min<uint32_t>(static_cast<uint32_t>(_mm_cvtsi128_si32(cov)), 255);
        const uint32_t right =
            std::min<uint32_t>(static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(cov, 4))), 255);
        if (BlendOpaquePair(row + x, colour, left, right))
            continue;
        if (left)
            BlendCoverage(row + x, colour, left);
        if (right)
            BlendCoverage(row + x + 1, colour, right);
    }
    return x;
}

// Whether turned glyphs are sampled four pixels a step in 256-bit lanes:
// on processors that have them (AVX2), unless tests turn it off.
const bool kWideGlyphLanes = __builtin_cpu_supports("avx2");
std::atomic<bool> g_wideGlyphs{true};

// Lane k of each 32-bit mask all ones where bit k of the index is set.
alignas(16) constexpr int32_t kLaneMasks[16][4] = {
    {0, 0, 0, 0},   {-1, 0, 0, 0},   {0, -1, 0, 0},   {-1, -1, 0, 0},   {0, 0, -1, 0},   {-1, 0, -1, 0},
    {0, -1, -1, 0}, {-1, -1, -1, 0}, {0, 0, 0, -1},   {-1, 0, 0, -1},   {0, -1, 0, -1},  {-1, -1, 0, -1},
    {0, 0, -1, -1}, {-1, 0, -1, -1}, {0, -1, -1, -1}, {-1, -1, -1, -1}};

// What SampleGlyph works out of a glyph's draw before its rows.
struct GlyphSampling {
    const TextTarget& t;
    PaddedCoverage c;
    InverseMap inverse;
    SampleBox box;
    double gx, gy;
    int w, h;
    uint32_t colour;
    ColumnReach alongU, alongV;

    // Narrows [*xa, *xb) to the columns of row y that can map into the
    // glyph; ubase and vbase are the row's part of u and v.
    __attribute__((always_inline)) void Row(int y, double* ubase, double* vbase, int* xa, int* xb) const
    {
        const Affine& A = t.map;
        const double py = y + 0.5 - A.f;
        *ubase = inverse.b * py;
        *vbase = inverse.d * py;
        // u and v along the row, about: from pixel x's centre x + 0.5.
        *xa = box.xa;
        *xb = box.xb;
        alongU.Narrow(inverse.a * (0.5 - A.e) + *ubase - gx - 0.5, xa, xb);
        alongV.Narrow(inverse.c * (0.5 - A.e) + *vbase - gy - 0.5, xa, xb);
    }
};

// The columns of a glyph's rows the wide lanes go over: where u can lie in
// (-1, width) and v in (-1, height), outside which a pixel's coverage is 0.
// Along a row both are linear in the column, and the bounds of the columns
// linear in the row, so they are found for every row at once, widened by
// half a pixel (and more for far-off maps) each way: far beyond the rounding
// of the exact values. A column let through that maps outside the glyph only
// reads its empty border, so the reach decides how many steps a row takes,
// never a pixel.
struct RowReach {
    // Lowest column by u, by v, then highest by u, by v: first + perRow y,
    // each widened already.
    double first[4], perRow[4];

    explicit RowReach(const GlyphSampling& s)
    {
        const Affine& A = s.t.map;
        const double along[2] = {s.inverse.a, s.inverse.c}, across[2] = {s.inverse.b, s.inverse.d};
        const double origin[2] = {s.gx, s.gy}, end[2] = {static_cast<double>(s.w), static_cast<double>(s.h)};
        // The magnitude the exact values' rounding scales with.
        const double size = 1 + std::fabs(A.e) + std::fabs(A.f) + std::fabs(s.gx) + std::fabs(s.gy) +
                            std::abs(s.box.xa) + std::abs(s.box.xb) + std::abs(s.box.ya) + std::abs(s.box.yb);
        for (int axis = 0; axis < 2; axis++) {
            const double k = along[axis];
            if (!(std::fabs(k) > 1e-6)) {
                // (Nearly) the same along a row: every column of the box.
                first[axis] = -1e9, first[axis + 2] = 1e9;
                perRow[axis] = perRow[axis + 2] = 0;
                continue;
            }
            // The value at column x of row y is about c + k x + across y.
            const double c = k * (0.5 - A.e) + across[axis] * (0.5 - A.f) - origin[axis] - 0.5;
            const double lo = (-1 - c) / k, hi = (end[axis] - c) / k;
            const double margin = 0.5 + 1e-9 * size / std::fabs(k);
            first[axis] = std::min(lo, hi) - margin, first[axis + 2] = std::max(lo, hi) + margin;
            perRow[axis] = perRow[axis + 2] = -across[axis] / k;
        }
    }
};

// The alpha of each lane's coverage in a colour of that alpha, as
// BlendCoverage finds it, with a / 255 as n 0x8081 >> 23 (the same for every
// n below 65536); kSolid for alpha 255, where it is the coverage itself.
template <bool kSolid>
__attribute__((target("avx2"), always_inline)) inline __m128i WideAlpha(__m128i cov, __m128i alpha)
{
    if (kSolid)
        return cov; // (cov 255 + 127) / 255
    const __m128i n = _mm_add_epi32(_mm_mullo_epi32(cov, alpha), _mm_set1_epi32(127));
    return _mm_srli_epi32(_mm_mullo_epi32(n, _mm_set1_epi32(0x8081)), 23);
}

// The rows of a glyph as SampleGlyph samples them, four pixels a step in
// 256-bit lanes, each row's last step masked to its end; each lane with the
// same double operations in the same order (no fused multiply-adds), so the
// same values. Each column's part of u and v (ia px and ic px) is worked
// out once for the glyph. A lane's taps are held to the coverage's
// border, so a pixel that maps outside the glyph reads empty taps, coverage
// 0, and is left as it is, as SampleGlyphPlain leaves it. Where a step's
// pixels are all opaque, they are blended as BlendOpaquePair blends; with
// kKeep (source words being kept) the words are written as BlendCoverage
// writes them. kSolid for a colour of alpha 255.
template <bool kKeep, bool kSolid>
__attribute__((target("avx2"))) void SampleGlyphWide(const GlyphSampling& s)
{
    const PaddedCoverage& g = s.c;
    const SampleBox& box = s.box;
    const Affine& A = s.t.map;
    const uint32_t colour = s.colour;
    const __m256d half = _mm256_set1_pd(0.5), one = _mm256_set1_pd(1.0);
    const __m256d u0 = _mm256_set1_pd(s.gx), v0 = _mm256_set1_pd(s.gy);
    // ia px and ic px of every column a step can reach: the box's and three past it.
    const int reach = (box.xb - box.xa + 3 + 3) & ~3;
    static thread_local std::vector<double> columns;
    if (columns.size() < 2 * static_cast<size_t>(reach))
        columns.resize(2 * static_cast<size_t>(reach));
    double* const alongU = columns.data();
    double* const alongV = alongU + reach;
    {
        const __m256d ia = _mm256_set1_pd(s.inverse.a), ic = _mm256_set1_pd(s.inverse.c), e = _mm256_set1_pd(A.e);
        const __m256d steps = _mm256_set_pd(3, 2, 1, 0);
        for (int i = 0; i < reach; i += 4) {
            const __m256d px = _mm256_sub_pd(_mm256_add_pd(_mm256_add_pd(_mm256_set1_pd(box.xa + i), steps), half), e);
            _mm256_storeu_pd(alongU + i, _mm256_mul_pd(ia, px));
            _mm256_storeu_pd(alongV + i, _mm256_mul_pd(ic, px));
        }
    }
    const RowReach rows(s);
    const __m256d reachFirst = _mm256_loadu_pd(rows.first), reachPerRow = _mm256_loadu_pd(rows.perRow);
    const __m256d past = _mm256_set_pd(1, 1, 0, 0), far = _mm256_set1_pd(1e9);
    const __m128i pitch = _mm_set1_epi32(g.pitch), byte = _mm_set1_epi32(0xFF);
    const __m128i border = _mm_set1_epi32(-kCoverageBorder);
    const __m128i right = _mm_set1_epi32(s.w), bottomRow = _mm_set1_epi32(s.h);
    const int* quads = reinterpret_cast<const int*>(g.quads);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(colour >> 24));
    const __m256i source = _mm256_cvtepu8_epi16(_mm_set1_epi32(static_cast<int>(colour | 0xFF000000u)));
    const __m128i spread = _mm_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    const __m128i colourBits = _mm_set1_epi32(0x00FFFFFF), allOnes = _mm_set1_epi32(-1);
    for (int y = box.ya; y < box.yb; y++) {
        const __m256d bounds = _mm256_add_pd(reachFirst, _mm256_mul_pd(reachPerRow, _mm256_set1_pd(y)));
        const __m128i cols = _mm256_cvttpd_epi32(
            _mm256_add_pd(_mm256_floor_pd(_mm256_min_pd(_mm256_max_pd(bounds, -far), far)), past));
        const int xa = std::max({box.xa, _mm_cvtsi128_si32(cols), _mm_extract_epi32(cols, 1)});
        const int xb = std::min({box.xb, _mm_extract_epi32(cols, 2), _mm_extract_epi32(cols, 3)});
        if (xa >= xb)
            continue;
        const double py = y + 0.5 - A.f;
        const __m256d ub = _mm256_set1_pd(s.inverse.b * py), vb = _mm256_set1_pd(s.inverse.d * py);
        uint32_t* row = s.t.texels + static_cast<size_t>(y) * s.t.width;
        for (int x = xa; x < xb; x += 4) {
            const int i = x - box.xa;
            const __m256d u = _mm256_sub_pd(_mm256_sub_pd(_mm256_add_pd(_mm256_loadu_pd(alongU + i), ub), u0), half);
            const __m256d v = _mm256_sub_pd(_mm256_sub_pd(_mm256_add_pd(_mm256_loadu_pd(alongV + i), vb), v0), half);
            const __m256d fu0 = _mm256_floor_pd(u), fv0 = _mm256_floor_pd(v);
            // Each lane's first tap, iv pitch + iu, held to the border.
            const __m128i iu = _mm_min_epi32(_mm_max_epi32(_mm256_cvttpd_epi32(fu0), border), right);
            const __m128i iv = _mm_min_epi32(_mm_max_epi32(_mm256_cvttpd_epi32(fv0), border), bottomRow);
            const __m128i at = _mm_add_epi32(_mm_mullo_epi32(iv, pitch), iu);
            // c00 c10 c01 c11, a byte each.
            const __m128i taps = _mm_i32gather_epi32(quads, at, 4);
            if (_mm_testz_si128(taps, taps))
                continue;
            const __m256d c00 = _mm256_cvtepi32_pd(_mm_and_si128(taps, byte));
            const __m256d c10 = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(taps, 8), byte));
            const __m256d c01 = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(taps, 16), byte));
            const __m256d c11 = _mm256_cvtepi32_pd(_mm_srli_epi32(taps, 24));
            const __m256d fu = _mm256_sub_pd(u, fu0), fv = _mm256_sub_pd(v, fv0);
            const __m256d restU = _mm256_sub_pd(one, fu), restV = _mm256_sub_pd(one, fv);
            const __m256d upper = _mm256_add_pd(_mm256_mul_pd(c00, restU), _mm256_mul_pd(c10, fu));
            const __m256d lower = _mm256_add_pd(_mm256_mul_pd(c01, restU), _mm256_mul_pd(c11, fu));
            const __m256d c = _mm256_add_pd(_mm256_mul_pd(upper, restV), _mm256_mul_pd(lower, fv));
            const __m128i cov = _mm_min_epu32(_mm256_cvttpd_epi32(_mm256_add_pd(c, half)), byte);
            const __m128i a32 = WideAlpha<kSolid>(cov, alpha);
            // The row's pixels of the step: a lane past its end is neither read
            // nor written.
            const int left = xb - x;
            const __m128i mine =
                left >= 4 ? allOnes : _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneMasks[(1 << left) - 1]));
            int* at4 = reinterpret_cast<int*>(row + x);
            if (kKeep) {
                // Every pixel of alpha above 0 gets its source word.
                const __m128i blended = _mm_andnot_si128(_mm_cmpeq_epi32(a32, _mm_setzero_si128()), mine);
                const __m128i words = _mm_or_si128(_mm_set1_epi32(static_cast<int>(colour & 0x00FFFFFFu)),
                                                   _mm_slli_epi32(a32, 24));
                _mm_maskstore_epi32(at4, blended, words);
                continue;
            }
            const __m128i d = _mm_maskload_epi32(at4, mine);
            if (_mm_test_all_ones(_mm_or_si128(_mm_or_si128(d, colourBits), _mm_xor_si128(mine, allOnes)))) {
                const __m256i a = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(a32, spread));
                const __m256i ra = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
                const __m256i t = _mm256_add_epi16(
                    _mm256_add_epi16(_mm256_mullo_epi16(source, a), _mm256_mullo_epi16(_mm256_cvtepu8_epi16(d), ra)),
                    _mm256_set1_epi16(128));
                const __m256i r = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
                const __m128i words = _mm_packus_epi16(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
                _mm_maskstore_epi32(at4, mine, words);
                continue;
            }
            alignas(16) uint32_t each[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(each), cov);
            for (int k = 0; k < std::min(left, 4); k++)
                if (each[k])
                    BlendCoverage(row + x + k, colour, each[k]);
        }
    }
}

// A glyph under a turning or scaling map: every target pixel whose centre
// maps into (-1, width) x (-1, height) of its coverage looks the coverage up
// bilinearly through the inverse map. Each row goes only over the columns
// that can map there, and a pixel whose four taps are all empty (coverage 0,
// no blend) is passed over; the values of the others are computed as
// SampleGlyphPlain computes them, so the pixels are the same. padded is g's
// coverage with its border (PadCoverage), or null to pad it here; box is the
// glyph's BoxOnTarget on t.
void SampleGlyph(const TextTarget& t, const GlyphImage& g, const uint8_t* padded, double gx, double gy,
                 uint32_t colour, const SampleBox& box)
{
    if (g_plainGlyphs.load(std::memory_order_relaxed)) {
        SampleGlyphPlain(t, g, gx, gy, colour);
        return;
    }
    const Affine& A = t.map;
    InverseMap inverse;
    if (g.width == 0 || g.height == 0 || !Invert(A, &inverse))
        return;
    if (box.xa >= box.xb || box.ya >= box.yb)
        return;
    PaddedCoverage c{};
    if (padded) {
        c = PaddedAt(g, padded);
    } else {
        static thread_local std::vector<uint8_t> scratch;
        scratch.resize(PaddedBytes(g));
        c = PadCoverage(g, scratch.data());
    }
    const int w = g.width, h = g.height;
    const GlyphSampling s{t, c, inverse, box, gx, gy, w, h, colour, ColumnReach(inverse.a, -1, w),
                          ColumnReach(inverse.c, -1, h)};
    if (kWideGlyphLanes && g_wideGlyphs.load(std::memory_order_relaxed)) {
        const bool solid = (colour >> 24) == 255;
        if (g_keepingTextSources)
            solid ? SampleGlyphWide<true, true>(s) : SampleGlyphWide<true, false>(s);
        else
            solid ? SampleGlyphWide<false, true>(s) : SampleGlyphWide<false, false>(s);
        return;
    }
    const auto [ia, ib, ic, id] = inverse;
    const SampleLanes lanes(ia, ic, A.e, gx, gy, w, h);
    for (int y = box.ya; y < box.yb; y++) {
        double ubase, vbase;
        int xa, xb;
        s.Row(y, &ubase, &vbase, &xa, &xb);
        uint32_t* row = t.texels + static_cast<size_t>(y) * t.width;
        int x = SampleRowPairs(c, lanes, ubase, vbase, row, xa, xb, colour);
        for (; x < xb; x++) {
            const double px = x + 0.5 - A.e;
            const double u = ia * px + ubase - gx - 0.5, v = ic * px + vbase - gy - 0.5;
            if (u <= -1 || v <= -1 || u >= w || v >= h)
                continue;
            const int iu = static_cast<int>(std::floor(u)), iv = static_cast<int>(std::floor(v));
            const uint8_t* at = c.glyph + iv * c.pitch + iu;
            const uint32_t c00 = at[0], c10 = at[1], c01 = at[c.pitch], c11 = at[c.pitch + 1];
            if ((c00 | c10 | c01 | c11) == 0)
                continue;
            const double fu = u - iu, fv = v - iv;
            const double cv = (c00 * (1 - fu) + c10 * fu) * (1 - fv) + (c01 * (1 - fu) + c11 * fu) * fv;
            const uint32_t cov = std::min<uint32_t>(static_cast<uint32_t>(cv + 0.5), 255);
            if (cov)
                BlendCoverage(row + x, colour, cov);
        }
    }
}

// A glyph of a laid-out block as it goes onto the target: at a whole pixel
// (blit, its top left at left, top) or sampled under a turning or scaling
// map (its top left at gx, gy of layout space).
struct GlyphOnTarget {
    const GlyphImage* g;
    bool blit;
    int left, top;
    double gx, gy;
    const uint8_t* padded = nullptr; // g's coverage with its border, when kept (see SampleGlyph)
    bool boxed = false;              // a sampled glyph's BoxOnTarget on the target it was placed for, in box
    SampleBox box{};
};

// The glyphs of a laid-out block whose layout box (boxWidth x boxHeight)
// has its top left at (originX, originY) of layout space, in drawing order.
void PlaceBlock(const TextTarget& t, const ResolvedFont& font, float size, const TextBlock& block, UINT flags,
                float originX, float originY, float boxWidth, float boxHeight, std::vector<GlyphOnTarget>* out)
{
    static std::vector<float> lineX; // GUI thread
    lineX.resize(block.lineWidths.size());
    float top;
    Align(block, flags, boxWidth, boxHeight, lineX.data(), &top);
    const Affine& A = t.map;
    bool moves = A.Moves();
    for (const PlacedGlyph& p : block.glyphs) {
        double penX = originX + lineX[p.line] + p.x;
        double baseline = originY + top + block.ascent + block.lineHeight * p.line;
        if (moves) {
            double x = penX + A.e, y = baseline + A.f;
            double whole = std::floor(x);
            int sub = static_cast<int>(std::lround((x - whole) * 4));
            if (sub == 4) {
                whole += 1;
                sub = 0;
            }
            const GlyphImage* g = GetGlyph(font.face, size, p.codePoint, sub, font.embolden);
            if (g && g->width > 0 && std::fabs(whole) < 1e7 && std::fabs(y) < 1e7)
                out->push_back({g, true, static_cast<int>(whole) + g->left, static_cast<int>(std::lround(y)) - g->top,
                                0, 0});
        } else {
            const GlyphImage* g = p.upright;
            out->push_back({g, false, 0, 0, penX + g->left, baseline - g->top});
        }
    }
}

// One placed glyph onto t. With keep, t is a scratch surface of the text's
// source words, taken into keep.
void DrawPlaced(const TextTarget& t, const GlyphOnTarget& p, uint32_t colour, KeptSources* keep)
{
    const GlyphImage& g = *p.g;
    if (p.blit) {
        BlitGlyph(t, g, p.left, p.top, colour);
        if (keep)
            TakeScratchRows(t.texels, t.width, std::max(p.left, t.x0), std::max(p.top, t.y0),
                            std::min(p.left + g.width, t.x1), std::min(p.top + g.height, t.y1), keep);
        return;
    }
    // t may be a band of the rows of the target the glyph was placed for.
    const SampleBox full = p.boxed ? p.box : BoxOnTarget(t, g, p.gx, p.gy);
    const SampleBox b{std::max(full.xa, t.x0), std::min(full.xb, t.x1), std::max(full.ya, t.y0),
                      std::min(full.yb, t.y1)};
    SampleGlyph(t, g, p.padded, p.gx, p.gy, colour, b);
    if (keep && g.width > 0 && g.height > 0)
        TakeScratchRows(t.texels, t.width, b.xa, b.ya, b.xb, b.yb, keep);
}

// Draws a laid-out block whose layout box (boxWidth x boxHeight) has its top
// left at (originX, originY) of layout space. With keep, the target is a
// scratch surface of the text's source words, taken glyph by glyph into keep.
void DrawBlock(TextTarget& t, const ResolvedFont& font, float size, const TextBlock& block, UINT flags, float originX,
               float originY, float boxWidth, float boxHeight, uint32_t colour, KeptSources* keep = nullptr)
{
    if ((colour >> 24) == 0 || t.x0 >= t.x1 || t.y0 >= t.y1)
        return;
    static std::vector<GlyphOnTarget> placed; // GUI thread
    placed.clear();
    PlaceBlock(t, font, size, block, flags, originX, originY, boxWidth, boxHeight, &placed);
    for (const GlyphOnTarget& p : placed)
        DrawPlaced(t, p, colour, keep);
}

// Placed glyphs whose images are kept (KeptGlyph): they are drawn after the
// glyph cache may have changed.
class CopiedGlyphs {
public:
    explicit CopiedGlyphs(const std::vector<GlyphOnTarget>& placed) : placed_(placed), set_(g_keptGlyphs)
    {
        for (GlyphOnTarget& p : placed_) {
            const KeptGlyph& k = Keep(*p.g);
            p.g = &k.image;
            p.padded = p.blit ? nullptr : k.padded;
        }
    }
    CopiedGlyphs(const CopiedGlyphs&) = delete;
    CopiedGlyphs& operator=(const CopiedGlyphs&) = delete;
    const std::vector<GlyphOnTarget>& Placed() const { return placed_; }
    std::vector<GlyphOnTarget>& Placed() { return placed_; }

private:
    const KeptGlyph& Keep(const GlyphImage& g)
    {
        std::unique_ptr<KeptGlyph>& k = set_->glyphs[&g];
        if (k)
            return *k;
        k = std::make_unique<KeptGlyph>();
        k->image = g;
        const size_t n = static_cast<size_t>(g.width) * static_cast<size_t>(g.height);
        if (n > 0) {
            // The padded coverage first, where its words are aligned.
            const size_t padded = PaddedBytes(g);
            k->bytes.resize(padded + n);
            PadCoverage(g, k->bytes.data());
            std::memcpy(k->bytes.data() + padded, g.coverage, n);
            k->image.coverage = k->bytes.data() + padded;
            k->padded = k->bytes.data();
        }
        return *k;
    }

    std::vector<GlyphOnTarget> placed_;
    std::shared_ptr<KeptGlyphSet> set_;
};

// A block's glyphs waiting among the draws for the target, drawn a band of
// rows at a time, each row as DrawBlock draws it.
class QueuedText final : public RasterRowDraw {
public:
    QueuedText(const TextTarget& t, uint32_t colour, const std::vector<GlyphOnTarget>& placed)
        : t_(t), colour_(colour), glyphs_(placed)
    {
        row0 = col0 = INT32_MAX;
        row1 = col1 = INT32_MIN;
        for (GlyphOnTarget& p : glyphs_.Placed()) {
            const GlyphImage& g = *p.g;
            int ya = 0, yb = 0, xa = 0, xb = 0;
            if (p.blit) {
                xa = std::max(p.left, t.x0), xb = std::min(p.left + g.width, t.x1);
                ya = std::max(p.top, t.y0), yb = std::min(p.top + g.height, t.y1);
            } else {
                // Kept for the bands, which draw it row by row.
                p.box = BoxOnTarget(t, g, p.gx, p.gy);
                p.boxed = true;
                xa = p.box.xa, xb = p.box.xb, ya = p.box.ya, yb = p.box.yb;
            }
            if (xa < xb && ya < yb) {
                row0 = std::min(row0, ya);
                row1 = std::max(row1, yb);
                col0 = std::min(col0, xa);
                col1 = std::max(col1, xb);
                pixels += static_cast<double>(xb - xa) * (yb - ya);
            }
        }
        if (row0 >= row1)
            row0 = row1 = col0 = col1 = 0;
    }

    void Rows(const RasterSurface&, int y0, int y1) const override
    {
        TextTarget band = t_;
        band.y0 = std::max(t_.y0, y0);
        band.y1 = std::min(t_.y1, y1);
        if (band.y0 >= band.y1)
            return;
        for (const GlyphOnTarget& p : glyphs_.Placed())
            DrawPlaced(band, p, colour_, nullptr);
    }

private:
    TextTarget t_;
    uint32_t colour_;
    CopiedGlyphs glyphs_;
};

// A text of a layer being kept, laid out on the frame's thread onto the
// keeper's scratch surface (t without texels) and sampled by the keeper,
// glyph by glyph, as DrawBlock samples it.
class LayerText final : public GpuKeptLayer::Text {
public:
    LayerText(const TextTarget& t, uint32_t colour, const std::vector<GlyphOnTarget>& placed)
        : t_(t), colour_(colour), glyphs_(placed)
    {
    }

    void Take(uint32_t* scratch, int width, int height, KeptSources* out) const override
    {
        TextTarget t = t_;
        if (width != t.width || height != t.height)
            return;
        t.texels = scratch;
        g_keepingTextSources = true;
        for (const GlyphOnTarget& p : glyphs_.Placed())
            DrawPlaced(t, p, colour_, out);
        g_keepingTextSources = false;
    }

private:
    TextTarget t_;
    uint32_t colour_;
    CopiedGlyphs glyphs_;
};

// Draws a laid-out block, or queues it among the draws waiting for the
// context's bound target (t is that target's); draws wait no longer then.
void DrawOrQueueBlock(ID3D11DeviceContext* context, TextTarget& t, const ResolvedFont& font, float size,
                      const TextBlock& block, UINT flags, float originX, float originY, float boxWidth, float boxHeight,
                      uint32_t colour)
{
    if ((colour >> 24) == 0 || t.x0 >= t.x1 || t.y0 >= t.y1)
        return;
    static std::vector<GlyphOnTarget> placed; // GUI thread
    placed.clear();
    PlaceBlock(t, font, size, block, flags, originX, originY, boxWidth, boxHeight, &placed);
    if (placed.empty())
        return;
    if (context && GpuQueueRowDraw(context, std::make_unique<QueuedText>(t, colour, placed)))
        return;
    if (context)
        context->Flush();
    GpuNoteDirectWrite(context, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    for (const GlyphOnTarget& p : placed)
        DrawPlaced(t, p, colour, nullptr);
}

// Texts drawn again the same way, at the same place on a target of the same
// size, blend the source words kept the second time instead of being laid
// out and their glyphs' coverage blended again: the same words blended the
// same way. GUI thread.
// Never destroyed: texts queued among a target's draws may let go of it
// as the renderer goes, after the statics.
SourceMemo& g_textMemo = *new SourceMemo;

// Remembered texts' words waiting among the draws for a target: the memo
// keeps their entries while any wait. GUI thread.
int g_heldTexts = 0;

class QueuedKeptText final : public RasterRowDraw {
public:
    QueuedKeptText(const KeptSources& kept, const std::string& key, int x0, int y0, int x1, int y1)
        : kept_(kept), key_(key)
    {
        row0 = y0;
        row1 = y1;
        col0 = x0;
        col1 = x1;
        pixels = static_cast<double>(kept.words.size());
        g_heldTexts++;
        g_textMemo.Hold();
    }
    ~QueuedKeptText() override
    {
        if (--g_heldTexts == 0)
            g_textMemo.Release();
    }
    QueuedKeptText(const QueuedKeptText&) = delete;
    QueuedKeptText& operator=(const QueuedKeptText&) = delete;

    // Every segment is text's, blended straight.
    void Rows(const RasterSurface& target, int y0, int y1) const override { BlendKeptRows(kept_, target, y0, y1); }
    // The memo's key of the text: its words follow from it alone.
    const std::string* Key() const override { return &key_; }

private:
    const KeptSources& kept_;
    std::string key_;
};

// What makes a text's source words: the font, size, text, flags, layout
// box, colour, the map onto the target and its writable pixels.
struct TextDraw {
    const ResolvedFont* font;
    float size;
    const WCHAR* text;
    size_t length;
    UINT flags;
    float originX, originY, boxWidth, boxHeight;
    uint32_t colour;
};

template <class T>
void AddKeyBytes(std::string& key, const T& value)
{
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Lays the text out and draws it, or blends its kept words.
void DrawKeptText(ID3D11DeviceContext* context, TextTarget& t, const TextDraw& d)
{
    // Laid out once, when first needed.
    const LaidOutText* laidOut = nullptr;
    bool tried = false;
    auto layOut = [&]() -> bool {
        if (!tried) {
            tried = true;
            laidOut = LayOut(*d.font, d.size, d.text, d.length);
        }
        return laidOut != nullptr;
    };
    // A layer kept beyond the target's edges takes the text too, over the
    // target's clip widened by its margin: laid out here, sampled by the
    // layer's keeper.
    bool layerKeeps = false;
    if (GpuKeptLayer* layer = GpuKeepingLayer(context)) {
        int margin = 0;
        if (layer->ForText(t.x0, t.y0, t.x1, t.y1, &margin)) {
            layerKeeps = true;
            TextTarget scratch = t;
            scratch.texels = nullptr;
            scratch.width = t.width + 2 * margin;
            scratch.height = t.height + 2 * margin;
            scratch.x1 = t.x1 + 2 * margin;
            scratch.y1 = t.y1 + 2 * margin;
            scratch.map.e += margin;
            scratch.map.f += margin;
            if ((d.colour >> 24) != 0 && scratch.x0 < scratch.x1 && scratch.y0 < scratch.y1 && layOut()) {
                static std::vector<GlyphOnTarget> placed; // GUI thread
                placed.clear();
                PlaceBlock(scratch, *d.font, d.size, laidOut->block, d.flags, d.originX, d.originY, d.boxWidth,
                           d.boxHeight, &placed);
                if (!placed.empty())
                    layer->AddText(std::make_unique<LayerText>(scratch, d.colour, placed));
            }
        }
        if (!layer->Drawing())
            return;
    }
    // Drawn afresh onto the target: among the draws waiting for it.
    auto queueFresh = [&] {
        if (layOut())
            DrawOrQueueBlock(context, t, *d.font, d.size, laidOut->block, d.flags, d.originX, d.originY, d.boxWidth,
                             d.boxHeight, d.colour);
    };
    if (!DrawMemo::Enabled()) {
        queueFresh();
        return;
    }
    static std::string key;
    key.clear();
    AddKeyBytes(key, d.font);
    AddKeyBytes(key, g_faces.generation);
    AddKeyBytes(key, d.size);
    AddKeyBytes(key, d.flags);
    for (float v : {d.originX, d.originY, d.boxWidth, d.boxHeight})
        AddKeyBytes(key, v);
    AddKeyBytes(key, d.colour);
    for (int v : {t.width, t.height, t.x0, t.y0, t.x1, t.y1})
        AddKeyBytes(key, v);
    for (double v : {t.map.a, t.map.b, t.map.c, t.map.d, t.map.e, t.map.f})
        AddKeyBytes(key, v);
    key.append(reinterpret_cast<const char*>(d.text), d.length * sizeof(WCHAR));
    SourceMemo::Entry* e = g_textMemo.Find(key);
    // The frame that keeps a layer pays no more than a fresh draw of it, and
    // so do the frames while the keeper builds it, which then stands in for
    // its texts: they are kept in the memo once no layer is being kept.
    if (!e || (!e->kept && (layerKeeps || GpuLayersBeingKept()))) {
        queueFresh();
        return;
    }
    if (!e->kept) {
        TextTarget scratch = t;
        scratch.texels = g_textMemo.Scratch(static_cast<size_t>(t.width) * static_cast<size_t>(t.height));
        g_keepingTextSources = true;
        if (layOut())
            DrawBlock(scratch, *d.font, d.size, laidOut->block, d.flags, d.originX, d.originY, d.boxWidth, d.boxHeight,
                      d.colour, &e->sources);
        g_keepingTextSources = false;
        for (KeptSegment& s : e->sources.segments)
            s.straight = true;
        OrderKeptRows(&e->sources);
        g_textMemo.Kept(e);
    }
    if (e->sources.segments.empty())
        return;
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (const KeptSegment& s : e->sources.segments) {
        x0 = std::min(x0, s.x);
        x1 = std::max(x1, s.x + s.n);
        y0 = std::min(y0, s.y);
        y1 = std::max(y1, s.y + 1);
    }
    // Blended in its place among the draws waiting for the target (shared
    // among the raster threads), or now, after them.
    if (context && GpuQueueRowDraw(context, std::make_unique<QueuedKeptText>(e->sources, key, x0, y0, x1, y1)))
        return;
    if (context)
        context->Flush();
    GpuNoteDirectWrite(context, x0, y0, x1, y1);
    BlendKeptSources(e->sources, RasterSurface{t.texels, t.width, t.height, t.width}, true, nullptr);
}

// ---- the objects ---------------------------------------------------------------

template <class I>
class TextObject : public RefCounted<I> {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!(riid == IID_IUnknown))
            return E_NOINTERFACE;
        this->AddRef();
        *object = static_cast<I*>(this);
        return S_OK;
    }
};

bool Covers(DWRITE_TEXT_RANGE range)
{
    return range.startPosition == 0 && range.length > 0;
}

class TextFormat final : public TextObject<IDWriteTextFormat> {
public:
    TextFormat(std::string family, int weight, float size) : family_(std::move(family)), weight_(weight), size_(size)
    {
    }
    FLOAT GetFontSize() override { return size_; }
    DWRITE_FONT_WEIGHT GetFontWeight() override { return static_cast<DWRITE_FONT_WEIGHT>(weight_); }

    std::string family_;
    int weight_;
    float size_;
};

class TextLayout final : public TextObject<IDWriteTextLayout> {
public:
    TextLayout(const TextFormat& format, std::u16string text, float maxWidth, float maxHeight)
        : family_(format.family_), weight_(format.weight_), size_(format.size_), text_(std::move(text)),
          maxWidth_(maxWidth), maxHeight_(maxHeight)
    {
    }
    FLOAT GetFontSize() override { return size_; }
    DWRITE_FONT_WEIGHT GetFontWeight() override { return static_cast<DWRITE_FONT_WEIGHT>(weight_); }
    HRESULT SetWordWrapping(DWRITE_WORD_WRAPPING wrapping) override
    {
        wrapping_ = wrapping;
        return S_OK;
    }
    HRESULT SetFontSize(FLOAT size, DWRITE_TEXT_RANGE range) override
    {
        if (!UsableSize(size))
            return E_INVALIDARG;
        if (Covers(range))
            size_ = size;
        return S_OK;
    }
    HRESULT SetFontWeight(DWRITE_FONT_WEIGHT weight, DWRITE_TEXT_RANGE range) override
    {
        if (weight < 1 || weight > 999)
            return E_INVALIDARG;
        if (Covers(range))
            weight_ = weight;
        return S_OK;
    }
    HRESULT GetOverhangMetrics(DWRITE_OVERHANG_METRICS* overhangs) override;

    // Lays the text out with the layout's font (LayOut); null when no font
    // is readable.
    LaidOutText* Prepare(const ResolvedFont** font) const
    {
        *font = ResolveFont(family_, weight_);
        return *font ? LayOut(**font, size_, text_.data(), text_.size()) : nullptr;
    }

    float MaxWidth() const { return maxWidth_; }
    float MaxHeight() const { return maxHeight_; }

private:
    std::string family_;
    int weight_;
    float size_;
    std::u16string text_;
    float maxWidth_, maxHeight_;
    DWRITE_WORD_WRAPPING wrapping_ = DWRITE_WORD_WRAPPING_WRAP;
};

HRESULT TextLayout::GetOverhangMetrics(DWRITE_OVERHANG_METRICS* overhangs)
{
    if (!overhangs)
        return E_INVALIDARG;
    *overhangs = {0, 0, -maxWidth_, -maxHeight_};
    const ResolvedFont* font = nullptr;
    LaidOutText* laidOut = Prepare(&font);
    if (!laidOut)
        return E_FAIL;
    if (!laidOut->inkKnown) {
        // Found once per laid-out text (LayOut keeps it).
        LaidOutText& ink = *laidOut;
        const TextBlock& block = laidOut->block;
        for (const PlacedGlyph& p : block.glyphs) {
            const GlyphImage* g = p.upright;
            if (g->width == 0 || g->height == 0)
                continue;
            float x0 = p.x + static_cast<float>(g->left), x1 = x0 + static_cast<float>(g->width);
            float baseline = block.ascent + block.lineHeight * static_cast<float>(p.line);
            float y0 = baseline - static_cast<float>(g->top), y1 = y0 + static_cast<float>(g->height);
            ink.left = ink.inked ? std::min(ink.left, x0) : x0;
            ink.right = ink.inked ? std::max(ink.right, x1) : x1;
            ink.top = ink.inked ? std::min(ink.top, y0) : y0;
            ink.bottom = ink.inked ? std::max(ink.bottom, y1) : y1;
            ink.inked = true;
        }
        ink.inkKnown = true;
    }
    if (laidOut->inked)
        *overhangs = {-laidOut->left, -laidOut->top, laidOut->right - maxWidth_, laidOut->bottom - maxHeight_};
    return S_OK;
}

class WriteFactory final : public TextObject<IDWriteFactory> {
public:
    HRESULT CreateTextFormat(LPCWSTR family, IDWriteFontCollection*, DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE,
                             DWRITE_FONT_STRETCH, FLOAT size, LPCWSTR, IDWriteTextFormat** format) override
    {
        if (!format)
            return E_INVALIDARG;
        *format = nullptr;
        if (!family || !UsableSize(size) || weight < 1 || weight > 999)
            return E_INVALIDARG;
        *format = new TextFormat(ToUtf8(family), weight, size);
        return S_OK;
    }

    HRESULT CreateTextLayout(const WCHAR* text, UINT length, IDWriteTextFormat* format, FLOAT maxWidth,
                             FLOAT maxHeight, IDWriteTextLayout** layout) override
    {
        if (!layout)
            return E_INVALIDARG;
        *layout = nullptr;
        auto* f = ExactCast<TextFormat>(format);
        if (!f || (!text && length > 0) || !(maxWidth >= 0) || !(maxHeight >= 0))
            return E_INVALIDARG;
        *layout = new TextLayout(*f, std::u16string(text ? text : u"", length), maxWidth, maxHeight);
        return S_OK;
    }
};

class FontWrapper final : public TextObject<IFW1FontWrapper> {
public:
    explicit FontWrapper(std::string family) : family_(std::move(family)) {}

    void DrawString(ID3D11DeviceContext* context, const WCHAR* text, FLOAT size, FLOAT x, FLOAT y, uint32_t colour,
                    UINT flags) override
    {
        FW1_RECTF point{x, y, x, y};
        DrawString(context, text, nullptr, size, &point, colour, nullptr, nullptr, flags);
    }

    void DrawString(ID3D11DeviceContext* context, const WCHAR* text, const WCHAR* family, FLOAT size,
                    const FW1_RECTF* layoutRect, uint32_t colour, const FW1_RECTF* clipRect,
                    const FLOAT* transform, UINT flags) override
    {
        if (!text || !UsableSize(size))
            return;
        const ResolvedFont* font = ResolveFont(family ? ToUtf8(family) : family_, DWRITE_FONT_WEIGHT_NORMAL);
        TextTarget target;
        if (!font || !BindTarget(context, transform, &target))
            return;
        ClipTo(target, clipRect);
        FW1_RECTF r = layoutRect ? *layoutRect : FW1_RECTF{0, 0, 0, 0};
        DrawKeptText(context, target, {font, size, text, std::char_traits<char16_t>::length(text), flags, r.Left, r.Top,
                              r.Right - r.Left, r.Bottom - r.Top, colour});
    }

    void DrawTextLayout(ID3D11DeviceContext* context, IDWriteTextLayout* layout, FLOAT originX, FLOAT originY,
                        uint32_t colour, const FW1_RECTF* clipRect, const FLOAT* transform, UINT flags) override
    {
        auto* l = ExactCast<TextLayout>(layout);
        TextTarget target;
        if (!l || !BindTarget(context, transform, &target))
            return;
        const ResolvedFont* font = nullptr;
        const LaidOutText* laidOut = l->Prepare(&font);
        if (!laidOut)
            return;
        if (GpuKeptLayer* layer = GpuKeepingLayer(context))
            layer->Unkept();
        ClipTo(target, clipRect);
        DrawOrQueueBlock(context, target, *font, l->GetFontSize(), laidOut->block, flags, originX, originY,
                         l->MaxWidth(), l->MaxHeight(), colour);
    }

    HRESULT GetDWriteFactory(IDWriteFactory** factory) override
    {
        if (!factory)
            return E_INVALIDARG;
        *factory = new WriteFactory;
        return S_OK;
    }

private:
    std::string family_;
};

class WrapperFactory final : public TextObject<IFW1Factory> {
public:
    HRESULT CreateFontWrapper(ID3D11Device* device, LPCWSTR family, IFW1FontWrapper** wrapper) override
    {
        if (!wrapper)
            return E_INVALIDARG;
        *wrapper = nullptr;
        if (!device || !family)
            return E_INVALIDARG;
        std::string name = ToUtf8(family);
        if (!ResolveFont(name, DWRITE_FONT_WEIGHT_NORMAL))
            return E_FAIL;
        *wrapper = new FontWrapper(name);
        return S_OK;
    }
};

} // namespace

HRESULT FW1CreateFactory(uint32_t version, IFW1Factory** factory)
{
    if (!factory)
        return E_INVALIDARG;
    *factory = nullptr;
    if (version != FW1_VERSION)
        return E_INVALIDARG;
    *factory = new WrapperFactory;
    return S_OK;
}

void SampleGlyphsEveryPixel(bool on)
{
    g_plainGlyphs.store(on);
}

bool SampleGlyphsInWideLanes(bool on)
{
    g_wideGlyphs.store(on);
    return kWideGlyphLanes;
}
