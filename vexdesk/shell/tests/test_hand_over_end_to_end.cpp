// A second vexdesk on the same display hands its file to the running one and
// ends before it opens a window; one on another display runs on its own.

#include "EndToEnd.h"
#include "utils/HandOver.h"
#include "utils/tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;

const std::string kExamples = std::string(MORVEX_SOURCE_DIR) + "/examples";

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The visible flags of the seven bars, in creation order, as "1010000".
std::string VisibleBars(const std::string& state)
{
    std::string flags;
    for (std::size_t at = state.find("\"visible\":"); at != std::string::npos;
         at = state.find("\"visible\":", at + 1))
        flags += state.compare(at + 10, 4, "true") == 0 ? '1' : '0';
    return flags;
}

// Starts a second instance on the display with the files; its exit code
// (-1 when it did not end within the limit) and time taken.
std::pair<int, long long> HandOver(const std::vector<std::string>& files, const std::string& workingFolder,
                                   const std::string& display, int limitMs = 10000)
{
    ScopedEnvironment x("DISPLAY", display.c_str());
    ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
    const auto start = std::chrono::steady_clock::now();
    CChild second;
    std::vector<std::string> arguments = {VEXDESK_PROGRAM};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const bool started = second.Start(arguments, workingFolder);
    const int code = started ? second.Wait(limitMs) : -2;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return {code, ms};
}

TEST(HandOverEndToEnd, SecondInstanceHandsItsFileToTheFirst)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild first;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(first, {kExamples + "/rc_lowpass.prb"}));
    const std::string opened = first.Ask("state");
    ASSERT_FALSE(opened.empty()) << "no answer from vexdesk";
    EXPECT_TRUE(Contains(opened, "\"windows\":[{\"title\":\"rc_lowpass.prb\",\"kind\":1,\"active\":true}]")) << opened;
    // The Text Editor bar alone over a problem.
    EXPECT_EQ(VisibleBars(opened), "0100000") << opened;

    // The first serves on its virtual display.
    const std::vector<std::string> displays = folders.ServedDisplays();
    ASSERT_EQ(displays.size(), 1u);
    const std::string display = displays[0];
    const std::string socket = folders.SocketPath(display);

    // A relative path, made absolute by the second instance.
    const auto [code, ms] = HandOver({"dc_motor.prb"}, kExamples, display);
    EXPECT_EQ(code, 0);
    std::cout << "[ timing ] hand-over to the running vexdesk: " << ms << " ms\n";
    // The file opens on the turn of the loop after the answer.
    const std::string window = "{\"title\":\"dc_motor.prb\",\"kind\":1,\"active\":true}";
    const std::string handed =
        vexdesk_e2e::AskUntil([&first] { return first.Ask("state"); }, window, 300, std::chrono::milliseconds(100));
    EXPECT_TRUE(Contains(handed, window)) << handed;
    EXPECT_TRUE(Contains(handed, "\"boxes\":[]")) << handed;


    EXPECT_EQ(first.Ask("close"), "ok");
    EXPECT_EQ(first.Wait(), 0);
    // The socket goes with the instance that served it.
    EXPECT_FALSE(std::filesystem::exists(socket));
}

// The files named are the titles of the Window menu's windows, in order.
std::vector<std::string> WindowTitles(const std::string& state)
{
    std::vector<std::string> titles;
    const std::size_t begin = state.find("\"windows\":[");
    const std::size_t end = state.find("],\"activeViewKind\"");
    for (std::size_t at = state.find("{\"title\":\"", begin); at != std::string::npos && at < end;
         at = state.find("{\"title\":\"", at + 1)) {
        const std::size_t from = at + 10;
        titles.push_back(state.substr(from, state.find('"', from) - from));
    }
    return titles;
}

// Every file named on the command line opens, at a fresh start and when the
// files are handed to the running vexdesk.
TEST(HandOverEndToEnd, EveryFileNamedOpensAtStartAndWhenHandedOver)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild first;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(
        first, {kExamples + "/series_rlc.prb", kExamples + "/thermal_rc.prb", kExamples + "/dc_motor.prb"}));
    const std::string started = first.Ask("state");
    ASSERT_FALSE(started.empty()) << "no answer from vexdesk";
    EXPECT_EQ(WindowTitles(started), (std::vector<std::string>{"series_rlc.prb", "thermal_rc.prb", "dc_motor.prb"}))
        << started;
    ASSERT_EQ(folders.ServedDisplays().size(), 1u);

    EXPECT_EQ(HandOver({"rc_lowpass.prb", "ladder.mod"}, kExamples, folders.ServedDisplays()[0]).first, 0);
    const std::string handed = vexdesk_e2e::AskUntil([&first] { return first.Ask("state"); }, "ladder.mod", 300,
                                                     std::chrono::milliseconds(100));
    EXPECT_EQ(WindowTitles(handed), (std::vector<std::string>{"series_rlc.prb", "thermal_rc.prb", "dc_motor.prb",
                                                              "rc_lowpass.prb", "ladder.mod"}))
        << handed;
    EXPECT_TRUE(Contains(handed, "\"boxes\":[]")) << handed;

    EXPECT_EQ(first.Ask("close"), "ok");
    EXPECT_EQ(first.Wait(), 0);
}

