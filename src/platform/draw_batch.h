#pragma once

// A frame's drawing gathered on the CPU as textured quads over one glyph
// atlas, so that a whole frame (thousands of one-character texts and a few
// hundred rectangles) reaches the renderer in a single geometry call.
//
// The atlas holds every glyph of the built-in font as white texels (opaque
// where the glyph is set, fully transparent where it is clear) and, beside
// them, a solid white cell for rectangles. The vertex colour tints the white,
// so glyphs and rectangles of every colour share one texture and one call.

#include <SDL_pixels.h>
#include <SDL_rect.h>
#include <SDL_render.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/font8x16.h"

namespace platform {

inline constexpr int atlasColumns = 16;  // glyph cells per atlas row
inline constexpr int atlasWidth = 128;   // a power of two for old GPUs
inline constexpr int atlasHeight = 128;
// The solid white cell comes right after the last glyph.
inline constexpr int atlasSolidCell = fontGlyphCount;

static_assert(atlasColumns * fontGlyphWidth == atlasWidth);
static_assert((atlasSolidCell / atlasColumns + 1) * fontGlyphHeight <= atlasHeight);

// Only these codes leave a mark: 32 is blank and the font has nothing else.
constexpr bool codeHasGlyph(unsigned code) {
    return code > 32 && code <= static_cast<unsigned>(fontLastCode);
}

// Texture coordinates of atlas cell `cell`, edge to edge: with nearest
// sampling, an 8x16 quad on whole pixels then copies the glyph texel for
// texel.
constexpr SDL_FRect atlasCellTexCoords(int cell) {
    const float left = static_cast<float>(cell % atlasColumns * fontGlyphWidth);
    const float top = static_cast<float>(cell / atlasColumns * fontGlyphHeight);
    return SDL_FRect{left / atlasWidth, top / atlasHeight,
                     static_cast<float>(fontGlyphWidth) / atlasWidth,
                     static_cast<float>(fontGlyphHeight) / atlasHeight};
}

// Texture coordinates of each code's glyph, indexed by the code itself.
inline constexpr std::array<SDL_FRect, fontLastCode + 1> glyphTexCoords = [] {
    std::array<SDL_FRect, fontLastCode + 1> coords{};
    for (int code = fontFirstCode; code <= fontLastCode; ++code) {
        coords[code] = atlasCellTexCoords(code - fontFirstCode);
    }
    return coords;
}();

// One point in the middle of the solid cell. Every corner of a rectangle
// samples it, so no filtering or edge rounding can reach a glyph texel.
inline constexpr SDL_FPoint solidTexCoord = [] {
    const SDL_FRect cell = atlasCellTexCoords(atlasSolidCell);
    return SDL_FPoint{cell.x + cell.w / 2, cell.y + cell.h / 2};
}();

// The atlas image in SDL_PIXELFORMAT_ARGB8888, row by row, atlasWidth pixels
// to a row.
std::vector<std::uint32_t> buildAtlasPixels();

struct DrawBatch {
    std::vector<SDL_Vertex> vertices;  // four per quad
    // Two triangles per quad. Their pattern never changes, so it is written
    // once for as many quads as the batch has held and kept across frames.
    std::vector<int> indices;
};

// Makes room for `quads` quads so that a frame of that size never allocates.
void reserveQuads(DrawBatch& batch, std::size_t quads);

// Appends an axis-aligned quad covering `area`, textured with the atlas
// region `texCoords` and tinted with `color`.
void appendQuad(DrawBatch& batch, const SDL_FRect& area, const SDL_FRect& texCoords, SDL_Color color);

// Appends a quad of one colour: every corner samples the solid texel.
void appendSolidQuad(DrawBatch& batch, const SDL_FRect& area, SDL_Color color);

inline std::size_t quadCount(const DrawBatch& batch) { return batch.vertices.size() / 4; }

// Forgets the quads; the memory and the index pattern stay for the next frame.
inline void clearBatch(DrawBatch& batch) { batch.vertices.clear(); }

}  // namespace platform
