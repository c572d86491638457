#pragma once

// Ogg files taken apart into pages and put back together, for making the
// damaged, boastful and chained tracks that tests and fuzzing seeds need from
// the clean ones the writer makes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace oggwriter {

// The whole pages at the start of `bytes`, each header and body together;
// whatever follows the last whole page is left out.
std::vector<std::string> splitPages(const std::string& bytes);

// Pages joined back into a file, with their checksums redone after edits.
std::string joinPages(std::vector<std::string> pages);

// Writes the low `size` bytes of `value` at `at`, least significant first, as
// Ogg and Vorbis headers store numbers.
void putLittleEndian(std::string& bytes, std::size_t at, std::uint64_t value, int size);

// The same stream under another serial number, as a later link of a chained
// file needs one of its own.
std::string withSerial(const std::string& bytes, std::uint32_t serial);

}  // namespace oggwriter
