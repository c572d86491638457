// The Debian package as a user gets it: the package_deb test makes it with
// scripts/package, twice in two folders, and unpacks the first, with its
// -dbgsym, into a scratch root with dpkg-deb; these tests read what dpkg would
// see, look for every file where Debian and the desktops look for it, check
// it with Debian's own tools, and start the packaged command.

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
#include <string_view>
#include <thread>
#include <utility>

#include "temp_folder.h"
#include "x11_session.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path checkFolder = PACKAGE_CHECK;
const fs::path firstBuild = checkFolder / "first";
const fs::path secondBuild = checkFolder / "second";
const fs::path root = checkFolder / "root";

// Generous limits that only keep a broken program from hanging the run.
constexpr auto windowTimeout = 20s;
constexpr auto musicTimeout = 20s;
constexpr auto exitTimeout = 10s;

struct CommandResult {
    int status = -1;  // as pclose gives it: 0 for success
    std::string output;  // stdout, without its last line breaks
};

CommandResult run(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), got);
    result.status = pclose(pipe);
    while (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
    return result;
}

// What a command writes on stdout; nothing when it fails.
std::optional<std::string> outputOf(const std::string& command) {
    CommandResult result = run(command);
    if (result.status != 0) return {};
    return std::move(result.output);
}

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The one file named `extension` that a build made.
fs::path packageFile(const fs::path& build, const std::string& extension) {
    for (const auto& entry : fs::directory_iterator(build))
        if (entry.path().extension() == extension) return entry.path();
    return {};
}

fs::path debFile() { return packageFile(firstBuild, ".deb"); }
fs::path debugSymbolsFile() { return packageFile(firstBuild, ".ddeb"); }

std::string controlField(const fs::path& package, const std::string& field) {
    return outputOf("dpkg-deb -f '" + package.string() + "' " + field).value_or("");
}
std::string controlField(const std::string& field) { return controlField(debFile(), field); }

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
    ASSERT_FALSE(deb.empty()) << "no .deb in " << firstBuild;
    const auto architecture = outputOf("dpkg --print-architecture");
    ASSERT_TRUE(architecture);
    EXPECT_EQ(deb.filename().string(), "coderain_" PACKAGE_VERSION "_" + *architecture + ".deb");

    EXPECT_EQ(controlField("Package"), "coderain");
    EXPECT_EQ(controlField("Version"), PACKAGE_VERSION);
    EXPECT_EQ(controlField("Section"), "x11");
    // A summary line and a real description under it.
    EXPECT_GE(std::ranges::count(controlField("Description"), '\n'), 3) << controlField("Description");

    // Computed from the program's libraries, so with versions.
    const std::string depends = controlField("Depends");
    EXPECT_TRUE(contains(depends, "libsdl2-2.0-0 (>=")) << depends;
    EXPECT_TRUE(contains(depends, "libvorbisfile3 (>=")) << depends;
}

// The changelog, the AppStream release list and the man page name the
// version that the package is.
TEST(Package, DocumentsTheVersionItIs) {
    const std::string doc = (root / "usr/share").string();
    EXPECT_EQ(outputOf("zcat '" + doc + "/doc/coderain/changelog.gz' | dpkg-parsechangelog -l- -SVersion"),
              PACKAGE_VERSION);
    const std::string metainfo = readFile(root / "usr/share/metainfo/io.github.coderain.coderain.metainfo.xml");
    const std::string release = "<release version=\"";
    const auto at = metainfo.find(release);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(metainfo.substr(at + release.size(), metainfo.find('"', at + release.size()) - at - release.size()),
              PACKAGE_VERSION);
    EXPECT_TRUE(contains(outputOf("zcat '" + doc + "/man/man6/coderain.6.gz' | head -n1").value_or(""),
                         "\"coderain " PACKAGE_VERSION "\""));
}

struct PackagedFile {
    const char* path;
    const char* startsWith;  // the file's first bytes
};

