#include "platform/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/font8x16.h"

namespace platform {

namespace {

// Room for the busiest frame the demo draws: a glyph in every cell (one tile
// each), with the flashes, heads and caption well within another tile's
// worth; so a frame never allocates. A command touches at most four tiles
// and most touch one or two.
constexpr std::size_t commandsPerTile = 2;
constexpr std::size_t entriesPerCommand = 2;

// Changed tiles closer than this in a row go to the screen as one box: a few
// unchanged pixels cost less than one more request to the window system.
constexpr int bridgedGapTiles = 4;

// Far outside any window, and far inside int: where wild coordinates end up.
constexpr double farAway = 1 << 24;

int colorByte(int value) { return std::clamp(value, 0, 255); }

std::uint32_t opacityByte(float alpha) {
    // NaN fails every comparison and ends up at 0, drawing nothing.
    const float clamped = alpha > 1.0f ? 1.0f : (alpha > 0.0f ? alpha : 0.0f);
    return static_cast<std::uint32_t>(clamped * 255.0f);  // truncates
}

// The first pixel whose centre lies at or after `edge`; exact on whole pixels.
int pixelEdge(double edge) { return static_cast<int>(std::ceil(std::clamp(edge, -farAway, farAway) - 0.5)); }

bool isNumber(float value) { return value == value; }

bool codeHasGlyph(unsigned code) { return code > 32 && code <= static_cast<unsigned>(fontLastCode); }

}  // namespace

Canvas::Canvas(int width, int height) { resize(width, height); }

void Canvas::resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    tilesAcross_ = (width_ + tileWidth - 1) / tileWidth;
    tilesDown_ = (height_ + tileHeight - 1) / tileHeight;
    const auto tiles = static_cast<std::size_t>(tilesAcross_) * tilesDown_;
    const std::size_t commands = std::max<std::size_t>(tiles, 1) * commandsPerTile;
    commands_.reserve(commands);
    composed_.clear();
    composed_.reserve(commands);
    for (TileIndex* index : {&index_, &composedIndex_}) {
        index->start.assign(tiles + 1, 0);
        index->entries.clear();
        index->entries.reserve(commands * entriesPerCommand);
    }
    changed_.assign(tiles, 0);
    repaintWhole_ = true;
}

void Canvas::updateDrawColor() {
    // Solid is alpha blending at full opacity: it replaces the picture under
    // every set pixel and, like alpha, leaves it alone under clear ones.
    const std::uint32_t opacity = blend_ == BlendMode::alpha ? opacity_ : 255;
    drawColor_ = opacity << 24 | rgb_;
}

void Canvas::setBlend(BlendMode mode) {
    blend_ = mode;
    updateDrawColor();
}

void Canvas::setColor(int red, int green, int blue) {
    rgb_ = packColor(colorByte(red), colorByte(green), colorByte(blue), 0);
    updateDrawColor();
}

void Canvas::setAlpha(float alpha) {
    opacity_ = opacityByte(alpha);
    updateDrawColor();
}

void Canvas::push(const PixelBox& box, int code) {
    if (drawColor_ >> 24 == 0 || box.empty()) {
        return;
    }
    commands_.push_back(Command{box, drawColor_, code});
}

void Canvas::drawRect(float x, float y, float width, float height) {
    if (!isNumber(x) || !isNumber(y) || !isNumber(width) || !isNumber(height)) {
        return;
    }
    // A negative size reaches back from the corner, as it does for a GPU quad.
    const double left = std::min<double>(x, double{x} + width);
    const double top = std::min<double>(y, double{y} + height);
    const double right = std::max<double>(x, double{x} + width);
    const double bottom = std::max<double>(y, double{y} + height);
    push(PixelBox{pixelEdge(left), pixelEdge(top), pixelEdge(right), pixelEdge(bottom)}, 0);
}

void Canvas::drawText(std::string_view text, float x, float y) {
    if (drawColor_ >> 24 == 0 || !isNumber(x) || !isNumber(y)) {
        return;
    }
    const int top = pixelEdge(y);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned code = static_cast<unsigned char>(text[i]);
        if (!codeHasGlyph(code)) {
            continue;
        }
        const int left = pixelEdge(double{x} + static_cast<double>(i) * fontGlyphWidth);
        push(PixelBox{left, top, left + fontGlyphWidth, top + fontGlyphHeight}, static_cast<int>(code));
    }
}

void Canvas::clear() { commands_.clear(); }

PixelBox Canvas::tileBox(int tile) const {
    const int left = tile % tilesAcross_ * tileWidth;
    const int top = tile / tilesAcross_ * tileHeight;
    return PixelBox{left, top, std::min(left + tileWidth, width_), std::min(top + tileHeight, height_)};
}

