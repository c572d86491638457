// The Debian package as a user gets it: the package_deb test makes it with
// scripts/package, twice in two folders, and unpacks the first, with its
// -dbgsym, into a scratch root with dpkg-deb; these tests read what dpkg would
// see, look for every file where Debian and the desktops look for it, check
// it with Debian's own tools, and start the packaged command.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <signal.h>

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
#include <vector>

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

    const std::optional<Window> window = x11.waitForWindowOf(program.pid(), windowTimeout);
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

// --- The xscreensaver display mode --------------------------------------------------

// Where xscreensaver looks for its modes' commands and xscreensaver-settings
// for their settings.
const fs::path modeCommand = root / "usr/libexec/xscreensaver/coderain";
const fs::path modeSettings = root / "usr/share/xscreensaver/config/coderain.xml";

// The string value of an XPath expression over the mode's settings, as
// libxml2 reads the file; nothing when it cannot be read or parsed.
std::optional<std::string> settingsValue(const std::string& expression) {
    return outputOf("xmllint --xpath '" + expression + "' '" + modeSettings.string() + "' 2>/dev/null");
}
int settingsCount(const std::string& nodes) { return std::stoi(settingsValue("count(" + nodes + ")").value_or("-1")); }

std::vector<std::string> words(const std::string& text) {
    std::istringstream stream(text);
    return {std::istream_iterator<std::string>(stream), std::istream_iterator<std::string>()};
}

TEST(Package, InstallsTheScreensaverCommandAndSettingsWhereXscreensaverLooksAndSuggestsIt) {
    const auto listing = outputOf("dpkg-deb -c '" + debFile().string() + "'");
    ASSERT_TRUE(listing);
    // Each entry on a line of its own, the last one's break included.
    const std::string contents = *listing + "\n";
    // A link relative to its own folder, so that the package's files are
    // whole under whatever root they are unpacked.
    EXPECT_TRUE(contains(contents, " ./usr/libexec/xscreensaver/coderain -> ../../bin/coderain\n")) << contents;
    EXPECT_TRUE(contains(contents, " ./usr/share/xscreensaver/config/coderain.xml\n")) << contents;

    ASSERT_TRUE(fs::is_symlink(modeCommand)) << modeCommand;
    EXPECT_EQ(fs::canonical(modeCommand), fs::canonical(root / "usr/bin/coderain"));

    EXPECT_EQ(controlField("Suggests"), "xscreensaver");
}

// The file as xscreensaver's config README describes it: one <screensaver>
// named as the command (xscreensaver-settings matches them by name), one
// <command> switch, the music as a checkbox that is off by default, the scale
// as a menu whose default adds nothing, and a description in the man page's
// words.
TEST(Package, ScreensaverSettingsAreWellFormedAndAskForMusicAndScale) {
    const CommandResult parse = run("xmllint --noout '" + modeSettings.string() + "' 2>&1");
    ASSERT_EQ(parse.status, 0) << parse.output;

    EXPECT_EQ(settingsValue("name(/*)"), "screensaver");
    EXPECT_EQ(settingsValue("string(/screensaver/@name)"), modeCommand.filename().string());
    EXPECT_EQ(settingsValue("string(/screensaver/@_label)"), "coderain");
    EXPECT_EQ(settingsCount("//command"), 1);

    EXPECT_EQ(settingsCount("//boolean"), 1);
    EXPECT_EQ(settingsValue("string(//boolean/@_label)"), "Play music");
    EXPECT_EQ(settingsValue("string(//boolean/@arg-set)"), "--music");
    EXPECT_EQ(settingsCount("//boolean/@arg-unset"), 0) << "music must be off unless ticked";

    ASSERT_EQ(settingsCount("//select"), 1);
    const std::vector<std::string> scales = {"", "--scale 1", "--scale 2", "--scale 3", "--scale 4"};
    ASSERT_EQ(settingsCount("//select/option"), static_cast<int>(scales.size()));
    for (std::size_t i = 0; i < scales.size(); ++i) {
        const std::string option = "//select/option[" + std::to_string(i + 1) + "]";
        SCOPED_TRACE(option);
        EXPECT_EQ(settingsValue("string(" + option + "/@arg-set)"), scales[i]);
        EXPECT_FALSE(settingsValue("string(" + option + "/@_label)").value_or("").empty());
    }

    const std::string description = settingsValue("normalize-space(//_description)").value_or("");
    EXPECT_TRUE(contains(description, "falling character columns, green on black")) << description;
    EXPECT_TRUE(contains(description, "Scanning Matrix Data")) << description;
}

