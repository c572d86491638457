#include "platform/data_folder.h"

#include <system_error>

namespace platform {

std::string_view installedDataFromProgram() { return CODERAIN_INSTALLED_DATA_FROM_PROGRAM; }

std::filesystem::path findDataFolder(const std::filesystem::path& programFolder,
                                     const std::filesystem::path& wantedFile) {
    // Beside the program first, where a build makes the files: a build never
    // reads an install's older copies.
    const std::filesystem::path candidates[] = {
        programFolder,
        (programFolder / installedDataFromProgram()).lexically_normal(),
    };
    for (const auto& folder : candidates) {
        std::error_code failure;
        if (std::filesystem::is_regular_file(folder / wantedFile, failure)) return folder;
    }
    return programFolder;
}

}  // namespace platform
