/*
 * Checks the mapping of web addresses to server paths, and the page download and upload against
 * fake servers running in the test. The client sends a script of lines ending in "commit"; the
 * server answers in two phases, a greeting and then the announced files, whose bytes follow the
 * second "commit". JobScript sets what the fake server answers, and GetScript returns what the
 * client sent. ServerPages supplies the local file that pages are stored in or read from.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "scribant/core/ServerPages.h"
#include "utils/testsupport/FakeJobServer.h"

using qor_testsupport::CFakeJobServer;
using qor_testsupport::CLoopbackServer;
using qor_testsupport::JobScript;
using qor_utils::ServerAddress;

namespace {

// Opens in binary mode so that line ends are compared as stored. A file that cannot be opened
// reads as an empty string.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Turns the exception into its message, so that failures can be compared as text; a job that
// returns normally gives "no failure", which matches no expected message.
std::string FailureOf(const std::function<void()>& job)
{
    try {
        job();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no failure";
}

// The process number in the name keeps test processes running at the same time apart. Removing a
// file that was not created is no error, so tests may leave none behind.
class ServerPages : public testing::Test {
protected:
    std::string m_file = (std::filesystem::temp_directory_path() /
                          ("scribant_page_" + std::to_string(::getpid()) + ".html")).string();
    void TearDown() override { std::filesystem::remove(m_file); }
};

}  // namespace

TEST(ServerPath, AddressesMapToServerPaths)
{
    struct Case {
        const char* address;
        const char* path;
    };
    // For http, the documentation host "docs" maps to the web root itself and any other host to a
    // folder below it, and a closing slash gains index.html. For ftp, the host stays the first
    // folder and a closing slash is kept as it is.
    const Case cases[] = {
        {"http://docs/models/", "/var/www/html/models/index.html"},
        {"http://docs/models/pump.html", "/var/www/html/models/pump.html"},
        {"http://other/models/", "/var/www/html/other/models/index.html"},
        // The host is compared case-sensitively.
        {"http://DOCS/a.html", "/var/www/html/DOCS/a.html"},
        {"ftp://docs/pub/a.html", "/docs/pub/a.html"},
        {"ftp://docs/pub/", "/docs/pub/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scribant::ServerPathOf(c.address, "docs"), c.path) << c.address;
}

TEST(ServerPath, PathsThatWouldChangeTheServersCommandAreRefused)
{
    // The path becomes part of a "run cp" line of the script, where a blank would split the
    // argument, a line break would end the line and shell characters could change the command. A
    // ".." component would lead out of the folder.
    const char* addresses[] = {
        "http://docs/a b.html",  "http://docs/a;rm -rf x.html", "http://docs/a$(id).html", "http://docs/a`id`.html",
        "http://docs/a\n.html",  "http://docs/../etc/passwd",   "ftp://docs/pub/..",       "http://docs/a|b.html",
        "http://docs/a&b.html",  "http://docs/a>b.html",        "http://docs/a'b.html",    "http://docs/a\tb.html",
    };
    for (const char* address : addresses)
        EXPECT_THROW(scribant::ServerPathOf(address, "docs"), std::runtime_error) << address;
    // A name with dots in it is no ".." component.
    EXPECT_EQ(scribant::ServerPathOf("http://docs/a..b/..c.html", "docs"), "/var/www/html/a..b/..c.html");
}

TEST_F(ServerPages, DownloadSendsTheScriptAndStoresThePage)
{
    JobScript script;
    // The size must match the bytes after "commit": "<p>page</p>" is 3 + 4 + 4 = 11.
    script.phase2 = "file file:11\ncommit\n<p>page</p>";
    CFakeJobServer server(script);
    scribant::DownloadPage(ServerAddress(server.GetAddress()), "/var/www/html/a.html", m_file);
    EXPECT_EQ(Read(m_file), "<p>page</p>");
    const auto lines = server.GetScript();
    const std::vector<std::string> expected = {"client scribant", "service maintenance",
                                               "run cp /var/www/html/a.html ./file", "get file:dos", "commit"};
    EXPECT_EQ(lines, expected);
}

TEST_F(ServerPages, DownloadFailures)
{
    struct Case {
        const char* phase1;
        const char* phase2;
        const char* failure;
    };
    // No announced file means the copy on the server failed, while a size of 0 or one that is no
    // number counts as a corrupt file. An abort in the second phase fails the job even though the
    // three announced bytes follow.
    const Case cases[] = {
        {"Morvex server test\ncommit\n", "commit\n", "failed to download file from server: file probably doesnt exist"},
        {"Morvex server test\ncommit\n", "file file:0\ncommit\n", "file has zero length, or is corrupted"},
        {"Morvex server test\ncommit\n", "file file:abc\ncommit\n", "file has zero length, or is corrupted"},
        {"Morvex server test\nabort no\n", "commit\n", "invalid server response in 1st protocol phase"},
        {"Morvex server test\ncommit\n", "file file:3\nabort\nabc", "invalid server response in 2nd protocol phase"},
    };
    for (const Case& c : cases) {
        JobScript script;
        script.phase1 = c.phase1;
        script.phase2 = c.phase2;
        CFakeJobServer server(script);
        EXPECT_EQ(FailureOf([&] { scribant::DownloadPage(ServerAddress(server.GetAddress()), "/a.html", m_file, 5000); }),
                  c.failure)
            << c.phase2;
    }
}

TEST_F(ServerPages, OversizedPageIsRefusedBeforeItIsWritten)
{
    // The first size is the largest 64-bit value, where adding anything would wrap round. The
    // second is one byte over the limit: 64 * 1024 * 1024 = 67108864.
    for (const char* size : {"18446744073709551615", "67108865"}) {
        JobScript script;
        script.phase2 = std::string("file file:") + size + "\ncommit\nsome bytes";
        CFakeJobServer server(script);
        EXPECT_EQ(FailureOf([&] { scribant::DownloadPage(ServerAddress(server.GetAddress()), "/a.html", m_file); }),
                  std::string("the page is larger than 64 MiB (") + size + " bytes)");
        EXPECT_FALSE(std::filesystem::exists(m_file)) << size;
    }
}

TEST_F(ServerPages, CancelEndsTheDownloadAtOnce)
{
    // Announces a page, sends a little of it and then keeps silent.
    std::promise<void> waiting;
    CLoopbackServer server([&](qor_utils::CBufferedSocket& connection) {
        // Takes in the whole script first, so that the answer follows a complete request.
        while (connection.ReadLine() != "commit") {
        }
        // Three of the 100000 announced bytes arrive, so the download is left waiting for the
        // rest.
        qor_utils::SocketSendString(connection, "Morvex server test\ncommit\nfile file:100000\ncommit\n<p>");
        waiting.set_value();
        server.KeepSilent();
    });
    scribant::CPageTransfer transfer;
    // Runs on its own thread, as the call blocks. The future is declared after the transfer and
    // the server, so it is destroyed first; its destructor waits for the task, which still uses
    // both.
    auto download = std::async(std::launch::async, [&] {
        scribant::DownloadPage(ServerAddress(server.GetAddress()), "/a.html", m_file, 600000, &transfer);
    });
    // Cancelling waits until the server has sent its partial answer. The bounds of 60 seconds turn
    // a hang into a failure.
    ASSERT_EQ(waiting.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    transfer.Cancel();
    ASSERT_EQ(download.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // get() rethrows here what was thrown on the other thread.
    EXPECT_THROW(download.get(), scribant::CPageJobCancelled);
    // Size() is the announced size, not the number of bytes received.
    EXPECT_EQ(transfer.Size(), 100000u);
}

TEST_F(ServerPages, RefusedPathMakesNoConnection)
{
    CFakeJobServer server(JobScript{});
    EXPECT_THROW(scribant::DownloadPage(ServerAddress(server.GetAddress()), "/a;b", m_file), std::runtime_error);
    EXPECT_THROW(scribant::UploadPage(ServerAddress(server.GetAddress()), "/a b", m_file), std::runtime_error);
    // A count of zero shows that the path is checked before connecting, for uploads as well as
    // downloads.
    EXPECT_EQ(server.GetConnectionCount(), 0);
}

TEST_F(ServerPages, SilentServerTimesOut)
{
    JobScript script;
    // The server accepts the request but sends not even the greeting, so the time limit of 300 has
    // to end the wait.
    script.end = JobScript::End::SilentBeforePhase1;
    CFakeJobServer server(script);
    EXPECT_THROW(scribant::DownloadPage(ServerAddress(server.GetAddress()), "/a.html", m_file, 300),
                 std::runtime_error);
}

TEST_F(ServerPages, UploadSendsTheText)
{
    // Written in binary mode, so the size is 10 characters plus the two of the line break, the 12
    // in "put file:12:dos" below.
    std::ofstream(m_file, std::ios::binary) << "<p>new</p>\r\n";
    CFakeJobServer server(JobScript{});
    scribant::UploadPage(ServerAddress(server.GetAddress()), "/var/www/html/a.html", m_file);
    const std::vector<std::string> expected = {"client scribant", "service maintenance", "put file:12:dos",
                                               "run cp file /var/www/html/a.html", "commit"};
    EXPECT_EQ(server.GetScript(), expected);
    EXPECT_EQ(server.GetUploads()["file"], "<p>new</p>\r\n");
    std::filesystem::remove(m_file);
    // With the local file gone, the upload fails on its size.
    EXPECT_EQ(FailureOf([&] { scribant::UploadPage(ServerAddress(server.GetAddress()), "/a.html", m_file); }),
              "failed to get size of the temp file");
}
