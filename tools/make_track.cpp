// make_track <output.ogg>
//
// Synthesizes the demo's soundtrack, "Glowcascade", and writes it as Ogg
// Vorbis. The result is the same, byte for byte, on every run: the noise is
// seeded, the encoder's stream serial is fixed, and nothing reads the clock.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "glowcascade.h"
#include "ogg_writer.h"

namespace {

// A little under full scale, so the encoder's small overshoots around sharp
// transients stay below -1 dBFS after decoding.
constexpr double targetPeakDbfs = -1.5;
constexpr float encoderQuality = 0.45f;
constexpr int channels = 2;

float peakOf(const synth::LoopBuffer& loop) {
    float peak = 0.0f;
    for (std::size_t i = 0; i < loop.left.size(); ++i)
        peak = std::max({peak, std::fabs(loop.left[i]), std::fabs(loop.right[i])});
    return peak;
}

// Scales the loop so its loudest sample sits exactly at the target peak and
// interleaves it as 16-bit samples.
std::vector<std::int16_t> toPcm(const synth::LoopBuffer& loop, float peak) {
    const double gain = std::pow(10.0, targetPeakDbfs / 20.0) * 32767.0 / peak;
    std::vector<std::int16_t> pcm;
    pcm.reserve(loop.left.size() * channels);
    auto quantize = [gain](float sample) {
        const double scaled = std::clamp(std::round(sample * gain), -32768.0, 32767.0);
        return static_cast<std::int16_t>(scaled);
    };
    for (std::size_t i = 0; i < loop.left.size(); ++i) {
        pcm.push_back(quantize(loop.left[i]));
        pcm.push_back(quantize(loop.right[i]));
    }
    return pcm;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.ogg>\n", argc > 0 ? argv[0] : "make_track");
        return 2;
    }
    const synth::LoopBuffer loop = glowcascade::renderLoop();
    const float peak = peakOf(loop);
    if (!(peak > 0.0f) || !std::isfinite(peak)) {
        std::fprintf(stderr, "make_track: the rendered track is silent or not finite\n");
        return 1;
    }
    const std::string error =
        oggwriter::writeOggVorbis(argv[1], toPcm(loop, peak), channels, synth::sampleRate, encoderQuality);
    if (!error.empty()) {
        std::fprintf(stderr, "make_track: %s\n", error.c_str());
        return 1;
    }
    std::printf("make_track: wrote %s (%.2f s, %d bars at %d BPM)\n", argv[1],
                static_cast<double>(loop.frames()) / synth::sampleRate, glowcascade::barCount,
                glowcascade::beatsPerMinute);
    return 0;
}
