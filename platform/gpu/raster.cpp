// Triangle set-up, span walking and the pixel programs of the software
// renderer. Coverage: positions snap to 1/256 pixel; each edge's bound per row
// is stepped exactly with an integer quotient and remainder, so a row costs a
// few additions, and pixels on a shared edge belong to exactly one triangle
// (top-left rule). Attributes are planes in double precision, evaluated at
// pixel centres. Programs and blend modes are template parameters chosen once
// a draw, so the pixel loops make no indirect calls.
#include "platform/gpu/raster.h"
#include "platform/gpu/draw_memo.h"
#include "platform/gpu/pixel_blend.h"
#include "platform/gpu/raster_bands.h"
#include "platform/tvl_assert.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

#include <cstdlib>
#include <cstring>
#include <vector>
#include <emmintrin.h>
#include <immintrin.h>

namespace {

// Hot helpers are forced inline: the span loops must not call per pixel.
#define RASTER_INLINE inline __attribute__((always_inline))

constexpr int64_t kSub = 256;           // sub-pixel steps per pixel
constexpr float kGuard = 1048576.0f;    // |coordinate| beyond this is clipped first (keeps int64 exact)

// One colour of alpha 1 to 254 blended over spans as OverInline does each
// pixel: per 16-bit lane (s a + d (255 - a) + 128), rounded down by 255 as
// Div255, the source alpha lane counting as 255; four pixels a step.
struct OverSpan {
    __m128i add, mul;
    uint32_t colour;

    explicit OverSpan(uint32_t c = 0) : colour(c)
    {
        const uint32_t a = c >> 24;
        auto lane = [a](uint32_t channel) { return static_cast<short>(channel * a + 128); };
        add = _mm_setr_epi16(lane(c & 0xFF), lane((c >> 8) & 0xFF), lane((c >> 16) & 0xFF), lane(255), lane(c & 0xFF),
                             lane((c >> 8) & 0xFF), lane((c >> 16) & 0xFF), lane(255));
        mul = _mm_set1_epi16(static_cast<short>(255 - a));
    }

    RASTER_INLINE __m128i Four(__m128i d) const
    {
        const __m128i zero = _mm_setzero_si128();
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), mul), add);
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), mul), add);
        lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
        return _mm_packus_epi16(lo, hi);
    }

    // Blend for n of at least 4, four a step: the last step ends at word n,
    // from the words as they were before the span, so the words it shares
    // with the step before come out as that step made them.
    RASTER_INLINE void BlendFour(uint32_t* dst, int n) const
    {
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + n - 4));
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Four(d));
        }
        if (i < n)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 4), Four(last));
    }

    RASTER_INLINE void Blend(uint32_t* dst, size_t n) const
    {
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Four(d));
        }
        for (; i < n; i++)
            dst[i] = OverInline(colour, dst[i]);
    }
};

// Pixels [x0, x1) of a row of width pixels (at least 4), four at a time:
// each step takes the four words from min(x, width - 4) on and writes back
// the changed ones and the others as they were, so a short span costs one
// or two steps and no loop over single pixels. Only the calling thread
// writes this row meanwhile (bands own whole rows).
template <class Change>
RASTER_INLINE void ChangeRow(uint32_t* row, int x0, int x1, int width, const Change& change)
{
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i end = _mm_set1_epi32(x1);
    for (int x = x0; x < x1; x += 4) {
        const int w = std::min(x, width - 4);
        const __m128i at = _mm_add_epi32(lanes, _mm_set1_epi32(w));
        const __m128i keep = _mm_and_si128(_mm_cmpgt_epi32(at, _mm_set1_epi32(x - 1)), _mm_cmplt_epi32(at, end));
        auto* p = reinterpret_cast<__m128i*>(row + w);
        const __m128i d = _mm_loadu_si128(p);
        const __m128i c = change(d);
        _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(keep, c), _mm_andnot_si128(keep, d)));
    }
}

template <BlendMode B>
RASTER_INLINE uint32_t Blend(uint32_t s, uint32_t d)
{
    if constexpr (B == BlendMode::Over)
        return OverInline(s, d);
    else if constexpr (B == BlendMode::Source)
        return (s >> 24) == 0 ? d : s;
    else
        return OverStraightInline(s, d);
}

// Each channel times the colour's, /255 rounded; the four in 16-bit lanes at
// once (a product plus 128 and its high byte stay below 65536).
RASTER_INLINE uint32_t Modulate(uint32_t t, uint32_t c)
{
    if (c == 0xFFFFFFFFu)
        return t;
    const __m128i zero = _mm_setzero_si128();
    __m128i tv = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(t)), zero);
    __m128i cv = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c)), zero);
    __m128i x = _mm_add_epi16(_mm_mullo_epi16(tv, cv), _mm_set1_epi16(128));
    x = _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(x, x)));
}

// floor((p (256 - w) + q w) / 256) per channel.
RASTER_INLINE uint32_t Lerp(uint32_t p, uint32_t q, uint32_t w)
{
    uint32_t iw = 256 - w;
    uint32_t rb = (((p & 0x00FF00FFu) * iw + (q & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    uint32_t ag = (((p >> 8) & 0x00FF00FFu) * iw + ((q >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

// Bilinear sample of four texels: (x0, y0) (x1, y0) (x0, y1) (x1, y1),
// vertically first, then across; fx, fy in 1/256.
RASTER_INLINE uint32_t Bilinear(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx, uint32_t fy)
{
    return Lerp(Lerp(c00, c01, fy), Lerp(c10, c11, fy), fx);
}

// The same arithmetic as Bilinear on two adjacent texels per row: the
// vertical steps of both columns with one multiply-add each, then across.
// (f << 16) | (256 - f): the two weights of a step, as pmaddwd takes them.
struct WeightTable {
    int32_t w[256];
    WeightTable()
    {
        for (int f = 0; f < 256; f++)
            w[f] = (f << 16) | (256 - f);
    }
};
const WeightTable kWeights;

RASTER_INLINE uint32_t BilinearPair(const uint32_t* row0, const uint32_t* row1, uint32_t fx, uint32_t fy)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0));
    __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1));
    __m128i pairs = _mm_unpacklo_epi8(top, bottom); // each channel of a column next to the one below it
    __m128i wy = _mm_set1_epi32(kWeights.w[fy]);
    __m128i left = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), wy), 8);
    __m128i right = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero), wy), 8);
    __m128i wx = _mm_set1_epi32(kWeights.w[fx]);
    __m128i across = _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(left, _mm_slli_epi32(right, 16)), wx), 8);
    __m128i packed = _mm_packs_epi32(across, across);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
}

inline int64_t FloorDiv(int64_t n, int64_t d) // d > 0
{
    int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

// FloorDiv's quotient and its remainder in [0, d). Where both lie within
// 2^52 the quotient comes from the processor's double division, which takes
// a few cycles where the 64-bit integer one takes tens: both are exact
// doubles, their rounded quotient truncated is at most one off the floor,
// and the remainder says which way.
RASTER_INLINE void FloorDivRem(int64_t n, int64_t d, int64_t* q, int64_t* r) // d > 0
{
    constexpr int64_t kExact = int64_t{1} << 52;
    if (n > -kExact && n < kExact && d < kExact) {
        int64_t k = static_cast<int64_t>(static_cast<double>(n) / static_cast<double>(d));
        int64_t rest = n - k * d;
        const int64_t down = -static_cast<int64_t>(rest < 0);
        k += down;
        rest += d & down;
        const int64_t up = -static_cast<int64_t>(rest >= d);
        k -= up;
        rest -= d & up;
        *q = k;
        *r = rest;
        return;
    }
    *q = FloorDiv(n, d);
    *r = n - *q * d;
}

} // namespace

void StepsInside(int64_t t, int64_t dt, int last, int n, int* k0, int* k1)
{
    const int64_t lo = 0, hi = (static_cast<int64_t>(last) << 16) - 1; // t + k dt in [lo, hi]
    // The steps inside make one run: mostly a span's ends lie a step or two
    // outside at most, found by walking in from both ends without dividing.
    {
        auto inside = [&](int k) {
            const int64_t v = t + k * dt;
            return v >= lo && v <= hi;
        };
        constexpr int kWalk = 3;
        int a = std::clamp(*k0, 0, n), b = std::clamp(*k1, 0, n);
        for (int steps = 0; a < b && steps < kWalk && !inside(a); steps++)
            a++;
        for (int steps = 0; a < b && steps < kWalk && !inside(b - 1); steps++)
            b--;
        if (a == b || (inside(a) && inside(b - 1))) {
            *k0 = a;
            *k1 = b;
            return;
        }
    }
    int64_t first = 0, end = n;
    if (dt == 0) {
        if (t < lo || t > hi)
            end = 0;
    } else if (dt == 65536) {
        // One texel a pixel (glyphs, tiles at their size): floor division is a shift.
        first = -((t - lo) >> 16);
        end = ((hi - t) >> 16) + 1;
    } else if (dt > 0) {
        first = -FloorDiv(-(lo - t), dt);
        end = FloorDiv(hi - t, dt) + 1;
    } else {
        first = -FloorDiv(-(t - hi), -dt);
        end = FloorDiv(t - lo, -dt) + 1;
    }
    *k0 = static_cast<int>(std::clamp<int64_t>(std::max<int64_t>(first, *k0), 0, n));
    *k1 = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(end, *k1), 0, n));
}

namespace {

// Four bilinear samples one texel apart along one pair of texel rows, with
// the arithmetic of BilinearPair in 16-bit lanes (each product and sum stays
// below 65536): pixels 0, 1 in lo and 2, 3 in hi, unpacked.
struct BilinearFour {
    __m128i zero, up, down, left, right;

    BilinearFour(uint32_t fx, uint32_t fy)
        : zero(_mm_setzero_si128()), up(_mm_set1_epi16(static_cast<short>(256 - fy))),
          down(_mm_set1_epi16(static_cast<short>(fy))), left(_mm_set1_epi16(static_cast<short>(256 - fx))),
          right(_mm_set1_epi16(static_cast<short>(fx)))
    {
    }

    RASTER_INLINE void Vertical(const uint32_t* t, const uint32_t* b, __m128i* lo, __m128i* hi) const
    {
        __m128i tv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
        __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        *lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(tv, zero), up),
                                           _mm_mullo_epi16(_mm_unpacklo_epi8(bv, zero), down)), 8);
        *hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(tv, zero), up),
                                           _mm_mullo_epi16(_mm_unpackhi_epi8(bv, zero), down)), 8);
    }

    RASTER_INLINE void At(const uint32_t* top, const uint32_t* bottom, __m128i* lo, __m128i* hi) const
    {
        __m128i l0, l1, r0, r1;
        Vertical(top, bottom, &l0, &l1);
        Vertical(top + 1, bottom + 1, &r0, &r1);
        *lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(l0, left), _mm_mullo_epi16(r0, right)), 8);
        *hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(l1, left), _mm_mullo_epi16(r1, right)), 8);
    }
};

// Whether opaque pictures are copied eight pixels a step in 256-bit lanes:
// on processors that have them (AVX2), unless tests turn it off.
const bool kWideLanes = __builtin_cpu_supports("avx2");
std::atomic<bool> g_wideLanes{true};

// Functions of 256-bit lanes, inlined into the functions that have them.
#define WIDE_LANES __attribute__((target("avx2"))) inline __attribute__((always_inline))

// OverSpan::Four's blend of eight words at p where keep is set; the others
// are written back as they were.
WIDE_LANES void OverEight(uint32_t* p, __m256i keep, __m256i add, __m256i mul)
{
    const __m256i zero = _mm256_setzero_si256();
    auto* at = reinterpret_cast<__m256i*>(p);
    const __m256i d = _mm256_loadu_si256(at);
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), mul), add);
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), mul), add);
    lo = _mm256_srli_epi16(_mm256_add_epi16(lo, _mm256_srli_epi16(lo, 8)), 8);
    hi = _mm256_srli_epi16(_mm256_add_epi16(hi, _mm256_srli_epi16(hi, 8)), 8);
    _mm256_storeu_si256(at, _mm256_blendv_epi8(d, _mm256_packus_epi16(lo, hi), keep));
}

// OverSpan's blend of pixels [x0, x1) of a row of width pixels (at least
// 8), eight a step in 256-bit lanes, each pixel with OverSpan::Four's
// arithmetic (add and mul its lanes twice over); as ChangeRow, each step
// takes the eight words from min(x, width - 8) on and writes back the others
// as they were, so a thick line's short span costs one step.
WIDE_LANES void BlendEight(uint32_t* row, int x0, int x1, int width, __m256i add, __m256i mul)
{
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i end = _mm256_set1_epi32(x1);
    for (int x = x0; x < x1; x += 8) {
        const int w = std::min(x, width - 8);
        const __m256i at = _mm256_add_epi32(lanes, _mm256_set1_epi32(w));
        const __m256i keep =
            _mm256_and_si256(_mm256_cmpgt_epi32(at, _mm256_set1_epi32(x - 1)), _mm256_cmpgt_epi32(end, at));
        OverEight(row + w, keep, add, mul);
    }
}

// BlendEight of the pixels of [x0, x1) whose bit is set in bits (bit k for
// pixel x0 + k).
WIDE_LANES void BlendEightBits(uint32_t* row, int x0, int x1, uint64_t bits, int width, __m256i add, __m256i mul)
{
    const __m256i lanes = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    for (int x = x0; x < x1; x += 8) {
        const int w = std::min(x, width - 8);
        const uint32_t b = static_cast<uint32_t>((bits >> (x - x0)) & 0xFF) << (x - w);
        if (b == 0)
            continue;
        const __m256i keep = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(b)), lanes), lanes);
        OverEight(row + w, keep, add, mul);
    }
}

__attribute__((target("avx2"))) void BlendRowEight(uint32_t* row, int x0, int x1, int width, __m128i add128,
                                                   __m128i mul128)
{
    BlendEight(row, x0, x1, width, _mm256_broadcastsi128_si256(add128), _mm256_broadcastsi128_si256(mul128));
}

// BilinearFour's step down in 256-bit lanes: the texels of t and b (a row
// and the one below) widened, lo: 0, 1 | 4, 5, or hi: 2, 3 | 6, 7.
template <bool Lo>
WIDE_LANES __m256i EightDown(__m256i t, __m256i b, __m256i up, __m256i down)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i tw = Lo ? _mm256_unpacklo_epi8(t, zero) : _mm256_unpackhi_epi8(t, zero);
    const __m256i bw = Lo ? _mm256_unpacklo_epi8(b, zero) : _mm256_unpackhi_epi8(b, zero);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(tw, up), _mm256_mullo_epi16(bw, down)), 8);
}

// CopyBilinearOneToOne eight pixels a step, BilinearFour's arithmetic in
// 256-bit lanes: the same words. n at least 8; the last eight are done
// again from n - 8 (the words before written as they were).
__attribute__((target("avx2"))) void CopyBilinearOneToOneEight(uint32_t* dst, int n, const uint32_t* top,
                                                               const uint32_t* bottom, uint32_t fx, uint32_t fy)
{
    const __m256i up = _mm256_set1_epi16(static_cast<short>(256 - fy)), down = _mm256_set1_epi16(static_cast<short>(fy));
    const __m256i left = _mm256_set1_epi16(static_cast<short>(256 - fx)), right = _mm256_set1_epi16(static_cast<short>(fx));
    for (int k = 0;; k += 8) {
        if (k + 8 > n) {
            if (k == n)
                return;
            k = n - 8;
        }
        const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + k));
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + k));
        const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + k + 1));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + k + 1));
        // Pixels 0, 1 | 4, 5 in lo, 2, 3 | 6, 7 in hi: down, then across.
        // The step down of texels 1, 2 | 5, 6 is that of 0..7 already made.
        const __m256i l0 = EightDown<true>(t0, b0, up, down), l1 = EightDown<false>(t0, b0, up, down);
        const __m256i r0 = _mm256_alignr_epi8(l1, l0, 8), r1 = EightDown<false>(t1, b1, up, down);
        const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(l0, left), _mm256_mullo_epi16(r0, right)), 8);
        const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(l1, left), _mm256_mullo_epi16(r1, right)), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k), _mm256_packus_epi16(lo, hi));
    }
}

// Bilinear samples of n pixels one texel apart along one pair of texel rows
// (a map tile drawn at its own size): the fractions are the same for every
// pixel, so four pixels go at a time, with the arithmetic of BilinearPair
// (each product and sum stays below 65536, so 16-bit lanes hold it exactly).
// Every tap inside the texture.
void CopyBilinearOneToOne(uint32_t* dst, int n, const uint32_t* top, const uint32_t* bottom, uint32_t fx,
                          uint32_t fy)
{
    if (n >= 8 && kWideLanes && g_wideLanes.load(std::memory_order_relaxed)) {
        CopyBilinearOneToOneEight(dst, n, top, bottom, fx, fy);
        return;
    }
    const BilinearFour bilinear(fx, fy);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128i a, b;
        bilinear.At(top + k, bottom + k, &a, &b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_packus_epi16(a, b));
    }
    for (; k < n; k++)
        dst[k] = BilinearPair(top + k, bottom + k, fx, fy);
}

// Samples tinted by a colour as Modulate does and blended over the target
// as OverInline does, two pixels to a register of 16-bit lanes, where every
// product plus 128 and its high byte stays below 65536. Over's cases of
// alpha 0 and 255 are its general formula's results, so need no branch.
struct TintOver {
    __m128i tint, half, full, alphaFull;

    explicit TintOver(uint32_t colour)
        : tint(_mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), _mm_setzero_si128())),
          half(_mm_set1_epi16(128)), full(_mm_set1_epi16(255)), alphaFull(_mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255))
    {
    }

    RASTER_INLINE __m128i Div255(__m128i x) const
    {
        x = _mm_add_epi16(x, half);
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    }

    // Two pixels' samples tinted, unpacked, as Modulate makes each.
    RASTER_INLINE __m128i Tint(__m128i s) const { return Div255(_mm_mullo_epi16(s, tint)); }

    // Two pixels' sample s over their target d, both unpacked. The tinted
    // sample's lanes are at most 255, so setting the alpha lane's bits
    // makes it the 255 that Over counts there.
    RASTER_INLINE __m128i Two(__m128i s, __m128i d) const
    {
        s = Div255(_mm_mullo_epi16(s, tint));
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
        __m128i src = _mm_or_si128(s, alphaFull);
        return Div255(_mm_add_epi16(_mm_mullo_epi16(src, a), _mm_mullo_epi16(d, _mm_sub_epi16(full, a))));
    }

    // Four pixels: samples lo (pixels 0, 1) and hi (2, 3) unpacked over the
    // packed target d; returns the packed result.
    RASTER_INLINE __m128i Four(__m128i lo, __m128i hi, __m128i d) const
    {
        const __m128i zero = _mm_setzero_si128();
        return _mm_packus_epi16(Two(lo, _mm_unpacklo_epi8(d, zero)), Two(hi, _mm_unpackhi_epi8(d, zero)));
    }
};

// The down step of BilinearFour on its own: texel columns lerped between
// two texel rows by fy, 16-bit lanes, two columns a register.
struct DownLerp {
    __m128i zero, up, down;

    explicit DownLerp(uint32_t fy)
        : zero(_mm_setzero_si128()), up(_mm_set1_epi16(static_cast<short>(256 - fy))),
          down(_mm_set1_epi16(static_cast<short>(fy)))
    {
    }

    RASTER_INLINE __m128i Lerp(__m128i t, __m128i b) const
    {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, up), _mm_mullo_epi16(b, down)), 8);
    }

    // Columns 0, 1 in lo and 2, 3 in hi.
    RASTER_INLINE void Four(const uint32_t* t, const uint32_t* b, __m128i* lo, __m128i* hi) const
    {
        const __m128i tv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
        const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        *lo = Lerp(_mm_unpacklo_epi8(tv, zero), _mm_unpacklo_epi8(bv, zero));
        *hi = Lerp(_mm_unpackhi_epi8(tv, zero), _mm_unpackhi_epi8(bv, zero));
    }

    // Column 0 in the low half.
    RASTER_INLINE __m128i One(const uint32_t* t, const uint32_t* b) const
    {
        return Lerp(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(*t)), zero),
                    _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(*b)), zero));
    }
};

// Whether the alpha run byte at a texel says it and the four after it in its
// row have alpha 0 (clear class, a run of five or more: 0x45 to 0x7F).
RASTER_INLINE bool ClearFive(uint8_t run)
{
    return static_cast<uint8_t>(run - 0x45) < 0x3B;
}

// BlendBilinearOneToOne where the across fraction is 0 (a label on a whole
// column): the lerp across by weight 0 gives each column's down step
// itself, so each pixel is its column lerped down, tinted and blended Over,
// four a step; a step whose eight taps all have alpha 0 is left out (its
// samples have alpha 0). The last step ends at pixel n from the target
// words as they were before the row, as BlendBilinearOneToOne's does.
RASTER_INLINE void BlendColumnsOneToOne(uint32_t* dst, int n, const uint32_t* top, const uint32_t* bottom, uint32_t fy,
                          uint32_t colour)
{
    const DownLerp down(fy);
    const TintOver over(colour);
    const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    auto step = [&](int k, __m128i d) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + k));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(t, b), alpha), zero)) == 0xFFFF)
            return;
        const __m128i lo = down.Lerp(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i hi = down.Lerp(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), over.Four(lo, hi, d));
    };
    const int w = n - 4;
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + w));
    int k = 0;
    for (; k + 4 <= n; k += 4)
        step(k, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + k)));
    if (k < n)
        step(w, last);
}