// A file the running vexdesk cannot read is named there with the reason, as
// at a first start, and the sender has ended while that box is still open;
// it never starts a vexdesk of its own.
TEST(HandOverEndToEnd, AnUnreadableFileHandedOverIsNamedAndTheSenderEndsAtOnce)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const std::string work = folders.Folder("unreadable");
    const std::string pipe = work + "/pipe.dia";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string diagram = ReadFile(kExamples + "/rc_lowpass.dia");
    // Cut inside its third line.
    std::ofstream(work + "/cut.dia") << diagram.substr(0, diagram.find(" 1000 -1000 0 \"R1\""));
    std::ofstream(work + "/words.dia") << "these are no diagram lines\n";
    std::ofstream(work + "/large.dia").close();
    std::filesystem::resize_file(work + "/large.dia", (std::uintmax_t{64} << 20) + 1);

    CChild first;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(first, {kExamples + "/rc_lowpass.prb"}));
    ASSERT_FALSE(first.Ask("state").empty()) << "no answer from vexdesk";
    ASSERT_EQ(folders.ServedDisplays().size(), 1u);
    const std::string display = folders.ServedDisplays()[0];
    // Boxes stay open until released, as a user leaves them.
    EXPECT_EQ(first.Ask("hold"), "ok");

    const struct {
        std::string file;
        std::string box;
    } rows[] = {
        {"missing.prb", work + "/missing.prb\\nNo such file or directory"},
        {"pipe.dia", "Error:\\n" + pipe + ": not a regular file"},
        {"cut.dia", "Error:\\n" + work + "/cut.dia: the file ends early at line 3"},
        {"words.dia", "Error:\\n" + work + "/words.dia: not a diagram file"},
        {"large.dia", "Error:\\n" + work + "/large.dia: larger than 64 MiB"},
    };
    for (const auto& row : rows) {
        // The limit only ends a wait: unanswered, a sender would open its own window.
        EXPECT_EQ(HandOver({row.file}, work, display, 45000).first, 0) << row.file;
        const std::string held = vexdesk_e2e::AskUntil([&first] { return first.Ask("state"); }, "\"open\":true",
                                                       300, std::chrono::milliseconds(100));
        EXPECT_TRUE(Contains(held, "{\"text\":\"" + row.box + "\"")) << held;
        EXPECT_TRUE(Contains(held, "\"open\":true}]")) << held;
        EXPECT_EQ(first.Ask("release"), "ok");
        EXPECT_EQ(first.Ask("hold"), "ok");
    }
    const std::string after = first.Ask("state");
    EXPECT_EQ(WindowTitles(after), std::vector<std::string>{"rc_lowpass.prb"}) << after;
    EXPECT_FALSE(Contains(after, "\"open\":true")) << after;
    EXPECT_EQ(folders.ServedDisplays().size(), 1u);

    EXPECT_EQ(first.Ask("close"), "ok");
    EXPECT_EQ(first.Wait(), 0);
}

// The number of boxes the state lists.
std::size_t BoxCount(const std::string& state)
{
    const std::size_t begin = state.find("\"boxes\":[");
    const std::size_t end = state.find("],\"dialogs\"", begin);
    std::size_t count = 0;
    for (std::size_t at = state.find("{\"text\":", begin); at != std::string::npos && at < end;
         at = state.find("{\"text\":", at + 1))
        ++count;
    return count;
}

