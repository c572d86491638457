#include "platform/video.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/window_icon.h"

namespace platform {

namespace {

// Room for the busiest frame the demo draws (every cell lit with a glyph,
// plus the flashes, heads and caption), so a frame never allocates.
constexpr std::size_t reservedQuads = 4096;

Uint8 colorByte(int value) { return static_cast<Uint8>(std::clamp(value, 0, 255)); }

Uint8 opacityByte(float alpha) {
    // NaN fails every comparison and ends up at 0, drawing nothing.
    const float clamped = alpha > 1.0f ? 1.0f : (alpha > 0.0f ? alpha : 0.0f);
    return static_cast<Uint8>(clamped * 255.0f);  // truncates
}

}  // namespace

std::unique_ptr<Canvas> Canvas::create(SDL_Renderer* renderer) {
    SDL_Texture* atlas = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                           atlasWidth, atlasHeight);
    if (atlas == nullptr) {
        return nullptr;
    }
    const std::vector<std::uint32_t> pixels = buildAtlasPixels();
    if (SDL_UpdateTexture(atlas, nullptr, pixels.data(), atlasWidth * 4) != 0 ||
        SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND) != 0 ||
        SDL_SetTextureScaleMode(atlas, SDL_ScaleModeNearest) != 0) {
        SDL_DestroyTexture(atlas);
        return nullptr;
    }
    return std::unique_ptr<Canvas>(new Canvas(renderer, atlas));
}

Canvas::Canvas(SDL_Renderer* renderer, SDL_Texture* atlas) : renderer_(renderer), atlas_(atlas) {
    reserveQuads(batch_, reservedQuads);
}

Canvas::~Canvas() { SDL_DestroyTexture(atlas_); }

void Canvas::updateVertexColor() {
    // Solid and alpha share the atlas's one blend mode: solid is alpha
    // blending at full opacity, which replaces the target under every set
    // texel and, unlike a plain copy, still leaves it alone under clear ones.
    // So changing the mode never needs a second draw call.
    vertexColor_ = color_;
    vertexColor_.a = blend_ == BlendMode::alpha ? alphaByte_ : 255;
}

void Canvas::setBlend(BlendMode mode) {
    blend_ = mode;
    updateVertexColor();
}

void Canvas::setColor(int red, int green, int blue) {
    color_ = SDL_Color{colorByte(red), colorByte(green), colorByte(blue), 255};
    updateVertexColor();
}

void Canvas::setAlpha(float alpha) {
    alphaByte_ = opacityByte(alpha);
    updateVertexColor();
}

void Canvas::drawRect(float x, float y, float width, float height) {
    if (vertexColor_.a == 0 || width == 0.0f || height == 0.0f) {
        return;
    }
    appendSolidQuad(batch_, SDL_FRect{x, y, width, height}, vertexColor_);
}

void Canvas::drawText(std::string_view text, float x, float y) {
    if (vertexColor_.a == 0) {
        return;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned code = static_cast<unsigned char>(text[i]);
        if (!codeHasGlyph(code)) {
            continue;
        }
        const float left = x + static_cast<float>(i * fontGlyphWidth);
        appendQuad(batch_, SDL_FRect{left, y, fontGlyphWidth, fontGlyphHeight}, glyphTexCoords[code], vertexColor_);
    }
}

void Canvas::flush() {
    if (batch_.vertices.empty()) {
        return;
    }
    SDL_RenderGeometry(renderer_, atlas_, batch_.vertices.data(), static_cast<int>(batch_.vertices.size()),
                       batch_.indices.data(), static_cast<int>(quadCount(batch_) * 6));
    clearBatch(batch_);
}

void Canvas::present() {
    flush();
    SDL_RenderPresent(renderer_);
}

void Canvas::clear() {
    clearBatch(batch_);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
}

Video::~Video() { close(); }

bool Video::open(int width, int height) {
    close();
    const auto fail = [this](const char* what) {
        std::fprintf(stderr, "coderain: cannot open the window: %s%s\n", what, SDL_GetError());
        close();
        return false;
    };
    // A window needs a window system. Without one SDL settles on a driver that
    // draws into memory, and the demo would run on unseen; say so instead.
    // Asking for such a driver by name (SDL_VIDEODRIVER) still gets it.
    const bool driverChosen = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
    if (!driverChosen && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        SDL_SetError("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        return fail("");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return fail("");
    }
    videoStarted_ = true;
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if (!driverChosen && (driver == "offscreen" || driver == "dummy")) {
        SDL_SetError("no display could be reached (SDL fell back to its %s driver)", driver.data());
        return fail("");
    }
    // Titled with the program's name, as task bars and window switchers
    // expect; not resizable, so the window manager gives it a title bar with
    // close and minimise boxes, at exactly the requested client size.
    // Hidden until the renderer exists: an OpenGL renderer may have to
    // recreate the window, and a window shown and replaced flickers.
    window_ = SDL_CreateWindow("coderain", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        return fail("");
    }
    setWindowIcon(window_);
    // Flags 0: SDL picks the driver, accelerated when there is one, and
    // presenting does not wait for the vertical blank (the frame timer alone
    // paces the program).
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) {
        return fail("");
    }
    canvas_ = Canvas::create(renderer_);
    if (canvas_ == nullptr) {
        return fail("no font texture: ");
    }
    // Both buffers black, and then the back buffer once more, since a
    // renderer's back buffer is undefined after a present.
    for (int buffer = 0; buffer < 2; ++buffer) {
        canvas_->clear();
        canvas_->present();
    }
    canvas_->clear();
    SDL_ShowWindow(window_);
    return true;
}

void Video::close() {
    canvas_.reset();
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (videoStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted_ = false;
    }
}

}  // namespace platform
