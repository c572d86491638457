#pragma once

// Audio output over SDL: each play opens a channel of its own (an SDL audio
// device at the track's own rate and channel count) that streams a decoded
// track, looping sample-exactly when asked to. The channels play on by
// themselves on SDL's audio threads, also while the window is in the
// background.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/track.h"

namespace platform {

class AudioOutput {
public:
    AudioOutput();  // defined where Channel is complete
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    ~AudioOutput();

    // Brings up SDL's audio subsystem; idempotent. Without a usable audio
    // driver (or the sound server behind it) it returns false.
    bool start();
    // Starts the track from its first sample on a new channel, at full volume.
    // Without an audio driver, or when the channel cannot be opened, says so
    // in one line on stderr and plays nothing. Before start, does nothing.
    void play(std::shared_ptr<const Track> track, bool loop);
    // Silences every channel, or lets them be heard again. A muted channel
    // plays on in silence, so unmuting resumes the music where it has got to.
    void setMuted(bool muted) { muted_.store(muted, std::memory_order_relaxed); }
    bool muted() const { return muted_.load(std::memory_order_relaxed); }

    // Closes every channel and shuts the audio subsystem down; start may
    // bring it up again. The destructor does this too.
    void shutdown();

private:
    struct Channel;
    bool started_ = false;
    bool available_ = false;
    std::string unavailableReason_;  // SDL's reason when start failed
    std::vector<std::unique_ptr<Channel>> channels_;
    std::atomic<bool> muted_ = false;  // read by the channels' audio threads
};

}  // namespace platform
