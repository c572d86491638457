// The Debian package as a user gets it: the package_deb test makes it with
// cpack and unpacks it with dpkg-deb into a scratch root; these tests read
// what dpkg would see, look for every file where Debian and the desktops
// look for it, and start the packaged command through its symlink on PATH.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "temp_folder.h"
#include "x11_session.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path checkFolder = PACKAGE_CHECK;
const fs::path root = checkFolder / "root";

// Generous limits that only keep a broken program from hanging the run.
constexpr auto windowTimeout = 20s;
constexpr auto musicTimeout = 20s;
constexpr auto exitTimeout = 10s;

// What a command writes on stdout; nothing when it fails.
std::optional<std::string> outputOf(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string output;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), got);
    if (pclose(pipe) != 0) return {};
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The one .deb that cpack made.
fs::path debFile() {
    for (const auto& entry : fs::directory_iterator(checkFolder))
        if (entry.path().extension() == ".deb") return entry.path();
    return {};
}

std::string controlField(const std::string& field) {
    return outputOf("dpkg-deb -f '" + debFile().string() + "' " + field).value_or("");
}

// Width and height from a PNG's header; nothing when it is not a PNG.
std::optional<std::pair<int, int>> pngSize(const fs::path& path) {
    const std::string bytes = readFile(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {};
    auto bigEndian = [&](std::size_t at) {
        int value = 0;
        for (std::size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
        return value;
    };
    return std::pair{bigEndian(16), bigEndian(20)};
}

TEST(Package, IsNamedAndDescribedForDpkgAndDependsOnSdl2AndVorbisfile) {
    const fs::path deb = debFile();
    ASSERT_FALSE(deb.empty()) << "no .deb in " << checkFolder;
    const auto architecture = outputOf("dpkg --print-architecture");
    ASSERT_TRUE(architecture);
    EXPECT_EQ(deb.filename().string(), "coderain_" PACKAGE_VERSION "_" + *architecture + ".deb");

    EXPECT_EQ(controlField("Package"), "coderain");
    EXPECT_EQ(controlField("Version"), PACKAGE_VERSION);
    EXPECT_EQ(controlField("Section"), "games");
    // A summary line and a real description under it.
    EXPECT_GE(std::ranges::count(controlField("Description"), '\n'), 3) << controlField("Description");

    // Computed from the program's libraries, so with versions.
    const std::string depends = controlField("Depends");
    EXPECT_TRUE(contains(depends, "libsdl2-2.0-0 (>=")) << depends;
    EXPECT_TRUE(contains(depends, "libvorbisfile3 (>=")) << depends;
}

struct PackagedFile {
    const char* path;
    const char* startsWith;  // the file's first bytes
};

TEST(Package, PutsEachFileWhereDebianAndTheDesktopsLookForIt) {
    const PackagedFile files[] = {
        {"usr/share/applications/coderain.desktop", "[Desktop Entry]\n"},
        {"usr/share/metainfo/io.github.coderain.metainfo.xml", "<?xml"},
        {"usr/share/man/man6/coderain.6.gz", "\x1f\x8b"},
        {"usr/share/doc/coderain/copyright",
         "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"},
        {"usr/share/doc/coderain/LICENSE", "MIT License\n"},
        {"usr/share/doc/coderain/changelog.gz", "\x1f\x8b"},
        {PACKAGED_PKGDIR "/media/Glowcascade.ogg", "OggS"},
        {PACKAGED_PKGDIR "/coderain", "\x7f" "ELF"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.path);
        const std::string start = readFile(root / file.path).substr(0, std::string(file.startsWith).size());
        EXPECT_EQ(start, file.startsWith);
    }

    for (const int size : {48, 128, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = root / "usr/share/icons/hicolor" / folder / "apps/coderain.png";
        EXPECT_EQ(pngSize(icon), std::pair(size, size)) << icon;
    }

    // The command on PATH leads to the program by a relative link, so the
    // program finds its track beside its real self.
    const fs::path command = root / "usr/bin/coderain";
    ASSERT_TRUE(fs::is_symlink(command)) << command;
    EXPECT_TRUE(fs::read_symlink(command).is_relative()) << fs::read_symlink(command);
    EXPECT_EQ(fs::canonical(command), fs::canonical(root / PACKAGED_PKGDIR / "coderain"));
}

// Whether the raw samples written so far hold anything but silence.
bool holdsSound(const fs::path& audioFile) {
    const std::string samples = readFile(audioFile);
    return std::ranges::any_of(samples, [](char byte) { return byte != 0; });
}

TEST(Package, CommandOnPathPlaysItsMusicInItsWindowFromAnotherFolder) {
    if (!x11test::X11Session::displayNamed()) GTEST_SKIP() << "needs an X server in DISPLAY";
    x11test::X11Session x11;
    ASSERT_TRUE(x11.isOpen()) << "cannot reach the X server " << std::getenv("DISPLAY");

    // SDL's disk driver writes what the program plays to a file.
    const TempFolder elsewhere;
    const fs::path audioFile = elsewhere / "played.raw";
    x11test::ChildProcess program((root / "usr/bin/coderain").string(),
                                  x11test::environmentWith({{"SDL_VIDEODRIVER", "x11"},
                                                            {"SDL_AUDIODRIVER", "disk"},
                                                            {"SDL_DISKAUDIOFILE", audioFile.string()}}),
                                  elsewhere.path().string());

    std::optional<Window> window;
    for (auto deadline = std::chrono::steady_clock::now() + windowTimeout;
         !window && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms))
        window = x11.findWindowOf(program.pid());
    ASSERT_TRUE(window) << "no window; stderr: " << program.stderrText();

    bool heard = false;
    for (auto deadline = std::chrono::steady_clock::now() + musicTimeout;
         !heard && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(100ms))
        heard = holdsSound(audioFile);
    EXPECT_TRUE(heard) << "only silence reached " << audioFile << "; stderr: " << program.stderrText();

    x11.pressKey(*window, XK_Escape);
    EXPECT_EQ(program.waitForExit(exitTimeout), 0) << program.stderrText();
    EXPECT_FALSE(contains(program.stderrText(), "no music")) << program.stderrText();
}

}  // namespace
