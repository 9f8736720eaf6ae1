// The sprite drawers: rectangle from the picture's size and the scale, the
// dimming rule, then one textured quad of the renderer.
#include "display/sprite_draw.h"

#include "config/settings.h"
#include "display/draw_helpers.h"
#include "render/quads.h"

// Dimmable slots have their colour passed through DimmedColour at Settings.Dimlevel. Other slots
// keep the colour as given.
uint32_t SpriteColour(const SpriteSlot& slot, uint32_t colour)
{
    return slot.dimmable ? DimmedColour(colour, Settings.Dimlevel) : colour;
}

// Returns null for a number outside the table (GetSpriteSlot), a slot not loaded, or a slot
// without a texture. Each drawer below then returns without drawing.
static const SpriteSlot* LoadedSlot(int slot)
{
    const SpriteSlot* s = GetSpriteSlot(slot);
    return s && s->loaded && s->texture ? s : nullptr;
}

// The rectangle is {left, right, top, bottom}. For example, a 64 x 32 picture at (10, 20) with
// scale 0.5 spans x 10..42 and y 20..36.
static ScreenRect SpriteRect(float x, float y, float width, float height, float scale)
{
    return {x, x + width * scale, y, y + height * scale};
}

// Takes a slot pointer instead of a number, so a caller can draw any SpriteSlot it holds. A null,
// unloaded or textureless entry draws nothing.
void DrawTextureScaled(const SpriteSlot* entry, float x, float y, uint32_t colour, float angle, float scale,
                       QuadPlacement placement, OwnAngle own)
{
    if (!entry || !entry->loaded || !entry->texture)
        return;
    ScreenRect r = SpriteRect(x, y, static_cast<float>(entry->width), static_cast<float>(entry->height), scale);
    DrawTexturedQuadRotated(entry->texture, &r, SpriteColour(*entry, colour), angle, placement, own);
}

void DrawSprite(int slot, float x, float y, uint32_t colour, float angle, float scale, QuadPlacement placement,
                OwnAngle own)
{
    DrawTextureScaled(LoadedSlot(slot), x, y, colour, angle, scale, placement, own);
}

// Draws only the srcW x srcH cell at (srcX, srcY) of a sheet, so the rectangle is sized from the
// cell, not the picture. A sheetSide of 0 or less falls back to the picture's own width.
void DrawSpritePart(int slot, float x, float y, int srcX, int srcY, int srcW, int srcH, uint32_t colour, float angle,
                    float scale, QuadPlacement placement, OwnAngle own, int sheetSide)
{
    const SpriteSlot* s = LoadedSlot(slot);
    if (!s)
        return;
    if (sheetSide <= 0)
        sheetSide = s->width;
    ScreenRect r = SpriteRect(x, y, static_cast<float>(srcW), static_cast<float>(srcH), scale);
    DrawTexturedQuadPart(s->texture, &r, srcX, srcY, srcW, srcH, SpriteColour(*s, colour), angle, placement, own,
                         sheetSide);
}

void DrawSpriteAbout(int slot, float x, float y, uint32_t colour, float angle, float scale, QuadPlacement placement,
                     OwnAngle own)
{
    const SpriteSlot* s = LoadedSlot(slot);
    if (!s)
        return;
    ScreenRect r = SpriteRect(x, y, static_cast<float>(s->width), static_cast<float>(s->height), scale);
    DrawTexturedQuadAbout(s->texture, &r, SpriteColour(*s, colour), angle, placement, own);
}

// Unlike the drawers above, the position and size are converted here with ScreenScaleX/Y, and no
// placement or own angle is handed on. For example, with ScreenScaleX 2, x 10, width 64 and scale
// 0.5, the quad spans 20..84.
void DrawSpriteScaled(int slot, float x, float y, uint32_t colour, float scale, float angle)
{
    const SpriteSlot* s = LoadedSlot(slot);
    if (!s)
        return;
    float left = x * ScreenScaleX, top = y * ScreenScaleY;
    ScreenRect r{left, left + s->width * scale * ScreenScaleX, top, top + s->height * scale * ScreenScaleY};
    DrawTexturedQuadAngle(s->texture, &r, SpriteColour(*s, colour), angle);
}
