#include "platform/track.h"

// The header's stock callbacks are unused static objects in every file that
// includes it; ours below own nothing and never close the file.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#endif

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

constexpr int bigEndian = std::endian::native == std::endian::big ? 1 : 0;
constexpr int bytesPerSample = 2;
constexpr int isSigned = 1;
constexpr int chunkSamples = 4096;

// A part of a split decode holds at least this much audio: its own open and
// seek cost about a millisecond here, half a second's decoding, which should
// stay small next to what the part saves.
constexpr int minSecondsPerPart = 4;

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

struct Format {
    int channels = 0;
    long rate = 0;
};

bool sameFormat(const vorbis_info* info, Format format) {
    return info != nullptr && info->channels == format.channels && info->rate == format.rate;
}

// One opening of the file. Declared in this order so that the decoder is
// cleared before its file is closed.
struct OpenTrack {
    FilePtr file{nullptr, std::fclose};
    OggVorbis_File vorbis{};
    bool opened = false;
    ~OpenTrack() {
        if (opened) ov_clear(&vorbis);
    }
};

// Opens path for decoding; returns an empty string or the reason it cannot.
std::string openTrack(const char* path, OpenTrack& track) {
    track.file.reset(std::fopen(path, "rb"));
    if (!track.file)
        return errno == ENOENT ? "file not found" : std::string("cannot open: ") + std::strerror(errno);
    // A failed open clears the decoder itself.
    if (const int code = ov_open_callbacks(track.file.get(), &track.vorbis, nullptr, 0, fileCallbacks); code != 0)
        return openFailure(code);
    track.opened = true;
    return {};
}

// The frames the headers promise for the leading links that keep the first
// link's format; 0 when the stream cannot tell (it cannot seek, or a link
// has no length).
std::int64_t announcedFrames(OggVorbis_File& vorbis, Format format) {
    if (!ov_seekable(&vorbis)) return 0;
    std::int64_t frames = 0;
    for (long link = 0; link < ov_streams(&vorbis); ++link) {
        if (!sameFormat(ov_info(&vorbis, static_cast<int>(link)), format)) break;
        const ogg_int64_t length = ov_pcm_total(&vorbis, static_cast<int>(link));
        if (length <= 0) return 0;
        frames += length;
    }
    return frames;
}

// Makes room for `count` samples. A decoded track is thousands of 4 KiB
// pages, and under a hypervisor each first touch of one costs tens of
// microseconds, tens of milliseconds in all at start-up; where the kernel
// hands out 2 MiB pages on request, the buffer asks for them.
void reserveSamples(Samples& samples, std::size_t count) {
    samples.reserve(count);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(samples.data());
    const std::uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = (start + count * sizeof(std::int16_t)) & ~(hugePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);  // only advice
#endif
}

// Decodes from the start to the end of the leading links of the same format,
// in one pass; the reference for what a track holds.
bool decodeInOnePass(OpenTrack& open, Format format, std::int64_t announced, std::size_t maxSamples,
                     Samples& samples, std::string& reason) {
    OggVorbis_File& vorbis = open.vorbis;
    // The open leaves a first link that fits on one page already read past,
    // so that the first chunk would come from the second link. A seek to the
    // first byte, unlike one to the first sample, still works on streams
    // damaged further on; should it fail all the same, what can be read from
    // where it stopped still plays.
    if (ov_seekable(&vorbis)) ov_raw_seek(&vorbis, 0);

    // The announced length only sizes the first allocation, and never past the
    // limit: a small damaged file can announce anything.
    if (announced > 0)
        reserveSamples(samples, std::min(static_cast<std::size_t>(announced) * static_cast<std::size_t>(format.channels),
                                         maxSamples));

    std::int16_t chunk[chunkSamples];
    for (;;) {
        int link = 0;
        const long got = ov_read(&vorbis, reinterpret_cast<char*>(chunk), sizeof chunk, bigEndian,
                                 bytesPerSample, isSigned, &link);
        if (got == 0) break;  // end of the data, announced or not
        if (got == OV_HOLE) continue;  // a gap in the stream: play on after it
        if (got < 0) break;  // a broken link or worse: keep what came before it
        if (!sameFormat(ov_info(&vorbis, link), format)) break;

        const auto count = static_cast<std::size_t>(got) / sizeof(std::int16_t);
        if (count > maxSamples - samples.size()) {
            reason = limitReason(maxSamples, format.channels, format.rate);
            return false;
        }
        samples.insert(samples.end(), chunk, chunk + count);
    }

    if (samples.empty()) {
        reason = "no audio in the stream";
        return false;
    }
    // A stream cut short leaves the first allocation larger than the data.
    // (libstdc++ keeps the larger block when the smaller one cannot be had.)
    if (samples.capacity() > samples.size()) samples.shrink_to_fit();
    return true;
}

