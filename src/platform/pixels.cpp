/*
 * Drawing routines for caller-owned 32-bit pixel rows. Each routine intersects its box with the
 * clip and the target's bounds, returns when nothing is left, and writes only inside that area.
 * Blending splits a pixel into a red-and-blue word and a green word and rounds every channel
 * through divideHalvesBy255, while opaque colours take a plain fill instead.
 */
#include "platform/pixels.h"

#include <algorithm>

#include "platform/font8x16.h"

namespace platform {

namespace {

constexpr std::uint32_t redAndBlue = 0x00FF00FFu;
constexpr std::uint32_t green = 0x0000FF00u;

// round(x / 255) in each 16-bit half of `sums`, where each half holds a value
// up to 255 * 255: the usual (t + (t >> 8)) >> 8 with t = x + 128, done on
// both halves at once, since neither can carry into the other.
constexpr std::uint32_t divideHalvesBy255(std::uint32_t sums) {
    // Adding 128 to each half makes the division round rather than truncate: for 65025, t = 65153,
    // t >> 8 = 254, and (65153 + 254) >> 8 = 255.
    const std::uint32_t t = sums + 0x00800080u;
    // The mask keeps the low byte of each shifted half, dropping the upper half's bits that the
    // shift moved into the lower one.
    return ((t + ((t >> 8) & redAndBlue)) >> 8) & redAndBlue;
}

}  // namespace

// The result may be inverted when the boxes do not overlap; callers test it with empty() before
// using it.
PixelBox intersect(const PixelBox& a, const PixelBox& b) {
    return PixelBox{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
}

std::uint32_t blendPixel(std::uint32_t destination, std::uint32_t sourceWithOpacity) {
    const std::uint32_t opacity = sourceWithOpacity >> 24;
    if (opacity == 255) {
        return sourceWithOpacity;
    }
    const std::uint32_t rest = 255 - opacity;
    // Red and blue side by side in one word, green alone in another.
    const std::uint32_t rb = divideHalvesBy255((sourceWithOpacity & redAndBlue) * opacity + (destination & redAndBlue) * rest);
    // Green is shifted into the low half so that its products fit there: 200 at opacity 128 over 0
    // gives 25600, which rounds to 100.
    const std::uint32_t g = divideHalvesBy255(((sourceWithOpacity & green) >> 8) * opacity + ((destination & green) >> 8) * rest);
    // The opacity byte of the result is always 0xFF, whatever the inputs held.
    return opaqueBlack | rb | g << 8;
}

void fillBox(const PixelView& target, const PixelBox& box, std::uint32_t xrgb) {
    const PixelBox area = intersect(box, target.bounds());
    if (area.empty()) {
        return;
    }
    for (int y = area.top; y < area.bottom; ++y) {
        std::fill(target.row(y) + area.left, target.row(y) + area.right, xrgb);
    }
}

void scaleBox(const PixelView& from, const PixelBox& box, const PixelView& to, int scale) {
    if (scale < 1) {
        return;
    }
    // Only the source pixels that reach `to` at all.
    const PixelBox reach{0, 0, (to.width + scale - 1) / scale, (to.height + scale - 1) / scale};
    const PixelBox area = intersect(intersect(box, from.bounds()), reach);
    if (area.empty()) {
        return;
    }
    const int left = area.left * scale;
    const int right = std::min(area.right * scale, to.width);
    for (int y = area.top; y < area.bottom; ++y) {
        const std::uint32_t* source = from.row(y);
        const int top = y * scale;
        std::uint32_t* first = to.row(top);
        for (int x = area.left; x < area.right; ++x) {
            const int start = x * scale;
            std::fill(first + start, first + std::min(start + scale, right), source[x]);
        }
        // The other rows of the block are the first one again.
        for (int copy = top + 1; copy < std::min(top + scale, to.height); ++copy) {
            std::copy(first + left, first + right, to.row(copy) + left);
        }
    }
}

void blendBox(const PixelView& target, const PixelBox& clip, const PixelBox& box, std::uint32_t color) {
    const PixelBox area = intersect(intersect(box, clip), target.bounds());
    if (area.empty()) {
        return;
    }
    // An opaque colour blends to itself, so it is written directly.
    if (color >> 24 == 255) {
        fillBox(target, area, color);
        return;
    }
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint32_t* row = target.row(y);
        for (int x = area.left; x < area.right; ++x) {
            row[x] = blendPixel(row[x], color);
        }
    }
}

void blendGlyph(const PixelView& target, const PixelBox& clip, int x, int y, int code, std::uint32_t color) {
    if (code < fontFirstCode || code > fontLastCode) {
        return;
    }
    const PixelBox cell{x, y, x + fontGlyphWidth, y + fontGlyphHeight};
    const PixelBox area = intersect(intersect(cell, clip), target.bounds());
    if (area.empty()) {
        return;
    }
    const std::uint8_t(&rows)[fontGlyphHeight] = font8x16[code - fontFirstCode];
    for (int py = area.top; py < area.bottom; ++py) {
        const unsigned bits = rows[py - y];
        std::uint32_t* row = target.row(py);
        for (int px = area.left; px < area.right; ++px) {
            // The top bit of a glyph row is its leftmost column; clipping to `cell` keeps py - y
            // within 0..15 and px - x within 0..7.
            if (bits >> (fontGlyphWidth - 1 - (px - x)) & 1u) {
                row[px] = blendPixel(row[px], color);
            }
        }
    }
}

}  // namespace platform
