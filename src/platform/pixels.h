#pragma once

// Plain pixel work on a 32-bit XRGB buffer (0xFFRRGGBB), with no SDL in it:
// filling, alpha blending and the built-in font. Everything is clipped to a
// box, so a caller can repaint one tile of the picture at a time.

#include <cstddef>
#include <cstdint>

namespace platform {

// A rectangle of whole pixels; right and bottom are exclusive.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

PixelBox intersect(const PixelBox& a, const PixelBox& b);

// Pixels that someone else may own, such as a window's framebuffer.
struct PixelView {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t pitch = 0;  // in pixels, not bytes

    std::uint32_t* row(int y) const { return pixels + y * pitch; }
    PixelBox bounds() const { return PixelBox{0, 0, width, height}; }
};

inline constexpr std::uint32_t opaqueBlack = 0xFF000000u;

// A colour with its opacity byte: 0xAARRGGBB.
constexpr std::uint32_t packColor(int red, int green, int blue, int opacity) {
    return static_cast<std::uint32_t>(opacity) << 24 | static_cast<std::uint32_t>(red) << 16 |
           static_cast<std::uint32_t>(green) << 8 | static_cast<std::uint32_t>(blue);
}

// source * a + destination * (1 - a) per channel, with a = opacity / 255,
// rounded to the nearest level. At opacity 255 the source replaces the
// destination exactly.
std::uint32_t blendPixel(std::uint32_t destination, std::uint32_t sourceWithOpacity);

void fillBox(const PixelView& target, const PixelBox& box, std::uint32_t xrgb);

// Blends `color` (0xAARRGGBB) over the part of `box` that lies inside `clip`.
void blendBox(const PixelView& target, const PixelBox& clip, const PixelBox& box, std::uint32_t color);

// Copies `box` of `from` into `to` with each pixel enlarged to a scale x scale
// block: pixel (x, y) of `from` covers x*scale .. x*scale + scale - 1 across
// and the same down in `to`. What would fall outside `to` is left out.
void scaleBox(const PixelView& from, const PixelBox& box, const PixelView& to, int scale);

// Blends `color` over the set pixels of the glyph of `code` (32..127) with its
// top-left corner at (x, y), inside `clip`; its clear pixels stay as they are.
void blendGlyph(const PixelView& target, const PixelBox& clip, int x, int y, int code, std::uint32_t color);

}  // namespace platform
