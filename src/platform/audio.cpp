#include "platform/audio.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/sound_library_messages.h"

namespace platform {
namespace {

// About 50 ms of sound per callback, rounded down to a power of two: 2048
// frames at 44.1 or 48 kHz, 1024 at 22.05 kHz. The music starts once and is
// never steered, so a short buffer buys nothing, while a roomy one rides out a
// busy machine without dropouts.
Uint16 bufferFrames(int sampleRate) {
    return static_cast<Uint16>(std::bit_floor(static_cast<unsigned>(std::clamp(sampleRate / 20, 256, 8192))));
}

// Fills out with the track from position on, wrapping to the first sample
// when looping (so the seam has neither a gap nor a repeated sample) and
// padding with silence after the end otherwise.
void copyFromTrack(const Track& track, bool loop, std::size_t& position, std::int16_t* out, std::size_t count) {
    const std::size_t total = track.samples.size();
    while (count > 0) {
        if (position == total) {
            if (!loop) {
                std::fill_n(out, count, std::int16_t{0});
                return;
            }
            position = 0;
        }
        const std::size_t run = std::min(count, total - position);
        std::copy_n(track.samples.data() + position, run, out);
        position += run;
        out += run;
        count -= run;
    }
}

// The one line for every way of ending up without sound: no driver, no
// server behind it, or a device that will not open.
void reportNoOutput(const char* reason) {
    std::fprintf(stderr, "coderain: no audio output: %s\n", reason);
}

}  // namespace

struct AudioOutput::Channel {
    std::shared_ptr<const Track> track;  // shared with the caller, never changed
    bool loop = false;
    std::size_t position = 0;  // next sample to play; the audio thread's alone once playing
    const std::atomic<bool>* muted = nullptr;
    SDL_AudioDeviceID device = 0;
};

AudioOutput::AudioOutput() = default;
AudioOutput::~AudioOutput() { shutdown(); }

bool AudioOutput::start() {
    if (started_) return available_;
    started_ = true;
    // Without sound, the one line of reportNoOutput is all the user reads.
    if (!soundLibraryMessagesWanted()) silenceSoundLibraries();
    available_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // SDL's message would be overwritten by later calls before a play needs it.
    if (!available_) unavailableReason_ = SDL_GetError();
    return available_;
}

void AudioOutput::play(std::shared_ptr<const Track> track, bool loop) {
    if (!started_ || !track || track->samples.empty()) return;
    if (!available_) {
        reportNoOutput(unavailableReason_.c_str());
        return;
    }

    // Stored before the device exists, so that the device only ever runs with
    // its channel owned here, and a failure to store opens nothing.
    channels_.push_back(std::make_unique<Channel>());
    Channel& channel = *channels_.back();
    channel.track = std::move(track);
    channel.loop = loop;
    channel.muted = &muted_;
    const Track& playing = *channel.track;

    SDL_AudioSpec wanted{};
    wanted.freq = playing.sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(playing.channels);
    wanted.samples = bufferFrames(playing.sampleRate);
    wanted.userdata = &channel;
    // A lambda in a member function may name the private Channel.
    wanted.callback = [](void* userdata, Uint8* stream, int length) {
        auto& ch = *static_cast<Channel*>(userdata);
        copyFromTrack(*ch.track, ch.loop, ch.position, reinterpret_cast<std::int16_t*>(stream),
                      static_cast<std::size_t>(length) / sizeof(std::int16_t));
        if (ch.muted->load(std::memory_order_relaxed)) std::memset(stream, 0, static_cast<std::size_t>(length));
    };

    // No allowed changes: the device takes the track's own rate and layout, and
    // SDL converts for the hardware when it has to. A mono track stays mono and
    // SDL sends it to both speakers.
    SDL_AudioSpec obtained{};
    channel.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (channel.device == 0) {
        reportNoOutput(SDL_GetError());
        channels_.pop_back();
        return;
    }
    SDL_PauseAudioDevice(channel.device, 0);
}

void AudioOutput::shutdown() {
    // Closing waits for the device's thread, so no callback can still be
    // reading a channel when it is freed below.
    for (const auto& channel : channels_) SDL_CloseAudioDevice(channel->device);
    channels_.clear();
    if (available_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    started_ = false;
    available_ = false;
    unavailableReason_.clear();
}

}  // namespace platform
