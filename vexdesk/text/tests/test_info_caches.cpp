#include "vexdesk/text/InfoCaches.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "TempFolderTest.h"
#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"

namespace {

class FakeEnvironment : public vexdesk::IInfoCacheEnvironment {
public:
    std::vector<std::string> GetModelFolders() const override { return modelFolders; }
    bool GetOpenDocumentText(const std::string& path, std::string& text) const override
    {
        const auto it = openTexts.find(path);
        if (it == openTexts.end())
            return false;
        text = it->second;
        return true;
    }
    bool GetOpenDocumentInfo(const std::string&, bool, CSystemInfo*&) const override { return false; }

    std::vector<std::string> modelFolders;
    std::map<std::string, std::string> openTexts;
};

const char* const Rc = "RC in, out / R = 1k, C = 1u;\nR1 in out = R;\nC1 out = C;\nEO@;\n";

class InfoCaches : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::filesystem::create_directories(Path("models/deep"));
        std::filesystem::create_directories(Path("work"));
        Write("models/deep/Rc.mod", Rc);
        Write("models/parts.cat", "BC547 BF = 290;\n");
        Write("work/diode.ftn", "0, 0,\n1, 1\n");
        environment.modelFolders = {Path("models")};
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(Path(name)) << text; }

    FakeEnvironment environment;
};

TEST_F(InfoCaches, SubmodelInSubfolderIsFoundIgnoringCaseAndCached)
{
    vexdesk::CInfoCaches caches(environment);
    CSystemInfo* first = caches.FindSubmodelInfo("RC", Path("work"), 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetRefCount(), 1);
    first->Release();
    // Still cached after the release: the same object, no second parse.
    CSystemInfo* second = caches.FindSubmodelInfo("rc", Path("work"), 1);
    EXPECT_EQ(second, first);
    EXPECT_EQ(caches.GetParseCount(), 1);
    second->Release();
}

TEST_F(InfoCaches, UncachedResultDiesWithTheCallersRelease)
{
    vexdesk::CInfoCaches caches(environment);
    CSystemInfo* info = caches.FindSubmodelInfo("rc", std::string(), 0);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsDeleteRequested());
    info->Release();  // freed here (the sanitiser build would catch a leak or double free)
    CSystemInfo* again = caches.FindSubmodelInfo("rc", std::string(), 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(caches.GetParseCount(), 2);
    again->Release();
}

TEST_F(InfoCaches, MissingSubmodelIsRememberedUntilCleared)
{
    vexdesk::CInfoCaches caches(environment);
    EXPECT_EQ(caches.FindSubmodelInfo("late", Path("work"), 1), nullptr);
    Write("work/late.mod", Rc);
    EXPECT_EQ(caches.FindSubmodelInfo("late", Path("work"), 1), nullptr);
    caches.ClearInfoCaches();
    CSystemInfo* found = caches.FindSubmodelInfo("late", Path("work"), 1);
    ASSERT_NE(found, nullptr);
    found->Release();
}

TEST_F(InfoCaches, OpenEditorTextWinsOverTheFile)
{
    const std::string path = Path("models/deep/Rc.mod");
    environment.openTexts[path] = "RC in, out / R = 1k, C = 1u;\nR1 in out = R;\nC1 out = C;\nR2 out = 5;\nEO@;\n";
    vexdesk::CInfoCaches caches(environment);
    EXPECT_EQ(caches.GetDocumentText(path), environment.openTexts[path]);
    CSystemInfo* info = caches.FindSubmodelInfo("rc", std::string(), 1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->elements.size(), 3u);
    info->Release();
    // After forgetting the entry the next lookup parses again.
    caches.ForgetSubmodelInfo(path);
    info = caches.FindSubmodelInfo("rc", std::string(), 1);
    EXPECT_EQ(caches.GetParseCount(), 2);
    info->Release();
}

TEST_F(InfoCaches, FullPathKeysCompareExactly)
{
    vexdesk::CInfoCaches caches(environment);
    CSystemInfo* info = caches.FindSubmodelInfo("rc", std::string(), 1);
    ASSERT_NE(info, nullptr);
    info->Release();
    // Another spelling of the path is another file on this system.
    caches.ForgetSubmodelInfo(Path("models/deep/RC.MOD"));
    info = caches.FindSubmodelInfo("rc", std::string(), 1);
    EXPECT_EQ(caches.GetParseCount(), 1);
    info->Release();
}

TEST_F(InfoCaches, FunctionsOnlyInTheGivenFolderParsedOnce)
{
    vexdesk::CInfoCaches caches(environment);
    for (int round = 0; round < 2; ++round) {
        CFunctionInfo* function = caches.LoadFunctionInfo("diode", Path("work"), 1);
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(function->path, Path("work/diode.ftn"));
        function->Release();
    }
    EXPECT_EQ(caches.GetParseCount(), 1);
    EXPECT_EQ(caches.LoadFunctionInfo("diode", Path("models"), 1), nullptr);
}

TEST_F(InfoCaches, CataloguesFromModelFoldersOrNone)
{
    vexdesk::CInfoCaches caches(environment);
    CCatalog* catalog = caches.FindCatalog("Parts", Path("work"), 1);
    ASSERT_NE(catalog, nullptr);
    catalog->Release();
    FakeEnvironment bare;
    vexdesk::CInfoCaches none(bare);
    EXPECT_EQ(none.FindCatalog("parts", std::string(), 1), nullptr);
}

TEST_F(InfoCaches, FileExistenceIsRememberedUntilForgotten)
{
    vexdesk::CInfoCaches caches(environment);
    const std::string path = Path("work/r.o");
    EXPECT_FALSE(caches.FileExistsCached(path));
    Write("work/r.o", "x");
    EXPECT_FALSE(caches.FileExistsCached(path));
    caches.ForgetFileExists(path);
    EXPECT_TRUE(caches.FileExistsCached(path));
}

TEST_F(InfoCaches, OtherThreadsAreAnsweredWithoutTheCaches)
{
    vexdesk::CInfoCaches caches(environment);
    CSystemInfo* fromWorker = nullptr;
    std::thread worker([&] { fromWorker = caches.FindSubmodelInfo("rc", std::string(), 1); });
    worker.join();
    ASSERT_NE(fromWorker, nullptr);
    EXPECT_TRUE(fromWorker->IsDeleteRequested());
    fromWorker->Release();
    EXPECT_EQ(caches.GetParseCount(), 0);
}

TEST_F(InfoCaches, FileInfoOfProblemAndSubmodel)
{
    Write("work/top.prb", "*: top\n*SYSTEM;\nF1 > @ RC a, b;\nE1 a = 1;\n*END;\n");
    vexdesk::CInfoCaches caches(environment);
    const vexdesk::CInfoCaches* constCaches = &caches;
    CSystemInfo* problem = constCaches->GetFileInfo(Path("work/top.prb"), false);
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->GetRefCount(), 1);
    problem->Release();
    CSystemInfo* model = constCaches->GetFileInfo(Path("models/deep/Rc.mod"), false);
    ASSERT_NE(model, nullptr);
    model->Release();
    EXPECT_EQ(constCaches->GetFileInfo(Path("work/none.mod"), false), nullptr);
}

}  // namespace
