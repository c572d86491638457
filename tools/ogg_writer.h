#pragma once

// Encodes interleaved 16-bit PCM as an Ogg Vorbis file with libvorbisenc. The
// output is deterministic: same samples and settings give the same bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace oggwriter {

// quality is libvorbisenc's VBR quality, -0.1..1.0. Returns an empty string on
// success, else the reason for the failure.
std::string writeOggVorbis(const std::string& path, const std::vector<std::int16_t>& interleaved,
                           int channels, int sampleRate, float quality);

}  // namespace oggwriter
