// Decoding of real Ogg Vorbis files, written by the project's own encoder into
// a fresh temporary folder for every test.

#include "platform/track.h"
#include "allocation_limit.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <ogg_pages.h>
#include <ogg_writer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::DecodeOptions;
using platform::Track;

// One cosine per channel, each at its own pitch, so a swapped or mixed-up
// channel shows in the correlation.
std::vector<std::int16_t> tones(int channels, int sampleRate, double seconds) {
    // The frame count is truncated, not rounded: 0.75 s at 22050 Hz is 16537.5 and gives 16537
    // frames, and the decoder must return exactly that many.
    const auto frames = static_cast<std::size_t>(seconds * sampleRate);
    std::vector<std::int16_t> samples(frames * channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch) {
            // Channel 0 gets 440 Hz and channel 1 gets 660 Hz (440 * 3 / 2), at an amplitude of
            // 12000 that stays well inside int16.
            const double pitch = 440.0 * (ch + 2) / 2;
            samples[i * channels + ch] =
                static_cast<std::int16_t>(12000 * std::cos(2 * std::numbers::pi * pitch * i / sampleRate));
        }
    return samples;
}

// Pearson correlation of one channel of two interleaved signals of equal length.
double correlation(std::span<const std::int16_t> a, std::span<const std::int16_t> b, int channels,
                   int channel) {
    // Pearson r is (Σab − ΣaΣb/n) / sqrt((Σaa − (Σa)²/n)(Σbb − (Σb)²/n)). The squares are taken in
    // double, so sums over tens of thousands of squared samples cannot overflow an integer.
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    std::size_t n = 0;
    // Only every channels-th sample, starting at channel, is visited, and n counts frames. b is
    // indexed like a, so b must be at least as long, which the callers assert before correlating.
    for (std::size_t i = channel; i < a.size(); i += channels, ++n) {
        sa += a[i];
        sb += b[i];
        saa += double(a[i]) * a[i];
        sbb += double(b[i]) * b[i];
        sab += double(a[i]) * b[i];
    }
    // This is the covariance times n. The n in the denominator cancels it, so neither term is
    // divided again.
    const double cov = sab - sa * sb / n;
    return cov / std::sqrt((saa - sa * sa / n) * (sbb - sb * sb / n));
}

// A file that cannot be opened gives an empty string, because the iterator starts at end of
// stream.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is flushed and closed at the end of the statement. The file is therefore
// complete, and any old contents are replaced, before the next decode reads it.
void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using oggwriter::joinPages;
using oggwriter::putLittleEndian;

// An Ogg file cut into its pages, each header and body together.
std::vector<std::string> pagesOf(const std::string& bytes) {
    std::vector<std::string> pages = oggwriter::splitPages(bytes);
    std::size_t size = 0;
    // Any bytes that splitPages left out would make the sizes differ. EXPECT rather than ASSERT
    // lets the caller go on with the pages it got.
    for (const std::string& page : pages) size += page.size();
    EXPECT_EQ(size, bytes.size()) << "not a whole number of pages";
    return pages;
}

// The same stream with another rate written into its identification header.
std::string withSampleRate(const std::string& bytes, std::uint32_t rate) {
    auto pages = pagesOf(bytes);
    // An Ogg page header is 27 bytes, followed by a segment table whose length is in byte 26. The
    // first packet therefore starts at 27 plus that count, for example 28 for one segment.
    const std::size_t packet = 27 + static_cast<unsigned char>(pages[0][26]);
    // The offset is 1 + 6 + 4 + 1 = 12 bytes, and the rate is written as a 4-byte little-endian
    // value.
    putLittleEndian(pages[0], packet + 12, rate, 4);  // past type, "vorbis", version and channels
    return joinPages(pages);
}

