#include "platform/track.h"

// The header's stock callbacks are unused static objects in every file that
// includes it; ours below own nothing and never close the file.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace platform {
namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

std::size_t readFile(void* buffer, std::size_t size, std::size_t count, void* file) {
    return std::fread(buffer, size, count, static_cast<std::FILE*>(file));
}

int seekFile(void* file, ogg_int64_t offset, int whence) {
    return fseeko(static_cast<std::FILE*>(file), static_cast<off_t>(offset), whence);
}

long tellFile(void* file) {
    return static_cast<long>(ftello(static_cast<std::FILE*>(file)));
}

// The file stays ours: it is closed by its FilePtr, not by ov_clear.
constexpr ov_callbacks fileCallbacks{readFile, seekFile, nullptr, tellFile};

const char* openFailure(int code) {
    switch (code) {
    case OV_ENOTVORBIS: return "not an Ogg Vorbis stream";
    case OV_EREAD: return "read error";
    case OV_EVERSION: return "unsupported Vorbis version";
    case OV_EBADHEADER: return "damaged Vorbis header";
    default: return "undecodable Ogg Vorbis stream";
    }
}

std::string limitReason(std::size_t maxSamples, int channels, long rate) {
    const double seconds = static_cast<double>(maxSamples) / channels / static_cast<double>(rate);
    char text[64];
    if (seconds >= 120)
        std::snprintf(text, sizeof text, "longer than the %d-minute limit", static_cast<int>(seconds / 60));
    else
        std::snprintf(text, sizeof text, "longer than the %.1f-second limit", seconds);
    return text;
}

struct VorbisFile {
    OggVorbis_File file{};
    ~VorbisFile() { ov_clear(&file); }
};

}  // namespace

bool decodeTrack(const char* path, Track& track, std::string& reason) {
    return decodeTrack(path, track, reason, maxTrackSamples);
}

bool decodeTrack(const char* path, Track& track, std::string& reason, std::size_t maxSamples) {
    track = Track{};

    FilePtr file(std::fopen(path, "rb"), std::fclose);
    if (!file) {
        reason = errno == ENOENT ? "file not found" : std::string("cannot open: ") + std::strerror(errno);
        return false;
    }

    VorbisFile vorbis;
    if (const int code = ov_open_callbacks(file.get(), &vorbis.file, nullptr, 0, fileCallbacks); code != 0) {
        // The failed open has cleared the decoder itself; ~VorbisFile clears it
        // once more, which is harmless on a cleared one.
        reason = openFailure(code);
        return false;
    }

    // Copied, not pointed to: the decoder may reuse its info for later links.
    const vorbis_info* opened = ov_info(&vorbis.file, -1);
    if (opened == nullptr) {
        reason = "undecodable Ogg Vorbis stream";
        return false;
    }
    const int channels = opened->channels;
    const long rate = opened->rate;
    if (channels != 1 && channels != 2) {
        reason = std::to_string(channels) + " channels (only mono and stereo play)";
        return false;
    }

    std::vector<std::int16_t> samples;
    // The announced length only sizes the first allocation, and never past the
    // limit: a small damaged file can announce anything.
    if (const ogg_int64_t announced = ov_pcm_total(&vorbis.file, -1); announced > 0) {
        const auto wanted = static_cast<std::size_t>(announced) * static_cast<std::size_t>(channels);
        samples.reserve(std::min(wanted, maxSamples));
    }

    constexpr int bigEndian = std::endian::native == std::endian::big ? 1 : 0;
    constexpr int bytesPerSample = 2;
    constexpr int isSigned = 1;
    std::int16_t chunk[4096];
    for (;;) {
        int link = 0;
        const long got = ov_read(&vorbis.file, reinterpret_cast<char*>(chunk), sizeof chunk, bigEndian,
                                 bytesPerSample, isSigned, &link);
        if (got == 0) break;  // end of the data, announced or not
        if (got == OV_HOLE) continue;  // a gap in the stream: play on after it
        if (got < 0) break;  // a broken link or worse: keep what came before it

        const vorbis_info* format = ov_info(&vorbis.file, link);
        if (format == nullptr || format->channels != channels || format->rate != rate) break;

        const auto count = static_cast<std::size_t>(got) / sizeof(std::int16_t);
        if (count > maxSamples - samples.size()) {
            reason = limitReason(maxSamples, channels, rate);
            return false;
        }
        samples.insert(samples.end(), chunk, chunk + count);
    }

    if (samples.empty()) {
        reason = "no audio in the stream";
        return false;
    }
    // A stream cut short leaves the first allocation larger than the data.
    if (samples.capacity() > samples.size()) samples.shrink_to_fit();

    track.channels = channels;
    track.sampleRate = static_cast<int>(rate);
    track.samples = std::move(samples);
    return true;
}

}  // namespace platform
