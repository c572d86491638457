// Audio output through SDL's disk driver, which writes exactly what the
// channel hands it to a raw file: the file is the sound the speakers would get.

#include "platform/audio.h"
#include "allocation_limit.h"
#include "scoped_env.h"
#include "temp_folder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <ogg_writer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::AudioOutput;
using platform::Track;

// SDL's disk driver, writing what plays to `file` for as long as this lives.
// It writes one buffer, then sleeps 10 ms: a few times faster than real time,
// while the callback stays the same.
struct DiskDriver {
    explicit DiskDriver(const fs::path& file)
        : driver("SDL_AUDIODRIVER", "disk"), target("SDL_DISKAUDIOFILE", file.string()), delay("SDL_DISKAUDIODELAY", "10") {}
    ScopedEnv driver;
    ScopedEnv target;
    ScopedEnv delay;
};

class AudioTest : public ::testing::Test {
protected:
    // A real decoded track of cosines, one pitch per channel. Every channel
    // starts at a crest, so the track's first frame is never silent and the
    // start of the music stands out from the silence before it.
    std::shared_ptr<const Track> makeTrack(int channels, int sampleRate, double seconds) {
        const auto frames = static_cast<std::size_t>(seconds * sampleRate);
        std::vector<std::int16_t> samples(frames * channels);
        for (std::size_t i = 0; i < frames; ++i)
            for (int ch = 0; ch < channels; ++ch)
                samples[i * channels + ch] = static_cast<std::int16_t>(
                    12000 * std::cos(2 * std::numbers::pi * 330.0 * (ch + 1) * i / sampleRate));
        const fs::path path = dir / "track.ogg";
        EXPECT_EQ(oggwriter::writeOggVorbis(path.string(), samples, channels, sampleRate, 0.4f), "");
        auto track = std::make_shared<Track>();
        std::string reason;
        EXPECT_TRUE(platform::decodeTrack(path.c_str(), *track, reason)) << reason;
        return track;
    }

    // Plays the track through the disk driver until the file holds at least
    // the given number of samples (or a generous deadline passes on a stalled
    // machine), then shuts the output down and returns what was written.
    std::vector<std::int16_t> playToDisk(std::shared_ptr<const Track> track, bool loop, std::size_t samples) {
        const fs::path file = dir / "output.raw";
        const DiskDriver disk(file);

        AudioOutput output;
        EXPECT_TRUE(output.start());
        output.play(std::move(track), loop);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::error_code error;
        while (std::chrono::steady_clock::now() < deadline &&
               !(fs::file_size(file, error) >= samples * sizeof(std::int16_t) && !error))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        output.shutdown();

        std::ifstream in(file, std::ios::binary);
        std::vector<std::int16_t> written(fs::file_size(file, error) / sizeof(std::int16_t));
        in.read(reinterpret_cast<char*>(written.data()),
                static_cast<std::streamsize>(written.size() * sizeof(std::int16_t)));
        return written;
    }

    TempFolder dir;
};

struct Playback {
    const char* name;
    int channels;
    int sampleRate;
    bool loop;
};

void PrintTo(const Playback& playback, std::ostream* out) { *out << playback.name; }

class AudioPlaybackTest : public AudioTest, public ::testing::WithParamInterface<Playback> {};

// SDL runs a freshly opened device paused for a moment, writing whole buffers
// of silence, so the music may start a little into the file; from its first
// sample on, the file must be the track, seam after seam, with not one sample
// lost or doubled, or silence after the end when it does not loop.
TEST_P(AudioPlaybackTest, WritesTheTrackFromItsFirstSample) {
    const Playback& p = GetParam();
    const auto track = makeTrack(p.channels, p.sampleRate, 0.3);
    const platform::Samples& music = track->samples;
    ASSERT_FALSE(music.empty());
    for (int ch = 0; ch < p.channels; ++ch) ASSERT_NE(music[ch], 0) << "channel " << ch;

    const std::size_t leadAllowance = 8192 * p.channels;  // a couple of buffers of silence
    const auto written = playToDisk(track, p.loop, leadAllowance + 3 * music.size());

    std::size_t lead = 0;
    while (lead < written.size() && written[lead] == 0) ++lead;
    EXPECT_EQ(lead % p.channels, 0u) << "the music starts mid-frame";
    const std::size_t played = written.size() - lead;
    ASSERT_GE(played, 2 * music.size() + p.channels) << "only " << written.size() << " samples written";

    for (std::size_t i = 0; i < played; ++i) {
        const std::size_t loops = i / music.size();
        const std::int16_t expected = p.loop || loops == 0 ? music[i % music.size()] : std::int16_t{0};
        ASSERT_EQ(written[lead + i], expected)
            << "sample " << i % music.size() << " of pass " << loops << " (" << i << " after the start)";
    }
}

