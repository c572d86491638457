// The track decoder against arbitrary bytes, as libFuzzer's entry point. Each
// input goes through the real path, a file on disk, and is decoded twice, in
// one pass and split in parts; either way the decoder must keep its promises,
// and the two must agree. A broken promise aborts with what was broken.

#include "platform/track.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Small enough that an input announcing or holding hours of audio costs
// little memory, large enough for every seed.
constexpr std::size_t sampleLimit = std::size_t{1} << 20;

void broken(const char* promise) {
    std::fprintf(stderr, "decode_track_fuzz: %s\n", promise);
    std::abort();
}

// One file for the whole run, rewritten for every input and removed at exit.
const std::string& inputPath() {
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "coderain-fuzz-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0) broken("cannot make a temporary file");
        close(fd);
        return pattern;
    }();
    static const int removal = std::atexit([] { std::remove(path.c_str()); });
    (void)removal;
    return path;
}

void checkPromises(bool decoded, const platform::Track& track, const std::string& reason) {
    if (decoded) {
        if (track.channels != 1 && track.channels != 2) broken("decoded a track of neither 1 nor 2 channels");
        if (track.sampleRate <= 0 || track.sampleRate > platform::maxTrackSampleRate)
            broken("decoded a track at a rate out of range");
        if (track.samples.empty()) broken("decoded a track with no samples");
        if (track.samples.size() % static_cast<std::size_t>(track.channels) != 0)
            broken("decoded a track that ends inside a frame");
        if (track.samples.size() > sampleLimit) broken("decoded a track past the limit");
    } else {
        if (track.channels != 0 || track.sampleRate != 0 || !track.samples.empty())
            broken("a failed decode left a track behind");
        if (reason.empty()) broken("a failed decode gave no reason");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = inputPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        broken("cannot write the input to its file");

    platform::Track onePass;
    std::string onePassReason;
    const bool onePassDecoded = platform::decodeTrack(path.c_str(), onePass, onePassReason,
                                                      {.maxSamples = sampleLimit, .parts = 1});
    checkPromises(onePassDecoded, onePass, onePassReason);

    platform::Track split;
    std::string splitReason;
    const bool splitDecoded = platform::decodeTrack(path.c_str(), split, splitReason,
                                                    {.maxSamples = sampleLimit, .parts = 2});
    checkPromises(splitDecoded, split, splitReason);

    if (splitDecoded != onePassDecoded || split.channels != onePass.channels ||
        split.sampleRate != onePass.sampleRate || split.samples != onePass.samples ||
        (!splitDecoded && splitReason != onePassReason))
        broken("the split decode differs from the decode in one pass");
    return 0;
}
