#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "language/Parser.h"
#include "language/Vocabulary.h"
#include "vexdesk/statements/FunctionComposer.h"
#include "vexdesk/statements/TabCtrlEx.h"

using namespace vexdesk;

namespace {

ModifierFields Modifiers(std::vector<std::pair<const char*, std::string>> set)
{
    ModifierFields fields;
    for (const auto& [name, text] : set)
        for (int i = 0; i < ModifierCount; ++i)
            if (std::string(ModifierNames[i]) == name)
                fields.values[i] = text;
    return fields;
}

}  // namespace

TEST(FunctionComposer, KindTextsJoinedWithModifiers)
{
    AlteredFields sin{"F", 0};
    RootFields root{"R", "", {}};
    RootFields roots{"R", "1", {{"2", ""}, {"-1", "3"}, {"", "7"}}};
    PolyFields poly{"P", {"1", "", "3"}};
    PolyFields noCoefficients{"P", {"", ""}};
    TabFields tab{"T", {{"0", "1"}, {"1", ""}, {"2", "4"}}};
    PulseFields pulse;
    pulse.identifier = "P";
    pulse.values[1] = "1";
    pulse.values[2] = "0.5";
    PulseFields unchanged;

    struct Case {
        FunctionKindText kind;
        ModifierFields modifiers;
        std::string statement;
    };
    const Case cases[] = {
        {AlteredKindText(sin), Modifiers({{"A", "2"}, {"P", "6.28"}}), "F /SIN/ A=2,P=6.28;"},
        {RootKindText(root), Modifiers({}), "R /ROOT/ 1;"},
        {RootKindText(root), Modifiers({{"A", "2"}}), "R /ROOT/ 1, A=2;"},
        {RootKindText(roots), Modifiers({{"A", "2"}}), "R /ROOT/ 1,2,[-1,3], A=2;"},
        {PolyKindText(poly), Modifiers({{"E", "2"}}), "P /POLY/ 1,3, E=2;"},
        {PolyKindText(noCoefficients), Modifiers({{"E", "2"}}), "P /POLY/ E=2;"},
        {TabKindText(tab), Modifiers({}), "T /TAB/ 0,1, 2,4;"},
        {TabKindText(TabFields{"T", {}}), Modifiers({{"P", "1"}}), "T /TAB/ P=1;"},
        {PulseKindText(pulse), Modifiers({}), "P /PULSE/ TD=0.5;"},
        // A pulse needs a parameter: unchanged, it is written with its defaults.
        {PulseKindText(unchanged), Modifiers({}), "IMP /PULSE/ L1=0,L2=1,TD=0,TR=0,TT=1,TF=0;"},
        {PulseKindText(unchanged), Modifiers({{"P", "10"}}), "IMP /PULSE/ L1=0,L2=1,TD=0,TR=0,TT=1,TF=0, P=10;"},
        // Defaults are compared ignoring case and as written: 1.0 differs from 1.
        {AlteredKindText(sin), Modifiers({{"A", "0"}, {"B", "1"}, {"C", "1.0"}}), "F /SIN/ C=1.0;"},
        // Limits and slopes have no default: any text is written, whatever the
        // slope edit's enabled state, in the order A..E, L, SL, U, SU, P.
        {AlteredKindText(sin), Modifiers({{"P", "3"}, {"SU", "0"}, {"U", "1"}, {"SL", "x"}, {"L", "-1"}}),
         "F /SIN/ L=-1,SL=x,U=1,SU=0,P=3;"},
        {AlteredKindText(AlteredFields{"F", -1}), Modifiers({}), "F // ;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposeFunction(c.kind, c.modifiers), c.statement);
}

TEST(FunctionComposer, KindsAlteredListAndModifierPermission)
{
    EXPECT_EQ(KindForFunctionCode(24), FunctionKind::Pulse);
    EXPECT_EQ(KindForFunctionCode(25), FunctionKind::Tab);
    EXPECT_EQ(KindForFunctionCode(27), FunctionKind::Poly);
    EXPECT_EQ(KindForFunctionCode(28), FunctionKind::Root);
    for (int code : {1, 0, 26, 48, -1})
        EXPECT_EQ(KindForFunctionCode(code), FunctionKind::Altered);

    std::string names;
    for (int code : AlteredFunctionCodes())
        names += std::string(FunctionNames[code]) + " ";
    EXPECT_EQ(names, "ABS ACOS ACTN ASIN ATAN COS COSH COTGH CTN E10 EXP INT LIN LOG LOG10 SGN SIN SINH SQRT TAN TANH ");

    EXPECT_FALSE(AllowsModifiers("", FunctionKind::Root, -1));
    EXPECT_TRUE(AllowsModifiers("R", FunctionKind::Root, -1));
    EXPECT_FALSE(AllowsModifiers("F", FunctionKind::Altered, -1));
    EXPECT_TRUE(AllowsModifiers("F", FunctionKind::Altered, 0));
}

TEST(FunctionComposer, EditedValueTextsGiveTheStatementBack)
{
    const ModifierFields none;
    EXPECT_EQ(ComposeFunction(RootKindText(RootFieldsFromValues("R", {"2", "-1", "3", "4", ""})), none),
              "R /ROOT/ 2,[-1,3],4;");
    EXPECT_EQ(ComposeFunction(RootKindText(RootFieldsFromValues("R", {})), none), "R /ROOT/ 1;");
    EXPECT_EQ(ComposeFunction(RootKindText(RootFieldsFromValues("R", {"", "5"})), none), "R /ROOT/ 1,5;");
    EXPECT_EQ(ComposeFunction(PolyKindText(PolyFieldsFromValues("P", {"1", "x*2", "3"})), none),
              "P /POLY/ 1,x*2,3;");
    // An odd count of TAB texts leaves the last argument without a value: not written.
    EXPECT_EQ(ComposeFunction(TabKindText(TabFieldsFromValues("T", {"0", "1", "2", "4", "5"})), none),
              "T /TAB/ 0,1, 2,4;");
}

// Every composed shape is a statement the parser takes without a message.
TEST(FunctionComposer, ComposedStatementsReparseWithoutMessages)
{
    PulseFields pulse;
    pulse.values[2] = "0.5";
    const std::string statements[] = {
        ComposeFunction(AlteredKindText({"F", 0}), Modifiers({{"A", "2"}, {"P", "6.28"}})),
        ComposeFunction(AlteredKindText({"G", 18}), Modifiers({{"L", "-1"}, {"SL", "0"}, {"U", "1"}, {"SU", "0"}})),
        ComposeFunction(RootKindText({"R", "1", {{"2", ""}, {"-1", "3"}}}), Modifiers({{"A", "2"}})),
        ComposeFunction(PolyKindText({"P", {"1", "", "3"}}), Modifiers({{"E", "2"}})),
        ComposeFunction(PolyKindText({"Q", {}}), Modifiers({{"E", "2"}})),
        ComposeFunction(TabKindText({"T", {{"0", "1"}, {"2", "4"}}}), Modifiers({{"B", "2"}})),
        ComposeFunction(PulseKindText(pulse), Modifiers({})),
        ComposeFunction(PulseKindText(PulseFields{}), Modifiers({{"P", "2"}})),
        // The dialog taken as it opens.
        ComposeFunction(PulseKindText(PulseFields{}), Modifiers({})),
    };
    auto messages = [](const std::string& statement) {
        CProblemInfo* problem = ParseProblemText("*SYSTEM;\r\nE1 y = 1;\r\n" + statement + "\r\n*END;\r\n", "f.prb");
        problem->AddRef();
        const std::size_t count = problem->system->messages.size();
        problem->SafeDelete();
        problem->Release();
        return count;
    };
    for (const std::string& statement : statements)
        EXPECT_EQ(messages(statement), 0u) << statement;
    // The parse does see the definitions: a wrong one is reported.
    EXPECT_GT(messages("F /SINX/ A=2;"), 0u);
    EXPECT_GT(messages("R /ROOT/ 1,[2;"), 0u);
}

TEST(TabCtrlEx, EnableDisableAndSelectionSequences)
{
    CTabCtrlEx tabs(4);
    std::vector<int> changes;
    tabs.selectionChanged = [&](int index) { changes.push_back(index); };
    for (int i : {1, 2, 3})
        EXPECT_TRUE(tabs.EnableTab(i, false));
    EXPECT_EQ(tabs.DisabledTabs(), (std::vector<int>{1, 2, 3}));
    int position = -1;
    EXPECT_FALSE(tabs.IsTabEnabled(2, &position));
    EXPECT_EQ(position, 1);
    EXPECT_FALSE(tabs.IsTabEnabled(4));
    EXPECT_FALSE(tabs.EnableTab(4, true));

    // A click on a disabled tab or on no tab does nothing.
    EXPECT_FALSE(tabs.Click(2));
    EXPECT_FALSE(tabs.Click(-1));
    EXPECT_EQ(tabs.CurrentTab(), 0);
    // Right and Left over disabled tabs wrap back to the only enabled one.
    tabs.StepForward();
    EXPECT_EQ(tabs.CurrentTab(), 0);
    tabs.StepBackward();
    EXPECT_EQ(tabs.CurrentTab(), 0);
    // Disabling the only enabled tab fails and leaves it enabled.
    EXPECT_FALSE(tabs.EnableTab(0, false));
    EXPECT_TRUE(tabs.IsTabEnabled(0));

    EXPECT_TRUE(tabs.EnableTab(2, true));
    EXPECT_EQ(tabs.DisabledTabs(), (std::vector<int>{1, 3}));
    tabs.StepForward();  // skips 1
    EXPECT_EQ(tabs.CurrentTab(), 2);
    tabs.StepForward();  // skips 3 and wraps
    EXPECT_EQ(tabs.CurrentTab(), 0);
    tabs.StepBackward();  // wraps backward over 3
    EXPECT_EQ(tabs.CurrentTab(), 2);
    // A jump to a disabled tab that is no neighbour and no wrap is refused.
    tabs.SetCurrentTab(0);
    EXPECT_EQ(tabs.SetCurSel(3), 0);  // a wrap from the first tab goes backward past 3
    EXPECT_EQ(tabs.CurrentTab(), 2);
    CTabCtrlEx five(5);
    five.EnableTab(3, false);
    five.SetCurrentTab(1);
    EXPECT_EQ(five.SetCurSel(3), -1);
    EXPECT_EQ(five.CurrentTab(), 1);
    tabs.SetCurrentTab(2);
    EXPECT_EQ(tabs.SetCurSel(3), 0);  // neighbour, forward past 3 to 0
    EXPECT_EQ(tabs.CurrentTab(), 0);

    // Disabling the selected tab moves the selection forward first.
    tabs.SetCurrentTab(2);
    EXPECT_TRUE(tabs.EnableTab(2, false));
    EXPECT_EQ(tabs.CurrentTab(), 0);
    EXPECT_EQ(tabs.FindEnabledTab(1, true), 0);
    EXPECT_EQ(tabs.FindEnabledTab(3, false), 0);
    EXPECT_EQ(CTabCtrlEx(0).FindEnabledTab(0, true), -1);
}

TEST(TabCtrlEx, RefusedLeaveKeepsTheTabForEveryWayOfSwitching)
{
    CTabCtrlEx tabs(4);
    bool valid = false;
    tabs.canLeaveActivePage = [&] { return valid; };
    tabs.SetCurrentTab(1);
    tabs.StepForward();
    tabs.StepBackward();
    tabs.SelectTab(3);
    EXPECT_FALSE(tabs.Click(0));
    EXPECT_EQ(tabs.CurrentTab(), 1);
    // Disabling the active tab whose page refuses to be left fails.
    EXPECT_FALSE(tabs.EnableTab(1, false));
    EXPECT_TRUE(tabs.IsTabEnabled(1));
    valid = true;
    EXPECT_TRUE(tabs.Click(0));
    EXPECT_EQ(tabs.CurrentTab(), 0);
}