// The same samples as CopyBilinearOneToOne, each tinted by colour as
// Modulate does and blended over the target as OverInline does (a glyph of
// a bitmap font at its own size): four pixels a step in 16-bit lanes, where
// every product plus 128 and its high byte stays below 65536. Over's cases
// of alpha 0 and 255 are its general formula's results, so need no branch.
// Each texel column is lerped down once and serves the pixels on both of
// its sides, as BilinearFour's two down steps would give it. The last step
// ends at pixel n, from the target words as they were before the row: the
// pixels it shares with the step before come out as that step made them.
// With alpha runs (runsTop, runsBottom at the first taps), a step whose ten
// taps all have alpha 0 is left out: its samples have alpha 0 and blend to
// the target as it was.
RASTER_INLINE void BlendBilinearOneToOne(uint32_t* dst, int n, const uint32_t* top, const uint32_t* bottom, uint32_t fx,
                           uint32_t fy, uint32_t colour, const uint8_t* runsTop = nullptr,
                           const uint8_t* runsBottom = nullptr)
{
    if (n < 4) {
        for (int k = 0; k < n; k++)
            dst[k] = OverInline(Modulate(BilinearPair(top + k, bottom + k, fx, fy), colour), dst[k]);
        return;
    }
    if (fx == 0) {
        BlendColumnsOneToOne(dst, n, top, bottom, fy, colour);
        return;
    }
    const DownLerp down(fy);
    const __m128i left = _mm_set1_epi16(static_cast<short>(256 - fx)), right = _mm_set1_epi16(static_cast<short>(fx));
    const TintOver over(colour);
    // Pixels k to k + 3 from columns k to k + 3 (lo, hi) and k + 4 (next's
    // low half) over the target words d.
    auto blend = [&](int k, __m128i lo, __m128i hi, __m128i next, __m128i d) {
        const __m128i lo1 = _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(lo), _mm_castsi128_pd(hi), 1));
        const __m128i hi1 = _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(hi), _mm_castsi128_pd(next), 1));
        const __m128i a = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lo, left), _mm_mullo_epi16(lo1, right)), 8);
        const __m128i b = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(hi, left), _mm_mullo_epi16(hi1, right)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), over.Four(a, b, d));
    };
    auto clear = [&](int k) { return runsTop && ClearFive(runsTop[k]) && ClearFive(runsBottom[k]); };
    auto target = [dst](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + k)); };
    const int w = n - 4;
    const __m128i last = target(w);
    int k = 0;
    __m128i lo, hi;
    down.Four(top, bottom, &lo, &hi);
    for (; k + 4 <= n; k += 4) {
        __m128i lo2, hi2 = _mm_setzero_si128();
        if (k + 8 <= n)
            down.Four(top + k + 4, bottom + k + 4, &lo2, &hi2);
        else
            lo2 = down.One(top + k + 4, bottom + k + 4);
        if (!clear(k))
            blend(k, lo, hi, lo2, target(k));
        lo = lo2;
        hi = hi2;
    }
    if (k < n && !clear(w)) {
        down.Four(top + w, bottom + w, &lo, &hi);
        blend(w, lo, hi, down.One(top + n, bottom + n), last);
    }
}

// {256 - f x 4, f x 4}: the weights of a step across, as 16-bit lanes.
struct AcrossTable {
    alignas(16) uint16_t w[256][8];
    AcrossTable()
    {
        for (int f = 0; f < 256; f++)
            for (int k = 0; k < 4; k++) {
                w[f][k] = static_cast<uint16_t>(256 - f);
                w[f][k + 4] = static_cast<uint16_t>(f);
            }
    }
};
const AcrossTable kAcross;

// {256 - f x 8} and {f x 8}: the weights of a step down, as 16-bit lanes.
struct DownTable {
    alignas(16) uint16_t up[256][8];
    alignas(16) uint16_t down[256][8];
    DownTable()
    {
        for (int f = 0; f < 256; f++)
            for (int k = 0; k < 8; k++) {
                up[f][k] = static_cast<uint16_t>(256 - f);
                down[f][k] = static_cast<uint16_t>(f);
            }
    }
};
const DownTable kDown;

// BilinearPair's sample at texel pair r0 (and the row below) in 16-bit
// lanes 0-3, with the arithmetic of CopyBilinearAlongRows: down, then across.
RASTER_INLINE __m128i BilinearLanes(const uint32_t* r0, int64_t pitch, uint32_t fx, uint32_t fy)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i t = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0)), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + pitch)), zero);
    const __m128i up = _mm_load_si128(reinterpret_cast<const __m128i*>(kDown.up[fy]));
    const __m128i down = _mm_load_si128(reinterpret_cast<const __m128i*>(kDown.down[fy]));
    const __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, up), _mm_mullo_epi16(b, down)), 8);
    const __m128i p = _mm_mullo_epi16(v, _mm_load_si128(reinterpret_cast<const __m128i*>(kAcross.w[fx])));
    return _mm_srli_epi16(_mm_add_epi16(p, _mm_srli_si128(p, 8)), 8);
}

// BilinearLanes for two pixels at once, their texel pairs lerped down (v0,
// v1), then across with both sums in one step: lanes 0-3 the first pixel's,
// 4-7 the second's.
RASTER_INLINE __m128i DownLanes(const uint32_t* r0, int64_t pitch, uint32_t fyOffset)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i t = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0)), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + pitch)), zero);
    const auto* up = reinterpret_cast<const uint8_t*>(kDown.up) + fyOffset;
    const auto* down = reinterpret_cast<const uint8_t*>(kDown.down) + fyOffset;
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, _mm_load_si128(reinterpret_cast<const __m128i*>(up))),
                                        _mm_mullo_epi16(b, _mm_load_si128(reinterpret_cast<const __m128i*>(down)))),
                          8);
}

RASTER_INLINE __m128i AcrossPair(__m128i v0, uint32_t fx0Offset, __m128i v1, uint32_t fx1Offset)
{
    const auto* across = reinterpret_cast<const uint8_t*>(kAcross.w);
    const __m128i p0 = _mm_mullo_epi16(v0, _mm_load_si128(reinterpret_cast<const __m128i*>(across + fx0Offset)));
    const __m128i p1 = _mm_mullo_epi16(v1, _mm_load_si128(reinterpret_cast<const __m128i*>(across + fx1Offset)));
    return _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(p0, p1), _mm_unpackhi_epi64(p0, p1)), 8);
}

// v, v + d, ... v + 7 d in 32-bit lanes.
WIDE_LANES __m256i EightSteps(int64_t v, int64_t d)
{
    return _mm256_setr_epi32(static_cast<int32_t>(v), static_cast<int32_t>(v + d), static_cast<int32_t>(v + 2 * d),
                             static_cast<int32_t>(v + 3 * d), static_cast<int32_t>(v + 4 * d),
                             static_cast<int32_t>(v + 5 * d), static_cast<int32_t>(v + 6 * d),
                             static_cast<int32_t>(v + 7 * d));
}

// The samples of the pixels in each half of t and b, their texel pairs'
// channels in 16-bit lanes, the left texel's beside the right's (L0 R0 L1
// R1 ...), top and below: down with fy (spread over the half's lanes) as
// t (256 - fy) + b fy, which t 256 + (b - t) fy gives in 16 bits, then
// across with the weights (256 - fx, fx) in each 32-bit lane: the values of
// DownLanes and AcrossPair. 32-bit lanes 0-3 of each half.
WIDE_LANES __m256i EightSample(__m256i t, __m256i b, __m256i fy, __m256i across)
{
    const __m256i v = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_slli_epi16(t, 8), _mm256_mullo_epi16(_mm256_sub_epi16(b, t), fy)), 8);
    return _mm256_srli_epi32(_mm256_madd_epi16(v, across), 8);
}

// CopyBilinear's samples eight pixels a step, the texel pairs of four
// pixels gathered at once: the same words. Every tap inside the texture,
// the steps' texels and offsets in 16 and 31 bits (CopyBilinear checks), n
// at least 8.
__attribute__((target("avx2"))) void CopyBilinearEight(uint32_t* dst, int n, int64_t tx, int64_t ty, int64_t dtx,
                                                      int64_t dty, const uint32_t* texels, int64_t pitch)
{
    __m256i t = EightSteps(tx, dtx), s = EightSteps(ty, dty);
    const __m256i dt = _mm256_set1_epi32(static_cast<int32_t>(8 * dtx)), ds = _mm256_set1_epi32(static_cast<int32_t>(8 * dty));
    const __m256i xy = _mm256_set1_epi32(static_cast<int32_t>((pitch << 16) | 1));
    const __m256i byte = _mm256_set1_epi32(0xFF), whole = _mm256_set1_epi32(256);
    // Pixels 0, 1, 4, 5 gathered as a, 2, 3, 6, 7 as b: each 128-bit half
    // of the lanes of one pixel of a pair then holds pixels e and e + 4,
    // whose weights are element e of the halves of the 32-bit lanes.
    const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    // The first (second) texel pair of each half, its channels widened,
    // the left texel's beside the right's.
    const __m256i first = _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1, 0, -1, 4, -1, 1, -1,
                                           5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    const __m256i second = _mm256_add_epi8(first, _mm256_set1_epi16(8));
    // Element e's low 16 bits in all eight 16-bit lanes of its half.
    __m256i spread[4];
    for (int e = 0; e < 4; e++) {
        const char lo = static_cast<char>(4 * e), hi = static_cast<char>(4 * e + 1);
        spread[e] = _mm256_setr_epi8(lo, hi, lo, hi, lo, hi, lo, hi, lo, hi, lo, hi, lo, hi, lo, hi, lo, hi, lo, hi, lo,
                                     hi, lo, hi, lo, hi, lo, hi, lo, hi, lo, hi);
    }
    const auto* top = reinterpret_cast<const long long*>(texels);
    const auto* bottom = reinterpret_cast<const long long*>(texels + pitch);
    for (int k = 0;; k += 8, t = _mm256_add_epi32(t, dt), s = _mm256_add_epi32(s, ds)) {
        if (k + 8 > n) {
            if (k == n)
                return;
            // The last eight again: the words before are written as they were.
            k = n - 8;
            t = EightSteps(tx + k * dtx, dtx);
            s = EightSteps(ty + k * dty, dty);
        }
        // x + y pitch, from (x, y) in 16-bit pairs.
        const __m256i at = _mm256_or_si256(_mm256_srli_epi32(t, 16), _mm256_slli_epi32(_mm256_srli_epi32(s, 16), 16));
        const __m256i offset = _mm256_permutevar8x32_epi32(_mm256_madd_epi16(at, xy), order);
        const __m128i offsetA = _mm256_castsi256_si128(offset), offsetB = _mm256_extracti128_si256(offset, 1);
        const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(t, 8), byte);
        const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(s, 8), byte);
        const __m256i across = _mm256_or_si256(_mm256_sub_epi32(whole, fx), _mm256_slli_epi32(fx, 16));
        const __m256i ta = _mm256_i32gather_epi64(top, offsetA, 4), ba = _mm256_i32gather_epi64(bottom, offsetA, 4);
        const __m256i tb = _mm256_i32gather_epi64(top, offsetB, 4), bb = _mm256_i32gather_epi64(bottom, offsetB, 4);
        // a: pixels 0 | 4, then 1 | 5; b: 2 | 6, then 3 | 7.
        const __m256i a = _mm256_packs_epi32(
            EightSample(_mm256_shuffle_epi8(ta, first), _mm256_shuffle_epi8(ba, first), _mm256_shuffle_epi8(fy, spread[0]),
                        _mm256_shuffle_epi32(across, 0x00)),
            EightSample(_mm256_shuffle_epi8(ta, second), _mm256_shuffle_epi8(ba, second),
                        _mm256_shuffle_epi8(fy, spread[1]), _mm256_shuffle_epi32(across, 0x55)));
        const __m256i b = _mm256_packs_epi32(
            EightSample(_mm256_shuffle_epi8(tb, first), _mm256_shuffle_epi8(bb, first), _mm256_shuffle_epi8(fy, spread[2]),
                        _mm256_shuffle_epi32(across, 0xAA)),
            EightSample(_mm256_shuffle_epi8(tb, second), _mm256_shuffle_epi8(bb, second),
                        _mm256_shuffle_epi8(fy, spread[3]), _mm256_shuffle_epi32(across, 0xFF)));
        // 0 1 2 3 | 4 5 6 7.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k), _mm256_packus_epi16(a, b));
    }
}

// Bilinear samples of n pixels stepping through the texture, every pair of
// taps inside it: no clamping, and only locals in the loop. Four pixels a
// step in the lanes of BilinearLanes, whose arithmetic is BilinearPair's.
// Where every tap's texel and offset fit in 16 and 31 bits (a texture of
// less than 32768 texels a side, as every one is), the four pixels' texel
// offsets and fractions (as offsets into the weight tables) come from
// 32-bit lanes at once.
void CopyBilinear(uint32_t* dst, int n, int64_t tx, int64_t ty, int64_t dtx, int64_t dty, const uint32_t* texels,
                  int64_t pitch)
{
    int k = 0;
    const int64_t last = n > 0 ? n - 1 : 0;
    const int64_t txEnd = tx + last * dtx, tyEnd = ty + last * dty;
    const int64_t limit = int64_t{32767} << 16;
    if (n >= 4 && pitch < 32768 && std::min({tx, ty, txEnd, tyEnd}) >= 0 && std::max({tx, ty, txEnd, tyEnd}) < limit) {
        if (n >= 8 && kWideLanes && g_wideLanes.load(std::memory_order_relaxed)) {
            CopyBilinearEight(dst, n, tx, ty, dtx, dty, texels, pitch);
            return;
        }
        alignas(16) int32_t offset[4], fx[4], fy[4];
        __m128i t = _mm_setr_epi32(static_cast<int32_t>(tx), static_cast<int32_t>(tx + dtx),
                                   static_cast<int32_t>(tx + 2 * dtx), static_cast<int32_t>(tx + 3 * dtx));
        __m128i s = _mm_setr_epi32(static_cast<int32_t>(ty), static_cast<int32_t>(ty + dty),
                                   static_cast<int32_t>(ty + 2 * dty), static_cast<int32_t>(ty + 3 * dty));
        const __m128i dt = _mm_set1_epi32(static_cast<int32_t>(4 * dtx)), ds = _mm_set1_epi32(static_cast<int32_t>(4 * dty));
        const __m128i xy = _mm_set1_epi32(static_cast<int32_t>((pitch << 16) | 1)), rows = _mm_set1_epi32(0xFF0);
        for (; k + 4 <= n; k += 4, t = _mm_add_epi32(t, dt), s = _mm_add_epi32(s, ds)) {
            // x + y pitch, from (x, y) in 16-bit pairs.
            const __m128i at = _mm_or_si128(_mm_srli_epi32(t, 16), _mm_slli_epi32(_mm_srli_epi32(s, 16), 16));
            _mm_store_si128(reinterpret_cast<__m128i*>(offset), _mm_madd_epi16(at, xy));
            _mm_store_si128(reinterpret_cast<__m128i*>(fx), _mm_and_si128(_mm_srli_epi32(t, 4), rows));
            _mm_store_si128(reinterpret_cast<__m128i*>(fy), _mm_and_si128(_mm_srli_epi32(s, 4), rows));
            const __m128i a = AcrossPair(DownLanes(texels + offset[0], pitch, static_cast<uint32_t>(fy[0])),
                                         static_cast<uint32_t>(fx[0]),
                                         DownLanes(texels + offset[1], pitch, static_cast<uint32_t>(fy[1])),
                                         static_cast<uint32_t>(fx[1]));
            const __m128i c = AcrossPair(DownLanes(texels + offset[2], pitch, static_cast<uint32_t>(fy[2])),
                                         static_cast<uint32_t>(fx[2]),
                                         DownLanes(texels + offset[3], pitch, static_cast<uint32_t>(fy[3])),
                                         static_cast<uint32_t>(fx[3]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_packus_epi16(a, c));
        }
        tx += k * dtx;
        ty += k * dty;
    }
    auto lanes = [&](int64_t t, int64_t s) {
        return BilinearLanes(texels + (s >> 16) * pitch + (t >> 16), pitch, static_cast<uint32_t>(t >> 8) & 0xFF,
                             static_cast<uint32_t>(s >> 8) & 0xFF);
    };
    for (; k + 4 <= n; k += 4, tx += 4 * dtx, ty += 4 * dty) {
        const __m128i a = lanes(tx, ty), b = lanes(tx + dtx, ty + dty);
        const __m128i c = lanes(tx + 2 * dtx, ty + 2 * dty), d = lanes(tx + 3 * dtx, ty + 3 * dty);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k),
                         _mm_packus_epi16(_mm_unpacklo_epi64(a, b), _mm_unpacklo_epi64(c, d)));
    }
    for (; k < n; k++, tx += dtx, ty += dty) {
        const uint32_t* a = texels + (ty >> 16) * pitch + (tx >> 16);
        dst[k] = BilinearPair(a, a + pitch, static_cast<uint32_t>(tx >> 8) & 0xFF, static_cast<uint32_t>(ty >> 8) & 0xFF);
    }
}

// Columns one call of CopyBilinearAlongRows lerps down: a run of solid
// texels is never longer.
constexpr int kRowColumns = kAlphaRunMax + 1;

// Bilinear samples of n pixels along one pair of texel rows (dtx >= 0), every
// tap inside the texture and at most kRowColumns columns used: each column is
// lerped down once, then each pixel across; the steps of BilinearPair.
void CopyBilinearAlongRows(uint32_t* dst, int n, int64_t tx, int64_t dtx, const uint32_t* top,
                           const uint32_t* bottom, uint32_t fy)
{
    const int64_t first = tx >> 16, last = ((tx + (n - 1) * dtx) >> 16) + 1;
    alignas(16) uint16_t down[(kRowColumns + 1) * 4];
    const __m128i zero = _mm_setzero_si128();
    const __m128i upper = _mm_set1_epi16(static_cast<short>(256 - fy)), lower = _mm_set1_epi16(static_cast<short>(fy));
    int64_t c = first;
    for (; c + 1 <= last; c += 2) {
        __m128i t = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + c)), zero);
        __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + c)), zero);
        __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, upper), _mm_mullo_epi16(b, lower)), 8);
        _mm_store_si128(reinterpret_cast<__m128i*>(down + (c - first) * 4), v);
    }
    if (c == last) {
        __m128i t = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(top[c])), zero);
        __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bottom[c])), zero);
        __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, upper), _mm_mullo_epi16(b, lower)), 8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(down + (c - first) * 4), v);
    }
    // A pixel's two columns across, in lanes 0-3; four pixels are stored at a time.
    auto across = [&](int64_t t) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(down + ((t >> 16) - first) * 4));
        const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(kAcross.w[(t >> 8) & 0xFF]));
        const __m128i p = _mm_mullo_epi16(v, w);
        return _mm_srli_epi16(_mm_add_epi16(p, _mm_srli_si128(p, 8)), 8);
    };
    int k = 0;
    for (; k + 4 <= n; k += 4, tx += 4 * dtx) {
        const __m128i a = across(tx), b = across(tx + dtx), c4 = across(tx + 2 * dtx), d = across(tx + 3 * dtx);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k),
                         _mm_packus_epi16(_mm_unpacklo_epi64(a, b), _mm_unpacklo_epi64(c4, d)));
    }
    for (; k < n; k++, tx += dtx) {
        const __m128i a = across(tx);
        dst[k] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(a, a)));
    }
}

// value(px, py) = a0 + dx px + dy py over pixel coordinates.
struct Plane {
    double a0 = 0, dx = 0, dy = 0;
    double At(double px, double py) const { return a0 + dx * px + dy * py; }
};

struct TriangleGeometry {
    double xa, ya, xb, yb, xc, yc, area;
};

Plane MakePlane(const TriangleGeometry& g, double va, double vb, double vc)
{
    Plane p;
    p.dx = ((vb - va) * (g.yc - g.ya) - (vc - va) * (g.yb - g.ya)) / g.area;
    p.dy = ((vc - va) * (g.xb - g.xa) - (vb - va) * (g.xc - g.xa)) / g.area;
    p.a0 = va - p.dx * g.xa - p.dy * g.ya;
    return p;
}

inline double Channel(uint32_t c, int shift)
{
    return static_cast<double>((c >> shift) & 0xFF);
}

inline uint32_t ToByte(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<uint32_t>(v + 0.5);
}

// Vertex colour, either one colour for the whole triangle or four planes.
template <bool Flat>
struct ColourInput {
    uint32_t flat = 0;
    Plane ch[4];

    void Setup(const TriangleGeometry& g, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
    {
        flat = a.colour;
        if constexpr (!Flat)
            for (int k = 0; k < 4; k++)
                ch[k] = MakePlane(g, Channel(a.colour, 8 * k), Channel(b.colour, 8 * k), Channel(c.colour, 8 * k));
    }

    // Colours from pixel x0 on: the start values and steps of the four channels.
    struct Walker {
        double v[4], d[4];
        uint32_t flat;
        uint32_t Next()
        {
            if constexpr (Flat)
                return flat;
            uint32_t out = 0;
            for (int k = 0; k < 4; k++) {
                out |= ToByte(v[k]) << (8 * k);
                v[k] += d[k];
            }
            return out;
        }
    };

    Walker Start(double px, double py) const
    {
        Walker w{};
        w.flat = flat;
        if constexpr (!Flat)
            for (int k = 0; k < 4; k++) {
                w.v[k] = ch[k].At(px, py);
                w.d[k] = ch[k].dx;
            }
        return w;
    }
};

template <bool Flat, BlendMode B>
struct ColourShader {
    ColourInput<Flat> colour;
    OverSpan over; // of the flat colour
    int rowWidth = 0; // pixels in a target row
    bool wide = false; // blends go eight pixels a step (BlendRowEight)

