// User function statements: name "/" type "/" item { "," item } ";"
#include <memory>

#include "language/Evaluate.h"
#include "language/MorvexParser.h"
#include "language/ParseResultsExternal.h"
#include "language/ParserNames.h"
#include "language/Vocabulary.h"
#include "utils/StringUtils.h"

namespace {

// Where a TAB3D list stands: rows and positional values alternate.
enum class ListState { Start, Row, Value };

// The vector owns its entries, so values that were already handed to a record must not be in it.
// Clearing the list afterwards leaves no dangling pointers with the caller.
void DeleteAll(std::vector<SourceValue*>& values)
{
    for (SourceValue* value : values)
        delete value;
    values.clear();
}

}  // namespace

// Reads one bracketed row and appends to the caller's list, which owns the new values. Each value
// is in the list before its text is parsed, so a value with a syntax error still takes up a place
// and is freed or stored with the rest. The loop runs at least once, so a row is never empty.
void CMorvexParser::ParseValueRow(std::vector<SourceValue*>& row)
{
    m_scanner->Accept(TokLeftBracket);
    do {
        auto* value = new SourceValue;
        row.push_back(value);
        ParseExpressionValue(*value);
    } while (m_scanner->Accept(TokComma, false));
    m_scanner->Accept(TokRightBracket, true);
}

// Takes a table from a function file. dataFromFile becomes true only in the last branch, where all
// checks have passed; after a failure ParseUserFunction therefore goes on accepting positional
// values.
void CMorvexParser::ParseFunctionFile(FunctionRecord& function, bool& dataFromFile)
{
    if (Current().kind != TokIdentifier) {
        ReportAtToken(msg::IdentifierExpected);
        return;
    }
    // Name and position are copied before Accept, because the current token changes there and the
    // messages below still need them.
    const TextPosition position = Current().position;
    const std::string fileName = Current().text;
    m_scanner->Accept(TokIdentifier);
    if (function.type != FunctionTab && function.type != FunctionTab3D) {
        ReportAt(msg::OnlyTabFunctionsFromFile, position);
        return;
    }
    // Stored ahead of the lookup, so the record keeps the name even when the file turns out to be
    // unusable.
    function.fileName = fileName;
    const CFunctionInfo* info = m_system->ResolveFunctionInfo(fileName, 1);
    if (!info) {
        ReportAt(msg::FunctionFileNotFound, position).Arg(fileName);
    } else if (info->GetErrorCount() > 0) {
        ReportAt(msg::FunctionFileSyntaxErrors, position);
    } else if (!function.positionalValues.empty()) {
        // Catches values written before the file name. Values written after it are refused in
        // ParseUserFunction by way of dataFromFile.
        ReportAt(msg::FunctionAlreadySpecified, position);
    } else if (info->is3D != (function.type == FunctionTab3D)) {
        ReportAt(msg::FunctionTypeDiffers, position);
    } else {
        function.data = info->values;
        // Only a 3D table has a row layout, so the record's rows and rowLength stay untouched for
        // a plain one.
        if (info->is3D) {
            function.rows = info->rows;
            function.rowLength = info->rowLength;
        }
        dataFromFile = true;
    }
}

