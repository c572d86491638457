// make_fuzz_seeds <folder>
//
// Writes the track decoder's fuzzing seeds: small real Ogg Vorbis tracks of
// every shape the decoder handles (mono and stereo, common and odd rates,
// chained files whose links keep or change the format, and a format it
// refuses), so that mutations start from streams that reach deep into it.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "ogg_pages.h"
#include "ogg_writer.h"

namespace {

namespace fs = std::filesystem;

struct Shape {
    int channels;
    int sampleRate;
    double seconds;
};

// A rising tone per channel: changing content keeps the encoder from
// collapsing the blocks into repeats.
std::vector<std::int16_t> sweep(Shape shape) {
    const auto frames = static_cast<std::size_t>(shape.seconds * shape.sampleRate);
    std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(shape.channels));
    double phase = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        phase += 2 * std::numbers::pi * (200.0 + 2000.0 * static_cast<double>(i) / static_cast<double>(frames)) /
                 shape.sampleRate;
        for (int ch = 0; ch < shape.channels; ++ch)
            samples[i * shape.channels + ch] = static_cast<std::int16_t>(9000 * std::sin(phase * (ch + 1)));
    }
    return samples;
}

std::string encode(const fs::path& path, Shape shape) {
    const std::string error = oggwriter::writeOggVorbis(path.string(), sweep(shape), shape.channels,
                                                         shape.sampleRate, 0.0f);
    if (!error.empty()) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.c_str());
        std::exit(1);
    }
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argc > 0 ? argv[0] : "make_fuzz_seeds");
        return 2;
    }
    const fs::path folder = argv[1];
    fs::create_directories(folder);

    const struct {
        const char* name;
        Shape shape;
    } singles[] = {
        {"mono-22050.ogg", {1, 22050, 0.3}},
        {"stereo-44100.ogg", {2, 44100, 0.3}},
        {"stereo-8000.ogg", {2, 8000, 0.5}},
        {"mono-96000.ogg", {1, 96000, 0.1}},
        {"mono-11025-tiny.ogg", {1, 11025, 0.01}},
        {"three-channels.ogg", {3, 22050, 0.1}},
    };
    for (const auto& single : singles) encode(folder / single.name, single.shape);

    const std::string first = encode(folder / "chain-first.ogg", {2, 44100, 0.15});
    const std::string same = encode(folder / "chain-same.ogg", {2, 44100, 0.1});
    const std::string other = encode(folder / "chain-other.ogg", {1, 22050, 0.1});
    std::ofstream(folder / "chain-same.ogg", std::ios::binary) << first << oggwriter::withSerial(same, 0x5ec0d);
    std::ofstream(folder / "chain-other.ogg", std::ios::binary) << first << oggwriter::withSerial(other, 0x5ec0d);
    fs::remove(folder / "chain-first.ogg");
    return 0;
}