    void Setup(const TriangleGeometry& g, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
    {
        colour.Setup(g, a, b, c);
        if constexpr (Flat && B == BlendMode::Over)
            if (over.colour != colour.flat)
                over = OverSpan(colour.flat);
    }

    // Whether Span blends eight pixels a step (BlendRowEight).
    bool BlendsEight() const
    {
        const uint32_t alpha = colour.flat >> 24;
        return Flat && B == BlendMode::Over && wide && alpha != 255 && alpha != 0;
    }

    void Span(uint32_t* row, int x0, int x1, double py)
    {
        if constexpr (Flat) {
            uint32_t c = colour.flat;
            uint32_t alpha = c >> 24;
            if constexpr (B == BlendMode::Over) {
                if (BlendsEight()) {
                    BlendRowEight(row, x0, x1, rowWidth, over.add, over.mul);
                    return;
                }
            }
            if (x1 - x0 >= 4 && (alpha == 255 || (alpha != 0 && B == BlendMode::Over))) {
                if (alpha == 255)
                    FillWords(row + x0, static_cast<size_t>(x1 - x0), c);
                else
                    over.BlendFour(row + x0, x1 - x0);
            } else if (rowWidth >= 4 && (alpha == 255 || (alpha != 0 && B == BlendMode::Over))) {
                if (alpha == 255) {
                    const __m128i fill = _mm_set1_epi32(static_cast<int>(c));
                    ChangeRow(row, x0, x1, rowWidth, [fill](__m128i) { return fill; });
                } else {
                    ChangeRow(row, x0, x1, rowWidth, [this](__m128i d) { return over.Four(d); });
                }
            } else if (alpha == 255) {
                FillWords(row + x0, static_cast<size_t>(x1 - x0), c);
            } else if (alpha != 0) {
                if constexpr (B == BlendMode::Over)
                    over.Blend(row + x0, static_cast<size_t>(x1 - x0));
                else
                    for (int x = x0; x < x1; x++)
                        row[x] = Blend<B>(c, row[x]);
            }
        } else {
            auto w = colour.Start(x0 + 0.5, py);
            for (int x = x0; x < x1; x++)
                row[x] = Blend<B>(w.Next(), row[x]);
        }
    }
};

template <bool Flat, BlendMode B>
struct DashedShader {
    ColourInput<Flat> colour;
    Plane distance; // u times the segment's length: pixels along the segment
    float on = 8, period = 14;
    OverSpan over; // of the flat colour
    int rowWidth = 0; // pixels in a target row

    void Setup(const TriangleGeometry& g, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
    {
        colour.Setup(g, a, b, c);
        distance = MakePlane(g, static_cast<double>(a.u) * a.lineLength, static_cast<double>(b.u) * b.lineLength,
                             static_cast<double>(c.u) * c.lineLength);
        if constexpr (Flat && B == BlendMode::Over)
            if (over.colour != colour.flat)
                over = OverSpan(colour.flat);
    }

    // Whether DrawDashesInLanes draws its segments: one colour of alpha 1
    // to 254, rows of at least 8 pixels, 256-bit lanes.
    bool DashesInLanes() const
    {
        const uint32_t alpha = colour.flat >> 24;
        return Flat && B == BlendMode::Over && alpha != 0 && alpha != 255 && rowWidth >= 8 && period >= 1.0f &&
               kWideLanes && g_wideLanes.load(std::memory_order_relaxed);
    }

    // Whether the pixel at distance d along the line lies on a dash.
    RASTER_INLINE bool OnDash(double d, double inverse) const
    {
        if (!(std::fabs(d) < 1e15)) // NaN or absurd: no dash to place
            return false;
        double q = d * inverse;
        double whole = static_cast<double>(static_cast<int64_t>(q));
        whole -= whole > q ? 1.0 : 0.0;
        return d - whole * period < on;
    }

    void Span(uint32_t* row, int x0, int x1, double py)
    {
        double d = distance.At(x0 + 0.5, py);
        const double inverse = 1.0 / period;
        if constexpr (Flat && B == BlendMode::Over) {
            // One colour of alpha 1 to 254: the dashes' pixels of four at a
            // time blended at once, as ChangeRow blends a span's.
            const uint32_t alpha = colour.flat >> 24;
            if (alpha != 0 && alpha != 255 && rowWidth >= 4 && period >= 1.0f) {
                // OnDash two pixels a step: with |d| below 10^15 and a period
                // of at least a pixel, |q| stays below 2^51, where adding and
                // taking away 1.5 2^52 rounds q to a whole number, and that
                // less one where it lies above q is the floor, as OnDash's
                // truncation less one there is.
                const __m128d magic = _mm_set1_pd(6755399441055744.0), one = _mm_set1_pd(1.0);
                const __m128d inv = _mm_set1_pd(inverse), per = _mm_set1_pd(static_cast<double>(period));
                const __m128d onLength = _mm_set1_pd(static_cast<double>(on)), far = _mm_set1_pd(1e15);
                const __m128d sign = _mm_set1_pd(-0.0);
                auto two = [&](double a, double b) {
                    const __m128d v = _mm_setr_pd(a, b);
                    const __m128d near = _mm_cmplt_pd(_mm_andnot_pd(sign, v), far);
                    const __m128d q = _mm_mul_pd(v, inv);
                    __m128d whole = _mm_sub_pd(_mm_add_pd(q, magic), magic);
                    whole = _mm_sub_pd(whole, _mm_and_pd(_mm_cmpgt_pd(whole, q), one));
                    const __m128d rest = _mm_sub_pd(v, _mm_mul_pd(whole, per));
                    return _mm_movemask_pd(_mm_and_pd(near, _mm_cmplt_pd(rest, onLength)));
                };
                for (int x = x0; x < x1; x += 4) {
                    const double d1 = d + distance.dx, d2 = d1 + distance.dx, d3 = d2 + distance.dx;
                    int bits = two(d, d1) | two(d2, d3) << 2;
                    d = d3 + distance.dx;
                    if (x1 - x < 4)
                        bits &= (1 << (x1 - x)) - 1;
                    if (bits == 0)
                        continue;
                    const int w = std::min(x, rowWidth - 4);
                    bits <<= x - w;
                    const __m128i keep = _mm_cmpeq_epi32(
                        _mm_and_si128(_mm_set1_epi32(bits), _mm_setr_epi32(1, 2, 4, 8)), _mm_setr_epi32(1, 2, 4, 8));
                    auto* p = reinterpret_cast<__m128i*>(row + w);
                    const __m128i t = _mm_loadu_si128(p);
                    _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(keep, over.Four(t)), _mm_andnot_si128(keep, t)));
                }
                return;
            }
        }
        auto w = colour.Start(x0 + 0.5, py);
        for (int x = x0; x < x1; x++, d += distance.dx) {
            uint32_t c = w.Next();
            if (OnDash(d, inverse))
                row[x] = Blend<B>(c, row[x]);
        }
    }
};

// Whether a texture coordinate plane, along one axis (the other's
// coefficient 0), gives starts ToFixed(value x size - shift) at the pixel
// centres first + 1/2 .. last + 1/2 that are the first's plus one texel a
// pixel, shown from the plane alone: the step is exactly one texel, a power
// of two, and a0 a multiple of 2^-32 small enough that every value on the
// way is exact; started at or after texel 0, the rounding steps with it.
// False says nothing either way.
RASTER_INLINE bool StepsWholeTexels(const Plane& p, double step, double other, int size, int first, int last, double shift)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &step, sizeof bits);
    const bool powerOfTwo = (bits & ((uint64_t{1} << 52) - 1)) == 0;
    if (!(other == 0) || !(step >= 0x1p-31) || !powerOfTwo || step * size != 1.0)
        return false;
    // Below 2^50 the conversion to a whole number is exact.
    const double scaled = p.a0 * 0x1p32;
    if (!(std::fabs(p.a0) < 0x1p18) || static_cast<double>(static_cast<int64_t>(scaled)) != scaled || first > last ||
        first < -(1 << 18) || last >= (1 << 18))
        return false;
    const double low = (p.a0 + step * (first + 0.5)) * size - shift;
    const double high = (p.a0 + step * (last + 0.5)) * size - shift;
    return low >= 0.0 && high <= 1.0e6;
}

// Textured spans pixel by pixel, through the clamping sampler (tests).
std::atomic<bool> g_plainSpans{false};

template <bool Flat, BlendMode B, SamplerMode S>
struct TexturedShader {
    // Half a texel back for the bilinear taps (StartX, StartY).
    static constexpr double kShift = S == SamplerMode::Linear ? 0.5 : 0.0;
    ColourInput<Flat> colour;
    RasterTexture tex;
    Plane u, v;
    int64_t dtx = 0, dty = 0; // texel steps a pixel, the same on every row
    bool plain = false;
    int openX0 = INT_MIN, openX1 = INT_MAX; // RasterJob's; one colour only
    // Where u does not change down the rows (a glyph or sprite upright),
    // spans starting at the same pixel start at the same texel: the last
    // such start.
    struct Across {
        int x0 = INT_MIN;
        int64_t tx = 0;
    } across;

    void Setup(const TriangleGeometry& g, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
    {
        plain = g_plainSpans.load(std::memory_order_relaxed);
        across = Across{};
        colour.Setup(g, a, b, c);
        u = MakePlane(g, a.u, b.u, c.u);
        v = MakePlane(g, a.v, b.v, c.v);
        dtx = ToFixed(u.dx * tex.width);
        dty = ToFixed(v.dx * tex.height);
    }

    RASTER_INLINE uint32_t Fetch(int64_t tx, int64_t ty) const
    {
        int x = static_cast<int>(std::clamp<int64_t>(tx, 0, tex.width - 1));
        int y = static_cast<int>(std::clamp<int64_t>(ty, 0, tex.height - 1));
        return tex.texels[static_cast<size_t>(y) * tex.pitch + x];
    }

    RASTER_INLINE uint32_t Sample(int64_t tx, int64_t ty) const
    {
        if constexpr (S == SamplerMode::Point) {
            return Fetch(tx >> 16, ty >> 16);
        } else {
            int64_t x0 = tx >> 16, y0 = ty >> 16;
            uint32_t fx = static_cast<uint32_t>(tx >> 8) & 0xFF, fy = static_cast<uint32_t>(ty >> 8) & 0xFF;
            if (static_cast<uint64_t>(x0) < static_cast<uint64_t>(tex.width - 1) &&
                static_cast<uint64_t>(y0) < static_cast<uint64_t>(tex.height - 1)) {
                const uint32_t* r0 = tex.texels + static_cast<size_t>(y0) * tex.pitch + x0;
                return BilinearPair(r0, r0 + tex.pitch, fx, fy);
            }
            return Bilinear(Fetch(x0, y0), Fetch(x0 + 1, y0), Fetch(x0, y0 + 1), Fetch(x0 + 1, y0 + 1), fx, fy);
        }
    }

    // Whether the four taps of the bilinear Sample at (tx, ty), clamped to
    // the texture as it clamps them, all have alpha 0: the sample then has
    // alpha 0, and tinting and blending it leave the target as it is. A
    // turned sprite's pixels along its edges, whose taps reach past the
    // texture, mostly are.
    RASTER_INLINE bool ClampedTapsClear(int64_t tx, int64_t ty) const
    {
        const int64_t x0 = tx >> 16, y0 = ty >> 16;
        return ((Fetch(x0, y0) | Fetch(x0 + 1, y0) | Fetch(x0, y0 + 1) | Fetch(x0 + 1, y0 + 1)) >> 24) == 0;
    }

    // The texels' alpha class where pixels from tx on sample between the two
    // columns at the start of a run shared by both rows, and how many of the
    // next pixels (at most left) keep their taps inside that run; kAlphaMixed
    // and one pixel when the taps straddle a change or leave the texture.
    RASTER_INLINE uint8_t ClassifyTaps(const uint8_t* runs0, const uint8_t* runs1, int64_t tx, int64_t dtx, int left,
                                       int* count) const
    {
        *count = 1;
        int64_t ix = tx >> 16;
        if (static_cast<uint64_t>(ix) >= static_cast<uint64_t>(tex.width - 1))
            return kAlphaMixed;
        uint8_t a = runs0[ix], b = runs1[ix];
        int run = std::min(a & kAlphaRunMax, b & kAlphaRunMax);
        if ((a >> 6) != (b >> 6) || run < 2)
            return kAlphaMixed;
        if (dtx == 0)
            *count = left;
        else if (dtx > 0) // pixels whose first tap stays left of the run's last texel
            *count = static_cast<int>(std::min<int64_t>(left, (((ix + run - 1) << 16) - tx + dtx - 1) / dtx));
        return static_cast<uint8_t>(a >> 6);
    }

    // A span along one pair of texel rows of a texture with alpha runs: clear
    // stretches are left as they are and solid ones written without reading
    // the target, each pixel as the general loop would make it.
    void SpanAlongRows(uint32_t* row, int x0, int x1, int64_t tx, int64_t ty, int64_t dtx)
    {
        const int64_t iy = ty >> 16;
        const uint32_t fy = static_cast<uint32_t>(ty >> 8) & 0xFF;
        const uint8_t* runs0 = tex.alphaRuns + iy * tex.width;
        const uint8_t* runs1 = runs0 + tex.width;
        const uint32_t* texels0 = tex.texels + iy * tex.pitch;
        const int64_t pitch = tex.pitch;
        const uint32_t c = colour.flat;
        const bool solidColour = (c >> 24) == 255;
        const TintOver over(c);
        for (int x = x0; x < x1;) {
            int n = 1;
            uint8_t kind = ClassifyTaps(runs0, runs1, tx, dtx, x1 - x, &n);
            if (kind == kAlphaClear) {
                // Every tap has alpha 0: so has the sample, and blending it changes nothing.
            } else if (kind == kAlphaSolid && c == 0xFFFFFFFFu && dtx >= 0 &&
                       ((tx + (n - 1) * dtx) >> 16) - (tx >> 16) < kRowColumns) {
                CopyBilinearAlongRows(row + x, n, tx, dtx, texels0, texels0 + pitch, fy);
            } else if (kind == kAlphaSolid && solidColour) {
                // Opaque samples of an opaque tint: written, four at a time.
                int64_t t = tx;
                int k = 0;
                for (; k + 4 <= n; k += 4, t += 4 * dtx) {
                    __m128i a, b;
                    FourAlongRow(texels0, t, dtx, fy, &a, &b);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + k), _mm_packus_epi16(over.Tint(a), over.Tint(b)));
                }
                for (; k < n; k++, t += dtx) {
                    const uint32_t* r0 = texels0 + (t >> 16);
                    row[x + k] = Modulate(BilinearPair(r0, r0 + pitch, static_cast<uint32_t>(t >> 8) & 0xFF, fy), c);
                }
            } else if (B == BlendMode::Over && x + 4 <= x1 && FourInside(tx, dtx)) {
                // Mixed taps: this pixel and the next three sampled, tinted and blended
                // as one, whatever their own taps are.
                __m128i a, b;
                FourAlongRow(texels0, tx, dtx, fy, &a, &b);
                auto* p = reinterpret_cast<__m128i*>(row + x);
                _mm_storeu_si128(p, over.Four(a, b, _mm_loadu_si128(p)));
                n = 4;
            } else {
                int64_t t = tx;
                for (int k = 0; k < n; k++, t += dtx)
                    row[x + k] = Blend<B>(Modulate(Sample(t, ty), c), row[x + k]);
            }
            x += n;
            tx += n * dtx;
        }
    }

    // Whether pixels from tx on, stepping dtx, have both columns of taps
    // inside the texture for four pixels.
    RASTER_INLINE bool FourInside(int64_t tx, int64_t dtx) const
    {
        const uint64_t last = static_cast<uint64_t>(tex.width - 1);
        return static_cast<uint64_t>(tx >> 16) < last && static_cast<uint64_t>((tx + 3 * dtx) >> 16) < last;
    }

    // BilinearLanes' samples of four pixels along the texel rows from
    // texels0 (and the row below), every tap inside: pixels 0, 1 in a and
    // 2, 3 in b.
    RASTER_INLINE void FourAlongRow(const uint32_t* texels0, int64_t t, int64_t dtx, uint32_t fy, __m128i* a,
                                    __m128i* b) const
    {
        __m128i lanes[4];
        for (int j = 0; j < 4; j++, t += dtx)
            lanes[j] = BilinearLanes(texels0 + (t >> 16), tex.pitch, static_cast<uint32_t>(t >> 8) & 0xFF, fy);
        *a = _mm_unpacklo_epi64(lanes[0], lanes[1]);
        *b = _mm_unpacklo_epi64(lanes[2], lanes[3]);
    }

    // A span one texel a pixel along one pair of texel rows, tinted by the
    // flat colour and blended Over: the pixels whose taps all lie inside go
    // four at a time, the others through Sample's clamps. Pixel k's left
    // taps lie in column (tx >> 16) + k, inside while below the last.
    void SpanOneToOne(uint32_t* row, int x0, int x1, int64_t tx, int64_t ty)
    {
        const int n = x1 - x0;
        const int64_t column = tx >> 16;
        int k0 = static_cast<int>(std::clamp<int64_t>(-column, 0, n));
        int k1 = static_cast<int>(std::clamp<int64_t>(tex.width - 1 - column, 0, n));
        // Not stepping down: the row of taps is inside or not.
        if (ty < 0 || ty > (static_cast<int64_t>(tex.height - 1) << 16) - 1)
            k1 = 0;
        if (k0 >= k1)
            k0 = k1 = n;
        const uint32_t c = colour.flat;
        for (int k = 0; k < k0; k++)
            row[x0 + k] = OverInline(Modulate(Sample(tx + k * int64_t{65536}, ty), c), row[x0 + k]);
        if (k1 > k0) {
            const int64_t first = (ty >> 16) * tex.pitch + column + k0;
            const uint32_t* top = tex.texels + first;
            const uint8_t* runs = tex.alphaRuns ? tex.alphaRuns + (ty >> 16) * tex.width + column + k0 : nullptr;
            BlendBilinearOneToOne(row + x0 + k0, k1 - k0, top, top + tex.pitch, static_cast<uint32_t>(tx >> 8) & 0xFF,
                                  static_cast<uint32_t>(ty >> 8) & 0xFF, c, runs, runs ? runs + tex.width : nullptr);
        }
        for (int k = k1; k < n; k++)
            row[x0 + k] = OverInline(Modulate(Sample(tx + k * int64_t{65536}, ty), c), row[x0 + k]);
    }

    // SpanOneToOne over rows rows from row on, pitch words apart, row j from
    // texel row ty[j]: where every column's taps lie inside the texture the
    // rows inside go straight to the blend SpanOneToOne would make of them.
    void RowsOneToOne(uint32_t* row, size_t pitch, int rows, int x0, int x1, int64_t tx, const int64_t* ty)
    {
        const int n = x1 - x0;
        const int64_t column = tx >> 16;
        const bool inside = n > 0 && column >= 0 && column + n <= tex.width - 1;
        const int64_t lastTy = (static_cast<int64_t>(tex.height - 1) << 16) - 1;
        const uint32_t fx = static_cast<uint32_t>(tx >> 8) & 0xFF;
        for (int j = 0; j < rows; j++, row += pitch) {
            if (!inside || ty[j] < 0 || ty[j] > lastTy) {
                SpanOneToOne(row, x0, x1, tx, ty[j]);
                continue;
            }
            const int64_t first = (ty[j] >> 16) * tex.pitch + column;
            const uint32_t* top = tex.texels + first;
            const uint8_t* runs = tex.alphaRuns ? tex.alphaRuns + (ty[j] >> 16) * tex.width + column : nullptr;
            BlendBilinearOneToOne(row + x0, n, top, top + tex.pitch, fx, static_cast<uint32_t>(ty[j] >> 8) & 0xFF,
                                  colour.flat, runs, runs ? runs + tex.width : nullptr);
        }
    }

    // Whether the four taps at texel (ix, iy), inside the texture, all have
    // alpha 0: then so has the tinted sample, and blending it changes nothing.
    RASTER_INLINE bool TapsClear(int64_t ix, int64_t iy) const
    {
        const uint8_t* r = tex.alphaRuns + iy * tex.width + ix;
        // Clear class with a run of two or more: 0x42 to 0x7F.
        auto clearPair = [](uint8_t a) { return static_cast<uint8_t>(a - 0x42) < 0x3E; };
        return clearPair(r[0]) & clearPair(r[tex.width]);
    }

    // Four pixels of SpanAcross from (t, s), every tap inside: left alone
    // when all their taps are transparent, else sampled, tinted and blended
    // Over as one. Each pixel's texel and fractions are taken once, for the
    // look at its alpha runs and for its sample.
    RASTER_INLINE void FourAcross(uint32_t* dst, int64_t t, int64_t s, const TintOver& over) const
    {
        int64_t ix[4], iy[4];
        uint32_t fx[4], fy[4];
        for (int j = 0; j < 4; j++) {
            const int64_t tj = t + j * dtx, sj = s + j * dty;
            ix[j] = tj >> 16;
            iy[j] = sj >> 16;
            fx[j] = static_cast<uint32_t>(tj >> 8) & 0xFF;
            fy[j] = static_cast<uint32_t>(sj >> 8) & 0xFF;
        }
        if (tex.clearCells) {
            const uint8_t* c = tex.clearCells;
            const int64_t w = tex.width;
            if (c[iy[0] * w + ix[0]] & c[iy[1] * w + ix[1]] & c[iy[2] * w + ix[2]] & c[iy[3] * w + ix[3]])
                return;
        } else if (tex.alphaRuns) {
            bool clear = true;
            for (int j = 0; j < 4; j++)
                clear &= TapsClear(ix[j], iy[j]);
            if (clear)
                return;
        }
        __m128i lanes[4];
        for (int j = 0; j < 4; j++)
            lanes[j] = BilinearLanes(tex.texels + iy[j] * tex.pitch + ix[j], tex.pitch, fx[j], fy[j]);
        auto* p = reinterpret_cast<__m128i*>(dst);
        _mm_storeu_si128(p, over.Four(_mm_unpacklo_epi64(lanes[0], lanes[1]), _mm_unpacklo_epi64(lanes[2], lanes[3]),
                                      _mm_loadu_si128(p)));
    }

    // A span crossing texel rows (a sprite turned on the map), flat colour:
    // where every tap lies inside, no clamps, and with alpha runs the pixels
    // whose taps are all transparent are skipped; each pixel as the general
    // loop makes it.
    void SpanAcross(uint32_t* row, int x0, int x1, int64_t tx, int64_t ty)
    {
        const int n = x1 - x0;
        int k0 = 0, k1 = n;
        StepsInside(tx, dtx, tex.width - 1, n, &k0, &k1);
        StepsInside(ty, dty, tex.height - 1, n, &k0, &k1);
        if (k0 >= k1)
            k0 = k1 = n;
        const uint32_t c = colour.flat;
        int64_t t = tx, s = ty;
        for (int k = 0; k < k0; k++, t += dtx, s += dty)
            if (!tex.alphaRuns || !ClampedTapsClear(t, s))
                row[x0 + k] = Blend<B>(Modulate(Sample(t, s), c), row[x0 + k]);
        const int64_t pitch = tex.pitch;
        int k = k0;
        if constexpr (B == BlendMode::Over) {
            const TintOver over(c);
            for (; k + 4 <= k1; k += 4, t += 4 * dtx, s += 4 * dty)
                FourAcross(row + x0 + k, t, s, over);
        }
        for (; k < k1; k++, t += dtx, s += dty) {
            const int64_t ix = t >> 16, iy = s >> 16;
            if (tex.clearCells ? tex.clearCells[iy * tex.width + ix] != 0 : tex.alphaRuns && TapsClear(ix, iy))
                continue;
            const uint32_t* r0 = tex.texels + iy * pitch + ix;
            uint32_t sample = BilinearPair(r0, r0 + pitch, static_cast<uint32_t>(t >> 8) & 0xFF,
                                           static_cast<uint32_t>(s >> 8) & 0xFF);
            row[x0 + k] = Blend<B>(Modulate(sample, c), row[x0 + k]);
        }
        for (int k = std::max(k0, k1); k < n; k++, t += dtx, s += dty)
            if (!tex.alphaRuns || !ClampedTapsClear(t, s))
                row[x0 + k] = Blend<B>(Modulate(Sample(t, s), c), row[x0 + k]);
    }

    static int64_t ToFixed(double texels)
    {
        // Coordinates far outside the texture sample its edge anyway.
        return RoundToInt64(std::clamp(texels, -1.0e6, 1.0e6) * 65536.0);
    }

    // The texel, in 16.16, that a span from pixel x0 of the row at py
    // starts on: where the pixel's centre falls, the bilinear taps shifted
    // by half a texel; across, then down.
    RASTER_INLINE int64_t StartX(int x0, double py)
    {
        if (u.dy == 0 && across.x0 == x0)
            return across.tx;
        const double shift = S == SamplerMode::Linear ? 0.5 : 0.0;
        const int64_t tx = ToFixed(u.At(x0 + 0.5, py) * tex.width - shift);
        if (u.dy == 0)
            across = Across{x0, tx};
        return tx;
    }

    RASTER_INLINE int64_t StartY(int x0, double py) const
    {
        const double shift = S == SamplerMode::Linear ? 0.5 : 0.0;
        return ToFixed(v.At(x0 + 0.5, py) * tex.height - shift);
    }

    RASTER_INLINE void Start(int x0, double py, int64_t* tx, int64_t* ty)
    {
        *tx = StartX(x0, py);
        *ty = StartY(x0, py);
    }

    // One texel a pixel along texel rows, u the same down the rows and v
    // across them, tinted and blended Over as SpanOneToOne does: a glyph at
    // its own size. A span from column c then starts on a texel column
    // that depends on c alone, and its texels lie in a texel row that
    // depends on the row alone.
    bool Upright() const
    {
        return !plain && !(tex.opaque && colour.flat == 0xFFFFFFFFu) && dtx == 65536 && dty == 0 && u.dy == 0 &&
               v.dx == 0;
    }

    void Span(uint32_t* row, int x0, int x1, double py)
    {
        int64_t tx = 0, ty = 0;
        Start(x0, py, &tx, &ty);
        SpanFrom(row, x0, x1, tx, ty, py);
    }

    // The span [x0, x1) of the row at py from texel (tx, ty) on, stepping
    // (dtx, dty) a pixel. Of one colour, each pixel depends on its texel
    // position and its target word alone, however the span is cut.
    void SpanFrom(uint32_t* row, int x0, int x1, int64_t tx, int64_t ty, double py)
    {
        if constexpr (Flat) {
            // Stepped to the first open column as the loops below step.
            if (x0 < openX0) {
                tx += static_cast<int64_t>(openX0 - x0) * dtx;
                ty += static_cast<int64_t>(openX0 - x0) * dty;
                x0 = openX0;
            }
            x1 = std::min(x1, openX1);
            if (x0 >= x1)
                return;
        }
        if (plain) {
            auto w = colour.Start(x0 + 0.5, py);
            for (int x = x0; x < x1; x++, tx += dtx, ty += dty)
                row[x] = Blend<B>(Modulate(Sample(tx, ty), w.Next()), row[x]);
            return;
        }
        bool copy = tex.opaque && Flat && colour.flat == 0xFFFFFFFFu;
        if (copy) {
            if constexpr (S == SamplerMode::Linear) {
                int n = x1 - x0, k0 = 0, k1 = n;
                // The first tap below the last column and row: both taps inside.
                StepsInside(tx, dtx, tex.width - 1, n, &k0, &k1);
                StepsInside(ty, dty, tex.height - 1, n, &k0, &k1);
                if (k0 >= k1)
                    k0 = k1 = n;
                int64_t t = tx, s = ty;
                for (int k = 0; k < k0; k++, t += dtx, s += dty)
                    row[x0 + k] = Sample(t, s);
                if (dty == 0 && dtx == 65536 && k1 > k0) {
                    const int64_t t0 = tx + k0 * dtx;
                    const uint32_t* top = tex.texels + (ty >> 16) * tex.pitch + (t0 >> 16);
                    CopyBilinearOneToOne(row + x0 + k0, k1 - k0, top, top + tex.pitch,
                                         static_cast<uint32_t>(t0 >> 8) & 0xFF, static_cast<uint32_t>(ty >> 8) & 0xFF);
                } else {
                    CopyBilinear(row + x0 + k0, k1 - k0, tx + k0 * dtx, ty + k0 * dty, dtx, dty, tex.texels,
                                 tex.pitch);
                }
                t = tx + k1 * dtx, s = ty + k1 * dty;
                for (int k = k1; k < n; k++, t += dtx, s += dty)
                    row[x0 + k] = Sample(t, s);
            } else {
                for (int x = x0; x < x1; x++, tx += dtx, ty += dty)
                    row[x] = Sample(tx, ty);
            }
            return;
        }
        if constexpr (S == SamplerMode::Linear && Flat && B == BlendMode::Over) {
            if (dtx == 65536 && dty == 0) {
                SpanOneToOne(row, x0, x1, tx, ty);
                return;
            }
        }
        if constexpr (S == SamplerMode::Linear && Flat) {
            if (tex.alphaRuns && dty == 0 && static_cast<uint64_t>(ty >> 16) < static_cast<uint64_t>(tex.height - 1)) {
                SpanAlongRows(row, x0, x1, tx, ty, dtx);
                return;
            }
            SpanAcross(row, x0, x1, tx, ty);
            return;
        }
        auto w = colour.Start(x0 + 0.5, py);
        for (int x = x0; x < x1; x++, tx += dtx, ty += dty)
            row[x] = Blend<B>(Modulate(Sample(tx, ty), w.Next()), row[x]);
    }
};