void CMorvexParser::ParseUserFunction()
{
    // Reads the whole statement into one record. An item is a named parameter, a bracketed row or
    // root, or a plain value; one that does not fit is reported but still parsed, so that the
    // scanner arrives at the next comma.
    const StatementMark mark = MarkStatement();
    const TextPosition start = Current().position;
    auto record = std::make_unique<FunctionRecord>();
    record->name = Current().text;
    // Variables and functions are looked up separately, and either hit makes the name taken.
    // Parsing goes on after the message.
    if (m_system->ResolveVariable(record->name, AllVisible, start, nullptr).kind != skNone ||
        FindNameNoCase(m_system->functions, record->name) >= 0)
        ReportAtToken(msg::IdentifierUsedAlready).Arg(record->name);
    m_scanner->Accept(TokIdentifier);
    m_scanner->Accept(TokSlash);

    if (Current().kind == TokIdentifier) {
        // A negative type matches none of the function kinds below, so an unknown function accepts
        // no positional values and uses the common parameter names.
        record->type = utils::FindInList(Current().text, FunctionNames);
        if (record->type < 0)
            ReportAtToken(msg::StandardFunctionExpected);
        m_scanner->Accept(TokIdentifier);
    } else {
        ReportAtToken(msg::StandardFunctionExpected);
    }
    m_scanner->Accept(TokSlash, true);

    const int type = record->type;
    const bool positionalAllowed =
        type == FunctionTab || type == FunctionTab3D || type == FunctionPoly || type == FunctionRoot;
    // Positions in the chosen list also index namedValues, so the order of names in both lists has
    // to agree with that array.
    const char* const* names = type == FunctionPulse ? AllFunctionParameterNames : FunctionParameterNames;
    // Refers into the record, so it must not be used once the record has been moved at the end.
    auto& values = record->positionalValues;
    bool dataFromFile = false;
    ListState state = ListState::Start;
    int rowCount = 0;
    TextPosition lastValue;

    // Reads a value that is not kept.
    auto discardValue = [this] {
        // What the expression queued for the second pass is dropped while scratch still exists, so
        // the second pass never meets a value that is gone.
        const std::size_t before = GetDeferredCount();
        SourceValue scratch;
        ParseExpressionValue(scratch);
        DropDeferredValues(before);
    };
    auto discardRow = [this] {
        // The order matters here as well: queued entries go first, then the values they were made
        // for.
        const std::size_t before = GetDeferredCount();
        std::vector<SourceValue*> row;
        ParseValueRow(row);
        DropDeferredValues(before);
        DeleteAll(row);
    };

    // A continue in this loop jumps to the comma test at the bottom, so each item, accepted or
    // not, has to leave the scanner just behind its own text.
    do {
        // Two tokens are needed to decide, because an identifier without '=' behind it can also
        // start an expression.
        if (Current().kind == TokIdentifier && m_scanner->GetKind(NextSlot) == TokEqual) {
            const TextPosition namePosition = Current().position;
            const std::string name = Current().text;
            m_scanner->Accept(TokIdentifier);
            m_scanner->Accept(TokEqual);
            const int index = utils::FindInList(name, names);
            // Position 0 in the name list is the function file, which takes a name and not an
            // expression.
            if (index == 0) {
                ParseFunctionFile(*record, dataFromFile);
                record->givenNames.push_back({0, RangeFrom(namePosition)});
            } else if (index > 0) {
                ParseExpressionValue(*record->namedValues[static_cast<std::size_t>(index)]);
                record->givenNames.push_back({index, RangeFrom(namePosition)});
            } else {
                ReportAt(msg::UnknownFunctionParameter, namePosition).Arg(name);
                discardValue();
            }
            continue;
        }

        if (Current().kind == TokLeftBracket) {
            if (type == FunctionRoot) {
                // A complex root re, im; the gain comes first, empty when not written.
                if (dataFromFile) {
                    ReportAtToken(msg::ParameterSpecificationExpected);
                    discardRow();
                    continue;
                }
                // Keeps the gain at index 0. A list that starts with [1, 2] becomes empty, 1, 2,
                // while 5, [1, 2] becomes 5, 1, 2.
                if (values.empty())
                    values.push_back(new SourceValue);
                m_scanner->Accept(TokLeftBracket);
                auto* re = new SourceValue;
                values.push_back(re);
                ParseExpressionValue(*re);
                m_scanner->Accept(TokComma, true);
                auto* im = new SourceValue;
                values.push_back(im);
                ParseExpressionValue(*im);
                m_scanner->Accept(TokRightBracket, true);
                continue;
            }
            // Two rows in a row are refused, since a value has to stand between them. The first
            // item of a TAB3D list must be a row.
            if (type != FunctionTab3D || state == ListState::Row || dataFromFile) {
                ReportAtToken(dataFromFile ? msg::ParameterSpecificationExpected : msg::ExpressionOrParameterExpected);
                discardRow();
                continue;
            }
            const TextPosition rowStart = Current().position;
            const std::size_t deferredBefore = GetDeferredCount();
            std::vector<SourceValue*> row;
            ParseValueRow(row);
            const auto count = static_cast<int>(row.size());
            // The first row sets the length for all others. Longer rows are cut and shorter ones
            // padded, so the flat value list can be indexed with a fixed stride.
            if (rowCount == 0) {
                record->rowLength = count;
            } else if (count > record->rowLength) {
                ReportAt(msg::RowExtraItems, RangeFrom(rowStart)).Arg(count - record->rowLength);
                // Counts one queued entry per value: with a row length of 3 and five values
                // written, the first three entries stay and the last two go, before their values
                // are deleted.
                DropDeferredValues(deferredBefore + static_cast<std::size_t>(record->rowLength));
                for (std::size_t i = static_cast<std::size_t>(record->rowLength); i < row.size(); ++i)
                    delete row[i];
                row.resize(static_cast<std::size_t>(record->rowLength));
            } else if (count < record->rowLength) {
                ReportAt(msg::RowMissingItems, RangeFrom(rowStart)).Arg(record->rowLength - count);
                while (static_cast<int>(row.size()) < record->rowLength)
                    row.push_back(new SourceValue);
            }
            // The first row does not add to rows; only the rows that follow a value do. Row [1, 2,
            // 3], value 5, row [4, 5, 6] raises rows by one and stores seven values.
            if (rowCount > 0)
                ++record->rows;
            ++rowCount;
            // Ownership passes to the record here, so row is left to go out of scope without
            // DeleteAll.
            values.insert(values.end(), row.begin(), row.end());
            state = ListState::Row;
            continue;
        }

        // A positional value.
        const TextPosition valueStart = Current().position;
        // For TAB3D a value is accepted only right after a row, which together with the row test
        // above makes the two alternate.
        if (!positionalAllowed || dataFromFile || (type == FunctionTab3D && state != ListState::Row)) {
            ReportAtToken(msg::ParameterSpecificationExpected);
            discardValue();
            continue;
        }
        auto* value = new SourceValue;
        values.push_back(value);
        ParseExpressionValue(*value);
        lastValue = RangeFrom(valueStart);
        // The first value is the gain and gets no partner. From the second on each real root takes
        // two places, so 5, -1 is stored as 5, -1, empty.
        if (type == FunctionRoot && values.size() > 1)
            values.push_back(new SourceValue);  // the imaginary part of a real root
        if (type == FunctionTab3D)
            state = ListState::Value;
    } while (m_scanner->Accept(TokComma, false));

    // With named parameters only, the gain still gets its place, so index 0 exists for each ROOT
    // function.
    if (type == FunctionRoot && values.empty())
        values.push_back(new SourceValue);
    // A TAB3D list has to end with a row. After the message an empty row is added and counted, so
    // the layout stays complete.
    if (type == FunctionTab3D && state == ListState::Value && rowCount > 0) {
        ReportAt(msg::LastRowExpected, lastValue);
        for (int i = 0; i < record->rowLength; ++i)
            values.push_back(new SourceValue);
        ++record->rows;
    }
    // TAB values come in pairs, so an odd count is filled up with an empty value. An empty list,
    // as with a function file, passes.
    if (type == FunctionTab && values.size() % 2 != 0) {
        ReportAt(msg::EvenArgumentCountRequired, lastValue);
        values.push_back(new SourceValue);
    }

    FinishDeclaration(mark, std::move(record), start, m_system->functions, skUserFunction);
}
