// Font faces and their glyph cache (see font_faces.h). Glyphs are loaded with
// light hinting (vertical only), so advances stay fractional and a pen at a
// quarter pixel gets its own image. Every FreeType error becomes a null face
// or glyph: a damaged font file never takes the program down.
#include "platform/gpu/font_faces.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// TrimGlyphCache drops a face's whole glyph cache once it holds more than this many entries;
// glyphs are never evicted one at a time.
constexpr size_t kGlyphCacheLimit = 4096;

// The image's coverage points into pixels of the same object, and the map holds it by unique_ptr,
// so both addresses stay fixed while the map rehashes.
struct CachedGlyph {
    GlyphImage image;
    std::vector<uint8_t> pixels;
};

// The FreeType library, made on first use, and the faces open on it; both
// are closed at exit, faces first, whatever order other modules end in.
struct FreeTypeLibrary {
    FT_Library library = nullptr;
    // This is set before the first attempt, so a failed FT_Init_FreeType is not retried and
    // Library keeps returning null.
    bool tried = false;
    // Holds each face OpenFontFace returned that CloseFontFace has not closed yet.
    std::vector<FontFace*> faces;
    ~FreeTypeLibrary();
};

FreeTypeLibrary g_freetype;
std::string g_overridePath;
// Each OverrideFontFile call bumps this, even one that repeats the same path.
int g_generation = 0;

FT_Library Library()
{
    if (!g_freetype.tried) {
        g_freetype.tried = true;
        if (FT_Init_FreeType(&g_freetype.library) != 0) {
            g_freetype.library = nullptr;
            std::fprintf(stderr, "fonts: FreeType did not start\n");
        }
    }
    return g_freetype.library;
}

// snprintf truncates to size - 1 bytes and always terminates the text; a null text writes an empty
// string, and a null out or zero size writes nothing.
void CopyText(char* out, size_t size, const char* text)
{
    if (out && size > 0)
        std::snprintf(out, size, "%s", text ? text : "");
}

} // namespace

struct FontFace {
    // currentSize -1 matches no real size, so the first SelectSize always calls FT_Set_Char_Size.
    FT_Face face = nullptr;
    int weight = 400;
    FT_F26Dot6 currentSize = -1;
    std::unordered_map<uint64_t, std::unique_ptr<CachedGlyph>> glyphs;
};

FreeTypeLibrary::~FreeTypeLibrary()
{
    // CloseFontFace erases the face it closes, so the vector shrinks on every turn; faces are
    // closed before the library they were opened on.
    while (!faces.empty())
        CloseFontFace(faces.back());
    if (library)
        FT_Done_FreeType(library);
    library = nullptr;
}

bool FindFontFile(const char* family, int weight, char* path, size_t pathSize, int* index, char* matchedFamily,
                  size_t familySize)
{
    // While an override is set, any family, even null, gets the override file at index 0, and
    // matchedFamily echoes the requested family.
    if (!g_overridePath.empty()) {
        CopyText(path, pathSize, g_overridePath.c_str());
        if (index)
            *index = 0;
        CopyText(matchedFamily, familySize, family);
        return true;
    }
    if (!family || !FcInit())
        return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // Weights below 1 become 400 and weights above 1000 become 1000; for example 0 gives 400 and
    // 1200 gives 1000.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight < 1 ? 400 : weight > 1000 ? 1000 : weight));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // The configuration's rules and the defaults must be applied before FcFontMatch, or the match
    // runs on an incomplete pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    FcChar8* file = nullptr;
    FcChar8* name = nullptr;
    int faceIndex = 0;
    // Only the file decides success; the index falls back to 0 and the family name to an empty
    // string. Both strings belong to match, so they are copied before match is destroyed.
    bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (found) {
        CopyText(path, pathSize, reinterpret_cast<const char*>(file));
        if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch)
            faceIndex = 0;
        if (index)
            *index = faceIndex;
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) != FcResultMatch)
            name = nullptr;
        CopyText(matchedFamily, familySize, reinterpret_cast<const char*>(name));
    }
    FcPatternDestroy(match);
    return found;
}

void OverrideFontFile(const char* path)
{
    g_overridePath = path ? path : "";
    g_generation++;
}

int FontFileGeneration()
{
    return g_generation;
}

FontFace* OpenFontFace(const char* path, int index)
{
    FT_Library library = Library();
    if (!library || !path)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path, index < 0 ? 0 : index, &face) != 0 || !face) {
        std::fprintf(stderr, "fonts: cannot read the font file %s\n", path);
        return nullptr;
    }
    // Bitmap-only faces are rejected here, and a units_per_EM of 0 would make the scale in
    // GetFontLineMetrics divide by zero.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        std::fprintf(stderr, "fonts: %s holds no outline font\n", path);
        FT_Done_Face(face);
        return nullptr;
    }
    auto* f = new FontFace;
    f->face = face;
    g_freetype.faces.push_back(f);
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The OS/2 weight class is used when it lies in 100..1000; otherwise the bold style flag gives
    // 700 and anything else gives 400.
    if (os2 && os2->usWeightClass >= 100 && os2->usWeightClass <= 1000)
        f->weight = os2->usWeightClass;
    else
        f->weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    return f;
}

void CloseFontFace(FontFace* face)
{
    if (!face)
        return;
    auto& open = g_freetype.faces;
    // The erase-remove does nothing for a face that is not in the list. Clearing glyphs
    // invalidates every GlyphImage this face returned.
    open.erase(std::remove(open.begin(), open.end(), face), open.end());
    face->glyphs.clear();
    FT_Done_Face(face->face);
    delete face;
}

