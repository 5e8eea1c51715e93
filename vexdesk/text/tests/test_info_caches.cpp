/*
 * Checks CInfoCaches against real files in a temporary folder: lookups of submodels, functions,
 * catalogues and symbol libraries, on the interface thread and on workers. The fixtures write a
 * small tree of folders, a fake environment names the model folders and holds the texts open in
 * editors, and each test builds its own caches from it. A successful lookup hands the caller a
 * reference, which the tests give back with Release. Whether an answer came from memory is judged
 * by the parse count, by equal pointers, or by changing the disk between two lookups.
 */
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/InfoCacheSymbols.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>
#include <unordered_map>

#include "TempFolderTest.h"
#include "diagram/Library.h"
#include "diagram/SymbolLocator.h"
#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"

namespace {

// Stands in for the application. Its fields are public so that a test can change folders and open
// texts at any moment, also after the caches were built on it.
class FakeEnvironment : public vexdesk::IInfoCacheEnvironment {
public:
    std::vector<std::string> GetModelFolders() const override { return modelFolders; }
    // Matches the path exactly, case included, and leaves text untouched when no editor holds that
    // path.
    bool GetOpenDocumentText(const std::string& path, std::string& text) const override
    {
        const auto it = openTexts.find(path);
        if (it == openTexts.end())
            return false;
        text = it->second;
        return true;
    }
    // No open document ever offers a finished parse here, so an edited file can reach the caches
    // only as text.
    bool GetOpenDocumentInfo(const std::string&, bool, CSystemInfo*&) const override { return false; }
    // Returns a copy, so edits made to openTexts afterwards do not show in a map already handed
    // out.
    std::unordered_map<std::string, std::string> GetOpenDocumentTexts() const override
    {
        return {openTexts.begin(), openTexts.end()};
    }

    std::vector<std::string> modelFolders;
    std::map<std::string, std::string> openTexts;
};

// Has two elements, R1 and C1. A test that opens an edited text with a third can therefore tell
// the two sources apart by the element count.
const char* const Rc = "RC in, out / R = 1k, C = 1u;\nR1 in out = R;\nC1 out = C;\nEO@;\n";

class InfoCaches : public TempFolderTest {
protected:
    void SetUp() override
    {
        // GoogleTest calls only the most derived SetUp, so the base's must be called by hand,
        // before Path is used.
        TempFolderTest::SetUp();
        std::filesystem::create_directories(Path("models/deep"));
        std::filesystem::create_directories(Path("work"));
        // The file is Rc.mod while the tests ask for "RC" and "rc". Neither is the spelling on
        // disk, so a hit shows that case was ignored.
        Write("models/deep/Rc.mod", Rc);
        Write("models/parts.cat", "BC547 BF = 290;\n");
        Write("work/diode.ftn", "0, 0,\n1, 1\n");
        // Only models is a model folder. Files in work are found just when a test passes that
        // folder to the lookup.
        environment.modelFolders = {Path("models")};
    }
    // The stream is a temporary, closed at the end of the statement, so the next line already
    // finds the whole text on disk. An existing file is overwritten; its folder must exist, or
    // nothing is written and no error shows.
    void Write(const std::string& name, const std::string& text) { std::ofstream(Path(name)) << text; }

    // A fixture member, so it outlives the caches that the test bodies create as locals.
    FakeEnvironment environment;
};

TEST_F(InfoCaches, SubmodelInSubfolderIsFoundIgnoringCaseAndCached)
{
    vexdesk::CInfoCaches caches(environment);
    // The work folder holds no such submodel, so the answer has to come from models/deep, one
    // level below the model folder.
    CSystemInfo* first = caches.FindSubmodelInfo("RC", Path("work"), 1);
    ASSERT_NE(first, nullptr);
    // The count covers the caller's reference alone; that the caches keep the object as well does
    // not show in it.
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
    // The last argument 0 asks for a result that is not kept. It arrives already marked for
    // deletion, and the caller's reference is all that holds it.
    CSystemInfo* info = caches.FindSubmodelInfo("rc", std::string(), 0);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsDeleteRequested());
    info->Release();  // freed here (the sanitiser build would catch a leak or double free)
    CSystemInfo* again = caches.FindSubmodelInfo("rc", std::string(), 0);
    ASSERT_NE(again, nullptr);
    // The count is compared, not the pointers: the first object is gone, and the second may be
    // allocated at the same address.
    EXPECT_EQ(caches.GetParseCount(), 2);
    again->Release();
}

