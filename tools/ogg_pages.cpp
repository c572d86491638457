/*
 * Splits Ogg bytes into whole pages using each header's segment table, lets callers patch header
 * fields in place with putLittleEndian, and rejoins the pages with fresh checksums. withSerial
 * runs all three in that order to restamp every page of a stream.
 */
#include "ogg_pages.h"

namespace oggwriter {

namespace {

// Offsets within an Ogg page header: the segment table starts after the fixed 27 bytes, and the
// serial and checksum are 4-byte little-endian fields.
constexpr std::size_t pageHeaderSize = 27;
constexpr std::size_t serialAt = 14;
constexpr std::size_t checksumAt = 22;

// Ogg's page checksum: CRC-32, polynomial 0x04c11db7, no reflection, zero start.
std::uint32_t pageChecksum(const std::string& page) {
    std::uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= std::uint32_t{byte} << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

}  // namespace

std::vector<std::string> splitPages(const std::string& bytes) {
    std::vector<std::string> pages;
    std::size_t at = 0;
    // Stops at the first spot that is not "OggS" or is cut short. Byte 26 holds the segment count,
    // and the body is the sum of the lacing values; for example, lacing 255 and 10 gives 27 + 2 +
    // 265 = 294 bytes.
    while (at + pageHeaderSize <= bytes.size() && bytes.compare(at, 4, "OggS") == 0) {
        const auto segments = static_cast<unsigned char>(bytes[at + 26]);
        if (at + pageHeaderSize + segments > bytes.size()) break;
        std::size_t size = pageHeaderSize + segments;
        for (int i = 0; i < segments; ++i) size += static_cast<unsigned char>(bytes[at + pageHeaderSize + i]);
        if (at + size > bytes.size()) break;
        pages.push_back(bytes.substr(at, size));
        at += size;
    }
    return pages;
}

std::string joinPages(std::vector<std::string> pages) {
    std::string bytes;
    for (std::string& page : pages) {
        // The checksum is computed over the page with its own field zeroed, so the old value must
        // be cleared first.
        putLittleEndian(page, checksumAt, 0, 4);
        putLittleEndian(page, checksumAt, pageChecksum(page), 4);
        bytes += page;
    }
    return bytes;
}

void putLittleEndian(std::string& bytes, std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

std::string withSerial(const std::string& bytes, std::uint32_t serial) {
    auto pages = splitPages(bytes);
    for (std::string& page : pages) putLittleEndian(page, serialAt, serial, 4);
    return joinPages(pages);
}

}  // namespace oggwriter
