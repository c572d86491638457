#pragma once

// The drawing layer: a Canvas draws rectangles and built-in-font text on any
// SDL_Renderer (the window's, or a software renderer on a surface), and a
// Video is the program's one window together with the Canvas drawing on it.

#include <memory>
#include <string_view>

#include "platform/draw_batch.h"
#include "platform/platform.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace platform {

class Canvas {
public:
    // Builds the glyph atlas on `renderer`, which must outlive the canvas.
    // Returns null when the renderer refuses the texture (SDL_GetError says
    // why).
    static std::unique_ptr<Canvas> create(SDL_Renderer* renderer);

    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Colour, opacity and blend mode apply to everything drawn after them.
    // They start as white, opacity 1 and solid.
    //
    // Solid draws the colour as it is and ignores the opacity; alpha mixes
    // source * opacity + destination * (1 - opacity). In both, the clear
    // pixels of a glyph leave the target alone.
    void setBlend(BlendMode mode);
    void setColor(int red, int green, int blue);  // each clamped to 0..255
    void setAlpha(float alpha);                   // clamped to 0..1, then trunc(alpha * 255)

    void drawRect(float x, float y, float width, float height);
    // One line from (x, y), 8 pixels per char; each char is a code 0..255 and
    // only 33..127 leave a mark.
    void drawText(std::string_view text, float x, float y);

    // Hands what was drawn so far to the renderer (one geometry call). Needed
    // before reading pixels back; present does it by itself.
    void flush();
    // Flushes and shows the back buffer, without waiting for the vertical
    // blank.
    void present();
    // Clears the back buffer to black. What was drawn and not yet flushed
    // would be covered anyway, so it is dropped instead of drawn.
    void clear();

    std::size_t pendingQuads() const { return quadCount(batch_); }

private:
    Canvas(SDL_Renderer* renderer, SDL_Texture* atlas);
    void updateVertexColor();

    SDL_Renderer* renderer_;
    SDL_Texture* atlas_;
    DrawBatch batch_;
    BlendMode blend_ = BlendMode::solid;
    SDL_Color color_{255, 255, 255, 255};
    Uint8 alphaByte_ = 255;
    // The colour every quad is drawn with: the current colour, and as its
    // alpha the opacity under alpha blending or 255 when solid. Zero alpha
    // means nothing drawn now can show.
    SDL_Color vertexColor_{255, 255, 255, 255};
};

class Video {
public:
    Video() = default;
    ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    // Brings up SDL's video, opens a centred, fixed-size window whose client
    // area is width x height, with a renderer of SDL's choosing (accelerated
    // when it can, never waiting for the vertical blank), and leaves both
    // buffers black. On failure says why in one line on stderr, releases what
    // it had and returns false. A window already open is closed first.
    bool open(int width, int height);
    // Renderer, window, then the video subsystem; does nothing when closed.
    void close();

    bool isOpen() const { return canvas_ != nullptr; }
    Canvas* canvas() { return canvas_.get(); }  // null while closed
    SDL_Window* window() { return window_; }
    SDL_Renderer* renderer() { return renderer_; }

private:
    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Canvas> canvas_;
};

}  // namespace platform