TEST_F(InfoCaches, MissingSubmodelIsRememberedUntilCleared)
{
    vexdesk::CInfoCaches caches(environment);
    // A failed search is an answer too and is kept. The file written next therefore stays unseen
    // until the caches are cleared.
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
    // Three elements can only come from the editor's text, as the file on disk has two.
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
    // Names are matched without regard to case, but the path given to ForgetSubmodelInfo is not.
    // The entry survived, so the parse count stays at 1.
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
    // The file lies in work, and the earlier hit there must not answer for another folder.
    EXPECT_EQ(caches.LoadFunctionInfo("diode", Path("models"), 1), nullptr);
}

TEST_F(InfoCaches, CataloguesFromModelFoldersOrNone)
{
    vexdesk::CInfoCaches caches(environment);
    // The work folder has no catalogue, so this one comes from the model folder, again under
    // another case.
    CCatalog* catalog = caches.FindCatalog("Parts", Path("work"), 1);
    ASSERT_NE(catalog, nullptr);
    catalog->Release();
    FakeEnvironment bare;
    vexdesk::CInfoCaches none(bare);
    // With no model folders and an empty folder argument there is nowhere to search, and the
    // result is null.
    EXPECT_EQ(none.FindCatalog("parts", std::string(), 1), nullptr);
}

TEST_F(InfoCaches, FileExistenceIsRememberedUntilForgotten)
{
    vexdesk::CInfoCaches caches(environment);
    const std::string path = Path("work/r.o");
    EXPECT_FALSE(caches.FileExistsCached(path));
    Write("work/r.o", "x");
    // The remembered "no" still stands although the file now exists; only forgetting the path
    // makes the caches look at the disk again.
    EXPECT_FALSE(caches.FileExistsCached(path));
    caches.ForgetFileExists(path);
    EXPECT_TRUE(caches.FileExistsCached(path));
}

TEST_F(InfoCaches, OtherThreadsAreAnsweredWithoutTheCaches)
{
    vexdesk::CInfoCaches caches(environment);
    CSystemInfo* fromWorker = nullptr;
    std::thread worker([&] { fromWorker = caches.FindSubmodelInfo("rc", std::string(), 1); });
    // Joining before the pointer is read makes the worker's write visible here without a lock.
    worker.join();
    ASSERT_NE(fromWorker, nullptr);
    // The worker asked for a kept result with 1, yet got one that dies with its release: off the
    // interface thread that argument does not fill the caches.
    EXPECT_TRUE(fromWorker->IsDeleteRequested());
    fromWorker->Release();
    EXPECT_EQ(caches.GetParseCount(), 0);
}

