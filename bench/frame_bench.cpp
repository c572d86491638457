// What a frame costs on the CPU, in two halves: the demo's own logic (the
// step, the fade and the 3,200 glyph and 80 head draw calls) against a
// platform that does nothing, and the drawing layer batching such a frame and
// rendering it with SDL's software renderer.
// Run: build/bench/frame_bench

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "demo/demo.h"
#include "demo/trail.h"
#include "platform/video.h"

namespace {

class NullPlatform final : public platform::Platform {
public:
    std::uint32_t millisecs() override { return clock_ += 8; }
    platform::TimerHandle createTimer(float) override { return 1; }
    int waitTimer(platform::TimerHandle) override { return 1; }
    void seedRandom(std::uint32_t seed) override { state_ = seed | 1; }
    int randomInt(int lo, int hi) override {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return lo + static_cast<int>(state_ % static_cast<std::uint32_t>(hi - lo + 1));
    }
    platform::SoundHandle loadSound(const char*, int) override { return 0; }
    void playSound(platform::SoundHandle) override {}
    bool openWindow(int, int) override { return true; }
    void setBlend(platform::BlendMode) override {}
    void setColor(int, int, int) override {}
    void setAlpha(float alpha) override { benchmark::DoNotOptimize(alpha); }
    void drawRect(float x, float y, float w, float h) override { benchmark::DoNotOptimize(x + y + w + h); }
    void drawText(std::string_view text, float x, float y) override { benchmark::DoNotOptimize(text.size() + x + y); }
    void present() override {}
    void clear() override {}
    int keyHits(int) override { return 0; }
    bool closeRequested() override { return false; }

private:
    std::uint32_t clock_ = 1;
    std::uint32_t state_ = 1;
};

void BM_SteadyRainFrame(benchmark::State& state) {
    constexpr int warmUpFrames = 2000;  // long past the sweep
    NullPlatform machine;
    auto demo = std::make_unique<demo::Demo>();
    demo::StartUp(*demo, machine);
    for (int frame = 0; frame < warmUpFrames; ++frame) demo::RunFrame(*demo, machine);
    for (auto _ : state) demo::RunFrame(*demo, machine);
    demo::trailList.clear();
}

BENCHMARK(BM_SteadyRainFrame);

// A steady-rain frame as the drawing layer sees it: 3,200 one-character texts
// of which about a third still show, 80 heads and 300 flashes. Clearing the
// 800x600 target is part of every frame, rendered or not.
void BM_CanvasFrame(benchmark::State& state, bool render) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    auto canvas = platform::Canvas::create(renderer);
    canvas->setBlend(platform::BlendMode::alpha);
    for (auto _ : state) {
        canvas->setColor(255, 255, 255);
        for (int flash = 0; flash < 300; ++flash) {
            canvas->setAlpha(flash % 20 / 20.0f);
            canvas->drawRect(flash % 80 * 10.0f, flash % 40 * 15.0f, 10, 15);
        }
        canvas->setAlpha(1.0f);
        for (int c = 0; c < 80; ++c) canvas->drawRect(c * 10.0f, c * 7.0f, 10, 15);
        canvas->setColor(64, 255, 32);
        for (int r = 0; r < 40; ++r) {
            for (int c = 0; c < 80; ++c) {
                const int cell = r * 80 + c;
                const char code = static_cast<char>(32 + cell * 7 % 224);
                canvas->setAlpha(cell % 3 == 0 ? 0.5f : -0.0099993f);
                canvas->drawText(std::string_view(&code, 1), c * 10.0f, r * 15.0f);
            }
        }
        if (render) {
            canvas->present();
        } else {
            benchmark::DoNotOptimize(canvas->pendingQuads());
        }
        canvas->clear();
    }
    canvas.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}
BENCHMARK_CAPTURE(BM_CanvasFrame, BatchAndClear, false);
BENCHMARK_CAPTURE(BM_CanvasFrame, BatchClearAndRender, true);

}  // namespace

BENCHMARK_MAIN();
