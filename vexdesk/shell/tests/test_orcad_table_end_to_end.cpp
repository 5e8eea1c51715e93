// The OrCAD conversion table edited from a problem window of the real
// program on a virtual display, driven through its test hook.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "utils/IniReader.h"
#include "utils/RegularFile.h"

namespace {

using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;

// The wait between two looks at the state; 50 tries come to about five seconds.
const auto kOrcadPause = std::chrono::milliseconds(100);

std::string OrcadFileText(const std::string& path)
{
    std::string text;
    utils::ReadRegularFile(path, utils::CIniReader::MaxFileBytes, text);
    return text;
}

// The table is opened twice in one run of the program: first the RES entry is changed and the
// table closed, then the CAP entry is worked on and the table cancelled. Comparing the whole file
// each time also catches a changed count, order or neighbouring entry.
TEST(OrcadTableEndToEnd, AnEntryEditedAndClosedIsStoredCancelStoresNothing)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const std::string work = folders.Folder("work");
    // The table is written before the start, with two entries, so that one can change while the
    // other shows that it is left alone.
    const std::string table = folders.Folder("share/QOR") + "/OrcadToMorvex.ini";
    std::ofstream(table) << "[Mapping]\nEntryCount=2\nEntry1=RES,R\nEntry2=CAP,C\n";
    std::ofstream(work + "/rc.prb") << "*:rc\nR1 a, 0 = 1;\n*END;\n";
    // The program comes in as a parameter because it is declared only after this lambda.
    const auto state = [](CChild& program) { return program.Ask("state"); };

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {work + "/rc.prb"}));
    vexdesk_e2e::AskUntil([&] { return state(program); }, "\"title\":\"rc.prb\"", 50, kOrcadPause);

    EXPECT_EQ(program.Ask("cmd 6101"), "ok");
    const std::string shown =
        vexdesk_e2e::AskUntil([&] { return state(program); }, "\"title\":\"OrCAD Conversion Table\"", 50, kOrcadPause);
    EXPECT_TRUE(Contains(shown, "\"texts\":[\"RES\",\"R\"]")) << shown;
    EXPECT_TRUE(Contains(shown, "\"texts\":[\"CAP\",\"C\"]")) << shown;
    // Rows count from 0, so this is RES.
    EXPECT_EQ(program.Ask("select 1188 0"), "ok");
    EXPECT_EQ(program.Ask("press 1097"), "ok");
    const std::string asked =
        vexdesk_e2e::AskUntil([&] { return state(program); }, "\"title\":\"New OrCAD Symbol\"", 50, kOrcadPause);
    // The table's mapping R is preselected.
    EXPECT_TRUE(Contains(asked, "\"text\":\"Element\",\"enabled\":true,\"checked\":true")) << asked;
    EXPECT_EQ(program.Ask("text 1336"), "\"RES\"");
    // Element was checked until now; with this choice and row 1 of the list, RES maps to BI.
    EXPECT_EQ(program.Ask("check 1229 1"), "ok");
    EXPECT_EQ(program.Ask("select 1189 1"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    const std::string edited =
        vexdesk_e2e::AskUntil([&] { return state(program); }, "\"texts\":[\"RES\",\"BI\"]", 50, kOrcadPause);
    // The same answer that shows the new mapping must no longer show the entry's dialog.
    EXPECT_FALSE(Contains(edited, "New OrCAD Symbol")) << edited;
    EXPECT_EQ(program.Ask("press 8"), "ok");
    vexdesk_e2e::AskUntil([&] { return state(program); }, "\"dialogs\":[]", 50, kOrcadPause);
    // Read only once no dialog is left, since closing the table is what must have stored it.
    EXPECT_EQ(OrcadFileText(table), "[Mapping]\nEntryCount=2\nEntry1=RES,BI\nEntry2=CAP,C\n");

    EXPECT_EQ(program.Ask("cmd 6101"), "ok");
    vexdesk_e2e::AskUntil([&] { return state(program); }, "\"title\":\"OrCAD Conversion Table\"", 50, kOrcadPause);
    // Row 1 is CAP. Whatever button 1241 does to it must be dropped by the cancel, button 2.
    EXPECT_EQ(program.Ask("select 1188 1"), "ok");
    EXPECT_EQ(program.Ask("press 1241"), "ok");
    EXPECT_EQ(program.Ask("press 2"), "ok");
    vexdesk_e2e::AskUntil([&] { return state(program); }, "\"dialogs\":[]", 50, kOrcadPause);
    // The text is that of the first round: RES,BI stays stored and CAP,C is untouched.
    EXPECT_EQ(OrcadFileText(table), "[Mapping]\nEntryCount=2\nEntry1=RES,BI\nEntry2=CAP,C\n");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