TEST_F(InfoCaches, AWorkersScanCacheParsesEachSubmodelOnceAndDiesWithIt)
{
    vexdesk::CInfoCaches caches(environment);
    CSystemInfo* first = nullptr;
    CSystemInfo* second = nullptr;
    CSystemInfo* afterScan = nullptr;
    bool keptDuringScan = false;
    std::thread worker([&] {
        // Called on the class, not on the object: the scan cache belongs to the calling thread,
        // and it has to be ended on that same thread.
        vexdesk::CInfoCaches::BeginThreadScanCache();
        // Asks with 0, which would normally give an unkept object; during a scan it is kept all
        // the same, so the second lookup gets the same one.
        first = caches.FindSubmodelInfo("rc", std::string(), 0);
        second = caches.FindSubmodelInfo("RC", std::string(), 0);
        // Read while the references are still held, because after the scan ends the object may no
        // longer exist.
        keptDuringScan = first && !first->IsDeleteRequested();
        first->Release();
        second->Release();
        vexdesk::CInfoCaches::EndThreadScanCache();
        afterScan = caches.FindSubmodelInfo("rc", std::string(), 1);
    });
    worker.join();
    // By now these two pointers may only be compared, not followed, as the scan that kept their
    // object has ended.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(keptDuringScan);
    ASSERT_NE(afterScan, nullptr);
    EXPECT_TRUE(afterScan->IsDeleteRequested());
    afterScan->Release();
    // The interface thread's caches were never touched.
    EXPECT_EQ(caches.GetParseCount(), 0);
    // The count rises from 0 to 1 here, so the worker's parses left nothing behind for this
    // thread.
    CSystemInfo* own = caches.FindSubmodelInfo("rc", std::string(), 1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(caches.GetParseCount(), 1);
    own->Release();
}

TEST_F(InfoCaches, AScanReadsTheEditorsTextsAsTheyWereAtItsStart)
{
    vexdesk::CInfoCaches caches(environment);
    // Disk, editor and later edit each carry a different title, so the name read back tells which
    // text was parsed.
    Write("work/p.prb", "*:On disk\n*SYSTEM;\nR1 a, b = 1k;\n*END;\n");
    environment.openTexts[Path("work/p.prb")] = "*:In the editor\n*SYSTEM;\nR1 a, b = 1k;\n*END;\n";
    environment.openTexts[Path("models/deep/Rc.mod")] = ":: Edited section\n" + std::string(Rc);
    // Taken on this thread before the worker starts. The worker reads only this copy, so the edit
    // below cannot race with it.
    const auto texts = caches.CopyOpenTexts();
    // Later edits are not seen by the running scan.
    environment.openTexts[Path("work/p.prb")] = "*:Later\n*SYSTEM;\n*END;\n";
    std::string title;
    std::string submodel;
    std::thread worker([&] {
        vexdesk::CInfoCaches::BeginThreadScanCache(texts);
        if (CSystemInfo* problem = caches.GetFileInfo(Path("work/p.prb"), false)) {
            title = problem->GetName();
            problem->Release();
        }
        if (CSystemInfo* rc = caches.FindSubmodelInfo("rc", std::string(), 0)) {
            submodel = rc->GetName();
            rc->Release();
        }
        vexdesk::CInfoCaches::EndThreadScanCache();
    });
    worker.join();
    EXPECT_EQ(title, "In the editor");
    EXPECT_EQ(submodel, "Edited section");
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
    // A file that cannot be found gives null, not an empty parse.
    EXPECT_EQ(constCaches->GetFileInfo(Path("work/none.mod"), false), nullptr);
}

// A caller that works on the parse's positions gets the very text parsed:
// the file's with CR LF read as LF, as the parse reads it.
TEST_F(InfoCaches, FileInfoHandsOutTheTextItParsed)
{
    Write("work/crlf.prb", "*: crlf\r\n*SYSTEM;\r\nE1 a = 1;\r\n*END;\r\n");
    const vexdesk::CInfoCaches caches(environment);
    std::optional<std::string> parsed;
    CSystemInfo* problem = caches.GetFileInfo(Path("work/crlf.prb"), false, &parsed);
    ASSERT_NE(problem, nullptr);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, "*: crlf\n*SYSTEM;\nE1 a = 1;\n*END;\n");
    problem->Release();
    // Emptied first, so that the check below shows the failed call left it unset and not merely
    // unchanged from the success before.
    parsed.reset();
    EXPECT_EQ(caches.GetFileInfo(Path("work/none.prb"), false, &parsed), nullptr);
    EXPECT_FALSE(parsed.has_value());
}

// Two symbols whose names differ only in case, with right borders of 200 and 100, so a test can
// see which of them a lookup picked.
const char* const ElectricLibrary = "symbol Resistor\nborder 0 0 200 100\n\nsymbol resistor\nborder 0 0 100 100\n";

class SymbolLibraries : public InfoCaches {
protected:
    void SetUp() override
    {
        InfoCaches::SetUp();
        std::filesystem::create_directories(Path("models/symbols/basic"));
        // The extension is in capitals as well, so finding this file also needs the extension
        // matched without regard to case.
        Write("models/symbols/basic/Electric.LBR", ElectricLibrary);
    }
};