template <BlendMode B>
struct TerrainShader {
    const TerrainConstants* constants = nullptr;
    RasterTexture tex;
    Plane u, v;
    uint32_t colour = 0;

    void Setup(const TriangleGeometry& g, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
    {
        colour = a.colour;
        u = MakePlane(g, a.u, b.u, c.u);
        v = MakePlane(g, a.v, b.v, c.v);
    }

    void Span(uint32_t* row, int x0, int x1, double py)
    {
        double px = x0 + 0.5;
        ShadeTerrainSpan(*constants, tex, colour, u.At(px, py) * tex.width, v.At(px, py) * tex.height,
                         u.dx * tex.width, v.dx * tex.height, row + x0, x1 - x0, B);
    }
};

// A corner snapped to the sub-pixel grid.
struct Snapped {
    int64_t x, y;
};

// Rounds to the nearest 1/256 pixel, ties to even, as std::llrint does in
// the default rounding mode (one instruction instead of a library call).
RASTER_INLINE int64_t SnapCoordinate(float v)
{
    return _mm_cvtss_si64(_mm_set_ss(v * static_cast<float>(kSub)));
}

// One edge's bound on the pixel columns of each row. The edge function
// E(p) = dx (py - yi) - dy (px - xi) covers a pixel centre where E >= t (t is
// 0 on a top or left edge, else 1: the top-left rule); per row that is a
// last column floor((C - t) / D) for an edge going down (dy > 0) and a first
// column -floor((C - t) / D) for one going up, C growing by S a row. The
// quotient is stepped exactly with its remainder, without a branch: the carry
// comes as often as the slope says, which no predictor guesses.
struct Bound {
    int64_t v;      // the bound in the current row
    int64_t r, d;   // remainder and divisor
    int64_t vs, rs; // steps a row
    int64_t sign;   // +1 for a last column, -1 for a first

    RASTER_INLINE void Step()
    {
        r += rs;
        const int64_t carry = -static_cast<int64_t>(r >= d);
        r -= d & carry;
        v += vs + (sign & carry);
    }
};

// The rows and, per row, the columns of a convex outline whose pixel centres
// it covers: a triangle has at most two edges on a side, a quad three.
template <int Sides>
struct Outline {
    static constexpr int kSides = Sides;
    static constexpr int64_t kFar = int64_t{1} << 50;
    Bound first[kSides], last[kSides]; // unused ones never bind
    int64_t row0 = 0, row1 = -1, colMin = 0, colMax = -1;

