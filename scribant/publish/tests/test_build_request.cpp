// The view's request: the building flag, the save before a build, the
// worker and its end notice, and a worker that cannot start.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <system_error>

#include "BuildFixture.h"
#include "utils/testsupport/FakeJobServer.h"

using namespace scribant;

namespace {

// Plays the view: it holds the building flag and the answer to the save question, and counts how
// often saving was asked for.
class Request : public BuildTest {
protected:
    void SetUp() override
    {
        BuildTest::SetUp();
        // Lets DocFinished clear the flag from the worker thread, so tests that start a worker
        // read it after WaitFinished.
        record->building = &building;
        path = Write("doc/report.tex", "\\documentclass{article}\n");
    }

    // Passes the path, the save and the host as functions that RequestBuild calls itself. A test
    // can replace start to control how the worker is launched.
    bool Ask(int kind, bool local = false, const WorkerStart& start = StartDetachedWorker)
    {
        return RequestBuild(
            building, kind, [this] { return path; }, local, [this] {
                ++saves;
                return saveAnswer;
            },
            [this] { return std::unique_ptr<IDocumentationHost>(Host()); }, start);
    }

    int building = 0;
    int saves = 0;
    bool saveAnswer = true;
    std::string path;
};

}  // namespace

TEST_F(Request, NothingWhileBuildingOrWhenTheSaveIsCancelled)
{
    building = 1;
    EXPECT_FALSE(Ask(2));
    // The flag is checked before the save, so a refused request does not bother the user with a
    // save question.
    EXPECT_EQ(saves, 0);

    building = 0;
    saveAnswer = false;
    EXPECT_FALSE(Ask(2));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(building, 0);
    // No status means that no build began after the cancelled save.
    EXPECT_TRUE(record->statuses.empty());
}

TEST_F(Request, AFailedBuildStillEndsAndTheNextOneStarts)
{
    qor_testsupport::JobScript script;
    script.phase1 = "abort busy\n";
    // Both builds use this server, so the test waits for each to end before the server is
    // destroyed.
    qor_testsupport::CFakeJobServer server(script, "Morvex server\n");
    record->settings[SettingAddress] = server.GetAddress();

    ASSERT_TRUE(Ask(2));
    ASSERT_TRUE(record->WaitFinished(1));
    EXPECT_EQ(building, 0);
    EXPECT_EQ(ErrorText(), "Documentation system error:\nConnection aborted: busy");

    ASSERT_TRUE(Ask(1));
    // Waits for 2 because the counter includes the first build.
    ASSERT_TRUE(record->WaitFinished(2));
    EXPECT_EQ(building, 0);
    EXPECT_EQ(server.GetConnectionCount(), 2);
}

TEST_F(Request, LocalBuildsEndTheSameWay)
{
    const std::string script = Write("program/ok.sh", "#!/bin/sh\ntouch built\n");
    ::chmod(script.c_str(), 0755);
    record->settings[SettingLocalScript] = script;
    ASSERT_TRUE(Ask(2, true));
    ASSERT_TRUE(record->WaitFinished(1));
    EXPECT_EQ(building, 0);
    // The script creates "built" by a relative name, so its presence here shows that the script
    // ran in the document's folder.
    EXPECT_TRUE(std::filesystem::exists(doc + "/built"));
    EXPECT_EQ(ErrorText(), "");
}

TEST_F(Request, AWorkerThatCannotStartIsReportedAndClearsTheFlag)
{
    // Stands in for a thread that the system declines to create; the worker function is dropped
    // without being run.
    const WorkerStart refuse = [](std::function<void()>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    EXPECT_FALSE(Ask(2, false, refuse));
    EXPECT_EQ(building, 0);
    EXPECT_EQ(ErrorText().rfind("Documentation system error:\ncannot start the build: ", 0), 0u) << ErrorText();
    // DocFinished was not called, so the flag was cleared by the request itself and not by the
    // host.
    EXPECT_EQ(record->finished, 0);
}