TEST_F(SymbolLibraries, FoundIgnoringCaseInASubfolderAndSharedBetweenSpellings)
{
    vexdesk::CInfoCaches caches(environment);
    diagram::CDLibrary* library = caches.FindSymbolLibrary("electric", Path("work"));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->GetRefCount(), 1);
    EXPECT_EQ(library->GetName(), "Electric");
    EXPECT_EQ(library->GetPath(), Path("models/symbols/basic/Electric.LBR"));
    diagram::CDLibrary* again = caches.FindSymbolLibrary("ELECTRIC", std::string());
    EXPECT_EQ(again, library);
    again->Release();
    library->Release();
    // Both references are back, yet the library may still be used: the caches keep it until they
    // are cleared.
    EXPECT_FALSE(library->IsDeleteRequested());

    // The second lookup of a name walks no folder: the answer stands even
    // when the file has gone, until the caches are cleared.
    std::filesystem::rename(Path("models/symbols"), Path("elsewhere"));
    again = caches.FindSymbolLibrary("electric", Path("work"));
    EXPECT_EQ(again, library);
    again->Release();
    // "Electric" was not asked for before, so this spelling does search the folders and finds the
    // library gone, while "electric" is still answered from memory.
    EXPECT_EQ(caches.FindSymbolLibrary("Electric", Path("work")), nullptr);
    caches.ClearInfoCaches();
    EXPECT_EQ(caches.FindSymbolLibrary("electric", Path("work")), nullptr);
}

TEST_F(SymbolLibraries, SymbolsAreFoundIgnoringCaseAndOutliveTheCache)
{
    vexdesk::CInfoCaches caches(environment);
    diagram::CDSymbol* symbol = caches.FindLibrarySymbol("Electric", "RESISTOR", std::string());
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->GetBorder().right, 200);  // the first of two names that differ in case
    EXPECT_EQ(symbol->GetRefCount(), 1);
    // A known library without the symbol and an unknown library both end in null.
    EXPECT_EQ(caches.FindLibrarySymbol("Electric", "capacitor", std::string()), nullptr);
    EXPECT_EQ(caches.FindLibrarySymbol("Mechanic", "Resistor", std::string()), nullptr);
    diagram::CDLibrary* library = caches.FindSymbolLibrary("Electric", std::string());
    EXPECT_EQ(library->GetRefCount(), 1);  // the symbol lookup gave its reference back
    library->Release();

    caches.ClearInfoCaches();
    // Clearing only marks a symbol that someone still holds. It stays readable until the last
    // reference is released.
    EXPECT_TRUE(symbol->IsDeleteRequested());
    EXPECT_EQ(symbol->GetName(), "Resistor");
    diagram::CDSymbol* fresh = caches.FindLibrarySymbol("Electric", "Resistor", std::string());
    ASSERT_NE(fresh, nullptr);
    // This comparison is sound because the old symbol is still held, so its address cannot have
    // been used again.
    EXPECT_NE(fresh, symbol);
    fresh->Release();
    symbol->Release();
}

TEST_F(SymbolLibraries, ASavedLibraryIsLoadedAnew)
{
    vexdesk::CInfoCaches caches(environment);
    diagram::CDSymbol* held = caches.FindLibrarySymbol("electric", "Resistor", std::string());
    ASSERT_NE(held, nullptr);
    const std::string path = Path("models/symbols/basic/Electric.LBR");
    Write("models/symbols/basic/Electric.LBR", "symbol Capacitor\n");
    // The cached library answers although the file has changed: a write to disk alone does not
    // refresh it.
    EXPECT_EQ(caches.FindLibrarySymbol("electric", "Capacitor", std::string()), nullptr);
    // The library document saved the file under a path spelled its own way.
    caches.ForgetSymbolLibrary(Path("models/symbols/../symbols/basic/Electric.LBR"));
    diagram::CDSymbol* capacitor = caches.FindLibrarySymbol("electric", "Capacitor", std::string());
    ASSERT_NE(capacitor, nullptr);
    // The new load replaces the old contents instead of adding to them, while the symbol held from
    // before keeps its own data.
    EXPECT_EQ(caches.FindLibrarySymbol("electric", "Resistor", std::string()), nullptr);
    EXPECT_EQ(held->GetName(), "Resistor");
    capacitor->Release();
    held->Release();
}

