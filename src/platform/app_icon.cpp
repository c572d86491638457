#include "platform/app_icon.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/font8x16.h"

namespace platform {

namespace {

struct Rgba {
    float red = 0, green = 0, blue = 0, alpha = 0;
};

// The demo's palette.
constexpr Rgba black{0, 0, 0, 255};
constexpr Rgba glyphGreen{64, 255, 32, 255};
constexpr Rgba headWhite{255, 255, 255, 255};

// The demo's 10-pixel cells hold 8-pixel glyphs; rows are packed tighter than
// the demo's, keeping only the glyph rows that letters and digits use, so
// that more of the rain fits in the square.
constexpr int cellWidth = 10;
constexpr int cellHeight = 12;
constexpr int firstGlyphRow = 3;
constexpr int columnCount = 6;
constexpr int rowCount = 5;
constexpr int gridLeft = (appIconDesignSize - columnCount * cellWidth) / 2 + 1;
constexpr int gridTop = (appIconDesignSize - rowCount * cellHeight) / 2;
constexpr float cornerRadius = 8.0f;

struct Column {
    int headRow;       // the white glyph; the trail above it fades upwards
    const char* text;  // one character per row, top to bottom
};

// Heads at different heights, as the rain looks a moment after the sweep.
constexpr std::array<Column, columnCount> columns{{
    {2, "7Q3K0"},
    {4, "A5ZE9"},
    {1, "X8C4M"},
    {3, "R2V6D"},
    {4, "0NH1S"},
    {2, "G4T7P"},
}};

// Brightness of a trail glyph by its distance above the head.
constexpr std::array<float, 5> trailFade{1.0f, 0.78f, 0.52f, 0.32f, 0.18f};

Rgba scaled(Rgba colour, float brightness) {
    return {colour.red * brightness, colour.green * brightness, colour.blue * brightness, colour.alpha};
}

bool glyphPixelSet(char code, int x, int y) {
    const int index = static_cast<unsigned char>(code) - fontFirstCode;
    if (index < 0 || index >= fontGlyphCount) return false;
    return (font8x16[index][y] >> (7 - x) & 1) != 0;
}

// Inside the rounded square that frames the icon.
bool insideTile(float x, float y) {
    const float size = static_cast<float>(appIconDesignSize);
    const float cx = std::clamp(x, cornerRadius, size - cornerRadius);
    const float cy = std::clamp(y, cornerRadius, size - cornerRadius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= cornerRadius * cornerRadius;
}

// Whether the design pixel (x, y) reaches into a corner square, where the
// rounding cuts through pixels.
bool nearCorner(int x, int y) {
    const auto inCornerBand = [](int v) {
        return v < cornerRadius || v + 1 > appIconDesignSize - cornerRadius;
    };
    return inCornerBand(x) && inCornerBand(y);
}

// The design at its natural size, sampled at a point in design pixels.
Rgba designAt(float x, float y) {
    if (!insideTile(x, y)) return {};
    const int px = static_cast<int>(std::floor(x)) - gridLeft;
    const int py = static_cast<int>(std::floor(y)) - gridTop;
    if (px < 0 || py < 0 || px >= columnCount * cellWidth || py >= rowCount * cellHeight) return black;
    const int column = px / cellWidth;
    const int row = py / cellHeight;
    const int glyphX = px % cellWidth;
    const int glyphY = py % cellHeight + firstGlyphRow;
    const Column& rain = columns[column];
    if (row > rain.headRow || glyphX >= fontGlyphWidth || !glyphPixelSet(rain.text[row], glyphX, glyphY))
        return black;
    if (row == rain.headRow) return headWhite;
    return scaled(glyphGreen, trailFade[rain.headRow - row]);
}

}  // namespace

std::vector<std::uint8_t> appIconPixels(int size) {
    if (size < 1) return {};
    // Each icon pixel averages a grid of samples of the design over its area,
    // with colours weighted by coverage so edges blend into transparency
    // without darkening.
    constexpr int samples = 8;
    const float step = static_cast<float>(appIconDesignSize) / static_cast<float>(size);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    const auto byte = [](float value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::uint8_t* out = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            // At the design size a pixel away from the rounded corners is one
            // design pixel, whole and opaque: every sample would be the same.
            if (size == appIconDesignSize && !nearCorner(x, y)) {
                const Rgba s = designAt(x + 0.5f, y + 0.5f);
                out[0] = byte(s.red);
                out[1] = byte(s.green);
                out[2] = byte(s.blue);
                out[3] = byte(s.alpha);
                continue;
            }
            Rgba sum;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const Rgba s = designAt((x + (sx + 0.5f) / samples) * step, (y + (sy + 0.5f) / samples) * step);
                    const float weight = s.alpha / 255.0f;
                    sum.red += s.red * weight;
                    sum.green += s.green * weight;
                    sum.blue += s.blue * weight;
                    sum.alpha += s.alpha;
                }
            }
            const float coverage = sum.alpha / 255.0f;
            out[0] = coverage > 0 ? byte(sum.red / coverage) : 0;
            out[1] = coverage > 0 ? byte(sum.green / coverage) : 0;
            out[2] = coverage > 0 ? byte(sum.blue / coverage) : 0;
            out[3] = byte(sum.alpha / (samples * samples));
        }
    }
    return pixels;
}

}  // namespace platform
