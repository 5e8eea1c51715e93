/*
 * Answers small questions about database records and keeps no state between calls, so the routines
 * need no set order. Parameter values are read afresh through the caller's IValueInterface, while
 * orders and kinds come from the record alone.
 */
#include "solver/core/FunctionRecords.h"

#include <algorithm>

#include "language/Evaluate.h"
#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"
#include "language/Vocabulary.h"

namespace qor_solver {

static_assert(FunctionParameterCount == AllFunctionParameterCount);

bool IsConditionTrue(const DbEvent& event, IValueInterface& values)
{
    // A negative index means there is no condition to read, and the event then counts as false.
    if (event.conditionParameter < 0)
        return false;
    return values.GetParameterValue(event.conditionParameter) != 0.0;
}

double FunctionParameter(const DbFunction& record, IValueInterface& values, int number)
{
    // Checked first because number indexes both the record's slots and the defaults table.
    if (number < 0 || number >= FunctionParameterCount)
        return 0.0;
    // The front end's table holds the defaults.
    if (record.named[number] == -1)
        return FunctionParameterTable[number].defaultValue;
    return values.GetParameterValue(record.named[number]);
}

double ExtraParameterValue(const DbFunction& record, IValueInterface& values, int j)
{
    // Positional parameters sit at consecutive indices from firstExtra; j is not checked against
    // extraCount, so callers keep it in range.
    return values.GetParameterValue(record.firstExtra + j);
}

int PolynomialOrder(const DbFunction& record)
{
    // In 64 bits: the repetition may stand at its int32 limit.
    const int64_t base = record.kind == FunctionPoly ? std::max(record.extraCount - 1, 0) : record.extraCount / 2;
    // A FunctionPoly record with 3 extras and repetition 2 gives 2 * 2 = 4; larger products stop
    // at INT32_MAX.
    return static_cast<int>(std::min<int64_t>(int64_t{record.repetition} * base, INT32_MAX));
}

bool IsStandardKind(int kind)
{
    return kind >= FunctionSin && kind <= FunctionNot && kind != FunctionAtan2 && kind != FunctionLin;
}

bool HasKind2(const DbEntityEntry& entry)
{
    return entry.state == 2;
}

bool IsNotKind1Or2(const Instruction& instruction)
{
    return instruction.kind != ikOperation && instruction.kind != ikFunction;
}

bool IsConstantOne(const Instruction& instruction)
{
    return instruction.kind == ikConstant && instruction.value == ConstantOne;
}

CatalogComponent* FindCatalogEntry(const CSystemInfo* system, const std::string& text)
{
    const size_t stop = text.find('.');
    // Without a dot, stop + 1 would wrap to 0 and the whole text would pass as the component name.
    if (system == nullptr || stop == std::string::npos)
        return nullptr;
    // Only the first dot splits: "a.b.c" looks for component "b.c" in catalogue "a".
    const CCatalog* catalog = system->FindHeldCatalog(text.substr(0, stop));
    return catalog ? catalog->FindComponent(text.substr(stop + 1)) : nullptr;
}

}  // namespace qor_solver