TEST_F(SymbolLibraries, FolderLinksAreNotFollowed)
{
    // The link points back to a folder above itself, so a search that followed it would go round
    // in circles.
    std::filesystem::create_symlink(Path("models"), Path("models/symbols/loop"));
    std::filesystem::create_directories(Path("outside"));
    Write("outside/Hidden.lbr", ElectricLibrary);
    std::filesystem::create_directory_symlink(Path("outside"), Path("models/link"));
    vexdesk::CInfoCaches caches(environment);
    EXPECT_EQ(caches.FindSymbolLibrary("Hidden", std::string()), nullptr);
    // A name that exists nowhere makes the search go through all the folders, so it also shows
    // that the walk comes to an end.
    EXPECT_EQ(caches.FindSymbolLibrary("absent", std::string()), nullptr);
    diagram::CDLibrary* library = caches.FindSymbolLibrary("electric", std::string());
    ASSERT_NE(library, nullptr);
    library->Release();
}

// Takes the first library the dialog would offer.
class InfoCacheFirstChoice : public diagram::IMissingSymbolChooser {
public:
    // Needs at least one library in the list, since front() has no meaning on an empty one. The
    // list is kept for the test to compare.
    bool ChooseLibrary(const std::string&, const std::string&, const std::vector<std::string>& libraries,
                       std::string& chosen) override
    {
        offered = libraries;
        chosen = libraries.front();
        return true;
    }
    void ReportNotFound(const std::string& message) override { messages.push_back(message); }
    std::vector<std::string> offered;
    std::vector<std::string> messages;
};

TEST_F(SymbolLibraries, DiagramSymbolsComeFromTheCachesAndTheEnvironmentsModelFolders)
{
    vexdesk::CInfoCaches caches(environment);
    vexdesk::CInfoCacheSymbols symbols(caches, environment);
    diagram::CDSymbol* cached = caches.FindLibrarySymbol("electric", "resistor", std::string());
    ASSERT_NE(cached, nullptr);

    // The library the part names is found through the caches; a missing one
    // is searched below the model folder, and the chosen library's symbol is
    // the one the caches hold.
    diagram::CDSymbol* direct = symbols.FindLibrarySymbol("Electric", "RESISTOR", Path("work"));
    EXPECT_EQ(direct, cached);
    InfoCacheFirstChoice chooser;
    diagram::CFolderSymbolLocator locator(symbols, chooser);
    // No library is called "gone", so the locator searches the model folders and asks the chooser,
    // which is offered "Electric": the file's own spelling without its extension.
    diagram::CDSymbol* located = locator.Locate("gone", "Resistor", Path("work"));
    EXPECT_EQ(chooser.offered, std::vector<std::string>{"Electric"});
    EXPECT_TRUE(chooser.messages.empty());
    EXPECT_EQ(located, cached);
    EXPECT_TRUE(locator.WasSymbolReplaced());
    // The checks above do not stop the test when they fail, so either pointer may be null here.
    for (diagram::CDSymbol* symbol : {direct, located})
        if (symbol)
            symbol->Release();
    cached->Release();

    // The folders are the environment's as they are now; none past the end.
    environment.modelFolders = {Path("work"), Path("models")};
    ASSERT_EQ(symbols.GetModelDirCount(), 2);
    EXPECT_EQ(symbols.GetModelDir(0), Path("work"));
    EXPECT_EQ(symbols.GetModelDir(1), Path("models"));
    // Valid indexes are 0 and 1 here; 2 and -1 give an empty string instead of failing.
    EXPECT_EQ(symbols.GetModelDir(2), "");
    EXPECT_EQ(symbols.GetModelDir(-1), "");
}

TEST_F(SymbolLibraries, OtherThreadsGetAnUncachedLibrary)
{
    vexdesk::CInfoCaches caches(environment);
    diagram::CDLibrary* fromWorker = nullptr;
    std::thread worker([&] { fromWorker = caches.FindSymbolLibrary("electric", std::string()); });
    worker.join();
    ASSERT_NE(fromWorker, nullptr);
    EXPECT_TRUE(fromWorker->IsDeleteRequested());
    diagram::CDLibrary* mine = caches.FindSymbolLibrary("electric", std::string());
    // The worker's library is still held, so differing addresses do prove two separate loads.
    EXPECT_NE(mine, fromWorker);
    fromWorker->Release();
    mine->Release();
}

}  // namespace
