// Audio output when memory runs out in the middle of a play. This program
// replaces the global allocation functions so that a test can make one chosen
// allocation of its own thread fail; it is a program of its own so that no
// other test runs under the replacement.

#include "platform/audio.h"
#include "scoped_env.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <numbers>
#include <thread>

namespace {

// Allocations of this thread still allowed before one fails; -1: none fails.
thread_local int allocationsBeforeFailure = -1;

void* allocate(std::size_t size) {
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

}  // namespace

// Every plain and nothrow form, so that each block goes back the way it came.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

namespace fs = std::filesystem;

std::shared_ptr<const platform::Track> makeTone() {
    auto track = std::make_shared<platform::Track>();
    track->channels = 1;
    track->sampleRate = 22050;
    track->samples.resize(4410);
    for (std::size_t i = 0; i < track->samples.size(); ++i)
        track->samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440.0 * i / 22050));
    return track;
}

// A play stores its channel before it opens the device: when storing fails,
// no device is left open (the disk driver makes its file on opening) or
// playing from a channel that is already freed (ASan's report), and the next
// play works.
TEST(AudioAllocationTest, APlayThatRunsOutOfMemoryLeavesNoDeviceBehind) {
    const TempFolder dir;
    const fs::path file = dir / "output.raw";
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv target("SDL_DISKAUDIOFILE", file.string());
    ScopedEnv delay("SDL_DISKAUDIODELAY", "10");
    const auto tone = makeTone();

    platform::AudioOutput output;
    ASSERT_TRUE(output.start());
    allocationsBeforeFailure = 1;  // the channel itself, then the list's room for it
    EXPECT_THROW(output.play(tone, true), std::bad_alloc);
    allocationsBeforeFailure = -1;
    // Time for a device, had one been left running, to call back a few times.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(file));

    output.play(tone, true);
    EXPECT_TRUE(fs::exists(file));
    output.shutdown();
}

}  // namespace