void Canvas::sortIntoTiles(const std::vector<Command>& commands, TileIndex& index) const {
    // Counting sort: count each tile's commands, turn the counts into starts,
    // then place the commands; each tile keeps them in drawing order.
    std::fill(index.start.begin(), index.start.end(), 0u);
    const PixelBox bounds{0, 0, width_, height_};
    const auto forEachTile = [&](const Command& command, auto&& visit) {
        const PixelBox area = intersect(command.box, bounds);
        if (area.empty()) {
            return;
        }
        for (int row = area.top / tileHeight; row <= (area.bottom - 1) / tileHeight; ++row) {
            for (int column = area.left / tileWidth; column <= (area.right - 1) / tileWidth; ++column) {
                visit(row * tilesAcross_ + column);
            }
        }
    };
    for (const Command& command : commands) {
        forEachTile(command, [&](int tile) { ++index.start[static_cast<std::size_t>(tile) + 1]; });
    }
    for (std::size_t tile = 1; tile < index.start.size(); ++tile) {
        index.start[tile] += index.start[tile - 1];
    }
    index.entries.resize(index.start.back());
    // Fill each tile from its end backwards, so the starts come back by
    // themselves: a tile's start moves down by one per command placed.
    for (std::size_t i = commands.size(); i-- > 0;) {
        forEachTile(commands[i], [&](int tile) {
            std::uint32_t& end = index.start[static_cast<std::size_t>(tile) + 1];
            index.entries[--end] = static_cast<std::uint32_t>(i);
        });
    }
    // Now start[t + 1] holds the start of tile t; shift them into place.
    std::rotate(index.start.begin(), index.start.begin() + 1, index.start.end());
    index.start.back() = static_cast<std::uint32_t>(index.entries.size());
}

bool Canvas::tileUnchanged(int tile) const {
    const auto t = static_cast<std::size_t>(tile);
    const std::uint32_t begin = index_.start[t], end = index_.start[t + 1];
    const std::uint32_t composedBegin = composedIndex_.start[t], composedEnd = composedIndex_.start[t + 1];
    if (end - begin != composedEnd - composedBegin) {
        return false;
    }
    for (std::uint32_t i = 0; i < end - begin; ++i) {
        if (!(commands_[index_.entries[begin + i]] == composed_[composedIndex_.entries[composedBegin + i]])) {
            return false;
        }
    }
    return true;
}

void Canvas::repaintTile(const PixelView& target, int tile) const {
    const PixelBox clip = tileBox(tile);
    fillBox(target, clip, opaqueBlack);
    const auto t = static_cast<std::size_t>(tile);
    for (std::uint32_t i = index_.start[t]; i < index_.start[t + 1]; ++i) {
        const Command& command = commands_[index_.entries[i]];
        if (command.code == 0) {
            blendBox(target, clip, command.box, command.color);
        } else {
            blendGlyph(target, clip, command.box.left, command.box.top, command.code, command.color);
        }
    }
}

void Canvas::collectChangedBoxes() {
    changedBoxes_.clear();
    // The boxes that reach down to the current tile row, left to right: a run
    // of this row that spans exactly what one of them spans extends it.
    openAbove_.clear();
    for (int row = 0; row < tilesDown_; ++row) {
        const int top = row * tileHeight;
        const int bottom = std::min(top + tileHeight, height_);
        openHere_.clear();
        std::size_t above = 0;
        const auto addRun = [&](int first, int last) {
            const int left = first * tileWidth;
            const int right = std::min((last + 1) * tileWidth, width_);
            while (above < openAbove_.size() && changedBoxes_[openAbove_[above]].left < left) {
                ++above;
            }
            if (above < openAbove_.size()) {
                PixelBox& box = changedBoxes_[openAbove_[above]];
                if (box.left == left && box.right == right) {
                    box.bottom = bottom;
                    openHere_.push_back(openAbove_[above]);
                    return;
                }
            }
            openHere_.push_back(changedBoxes_.size());
            changedBoxes_.push_back(PixelBox{left, top, right, bottom});
        };
        int first = -1, last = -1;
        const std::uint8_t* changed = changed_.data() + static_cast<std::size_t>(row) * tilesAcross_;
        for (int column = 0; column < tilesAcross_; ++column) {
            if (!changed[column]) {
                continue;
            }
            if (first >= 0 && column - last - 1 <= bridgedGapTiles) {
                last = column;
                continue;
            }
            if (first >= 0) {
                addRun(first, last);
            }
            first = last = column;
        }
        if (first >= 0) {
            addRun(first, last);
        }
        std::swap(openAbove_, openHere_);
    }
}

const std::vector<PixelBox>& Canvas::compose(const PixelView& target) {
    sortIntoTiles(commands_, index_);
    const int tiles = tilesAcross_ * tilesDown_;
    for (int tile = 0; tile < tiles; ++tile) {
        const bool changed = repaintWhole_ || !tileUnchanged(tile);
        changed_[static_cast<std::size_t>(tile)] = changed;
        if (changed) {
            repaintTile(target, tile);
        }
    }
    repaintWhole_ = false;
    collectChangedBoxes();
    composed_ = commands_;
    std::swap(index_, composedIndex_);
    return changedBoxes_;
}

}  // namespace platform
