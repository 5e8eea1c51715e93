/*
 * Checks how start-up parameters become a command, a list of files and a few switches. Most tests
 * are tables whose rows pass an argument list and an optional flags line to ParseStartupOptions
 * and compare the returned fields. The flags line comes from a file that ReadFirstLine reads,
 * tested apart with a real temporary file; the parser gets the text alone and needs no file. The
 * parser treats that line as parameters following the command line, except that it cannot ask for
 * help.
 */
#include "vexdesk/shell/StartupOptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

using vexdesk::ShellCommand;

TEST(StartupOptions, CommandLineAndFlagsFileAsOneList)
{
    using Files = std::vector<std::string>;
    const struct {
        std::vector<std::string> arguments;
        // No value means there is no flags file, an empty string a file with an empty first line;
        // both add no parameters.
        std::optional<std::string> flags;
        ShellCommand command;
        Files files;
        bool messaging;
    } rows[] = {
        // No argument opens nothing, not even an empty document.
        {{}, std::nullopt, ShellCommand::FileNothing, {}, false},
        {{"/home/u/a.prb"}, std::nullopt, ShellCommand::FileOpen, {"/home/u/a.prb"}, false},
        {{"a.prb"}, std::nullopt, ShellCommand::FileOpen, {"a.prb"}, false},
        {{"-c"}, std::nullopt, ShellCommand::FileNothing, {}, true},
        {{"/c", "a.prb"}, std::nullopt, ShellCommand::FileOpen, {"a.prb"}, true},
        {{"a.prb", "/C"}, std::nullopt, ShellCommand::FileOpen, {"a.prb"}, true},
        // Every file named opens, in order, whatever stands between them.
        {{"a.prb", "b.prb", "c.prb"}, std::nullopt, ShellCommand::FileOpen, {"a.prb", "b.prb", "c.prb"}, false},
        {{"a.prb", "-c", "/m/b.mod"}, std::nullopt, ShellCommand::FileOpen, {"a.prb", "/m/b.mod"}, true},
        // The flags file's line counts as further parameters.
        {{}, "-c", ShellCommand::FileNothing, {}, true},
        {{}, "/c", ShellCommand::FileNothing, {}, true},
        {{}, "\"/my models/rc filter.prb\"", ShellCommand::FileOpen, {"/my models/rc filter.prb"}, false},
        {{}, "-c \"b c.mod\"", ShellCommand::FileOpen, {"b c.mod"}, true},
        {{}, "  -c   x\"y z\".prb ", ShellCommand::FileOpen, {"xy z.prb"}, true},
        {{"a.prb"}, "b.prb", ShellCommand::FileOpen, {"a.prb", "b.prb"}, false},
        {{}, "", ShellCommand::FileNothing, {}, false},
        {{"-p", "a.prb"}, std::nullopt, ShellCommand::FilePrint, {"a.prb"}, false},
        {{"-dde"}, std::nullopt, ShellCommand::FileDDE, {}, false},
        {{"-unknown"}, std::nullopt, ShellCommand::FileNothing, {}, false},
    };
    // Blanks outside quotes separate the words of a flags line, and quotes may begin inside a
    // word: x"y z".prb becomes the one file "xy z.prb". Command-line arguments arrive already
    // split, so no row there needs quotes.
    for (const auto& row : rows) {
        const vexdesk::StartupOptions options = vexdesk::ParseStartupOptions(row.arguments, row.flags);
        const std::string label = ::testing::PrintToString(row.arguments) + " flags " +
                                  (row.flags ? *row.flags : std::string("(none)"));
        EXPECT_EQ(options.command, row.command) << label;
        EXPECT_EQ(options.fileNames, row.files) << label;
        // The first file is the one a print request prints.
        EXPECT_EQ(options.fileName, row.files.empty() ? std::string() : row.files.front()) << label;
        EXPECT_EQ(options.messagingMode, row.messaging) << label;
    }
}

