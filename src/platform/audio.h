#pragma once

// Audio output over SDL: each play opens a channel of its own that streams a
// decoded track, looping sample-exactly when asked to.

#include <memory>
#include <vector>

#include "platform/track.h"

namespace platform {

class AudioOutput {
public:
    AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    ~AudioOutput();

    // Brings up SDL's audio subsystem; idempotent. Without a usable device it
    // returns false and later plays do nothing.
    bool start();
    // Starts the track from its first sample on a new channel, at full volume.
    void play(std::shared_ptr<const Track> track, bool loop);
    // Closes every channel and shuts the audio subsystem down.
    void shutdown();

private:
    struct Channel;
    bool started_ = false;
    bool available_ = false;
    std::vector<std::unique_ptr<Channel>> channels_;
};

}  // namespace platform
