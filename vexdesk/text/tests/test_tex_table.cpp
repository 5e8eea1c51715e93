/*
 * Tests reading the section and command lists of a TeX table, directly from a file and through the
 * getters that remember what they read. The remembered lists belong to the current table path,
 * which is shared state, so the order of setting the path, reading and changing the file matters.
 */
#include "vexdesk/text/TexTable.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>

namespace {

using vexdesk::TexEntryList;

const std::string Table = MORVEX_TEST_DATA_DIR "/qor2tex.ini";

TEST(TexTable, ReadsBothGroupsOfTheFixture)
{
    TexEntryList sections;
    vexdesk::ReadTexTable(sections, "section", Table);
    ASSERT_EQ(sections.size(), 2u);  // key 2 missing, key 4 empty
    EXPECT_EQ(sections[0].first, "\\section");
    EXPECT_EQ(sections[1].first, "\\sub");
    EXPECT_EQ(sections[1].second, "\\subsection{");

    TexEntryList commands;
    vexdesk::ReadTexTable(commands, "command", Table);
    // Blanks around a first text are kept, a second text may be empty, and a semicolon does not
    // end it.
    struct Row {
        const char* first;
        const char* second;
    } rows[] = {{"x", "\\y"}, {" x ", ""}, {"a", "b;c"}, {"\\subs", "\\textsubscript{"}, {"\\rm", "\\mathrm{"}};
    // Must stop the test on a mismatch: the loop runs to commands.size() and would read past rows.
    ASSERT_EQ(commands.size(), std::size(rows));
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(commands[i].first, rows[i].first) << i;
        EXPECT_EQ(commands[i].second, rows[i].second) << i;
    }
}

TEST(TexTable, MissingFileGivesNothingAndIsReadOnce)
{
    TexEntryList list;
    vexdesk::ReadTexTable(list, "section", "/nonexistent/qor2tex.ini");
    EXPECT_TRUE(list.empty());

    // A missing table is not looked for again at every coloured line; a new
    // table path reads again.
    const std::string later = testing::TempDir() + "later-qor2tex.ini";
    // A copy left by an earlier run would make the first read succeed.
    std::filesystem::remove(later);
    vexdesk::SetTexTablePath(later);
    EXPECT_TRUE(vexdesk::GetTexSectionList().empty());
    std::filesystem::copy_file(Table, later);
    // The file exists now, but the empty result for this path is remembered.
    EXPECT_TRUE(vexdesk::GetTexSectionList().empty());
    std::filesystem::remove(later);
    vexdesk::SetTexTablePath(Table);
    EXPECT_EQ(vexdesk::GetTexSectionList().size(), 2u);
    EXPECT_EQ(vexdesk::GetTexCommandList().size(), 5u);
    // Keeps the fixture's path from staying set for later tests.
    vexdesk::SetTexTablePath(std::string());
}

TEST(TexTable, EntryMatchesByCaseSensitivePrefix)
{
    // The entry comes first and must be the prefix; a longer entry does not match a shorter text.
    EXPECT_TRUE(vexdesk::TexEntryMatches("\\sub", "\\subsection"));
    EXPECT_FALSE(vexdesk::TexEntryMatches("\\Sub", "\\subsection"));
    EXPECT_FALSE(vexdesk::TexEntryMatches("\\subsection", "\\sub"));
}

}  // namespace

namespace {

TEST(TexTable, ShippedTableGivesKeywordsToTheColouring)
{
    const std::string shipped = MORVEX_TEST_DATA_DIR "/../../template/qor2tex.ini";
    TexEntryList sections;
    TexEntryList commands;
    vexdesk::ReadTexTable(sections, "section", shipped);
    vexdesk::ReadTexTable(commands, "command", shipped);
    EXPECT_EQ(sections.size(), 7u);
    EXPECT_EQ(commands.size(), 16u);
    // Searching backwards from position 0 looks at the first character only, so an empty entry
    // fails too.
    for (const TexEntryList* list : {&sections, &commands})
        for (const vexdesk::TexEntry& entry : *list)
            EXPECT_EQ(entry.first.rfind('\\', 0), 0u) << entry.first;
}

}  // namespace
