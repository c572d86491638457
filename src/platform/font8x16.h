#pragma once

#include <cstdint>

namespace platform {

inline constexpr int fontFirstCode = 32;
inline constexpr int fontLastCode = 127;
inline constexpr int fontGlyphCount = fontLastCode - fontFirstCode + 1;
inline constexpr int fontGlyphWidth = 8;
inline constexpr int fontGlyphHeight = 16;

// Row bitmaps of the glyphs for codes 32..127, indexed by code - fontFirstCode;
// bit 7 of a row is the glyph's leftmost pixel.
extern const std::uint8_t font8x16[fontGlyphCount][fontGlyphHeight];

}  // namespace platform