    // The columns [lo, hi] of the next row; false when none. Steps on.
    RASTER_INLINE bool Next(int64_t* lo, int64_t* hi)
    {
        int64_t a = colMin, b = colMax;
        for (Bound& f : first) {
            a = std::max(a, f.v);
            f.Step();
        }
        for (Bound& l : last) {
            b = std::min(b, l.v);
            l.Step();
        }
        *lo = a;
        *hi = b;
        return a <= b;
    }
};

// The rows and columns an outline may cover within the clip rectangle.
struct OutlineBox {
    int64_t row0 = 0, row1 = -1, colMin = 0, colMax = -1;
};

// The bound of edge p -> q (not horizontal) in the row whose pixel centres
// lie at py, in sub-pixels.
RASTER_INLINE void SetUpBound(const Snapped& p, const Snapped& q, int64_t py, Bound& b)
{
    const int64_t dx = q.x - p.x, dy = q.y - p.y;
    const int64_t t = dy < 0 ? 0 : 1; // top-left rule: an edge going up is a left one
    const int64_t c = dx * (py - p.y) - dy * (kSub / 2 - p.x) - t;
    const int64_t s = kSub * dx;
    b.d = kSub * (dy < 0 ? -dy : dy);
    int64_t q0, qs;
    FloorDivRem(c, b.d, &q0, &b.r);
    FloorDivRem(s, b.d, &qs, &b.rs);
    b.sign = dy > 0 ? 1 : -1;
    b.v = b.sign * q0;
    b.vs = b.sign * qs;
}

// Fills the outline's bounds from its edges (i -> i + 1, in a turn of
// positive area) and the rows and columns it may cover within the clip
// rectangle; false when it covers none. A horizontal edge lies at the top or
// bottom and only rules out the row whose pixel centres lie on it, when it
// is not a top edge.
template <int Sides>
bool SetUpOutline(const RasterJob& job, const Snapped* corner, int n, Outline<Sides>& o)
{
    int64_t minY = corner[0].y, maxY = minY, minX = corner[0].x, maxX = minX;
    for (int i = 1; i < n; i++) {
        minY = std::min(minY, corner[i].y);
        maxY = std::max(maxY, corner[i].y);
        minX = std::min(minX, corner[i].x);
        maxX = std::max(maxX, corner[i].x);
    }
    // Rows and columns whose pixel centres (k + 1/2) can lie inside.
    o.row0 = std::max<int64_t>(-FloorDiv(-(minY - kSub / 2), kSub), job.clipY0);
    o.row1 = std::min<int64_t>(FloorDiv(maxY - kSub / 2, kSub), job.clipY1 - 1);
    o.colMin = std::max<int64_t>(-FloorDiv(-(minX - kSub / 2), kSub), job.clipX0);
    o.colMax = std::min<int64_t>(FloorDiv(maxX - kSub / 2, kSub), job.clipX1 - 1);
    if (o.row0 > o.row1 || o.colMin > o.colMax)
        return false;
    const int64_t py = o.row0 * kSub + kSub / 2;
    int firsts = 0, lasts = 0;
    for (int i = 0; i < n; i++) {
        const Snapped& p = corner[i];
        const Snapped& q = corner[(i + 1) % n];
        if (p.y == q.y) {
            if (q.x <= p.x && (p.y - kSub / 2) % kSub == 0) { // not a top edge, on a row's centres
                const int64_t row = FloorDiv(p.y, kSub);
                if (row == o.row0)
                    o.row0++;
                if (row == o.row1)
                    o.row1--;
            }
            continue;
        }
        SetUpBound(p, q, py, q.y > p.y ? o.last[lasts++] : o.first[firsts++]);
    }
    for (; firsts < Sides; firsts++)
        o.first[firsts] = Bound{-Outline<Sides>::kFar, 0, 1, 0, 0, 1};
    for (; lasts < Sides; lasts++)
        o.last[lasts] = Bound{Outline<Sides>::kFar, 0, 1, 0, 0, 1};
    return o.row0 <= o.row1;
}

inline bool Finite(const RasterVertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

inline bool InsideGuard(const RasterVertex& v)
{
    return std::fabs(v.x) <= kGuard && std::fabs(v.y) <= kGuard;
}

template <class Shader>
void DrawTriangle(const RasterJob& job, Shader& shader, const RasterVertex& a, const RasterVertex& b,
                  const RasterVertex& c);

RasterVertex Mix(const RasterVertex& p, const RasterVertex& q, float t)
{
    RasterVertex r;
    r.x = p.x + (q.x - p.x) * t;
    r.y = p.y + (q.y - p.y) * t;
    r.u = p.u + (q.u - p.u) * t;
    r.v = p.v + (q.v - p.v) * t;
    r.lineLength = p.lineLength + (q.lineLength - p.lineLength) * t;
    r.colour = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        float cp = static_cast<float>((p.colour >> shift) & 0xFF), cq = static_cast<float>((q.colour >> shift) & 0xFF);
        r.colour |= static_cast<uint32_t>(std::lround(cp + (cq - cp) * t)) << shift;
    }
    return r;
}

// Cuts a triangle with far-away corners to the guard square, then draws the
// pieces; rare (long lines leaving the screen), so kept simple.
template <class Shader>
void DrawClipped(const RasterJob& job, Shader& shader, const RasterVertex& a, const RasterVertex& b,
                 const RasterVertex& c)
{
    RasterVertex poly[2][9];
    int n = 3;
    poly[0][0] = a;
    poly[0][1] = b;
    poly[0][2] = c;
    int cur = 0;
    for (int plane = 0; plane < 4 && n > 0; plane++) {
        auto dist = [plane](const RasterVertex& v) {
            float coord = plane < 2 ? v.x : v.y;
            return (plane % 2 == 0) ? coord + kGuard : kGuard - coord; // >= 0 inside
        };
        int m = 0;
        for (int i = 0; i < n; i++) {
            const RasterVertex& p = poly[cur][i];
            const RasterVertex& q = poly[cur][(i + 1) % n];
            float dp = dist(p), dq = dist(q);
            if (dp >= 0)
                poly[1 - cur][m++] = p;
            if ((dp >= 0) != (dq >= 0)) {
                RasterVertex r = Mix(p, q, dp / (dp - dq));
                float edge = (plane % 2 == 0) ? -kGuard : kGuard;
                (plane < 2 ? r.x : r.y) = edge;
                poly[1 - cur][m++] = r;
            }
        }
        n = m;
        cur = 1 - cur;
    }
    for (int i = 1; i + 1 < n; i++)
        DrawTriangle(job, shader, poly[cur][0], poly[cur][i], poly[cur][i + 1]);
}

// A triangle snapped, culled and turned to positive area: its corners (in
// the order its edges run) and their vertices.
struct Corners3 {
    Snapped at[3];
    const RasterVertex* v[3];
    int64_t area;
};

enum class Prepared { Nothing, Ready, Clip };

// Snaps the corners and culls; Clip when a corner lies beyond the guard
// square (DrawClipped cuts it first).
Prepared SnapTriangle(const RasterJob& job, const RasterVertex& a0, const RasterVertex& b0, const RasterVertex& c0,
                      Corners3& t)
{
    if (!Finite(a0) || !Finite(b0) || !Finite(c0))
        return Prepared::Nothing;
    if (!InsideGuard(a0) || !InsideGuard(b0) || !InsideGuard(c0))
        return Prepared::Clip;
    const int64_t sx = job.shiftX * kSub, sy = job.shiftY * kSub;
    Snapped a{SnapCoordinate(a0.x) + sx, SnapCoordinate(a0.y) + sy};
    Snapped b{SnapCoordinate(b0.x) + sx, SnapCoordinate(b0.y) + sy};
    Snapped c{SnapCoordinate(c0.x) + sx, SnapCoordinate(c0.y) + sy};
    int64_t area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (area == 0)
        return Prepared::Nothing;
    // y points down, so a positive area is a clockwise turn on screen.
    if ((area > 0 && job.cull == CullFace::Clockwise) || (area < 0 && job.cull == CullFace::CounterClockwise))
        return Prepared::Nothing;
    t.v[0] = &a0;
    t.at[0] = a;
    if (area > 0) {
        t.v[1] = &b0, t.v[2] = &c0;
        t.at[1] = b, t.at[2] = c;
    } else {
        t.v[1] = &c0, t.v[2] = &b0;
        t.at[1] = c, t.at[2] = b;
        area = -area;
    }
    t.area = area;
    return Prepared::Ready;
}

template <class Shader>
void SetUpShader(Shader& shader, const Corners3& t)
{
    const Snapped *a = &t.at[0], *b = &t.at[1], *c = &t.at[2];
    TriangleGeometry g{a->x / 256.0, a->y / 256.0, b->x / 256.0, b->y / 256.0, c->x / 256.0, c->y / 256.0,
                       static_cast<double>(t.area) / 65536.0};
    shader.Setup(g, *t.v[0], *t.v[1], *t.v[2]);
}

// Snaps, culls and sets up the rows and the shader of a triangle.
template <class Shader>
Prepared PrepareTriangle(const RasterJob& job, Shader& shader, const RasterVertex& a0, const RasterVertex& b0,
                         const RasterVertex& c0, Outline<2>& o)
{
    Corners3 t;
    Prepared p = SnapTriangle(job, a0, b0, c0, t);
    if (p != Prepared::Ready)
        return p;
    if (!SetUpOutline(job, t.at, 3, o))
        return Prepared::Nothing;
    SetUpShader(shader, t);
    return Prepared::Ready;
}

template <class Shader, int Sides>
void DrawRows(const RasterJob& job, Shader& shader, Outline<Sides>& o)
{
    uint32_t* row = job.target.pixels + static_cast<size_t>(o.row0) * job.target.pitch;
    for (int64_t j = o.row0; j <= o.row1; j++, row += job.target.pitch) {
        int64_t lo, hi;
        if (o.Next(&lo, &hi))
            shader.Span(row, static_cast<int>(lo), static_cast<int>(hi + 1), j + 0.5);
    }
}

template <class Shader>
void DrawTriangle(const RasterJob& job, Shader& shader, const RasterVertex& a0, const RasterVertex& b0,
                  const RasterVertex& c0)
{
    Outline<2> o;
    switch (PrepareTriangle(job, shader, a0, b0, c0, o)) {
    case Prepared::Ready:
        DrawRows(job, shader, o);
        break;
    case Prepared::Clip:
        DrawClipped(job, shader, a0, b0, c0);
        break;
    case Prepared::Nothing:
        break;
    }
}

// Shaders whose every pixel is the same blend of one colour: two spans that
// meet end to end are blended as one, and two triangles that make a convex
// quad are filled as one outline.
template <class Shader>
constexpr bool kOneBlendPerPixel = false;
template <BlendMode B>
constexpr bool kOneBlendPerPixel<ColourShader<true, B>> = true;

// Textured shaders of one colour: each pixel of a span depends on its texel
// position and its target word alone (SpanFrom), so two spans can be drawn
// as one where their texel steps line up.
template <class Shader>
constexpr bool kSpansJoin = false;
template <BlendMode B, SamplerMode S>
constexpr bool kSpansJoin<TexturedShader<true, B, S>> = true;

// A row where both triangles of a pair have a span, first's drawn before
// second's; as one span when they meet end to end and the right one starts
// on the texel the left one's steps reach: every pixel then gets the texel
// its own triangle gives it, and none lies in both, so the order of the
// blends cannot show. A glyph's or an upright sprite's rows join so.
template <class Shader>
RASTER_INLINE void JoinedSpans(Shader& first, Shader& second, uint32_t* row, int lo1, int hi1, int lo2, int hi2,
                               double py)
{
    int64_t tx1 = 0, ty1 = 0, tx2 = 0, ty2 = 0;
    first.Start(lo1, py, &tx1, &ty1);
    second.Start(lo2, py, &tx2, &ty2);
    const int64_t dtx = first.dtx, dty = first.dty;
    if (dtx == second.dtx && dty == second.dty) {
        if (hi1 + 1 == lo2 && tx2 == tx1 + (lo2 - lo1) * dtx && ty2 == ty1 + (lo2 - lo1) * dty) {
            first.SpanFrom(row, lo1, hi2 + 1, tx1, ty1, py);
            return;
        }
        if (hi2 + 1 == lo1 && tx1 == tx2 + (lo1 - lo2) * dtx && ty1 == ty2 + (lo1 - lo2) * dty) {
            second.SpanFrom(row, lo2, hi1 + 1, tx2, ty2, py);
            return;
        }
    }
    first.SpanFrom(row, lo1, hi1 + 1, tx1, ty1, py);
    second.SpanFrom(row, lo2, hi2 + 1, tx2, ty2, py);
}

RASTER_INLINE bool SameCorner(const Snapped& a, const Snapped& b)
{
    return a.x == b.x && a.y == b.y;
}

RASTER_INLINE int64_t Turn(const Snapped& a, const Snapped& b, const Snapped& c)
{
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// Two triangles of positive area that share an edge, running opposite ways,
// cover together exactly the pixel centres their four outer edges (each
// with its own top-left rule) enclose, when the four corners make a strictly
// convex quad: a centre inside the quad off the shared edge's ends lies on
// one side of that edge or on it, and there exactly one of the two opposite
// rules takes it. A centre on an end, a corner of the quad, is taken by the
// quad when both its edges there are top or left ones; the top or left
// directions make a half-turn, and the shared edge's direction (or its
// reverse) lies between the two within it, so one triangle takes it then
// too, and neither does otherwise. Fills corner with the quad's corners in
// the order its edges run; false when the pair is not such a quad. Two
// triangles of positive area share at most one edge running opposite ways
// (two would make one the other turned over), so the search may go in any
// order: from the last edges, where a glyph's two halves meet.
bool MakeQuad(const Corners3& p, const Corners3& q, Snapped* corner)
{
    for (int i = 2; i >= 0; i--)
        for (int k = 2; k >= 0; k--) {
            // Edge i -> i + 1 of p against edge k + 1 -> k of q.
            const Snapped& a = p.at[i];
            const Snapped& b = p.at[(i + 1) % 3];
            if (!SameCorner(a, q.at[(k + 1) % 3]) || !SameCorner(b, q.at[k]))
                continue;
            const Snapped& u = p.at[(i + 2) % 3]; // p's corner off the shared edge
            const Snapped& w = q.at[(k + 2) % 3]; // q's
            // Around the quad: a, w, b, u; convex where each turn keeps the sign of the areas.
            corner[0] = a;
            corner[1] = w;
            corner[2] = b;
            corner[3] = u;
            for (int m = 0; m < 4; m++)
                if (Turn(corner[m], corner[(m + 1) % 4], corner[(m + 2) % 4]) <= 0)
                    return false;
            return true;
        }
    return false;
}

// The first and last pixel (row or column) whose centre lies at or after v,
// at or before v, in sub-pixels.
RASTER_INLINE int64_t FirstCentreFrom(int64_t v)
{
    return (v - kSub / 2 + kSub - 1) >> 8;
}

RASTER_INLINE int64_t LastCentreTo(int64_t v)
{
    return (v - kSub / 2) >> 8;
}
static_assert(kSub == 256);

// Bit for bit, so that the same evaluations give the same values.
RASTER_INLINE bool SamePlane(const Plane& a, const Plane& b)
{
    auto bits = [](double v) {
        uint64_t w;
        std::memcpy(&w, &v, sizeof w);
        return w;
    };
    return bits(a.a0) == bits(b.a0) && bits(a.dx) == bits(b.dx) && bits(a.dy) == bits(b.dy);
}

// Shaders whose pairs making an upright rectangle go a row of the whole
// rectangle at a time (DrawUprightPair).
template <class Shader>
constexpr bool kUprightPairs = false;
template <>
constexpr bool kUprightPairs<TexturedShader<true, BlendMode::Over, SamplerMode::Linear>> = true;

constexpr int64_t kUprightRowsMax = 256;

// A pair of triangles making an upright rectangle, both Upright (a glyph at
// its own size), drawn as one rectangle of rows: each row one span from the
// same texel column, instead of two spans a row set up on their own. The
// pair covers the pixel centres the rectangle's edges enclose (MakeQuad),
// each once, the same columns in every row. A pixel gets the texel its own
// triangle gives it when, for both triangles, a span from any column c
// starts on the first column's texel plus one texel a column, and both
// put each row in the same texel row: both are checked first, with the
// very computations the spans make. False, drawing nothing, otherwise.
template <class Shader>
bool DrawUprightPair(const RasterJob& job, Shader& first, Shader& second, const Corners3& tp, const Corners3& tq)
{
    Snapped corner[4];
    if (!MakeQuad(tp, tq, corner))
        return false;
    for (int m = 0; m < 4; m++)
        if (corner[m].x != corner[(m + 1) % 4].x && corner[m].y != corner[(m + 1) % 4].y)
            return false;
    SetUpShader(first, tp);
    SetUpShader(second, tq);
    if (!first.Upright() || !second.Upright())
        return false;
    // The rectangle's left and top edges take the pixel centres on them, its
    // right and bottom ones do not (the top-left rule): the rows and columns
    // SetUpOutline finds for it, straight from its corners.
    int64_t minX = corner[0].x, maxX = minX, minY = corner[0].y, maxY = minY;
    for (int m = 1; m < 4; m++) {
        minX = std::min(minX, corner[m].x);
        maxX = std::max(maxX, corner[m].x);
        minY = std::min(minY, corner[m].y);
        maxY = std::max(maxY, corner[m].y);
    }
    const int64_t row0 = std::max<int64_t>(FirstCentreFrom(minY), job.clipY0);
    const int64_t row1 = std::min<int64_t>(LastCentreTo(maxY - 1), job.clipY1 - 1);
    const int64_t lo = std::max<int64_t>(FirstCentreFrom(minX), job.clipX0);
    const int64_t hi = std::min<int64_t>(LastCentreTo(maxX - 1), job.clipX1 - 1);
    if (row0 > row1 || lo > hi)
        return true; // no pixel centre inside the clip
    if (row1 - row0 >= kUprightRowsMax)
        return false;
    const double py0 = row0 + 0.5;
    const int x0 = static_cast<int>(lo), x1 = static_cast<int>(hi + 1);
    const int64_t tx = first.StartX(x0, py0);
    // A glyph's two halves mostly come with the same planes: the second's
    // starts are then the first's, the same arithmetic on the same values.
    const bool sameU = SamePlane(first.u, second.u), sameV = SamePlane(first.v, second.v);
    const double shift = Shader::kShift;
    const int width = first.tex.width, height = first.tex.height;
    if (!sameU || !StepsWholeTexels(first.u, first.u.dx, first.u.dy, width, x0, x1 - 1, shift)) {
        for (int x = x0; x < x1; x++) {
            const int64_t want = tx + (x - x0) * int64_t{65536};
            if (first.StartX(x, py0) != want || (!sameU && second.StartX(x, py0) != want))
                return false;
        }
    }
    int64_t ty[kUprightRowsMax];
    const int rows = static_cast<int>(row1 - row0 + 1);
    ty[0] = first.StartY(x0, py0);
    if (sameV && StepsWholeTexels(first.v, first.v.dy, first.v.dx, height, static_cast<int>(row0),
                                  static_cast<int>(row1), shift)) {
        for (int j = 1; j < rows; j++)
            ty[j] = ty[0] + j * int64_t{65536};
    } else {
        for (int j = 0; j < rows; j++) {
            ty[j] = first.StartY(x0, py0 + j);
            if (!sameV && second.StartY(x0, py0 + j) != ty[j])
                return false;
        }
    }
    uint32_t* row = job.target.pixels + static_cast<size_t>(row0) * job.target.pitch;
    first.RowsOneToOne(row, static_cast<size_t>(job.target.pitch), rows, x0, x1, tx, ty);
    return true;
}

// A strictly convex outline filled a row at a time with, on each side, only
// one edge whose rows' centre lines it meets, instead of all of them.
// Exact: take a row and x* where its centre line meets the outline's left
// side, on an edge a. Edge a covers from its bound on, and E_a(x*) = 0 with
// E_a growing along the row, so every column it covers has its centre xc at
// or right of x*. An edge j not through x* (in a strictly convex outline a
// point of the boundary lies on an edge's line only on that edge) has
// E_j(x*) > 0, so E_j(xc) > 0, a whole number, at least 1: its bound never
// binds. Where a corner lies on the row's centre line both its edges pass
// through x*, and both go up, so the rule is E >= 0 for both: either covers
// exactly the columns with xc >= x*. On the right every edge goes down, the
// rule is E >= 1, and the same holds mirrored.
struct ChainEdge {
    Bound b;
    const Snapped *p, *q;
    int64_t first, last; // the rows it bounds
};


struct Chain {
    ChainEdge e[3]; // top to bottom
    int n = 0;

    RASTER_INLINE void Add(const Snapped& p, const Snapped& q)
    {
        ChainEdge& edge = e[n++];
        edge.p = &p;
        edge.q = &q;
        edge.first = FirstCentreFrom(std::min(p.y, q.y));
        edge.last = LastCentreTo(std::max(p.y, q.y));
    }

    // The upper edge p -> q and the lower r -> t of a side, meeting at height
    // middle, set up over the box's rows as Finish would.
    RASTER_INLINE void SetUpPair(const Snapped& p, const Snapped& q, const Snapped& r, const Snapped& t, int64_t middle,
                                 const OutlineBox& box)
    {
        const int64_t split = std::min(LastCentreTo(middle), box.row1); // the upper edge's last row
        n = 0;
        if (split >= box.row0) {
            e[0].first = box.row0;
            e[0].last = split;
            SetUpBound(p, q, box.row0 * kSub + kSub / 2, e[0].b);
            n = 1;
        }
        if (split < box.row1) {
            ChainEdge& lower = e[n++];
            lower.first = std::max(split + 1, box.row0);
            lower.last = box.row1;
            SetUpBound(r, t, lower.first * kSub + kSub / 2, lower.b);
        }
    }

    // Gives each row of the box to one edge, the upper where two share a
    // corner's row, and sets their bounds up; false unless the edges take
    // turns over every row, as the walk below counts on.
    bool Finish(const OutlineBox& box)
    {
        int kept = 0;
        int64_t next = box.row0;
        for (int k = 0; k < n; k++) {
            const int64_t first = std::max(e[k].first, next), last = std::min(e[k].last, box.row1);
            if (first > last)
                continue; // no row left to it
            if (first != next)
                return false;
            ChainEdge& edge = e[kept++];
            edge.p = e[k].p;
            edge.q = e[k].q;
            edge.first = first;
            edge.last = last;
            SetUpBound(*edge.p, *edge.q, first * kSub + kSub / 2, edge.b);
            next = last + 1;
        }
        n = kept;
        return n > 0 && next == box.row1 + 1;
    }
};

struct QuadRows {
    OutlineBox box;
    Chain left, right;
};

// Sets up a quad's chains (corners as MakeQuad gives them); false when it
// covers no pixel or the chains do not take turns over the rows. Round a
// strictly convex outline from its top corner, the edges going down (the
// right side) come first, top to bottom, then those going up (the left),
// bottom to top; horizontal ones bound no column.
bool SetUpQuadRows(const RasterJob& job, const Snapped* corner, QuadRows& q, bool* empty)
{
    // The rows and columns SetUpOutline finds for four corners, the level
    // edges' rows ruled out below.
    int top = 0;
    int64_t minY = corner[0].y, maxY = minY, minX = corner[0].x, maxX = minX;
    for (int i = 1; i < 4; i++) {
        if (corner[i].y < minY)
            top = i, minY = corner[i].y;
        maxY = std::max(maxY, corner[i].y);
        minX = std::min(minX, corner[i].x);
        maxX = std::max(maxX, corner[i].x);
    }
    OutlineBox& box = q.box;
    box.row0 = std::max<int64_t>(FirstCentreFrom(minY), job.clipY0);
    box.row1 = std::min<int64_t>(LastCentreTo(maxY), job.clipY1 - 1);
    box.colMin = std::max<int64_t>(FirstCentreFrom(minX), job.clipX0);
    box.colMax = std::min<int64_t>(LastCentreTo(maxX), job.clipX1 - 1);
    *empty = box.row0 > box.row1 || box.colMin > box.colMax;
    if (*empty)
        return false;
    // The rows' pixels are fetched while the edges are set up.
    for (int64_t j = box.row0; j <= box.row1; j++) {
        const uint32_t* row = job.target.pixels + static_cast<size_t>(j) * job.target.pitch;
        _mm_prefetch(reinterpret_cast<const char*>(row + box.colMin), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(row + box.colMax), _MM_HINT_T0);
    }
    const Snapped& c0 = corner[top];
    const Snapped& c1 = corner[(top + 1) & 3];
    const Snapped& c2 = corner[(top + 2) & 3];
    const Snapped& c3 = corner[(top + 3) & 3];
    if (c0.y < c1.y && c1.y < c2.y && c2.y > c3.y && c3.y > c0.y) {
        // Two edges a side and none level, as a thick line's segment mostly is:
        // what Add and Finish below make of them, without the loops.
        q.right.SetUpPair(c0, c1, c1, c2, c1.y, box);
        q.left.SetUpPair(c3, c0, c2, c3, c3.y, box);
        return true;
    }
    int ups[3], nUp = 0;
    for (int k = 0; k < 4; k++) {
        const int i = (top + k) & 3;
        const Snapped& p = corner[i];
        const Snapped& r = corner[(i + 1) & 3];
        if (r.y < p.y) {
            ups[nUp++] = i;
        } else if (r.y > p.y) {
            q.right.Add(p, r);
        } else if (r.x <= p.x && ((p.y - kSub / 2) & (kSub - 1)) == 0) {
            const int64_t row = p.y >> 8; // a level edge not at the top, on a row's centres
            if (row == box.row0)
                box.row0++;
            if (row == box.row1)
                box.row1--;
        }
    }
    *empty = box.row0 > box.row1;
    if (*empty)
        return false;
    while (nUp > 0) {
        const int i = ups[--nUp];
        q.left.Add(corner[i], corner[(i + 1) & 3]);
    }
    return q.left.Finish(box) && q.right.Finish(box);
}

// A quad's rows from the top, each row's columns [lo, hi] from the edges
// that bound it; false when it has none. Steps on.
struct QuadWalk {
    QuadRows& q;
    ChainEdge* l = q.left.e;
    ChainEdge* r = q.right.e;

    RASTER_INLINE bool Next(int64_t j, int64_t* lo, int64_t* hi)
    {
        l += j > l->last;
        r += j > r->last;
        *lo = std::max(q.box.colMin, l->b.v);
        *hi = std::min(q.box.colMax, r->b.v);
        l->b.Step();
        r->b.Step();
        return *lo <= *hi;
    }
};

template <class Shader>
void DrawQuadRows(const RasterJob& job, Shader& shader, QuadRows& q)
{
    QuadWalk walk{q};
    uint32_t* row = job.target.pixels + static_cast<size_t>(q.box.row0) * job.target.pitch;
    for (int64_t j = q.box.row0; j <= q.box.row1; j++, row += job.target.pitch) {
        int64_t lo, hi;
        if (walk.Next(j, &lo, &hi))
            shader.Span(row, static_cast<int>(lo), static_cast<int>(hi + 1), j + 0.5);
    }
}

// DrawQuadRows of a shader that blends eight pixels a step, with the blend
// in the walk: a thick line's rows are a few pixels each, where a call or two
// a row cost as much as the blend.
__attribute__((target("avx2"))) void BlendQuadRowsEight(const RasterJob& job, QuadRows& q, const OverSpan& over)
{
    const __m256i add = _mm256_broadcastsi128_si256(over.add), mul = _mm256_broadcastsi128_si256(over.mul);
    QuadWalk walk{q};
    uint32_t* row = job.target.pixels + static_cast<size_t>(q.box.row0) * job.target.pitch;
    for (int64_t j = q.box.row0; j <= q.box.row1; j++, row += job.target.pitch) {
        int64_t lo, hi;
        if (walk.Next(j, &lo, &hi))
            BlendEight(row, static_cast<int>(lo), static_cast<int>(hi + 1), job.target.width, add, mul);
    }
}

// A quad of the shape most are (two edges a side, none level: SetUpQuadRows'
// first case) walked four rows a step in 256-bit lanes of doubles: each
// row's columns straight from the half-planes of all four edges, as the
// general outline takes them (Outline::Next), instead of chains of bounds
// set up with two divisions an edge; the four edges set up at once. Exact:
// columns are counted from the box's first, so an edge's C (SetUpBound)
// stays below 2^46 over the box of a quad under 2^22 sub-pixels across, and
// floor(C / D) is then the floor of (C + 1/2) times the double nearest 1/D:
// (C + 1/2) / D lies at least 1/(2D) off any whole number, more than the
// two roundings move it (|C / D| 2^-52 at most).
constexpr double kLaneQuadSize = 4194304.0; // 2^22

// Edges i -> i + 1 in lanes [first columns, first columns, last columns,
// last columns] for each pattern of the edges going down (bit i), as
// indices of 32-bit halves; all -1 where the quad is not of that shape.
struct LaneOrder {
    int32_t at[16][8];
    LaneOrder()
    {
        for (auto& row : at)
            for (int32_t& i : row)
                i = -1;
        for (int down = 0; down < 4; down++) { // the first edge going down
            const int order[4] = {(down + 2) & 3, (down + 3) & 3, down, (down + 1) & 3};
            int32_t* row = at[(1 << down | 1 << ((down + 1) & 3))];
            for (int k = 0; k < 4; k++) {
                row[2 * k] = 2 * order[k];
                row[2 * k + 1] = 2 * order[k] + 1;
            }
        }
    }
};
const LaneOrder kLaneOrder;

// A quad's box and its edges in lanes, four rows a step.
struct LaneRows {
    OutlineBox box;
    __m256d c[5], step[5], inverse[5]; // per edge, C + 1/2 in four rows, its step four rows, 1/D
    __m256d last, end, before;

    // Whole numbers of magnitude below 2^51 as doubles.
    WIDE_LANES static __m256d Doubles(__m256i v)
    {
        const __m256d bias = _mm256_set1_pd(6755399441055744.0); // 1.5 2^52
        return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_add_epi64(v, _mm256_castpd_si256(bias))), bias);
    }