// Equal samples, or where they first part ways (not thousands of values).
::testing::AssertionResult sameSamples(std::span<const std::int16_t> actual,
                                       std::span<const std::int16_t> expected) {
    // The four-iterator mismatch stops at the shorter end, so a length difference with an equal
    // prefix is caught as well.
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (a == actual.end() && e == expected.end()) return ::testing::AssertionSuccess();
    // When one span is a prefix of the other, the reported index is the shorter length.
    return ::testing::AssertionFailure() << actual.size() << " samples against " << expected.size()
                                         << ", first difference at " << (a - actual.begin());
}

// gtest builds a new fixture for every test, so each test starts with an empty temporary folder, a
// default Track and an empty reason.
class TrackTest : public ::testing::Test {
protected:
    fs::path write(const std::string& name, const std::vector<std::int16_t>& samples, int channels,
                   int sampleRate) {
        const fs::path path = dir / name;
        // The writer returns an empty string on success and error text otherwise. The path is
        // returned anyway, so the following decode reports its own failure.
        EXPECT_EQ(oggwriter::writeOggVorbis(path.string(), samples, channels, sampleRate, 0.4f), "");
        return path;
    }

    TempFolder dir;
    Track track;
    std::string reason;
};

struct Format {
    int channels;
    int sampleRate;
};

// gtest uses this to print the parameter readably in failure messages.
void PrintTo(const Format& format, std::ostream* out) {
    *out << format.channels << " channels at " << format.sampleRate << " Hz";
}

class TrackFormatTest : public TrackTest, public ::testing::WithParamInterface<Format> {};

TEST_P(TrackFormatTest, DecodesWholeTrackWithItsFormatAndSignal) {
    const auto [channels, sampleRate] = GetParam();
    const auto original = tones(channels, sampleRate, 0.75);
    const fs::path path = write("tones.ogg", original, channels, sampleRate);

    // Decoding starts from the fixture's empty Track, and the reason text is only printed when
    // decoding fails.
    ASSERT_TRUE(platform::decodeTrack(path.c_str(), track, reason)) << reason;
    EXPECT_EQ(track.channels, channels);
    EXPECT_EQ(track.sampleRate, sampleRate);
    // The length must match exactly, so no padding beyond the encoded frames may come back.
    ASSERT_EQ(track.samples.size(), original.size());
    // Because the two channels carry different pitches, swapping them would drop the correlation
    // far below 0.98.
    for (int ch = 0; ch < channels; ++ch)
        EXPECT_GT(correlation(original, track.samples, channels, ch), 0.98) << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereo, TrackFormatTest,
                         ::testing::Values(Format{1, 22050}, Format{2, 44100}),
                         [](const auto& info) {
                             // The test names become "1ch22050" and "2ch44100".
                             return std::to_string(info.param.channels) + "ch" +
                                    std::to_string(info.param.sampleRate);
                         });