TEST(StartupOptions, PrintToTakesPrinterDriverAndPort)
{
    // The four words after "-pt" are taken by position: file, printer, driver, port.
    const auto options = vexdesk::ParseStartupOptions({"-pt", "a.o", "printer", "driver", "port"}, std::nullopt);
    EXPECT_EQ(options.command, ShellCommand::FilePrintTo);
    EXPECT_EQ(options.fileName, "a.o");
    // The printer, driver and port must not end up in the list as further files to open.
    EXPECT_EQ(options.fileNames, std::vector<std::string>{"a.o"});
    EXPECT_EQ(options.printerName, "printer");
    EXPECT_EQ(options.driverName, "driver");
    EXPECT_EQ(options.portName, "port");
}

TEST(StartupOptions, FlagsFileFirstLineWithoutLineEnd)
{
    const std::string path = ::testing::TempDir() + "vexdesk-flags-test";
    {
        // Binary mode writes "\r\n" unchanged on every platform, and the block closes the file
        // before it is read.
        std::ofstream file(path, std::ios::binary);
        file << "-c \"a b.prb\"\r\nsecond line\n";
    }
    // Both characters of the line end are dropped, but the quotes stay, since splitting into words
    // is the parser's task.
    EXPECT_EQ(vexdesk::ReadFirstLine(path), std::optional<std::string>("-c \"a b.prb\""));
    std::remove(path.c_str());
    // A missing file gives no value and not an empty string, which is what the parser takes for
    // "no flags file".
    EXPECT_EQ(vexdesk::ReadFirstLine(path), std::nullopt);
}

}  // namespace

namespace {

TEST(StartupOptions, ScreenshotSwitchesTakeTheirValues)
{
    const auto options = vexdesk::ParseStartupOptions(
        {"a.prb", "--dialog-screenshots", "shots.txt", "--screenshot-dir", "/tmp/p", "--resource-ids", "-r.h"},
        std::nullopt);
    EXPECT_EQ(options.screenshotScript, "shots.txt");
    EXPECT_EQ(options.screenshotDir, "/tmp/p");
    // A value that looks like a flag is still the value.
    EXPECT_EQ(options.resourceIds, "-r.h");
    // The file before the switches is still opened.
    EXPECT_EQ(options.command, vexdesk::ShellCommand::FileOpen);
    // The switches' values have been consumed with them: "shots.txt" and "/tmp/p" are not files to
    // open.
    EXPECT_EQ(options.fileNames, std::vector<std::string>{"a.prb"});

    // Without the switch, a script lying anywhere is no concern of start-up.
    const auto plain = vexdesk::ParseStartupOptions({"DialogScreenshots.txt"}, std::nullopt);
    // The same kind of name given as a plain argument is an ordinary file.
    EXPECT_EQ(plain.screenshotScript, "");
    EXPECT_EQ(plain.fileName, "DialogScreenshots.txt");
    // A switch without its value sets nothing.
    EXPECT_EQ(vexdesk::ParseStartupOptions({"--dialog-screenshots"}, std::nullopt).screenshotScript, "");
}

}  // namespace

namespace {

// Only the command line asks for the usage, and only where the word is no
// option's value.
TEST(StartupOptions, HelpComesFromTheCommandLineOnly)
{
    // The spelling must match exactly: "--help" and "-h" count at any position, while "help",
    // "-help" and "--h" do not. After "--screenshot-dir" or "--dialog-screenshots" the next word
    // is that switch's value, so "-h" there asks for nothing.
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> flags;
        bool help;
    } cases[] = {
        {{"--help"}, std::nullopt, true},
        {{"-h"}, std::nullopt, true},
        {{"a.prb", "--help", "b.mod"}, std::nullopt, true},
        {{"-c", "-h"}, std::string("-c"), true},
        {{}, std::string("--help"), false},
        {{"--screenshot-dir", "-h"}, std::nullopt, false},
        {{"--dialog-screenshots", "--help"}, std::nullopt, false},
        {{"help", "-help", "--h"}, std::nullopt, false},
        {{}, std::nullopt, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(::testing::PrintToString(row.arguments));
        // Compares the help flag alone; the command and files of these rows are left unchecked.
        EXPECT_EQ(vexdesk::ParseStartupOptions(row.arguments, row.flags).help, row.help);
    }
}

}  // namespace