// Every command line the settings can make must start the program, not stop
// it with a usage error. Without a display the program ends with status 1
// once it goes on to draw, and with status 2 on a command line it refuses.
TEST(Package, ScreensaverSettingsGiveOnlyArgumentsTheProgramAccepts) {
    const std::vector<std::string> command = words(settingsValue("string(//command/@arg)").value_or(""));
    ASSERT_FALSE(command.empty());

    // Each widget's switches, added to the command as xscreensaver adds them;
    // a number's switch with its default value.
    std::vector<std::vector<std::string>> commandLines{command};
    const std::string widgets = "(//*[@arg-set or @arg-unset or (@arg and not(self::command))])";
    const int widgetCount = settingsCount(widgets);
    ASSERT_GT(widgetCount, 0);
    for (int i = 1; i <= widgetCount; ++i) {
        const std::string widget = widgets + "[" + std::to_string(i) + "]";
        std::string numberSwitch = settingsValue("string(" + widget + "/@arg)").value_or("");
        if (const auto at = numberSwitch.find('%'); at != std::string::npos)
            numberSwitch.replace(at, 1, settingsValue("string(" + widget + "/@default)").value_or(""));
        for (const std::string& switches : {settingsValue("string(" + widget + "/@arg-set)").value_or(""),
                                            settingsValue("string(" + widget + "/@arg-unset)").value_or(""),
                                            numberSwitch}) {
            if (switches.empty()) continue;
            std::vector<std::string> line = command;
            for (const std::string& word : words(switches)) line.push_back(word);
            commandLines.push_back(line);
        }
    }

    for (const auto& arguments : commandLines) {
        std::string shown;
        for (const auto& argument : arguments) shown += " " + argument;
        SCOPED_TRACE("coderain" + shown);
        x11test::ChildProcess program(
            modeCommand.string(),
            x11test::environmentWith({{"SDL_AUDIODRIVER", "dummy"}},
                                     {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XSCREENSAVER_WINDOW"}),
            "/", arguments);
        EXPECT_EQ(program.waitForExit(exitTimeout), 1) << program.stderrText();
        EXPECT_FALSE(contains(program.stderrText(), "coderain --help")) << program.stderrText();
    }
}

// A plain X window, made and mapped the way xscreensaver makes the window a
// display mode draws on, and destroyed with this.
class ScreensaverWindow {
public:
    ScreensaverWindow(int width, int height) : display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) return;
        const int screen = DefaultScreen(display_);
        window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, width, height, 0,
                                      BlackPixel(display_, screen), BlackPixel(display_, screen));
        XMapWindow(display_, window_);
        XSync(display_, False);
    }
    ~ScreensaverWindow() {
        if (display_ == nullptr) return;
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    ScreensaverWindow(const ScreensaverWindow&) = delete;
    ScreensaverWindow& operator=(const ScreensaverWindow&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    Window id() const { return window_; }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

struct ScreensaverMusicCase {
    const char* name;
    std::vector<std::string> arguments;
    bool heard;
};

// Names the case in failure messages, rather than its bytes.
void PrintTo(const ScreensaverMusicCase& musicCase, std::ostream* out) { *out << musicCase.name; }

class PackagedScreensaver : public testing::TestWithParam<ScreensaverMusicCase> {};

// Run as xscreensaver runs it: the command through its link in another
// folder, started from yet another, on the window named by
// XSCREENSAVER_WINDOW, and ended with SIGTERM. The music, when asked for, is
// the track in /usr/share/coderain, found from where the link leads.
TEST_P(PackagedScreensaver, PlaysItsTrackFromAnotherFolderOnlyWhenAskedForAndEndsWithZeroOnSigterm) {
    if (!x11test::X11Session::displayNamed()) GTEST_SKIP() << "needs an X server in DISPLAY";
    const ScreensaverWindow window(320, 240);
    ASSERT_TRUE(window.isOpen()) << "cannot reach the X server " << std::getenv("DISPLAY");

    // SDL's disk driver writes what the program plays to a file.
    const TempFolder elsewhere;
    const fs::path audioFile = elsewhere / "played.raw";
    x11test::ChildProcess program(modeCommand.string(),
                                  x11test::environmentWith({{"XSCREENSAVER_WINDOW", std::to_string(window.id())},
                                                            {"SDL_VIDEODRIVER", "x11"},
                                                            {"SDL_AUDIODRIVER", "disk"},
                                                            {"SDL_DISKAUDIOFILE", audioFile.string()}}),
                                  elsewhere.path().string(), GetParam().arguments);

    // Music comes within the limit when it comes at all; silence is waited
    // for as long as the track takes to start on a quiet machine, and more.
    bool heard = false;
    const std::chrono::seconds listen = GetParam().heard ? musicTimeout : 2s;
    for (auto deadline = std::chrono::steady_clock::now() + listen;
         !heard && std::chrono::steady_clock::now() < deadline && !program.waitForExit(0ms);
         std::this_thread::sleep_for(100ms))
        heard = holdsSound(audioFile);
    EXPECT_EQ(heard, GetParam().heard) << audioFile << "; stderr: " << program.stderrText();

    ASSERT_FALSE(program.waitForExit(0ms)) << "ended before it was asked to; stderr: " << program.stderrText();
    kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.waitForExit(exitTimeout), 0) << program.stderrText();
    EXPECT_FALSE(contains(program.stderrText(), "no music")) << program.stderrText();
}

const ScreensaverMusicCase screensaverMusicCases[] = {
    {"WithMusic", {"--root", "--music"}, true},
    {"Silent", {"--root"}, false},
};

INSTANTIATE_TEST_SUITE_P(Package, PackagedScreensaver, testing::ValuesIn(screensaverMusicCases),
                         [](const testing::TestParamInfo<ScreensaverMusicCase>& info) { return info.param.name; });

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
