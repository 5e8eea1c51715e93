/*
 * Exercises the search for a symbol whose library is missing, from the library files on disk to
 * the answer of the user. A test writes small library files into its own temporary folder, builds
 * a CFileLibrarySymbols over the model folders and puts a CFolderSymbolLocator on top of it
 * together with a fake chooser. Then it either calls Locate directly or lets a CDDiagram do so
 * while it loads. The fakes record what they were asked, so the tests compare the questions and
 * the offered lists as well as the symbols. Names found nowhere are told by ReportMissingSymbols,
 * which has to run after the load.
 */
#include "diagram/SymbolLocator.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FifoBound.h"
#include "TempFolderTest.h"
#include "diagram/Diagram.h"
#include "diagram/DiagramFile.h"
#include "utils/MessageSink.h"

namespace {

using namespace diagram;

// Records every question; chooses the library it was told to, or cancels.
class LocatorChooserFake : public IMissingSymbolChooser {
public:
    bool ChooseLibrary(const std::string& symbol, const std::string& library,
                       const std::vector<std::string>& libraries, std::string& chosen) override
    {
        // Joined into one string so that a test can compare the whole list of questions at once,
        // such as "Pump of gone".
        asked.push_back(symbol + " of " + library);
        offered.push_back(libraries);
        chosen = choice;
        // An empty choice plays the cancelled dialog: the result is false, and chosen is set to
        // the empty string as well.
        return !choice.empty();
    }
    void ReportNotFound(const std::string& message) override { messages.push_back(message); }

