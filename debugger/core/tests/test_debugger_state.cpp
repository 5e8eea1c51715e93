// The state per problem in the settings store: the section names, the
// round trip, the fall-back to the problem debugged last and what a load
// makes of stored values out of range.

#include "debugger/core/DebuggerState.h"

#include "utils/SettingsStore.h"
#include "utils/tests/ScopedEnvironment.h"
#include "utils/tests/TempFolderTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace debugger;

// Each test gets a settings store of its own, because the store's folder is redirected into the
// test's temporary folder. LastFile and the sections of one test therefore can't feed the
// fall-back of another.
class DebuggerStateTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since the line after it builds the store's path from dir.
        TempFolderTest::SetUp();
        m_config = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", (dir + "/config").c_str());
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp, so the redirection ends before the base class
        // cleans up the folder it points into.
        m_config.reset();
        TempFolderTest::TearDown();
    }

    // Each field set here is non-empty, and the tabs differ from one another, so a lost field or
    // swapped tabs would show in a comparison.
    static DebuggerState Sample()
    {
        DebuggerState state;
        state.placement = "1,[-1,-1],[10,20,800,600]";
        state.tabs = {3, 1, 2, 4};
        state.visualMode = ModeFourPanes;
        state.dependents = "1,3";
        state.userVars = {"v1", "x.y"};
        return state;
    }

private:
    std::unique_ptr<ScopedEnvironment> m_config;
};

TEST(DebuggerStateNames, SectionEncoding)
{
    struct Case {
        const char* path;
        const char* section;
    };
    // Capitals are escaped as well as punctuation: in C:\Work the C becomes %43, the colon %3A,
    // the backslash counts as a slash and gives %2F, and W becomes %57. Dots stay in x_-9.prb but
    // are escaped in a name made of dots alone. Text beyond ASCII is escaped byte by byte, so the
    // two bytes of one letter give two escapes.
    const Case cases[] = {
        {"/home/u/rc.prb", "Problems\\%2Fhome%2Fu%2Frc.prb"},
        {"C:\\Work\\a b.prb", "Problems\\%43%3A%2F%57ork%2Fa%20b.prb"},
        {"..", "Problems\\%2E%2E"},
        {"x_-9.prb", "Problems\\x_-9.prb"},
        {"\xc3\xa9.prb", "Problems\\%C3%A9.prb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProblemSection(c.path), c.section) << c.path;
    // Slashes of either kind share a section; case does not.
    EXPECT_EQ(ProblemSection("a\\b\\c.prb"), ProblemSection("a/b/c.prb"));
    EXPECT_NE(ProblemSection("/w/Rc.prb"), ProblemSection("/w/rc.prb"));
}

TEST_F(DebuggerStateTest, RoundTripAndTwoSpellingsOfOnePath)
{
    // The two spellings mix their slashes differently, but both are encoded as /w/p/rc.prb and so
    // meet in one section.
    SaveDebuggerState("/w\\p/rc.prb", Sample());
    const std::optional<DebuggerState> state = LoadDebuggerState("/w/p\\rc.prb");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->placement, Sample().placement);
    EXPECT_EQ(state->tabs, Sample().tabs);
    EXPECT_EQ(state->visualMode, ModeFourPanes);
    EXPECT_EQ(state->dependents, "1,3");
    EXPECT_EQ(state->userVars, Sample().userVars);
    // LastFile holds the encoded name without its parent key: substr(9) cuts off the eight letters
    // of "Problems" and the backslash.
    EXPECT_EQ(utils::ReadRegistryString("Software\\QOR\\debugger\\main", "LastFile", ""),
              ProblemSection("/w/p/rc.prb").substr(9));
}

TEST_F(DebuggerStateTest, NothingStoredRestoresNothing)
{
    // There is neither a section for this path nor a LastFile to fall back to, so the result is
    // empty rather than a default state.
    EXPECT_FALSE(LoadDebuggerState("/w/rc.prb"));
}

TEST_F(DebuggerStateTest, NewProblemTakesTheLastOne)
{
    DebuggerState first = Sample();
    SaveDebuggerState("/w/first.prb", first);
    DebuggerState second = Sample();
    second.visualMode = ModeStacked;
    second.userVars = {"z"};
    // The second save moves LastFile on to second.prb, which makes its values the ones an unknown
    // problem receives.
    SaveDebuggerState("/w/second.prb", second);
    const std::optional<DebuggerState> state = LoadDebuggerState("/w/never.prb");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->visualMode, ModeStacked);
    EXPECT_EQ(state->userVars, std::vector<std::string>{"z"});
    // A case-differing path is another problem, which also falls back.
    EXPECT_EQ(LoadDebuggerState("/W/FIRST.prb")->visualMode, ModeStacked);
    // A problem's own section wins over the fall-back, even though another problem was saved
    // later.
    EXPECT_EQ(LoadDebuggerState("/w/first.prb")->visualMode, ModeFourPanes);
}

