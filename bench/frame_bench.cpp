// What a frame costs on the CPU: the demo's own logic (the step, the fade and
// the 3,200 glyph and 80 head draw calls) against a platform that does
// nothing, also on the 192x72 grid of a 1920x1080 picture, and the same
// frames drawn on the real canvas and composed into a picture in memory, in
// the sweep, in the 100 frames after it and in the rain.
// Run: build/bench/frame_bench

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "demo/demo.h"
#include "demo/trail.h"
#include "platform/canvas.h"

namespace {

class NullPlatform final : public platform::Platform {
public:
    explicit NullPlatform(platform::PictureSize picture = {800, 600}) : picture_(picture) {}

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
    platform::PictureSize pictureSize() override { return picture_; }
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
    platform::PictureSize picture_;
    std::uint32_t clock_ = 1;
    std::uint32_t state_ = 1;
};

void SteadyRainFrames(benchmark::State& state, platform::PictureSize picture) {
    constexpr int warmUpFrames = 2000;  // long past the sweep, on any grid up to 1920x1080's
    NullPlatform machine(picture);
    auto demo = std::make_unique<demo::Demo>();
    demo::StartUp(*demo, machine);
    for (int frame = 0; frame < warmUpFrames; ++frame) demo::RunFrame(*demo, machine);
    for (auto _ : state) demo::RunFrame(*demo, machine);
    demo::trailList.clear();
}

void BM_SteadyRainFrame(benchmark::State& state) { SteadyRainFrames(state, {800, 600}); }
BENCHMARK(BM_SteadyRainFrame);

// The grid of a full-HD screen, 192x72 cells: 4.3 times the default's.
void BM_SteadyRainFrameFullHd(benchmark::State& state) { SteadyRainFrames(state, {1920, 1080}); }
BENCHMARK(BM_SteadyRainFrameFullHd);

// The same steady-rain frames, drawn on the real canvas and composed into an
// 800x600 picture in memory: what the program spends on a frame besides
// handing the changed areas to the window system.
class ComposingPlatform final : public platform::Platform {
public:
    std::uint32_t millisecs() override { return inner_.millisecs(); }
    platform::TimerHandle createTimer(float rate) override { return inner_.createTimer(rate); }
    int waitTimer(platform::TimerHandle timer) override { return inner_.waitTimer(timer); }
    void seedRandom(std::uint32_t seed) override { inner_.seedRandom(seed); }
    int randomInt(int lo, int hi) override { return inner_.randomInt(lo, hi); }
    platform::SoundHandle loadSound(const char*, int) override { return 0; }
    void playSound(platform::SoundHandle) override {}
    bool openWindow(int, int) override { return true; }
    platform::PictureSize pictureSize() override { return {800, 600}; }
    void setBlend(platform::BlendMode mode) override { canvas_.setBlend(mode); }
    void setColor(int red, int green, int blue) override { canvas_.setColor(red, green, blue); }
    void setAlpha(float alpha) override { canvas_.setAlpha(alpha); }
    void drawRect(float x, float y, float w, float h) override { canvas_.drawRect(x, y, w, h); }
    void drawText(std::string_view text, float x, float y) override { canvas_.drawText(text, x, y); }
    void present() override {
        changedPixels_ = 0;
        for (const platform::PixelBox& box : canvas_.compose(view_)) {
            changedPixels_ += (box.right - box.left) * (box.bottom - box.top);
        }
    }
    void clear() override { canvas_.clear(); }
    int keyHits(int) override { return 0; }
    bool closeRequested() override { return false; }

    long changedPixels() const { return changedPixels_; }

private:
    NullPlatform inner_;
    platform::Canvas canvas_{800, 600};
    std::vector<std::uint32_t> picture_ = std::vector<std::uint32_t>(800 * 600);
    platform::PixelView view_{picture_.data(), 800, 600, 800};
    long changedPixels_ = 0;
};

// Frames from `first` on, in a run restarted whenever it reaches `last`.
void BM_ComposedFrame(benchmark::State& state, int first, int last) {
    ComposingPlatform machine;
    auto demo = std::make_unique<demo::Demo>();
    int frame = 0;
    double changed = 0;
    for (auto _ : state) {
        if (frame == 0 || frame == last) {
            state.PauseTiming();
            demo::trailList.clear();
            demo::StartUp(*demo, machine);
            for (frame = 0; frame < first; ++frame) demo::RunFrame(*demo, machine);
            state.ResumeTiming();
        }
        demo::RunFrame(*demo, machine);
        ++frame;
        changed += static_cast<double>(machine.changedPixels());
    }
    state.counters["changed_px"] = benchmark::Counter(changed, benchmark::Counter::kAvgIterations);
    demo::trailList.clear();
}
// The sweep, the 100 frames after it (every cell lit and fading), the rain.
BENCHMARK_CAPTURE(BM_ComposedFrame, Sweep, 100, 600);
BENCHMARK_CAPTURE(BM_ComposedFrame, AllLitFading, 612, 712);
BENCHMARK_CAPTURE(BM_ComposedFrame, SteadyRain, 2000, 1000000);

}  // namespace

BENCHMARK_MAIN();