// Decodes frames [first, first + count) into out, through an opening used by
// no other thread. Succeeds only when the range reads straight through, as the
// pass in one go would read it; the last part also checks that such a pass
// would stop where it stops.
bool decodePart(OggVorbis_File& vorbis, Format format, std::int64_t first, std::int64_t count, bool last,
                std::int16_t* out) {
    // The first part starts as the pass in one go does.
    if ((first == 0 ? ov_raw_seek(&vorbis, 0) : ov_pcm_seek(&vorbis, first)) != 0) return false;

    const auto frameBytes = static_cast<std::size_t>(format.channels) * sizeof(std::int16_t);
    auto* bytes = reinterpret_cast<char*>(out);
    auto left = static_cast<std::size_t>(count) * frameBytes;
    while (left > 0) {
        int link = 0;
        const int wanted = static_cast<int>(std::min<std::size_t>(left, chunkSamples * sizeof(std::int16_t)));
        const long got = ov_read(&vorbis, bytes, wanted, bigEndian, bytesPerSample, isSigned, &link);
        if (got <= 0 || static_cast<std::size_t>(got) % frameBytes != 0) return false;
        if (!sameFormat(ov_info(&vorbis, link), format)) return false;
        bytes += got;
        left -= static_cast<std::size_t>(got);
    }
    // A gap skipped inside the range shows as a position past its end.
    if (ov_pcm_tell(&vorbis) != first + count) return false;
    if (!last) return true;

    std::int16_t chunk[chunkSamples];
    int link = 0;
    const long got = ov_read(&vorbis, reinterpret_cast<char*>(chunk), sizeof chunk, bigEndian,
                             bytesPerSample, isSigned, &link);
    if (got == OV_HOLE) return false;
    return got <= 0 || !sameFormat(ov_info(&vorbis, link), format);
}

// Decodes frames [0, frames) in parts at once, each on its own thread but the
// first, which runs on this one through `opened`; the others open the file
// for themselves. False when any part failed; then samples holds nothing of
// use.
bool decodeInParts(const char* path, OggVorbis_File& opened, Format format, std::int64_t frames, unsigned parts,
                   Samples& samples) {
    reserveSamples(samples, static_cast<std::size_t>(frames) * static_cast<std::size_t>(format.channels));
    // Not zeroed: each part's thread is the first to touch its own pages, so
    // the page faults are shared out among the parts too.
    samples.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(format.channels));
    std::vector<char> succeeded(parts, 0);
    auto run = [&](unsigned part) {
        // Whatever a part meets (an allocation that fails while it reports
        // why its file will not open, say) fails that part alone: thrown out
        // of its thread, it would end the process.
        try {
            OpenTrack own;
            if (part > 0 && !openTrack(path, own).empty()) return;
            const std::int64_t first = frames * part / parts;
            const std::int64_t end = frames * (part + 1) / parts;
            succeeded[part] = decodePart(part > 0 ? own.vorbis : opened, format, first, end - first,
                                         part + 1 == parts,
                                         samples.data() + static_cast<std::size_t>(first) * format.channels);
        } catch (...) {
            // The part stays failed, and the one pass takes over.
        }
    };
    try {
        std::vector<std::jthread> threads;
        threads.reserve(parts - 1);
        for (unsigned part = 1; part < parts; ++part) threads.emplace_back(run, part);
        run(0);
    } catch (const std::system_error&) {
        return false;  // no thread to be had: the started ones were joined on the way out
    }
    return std::all_of(succeeded.begin(), succeeded.end(), [](char ok) { return ok != 0; });
}

unsigned partsFor(const DecodeOptions& options, Format format, std::int64_t frames) {
    if (frames <= 0) return 1;
    std::int64_t parts = options.parts;
    if (parts == 0) {
        const std::int64_t worthIt = frames / (std::int64_t{minSecondsPerPart} * format.rate);
        parts = std::min<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()), worthIt);
    }
    return static_cast<unsigned>(std::clamp<std::int64_t>(parts, 1, frames));
}

bool decode(const char* path, Track& track, std::string& reason, const DecodeOptions& options) {
    OpenTrack open;
    if (reason = openTrack(path, open); !reason.empty()) return false;

    const vorbis_info* opened = ov_info(&open.vorbis, -1);
    if (opened == nullptr) {
        reason = "undecodable Ogg Vorbis stream";
        return false;
    }
    // Copied, not pointed to: the decoder may reuse its info for later links.
    const Format format{opened->channels, opened->rate};
    if (format.channels != 1 && format.channels != 2) {
        reason = std::to_string(format.channels) + " channels (only mono and stereo play)";
        return false;
    }
    if (format.rate > maxTrackSampleRate) {
        reason = std::to_string(format.rate) + " Hz (only rates up to " + std::to_string(maxTrackSampleRate) +
                 " Hz play)";
        return false;
    }

    const std::int64_t announced = announcedFrames(open.vorbis, format);
    Samples samples;
    unsigned parts = 1;
    if (announced > 0 &&
        static_cast<std::uint64_t>(announced) <= options.maxSamples / static_cast<std::size_t>(format.channels))
        parts = partsFor(options, format, announced);
    if (parts > 1 && !decodeInParts(path, open.vorbis, format, announced, parts, samples)) {
        Samples().swap(samples);
        parts = 1;
    }
    if (parts == 1 && !decodeInOnePass(open, format, announced, options.maxSamples, samples, reason))
        return false;

    if (options.partsUsed != nullptr) *options.partsUsed = parts;
    track.channels = format.channels;
    track.sampleRate = static_cast<int>(format.rate);
    track.samples = std::move(samples);
    return true;
}

}  // namespace

bool decodeTrack(const char* path, Track& track, std::string& reason) {
    return decodeTrack(path, track, reason, DecodeOptions{});
}

bool decodeTrack(const char* path, Track& track, std::string& reason, std::size_t maxSamples) {
    return decodeTrack(path, track, reason, DecodeOptions{.maxSamples = maxSamples});
}

bool decodeTrack(const char* path, Track& track, std::string& reason, const DecodeOptions& options) {
    track = Track{};
    try {
        if (decode(path, track, reason, options)) return true;
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
    } catch (const std::exception& failure) {
        reason = failure.what();
    }
    track = Track{};
    return false;
}

}  // namespace platform