    WIDE_LANES static __m256d Reorder(__m256d v, __m256i order)
    {
        return _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(v), order));
    }

    // Edge k's lanes from C + 1/2 in the box's first row, its step a row and 1/D.
    WIDE_LANES void SetEdge(int k, __m256d c0, __m256d s, __m256d inv)
    {
        c[k] = _mm256_add_pd(c0, _mm256_mul_pd(s, _mm256_setr_pd(0, 1, 2, 3)));
        step[k] = _mm256_mul_pd(s, _mm256_set1_pd(4.0));
        inverse[k] = inv;
    }

    // Sets up a quad (corners as MakeQuad gives them) of that shape; false
    // otherwise, with *empty set when it covers no pixel.
    WIDE_LANES bool SetUp(const RasterJob& job, const Snapped* corner, bool* empty)
    {
        static_assert(sizeof(Snapped) == 16);
        const __m256d a = Doubles(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(corner)));     // x0 y0 x1 y1
        const __m256d b = Doubles(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(corner + 2))); // x2 y2 x3 y3
        // The box: FirstCentreFrom of the least x and y, LastCentreTo of the
        // greatest, within the clip.
        __m256d least = _mm256_min_pd(a, b), most = _mm256_max_pd(a, b);
        least = _mm256_min_pd(least, _mm256_permute2f128_pd(least, least, 1));
        most = _mm256_max_pd(most, _mm256_permute2f128_pd(most, most, 1));
        const __m256d size = _mm256_sub_pd(most, least);
        const __m256d ends = _mm256_blend_pd(least, most, 0b1100);
        const __m256d clip = _mm256_sub_pd(_mm256_cvtepi32_pd(_mm_setr_epi32(job.clipX0, job.clipY0, job.clipX1, job.clipY1)),
                                           _mm256_setr_pd(0, 0, 1, 1));
        const __m256d inf = _mm256_set1_pd(INFINITY);
        __m256d edges = _mm256_round_pd(_mm256_mul_pd(_mm256_add_pd(ends, _mm256_setr_pd(127, 127, -128, -128)),
                                                      _mm256_set1_pd(1.0 / kSub)),
                                        _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        edges = _mm256_min_pd(_mm256_max_pd(edges, _mm256_blend_pd(clip, -inf, 0b1100)), _mm256_blend_pd(clip, inf, 0b0011));
        alignas(16) int32_t e[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(e), _mm256_cvttpd_epi32(edges));
        box.colMin = e[0], box.row0 = e[1], box.colMax = e[2], box.row1 = e[3];
        *empty = box.row0 > box.row1 || box.colMin > box.colMax;
        if (*empty || _mm256_movemask_pd(_mm256_cmp_pd(size, _mm256_set1_pd(kLaneQuadSize), _CMP_GE_OQ)) != 0)
            return false;
        // Edges i -> i + 1: two going down, then two up, none level.
        const __m256d x = _mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), 0xD8);
        const __m256d y = _mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xD8);
        const __m256d dx = _mm256_sub_pd(_mm256_permute4x64_pd(x, 0x39), x);
        const __m256d dy = _mm256_sub_pd(_mm256_permute4x64_pd(y, 0x39), y);
        const __m256d down = _mm256_cmp_pd(dy, _mm256_setzero_pd(), _CMP_GT_OQ);
        const __m256i order = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLaneOrder.at[_mm256_movemask_pd(down)]));
        if (_mm256_testz_si256(order, _mm256_set1_epi32(INT32_MIN)) == 0 ||
            _mm256_movemask_pd(_mm256_cmp_pd(dy, _mm256_setzero_pd(), _CMP_EQ_OQ)) != 0)
            return false;
        // C = dx (py - y) - dy (px - x) - t, t 1 on an edge going down.
        const __m256d centre = _mm256_add_pd(_mm256_mul_pd(edges, _mm256_set1_pd(kSub)), _mm256_set1_pd(kSub / 2));
        const __m256d px = _mm256_permute4x64_pd(centre, 0x00), py = _mm256_permute4x64_pd(centre, 0x55);
        const __m256d half = _mm256_blendv_pd(_mm256_set1_pd(0.5), _mm256_set1_pd(-0.5), down);
        const __m256d c0 = _mm256_add_pd(
            _mm256_sub_pd(_mm256_mul_pd(dx, _mm256_sub_pd(py, y)), _mm256_mul_pd(dy, _mm256_sub_pd(px, x))), half);
        const __m256d s = _mm256_mul_pd(dx, _mm256_set1_pd(kSub));
        const __m256d inv = _mm256_div_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), dy),
                                                                            _mm256_set1_pd(kSub)));
        const __m256d cs = Reorder(c0, order), ss = Reorder(s, order), is = Reorder(inv, order);
        SetEdge(0, _mm256_permute4x64_pd(cs, 0x00), _mm256_permute4x64_pd(ss, 0x00), _mm256_permute4x64_pd(is, 0x00));
        SetEdge(1, _mm256_permute4x64_pd(cs, 0x55), _mm256_permute4x64_pd(ss, 0x55), _mm256_permute4x64_pd(is, 0x55));
        SetEdge(2, _mm256_permute4x64_pd(cs, 0xAA), _mm256_permute4x64_pd(ss, 0xAA), _mm256_permute4x64_pd(is, 0xAA));
        SetEdge(3, _mm256_permute4x64_pd(cs, 0xFF), _mm256_permute4x64_pd(ss, 0xFF), _mm256_permute4x64_pd(is, 0xFF));
        const double columns = static_cast<double>(box.colMax - box.colMin);
        last = _mm256_set1_pd(columns);
        end = _mm256_set1_pd(columns + 1);
        before = _mm256_set1_pd(-1.0);
        return true;
    }

    // Edge 4: SetUpBound's edge p -> q (of the quad) in the same terms.
    WIDE_LANES void SetUpShared(const Snapped& p, const Snapped& q)
    {
        const int64_t dx = q.x - p.x, dy = q.y - p.y;
        const int64_t py = box.row0 * kSub + kSub / 2, px = box.colMin * kSub + kSub / 2;
        const int64_t c0 = dx * (py - p.y) - dy * (px - p.x) - (dy < 0 ? 0 : 1);
        SetEdge(4, _mm256_set1_pd(static_cast<double>(c0) + 0.5), _mm256_set1_pd(static_cast<double>(kSub * dx)),
                _mm256_set1_pd(1.0 / static_cast<double>(kSub * (dy < 0 ? -dy : dy))));
    }

    // floor(C / D) of edge k in the four rows; steps on.
    WIDE_LANES __m256d Floor(int k)
    {
        const __m256d f = _mm256_round_pd(_mm256_mul_pd(c[k], inverse[k]), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        c[k] = _mm256_add_pd(c[k], step[k]);
        return f;
    }

    // The first column and the number of columns of the next four rows,
    // from the box's first column (at most 0 where a row has none).
    WIDE_LANES void Next(int32_t* lo, int32_t* n)
    {
        const __m256d zero = _mm256_setzero_pd();
        const __m256d first = _mm256_sub_pd(zero, _mm256_min_pd(_mm256_min_pd(Floor(0), Floor(1)), zero));
        const __m256d lastColumn = _mm256_max_pd(_mm256_min_pd(_mm256_min_pd(Floor(2), Floor(3)), last), before);
        const __m128i from = _mm256_cvttpd_epi32(_mm256_min_pd(first, end));
        const __m128i to = _mm256_cvttpd_epi32(lastColumn);
        _mm_store_si128(reinterpret_cast<__m128i*>(lo), from);
        _mm_store_si128(reinterpret_cast<__m128i*>(n), _mm_sub_epi32(_mm_sub_epi32(to, from), _mm_set1_epi32(-1)));
    }

    // The shared edge's bound in the same four rows: its first column when
    // first, else its last, within [-1, columns + 1].
    WIDE_LANES void Shared(bool first, int32_t* split)
    {
        __m256d f = Floor(4);
        if (first)
            f = _mm256_sub_pd(_mm256_setzero_pd(), f);
        f = _mm256_max_pd(_mm256_min_pd(f, end), before);
        _mm_store_si128(reinterpret_cast<__m128i*>(split), _mm256_cvttpd_epi32(f));
    }
};

// BlendQuadRowsEight of a quad in lanes; false, having drawn nothing, when
// it is not of that shape (empty set when it covers no pixel).
__attribute__((target("avx2"))) bool BlendQuadLanesEight(const RasterJob& job, const Snapped* corner,
                                                         const OverSpan& over, bool* empty)
{
    LaneRows lanes;
    if (!lanes.SetUp(job, corner, empty))
        return false;
    const __m256i add = _mm256_broadcastsi128_si256(over.add), mul = _mm256_broadcastsi128_si256(over.mul);
    const OutlineBox& box = lanes.box;
    const int x0 = static_cast<int>(box.colMin), width = job.target.width - x0;
    const size_t pitch = static_cast<size_t>(job.target.pitch);
    uint32_t* row = job.target.pixels + static_cast<size_t>(box.row0) * pitch + x0;
    const __m256i lanesAt = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int64_t j = box.row0; j <= box.row1; j += 4) {
        alignas(16) int32_t lo[4], n[4];
        lanes.Next(lo, n);
        const int rows = static_cast<int>(std::min<int64_t>(4, box.row1 - j + 1));
        for (int k = 0; k < rows; k++, row += pitch) {
            if (n[k] <= 0)
                continue;
            // Mostly a row is one step of eight off the target's right end.
            if (n[k] <= 8 && lo[k] <= width - 8)
                OverEight(row + lo[k], _mm256_cmpgt_epi32(_mm256_set1_epi32(n[k]), lanesAt), add, mul);
            else
                BlendEight(row, lo[k], lo[k] + n[k], width, add, mul);
        }
    }
    return true;
}

// A quad of one blend a pixel (corners from MakeQuad), its shader set up from
// the first triangle.
template <class Shader>
void DrawQuad(const RasterJob& job, Shader& shader, const Corners3& first, const Snapped* corner)
{
    bool empty = false;
    if constexpr (kOneBlendPerPixel<Shader>) {
        if (shader.wide) {
            SetUpShader(shader, first);
            if (shader.BlendsEight() && (BlendQuadLanesEight(job, corner, shader.over, &empty) || empty))
                return;
        }
    }
    QuadRows q;
    if (SetUpQuadRows(job, corner, q, &empty)) {
        SetUpShader(shader, first);
        if (shader.BlendsEight())
            BlendQuadRowsEight(job, q, shader.over);
        else
            DrawQuadRows(job, shader, q);
        return;
    }
    Outline<3> o;
    if (!empty && SetUpOutline(job, corner, 4, o)) {
        SetUpShader(shader, first);
        DrawRows(job, shader, o);
    }
}

RASTER_INLINE bool SameXY(const RasterVertex& a, const RasterVertex& b)
{
    return a.x == b.x && a.y == b.y;
}

// A thick line's segment as the polyline drawer writes it, (A+, A-, B-) and
// (B+, A+, B-), with its four corners snapped once: the two triangles as
// SnapTriangle turns them and the quad MakeQuad makes of them, their one
// match being the shared edge A+ B-, from the same snapping, areas and
// culling. False for any other pair, or one the general path would not make
// a quad of.
struct SegmentPair {
    Corners3 p, q;
    Snapped corner[4];
    Snapped from, to; // the first triangle's edge along the shared one
};

// Whether p and q are a segment's halves as the polyline drawer writes them.
RASTER_INLINE bool SegmentHalves(const RasterVertex* const* p, const RasterVertex* const* q)
{
    return SameXY(*q[1], *p[0]) && SameXY(*q[2], *p[2]);
}

bool SnapSegment(const RasterJob& job, const RasterVertex* const* p, const RasterVertex* const* q, SegmentPair& s)
{
    if (!SegmentHalves(p, q))
        return false;
    // The four corners at once. Finite and inside the guard square, each
    // coordinate times 256 lies within 2^28, where the 32-bit conversion
    // rounds as SnapCoordinate's 64-bit one does (to nearest, ties to even).
    const __m128 zero = _mm_setzero_ps();
    auto pair = [&zero](const RasterVertex* u, const RasterVertex* w) {
        return _mm_loadh_pi(_mm_loadl_pi(zero, reinterpret_cast<const __m64*>(&u->x)), reinterpret_cast<const __m64*>(&w->x));
    };
    const __m128 am = pair(p[0], p[1]), bb = pair(p[2], q[0]);
    const __m128 guard = _mm_set1_ps(kGuard), sign = _mm_set1_ps(-0.0f);
    const int inside = _mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(_mm_andnot_ps(sign, am), guard),
                                                  _mm_cmple_ps(_mm_andnot_ps(sign, bb), guard)));
    if (inside != 0xF)
        return false;
    const __m128 sub = _mm_set1_ps(static_cast<float>(kSub));
    alignas(16) int32_t c[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(c), _mm_cvtps_epi32(_mm_mul_ps(am, sub)));
    _mm_store_si128(reinterpret_cast<__m128i*>(c + 4), _mm_cvtps_epi32(_mm_mul_ps(bb, sub)));
    const Snapped a{c[0], c[1]};  // A+
    const Snapped m{c[2], c[3]};  // A-
    const Snapped b{c[4], c[5]};  // B-
    const Snapped bp{c[6], c[7]}; // B+
    const int64_t first = Turn(a, m, b), second = Turn(bp, a, b);
    if (first == 0 || second == 0 || (first > 0) != (second > 0))
        return false;
    if ((first > 0 && job.cull == CullFace::Clockwise) || (first < 0 && job.cull == CullFace::CounterClockwise))
        return false;
    s.p.v[0] = p[0];
    s.p.at[0] = a;
    s.q.v[0] = q[0];
    s.q.at[0] = bp;
    if (first > 0) {
        s.p.v[1] = p[1], s.p.v[2] = p[2];
        s.p.at[1] = m, s.p.at[2] = b;
        s.p.area = first;
        s.q.v[1] = q[1], s.q.v[2] = q[2];
        s.q.at[1] = a, s.q.at[2] = b;
        s.q.area = second;
        s.corner[0] = b, s.corner[1] = bp, s.corner[2] = a, s.corner[3] = m;
        s.from = b, s.to = a;
    } else {
        s.p.v[1] = p[2], s.p.v[2] = p[1];
        s.p.at[1] = b, s.p.at[2] = m;
        s.p.area = -first;
        s.q.v[1] = q[2], s.q.v[2] = q[1];
        s.q.at[1] = b, s.q.at[2] = a;
        s.q.area = -second;
        s.corner[0] = a, s.corner[1] = bp, s.corner[2] = b, s.corner[3] = m;
        s.from = a, s.to = b;
    }
    // Convex where every turn round the quad is positive: the turns at the
    // shared edge's ends are the two areas (turned to positive above), so
    // only those at A- and B+ are left.
    const Snapped* k = s.corner;
    return Turn(k[1], k[2], k[3]) > 0 && Turn(k[3], k[0], k[1]) > 0;
}

// The segment of one blend a pixel, filled as its quad; false, having drawn
// nothing, when SnapSegment says no.
template <class Shader>
bool DrawSegmentQuad(const RasterJob& job, Shader& shader, const RasterVertex* const* p, const RasterVertex* const* q)
{
    SegmentPair s;
    if (!SnapSegment(job, p, q, s))
        return false;
    DrawQuad(job, shader, s.p, s.corner);
    return true;
}

// DashedShader's OnDash of four distances at once, as its Span takes two.
struct DashLanes {
    __m256d inverse, period, on, far, sign, magic, one;
    __m256d dx, from1, from2, from3; // the step a pixel in every lane, in lanes 1 to 3, 2 and 3, 3

    WIDE_LANES DashLanes(double step, float onLength, float periodLength)
    {
        inverse = _mm256_set1_pd(1.0 / periodLength);
        period = _mm256_set1_pd(static_cast<double>(periodLength));
        on = _mm256_set1_pd(static_cast<double>(onLength));
        far = _mm256_set1_pd(1e15);
        sign = _mm256_set1_pd(-0.0);
        magic = _mm256_set1_pd(6755399441055744.0);
        one = _mm256_set1_pd(1.0);
        dx = _mm256_set1_pd(step);
        from1 = _mm256_setr_pd(0.0, step, step, step);
        from2 = _mm256_setr_pd(0.0, 0.0, step, step);
        from3 = _mm256_setr_pd(0.0, 0.0, 0.0, step);
    }

    WIDE_LANES int Four(__m256d v) const
    {
        const __m256d near = _mm256_cmp_pd(_mm256_andnot_pd(sign, v), far, _CMP_LT_OQ);
        const __m256d q = _mm256_mul_pd(v, inverse);
        __m256d whole = _mm256_sub_pd(_mm256_add_pd(q, magic), magic);
        whole = _mm256_sub_pd(whole, _mm256_and_pd(_mm256_cmp_pd(whole, q, _CMP_GT_OQ), one));
        const __m256d rest = _mm256_sub_pd(v, _mm256_mul_pd(whole, period));
        return _mm256_movemask_pd(_mm256_and_pd(near, _mm256_cmp_pd(rest, on, _CMP_LT_OQ)));
    }

    // The pixels on a dash of n (1 to 64) from distance d on, a bit each:
    // each pixel's distance the one before plus dx, rounded, as Span steps
    // it (adding 0 leaves a lane as it is).
    WIDE_LANES uint64_t Bits(double d, int n) const
    {
        __m256d v = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_set1_pd(d), from1), from2), from3);
        uint64_t bits = static_cast<uint64_t>(Four(v));
        for (int i = 4; i < n; i += 4) {
            v = _mm256_add_pd(_mm256_permute4x64_pd(v, 0xFF), dx);
            v = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(v, from1), from2), from3);
            bits |= static_cast<uint64_t>(Four(v)) << i;
        }
        return bits & (~uint64_t{0} >> (64 - n));
    }
};

// Rows at most this wide take their dashes' pixels as bits of a word.
constexpr int kDashLaneRow = 64;

// DrawSegmentSplit's rows of a dashed segment of one colour (DashesInLanes)
// from LaneRows, the shared edge its fifth: both triangles' dashes of a row
// found four pixels a step, then blended eight a step at once (no pixel
// lies in both); false, having drawn nothing, when the quad is not of its
// shape (empty set when it covers no pixel).
template <class Shader>
__attribute__((target("avx2"))) bool DrawDashesInLanes(const RasterJob& job, Shader& first, Shader& second,
                                                       const SegmentPair& s, bool* empty)
{
    LaneRows lanes;
    if (!lanes.SetUp(job, s.corner, empty))
        return false;
    lanes.SetUpShared(s.from, s.to);
    const bool firstFrom = s.to.y < s.from.y; // going up: the first triangle lies right of it
    const OutlineBox& box = lanes.box;
    const __m256i add = _mm256_broadcastsi128_si256(first.over.add), mul = _mm256_broadcastsi128_si256(first.over.mul);
    const DashLanes one(first.distance.dx, first.on, first.period), two(second.distance.dx, second.on, second.period);
    const int x0 = static_cast<int>(box.colMin), width = job.target.width;
    const size_t pitch = static_cast<size_t>(job.target.pitch);
    uint32_t* row = job.target.pixels + static_cast<size_t>(box.row0) * pitch;
    for (int64_t j = box.row0; j <= box.row1; j += 4) {
        alignas(16) int32_t los[4], ns[4], splits[4];
        lanes.Next(los, ns);
        lanes.Shared(firstFrom, splits);
        const int rows = static_cast<int>(std::min<int64_t>(4, box.row1 - j + 1));
        for (int k = 0; k < rows; k++, row += pitch) {
            if (ns[k] <= 0)
                continue;
            const double py = static_cast<double>(j + k) + 0.5;
            const int lo = los[k] + x0, hi = lo + ns[k] - 1, split = splits[k] + x0;
            const int lo1 = firstFrom ? std::max(lo, split) : lo, hi1 = firstFrom ? hi : std::min(hi, split);
            const int lo2 = firstFrom ? lo : std::max(lo, split + 1), hi2 = firstFrom ? std::min(hi, split - 1) : hi;
            if (hi - lo >= kDashLaneRow) {
                if (lo1 <= hi1)
                    first.Span(row, lo1, hi1 + 1, py);
                if (lo2 <= hi2)
                    second.Span(row, lo2, hi2 + 1, py);
                continue;
            }
            uint64_t bits = 0;
            if (lo1 <= hi1)
                bits |= one.Bits(first.distance.At(lo1 + 0.5, py), hi1 - lo1 + 1) << (lo1 - lo);
            if (lo2 <= hi2)
                bits |= two.Bits(second.distance.At(lo2 + 0.5, py), hi2 - lo2 + 1) << (lo2 - lo);
            if (bits != 0)
                BlendEightBits(row, lo, hi + 1, bits, width, add, mul);
        }
    }
    return true;
}

// Dashed shaders whose split segments may go in lanes (DashesInLanes).
template <class Shader>
constexpr bool kDashLanes = false;
template <>
constexpr bool kDashLanes<DashedShader<true, BlendMode::Over>> = true;

// The segment of a shader whose pixels differ by triangle (dashes measured
// along each triangle, colours per corner): the quad's rows, each split
// where the shared edge crosses it. Exact: the quad covers what the two
// triangles cover together (see MakeQuad), and a pixel of it is the first
// triangle's exactly when it passes that triangle's rule for the shared edge:
// then it passes all three of its edges, the other two being the quad's own.
// Otherwise it is the second's, the opposite rule taking every centre on the
// edge the first leaves. False, having drawn nothing, when SnapSegment says
// no or the shared edge is level (it would split rows, not columns).
template <class Shader>
bool DrawSegmentSplit(const RasterJob& job, Shader& first, Shader& second, const RasterVertex* const* p,
                      const RasterVertex* const* q)
{
    SegmentPair s;
    if (!SnapSegment(job, p, q, s))
        return false;
    const Snapped& from = s.from;
    const Snapped& to = s.to;
    if (from.y == to.y)
        return false;
    const bool firstFrom = to.y < from.y; // going up: the first triangle lies right of it
    bool empty = false;
    if constexpr (kDashLanes<Shader>) {
        SetUpShader(first, s.p);
        SetUpShader(second, s.q);
        if (first.DashesInLanes() && (DrawDashesInLanes(job, first, second, s, &empty) || empty))
            return true;
    }
    QuadRows rows;
    if (!SetUpQuadRows(job, s.corner, rows, &empty))
        return empty; // nothing to draw, or the general path to take
    Bound shared;
    SetUpBound(from, to, rows.box.row0 * kSub + kSub / 2, shared);
    SetUpShader(first, s.p);
    SetUpShader(second, s.q);
    ChainEdge* l = rows.left.e;
    ChainEdge* r = rows.right.e;
    uint32_t* row = job.target.pixels + static_cast<size_t>(rows.box.row0) * job.target.pitch;
    for (int64_t j = rows.box.row0; j <= rows.box.row1; j++, row += job.target.pitch) {
        l += j > l->last;
        r += j > r->last;
        const int64_t lo = std::max(rows.box.colMin, l->b.v), hi = std::min(rows.box.colMax, r->b.v);
        const int64_t split = shared.v;
        l->b.Step();
        r->b.Step();
        shared.Step();
        const double py = j + 0.5;
        const int64_t lo1 = firstFrom ? std::max(lo, split) : lo, hi1 = firstFrom ? hi : std::min(hi, split);
        const int64_t lo2 = firstFrom ? lo : std::max(lo, split + 1), hi2 = firstFrom ? std::min(hi, split - 1) : hi;
        if (lo1 <= hi1)
            first.Span(row, static_cast<int>(lo1), static_cast<int>(hi1 + 1), py);
        if (lo2 <= hi2)
            second.Span(row, static_cast<int>(lo2), static_cast<int>(hi2 + 1), py);
    }
    return true;
}

// Shaders whose pixels differ by triangle, whose segments go as split quads.
template <class Shader>
constexpr bool kSplitSegments = false;
template <bool Flat, BlendMode B>
constexpr bool kSplitSegments<DashedShader<Flat, B>> = true;
template <BlendMode B>
constexpr bool kSplitSegments<ColourShader<false, B>> = true;

template <class Shader>
constexpr bool kSegmentsAsQuads = kOneBlendPerPixel<Shader> || kSplitSegments<Shader>;

