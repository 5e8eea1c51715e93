// Where the host services look for the files a model refers to: beside the
// referring file (the current folder for a bare name), then in the model
// folders of the settings.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "java/kbtlink/KbtFiles.h"
#include "java/kbtlink/KbtHost.h"
#include "language/ParseResults.h"
#include "language/ParserHost.h"
#include "utils/SettingsStore.h"
#include "utils/tests/ScopedEnvironment.h"
#include "utils/tests/TempFolderTest.h"

namespace {

// The macro has to be a string literal, since it is joined to the folder name at compile time.
const std::string Examples = MORVEX_SOURCE_DIR "/examples/";

// Both instances take a part from the catalogue "parts", so a missing catalogue is reported twice.
// The submodel RCSTAGE has to be supplied by the test as well.
const char* const LadderProblem =
    "*: two stages from the catalogue\n*SYSTEM;\nE1 in = 1;\nF1 > @ RCSTAGE in, mid / &parts.LP1k;\n"
    "F2 > @ RCSTAGE mid, out / &parts.LP10k;\n*TR;\nTR 0 1m;\nRUN;\n*END;\n";

// Builds small model trees in a temporary folder and parses them with the real host services in
// place; the messages of the parse show whether a lookup succeeded.
class HostLookups : public TempFolderTest {
protected:
    void Copy(const std::string& example, const std::string& to) const
    {
        std::filesystem::create_directories(std::filesystem::path(Path(to)).parent_path());
        std::filesystem::copy_file(Examples + example, Path(to));
    }
    void Write(const std::string& name, const std::string& text) const
    {
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary) << text;
    }

    // The parse's messages, one a line.
    static std::string Messages(const std::string& path)
    {
        // The parse reaches the files through the host the fixture has set, so this works only
        // while m_scope is alive, although the method is static.
        kbtlink::SystemHandle system(kbtlink::ParseFileText(path, kbtlink::ReadFileText(path)));
        std::string text;
        for (const MessageRecord& message : system->messages)
            text += message.text + "\n";
        return text;
    }

    kbtlink::CKbtHost m_host;
    CParserHostScope m_scope{&m_host};
};

// Restores the current folder at the end of the scope.
class ScopedCurrentFolder {
public:
    // The old folder is saved in the initialiser, before the body changes it.
    explicit ScopedCurrentFolder(const std::string& folder) : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    // Runs when a failed assertion leaves the test early too, so later tests do not start in a
    // folder of this one.
    ~ScopedCurrentFolder() { std::filesystem::current_path(m_old); }

private:
    std::filesystem::path m_old;
};

}  // namespace

TEST_F(HostLookups, ACatalogueIsFoundBesideTheProblemThenInTheModelFolders)
{
    struct Case {
        const char* catalogue;  // where parts.cat lies, under the case's folder
        const char* messages;
    };
    // In order: beside the problem, below its folder with the name in capitals, in folder 0 of the
    // settings, below folder 1, and in a place no search covers. The last gives one message for
    // each of the two instances.
    const Case cases[] = {
        {"work/parts.cat", ""},
        {"work/lib/PARTS.CAT", ""},
        {"install/submodels/parts.cat", ""},
        {"models/deep/parts.cat", ""},
        {"elsewhere/parts.cat", "Catalog file 'parts' not found\nCatalog file 'parts' not found\n"},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Every case has its own tree, so a catalogue copied for an earlier case cannot satisfy a
        // later one.
        const std::string folder = "case" + std::to_string(++i) + "/";
        // Has to come before the settings are written, so that they go to the case's own folder;
        // it ends with the pass of the loop.
        ScopedEnvironment config("XDG_CONFIG_HOME", Path(folder + "config").c_str());
        utils::WriteRegistryString("Software\\QOR\\vexdesk\\Runtime", "Path", Path(folder + "install"));
        // A count of 2 covers folder 0, the "submodels" folder below the install path, and folder
        // 1, the value "Model1". With a count of 1 "Model1" would be ignored and the fourth case
        // would fail.
        utils::WriteRegistryDword("Software\\QOR\\vexdesk\\Settings\\Dirs", "ModelCount", 2);
        utils::WriteRegistryString("Software\\QOR\\vexdesk\\Settings\\Dirs", "Model1", Path(folder + "models"));
        Write(folder + "work/p.prb", LadderProblem);
        Copy("rcstage.mod", folder + "work/rcstage.mod");
        Copy("parts.cat", folder + c.catalogue);
        EXPECT_EQ(Messages(Path(folder + "work/p.prb")), c.messages) << c.catalogue;
    }
}

TEST_F(HostLookups, TheExampleLadderFindsItsCatalogue)
{
    // All four files lie side by side and the test sets no model folders, so the folder of the
    // referring file has to be enough.
    for (const char* file : {"ladder.prb", "ladder.mod", "rcstage.mod", "parts.cat"})
        Copy(file, std::string("examples/") + file);
    EXPECT_EQ(Messages(Path("examples/ladder.prb")), "");
}

TEST_F(HostLookups, ABareFileNameLooksInTheCurrentFolder)
{
    Write("work/p.prb", LadderProblem);
    Copy("rcstage.mod", "work/rcstage.mod");
    Copy("parts.cat", "work/parts.cat");
    Copy("rectifier.prb", "work/rectifier.prb");
    Copy("diode_iv.ftn", "work/diode_iv.ftn");
    ScopedCurrentFolder current(Path("work"));
    // A bare name has an empty folder, which the host turns into "."; without that step nothing
    // beside the problem would be found.
    EXPECT_EQ(Messages("p.prb"), "");
    // A function file is looked for in the referring folder only, with no model folders to fall
    // back on.
    EXPECT_EQ(Messages("rectifier.prb"), "") << "a function file beside it";
    EXPECT_NE(kbtlink::GetDataWithEmbeddedSubmodels("p.prb").find("DEFMAC\r\n"), std::string::npos);
}

TEST_F(HostLookups, TheFolderListIsNoLongerThanTheCountVexdeskOffers)
{
    ScopedEnvironment config("XDG_CONFIG_HOME", Path("counts/config").c_str());
    const std::string dirs = "Software\\QOR\\vexdesk\\Settings\\Dirs";
    // The largest positive signed number: it is not taken for a negative count, which would give
    // no folders, and so tests the upper bound.
    utils::WriteRegistryDword(dirs, "ModelCount", 0x7FFFFFFFu);
    utils::WriteRegistryString(dirs, "Model3", "/models/three");
    utils::WriteRegistryString(dirs, "Model20000000", "/models/beyond");
    const std::vector<std::string> folders = kbtlink::ReadModelFolders();
    // Folder 0 is the "submodels" entry, 1 and 2 are filled with empty names and "Model3" lands at
    // index 3. "Model20000000" is a valid name, but its index is not below the clamped count, so
    // it does not stretch the list.
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders[3], "/models/three");
    utils::WriteRegistryString(dirs, "Model999", "/models/last");
    // Index 999 is the last one the count admits: the list is padded to 999 entries and the folder
    // becomes the 1000th.
    EXPECT_EQ(kbtlink::ReadModelFolders().size(), static_cast<std::size_t>(utils::MaxStoredCount));
}