    std::string choice;
    std::vector<std::string> asked;
    std::vector<std::vector<std::string>> offered;
    std::vector<std::string> messages;
};

// The symbols of a library file, one minimal block each.
std::string LocatorLibraryText(const std::vector<std::string>& symbols)
{
    std::string text;
    // The blank line ends the block of a symbol, so several can follow each other. An empty list
    // gives an empty text and thus a library file of zero bytes.
    for (const std::string& name : symbols)
        text += "symbol " + name + "\ntype R\nborder 0 0 100 100\npin -100 0 0 0 a generic\n\n";
    return text;
}

class SymbolLocatorTree : public TempFolderTest {
protected:
    // Writes a library below the test's folder, making its folders.
    void PutLibrary(const std::string& name, const std::vector<std::string>& symbols) const
    {
        // An ofstream does not make folders, so "models/a/b/c/deep.Lbr" needs its whole chain made
        // first.
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        // The stream is a temporary and closes at the end of this statement, so the text is on
        // disk before a locator reads it.
        std::ofstream(Path(name), std::ios::binary) << LocatorLibraryText(symbols);
    }
};

struct LocatorOfferCase {
    const char* name;
    // File path below the row's folder, mapped to the names of the symbols written into it.
    std::map<std::string, std::vector<std::string>> libraries;
    // Entries that are no library files: pipes, links.
    std::function<void(const SymbolLocatorTree&, const std::string& root)> extra;
    // The libraries offered for "Pump"; none: the not-found message.
    std::vector<std::string> offered;
};

// The chooser has no choice set and so cancels in each row. Locate therefore gives null
// throughout, and what a row really checks is the list of offered libraries. Where one library
// lies in two folders, the spelling found beside the diagram is the one expected: "parts", not
// "Parts".
TEST_F(SymbolLocatorTree, LibrariesBelowTheDiagramAndModelFoldersAreOfferedOnceEach)
{
    const std::vector<std::string> pump{"Pump"};
    const std::vector<LocatorOfferCase> cases = {
        {"beside the diagram", {{"sheet/fluid.lbr", pump}}, nullptr, {"fluid"}},
        {"upper-case extension", {{"sheet/X.LBR", pump}}, nullptr, {"X"}},
        {"symbol name in other case", {{"sheet/x.lbr", {"PUMP"}}}, nullptr, {"x"}},
        {"deep below a model folder", {{"models/a/b/c/deep.Lbr", pump}}, nullptr, {"deep"}},
        {"one library in two folders", {{"sheet/parts.lbr", pump}, {"models/sub/Parts.LBR", pump}}, nullptr,
         {"parts"}},
        {"ordered ignoring case",
         {{"sheet/zeta.lbr", pump}, {"models/Alpha.lbr", pump}, {"more/beta.lbr", pump}},
         nullptr,
         {"Alpha", "beta", "zeta"}},
        {"libraries without it and other files",
         {{"sheet/valves.lbr", {"Valve"}}, {"sheet/pump.txt", pump}, {"sheet/pump.lbr.bak", pump}},
         nullptr,
         {}},
        {"a pipe, a device and a folder link are passed over",
         {{"sheet/y.lbr", pump}, {"outside/hidden.lbr", pump}},
         [](const SymbolLocatorTree&, const std::string& root) {
             // Opening a pipe for reading waits until somebody writes to it, and /dev/zero has no
             // end, so a search that opened these by their extension alone would not come back.
             // ASSERT_EQ leaves just this lambda when it fails; the row itself goes on.
             ASSERT_EQ(::mkfifo((root + "/sheet/x.lbr").c_str(), 0600), 0);
             ASSERT_EQ(::symlink("/dev/zero", (root + "/sheet/zero.lbr").c_str()), 0);
             // Two links to one folder, one with a plain name and one dressed as a library file.
             // Following either would bring "hidden" into the offer, which the expected list does
             // not contain.
             ASSERT_EQ(::symlink((root + "/outside").c_str(), (root + "/sheet/linked").c_str()), 0);
             ASSERT_EQ(::symlink((root + "/outside").c_str(), (root + "/models/linked.lbr").c_str()), 0);
         },
         {"y"}},
        {"a link to a library file is read as the file",
         {{"outside/real.lbr", pump}},
         [](const SymbolLocatorTree&, const std::string& root) {
             // The library takes its name from the link, so "alias" is expected and not "real".
             ASSERT_EQ(::symlink((root + "/outside/real.lbr").c_str(), (root + "/sheet/alias.lbr").c_str()), 0);
         },
         {"alias"}},
    };
    int row = 0;
    for (const LocatorOfferCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own for each row keeps the files of earlier rows out of the search.
        const std::string root = Path("row" + std::to_string(row));
        for (const char* folder : {"sheet", "models", "more"})
            std::filesystem::create_directories(root + "/" + folder);
        for (const auto& [file, symbols] : c.libraries)
            PutLibrary("row" + std::to_string(row) + "/" + file, symbols);
        ++row;
        if (c.extra)
            c.extra(*this, root);

        // Libraries, chooser and locator are made anew for the row, so nothing cached or recorded
        // passes from one row to the next.
        CFileLibrarySymbols libraries({root + "/models", root + "/more"});
        LocatorChooserFake chooser;
        CFolderSymbolLocator locator(libraries, chooser);
        CDSymbol* found = nullptr;
        // A reader held by the pipe fails here instead of hanging.
        EXPECT_TRUE(EndsBesidePipe(root + "/sheet/x.lbr",
                                   [&] { found = locator.Locate("gone", "Pump", root + "/sheet"); }));
        EXPECT_EQ(found, nullptr);
        // A symbol found nowhere is told after the read, not by the search.
        EXPECT_TRUE(chooser.messages.empty());
        if (c.offered.empty()) {
            // With no library to offer there is nothing to choose from, so the user must not be
            // asked at all.
            EXPECT_TRUE(chooser.asked.empty());
        } else {
            EXPECT_EQ(chooser.asked, std::vector<std::string>{"Pump of gone"});
            ASSERT_EQ(chooser.offered.size(), 1u);
            EXPECT_EQ(chooser.offered[0], c.offered);
        }
        EXPECT_FALSE(locator.WasSymbolReplaced());
    }
}

struct LocatorChoiceCase {
    const char* name;
    std::string choice;
    // How many of the four parts end up with a real symbol instead of a placeholder.
    std::size_t found;
    bool replaced;
};

TEST_F(SymbolLocatorTree, EachMissingNameIsDecidedOncePerLoad)
{
    // This library lies one folder below the diagram's, and the other one below the model folder,
    // so both places have to be searched to offer the two.
    PutLibrary("sheet/sub/fluid.lbr", {"Pump"});
    PutLibrary("models/fluid2.lbr", {"pump"});
    const std::string diagramPath = Path("sheet/pumps.dia");
    std::ofstream(diagramPath, std::ios::binary) << "title \"pumps\"\n"
                                                    "part gone Pump 0 0 0\n"
                                                    "part gone Valve 500 0 0\n"
                                                    "part gone PUMP 1000 0 0\n"
                                                    "part other valve 1500 0 0\n"
                                                    "connector 0 500 1000 500\n";
    const std::vector<LocatorChoiceCase> cases = {
        {"a library chosen", "fluid", 2, true},
        {"the dialog cancelled", "", 0, false},
    };
    for (const LocatorChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFileLibrarySymbols libraries({Path("models")});
        LocatorChooserFake chooser;
        chooser.choice = c.choice;
        // The locator remembers what was decided for a name, so the second case needs a new one to
        // be asked again.
        CFolderSymbolLocator locator(libraries, chooser);
        CDDiagram diagram;
        diagram.LoadFile(diagramPath, libraries, &locator);

        // Names that differ in case share one question; every part whose
        // symbol stayed missing is kept with a placeholder. Those found
        // nowhere are told in one message once the read is done; a part
        // the question was about, skipped, is not told of a second time.
        EXPECT_EQ(chooser.asked, std::vector<std::string>{"Pump of gone"});
        EXPECT_EQ(chooser.offered, (std::vector<std::vector<std::string>>{{"fluid", "fluid2"}}));
        EXPECT_TRUE(chooser.messages.empty());
        // The locator tells which names were already asked about. After a cancel all four parts
        // have placeholders, yet the message counts two: Valve and valve, which no library holds.
        // Pump and PUMP were skipped by the user and are left out.
        ReportMissingSymbols(diagram, chooser, &locator);
        ASSERT_EQ(chooser.messages.size(), 1u);
        EXPECT_NE(chooser.messages[0].find("The symbols of 2 parts are missing"), std::string::npos)
            << chooser.messages[0];
        EXPECT_NE(chooser.messages[0].find(": symbol Valve of library gone"), std::string::npos) << chooser.messages[0];
        // The search heeds case, so both spellings used by the parts are looked for.
        EXPECT_EQ(chooser.messages[0].find("Pump"), std::string::npos) << chooser.messages[0];
        EXPECT_EQ(chooser.messages[0].find("PUMP"), std::string::npos) << chooser.messages[0];
        EXPECT_EQ(diagram.GetConnectors().size(), 1u);
        ASSERT_EQ(diagram.GetParts().size(), 4u);
        // Addresses are kept, not names, because the check below is that both parts share one
        // symbol object.
        std::vector<const CDSymbol*> found;
        for (const CDPart& part : diagram.GetParts())
            if (!part.GetSymbol().IsPlaceholder())
                found.push_back(&part.GetSymbol());
        ASSERT_EQ(found.size(), c.found);
        if (c.found == 2) {
            const CDSymbol& first = *found.front();
            EXPECT_EQ(found.back(), &first);
            // The name is the one written in the library, also for the part that asked for PUMP.
            EXPECT_EQ(first.GetName(), "Pump");
            EXPECT_EQ(first.GetLibraryName(), "fluid");
        }
        EXPECT_EQ(locator.WasSymbolReplaced(), c.replaced);
    }
}

TEST_F(SymbolLocatorTree, EachLibraryIsReadOnceHoweverManyNamesAreMissing)
{
    // The diagram's folder lies inside the model folder: both are searched,
    // their shared libraries read once.
    PutLibrary("models/a.lbr", {"S1", "S2"});
    PutLibrary("models/sheet/b.lbr", {"S3"});
    PutLibrary("models/x/c.lbr", {"S4", "S1"});
    // A library without symbols is still read and counted, but it appears in no offer.
    PutLibrary("models/x/empty.lbr", {});
    CFileLibrarySymbols libraries({Path("models")});
    LocatorChooserFake chooser;
    CFolderSymbolLocator locator(libraries, chooser);
    for (const char* name : {"S1", "S2", "S3", "S4", "Nothing", "s1"}) {
        CDSymbol* found = locator.Locate("gone", name, Path("models/sheet"));
        EXPECT_EQ(found, nullptr);
    }
    // Six names are looked up in four files: a, b, c and empty. Reading again for each name would
    // give a far higher count.
    EXPECT_EQ(locator.GetLoadCount(), 4u);
    // Four questions for six names: S1 is in a and c, S2 in a, S3 in b, S4 in c. Nothing is found
    // nowhere and raises no question, and s1 was already decided as S1.
    EXPECT_EQ(chooser.offered,
              (std::vector<std::vector<std::string>>{{"a", "c"}, {"a"}, {"b"}, {"c"}}));
    EXPECT_TRUE(chooser.messages.empty());
}

TEST_F(SymbolLocatorTree, TheChosenSymbolStaysAliveForLaterParts)
{
    PutLibrary("sheet/fluid.lbr", {"Pump"});
    LocatorChooserFake chooser;
    chooser.choice = "fluid";
    // Held by pointer so that the test can destroy the libraries while the locator lives on.
    auto libraries = std::make_unique<CFileLibrarySymbols>();
    CFolderSymbolLocator locator(*libraries, chooser);
    CDSymbol* first = locator.Locate("gone", "Pump", Path("sheet"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetRefCount(), 2);  // the caller's and the cache's
    // Gives back the caller's reference; the one in the cache remains and must keep the symbol
    // alive through what follows.
    first->Release();
    // The libraries go (an editor saved the file, say) while the load goes on.
    libraries.reset();
    // The deletion is asked for but put off while a reference is left, so reading through first is
    // still valid here.
    EXPECT_TRUE(first->IsDeleteRequested());
    // The libraries are gone, so this answer has to come from what the locator kept. The other
    // spelling finds the same object, without a second question.
    CDSymbol* second = locator.Locate("gone", "PUMP", Path("sheet"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->GetName(), "Pump");
    EXPECT_EQ(chooser.asked.size(), 1u);
    second->Release();
}

// Chooses nothing and leaves the message to the default box.
class LocatorDialogOnlyFake : public IMissingSymbolChooser {
public:
    bool ChooseLibrary(const std::string&, const std::string&, const std::vector<std::string>&,
                       std::string&) override
    {
        return false;
    }
};

TEST_F(SymbolLocatorTree, TheNotFoundMessageGoesToTheMessageBoxByDefault)
{
    std::vector<std::string> boxes;
    // The sink is shared by the whole program and this one refers to the local boxes. It has to be
    // put back before the test ends, so no ASSERT, which would return early, may stand between
    // here and the restoring call.
    const utils::MessageSink old = utils::SetMessageSink([&](const std::string& text, unsigned int, unsigned int) {
        boxes.push_back(text);
        return utils::MessageResult::Ok;
    });
    CFileLibrarySymbols libraries;
    LocatorDialogOnlyFake chooser;
    CFolderSymbolLocator locator(libraries, chooser);
    CDDiagram diagram;
    // The text is handed over directly, and no file d.dia is written. The two names differ just in
    // case, but each part gets its own line in the message because each is a part to repair.
    diagram.Read("part lib Nowhere 0 0 0 \"N1\" 1 0 0\npart lib nowhere 500 0 0 \"N2\" 1 0 0\n", dir + "/d.dia",
                 libraries, &locator);
    EXPECT_TRUE(boxes.empty());
    ReportMissingSymbols(diagram, chooser);
    utils::SetMessageSink(old);
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "The symbols of 2 parts are missing. They are kept as crossed-out boxes and written back "
                         "unchanged when the diagram is saved, but cannot be simulated until a library holding their symbols is chosen:\n"
                         "N1: symbol Nowhere of library lib\nN2: symbol nowhere of library lib"});
}

}  // namespace
