// Decoding of real Ogg Vorbis files, written by the project's own encoder into
// a fresh temporary folder for every test.

#include "platform/track.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <ogg_writer.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::Track;

// One cosine per channel, each at its own pitch, so a swapped or mixed-up
// channel shows in the correlation.
std::vector<std::int16_t> tones(int channels, int sampleRate, double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * sampleRate);
    std::vector<std::int16_t> samples(frames * channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch) {
            const double pitch = 440.0 * (ch + 2) / 2;
            samples[i * channels + ch] =
                static_cast<std::int16_t>(12000 * std::cos(2 * std::numbers::pi * pitch * i / sampleRate));
        }
    return samples;
}

// Pearson correlation of one channel of two interleaved signals of equal length.
double correlation(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b, int channels,
                   int channel) {
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    std::size_t n = 0;
    for (std::size_t i = channel; i < a.size(); i += channels, ++n) {
        sa += a[i];
        sb += b[i];
        saa += double(a[i]) * a[i];
        sbb += double(b[i]) * b[i];
        sab += double(a[i]) * b[i];
    }
    const double cov = sab - sa * sb / n;
    return cov / std::sqrt((saa - sa * sa / n) * (sbb - sb * sb / n));
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Ogg's page checksum: CRC-32, polynomial 0x04c11db7, no reflection, zero start.
std::uint32_t oggChecksum(const std::string& page) {
    std::uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= std::uint32_t{byte} << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

void putLittleEndian(std::string& bytes, std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// An Ogg file cut into its pages, each header and body together.
std::vector<std::string> pagesOf(const std::string& bytes) {
    std::vector<std::string> pages;
    std::size_t at = 0;
    while (at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0) {
        const auto segments = static_cast<unsigned char>(bytes[at + 26]);
        std::size_t size = 27 + segments;
        for (int i = 0; i < segments; ++i) size += static_cast<unsigned char>(bytes[at + 27 + i]);
        pages.push_back(bytes.substr(at, size));
        at += size;
    }
    EXPECT_EQ(at, bytes.size()) << "not a whole number of pages";
    return pages;
}

// Joins pages back into a file, with their checksums redone after edits.
std::string joinPages(std::vector<std::string> pages) {
    std::string bytes;
    for (std::string& page : pages) {
        putLittleEndian(page, 22, 0, 4);
        putLittleEndian(page, 22, oggChecksum(page), 4);
        bytes += page;
    }
    return bytes;
}

class TrackTest : public ::testing::Test {
protected:
    fs::path write(const std::string& name, const std::vector<std::int16_t>& samples, int channels,
                   int sampleRate) {
        const fs::path path = dir / name;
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

void PrintTo(const Format& format, std::ostream* out) {
    *out << format.channels << " channels at " << format.sampleRate << " Hz";
}

class TrackFormatTest : public TrackTest, public ::testing::WithParamInterface<Format> {};

TEST_P(TrackFormatTest, DecodesWholeTrackWithItsFormatAndSignal) {
    const auto [channels, sampleRate] = GetParam();
    const auto original = tones(channels, sampleRate, 0.75);
    const fs::path path = write("tones.ogg", original, channels, sampleRate);

    ASSERT_TRUE(platform::decodeTrack(path.c_str(), track, reason)) << reason;
    EXPECT_EQ(track.channels, channels);
    EXPECT_EQ(track.sampleRate, sampleRate);
    ASSERT_EQ(track.samples.size(), original.size());
    for (int ch = 0; ch < channels; ++ch)
        EXPECT_GT(correlation(original, track.samples, channels, ch), 0.98) << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereo, TrackFormatTest,
                         ::testing::Values(Format{1, 22050}, Format{2, 44100}),
                         [](const auto& info) {
                             return std::to_string(info.param.channels) + "ch" +
                                    std::to_string(info.param.sampleRate);
                         });

TEST_F(TrackTest, RefusesWhatItCannotPlayWithAReason) {
    writeBytes(dir / "garbage.ogg", std::string(5000, '\x5a'));
    writeBytes(dir / "empty.ogg", "");
    write("three.ogg", tones(3, 22050, 0.25), 3, 22050);
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"missing.ogg", "file not found"},
        {"garbage.ogg", "not an Ogg Vorbis stream"},
        {"empty.ogg", "not an Ogg Vorbis stream"},
        {"three.ogg", "3 channels (only mono and stereo play)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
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
    writeBytes(dir / "half.ogg", bytes.substr(0, bytes.size() / 2));

    ASSERT_TRUE(platform::decodeTrack((dir / "half.ogg").c_str(), track, reason)) << reason;
    EXPECT_EQ(track.channels, 2);
    ASSERT_LT(track.samples.size(), full.samples.size());
    EXPECT_EQ(track.samples.size() % 2, 0u);
    EXPECT_TRUE(std::equal(track.samples.begin(), track.samples.end(), full.samples.begin()));
}

TEST_F(TrackTest, LostPagePlaysOnAfterTheGap) {
    const fs::path whole = write("whole.ogg", tones(2, 44100, 6.0), 2, 44100);
    Track full;
    ASSERT_TRUE(platform::decodeTrack(whole.c_str(), full, reason)) << reason;
    auto pages = pagesOf(readBytes(whole));
    ASSERT_GE(pages.size(), 6u);  // two of headers, then audio
    pages.erase(pages.begin() + 3);
    writeBytes(dir / "gap.ogg", joinPages(pages));

    ASSERT_TRUE(platform::decodeTrack((dir / "gap.ogg").c_str(), track, reason)) << reason;
    EXPECT_LT(track.samples.size(), full.samples.size());
    EXPECT_GT(track.samples.size(), full.samples.size() / 2);
}

TEST_F(TrackTest, LengthLimitRefusesLongerTracksAndIgnoresAnnouncedLength) {
    // Several pages, so that libvorbisfile takes the length from the last one.
    const auto original = tones(2, 44100, 2.0);
    const fs::path path = write("two-seconds.ogg", original, 2, 44100);

    EXPECT_TRUE(platform::decodeTrack(path.c_str(), track, reason, original.size())) << reason;
    EXPECT_EQ(track.samples.size(), original.size());

    EXPECT_FALSE(platform::decodeTrack(path.c_str(), track, reason, original.size() - 1));
    EXPECT_EQ(reason, "longer than the 2.0-second limit");
    EXPECT_TRUE(track.samples.empty());

    // The same file announcing 2^40 frames: the claim must not size the
    // memory, and the real data is still what plays.
    auto pages = pagesOf(readBytes(path));
    putLittleEndian(pages.back(), 6, std::uint64_t{1} << 40, 8);  // the last page's granule position
    writeBytes(dir / "boastful.ogg", joinPages(pages));
    ASSERT_TRUE(platform::decodeTrack((dir / "boastful.ogg").c_str(), track, reason, 4 * original.size()))
        << reason;
    EXPECT_GE(track.samples.size(), original.size());
    EXPECT_LT(track.samples.size(), 2 * original.size());
}

TEST_F(TrackTest, ChainedFilePlaysLinksUntilTheFormatChanges) {
    // The first link spans several pages: with all its audio on one page,
    // libvorbisfile 1.3.7 skips it when another link follows.
    const auto first = tones(2, 44100, 2.0);
    const auto same = tones(2, 44100, 0.5);
    const std::string head = readBytes(write("first.ogg", first, 2, 44100));
    const struct {
        const char* name;
        Format second;
        std::size_t expected;
    } cases[] = {
        {"same format", {2, 44100}, first.size() + same.size()},
        {"mono", {1, 44100}, first.size()},
        {"other rate", {2, 22050}, first.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto samples = tones(c.second.channels, c.second.sampleRate, 0.5);
        auto tail = pagesOf(readBytes(write("second.ogg", samples, c.second.channels, c.second.sampleRate)));
        // Links of a chain need serial numbers of their own.
        for (std::string& page : tail) putLittleEndian(page, 14, 0x5ec0d, 4);
        writeBytes(dir / "chain.ogg", head + joinPages(tail));

        ASSERT_TRUE(platform::decodeTrack((dir / "chain.ogg").c_str(), track, reason)) << reason;
        EXPECT_EQ(track.channels, 2);
        EXPECT_EQ(track.sampleRate, 44100);
        EXPECT_EQ(track.samples.size(), c.expected);
    }
}

}  // namespace