int FontFaceWeight(const FontFace* face)
{
    return face ? face->weight : 400;
}

namespace {

bool UsableSize(float size)
{
    return std::isfinite(size) && size > 0.0f && size <= kMaxFontPixels;
}

// Sets the face's size in 26.6 pixels; FreeType keeps one size per face.
bool SelectSize(FontFace* face, FT_F26Dot6 size64)
{
    if (face->currentSize == size64)
        return true;
    // At 72 dpi a point equals a pixel, so size64 is the em size in 26.6 pixels.
    if (FT_Set_Char_Size(face->face, 0, size64, 72, 72) != 0)
        return false;
    face->currentSize = size64;
    return true;
}

FT_F26Dot6 ToSize64(float size)
{
    // For example, 12.3 px becomes lround(787.2) = 787, which is 12.296875 px. Sizes within 1/128
    // px share a cache key, and sizes below 1/128 px round to 0.
    return static_cast<FT_F26Dot6>(std::lround(size * 64.0f));
}

} // namespace

bool GetFontLineMetrics(FontFace* face, float size, FontLineMetrics* out)
{
    if (!face || !out || !UsableSize(size))
        return false;
    const FT_Face f = face->face;
    // Unhinted design metrics scaled to the size, as a layout engine uses them.
    float scale = size / static_cast<float>(f->units_per_EM);
    // FreeType's descender is negative, so fabs turns it into a positive distance.
    out->ascent = std::fabs(static_cast<float>(f->ascender)) * scale;
    out->descent = std::fabs(static_cast<float>(f->descender)) * scale;
    // The gap is height minus (ascender - descender). With 2048 units, ascender 1900, descender
    // -500 and height 2600, the gap is 200 units, which at 16 px is 1.5625 px; a negative gap
    // becomes 0.
    float gap = static_cast<float>(f->height) - static_cast<float>(f->ascender) + static_cast<float>(f->descender);
    out->lineGap = gap > 0 ? gap * scale : 0.0f;
    return true;
}

const GlyphImage* GetGlyph(FontFace* face, float size, uint32_t codePoint, int subpixel, bool embolden)
{
    if (!face || !UsableSize(size) || codePoint > 0x10FFFF)
        return nullptr;
    FT_F26Dot6 size64 = ToSize64(size);
    if (size64 <= 0)
        return nullptr;
    // Out-of-range values wrap: 5 becomes 1 and -1 becomes 3.
    subpixel &= 3;
    // Bit 0 is embolden, bits 1-2 are subpixel, bits 3-23 are the code point (enough for
    // 0x10FFFF), and size64 starts at bit 25.
    uint64_t key = (static_cast<uint64_t>(size64) << 25) | (static_cast<uint64_t>(codePoint) << 3) |
                   (static_cast<uint64_t>(subpixel) << 1) | (embolden ? 1u : 0u);
    auto it = face->glyphs.find(key);
    if (it != face->glyphs.end())
        return &it->second->image;

    if (!SelectSize(face, size64))
        return nullptr;
    FT_Face f = face->face;
    // A code point the face lacks gives index 0, the missing-glyph box.
    FT_UInt index = FT_Get_Char_Index(f, codePoint);
    if (FT_Load_Glyph(f, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0)
        return nullptr;
    FT_GlyphSlot slot = f->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return nullptr;
    // linearHoriAdvance is the unhinted advance in 16.16, so 589824 gives 9 px.
    float advance = static_cast<float>(slot->linearHoriAdvance) / 65536.0f;
    if (embolden) {
        // A stroke of about a 24th of the em thickens the stems and widens the advance.
        FT_Pos strength = FT_MulFix(f->units_per_EM, f->size->metrics.y_scale) / 24;
        FT_Outline_Embolden(&slot->outline, strength);
        FT_Outline_Translate(&slot->outline, -strength / 2, -strength / 2);
        advance += static_cast<float>(strength) / 64.0f;
    }
    // Each subpixel step is 16/64, a quarter pixel, so 3 moves the outline 0.75 px right.
    FT_Outline_Translate(&slot->outline, subpixel * 16, 0);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return nullptr;

    auto cached = std::make_unique<CachedGlyph>();
    const FT_Bitmap& bm = slot->bitmap;
    int width = static_cast<int>(bm.width), height = static_cast<int>(bm.rows);
    // Rendered outlines flow downwards; anything else is taken as empty.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.pitch < width || (width > 0 && height > 0 && !bm.buffer))
        width = height = 0;
    // Rows are packed width bytes apart, dropping the pitch padding, because the slot's bitmap is
    // overwritten by the next load.
    cached->pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; y++)
        std::memcpy(cached->pixels.data() + static_cast<size_t>(y) * width, bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch,
                    static_cast<size_t>(width));
    GlyphImage& img = cached->image;
    img.width = width;
    img.height = height;
    img.left = slot->bitmap_left;
    img.top = slot->bitmap_top;
    img.advance = advance;
    img.coverage = cached->pixels.data();
    const GlyphImage* result = &cached->image;
    face->glyphs.emplace(key, std::move(cached));
    return result;
}

bool TrimGlyphCache(FontFace* face)
{
    // At the limit nothing happens; one entry past it, the whole cache is dropped, not just the
    // oldest entries.
    if (!face || face->glyphs.size() <= kGlyphCacheLimit)
        return false;
    face->glyphs.clear();
    return true;
}
