#include "platform/pixels.h"

#include <algorithm>

#include "platform/font8x16.h"

namespace platform {

namespace {

// round(value / 255) for value in 0..255 * 255, without a division.
constexpr std::uint32_t divideBy255(std::uint32_t value) {
    const std::uint32_t t = value + 128;
    return (t + (t >> 8)) >> 8;
}

std::uint32_t blendChannel(std::uint32_t destination, std::uint32_t source, std::uint32_t opacity) {
    return divideBy255(source * opacity + destination * (255 - opacity));
}

}  // namespace

PixelBox intersect(const PixelBox& a, const PixelBox& b) {
    return PixelBox{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
}

std::uint32_t blendPixel(std::uint32_t destination, std::uint32_t sourceWithOpacity) {
    const std::uint32_t opacity = sourceWithOpacity >> 24;
    if (opacity == 255) {
        return sourceWithOpacity;
    }
    const std::uint32_t red = blendChannel(destination >> 16 & 0xFF, sourceWithOpacity >> 16 & 0xFF, opacity);
    const std::uint32_t green = blendChannel(destination >> 8 & 0xFF, sourceWithOpacity >> 8 & 0xFF, opacity);
    const std::uint32_t blue = blendChannel(destination & 0xFF, sourceWithOpacity & 0xFF, opacity);
    return opaqueBlack | red << 16 | green << 8 | blue;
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

void blendBox(const PixelView& target, const PixelBox& clip, const PixelBox& box, std::uint32_t color) {
    const PixelBox area = intersect(intersect(box, clip), target.bounds());
    if (area.empty()) {
        return;
    }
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
            if (bits >> (fontGlyphWidth - 1 - (px - x)) & 1u) {
                row[px] = blendPixel(row[px], color);
            }
        }
    }
}

}  // namespace platform
