#include "platform/draw_batch.h"

namespace platform {

namespace {

constexpr std::uint32_t opaqueWhite = 0xFFFFFFFFu;
// White as well, so that even a filtering sampler would blend towards white
// at glyph edges instead of darkening them.
constexpr std::uint32_t clearWhite = 0x00FFFFFFu;

void fillCell(std::vector<std::uint32_t>& pixels, int cell, const std::uint8_t (&rows)[fontGlyphHeight]) {
    const int left = cell % atlasColumns * fontGlyphWidth;
    const int top = cell / atlasColumns * fontGlyphHeight;
    for (int row = 0; row < fontGlyphHeight; ++row) {
        for (int column = 0; column < fontGlyphWidth; ++column) {
            const bool set = (rows[row] >> (fontGlyphWidth - 1 - column)) & 1u;
            pixels[static_cast<std::size_t>(top + row) * atlasWidth + left + column] = set ? opaqueWhite : clearWhite;
        }
    }
}

// Two triangles sharing the top-left to bottom-right diagonal (corners in the
// order top-left, top-right, bottom-right, bottom-left). SDL's software
// renderer recognises exactly this layout as a rectangle and copies it
// instead of rasterising two triangles.
constexpr int quadCorners[6] = {0, 1, 2, 0, 2, 3};

void extendIndexPattern(DrawBatch& batch, std::size_t quads) {
    std::size_t written = batch.indices.size() / 6;
    if (written >= quads) {
        return;
    }
    batch.indices.reserve(quads * 6);
    for (; written < quads; ++written) {
        const int first = static_cast<int>(written * 4);
        for (int corner : quadCorners) {
            batch.indices.push_back(first + corner);
        }
    }
}

}  // namespace

std::vector<std::uint32_t> buildAtlasPixels() {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(atlasWidth) * atlasHeight, clearWhite);
    for (int glyph = 0; glyph < fontGlyphCount; ++glyph) {
        fillCell(pixels, glyph, font8x16[glyph]);
    }
    std::uint8_t solidRows[fontGlyphHeight];
    for (auto& row : solidRows) {
        row = 0xFF;
    }
    fillCell(pixels, atlasSolidCell, solidRows);
    return pixels;
}

void reserveQuads(DrawBatch& batch, std::size_t quads) {
    batch.vertices.reserve(quads * 4);
    extendIndexPattern(batch, quads);
}

void appendQuad(DrawBatch& batch, const SDL_FRect& area, const SDL_FRect& texCoords, SDL_Color color) {
    const float right = area.x + area.w;
    const float bottom = area.y + area.h;
    const float texRight = texCoords.x + texCoords.w;
    const float texBottom = texCoords.y + texCoords.h;
    batch.vertices.push_back({{area.x, area.y}, color, {texCoords.x, texCoords.y}});
    batch.vertices.push_back({{right, area.y}, color, {texRight, texCoords.y}});
    batch.vertices.push_back({{right, bottom}, color, {texRight, texBottom}});
    batch.vertices.push_back({{area.x, bottom}, color, {texCoords.x, texBottom}});
    // Growing by doubling keeps the rare frame that outgrows the reserve
    // amortised, like the vertices themselves.
    const std::size_t quads = quadCount(batch);
    if (batch.indices.size() < quads * 6) {
        extendIndexPattern(batch, quads * 2);
    }
}

void appendSolidQuad(DrawBatch& batch, const SDL_FRect& area, SDL_Color color) {
    appendQuad(batch, area, SDL_FRect{solidTexCoord.x, solidTexCoord.y, 0.0f, 0.0f}, color);
}

}  // namespace platform
