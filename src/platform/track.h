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

// Decodes the whole file at path. On failure returns false and sets reason to
// a short human-readable explanation (no path, no trailing newline).
bool decodeTrack(const char* path, Track& track, std::string& reason);

}  // namespace platform
