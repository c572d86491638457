#pragma once

// Decoding of an Ogg Vorbis track, whole, into 16-bit PCM in memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// Makes a vector's new elements without setting them (resize leaves them as
// they come), where a plain vector would zero them first. The decoder writes
// every sample of a track itself, from several threads at once; zeroing the
// 13 MB first would be a pass of page faults on one core before any decoding,
// 12-34 ms at start-up under this hypervisor.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

    template <class U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// Interleaved, native byte order.
using Samples = std::vector<std::int16_t, UninitialisedAllocator<std::int16_t>>;

struct Track {
    int channels = 0;    // 1 or 2
    int sampleRate = 0;  // frames per second
    Samples samples;
};

// The most PCM a track may decode to: 256 MiB, about 25 minutes of 44.1 kHz
// stereo. The whole track lives in memory for the whole run, so a damaged or
// hostile file that announces (or really holds) hours of audio must be turned
// away instead of taking the machine's memory; no music of ours comes near it.
inline constexpr std::size_t maxTrackSamples = (std::size_t{256} << 20) / sizeof(std::int16_t);

// The fastest rate a track may have. Vorbis allows rates up to 2^32 - 1 Hz but
// the audio output takes an int, and no sound hardware runs faster than this.
inline constexpr long maxTrackSampleRate = 768000;

struct DecodeOptions {
    // The limit in interleaved samples.
    std::size_t maxSamples = maxTrackSamples;
    // How many parts to decode at once: 0 picks them from the track's length
    // and the machine's cores; any other number is taken as it is (tests use
    // it to split short tracks). A track that cannot be split safely is
    // decoded in one pass whatever this says.
    unsigned parts = 0;
    // When set, receives the number of parts that made the track: 1 for a
    // single pass, including one that followed a split that failed.
    unsigned* partsUsed = nullptr;
};

// Decodes the whole file at path. On failure returns false, leaves track
// empty and sets reason to a short human-readable explanation (no path, no
// trailing newline). Never throws; running out of memory is a failure like
// the others. Safe to call from any thread.
//
// A file cut short plays what it holds. Of a chained file, the links that keep
// the first link's channel count and rate are decoded in order; decoding stops
// at the first link that changes either, since one output plays one format.
//
// A long track is decoded in parts on several cores at once, each part from
// its own opening of the file; the result is the same, byte for byte, as a
// decode in one pass, which is used whenever a part meets anything unexpected.
bool decodeTrack(const char* path, Track& track, std::string& reason);
bool decodeTrack(const char* path, Track& track, std::string& reason, const DecodeOptions& options);

// The same with the limit given in interleaved samples, so that tests can
// reach it without hundreds of megabytes.
bool decodeTrack(const char* path, Track& track, std::string& reason, std::size_t maxSamples);

}  // namespace platform