TEST_F(DebuggerStateTest, FewerUserVarsLeaveTheOldEntriesUnread)
{
    SaveDebuggerState("/w/rc.prb", Sample());
    DebuggerState fewer = Sample();
    fewer.userVars = {"only"};
    // The first save leaves UserVar1 and UserVar2; this one rewrites UserVar1 and the count but
    // deletes nothing. The count alone keeps the load from picking up "x.y" again.
    SaveDebuggerState("/w/rc.prb", fewer);
    const std::string section = std::string(DebuggerStateKey) + "\\" + ProblemSection("/w/rc.prb");
    EXPECT_EQ(utils::ReadRegistryString(section, "UserVar2", ""), "x.y");
    EXPECT_EQ(LoadDebuggerState("/w/rc.prb")->userVars, std::vector<std::string>{"only"});
}

TEST_F(DebuggerStateTest, StoredValuesOutOfRange)
{
    // The values are written directly to the section, which also leaves LastFile unset until the
    // end of the test.
    const std::string section = std::string(DebuggerStateKey) + "\\" + ProblemSection("/w/rc.prb");
    utils::WriteRegistryDword(section, "Valid", 1);
    // Stored tab names count from 1 and the array from 0, so Tab3 is read back as tabs[2].
    utils::WriteRegistryDword(section, "Tab3", 9);
    // The store takes unsigned numbers. The load has to turn this one back into a negative int, or
    // it would clamp to the last tab instead of the first.
    utils::WriteRegistryDword(section, "Tab1", static_cast<std::uint32_t>(-2));
    utils::WriteRegistryDword(section, "VisualMode", 7);
    // A count far beyond the entries costs no more than the entries.
    utils::WriteRegistryDword(section, "UserVars", 0x7fffffff);
    utils::WriteRegistryString(section, "UserVar1", "a");
    const std::optional<DebuggerState> state = LoadDebuggerState("/w/rc.prb");
    ASSERT_TRUE(state);
    // ClampIndex limits an index to 0 up to count - 1: with five tabs 9 becomes 4, and with four
    // modes 7 becomes 3.
    EXPECT_EQ(ClampIndex(state->tabs[2], TabCount), 4);
    EXPECT_EQ(ClampIndex(state->tabs[0], TabCount), 0);
    EXPECT_EQ(ClampIndex(state->visualMode, 4), 3);
    EXPECT_EQ(ClampIndex(-1, 4), 0);
    ASSERT_FALSE(state->userVars.empty());
    EXPECT_EQ(state->userVars[0], "a");
    EXPECT_LT(state->userVars.size(), 10u);
    // A LastFile that this program did not write names no section.
    utils::WriteRegistryString("Software\\QOR\\debugger\\main", "LastFile", "..\\Problems\\x");
    // The encoding turns slashes of both kinds into %2F, so a name with a bare backslash can't be
    // one of its results. Followed as it stands, it would lead out of the Problems key.
    EXPECT_FALSE(LoadDebuggerState("/w/other.prb"));
}

TEST(DebuggerStateNames, Dependents)
{
    struct Case {
        const char* text;
        int count;
        std::vector<int> numbers;
    };
    // Accepted numbers run from 1 to count - 1, in the order written. With a count of 5, "1,
    // 4,x,-1,5" keeps 1 and 4: the blank before 4 does no harm, x is no number, and -1 and 5 are
    // out of range. With a count of 1 nothing can be valid.
    const Case cases[] = {
        {"2,0,99", 5, {2}},
        {"3,1,2", 5, {3, 1, 2}},
        {"", 5, {}},
        {"1, 4,x,-1,5", 5, {1, 4}},
        {"1", 1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDependents(c.text, c.count), c.numbers) << c.text;
    EXPECT_EQ(JoinDependents({1, 2, 3}), "1,2,3");
    EXPECT_EQ(JoinDependents({}), "");
}

}  // namespace