// Two triangles drawn row by row together, each row the first's span before
// the second's: every pixel gets its blends in the order of the triangles
// one after the other, while a thick line's or a quad's two halves take one
// pass over the rows (and, of one colour, one span a row).
template <class Shader>
void DrawPair(const RasterJob& job, Shader& first, Shader& second, const RasterVertex* const* p,
              const RasterVertex* const* q)
{
    if constexpr (kOneBlendPerPixel<Shader>)
        if (DrawSegmentQuad(job, first, p, q))
            return;
    if constexpr (kSplitSegments<Shader>)
        if (DrawSegmentSplit(job, first, second, p, q))
            return;
    Corners3 tp, tq;
    Prepared a = SnapTriangle(job, *p[0], *p[1], *p[2], tp);
    Prepared b = a == Prepared::Clip ? Prepared::Clip : SnapTriangle(job, *q[0], *q[1], *q[2], tq);
    if (a == Prepared::Clip || b == Prepared::Clip) {
        DrawTriangle(job, first, *p[0], *p[1], *p[2]);
        DrawTriangle(job, second, *q[0], *q[1], *q[2]);
        return;
    }
    if constexpr (kUprightPairs<Shader>) {
        if (a == Prepared::Ready && b == Prepared::Ready && DrawUprightPair(job, first, second, tp, tq))
            return;
    }
    if constexpr (kOneBlendPerPixel<Shader>) {
        Snapped corner[4];
        if (a == Prepared::Ready && b == Prepared::Ready && MakeQuad(tp, tq, corner)) {
            DrawQuad(job, first, tp, corner);
            return;
        }
    }
    Outline<2> r, s;
    const bool one = a == Prepared::Ready && SetUpOutline(job, tp.at, 3, r);
    const bool two = b == Prepared::Ready && SetUpOutline(job, tq.at, 3, s);
    if (one)
        SetUpShader(first, tp);
    if (two)
        SetUpShader(second, tq);
    if (!one || !two || r.row1 < s.row0 || s.row1 < r.row0) {
        if (one)
            DrawRows(job, first, r);
        if (two)
            DrawRows(job, second, s);
        return;
    }
    const int64_t j0 = std::min(r.row0, s.row0), j1 = std::max(r.row1, s.row1);
    uint32_t* row = job.target.pixels + static_cast<size_t>(j0) * job.target.pitch;
    for (int64_t j = j0; j <= j1; j++, row += job.target.pitch) {
        int64_t lo1 = 0, hi1 = -1, lo2 = 0, hi2 = -1;
        const bool in1 = j >= r.row0 && j <= r.row1 && r.Next(&lo1, &hi1);
        const bool in2 = j >= s.row0 && j <= s.row1 && s.Next(&lo2, &hi2);
        const double py = j + 0.5;
        if constexpr (kOneBlendPerPixel<Shader>) {
            if (in1 && in2 && (hi1 + 1 == lo2 || hi2 + 1 == lo1)) {
                first.Span(row, static_cast<int>(std::min(lo1, lo2)), static_cast<int>(std::max(hi1, hi2) + 1), py);
                continue;
            }
        }
        if constexpr (kSpansJoin<Shader>) {
            if (in1 && in2) {
                JoinedSpans(first, second, row, static_cast<int>(lo1), static_cast<int>(hi1), static_cast<int>(lo2),
                            static_cast<int>(hi2), py);
                continue;
            }
        }
        if (in1)
            first.Span(row, static_cast<int>(lo1), static_cast<int>(hi1 + 1), py);
        if (in2)
            second.Span(row, static_cast<int>(lo2), static_cast<int>(hi2 + 1), py);
    }
}

enum class Assembly { List, Strip };

// Triangle i's corners in the order it is drawn (a strip's odd triangles
// with their first two swapped).
RASTER_INLINE void Corners(const RasterVertex* v, Assembly assembly, int i, const RasterVertex** c)
{
    if (assembly == Assembly::List) {
        c[0] = v + 3 * i;
        c[1] = c[0] + 1;
        c[2] = c[0] + 2;
    } else {
        c[0] = v + i + (i % 2);
        c[1] = v + i + 1 - (i % 2);
        c[2] = v + i + 2;
    }
}

int TriangleCount(int count, Assembly assembly)
{
    return assembly == Assembly::List ? std::max(count, 0) / 3 : std::max(count - 2, 0);
}

// The triangles a call draws: all, or those listed (ascending, each less base).
struct TriangleSelection {
    const int32_t* list = nullptr;
    int n = 0;
    int32_t base = 0;
};

// Triangles ahead of the one drawn whose vertices are fetched meanwhile.
constexpr int kFetchAhead = 6;

RASTER_INLINE void PrefetchTriangle(const RasterVertex* v, Assembly assembly, int i)
{
    const auto* first = reinterpret_cast<const char*>(v + (assembly == Assembly::List ? 3 * i : i));
    _mm_prefetch(first, _MM_HINT_T0);
    _mm_prefetch(first + 3 * sizeof(RasterVertex) - 1, _MM_HINT_T0);
}

// Whether triangles are drawn one by one, as the plainest path (tests compare against it).
std::atomic<bool> g_plain{false};

template <class Shader>
void DrawAll(const RasterJob& job, Shader& shader, const RasterVertex* v, int count, Assembly assembly,
             const TriangleSelection& which)
{
    const int n = which.list ? which.n : TriangleCount(count, assembly);
    auto at = [&which](int k) { return which.list ? which.list[k] - which.base : k; };
    const bool pairs = !g_plain.load(std::memory_order_relaxed);
    Shader second = shader;
    const RasterVertex* p[3];
    const RasterVertex* q[3];
    for (int k = 0; k < n;) {
        const int i = at(k);
        // A band's triangles lie scattered over a batch's vertices: fetch ahead.
        if (which.list && k + kFetchAhead < n)
            PrefetchTriangle(v, assembly, at(k + kFetchAhead));
        Corners(v, assembly, i, p);
        if (pairs && k + 1 < n && at(k + 1) == i + 1) {
            Corners(v, assembly, i + 1, q);
            if (kSegmentsAsQuads<Shader> && k + 2 < n && at(k + 2) == i + 2 && assembly == Assembly::List &&
                !SegmentHalves(p, q)) {
                // A band's triangles may start on a segment's second half:
                // that one alone, so the halves after it pair up as quads.
                const RasterVertex* r[3];
                Corners(v, assembly, i + 2, r);
                if (SegmentHalves(q, r)) {
                    DrawTriangle(job, shader, *p[0], *p[1], *p[2]);
                    k++;
                    continue;
                }
            }
            DrawPair(job, shader, second, p, q);
            k += 2;
        } else {
            DrawTriangle(job, shader, *p[0], *p[1], *p[2]);
            k++;
        }
    }
}

bool FlatColour(const RasterVertex* v, int count)
{
    for (int i = 1; i < count; i++)
        if (v[i].colour != v[0].colour)
            return false;
    return true;
}

template <BlendMode B, bool Flat>
void DispatchProgram(const RasterJob& job, const RasterVertex* v, int count, Assembly assembly,
                     const TriangleSelection& which)
{
    switch (job.pass.program) {
    case PixelProgram::Colour: {
        ColourShader<Flat, B> shader;
        shader.rowWidth = job.target.width;
        // The plain path blends four pixels a step (tests compare).
        shader.wide = shader.rowWidth >= 8 && kWideLanes && g_wideLanes.load(std::memory_order_relaxed) &&
                      !g_plain.load(std::memory_order_relaxed);
        DrawAll(job, shader, v, count, assembly, which);
        break;
    }
    case PixelProgram::Dashed: {
        DashedShader<Flat, B> shader;
        // The plain path blends a dash's pixels one at a time (tests compare).
        shader.rowWidth = g_plain.load(std::memory_order_relaxed) ? 0 : job.target.width;
        shader.on = job.pass.dashOn;
        shader.period = job.pass.dashOn + job.pass.dashOff;
        if (!(shader.period > 0)) // no pattern: draw solid
            shader.on = shader.period = 1;
        DrawAll(job, shader, v, count, assembly, which);
        break;
    }
    case PixelProgram::Textured: {
        if (!job.texture.texels || job.texture.width <= 0 || job.texture.height <= 0)
            return; // an unbound texture samples as nothing
        if (job.pass.sampler == SamplerMode::Point) {
            TexturedShader<Flat, B, SamplerMode::Point> shader;
            shader.tex = job.texture;
            shader.openX0 = job.openX0;
            shader.openX1 = job.openX1;
            DrawAll(job, shader, v, count, assembly, which);
        } else {
            TexturedShader<Flat, B, SamplerMode::Linear> shader;
            shader.tex = job.texture;
            shader.openX0 = job.openX0;
            shader.openX1 = job.openX1;
            DrawAll(job, shader, v, count, assembly, which);
        }
        break;
    }
    case PixelProgram::Terrain: {
        if (!job.texture.texels || job.texture.width <= 0 || job.texture.height <= 0 || !job.terrain)
            return;
        TerrainShader<B> shader;
        shader.constants = job.terrain;
        shader.tex = job.texture;
        DrawAll(job, shader, v, count, assembly, which);
        break;
    }
    }
}

void RasterizeRows(const RasterJob& job, const RasterVertex* v, int count, Assembly assembly, bool flat,
                   const TriangleSelection& which = {})
{
    if (job.pass.blend == BlendMode::Over) {
        if (flat)
            DispatchProgram<BlendMode::Over, true>(job, v, count, assembly, which);
        else
            DispatchProgram<BlendMode::Over, false>(job, v, count, assembly, which);
    } else {
        if (flat)
            DispatchProgram<BlendMode::OverStraight, true>(job, v, count, assembly, which);
        else
            DispatchProgram<BlendMode::OverStraight, false>(job, v, count, assembly, which);
    }
}

// One draw of a batch as the bands see it.
struct BandDraw {
    RasterJob job;
    const RasterVertex* v = nullptr;
    int count = 0;
    Assembly assembly = Assembly::List;
    bool flat = false;
    const KeptSources* kept = nullptr; // then one entry of the kept words' rows
    const RasterRowDraw* rowDraw = nullptr; // then one entry of its rows
};

// A kept draw's rows as one entry; about its words as its pixels.
double MeasureKept(const BandDraw& d, std::vector<int32_t>& rows, int* row0, int* row1)
{
    const std::vector<KeptSegment>& s = d.kept->segments;
    int32_t top = 0, bottom = 0;
    if (d.job.target.pixels && !s.empty()) {
        top = s.front().y;
        bottom = s.back().y + 1;
        *row0 = std::min(*row0, top);
        *row1 = std::max(*row1, bottom);
    }
    rows.push_back(top);
    rows.push_back(bottom);
    return static_cast<double>(d.kept->words.size());
}

// Notes each triangle's rows in rows (two words a triangle; an empty range
// for one that draws nothing): the range holds every row whose pixel
// centres the snapped triangle can cover. A thick line's segment, its two
// halves as the polyline drawer writes them, is measured once, both halves
// taking the rows of its four corners: they go to the same bands, where
// they are drawn as one quad. Returns about the pixels the draw covers
// inside the clip rectangle (each triangle's or segment's area, at most its
// clipped bounding box) and widens [row0, row1) by its rows.
double MeasureDraw(const BandDraw& d, std::vector<int32_t>& rows, int* row0, int* row1)
{
    if (d.kept)
        return MeasureKept(d, rows, row0, row1);
    if (d.rowDraw) {
        const RasterRowDraw& r = *d.rowDraw;
        const bool some = d.job.target.pixels && r.row0 < r.row1;
        rows.push_back(some ? r.row0 : 0);
        rows.push_back(some ? r.row1 : 0);
        if (some) {
            *row0 = std::min(*row0, r.row0);
            *row1 = std::max(*row1, r.row1);
        }
        return r.pixels;
    }
    const RasterJob& job = d.job;
    const int n = TriangleCount(d.count, d.assembly);
    const size_t first = rows.size();
    rows.resize(first + 2 * static_cast<size_t>(n), 0);
    if (!job.target.pixels || job.clipX0 >= job.clipX1 || job.clipY0 >= job.clipY1)
        return 0;
    int32_t* out = rows.data() + first;
    double pixels = 0;
    // The clip edges are whole pixels well inside float's exact integers, and
    // the least and greatest of floats are floats: the bounds come out as the
    // doubles they would be, without converting every corner.
    const float clipX0 = static_cast<float>(job.clipX0), clipX1 = static_cast<float>(job.clipX1);
    const float clipY0 = static_cast<float>(job.clipY0), clipY1 = static_cast<float>(job.clipY1);
    int low = *row0, high = *row1;
    const RasterVertex* c[3];
    const bool list = d.assembly == Assembly::List;
    const __m128 clipLeast = _mm_setr_ps(clipX0, clipY0, clipX0, clipY0);
    const __m128 clipMost = _mm_setr_ps(clipX1, clipY1, clipX1, clipY1);
    for (int i = 0; i < n; i++, out += 2) {
        Corners(d.v, d.assembly, i, c);
        const RasterVertex &a = *c[0], &b = *c[1], &e = *c[2];
        // v - v is 0 for a finite v and NaN for any other, which the sum keeps.
        const float finite = (a.x - a.x) + (a.y - a.y) + (b.x - b.x) + (b.y - b.y) + (e.x - e.x) + (e.y - e.y);
        if (list && i + 1 < n && finite == 0.0f) {
            const RasterVertex* q = c[0] + 3; // the next triangle's corners
            const RasterVertex& f = q[0];
            if (SameXY(q[1], a) && SameXY(q[2], e) && (f.x - f.x) + (f.y - f.y) == 0.0f) {
                // The four corners' least and greatest x and y, two lanes at a time.
                const __m128 ab = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&a.x)),
                                               reinterpret_cast<const __m64*>(&b.x));
                const __m128 ef = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&e.x)),
                                               reinterpret_cast<const __m64*>(&f.x));
                __m128 least = _mm_min_ps(ab, ef), most = _mm_max_ps(ab, ef);
                least = _mm_max_ps(_mm_min_ps(least, _mm_movehl_ps(least, least)), clipLeast);
                most = _mm_min_ps(_mm_max_ps(most, _mm_movehl_ps(most, most)), clipMost);
                const float x0 = _mm_cvtss_f32(least), y0 = _mm_cvtss_f32(_mm_shuffle_ps(least, least, 1));
                const float x1 = _mm_cvtss_f32(most), y1 = _mm_cvtss_f32(_mm_shuffle_ps(most, most, 1));
                if (x0 < x1 && y0 < y1) {
                    // Half the cross product of the diagonals A+ B- and A- B+.
                    const double area =
                        std::fabs((double(e.x) - a.x) * (double(f.y) - b.y) - (double(f.x) - b.x) * (double(e.y) - a.y));
                    pixels += std::min(area / 2, (double(x1) - x0) * (double(y1) - y0));
                    int32_t top = static_cast<int32_t>(y0), bottom = static_cast<int32_t>(y1);
                    top -= static_cast<float>(top) > y0;
                    bottom += static_cast<float>(bottom) < y1;
                    out[0] = out[2] = top;
                    out[1] = out[3] = bottom;
                    low = std::min(low, top);
                    high = std::max(high, bottom);
                }
                i++;
                out += 2;
                continue;
            }
        }
        if (finite != 0.0f)
            continue;
        const float x0 = std::max(std::min(std::min(a.x, b.x), e.x), clipX0);
        const float x1 = std::min(std::max(std::max(a.x, b.x), e.x), clipX1);
        const float y0 = std::max(std::min(std::min(a.y, b.y), e.y), clipY0);
        const float y1 = std::min(std::max(std::max(a.y, b.y), e.y), clipY1);
        if (x0 >= x1 || y0 >= y1)
            continue;
        double area = std::fabs((double(b.x) - a.x) * (double(e.y) - a.y) - (double(e.x) - a.x) * (double(b.y) - a.y));
        pixels += std::min(area / 2, (double(x1) - x0) * (double(y1) - y0));
        // floor(y0) and ceil(y1), both inside the clip rows.
        int32_t top = static_cast<int32_t>(y0), bottom = static_cast<int32_t>(y1);
        top -= static_cast<float>(top) > y0;
        bottom += static_cast<float>(bottom) < y1;
        out[0] = top;
        out[1] = bottom;
        low = std::min(low, top);
        high = std::max(high, bottom);
    }
    *row0 = low;
    *row1 = high;
    return pixels;
}

// The triangles of a batch sorted into bands of rows: each band holds, in
// draw order, the triangles that can touch it.
struct Bands {
    int row0 = 0, row1 = 0, bandRows = 1, count = 0;
    std::vector<uint32_t> start; // count + 1: a band's first entry
    std::vector<int32_t> entries; // triangle numbers across the batch
    std::vector<uint32_t> cursor;

    std::vector<int32_t> ranges; // per triangle: its first and last band, or an empty range

    void Sort(const std::vector<int32_t>& rows)
    {
        start.assign(static_cast<size_t>(count) + 1, 0);
        const size_t n = rows.size() / 2;
        ranges.resize(rows.size());
        // A row's band by a multiply: for n d < 2^32, n ceil(2^32 / d) >> 32 is n / d.
        const uint64_t reciprocal = (uint64_t{1} << 32) / static_cast<uint64_t>(bandRows) + 1;
        const bool multiply = static_cast<int64_t>(row1 - row0) * bandRows < (int64_t{1} << 32);
        // A segment's two halves have the same rows (MeasureDraw): they go
        // through the bands as one.
        auto twin = [&rows, n](size_t t) {
            return t + 1 < n && rows[2 * t] == rows[2 * t + 2] && rows[2 * t + 1] == rows[2 * t + 3];
        };
        for (size_t t = 0; t < n; t++) {
            int32_t first = 0, last = -1;
            const uint32_t both = twin(t) ? 2 : 1;
            if (rows[2 * t] < rows[2 * t + 1]) {
                const uint32_t top = static_cast<uint32_t>(rows[2 * t] - row0);
                const uint32_t bottom = static_cast<uint32_t>(rows[2 * t + 1] - 1 - row0);
                first = multiply ? static_cast<int32_t>(top * reciprocal >> 32) : First(rows[2 * t]);
                last = multiply ? static_cast<int32_t>(bottom * reciprocal >> 32) : Last(rows[2 * t + 1]);
                for (int b = first; b <= last; b++)
                    start[static_cast<size_t>(b) + 1] += both;
            }
            ranges[2 * t] = first;
            ranges[2 * t + 1] = last;
            if (both == 2) {
                ranges[2 * t + 2] = first;
                ranges[2 * t + 3] = last;
                t++;
            }
        }
        for (int b = 0; b < count; b++)
            start[static_cast<size_t>(b) + 1] += start[static_cast<size_t>(b)];
        entries.resize(start.back());
        cursor.assign(start.begin(), start.end() - 1);
        for (size_t t = 0; t < n; t++) {
            const int first = ranges[2 * t], last = ranges[2 * t + 1];
            if (t + 1 < n && ranges[2 * t + 2] == first && ranges[2 * t + 3] == last) {
                for (int b = first; b <= last; b++) {
                    uint32_t& at = cursor[static_cast<size_t>(b)];
                    entries[at] = static_cast<int32_t>(t);
                    entries[at + 1] = static_cast<int32_t>(t + 1);
                    at += 2;
                }
                t++;
                continue;
            }
            for (int b = first; b <= last; b++)
                entries[cursor[static_cast<size_t>(b)]++] = static_cast<int32_t>(t);
        }
    }
    int First(int32_t r0) const { return (r0 - row0) / bandRows; }
    int Last(int32_t r1) const { return (r1 - 1 - row0) / bandRows; }
};

struct BandedDraws {
    const BandDraw* draws;
    int n;
    const int32_t* firstTriangle; // n + 1: each draw's first triangle number
    const Bands* bands;
    const RasterClear* clear = nullptr;
    int covering = 0; // the first draws, copies of a picture over the clear's target
    int cover = -1;   // a kept draw whose opaque words hide what the draws before it write
};

std::atomic<int> g_skipCovered{-1}; // -1: not read from the environment yet

// Columns [x0, x1) of a row that a copying draw covers.
struct CoverSpan {
    int32_t y, x0, x1;
};

// The spans a triangle covers in the rows of job's clip, as DrawTriangle
// covers them; none for a triangle it cuts first (far corners): fewer
// spans only clear more pixels, which the copy then writes over.
void AddCoverage(const RasterJob& job, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                 std::vector<CoverSpan>& spans)
{
    Corners3 t;
    if (SnapTriangle(job, a, b, c, t) != Prepared::Ready)
        return;
    Outline<2> o;
    if (!SetUpOutline(job, t.at, 3, o))
        return;
    for (int64_t j = o.row0; j <= o.row1; j++) {
        int64_t lo, hi;
        if (o.Next(&lo, &hi))
            spans.push_back({static_cast<int32_t>(j), static_cast<int32_t>(lo), static_cast<int32_t>(hi + 1)});
    }
}

// The spans of rows [y0, y1) a kept draw's segments (ordered by row) cover.
void AddKeptCoverage(const KeptSources& kept, int y0, int y1, std::vector<CoverSpan>& spans)
{
    const KeptSegment* s = kept.segments.data();
    const KeptSegment* end = s + kept.segments.size();
    s = std::lower_bound(s, end, y0, [](const KeptSegment& a, int y) { return a.y < y; });
    for (; s < end && s->y < y1; s++)
        spans.push_back({s->y, s->x, s->x + s->n});
}

// Orders spans of rows [y0, y1) by row, then by first column: counted out
// by row, then each row's few by insertion.
void SortByRow(std::vector<CoverSpan>& spans, int y0, int y1)
{
    static thread_local std::vector<uint32_t> starts;
    static thread_local std::vector<CoverSpan> sorted;
    starts.assign(static_cast<size_t>(y1 - y0) + 1, 0);
    for (const CoverSpan& s : spans)
        starts[static_cast<size_t>(s.y - y0) + 1]++;
    for (size_t r = 1; r < starts.size(); r++)
        starts[r] += starts[r - 1];
    sorted.resize(spans.size());
    for (const CoverSpan& s : spans)
        sorted[starts[static_cast<size_t>(s.y - y0)]++] = s;
    for (size_t i = 1; i < sorted.size(); i++) {
        const CoverSpan s = sorted[i];
        size_t j = i;
        for (; j > 0 && sorted[j - 1].y == s.y && sorted[j - 1].x0 > s.x0; j--)
            sorted[j] = sorted[j - 1];
        sorted[j] = s;
    }
    spans.swap(sorted);
}

// Columns [x0, x1) of row y as the clear leaves them: filled, or copied
// back from the kept pixels where a marked cell lies.
void ClearSpan(const RasterClear& c, uint32_t* row, int y, int x0, int x1)
{
    if (!c.from) {
        FillWords(row + x0, static_cast<size_t>(x1 - x0), c.word);
        return;
    }
    const uint32_t* from = c.from + static_cast<size_t>(y) * c.target.pitch;
    if (!c.cells) {
        std::memcpy(row + x0, from + x0, static_cast<size_t>(x1 - x0) * 4);
        return;
    }
    const uint8_t* cells = c.cells + static_cast<size_t>(y / c.cell) * c.cols;
    for (int k = x0 / c.cell, last = (x1 - 1) / c.cell; k <= last;) {
        if (!cells[k]) {
            k++;
            continue;
        }
        int end = k + 1;
        while (end <= last && cells[end])
            end++;
        const int a = std::max(x0, k * c.cell), b = std::min(x1, end * c.cell);
        std::memcpy(row + a, from + a, static_cast<size_t>(b - a) * 4);
        k = end;
    }
}

