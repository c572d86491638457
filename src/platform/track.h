#pragma once

// Decoding of an Ogg Vorbis track, whole, into 16-bit PCM in memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Track {
    int channels = 0;    // 1 or 2
    int sampleRate = 0;  // frames per second
    std::vector<std::int16_t> samples;  // interleaved, native byte order
};

// The most PCM a track may decode to: 256 MiB, about 25 minutes of 44.1 kHz
// stereo. The whole track lives in memory for the whole run, so a damaged or
// hostile file that announces (or really holds) hours of audio must be turned
// away instead of taking the machine's memory; no music of ours comes near it.
inline constexpr std::size_t maxTrackSamples = (std::size_t{256} << 20) / sizeof(std::int16_t);

// Decodes the whole file at path. On failure returns false, leaves track
// empty and sets reason to a short human-readable explanation (no path, no
// trailing newline).
//
// A file cut short plays what it holds. Of a chained file, the links that keep
// the first link's channel count and rate are decoded in order; decoding stops
// at the first link that changes either, since one output plays one format.
bool decodeTrack(const char* path, Track& track, std::string& reason);

// The same with the limit given in interleaved samples, so that tests can
// reach it without hundreds of megabytes.
bool decodeTrack(const char* path, Track& track, std::string& reason, std::size_t maxSamples);

}  // namespace platform
