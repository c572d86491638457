#pragma once

// The drawing layer: rectangles and built-in-font text, composed on the CPU
// into 32-bit pixels, with no SDL in it.
//
// A frame is drawn on a black picture and differs from the one before only
// where something moved, lit up or faded. So the canvas records a frame's
// drawing, sorts it into tiles (the demo's 10x15 cells), and on compose
// repaints only the tiles whose drawing is not exactly what it was in the
// previous compose: a tile's pixels follow from the drawing that touches it,
// in order, and from nothing else. What did not change is kept, and the
// changed areas are handed back so that only they need to reach the screen.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/pixels.h"
#include "platform/platform.h"

namespace platform {

// The demo's grid cell. Any tile size composes the same pixels; this one
// makes a tile's drawing change only when its cell's does (a glyph reaches one
// pixel row into the cell below, a head spans two cells between rows).
inline constexpr int tileWidth = 10;
inline constexpr int tileHeight = 15;

class Canvas {
public:
    Canvas(int width, int height);

    // A picture of another size: what was composed is forgotten and the next
    // compose repaints and reports everything. Drawing held for the next
    // compose stays, and is clipped to the new size.
    void resize(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    // Colour, opacity and blend mode apply to everything drawn after them.
    // They start as white, opacity 1 and solid.
    //
    // Solid draws the colour as it is and ignores the opacity; alpha mixes
    // source * opacity + destination * (1 - opacity). In both, the clear
    // pixels of a glyph leave the picture alone.
    void setBlend(BlendMode mode);
    void setColor(int red, int green, int blue);  // each clamped to 0..255
    void setAlpha(float alpha);                   // clamped to 0..1, then trunc(alpha * 255)

    // Covers the pixels whose centres lie inside the rectangle.
    void drawRect(float x, float y, float width, float height);
    // One line from (x, y), 8 pixels per char; each char is a code 0..255 and
    // only 33..127 leave a mark.
    void drawText(std::string_view text, float x, float y);

    // The picture is black again: this frame's drawing is forgotten.
    void clear();

    // Brings `target`, which holds what the previous compose left there, up to
    // date with the drawing since the last clear, and returns the areas whose
    // pixels may have changed (tiles, merged into few boxes). `target` must be
    // width() x height().
    const std::vector<PixelBox>& compose(const PixelView& target);
    // The next compose repaints and reports everything: for a target whose
    // pixels are unknown, such as a new one.
    void repaintWhole() { repaintWhole_ = true; }

    // Visible drawing held for the next compose; invisible drawing is dropped
    // at once.
    std::size_t pendingDraws() const { return commands_.size(); }

private:
    struct Command {
        PixelBox box;         // what it covers, before clipping
        std::uint32_t color;  // 0xAARRGGBB, AA = opacity byte
        int code;             // glyph code, or 0 for a filled rectangle
        friend bool operator==(const Command&, const Command&) = default;
    };

    // Which commands touch each tile, in drawing order: the commands of tile
    // t are entries[start[t]] .. entries[start[t + 1]].
    struct TileIndex {
        std::vector<std::uint32_t> start;
        std::vector<std::uint32_t> entries;
    };

    void updateDrawColor();
    void push(const PixelBox& box, int code);
    PixelBox tileBox(int tile) const;
    void sortIntoTiles(const std::vector<Command>& commands, TileIndex& index) const;
    bool tileUnchanged(int tile) const;
    void repaintTile(const PixelView& target, int tile) const;
    void collectChangedBoxes();

    int width_ = 0;
    int height_ = 0;
    int tilesAcross_ = 0;
    int tilesDown_ = 0;

    BlendMode blend_ = BlendMode::solid;
    std::uint32_t rgb_ = 0xFFFFFF;
    std::uint32_t opacity_ = 255;
    std::uint32_t drawColor_ = 0xFFFFFFFF;  // what is drawn now: colour with its opacity byte

    std::vector<Command> commands_;  // since the last clear
    std::vector<Command> composed_;  // as of the last compose
    TileIndex index_;
    TileIndex composedIndex_;
    std::vector<std::uint8_t> changed_;  // per tile, in the current compose
    std::vector<PixelBox> changedBoxes_;
    std::vector<std::size_t> openAbove_, openHere_;  // scratch of collectChangedBoxes
    bool repaintWhole_ = true;
};

}  // namespace platform