// Rows [y0, y1) of the clear, whole; rows of cells none of which is marked
// are passed over.
void ClearRows(const RasterClear& c, int y0, int y1)
{
    for (int y = y0; y < y1;) {
        int next = y1;
        if (c.from && c.cells) {
            next = std::min(y1, (y / c.cell + 1) * c.cell);
            const uint8_t* cells = c.cells + static_cast<size_t>(y / c.cell) * c.cols;
            if (std::all_of(cells, cells + c.cols, [](uint8_t marked) { return marked == 0; })) {
                y = next;
                continue;
            }
        }
        for (; y < next; y++)
            ClearSpan(c, c.target.pixels + static_cast<size_t>(y) * c.target.pitch, y, 0, c.target.width);
    }
}

// Pixels [x0, x1) x [y0, y1).
struct PixelBox {
    int x0, y0, x1, y1;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// The least box holding every pixel of rows [y0, y1) of a target width
// pixels wide that no opaque word of kept covers (segments ordered by row).
// An opaque word is copied, so what lay below it never shows, whatever
// the draw blends over it afterwards.
PixelBox OpenBox(const KeptSources& kept, int width, int y0, int y1)
{
    static thread_local std::vector<std::pair<int, int>> spans;
    PixelBox open{width, y1, 0, y0};
    const KeptSegment* s = kept.segments.data();
    const KeptSegment* end = s + kept.segments.size();
    s = std::lower_bound(s, end, y0, [](const KeptSegment& a, int y) { return a.y < y; });
    for (int y = y0; y < y1; y++) {
        spans.clear();
        for (; s < end && s->y == y; s++)
            if (s->opaque)
                spans.emplace_back(std::max(s->x, 0), std::min(s->x + s->n, width));
        std::sort(spans.begin(), spans.end());
        // Merged into stretches apart from each other, in order.
        size_t merged = 0;
        for (const auto& [a, b] : spans) {
            if (a >= b)
                continue;
            if (merged > 0 && a <= spans[merged - 1].second)
                spans[merged - 1].second = std::max(spans[merged - 1].second, b);
            else
                spans[merged++] = {a, b};
        }
        // The row's open columns lie between the stretch from its left edge
        // and the one to its right edge.
        const int first = merged > 0 && spans[0].first <= 0 ? spans[0].second : 0;
        const int last = merged > 0 && spans[merged - 1].second >= width ? spans[merged - 1].first : width;
        if (first >= last)
            continue;
        open = {std::min(open.x0, first), std::min(open.y0, y), std::max(open.x1, last), y + 1};
    }
    return open;
}

// The clear's share of band rows [y0, y1): every pixel but those the
// covering draws' triangles among entries [e, end) cover, within open.
// A pair of triangles drawn as one quad covers what the two cover one by
// one.
void ClearBand(const BandedDraws& d, int y0, int y1, const int32_t* e, const int32_t* end, const PixelBox& open)
{
    const RasterSurface& target = d.clear->target;
    y0 = std::max({y0, open.y0, 0});
    y1 = std::min({y1, open.y1, target.height});
    const int x0 = std::max(open.x0, 0), x1 = std::min(open.x1, target.width);
    if (y0 >= y1 || x0 >= x1)
        return;
    static thread_local std::vector<CoverSpan> spans;
    spans.clear();
    if (d.covering > 0 && SkippingCoveredClears()) {
        int k = 0;
        for (; e < end && *e < d.firstTriangle[d.covering]; e++) {
            while (*e >= d.firstTriangle[k + 1])
                k++;
            const BandDraw& w = d.draws[k];
            if (w.kept) {
                AddKeptCoverage(*w.kept, y0, y1, spans);
                continue;
            }
            RasterJob job = w.job;
            job.clipY0 = std::max(job.clipY0, y0);
            job.clipY1 = std::min(job.clipY1, y1);
            if (job.clipY0 >= job.clipY1)
                continue;
            const RasterVertex* c[3];
            Corners(w.v, w.assembly, *e - d.firstTriangle[k], c);
            AddCoverage(job, *c[0], *c[1], *c[2], spans);
        }
        SortByRow(spans, y0, y1);
    }
    size_t s = 0;
    for (int y = y0; y < y1; y++) {
        uint32_t* row = target.pixels + static_cast<size_t>(y) * target.pitch;
        int x = x0;
        for (; s < spans.size() && spans[s].y == y; s++) {
            const int to = std::min(spans[s].x0, x1);
            if (to > x)
                ClearSpan(*d.clear, row, y, x, to);
            x = std::max(x, spans[s].x1);
        }
        if (x < x1)
            ClearSpan(*d.clear, row, y, x, x1);
    }
}

// One band: every draw's triangles over it, in draw order, clipped to its rows.
void RasterizeBand(void* arg, int band)
{
    const BandedDraws& d = *static_cast<const BandedDraws*>(arg);
    const Bands& b = *d.bands;
    const int y0 = b.row0 + band * b.bandRows, y1 = std::min(y0 + b.bandRows, b.row1);
    const int32_t* e = b.entries.data() + b.start[static_cast<size_t>(band)];
    const int32_t* end = b.entries.data() + b.start[static_cast<size_t>(band) + 1];
    // What the draws before the cover (and the clear) need to write.
    PixelBox open{INT32_MIN, y0, INT32_MAX, y1};
    if (d.cover >= 0) {
        const BandDraw& c = d.draws[d.cover];
        open = OpenBox(*c.kept, c.job.target.width, std::max(y0, 0), std::min(y1, c.job.target.height));
    }
    if (d.clear)
        ClearBand(d, y0, y1, e, end, open);
    if (e == end)
        return;
    int k = static_cast<int>(std::upper_bound(d.firstTriangle, d.firstTriangle + d.n + 1, *e) - d.firstTriangle) - 1;
    while (e < end) {
        while (*e >= d.firstTriangle[k + 1])
            k++;
        const int32_t* group = e;
        while (e < end && *e < d.firstTriangle[k + 1])
            e++;
        const BandDraw& w = d.draws[k];
        const bool under = k < d.cover;
        if (under && open.Empty())
            continue;
        const int r0 = under ? open.y0 : y0, r1 = under ? open.y1 : y1;
        RasterJob job = w.job;
        job.clipY0 = std::max(job.clipY0, r0);
        job.clipY1 = std::min(job.clipY1, r1);
        if (under) {
            job.openX0 = open.x0;
            job.openX1 = open.x1;
        }
        if (w.kept)
            BlendKeptRows(*w.kept, job.target, r0, r1);
        else if (w.rowDraw)
            w.rowDraw->Rows(job.target, r0, r1);
        else if (job.clipY0 < job.clipY1)
            RasterizeRows(job, w.v, w.count, w.assembly, w.flat,
                          TriangleSelection{group, static_cast<int>(e - group), d.firstTriangle[k]});
    }
}

// A draw of a batch that copies its picture into the clear's target.
bool CoversWithCopies(const BandDraw& w, const RasterSurface& target)
{
    if (w.rowDraw || w.job.target.pixels != target.pixels)
        return false;
    if (w.kept) // a kept copy: its words are written as they are where all are opaque
        return std::all_of(w.kept->segments.begin(), w.kept->segments.end(),
                           [](const KeptSegment& s) { return s.opaque; });
    return w.assembly == Assembly::List && CopiesPicture(w.job, w.v, w.count, w.flat);
}

// The kept draw with the most opaque words, at least kCoverShare of the
// target's pixels, with draws (or a clear) before it to leave out under
// it; -1 when none.
constexpr int kCoverShare = 8;

int CoveringKeptDraw(const BandDraw* draws, int n, const RasterClear* clear)
{
    if (!SkippingCoveredClears())
        return -1;
    int best = -1;
    size_t most = 0;
    for (int i = clear ? 0 : 1; i < n; i++) {
        const BandDraw& w = draws[i];
        const RasterSurface& t = w.job.target;
        const size_t least = static_cast<size_t>(t.width) * static_cast<size_t>(t.height) / kCoverShare;
        if (!w.kept || !t.pixels || w.kept->words.size() < std::max(least, most + 1))
            continue;
        size_t opaque = 0;
        for (const KeptSegment& s : w.kept->segments)
            opaque += s.opaque ? static_cast<size_t>(s.n) : 0;
        if (opaque >= least && opaque > most) {
            best = i;
            most = opaque;
        }
    }
    // It hides only what is drawn into its own target.
    const uint32_t* pixels = best >= 0 ? draws[best].job.target.pixels : nullptr;
    for (int i = 0; i < best; i++)
        if (draws[i].job.target.pixels != pixels && draws[i].job.target.pixels)
            return -1;
    if (clear && pixels && clear->target.pixels != pixels)
        return -1;
    return best;
}

// Bytes of target rows a band holds at most: a band stays in the processor's
// own cache while every triangle over it is drawn, instead of each thin line
// fetching its rows anew. At least kMinBandRows a band, and enough bands
// that a thread finishing early finds another one.
constexpr int kBandBytes = 128 * 1024;
constexpr int64_t kBandTriangles = 4;
constexpr int kMinBandRows = 4;
constexpr int kBandsPerThread = 4;
constexpr int kClearBandRows = 256;

} // namespace

// A batch's bookkeeping while its bands are drawn.
struct RasterFlight::Pass {
    std::vector<BandDraw> draws;
    std::vector<int32_t> rows, firstTriangle;
    Bands bands;
    BandedDraws banded{};
};

namespace {

// Draws the draws in order into one target; those that together cover at
// least splitPixels go band by band, the bands shared among the threads
// from kShareFactor times that. With launch, shared bands are only handed
// to the threads (true: under way until threads->Finish); p holds what they
// read meanwhile.
bool RasterizeDraws(RasterFlight::Pass& p, const BandDraw* draws, int n, RasterBands* threads, int64_t splitPixels,
                    const RasterClear* clear = nullptr, bool launch = false)
{
    std::vector<int32_t>& rows = p.rows;
    std::vector<int32_t>& firstTriangle = p.firstTriangle;
    Bands& bands = p.bands;
    const bool plain = g_plain.load(std::memory_order_relaxed);
    const int workers = threads && !plain ? threads->Threads() : 1;
    if (!plain) {
        rows.clear();
        firstTriangle.clear();
        double pixels = 0;
        int row0 = INT32_MAX, row1 = INT32_MIN, pitch = 0;
        for (int i = 0; i < n; i++) {
            firstTriangle.push_back(static_cast<int32_t>(rows.size() / 2));
            pixels += MeasureDraw(draws[i], rows, &row0, &row1);
            pitch = std::max(pitch, draws[i].job.target.pitch);
        }
        firstTriangle.push_back(static_cast<int32_t>(rows.size() / 2));
        if (clear) {
            // The clear's rows are all the target's, and its pixels count.
            row0 = std::min(row0, 0);
            row1 = std::max(row1, clear->target.height);
            pixels += clear->from ? static_cast<double>(clear->changed)
                                  : static_cast<double>(clear->target.width) * clear->target.height;
            pitch = std::max(pitch, clear->target.pitch);
        }
        const int span = row1 > row0 ? row1 - row0 : 0; // nothing measured leaves them apart
        int bandRows = std::max(kMinBandRows, kBandBytes / std::max(4 * pitch, 1));
        // A triangle over several bands is set up in each: bands keep to a
        // few times the triangles' height.
        int64_t tall = 0, counted = 0;
        for (size_t t = 0; t < rows.size(); t += 2)
            if (rows[t] < rows[t + 1]) {
                tall += rows[t + 1] - rows[t];
                counted++;
            }
        if (counted > 0)
            bandRows = std::max<int>(bandRows, static_cast<int>(kBandTriangles * tall / counted));
        // A clear's bands keep the copies' rows in cache while it fills around them.
        if (clear)
            bandRows = std::min(bandRows, kClearBandRows);
        // Launched bands cost the caller no wait for the threads to wake.
        const bool share =
            workers > 1 && pixels >= static_cast<double>(splitPixels) * (launch ? 1 : kShareFactor);
        if (share)
            bandRows = std::max(kMinBandRows, std::min(bandRows, span / (workers * kBandsPerThread)));
        if (span > 0 && pixels >= static_cast<double>(splitPixels) && span > bandRows) {
            bands.row0 = row0;
            bands.row1 = row1;
            bands.bandRows = bandRows;
            bands.count = (span + bandRows - 1) / bandRows;
            bands.Sort(rows);
            BandedDraws& d = p.banded;
            d = BandedDraws{draws, n, firstTriangle.data(), &bands, clear, 0};
            while (clear && d.covering < n && CoversWithCopies(draws[d.covering], clear->target))
                d.covering++;
            d.cover = CoveringKeptDraw(draws, n, clear);
            if (share && launch) {
                threads->Start(RasterizeBand, &d, bands.count);
                return true;
            }
            if (share)
                threads->Run(RasterizeBand, &d, bands.count);
            else
                for (int b = 0; b < bands.count; b++)
                    RasterizeBand(&d, b);
            return false;
        }
    }
    if (clear && clear->from)
        ClearRows(*clear, 0, clear->target.height);
    else if (clear)
        FillWords(clear->target.pixels, static_cast<size_t>(clear->target.pitch) * clear->target.height, clear->word);
    for (int i = 0; i < n; i++) {
        const BandDraw& w = draws[i];
        if (w.kept)
            BlendKeptRows(*w.kept, w.job.target, INT32_MIN, INT32_MAX);
        else if (w.rowDraw)
            w.rowDraw->Rows(w.job.target, INT32_MIN, INT32_MAX);
        else if (w.job.target.pixels && w.count >= 3 && w.job.clipX0 < w.job.clipX1 && w.job.clipY0 < w.job.clipY1)
            RasterizeRows(w.job, w.v, w.count, w.assembly, w.flat);
    }
    return false;
}

// The caller's thread only: the context is used from one thread.
RasterFlight::Pass& OwnPass()
{
    static thread_local RasterFlight::Pass pass;
    return pass;
}

void Rasterize(const RasterJob& job, const RasterVertex* v, int count, Assembly assembly)
{
    if (!job.target.pixels || count < 3 || job.clipX0 >= job.clipX1 || job.clipY0 >= job.clipY1)
        return;
    BandDraw d{job, v, count, assembly, FlatColour(v, count)};
    RasterizeDraws(OwnPass(), &d, 1, job.bands, job.splitPixels);
}

// RasterizeRuns into p, launched (see RasterizeDraws); clear is copied into
// p's own clear.
bool RasterizeRunsInto(RasterFlight::Pass& p, RasterClear& ownClear, const RasterRun* runs, int n,
                       RasterBands* bands, int64_t splitPixels, const RasterClear* clear, bool launch)
{
    if (clear && clear->target.pixels) {
        ownClear = *clear;
        clear = &ownClear;
    } else {
        clear = nullptr;
    }
    // A batch holds whole triangles; the bands' row bookkeeping counts on it.
    for (int i = 0; i < n; i++)
        TVL_ASSERT(runs[i].kept || runs[i].rows || (runs[i].count >= 0 && runs[i].count % 3 == 0));
    p.draws.clear();
    for (int i = 0; i < n; i++)
        p.draws.push_back(
            BandDraw{runs[i].job, runs[i].vertices, runs[i].count, Assembly::List, runs[i].flat, runs[i].kept,
                     runs[i].rows});
    if (p.draws.empty() && !clear)
        return false;
    return RasterizeDraws(p, p.draws.data(), static_cast<int>(p.draws.size()), bands, splitPixels, clear, launch);
}

} // namespace

void RasterizeRuns(const RasterRun* runs, int n, RasterBands* bands, int64_t splitPixels, const RasterClear* clear)
{
    static thread_local RasterClear ownClear;
    RasterizeRunsInto(OwnPass(), ownClear, runs, n, bands, splitPixels, clear, false);
}

RasterFlight::RasterFlight() : pass_(std::make_unique<Pass>()) {}

RasterFlight::~RasterFlight() = default;

bool RasterFlight::Launch(const RasterRun* runs, int n, RasterBands* bands, int64_t splitPixels,
                          const RasterClear* clear)
{
    return RasterizeRunsInto(*pass_, clear_, runs, n, bands, splitPixels, clear, true);
}

void SkipCoveredClears(bool on)
{
    g_skipCovered.store(on ? 1 : 0);
}

bool SkippingCoveredClears()
{
    return SwitchedOn(g_skipCovered, "TVL_SKIP_COVERED_CLEARS");
}

bool SwitchedOn(std::atomic<int>& state, const char* variable)
{
    int on = state.load(std::memory_order_relaxed);
    if (on < 0) {
        const char* value = std::getenv(variable);
        on = value && std::strcmp(value, "0") == 0 ? 0 : 1;
        state.store(on);
    }
    return on != 0;
}

bool CopiesPicture(const RasterJob& job, const RasterVertex* vertices, int count, bool flat)
{
    const RasterTexture& t = job.texture;
    return job.pass.program == PixelProgram::Textured &&
           (job.pass.blend == BlendMode::Over || job.pass.blend == BlendMode::OverStraight) && flat && count >= 3 &&
           vertices && vertices[0].colour == 0xFFFFFFFFu && t.opaque && t.texels && t.width > 0 && t.height > 0;
}

void RasterizeTriangleSources(const RasterJob& job, const RasterVertex* triangle)
{
    if (!job.target.pixels || job.clipX0 >= job.clipX1 || job.clipY0 >= job.clipY1 || !job.texture.texels ||
        job.texture.width <= 0 || job.texture.height <= 0)
        return;
    const uint32_t colour = triangle[0].colour;
    if (triangle[1].colour != colour || triangle[2].colour != colour)
        return;
    if (job.pass.sampler == SamplerMode::Point) {
        TexturedShader<true, BlendMode::Source, SamplerMode::Point> shader;
        shader.tex = job.texture;
        DrawTriangle(job, shader, triangle[0], triangle[1], triangle[2]);
    } else {
        TexturedShader<true, BlendMode::Source, SamplerMode::Linear> shader;
        shader.tex = job.texture;
        DrawTriangle(job, shader, triangle[0], triangle[1], triangle[2]);
    }
}

void RasterizeSources(const RasterJob& job, const RasterVertex* triangle)
{
    if (!job.target.pixels || job.clipX0 >= job.clipX1 || job.clipY0 >= job.clipY1)
        return;
    const uint32_t colour = triangle[0].colour;
    if (triangle[1].colour == colour && triangle[2].colour == colour)
        DispatchProgram<BlendMode::Source, true>(job, triangle, 3, Assembly::List, {});
    else
        DispatchProgram<BlendMode::Source, false>(job, triangle, 3, Assembly::List, {});
}

void RasterizeOneByOne(bool on)
{
    g_plain.store(on);
}

void RasterizeTexturedPixelByPixel(bool on)
{
    g_plainSpans.store(on);
}

bool RasterUseWideLanes(bool on)
{
    g_wideLanes.store(on);
    return kWideLanes;
}

bool RasterizingTexturedPixelByPixel()
{
    return g_plainSpans.load(std::memory_order_relaxed);
}

void RasterizeTriangleList(const RasterJob& job, const RasterVertex* vertices, int count)
{
    Rasterize(job, vertices, count, Assembly::List);
}

void RasterizeTriangleStrip(const RasterJob& job, const RasterVertex* vertices, int count)
{
    Rasterize(job, vertices, count, Assembly::Strip);
}

namespace {

// FillWords of at least 8 words in 256-bit stores, two a step; a span's
// last store overlaps the one before it rather than ending in single words.
__attribute__((target("avx2"))) void FillWordsWide(uint32_t* dst, size_t n, uint32_t value)
{
    const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 8), v);
    }
    if (i + 8 <= n) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), v);
        i += 8;
    }
    if (i < n)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n - 8), v);
}

} // namespace

void FillWords(uint32_t* dst, size_t n, uint32_t value)
{
    if (n >= 8 && kWideLanes) {
        FillWordsWide(dst, n, value);
        return;
    }
    size_t i = 0;
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    for (; i < n; i++)
        dst[i] = value;
}

void BuildAlphaRuns(const uint32_t* texels, int width, int height, uint8_t* runs)
{
    for (int y = 0; y < height; y++) {
        const uint32_t* t = texels + static_cast<size_t>(y) * width;
        uint8_t* r = runs + static_cast<size_t>(y) * width;
        int length = 0;
        uint8_t previous = 0xFF;
        for (int x = width - 1; x >= 0; x--) {
            uint32_t a = t[x] >> 24;
            uint8_t kind = a == 0 ? kAlphaClear : a == 255 ? kAlphaSolid : kAlphaMixed;
            length = kind == previous ? std::min(length + 1, kAlphaRunMax) : 1;
            previous = kind;
            r[x] = static_cast<uint8_t>(kind << 6 | length);
        }
    }
}

void BuildClearCells(const uint8_t* runs, int width, int height, uint8_t* cells)
{
    // A clear run of two or more from a texel: it and the one right of it have alpha 0.
    for (int y = 0; y < height; y++) {
        const uint8_t* top = runs + static_cast<size_t>(y) * width;
        const uint8_t* below = y + 1 < height ? top + width : nullptr;
        uint8_t* out = cells + static_cast<size_t>(y) * width;
        if (!below) {
            std::memset(out, 0, static_cast<size_t>(width));
            continue;
        }
        for (int x = 0; x < width; x++)
            out[x] = (static_cast<uint8_t>(top[x] - 0x42) < 0x3E) & (static_cast<uint8_t>(below[x] - 0x42) < 0x3E);
    }
}

void BlendSpanOver(uint32_t* dst, size_t n, uint32_t colour)
{
    if (colour >> 24 == 255)
        FillWords(dst, n, colour);
    else if (colour >> 24 != 0)
        OverSpan(colour).Blend(dst, n);
}

uint32_t ModulateColour(uint32_t texel, uint32_t colour)
{
    return Modulate(texel, colour);
}

uint32_t BlendOver(uint32_t src, uint32_t dst)
{
    return OverInline(src, dst);
}

uint32_t BlendOverStraight(uint32_t src, uint32_t dst)
{
    return OverStraightInline(src, dst);
}