TEST(Package, PutsEachFileWhereDebianAndTheDesktopsLookForIt) {
    const PackagedFile files[] = {
        {"usr/share/applications/io.github.coderain.coderain.desktop", "[Desktop Entry]\n"},
        {"usr/share/metainfo/io.github.coderain.coderain.metainfo.xml", "<?xml"},
        {"usr/share/man/man6/coderain.6.gz", "\x1f\x8b"},
        {"usr/share/doc/coderain/copyright",
         "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"},
        {"usr/share/doc/coderain/changelog.gz", "\x1f\x8b"},
        {"usr/share/coderain/media/Glowcascade.ogg", "OggS"},
        {"usr/bin/coderain", "\x7f" "ELF"},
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

    // The track is architecture-independent data, nothing for /usr/lib.
    const auto contents = outputOf("dpkg-deb -c '" + debFile().string() + "'");
    ASSERT_TRUE(contents);
    EXPECT_FALSE(contains(*contents, " ./usr/lib/")) << *contents;
}

// Whether the raw samples written so far hold anything but silence.
bool holdsSound(const fs::path& audioFile) {
    const std::string samples = readFile(audioFile);
    return std::ranges::any_of(samples, [](char byte) { return byte != 0; });
}

// The music lies in /usr/share/coderain, found from the program's own folder
// whichever folder the program is started from.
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

// Lintian, as Debian's archive runs it and more: at the pedantic level and
// with its informational tags, on both packages. A tag that has to stay is
// overridden in the package with its reason, so none may show.
TEST(Package, LeavesLintianWithoutATag) {
    ASSERT_FALSE(debugSymbolsFile().empty()) << "no .ddeb in " << firstBuild;
    const CommandResult lintian = run("lintian --pedantic --display-info --display-experimental '" +
                                      debFile().string() + "' '" + debugSymbolsFile().string() + "' 2>/dev/null");
    EXPECT_EQ(lintian.status, 0) << lintian.output;
    std::istringstream lines(lintian.output);
    for (std::string line; std::getline(lines, line);) {
        const bool tag = line.size() > 2 && line[1] == ':' && std::string_view("EWIPX").find(line[0]) != std::string_view::npos;
        EXPECT_FALSE(tag) << line;
    }
}

// PIE, the stack protector, fortified libc calls, and RELRO with BIND_NOW.
// Not control flow protection: Debian 12's C start files (Scrt1.o, crti.o)
// carry no IBT/SHSTK note, so no program linked there has one, dpkg included.
TEST(Package, ProgramIsHardenedLikeDebiansOwn) {
    const CommandResult check = run("hardening-check --nocfprotection '" + (root / "usr/bin/coderain").string() + "'");
    EXPECT_EQ(check.status, 0) << check.output;
}

// Both packages, made from one commit in two folders, byte for byte.
TEST(Package, IsTheSameWhenBuiltAgainInAnotherFolder) {
    for (const std::string extension : {".deb", ".ddeb"}) {
        const fs::path first = packageFile(firstBuild, extension);
        const fs::path second = packageFile(secondBuild, extension);
        ASSERT_FALSE(first.empty() || second.empty()) << extension;
        EXPECT_EQ(first.filename(), second.filename());
        EXPECT_TRUE(readFile(first) == readFile(second))
            << outputOf("sha256sum '" + first.string() + "' '" + second.string() + "'").value_or("");
    }
}

// The build's folders are the same in both builds above, so the comparison
// cannot show them; the program and its debug info (unpacked) name neither.
TEST(Package, NamesNoFolderOfTheMachineItWasBuiltOn) {
    const TempFolder scratch;
    const fs::path debugInfo = scratch / "debug-info";
    const auto debugFile = outputOf("find '" + (root / "usr/lib/debug/.build-id").string() + "' -name '*.debug'");
    ASSERT_TRUE(debugFile && !debugFile->empty());
    ASSERT_TRUE(outputOf("objcopy --decompress-debug-sections '" + *debugFile + "' '" + debugInfo.string() + "'"));
    for (const fs::path& file : {root / "usr/bin/coderain", debugInfo}) {
        EXPECT_FALSE(contains(readFile(file), SOURCE_FOLDER)) << file << " names " << SOURCE_FOLDER;
    }
}

// The stripped program's debug info is in coderain-dbgsym, where gdb finds it
// by the program's build id.
TEST(Package, DebugSymbolsComeInTheirOwnPackageFoundByBuildId) {
    const fs::path ddeb = debugSymbolsFile();
    ASSERT_FALSE(ddeb.empty()) << "no .ddeb in " << firstBuild;
    const auto architecture = outputOf("dpkg --print-architecture");
    ASSERT_TRUE(architecture);
    EXPECT_EQ(ddeb.filename().string(), "coderain-dbgsym_" PACKAGE_VERSION "_" + *architecture + ".ddeb");
    EXPECT_EQ(controlField(ddeb, "Package"), "coderain-dbgsym");
    EXPECT_EQ(controlField(ddeb, "Depends"), "coderain (= " PACKAGE_VERSION ")");

    const fs::path program = root / "usr/bin/coderain";
    const auto notes = outputOf("LC_ALL=C readelf -n '" + program.string() + "'");
    ASSERT_TRUE(notes);
    const std::string marker = "Build ID: ";
    const auto at = notes->find(marker);
    ASSERT_NE(at, std::string::npos) << *notes;
    const std::string buildId = notes->substr(at + marker.size(), 40);
    EXPECT_EQ(controlField(ddeb, "Build-Ids"), buildId);
    EXPECT_TRUE(fs::is_regular_file(root / "usr/lib/debug/.build-id" / buildId.substr(0, 2) / (buildId.substr(2) + ".debug")));

    auto gdbFindsTheDemo = [&](const fs::path& debugFolder) {
        const auto answer = outputOf("gdb -batch -nx -iex 'set debug-file-directory " + debugFolder.string() +
                                     "' -ex 'info line demo::RunDemo' '" + program.string() + "' 2>&1");
        return answer && contains(*answer, "src/demo/demo.cpp");
    };
    EXPECT_TRUE(gdbFindsTheDemo(root / "usr/lib/debug"));
    EXPECT_FALSE(gdbFindsTheDemo(root / "no-such-folder")) << "the packaged program is not stripped";
}

}  // namespace