INSTANTIATE_TEST_SUITE_P(DiskDriver, AudioPlaybackTest,
                         ::testing::Values(Playback{"LoopingMono22050", 1, 22050, true},
                                           Playback{"LoopingStereo44100", 2, 44100, true},
                                           Playback{"OnceStereo48000", 2, 48000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Muting silences what is sent to the speakers while the music goes on in
// time, and unmuting lets it be heard again. The disk driver writes a buffer
// every 10 ms, so each stretch below is waited for in whole buffers.
TEST_F(AudioTest, MutingSilencesTheOutputUntilUnmuted) {
    const auto track = makeTrack(1, 22050, 0.5);
    const fs::path file = dir / "output.raw";
    const DiskDriver disk(file);
    const auto samplesWritten = [&] {
        std::error_code error;
        const auto bytes = fs::file_size(file, error);
        return error ? std::size_t{0} : static_cast<std::size_t>(bytes / sizeof(std::int16_t));
    };
    const auto waitForMore = [&](std::size_t more) {
        const std::size_t target = samplesWritten() + more;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (samplesWritten() < target && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return samplesWritten();
    };
    constexpr std::size_t stretch = 8 * 1024;  // samples: several of the driver's buffers

    AudioOutput output;
    ASSERT_TRUE(output.start());
    output.setMuted(true);
    EXPECT_TRUE(output.muted());
    output.play(track, true);
    const std::size_t mutedEnd = waitForMore(stretch);
    output.setMuted(false);
    EXPECT_FALSE(output.muted());
    const std::size_t heardFrom = waitForMore(stretch / 2);  // buffers filled while muted drain first
    const std::size_t heardEnd = waitForMore(stretch);
    output.shutdown();

    std::ifstream in(file, std::ios::binary);
    std::vector<std::int16_t> written(samplesWritten());
    in.read(reinterpret_cast<char*>(written.data()), static_cast<std::streamsize>(written.size() * sizeof(std::int16_t)));
    ASSERT_GE(written.size(), heardEnd);
    const auto loudest = [&](std::size_t from, std::size_t to) {
        int peak = 0;
        for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(static_cast<int>(written[i])));
        return peak;
    };
    EXPECT_EQ(loudest(0, mutedEnd), 0) << "sound while muted";
    EXPECT_GT(loudest(heardFrom, heardEnd), 5000) << "silence after unmuting";
}

TEST_F(AudioTest, WithoutAnAudioDriverPlayDoesNothing) {
    const auto track = makeTrack(1, 22050, 0.1);

    // Before start there is nothing to play on, and nothing to say.
    AudioOutput neverStarted;
    testing::internal::CaptureStderr();
    neverStarted.play(track, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    AudioOutput output;
    EXPECT_FALSE(output.start());
    EXPECT_FALSE(output.start());  // asking again changes nothing
    testing::internal::CaptureStderr();
    output.play(track, true);
    output.play(nullptr, false);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("coderain: no audio output: ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "one line, for the one track played:\n" << said;
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "no audio subsystem, so no device, was left running";
    output.shutdown();
    output.shutdown();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// A play stores its channel before it opens the device: when storing fails,
// no device is left open (the disk driver makes its file on opening) or
// playing from a channel that is already freed (ASan's report), and the next
// play works.
TEST_F(AudioTest, APlayThatRunsOutOfMemoryLeavesNoDeviceBehind) {
    const auto track = makeTrack(1, 22050, 0.1);
    const fs::path file = dir / "output.raw";
    const DiskDriver disk(file);

    AudioOutput output;
    ASSERT_TRUE(output.start());
    {
        const FailingAllocation failing(1);  // the channel itself, then the list's room for it
        EXPECT_THROW(output.play(track, true), std::bad_alloc);
    }
    // Time for a device, had one been left running, to call back a few times.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(file));

    output.play(track, true);
    EXPECT_TRUE(fs::exists(file));
    output.shutdown();
}

struct MissingOutput {
    const char* name;
    const char* driver;
    const char* variable;  // set to a path inside the test's folder that does not exist
};

void PrintTo(const MissingOutput& missing, std::ostream* out) { *out << missing.name; }

class AudioMissingOutputTest : public AudioTest, public ::testing::WithParamInterface<MissingOutput> {};

// Whether the driver itself fails to come up or only its device does, the
// user hears nothing and reads the same single line.
TEST_P(AudioMissingOutputTest, PlaysNothingAndSaysSoInOneLine) {
    const MissingOutput& m = GetParam();
    const auto track = makeTrack(1, 22050, 0.1);
    ScopedEnv driver("SDL_AUDIODRIVER", m.driver);
    ScopedEnv nowhere(m.variable, (dir / "missing" / "nothing-here").string());

    AudioOutput output;
    testing::internal::CaptureStderr();
    output.start();
    output.play(track, true);
    output.shutdown();
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(said.starts_with("coderain: no audio output: ")) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(said.ends_with('\n')) << said;
    EXPECT_FALSE(fs::exists(dir / "missing")) << said;
}

INSTANTIATE_TEST_SUITE_P(
    NoSound, AudioMissingOutputTest,
    ::testing::Values(MissingOutput{"DiskDriverWithoutItsFolder", "disk", "SDL_DISKAUDIOFILE"},
                      // An explicit server address keeps libpulse from finding or
                      // spawning any real server on the machine.
                      MissingOutput{"PulseAudioWithoutAServer", "pulseaudio", "PULSE_SERVER"},
                      MissingOutput{"NoSuchDriver", "no-such-driver", "SDL_DISKAUDIOFILE"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