TEST_F(TrackTest, RefusesWhatItCannotPlayWithAReason) {
    // This is 5000 bytes of one repeated value, so it has no Ogg page structure.
    writeBytes(dir / "garbage.ogg", std::string(5000, '\x5a'));
    writeBytes(dir / "empty.ogg", "");
    write("three.ogg", tones(3, 22050, 0.25), 3, 22050);
    // The mono file is read back so that its identification header can be patched into the two
    // rate cases below.
    const std::string mono = readBytes(write("mono.ogg", tones(1, 22050, 0.25), 1, 22050));
    writeBytes(dir / "too-fast.ogg", withSampleRate(mono, 768001));
    // 0x80000000 is 2147483648, one past the largest signed 32-bit int. The expected reason shows
    // that the rate is reported as unsigned, not as a negative number.
    writeBytes(dir / "past-int.ogg", withSampleRate(mono, 0x80000000u));
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"missing.ogg", "file not found"},
        {"garbage.ogg", "not an Ogg Vorbis stream"},
        {"empty.ogg", "not an Ogg Vorbis stream"},
        {"three.ogg", "3 channels (only mono and stereo play)"},
        {"too-fast.ogg", "768001 Hz (only rates up to 768000 Hz play)"},
        {"past-int.ogg", "2147483648 Hz (only rates up to 768000 Hz play)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The track is pre-filled, so a failure that leaves earlier samples behind shows up as a
        // non-empty track.
        track.samples = {1, 2, 3};  // a failed decode leaves nothing behind
        EXPECT_FALSE(platform::decodeTrack((dir / c.file).c_str(), track, reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_TRUE(track.samples.empty());
    }
}

TEST_F(TrackTest, FileCutShortPlaysTheFirstPart) {
    // Long enough for many pages, so that half the file holds whole ones.
    const fs::path whole = write("whole.ogg", tones(2, 44100, 6.0), 2, 44100);
    Track full;
    ASSERT_TRUE(platform::decodeTrack(whole.c_str(), full, reason)) << reason;
    const std::string bytes = readBytes(whole);
    // Cutting at half the bytes almost surely ends inside a page, so the decoder meets a truncated
    // last page.
    writeBytes(dir / "half.ogg", bytes.substr(0, bytes.size() / 2));

    ASSERT_TRUE(platform::decodeTrack((dir / "half.ogg").c_str(), track, reason)) << reason;
    EXPECT_EQ(track.channels, 2);
    ASSERT_LT(track.samples.size(), full.samples.size());
    // An even count means only whole stereo frames come back, and the std::equal call that follows
    // requires them to be an exact prefix of the full decode.
    EXPECT_EQ(track.samples.size() % 2, 0u);
    EXPECT_TRUE(std::equal(track.samples.begin(), track.samples.end(), full.samples.begin()));
}

TEST_F(TrackTest, LostPagePlaysOnAfterTheGap) {
    const fs::path whole = write("whole.ogg", tones(2, 44100, 6.0), 2, 44100);
    Track full;
    ASSERT_TRUE(platform::decodeTrack(whole.c_str(), full, reason)) << reason;
    auto pages = pagesOf(readBytes(whole));
    // Pages 0 and 1 hold the headers, so erasing index 3 removes an audio page that has audio on
    // both sides of it.
    ASSERT_GE(pages.size(), 6u);  // two of headers, then audio
    pages.erase(pages.begin() + 3);
    writeBytes(dir / "gap.ogg", joinPages(pages));

    ASSERT_TRUE(platform::decodeTrack((dir / "gap.ogg").c_str(), track, reason)) << reason;
    EXPECT_LT(track.samples.size(), full.samples.size());
    // Getting more than half of the full decode shows that decoding went on past the gap instead
    // of stopping at it.
    EXPECT_GT(track.samples.size(), full.samples.size() / 2);
}

TEST_F(TrackTest, LengthLimitRefusesLongerTracksAndIgnoresAnnouncedLength) {
    // Several pages, so that libvorbisfile takes the length from the last one.
    const auto original = tones(2, 44100, 2.0);
    const fs::path path = write("two-seconds.ogg", original, 2, 44100);

    // The fourth argument is a limit in interleaved samples: 2 s of stereo at 44100 Hz is 88200
    // frames, or 176400 samples, which is accepted exactly.
    EXPECT_TRUE(platform::decodeTrack(path.c_str(), track, reason, original.size())) << reason;
    EXPECT_EQ(track.samples.size(), original.size());

    // 176399 samples is just under 2 s of stereo at 44100 Hz, yet the reason shows the limit as
    // 2.0 seconds.
    EXPECT_FALSE(platform::decodeTrack(path.c_str(), track, reason, original.size() - 1));
    EXPECT_EQ(reason, "longer than the 2.0-second limit");
    EXPECT_TRUE(track.samples.empty());

    // The same file announcing 2^40 frames: the claim must not size the
    // memory, and the real data is still what plays.
    auto pages = pagesOf(readBytes(path));
    // The granule position is the 8-byte little-endian field at bytes 6 to 13 of the page header.
    // Claiming 2^40 frames here announces a length far beyond any limit.
    putLittleEndian(pages.back(), 6, std::uint64_t{1} << 40, 8);  // the last page's granule position
    writeBytes(dir / "boastful.ogg", joinPages(pages));
    // The limit is four times the real length but far below the announced one. Success therefore
    // means the decoder sized its memory by the data it actually read.
    ASSERT_TRUE(platform::decodeTrack((dir / "boastful.ogg").c_str(), track, reason, 4 * original.size()))
        << reason;
    EXPECT_GE(track.samples.size(), original.size());
    EXPECT_LT(track.samples.size(), 2 * original.size());
}

TEST_F(TrackTest, RunningOutOfMemoryFailsWithAReasonAndAnEmptyTrack) {
    const fs::path path = write("two-seconds.ogg", tones(2, 44100, 2.0), 2, 44100);
    // Parts 1 and 2 exercise both the one-pass decode and the split decode under the same memory
    // limit.
    for (const unsigned parts : {1u, 2u}) {
        SCOPED_TRACE(std::to_string(parts) + " parts");
        track.samples = {1, 2, 3};
        bool decoded = true;
        {
            // The track's 344 KiB of samples cannot be had; the decoder's
            // small allocations and the test's own still can.
            const AllocationLimit limit(64 << 10);
            decoded = platform::decodeTrack(path.c_str(), track, reason, DecodeOptions{.parts = parts});
        }
        EXPECT_FALSE(decoded);
        EXPECT_EQ(reason, "out of memory");
        EXPECT_TRUE(track.samples.empty());
        // A failed decode must reset the format as well, not just the samples.
        EXPECT_EQ(track.channels, 0);
    }
}

TEST_F(TrackTest, ChainedFilePlaysLinksUntilTheFormatChanges) {
    // libvorbisfile's open reads past a first link whose audio fits on one
    // page; that link must still play whole, and first.
    const struct {
        const char* name;
        double seconds;
    } firsts[] = {{"first link of many pages", 2.0}, {"first link on one page", 0.2}};
    const struct {
        const char* name;
        Format format;
        // When joins is set, the second link's samples are expected to follow the first link's.
        // Otherwise decoding must stop at the end of the first link.
        bool joins;
    } seconds[] = {
        {"same format", {2, 44100}, true},
        {"mono", {1, 44100}, false},
        {"other rate", {2, 22050}, false},
    };
    for (const auto& first : firsts) {
        const fs::path firstPath = write("first.ogg", tones(2, 44100, first.seconds), 2, 44100);
        Track alone;
        ASSERT_TRUE(platform::decodeTrack(firstPath.c_str(), alone, reason)) << reason;
        const std::string head = readBytes(firstPath);
        const std::size_t pages = pagesOf(head).size();
        // This checks that each first link really has the shape its name claims, with three pages
        // exactly for the short one. Otherwise the case would not test what it says.
        ASSERT_EQ(pages == 3, first.seconds < 1) << first.name << ": " << pages << " pages";  // two of headers
        for (const auto& second : seconds) {
            SCOPED_TRACE(std::string(first.name) + ", then " + second.name);
            const auto [channels, rate] = second.format;
            const fs::path secondPath = write("second.ogg", tones(channels, rate, 0.5), channels, rate);
            Track next;
            ASSERT_TRUE(platform::decodeTrack(secondPath.c_str(), next, reason)) << reason;
            // Concatenating two Ogg streams makes a chained file. The second link is first given
            // the serial 0x5ec0d with withSerial.
            writeBytes(dir / "chain.ogg", head + oggwriter::withSerial(readBytes(secondPath), 0x5ec0d));

            ASSERT_TRUE(platform::decodeTrack((dir / "chain.ogg").c_str(), track, reason)) << reason;
            EXPECT_EQ(track.channels, 2);
            // The track keeps the first link's format even when the second link differs.
            EXPECT_EQ(track.sampleRate, 44100);
            auto expected = alone.samples;
            if (second.joins) expected.insert(expected.end(), next.samples.begin(), next.samples.end());
            EXPECT_TRUE(sameSamples(track.samples, expected));
        }
    }
}

TEST_F(TrackTest, SplitDecodeEqualsOnePassByteForByte) {
    write("mono.ogg", tones(1, 22050, 5.3), 1, 22050);
    // 308,744 frames: no count of parts above two divides it evenly.
    write("stereo-uneven.ogg", tones(2, 44100, 7.001), 2, 44100);
    write("stereo-second.ogg", tones(2, 44100, 1.0), 2, 44100);
    // 0.05 s at 44100 Hz is 2205 frames.
    write("stereo-tiny.ogg", tones(2, 44100, 0.05), 2, 44100);

    // Each chain starts with the same 0.2 s one-page link, followed by a 3 s tail that either
    // matches its format or does not.
    const std::string shortLink = readBytes(write("short.ogg", tones(2, 44100, 0.2), 2, 44100));
    auto chainTo = [&](const char* name, int channels, int rate) {
        const fs::path tail = write("tail.ogg", tones(channels, rate, 3.0), channels, rate);
        writeBytes(dir / name, shortLink + oggwriter::withSerial(readBytes(tail), 0x5ec0d));
    };
    chainTo("chain-same.ogg", 2, 44100);
    chainTo("chain-mono.ogg", 1, 44100);

    const std::string whole = readBytes(write("whole.ogg", tones(2, 44100, 6.0), 2, 44100));
    auto pages = pagesOf(whole);
    // As in LostPagePlaysOnAfterTheGap, index 3 is an audio page that has audio on both sides.
    pages.erase(pages.begin() + 3);
    writeBytes(dir / "gap.ogg", joinPages(pages));
    // Two thirds of the bytes leaves the last page cut mid-way.
    writeBytes(dir / "cut.ogg", whole.substr(0, whole.size() * 2 / 3));

    const struct {
        const char* file;
        unsigned parts;  // asked for
        // When used is 0, the number of parts the decoder actually used is not checked.
        unsigned used;   // 0: either way
    } cases[] = {
        {"mono.ogg", 3, 3},
        {"stereo-uneven.ogg", 3, 3},
        {"stereo-uneven.ogg", 7, 7},
        {"stereo-second.ogg", 2, 2},
        {"stereo-tiny.ogg", 0, 1},    // too short to be worth a split
        {"chain-same.ogg", 3, 3},     // the parts run across the links
        {"chain-mono.ogg", 2, 2},     // the parts cover the first link only
        {"gap.ogg", 2, 1},            // a part meets the gap: one pass instead
        {"cut.ogg", 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " in " + std::to_string(c.parts) + " parts");
        const fs::path path = dir / c.file;
        unsigned used = 0;
        Track onePass;
        // The one-pass decode with parts = 1 is the reference, and partsUsed must report that
        // exactly one part ran.
        ASSERT_TRUE(platform::decodeTrack(path.c_str(), onePass, reason, DecodeOptions{.parts = 1, .partsUsed = &used}))
            << reason;
        ASSERT_EQ(used, 1u);

        ASSERT_TRUE(platform::decodeTrack(path.c_str(), track, reason, DecodeOptions{.parts = c.parts, .partsUsed = &used}))
            << reason;
        if (c.used != 0) {
            EXPECT_EQ(used, c.used);
        }
        EXPECT_EQ(track.channels, onePass.channels);
        EXPECT_EQ(track.sampleRate, onePass.sampleRate);
        // The split decode must reproduce the one-pass samples exactly, not just approximately.
        EXPECT_TRUE(sameSamples(track.samples, onePass.samples));
    }
}

}  // namespace
