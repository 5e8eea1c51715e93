// What the commands read of vexdesk's settings.

#include <gtest/gtest.h>

#include <stdexcept>

#include "matlab/MexSettings.h"
#include "matlab/tests/StoreTest.h"
#include "utils/SettingsStore.h"

using namespace qor_mex;

using MexSettings = StoreTest;

TEST_F(MexSettings, ExpandPath)
{
    // The data folder's own text holds two placeholders, to show which of them are expanded again.
    SetText("Runtime", "Path", "/opt/morvex");
    SetText("Settings\\Dirs", "Data", "/home/u/%DATA%/%MORVEX%");
    struct Case {
        const char* spec;
        const char* expected;
    };
    // %DATA% is replaced before %MORVEX%, so the %MORVEX% inside the data folder is expanded too,
    // while the %DATA% inside it stays and cannot recurse. Names match by case, and one without
    // its closing percent sign is plain text.
    for (const Case& c : {
             Case{"%PROBLEMS%/filter.prb", "/opt/morvex/problems/filter.prb"},
             Case{"%DATA%/a.prb", "/home/u/%DATA%//opt/morvex/a.prb"},
             Case{"%MORVEX%/x;%DATA%", "/opt/morvex/x;/home/u/%DATA%//opt/morvex"},
             Case{"%data%/a.prb", "%data%/a.prb"},
             Case{"%DATA", "%DATA"},
             Case{"", ""},
         })
        EXPECT_EQ(ExpandPath(c.spec), c.expected) << c.spec;
}

TEST_F(MexSettings, ModelFolders)
{
    SetText("Runtime", "Path", "/opt/morvex");
    // With no count stored there is one folder, the installation's submodels.
    EXPECT_EQ(GetModelFolders(";"), "/opt/morvex/submodels");
    // Model1 has no entry but keeps its place as an empty string, hence the two separators in a
    // row; the first folder keeps its default.
    SetNumber("Settings\\Dirs", "ModelCount", 3);
    SetText("Settings\\Dirs", "Model2", "/models/b");
    EXPECT_EQ(GetModelFolders(";"), "/opt/morvex/submodels;;/models/b");
    // A stored 0 differs from a missing count: it gives no folders, not even the default.
    SetNumber("Settings\\Dirs", "ModelCount", 0);
    EXPECT_EQ(GetModelFolders(";"), "");
    EXPECT_TRUE(GetModelFolderList().empty());
    // The stored number is unsigned but read as signed, so this is a negative count and must not
    // become a huge loop.
    SetNumber("Settings\\Dirs", "ModelCount", 0xFFFFFFFFu);  // -1
    EXPECT_TRUE(GetModelFolderList().empty());

    // A count edited to the largest number is held to what vexdesk offers.
    SetNumber("Settings\\Dirs", "ModelCount", 0x7FFFFFFFu);
    SetText("Settings\\Dirs", "Model999", "/models/last");
    SetText("Settings\\Dirs", "Model20000000", "/models/beyond");
    EXPECT_EQ(GetModelCount(), utils::MaxStoredCount);
    const std::vector<std::string> folders = GetModelFolderList();
    ASSERT_EQ(folders.size(), static_cast<std::size_t>(utils::MaxStoredCount));
    EXPECT_EQ(folders[2], "/models/b");
    EXPECT_EQ(folders[999], "/models/last");
}

TEST_F(MexSettings, LocalSolverPath)
{
    // Returns the path or the error text, so that both outcomes compare as strings.
    const auto errorOf = [] {
        try {
            return GetLocalSolverPath();
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
    };
    const std::string remote = "Remote solver is selected in the Morvex environment.\nPlease select local solver";
    const std::string none = "No solver is selected in the Morvex environment.\nPlease select local solver";
    EXPECT_EQ(errorOf(), none);
    // The installation path is not set yet, so this message proves that the solver type is tested
    // before the installation is looked up.
    for (std::uint32_t kind : {0u, 1u}) {
        SetNumber("Settings\\Solver", "Type", kind);
        EXPECT_EQ(errorOf(), remote) << "no installation needed to tell";
    }
    SetNumber("Settings\\Solver", "Type", 2);
    EXPECT_EQ(errorOf(), "failed to find installation of Morvex for Windows");
    SetText("Runtime", "Path", "/opt/morvex");
    // Each local type leads to the same program.
    for (std::uint32_t kind : {2u, 3u, 4u}) {
        SetNumber("Settings\\Solver", "Type", kind);
        EXPECT_EQ(errorOf(), "/opt/morvex/solver");
    }
    // One past the last known type, and -1 when read as signed: both count as no selection.
    for (std::uint32_t kind : {5u, 0xffffffffu}) {
        SetNumber("Settings\\Solver", "Type", kind);
        EXPECT_EQ(errorOf(), none);
    }
}
