// What one frame of the demo's own logic costs: the step, the fade and the
// 3,200 glyph and 80 head draw calls, against a platform that does nothing.
// Run: build/bench/frame_bench

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "demo/demo.h"
#include "demo/trail.h"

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

}  // namespace

BENCHMARK_MAIN();