// Every file that cannot be opened is named with its reason, a diagram that
// is not there too, the same at a first start and handed over: one box for
// several. A request whose path holds a NUL byte is refused and named.
TEST(HandOverEndToEnd, EveryFileThatCannotBeOpenedIsNamedOnce)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const std::string work = folders.Folder("unreadable");
    const std::string pipe = work + "/pipe.dia";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::ofstream(work + "/words.dia") << "these are no diagram lines\n";
    std::ofstream(work + "/real.prb") << "// real\n";
    std::ofstream(work + "/other.prb") << "// other\n";
    const std::string missing = work + "/missing.dia";
    const std::string overLong = work + "/" + std::string(300, 'n') + ".dia";

    const auto state = [](CChild& program, const std::string& part) {
        return vexdesk_e2e::AskUntil([&program] { return program.Ask("state"); }, part, 100,
                                     std::chrono::milliseconds(100));
    };

    // A first start names the lone diagram that is not there.
    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {missing}));
    const std::string started = state(program, "missing.dia");
    EXPECT_TRUE(Contains(started, "\"boxes\":[{\"text\":\"" + missing + "\\nNo such file or directory\"")) << started;
    EXPECT_EQ(BoxCount(started), 1u) << started;
    const std::string display = folders.ServedDisplays().at(0);

    // Handed over, the files that cannot be opened are named in one box, the
    // way a first start names them.
    const std::vector<std::string> files = {"missing.dia", "pipe.dia", "words.dia", overLong, "real.prb"};
    EXPECT_EQ(HandOver(files, work, display, 45000).first, 0);
    const std::string handed = state(program, "files could not be opened");
    EXPECT_TRUE(Contains(handed, "{\"text\":\"4 files could not be opened:\\n" + missing +
                                     ": No such file or directory\\n" + pipe + ": not a regular file\\n" + work +
                                     "/words.dia: not a diagram file\\n" + overLong + ": File name too long\""))
        << handed;
    EXPECT_EQ(BoxCount(handed), 2u) << handed;
    EXPECT_TRUE(Contains(handed, "\"title\":\"real.prb\"")) << handed;

    // The part before a NUL byte names another file: the request is refused
    // and named, and nothing opens.
    const std::string cut = work + "/other.prb";
    const int code = utils::ExchangeHandOverRequest(utils::ConnectHandOver(folders.SocketPath(display)),
                                                    {utils::HandOverOpenDocument, cut + std::string(1, '\0') + "x"},
                                                    30000);
    EXPECT_EQ(code, static_cast<int>(utils::HandOverRefusal::NotAbsolute));
    const std::string refused = state(program, "NUL byte");
    EXPECT_TRUE(Contains(refused, "{\"text\":\"Error:\\n" + cut + "\\\\0x: the path holds a NUL byte\"")) << refused;
    EXPECT_EQ(BoxCount(refused), 3u) << refused;
    EXPECT_FALSE(Contains(refused, "\"title\":\"other.prb\"")) << refused;

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// The same user starts vexdesk on another display with settings of its own:
// it opens its file in a window there instead of handing it to the first.
TEST(HandOverEndToEnd, AStartOnAnotherDisplayOpensItsOwnWindow)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild first;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(first, {kExamples + "/rc_lowpass.prb"}));
    ASSERT_FALSE(first.Ask("state").empty()) << "no answer from vexdesk";
    ASSERT_EQ(folders.ServedDisplays().size(), 1u);

    CChild other;
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", folders.Folder("other-config").c_str());
        ASSERT_TRUE(vexdesk_e2e::StartVexdesk(other, {kExamples + "/dc_motor.prb"}));
    }
    const std::string own = other.Ask("state");
    ASSERT_FALSE(own.empty()) << "the start on the other display did not stay";
    EXPECT_TRUE(Contains(own, "\"windows\":[{\"title\":\"dc_motor.prb\",\"kind\":1,\"active\":true}]")) << own;
    const std::string untouched = first.Ask("state");
    EXPECT_TRUE(Contains(untouched, "\"windows\":[{\"title\":\"rc_lowpass.prb\",\"kind\":1,\"active\":true}]"))
        << untouched;
    EXPECT_FALSE(Contains(untouched, "dc_motor.prb")) << untouched;
    // Each serves on its own display.
    EXPECT_EQ(folders.ServedDisplays().size(), 2u);

    EXPECT_EQ(other.Ask("close"), "ok");
    EXPECT_EQ(other.Wait(), 0);
    EXPECT_EQ(first.Ask("close"), "ok");
    EXPECT_EQ(first.Wait(), 0);
}

TEST(HandOverEndToEnd, StartWithoutAFileShowsTheBasicBarAloneAndRecordsTheInstallation)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    const std::string state = program.Ask("state");
    ASSERT_FALSE(state.empty()) << "no answer from vexdesk";
    EXPECT_TRUE(Contains(state, "\"windows\":[]")) << state;
    EXPECT_EQ(VisibleBars(state), "1000000") << state;

    const std::string store = ReadFile(folders.StoreFile());
    const std::string folder = std::filesystem::path(VEXDESK_PROGRAM).parent_path().string();
    EXPECT_TRUE(Contains(store, "[Runtime]\n\"Path\"=\"" + folder + "\"\n\"Version\"=\"4.0.1\"\n"
                                "\"ReleaseDate\"=\"February 22, 2015\"\n"))
        << store;

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
