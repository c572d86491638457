#pragma once

// Where the program's own files are read from. A build makes them beside the
// program; an install puts the program in bin/ and its files in
// share/coderain/ under the same prefix, so both are found from the program's
// own folder, and an install moved to any prefix still finds them.

#include <filesystem>
#include <string_view>

namespace platform {

// The install's data folder seen from the install's program folder, as the
// build's install folders make it: "../share/coderain" under GNU's defaults.
std::string_view installedDataFromProgram();

// The folder that holds `wantedFile` (a path relative to the data folder, such
// as "media/Glowcascade.ogg"): the program's own folder when the file lies
// there, as in a build, else the install's data folder when it lies there.
// When neither holds it, the program's own folder, so that the missing file is
// reported where a build would have made it.
std::filesystem::path findDataFolder(const std::filesystem::path& programFolder,
                                     const std::filesystem::path& wantedFile);

}  // namespace platform
