// Where the program reads its track from: in a build beside itself, once
// installed from share/coderain under the same prefix, in real folders.

#include "platform/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path track = "media/Glowcascade.ogg";

struct Layout {
    const char* name;
    std::vector<std::string> tracksAt;  // data folders holding a track, relative to the scratch folder
    const char* programFolder;
    const char* expectedDataFolder;
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class DataFolder : public testing::TestWithParam<Layout> {};

TEST_P(DataFolder, IsWhereTheTrackLies) {
    const Layout& layout = GetParam();
    const TempFolder scratch;
    for (const auto& folder : layout.tracksAt) {
        fs::create_directories((scratch / folder / track).parent_path());
        std::ofstream(scratch / folder / track) << "OggS";
    }
    fs::create_directories(scratch / layout.programFolder);

    EXPECT_EQ(platform::findDataFolder(scratch / layout.programFolder, track),
              (scratch / layout.expectedDataFolder).lexically_normal());
}

// An install under the prefix "usr", as the build's install folders lay it out.
const std::string installedData = (fs::path("usr/bin") / platform::installedDataFromProgram()).lexically_normal();

INSTANTIATE_TEST_SUITE_P(
    Layouts, DataFolder,
    testing::Values(Layout{"Build", {"build"}, "build", "build"},
                    Layout{"Install", {installedData}, "usr/bin", installedData.c_str()},
                    Layout{"BesideTheProgramFirst", {"usr/bin", installedData}, "usr/bin", "usr/bin"},
                    // Then the track is reported missing where a build makes it.
                    Layout{"NoTrackAnywhere", {}, "usr/bin", "usr/bin"}),
    [](const testing::TestParamInfo<Layout>& info) { return info.param.name; });

}  // namespace
