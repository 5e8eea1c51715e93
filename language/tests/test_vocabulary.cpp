/*
 * Pins the word lists and parameter tables of the language to the numbers that other code uses as
 * indices. Lists are checked against their counts, words against their codes within one list, and
 * each written default is run through the scanner and compared with the stored value. Inserting or
 * moving an entry shifts the codes after it and shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "language/InputDevice.h"
#include "language/Scanner.h"
#include "language/Vocabulary.h"
#include "utils/StringUtils.h"

namespace {

// Relies on the closing null: a list without one would be read past its end.
int LengthToNull(const char* const* list)
{
    int n = 0;
    while (list[n] != nullptr)
        ++n;
    return n;
}

TEST(Vocabulary, ListsEndWhereTheirCountsSay)
{
    // The descriptions share ElementTypeCount with the names, so one index must fit both lists.
    const std::pair<const char* const*, int> lists[] = {
        {OperatorNames, OperatorCount},
        {FunctionNames, FunctionCount},
        {ElementTypeNames, ElementTypeCount},
        {ElementTypeDescriptions, ElementTypeCount},
        {CouplingTypeNames, CouplingTypeCount},
        {BlockTypeNames, BlockTypeCount},
        {OperationNames, OperationCount},
        {FunctionParameterNames, FunctionParameterCount},
        {AllFunctionParameterNames, AllFunctionParameterCount},
        {ControlParameterNames, ControlParameterNameCount},
        {OutputFormNames, OutputFormCount},
        {OutputFormVariableNames, OutputFormVariableCount},
        {IndependentVariableNames, IndependentVariableCount},
        {ParserOptionNames, ParserOptionCount},
    };
    for (const auto& [list, count] : lists)
        EXPECT_EQ(LengthToNull(list), count) << list[0];
    // The operators end in two nulls: the loop has found the first at OperatorCount, this is the
    // one after it.
    EXPECT_EQ(OperatorNames[OperatorCount + 1], nullptr);
}

TEST(Vocabulary, LookupsStayWithinOneList)
{
    const struct {
        const char* word;
        const char* const* list;
        // A code has meaning only together with its list: "-" is 1 among the operators and 22
        // among the functions. -1 is the answer for a word the list does not hold, as "L1" here.
        int code;
    } cases[] = {
        {"-", OperatorNames, 1},
        {"-", FunctionNames, 22},
        {"|", OperatorNames, 12},
        {"tab3d", FunctionNames, 26},
        {"NORMAL", FunctionNames, 30},
        {"FJ", ElementTypeNames, 9},
        {"K", CouplingTypeNames, 1},
        {"BH", BlockTypeNames, 6},
        {"I", OperationNames, 5},
        {"C", FunctionParameterNames, 3},
        {"L1", FunctionParameterNames, -1},
        {"TF", AllFunctionParameterNames, 16},
        {"C1", ControlParameterNames, 9},
        {"HOLD", ControlParameterNames, 18},
        {"EIGEN", ParserOptionNames, 11},
        {"IM.I", OutputFormVariableNames, 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utils::FindInList(c.word, c.list), c.code) << c.word;
    // The longer list must begin with the shorter one in the same order, so that a code from
    // either names the same parameter.
    for (int i = 0; i < FunctionParameterCount; ++i)
        EXPECT_STREQ(AllFunctionParameterNames[i], FunctionParameterNames[i]);
}

// The written defaults read back as the default values.
TEST(Vocabulary, ParameterDefaultTextsScanToTheirValues)
{
    const auto check = [](const ParameterRecord& record, const char* name) {
        SCOPED_TRACE(name);
        EXPECT_LE(record.minimum, record.maximum);
        // A record without a written default has nothing to scan; its limits have been checked by
        // now.
        if (record.text[0] == '\0')
            return;
        CMemoryInputDevice device(record.text);
        CScanner scanner(&device);
        // Inside the lambda a fatal failure leaves only this call, so the remaining records are
        // still checked.
        ASSERT_EQ(scanner.GetKind(), TokNumber);
        // The tolerance is relative: 5e-16 for a default of 0.5E-3. For a default of 0 it is 0,
        // and the value must match exactly.
        EXPECT_NEAR(scanner.Current().value, record.defaultValue, 1e-12 * std::fabs(record.defaultValue));
        // The number must be the whole text; anything left behind it fails.
        EXPECT_EQ(scanner.GetKind(NextSlot), TokEndOfText);
    };
    // Names and records are matched by index. The bound is the record count, a constant separate
    // from ControlParameterNameCount.
    for (int i = 0; i < ControlParameterRecordCount; ++i)
        check(ControlParameterTable[i], ControlParameterNames[i]);
    for (int i = 0; i < AllFunctionParameterCount; ++i)
        check(FunctionParameterTable[i], AllFunctionParameterNames[i]);
}

TEST(Vocabulary, ParameterRecordsWithoutWrittenDefault)
{
    // The loop above skips the default of such a record, so it is pinned by hand.
    const ParameterRecord& cycle = ControlParameterTable[15];
    EXPECT_STREQ(cycle.text, "");
    EXPECT_EQ(cycle.defaultValue, 1e300);
    EXPECT_EQ(cycle.minimum, 2);
    EXPECT_STREQ(ControlParameterTable[0].text, "0.5E-3");
    EXPECT_EQ(ControlParameterTable[6].maximum, 1.1e101);
    EXPECT_STREQ(ControlParameterTable[ControlParameterRecordCount - 1].text, "1E-14");
    EXPECT_EQ(FunctionParameterTable[7].defaultValue, -1e300);  // L
    EXPECT_EQ(FunctionParameterTable[8].defaultValue, 1e300);   // U
    // As the minimum may not exceed the maximum, it cannot be above 0 here either.
    EXPECT_EQ(FunctionParameterTable[0].maximum, 0);            // FILE
}

TEST(Vocabulary, SectionCommandWordsSkipOptimize)
{
    // Kinds 0 and 5 share the word "TR", so a word alone does not identify a kind. Kind 6 inside
    // the range and -1 and 19 outside it must give an empty string, not null, which EXPECT_STREQ
    // tells apart.
    const std::pair<int, const char*> cases[] = {
        {0, "TR"}, {4, "FRE"}, {5, "TR"}, {6, ""}, {7, "PRINT"}, {13, "RUN"},
        {14, "AC"}, {17, "SYMB"}, {18, "FREQ"}, {19, ""}, {-1, ""},
    };
    for (const auto& [kind, word] : cases)
        EXPECT_STREQ(SectionCommandName(kind), word) << kind;
    EXPECT_STREQ(VariableKindNames[VariableKindNameCount - 1], "STEP");
}

} // namespace
