// External function files (TAB and TAB3D data) and component catalogues.
#include <memory>

#include "language/MorvexParser.h"
#include "language/Parser.h"
#include "language/ParserNames.h"
#include "language/ParserSupport.h"
#include "language/ParseResultsExternal.h"

// ---- Function files -------------------------------------------------------------------

void CMorvexParser::ParseFunctionRow(std::vector<double>& row)
{
    // Reads "[n, n, ...]". A number that fails to parse is not added, so the row comes out
    // shorter. Passing false for enterConstant keeps table data out of the code.
    m_scanner->Accept(TokLeftBracket);
    do {
        SourceValue number;
        if (ParseNumber(number, false, false))
            row.push_back(number.value);
    } while (m_scanner->Accept(TokComma, false));
    m_scanner->Accept(TokRightBracket, true);
}

// Reads a whole function file into one flat list of values. In the 3D form the first row comes
// first, followed by pairs of a number and a row: [1,2], 10, [3,4], 20, [5,6] is stored as 1 2 10
// 3 4 20 5 6 with rowLength 2. The caller receives the result even when errors were reported.
CFunctionInfo* CMorvexParser::ParseFunctionSpecification(const std::string& name)
{
    auto* info = new CFunctionInfo(name);
    info->path = GetDevice() ? GetDevice()->GetName() : std::string();
    m_scanner->SetErrorProcessor(info);
    m_scanner->SetReporting(true);
    // The first token alone decides the form: a '[' makes the file 3D, anything else makes it a
    // flat list of pairs.
    info->is3D = Current().kind == TokLeftBracket;

    std::vector<double>& values = info->values;
    bool haveFirstRow = false;
    bool rowExpected = true;       // 3D: rows and numbers alternate, a row first
    bool endsWithNumber = false;   // 3D: the last item read was a row's y value
    bool itemExpected = false;     // after a ','
    while (Current().kind != TokEndOfText) {
        const TextPosition start = Current().position;
        if (Current().kind == TokLeftBracket) {
            std::vector<double> row;
            ParseFunctionRow(row);
            // A row in a 2D file, or one that stands where a number is due, has been consumed but
            // is left out of the values.
            if (!info->is3D || !rowExpected) {
                ReportAt(msg::ExpressionOrParameterExpected, RangeFrom(start));
            } else if (!haveFirstRow) {
                // The first row fixes the length for all later rows and is not counted in rows.
                haveFirstRow = true;
                info->rowLength = static_cast<int32_t>(row.size());
                values.insert(values.end(), row.begin(), row.end());
                rowExpected = false;
                endsWithNumber = false;
            } else {
                const size_t expected = static_cast<size_t>(info->rowLength);
                if (row.size() > expected)
                    ReportAt(msg::RowExtraItems, RangeFrom(start)).Arg(static_cast<int>(row.size() - expected));
                else if (row.size() < expected)
                    ReportAt(msg::RowMissingItems, RangeFrom(start)).Arg(static_cast<int>(expected - row.size()));
                // Pads with zeros or cuts to the length of the first row, because the flat list
                // can be indexed only if each number is followed by exactly rowLength values. With
                // a length of 3, the row 7, 8 becomes 7, 8, 0.
                row.resize(expected, 0.0);
                values.insert(values.end(), row.begin(), row.end());
                ++info->rows;
                rowExpected = false;
                endsWithNumber = false;
            }
        } else if (IsSignedNumberStart()) {
            SourceValue number;
            if (ParseNumber(number, false, false)) {
                // Two numbers in a row would break the alternation, so the second is reported and
                // dropped.
                if (info->is3D && rowExpected) {
                    ReportAt(msg::ParameterSpecificationExpected, number.position);
                } else {
                    values.push_back(number.value);
                    if (info->is3D) {
                        rowExpected = true;
                        endsWithNumber = true;
                    }
                }
            }
        } else {
            ReportAtToken(msg::ExpressionOrParameterExpected);
            // Skips the unexpected token so that the loop makes progress.
            m_scanner->Advance();
        }
        // Commas between items are optional, and only one with nothing after it is an error. The
        // flag is overwritten on each turn, so after the loop it describes the last item.
        itemExpected = m_scanner->Accept(TokComma, false);
    }
    if (itemExpected)
        ReportAtToken(msg::ExpressionOrParameterExpected);

    // The flat form consists of pairs, so five values, for example, leave the last one without a
    // partner.
    if (!info->is3D && values.size() % 2 != 0)
        ReportAtToken(msg::EvenArgumentCountRequired);
    // A 3D file that stops after a number lacks the row belonging to it. Zeros fill its place so
    // that the stored values keep their regular layout.
    if (info->is3D && haveFirstRow && endsWithNumber) {
        ReportAtToken(msg::LastRowExpected);
        values.resize(values.size() + static_cast<size_t>(info->rowLength), 0.0);
    }
    // A fatal message may have silenced the scanner, so reporting is switched on again before
    // returning.
    m_scanner->SetReporting(true);
    return info;
}

// ---- Catalogues -----------------------------------------------------------------------

CCatalog* CMorvexParser::ParseCatalog(const std::string& name)
{
    auto* catalog = new CCatalog(name, GetDevice() ? GetDevice()->GetName() : std::string());
    m_scanner->SetErrorProcessor(catalog);

    // Parameters become definitions of a scratch system, so that a value may
    // use earlier parameters by name; values are compiled at once against it.
    auto* scratch = new CSystemInfo("#catalog");
    scratch->path = catalog->path;
    // Names are to be resolved in the scratch system and errors sent to the catalogue, so the
    // previous pair is saved and put back below.
    CSystemInfo* const savedResolver = m_resolver;
    IMorvexErrorProcessor* const savedErrors = m_resolveErrors;
    SetResolver(scratch, catalog);

    while (Current().kind == TokIdentifier)
        ParseCatalogComponent(*catalog, *scratch);
    // Anything else stops the catalogue: it must not look complete.
    if (Current().kind != TokEndOfText)
        ReportAtToken(msg::IdentifierExpected);

    // The resolver must be restored before the scratch system is released, or the parser would
    // still point at it.
    SetResolver(savedResolver, savedErrors);
    scratch->SafeDelete();
    return catalog;
}

// Reads one component: its name, then "name = value" items separated by commas, up to ';'. A value
// can use the names before it, so "A = 2, B = A * 3" stores 6 for B.
void CMorvexParser::ParseCatalogComponent(CCatalog& catalog, CSystemInfo& scratch)
{
    // Held by the smart pointer until it is known to be good; a component that is not kept is
    // freed on return.
    auto component = std::make_unique<CatalogComponent>();
    component->name = Current().text;
    m_scanner->Accept(Current().kind);

    do {
        if (Current().kind != TokIdentifier) {
            ReportAtToken(msg::IdentifierExpected);
            break;
        }
        const TextPosition start = Current().position;
        const std::string parameterName = Current().text;
        m_scanner->Accept(TokIdentifier);
        m_scanner->Accept(TokEqual, true);

        SourceValue value;
        ParseExpressionValue(value);
        // The scratch system is the resolver, so the code for the value exists already and yields
        // a number at once. This result replaces the one that ParseExpressionValue stored.
        value.value = EvaluateConstant(value.expression, true);

        // The first documentation line after the value: before the separator
        // or, when none stands there, after it.
        std::string comment = m_scanner->GetDocumentationLine(0, CurrentSlot);
        if (comment.empty() && (Current().kind == TokComma || Current().kind == TokSemicolon))
            comment = m_scanner->GetDocumentationLine(0, NextSlot);

        // A later parameter of the same name replaces the earlier definition,
        // so that each component's values use its own parameters.
        const int existing = FindNameNoCase(scratch.definitions, parameterName);
        ParameterItem* definition = nullptr;
        if (existing >= 0) {
            // Reusing the entry keeps its index and its place in declarationOrder. Only a new name
            // is appended to both lists.
            definition = scratch.definitions[static_cast<size_t>(existing)];
        } else {
            definition = new ParameterItem;
            definition->name = parameterName;
            scratch.definitions.push_back(definition);
            scratch.declarationOrder.push_back(
                SymbolRef(skDefinition, static_cast<int32_t>(scratch.definitions.size() - 1)));
        }
        // Stored only after the value has been parsed, so in "A = A + 1" the right side still sees
        // the earlier A.
        definition->value = value;
        definition->position = RangeFrom(start);
        definition->comment = comment;

        // Once a fatal message has silenced the scanner, the value is in doubt and no parameter is
        // recorded.
        if (m_scanner->IsReporting()) {
            auto* parameter = new CatalogParameter;
            parameter->name = parameterName;
            parameter->value = value.value;
            parameter->comment = comment;
            component->parameters.push_back(parameter);
        }
    } while (m_scanner->Accept(TokComma, false));

    // Sampled before the closing ';' is demanded, so a component whose only fault is a missing ';'
    // is still kept.
    const bool keep = m_scanner->IsReporting();
    if (!keep) {
        // The rest of a broken component, up to its ';'.
        while (Current().kind != TokSemicolon && Current().kind != TokEndOfText)
            m_scanner->Advance();
    }
    // release() passes ownership to the catalogue.
    if (keep)
        catalog.components.push_back(component.release());
    m_scanner->Accept(TokSemicolon, true);
}

// ---- Free entry points ----------------------------------------------------------------

CFunctionInfo* ParseFunctionText(std::string text, const char* path, const std::string& name)
{
    // Works like ParseProblemText: the device and parser last only for this call, and the caller
    // owns the result.
    CMemoryInputDevice device(std::move(text), path);
    CMorvexParser parser(&device);
    return parser.ParseFunctionSpecification(name);
}

// Returns null only when the file cannot be read. The path also serves as the device name, which
// ends up in the path of the result.
CFunctionInfo* ParseFunctionFile(const char* path, const std::string& name)
{
    std::string text;
    if (!ReadTextFile(path, text))
        return nullptr;
    return ParseFunctionText(std::move(text), path, name);
}

// The given name becomes the name of the catalogue, while path is only the device name that the
// catalogue records as its origin.
CCatalog* ParseCatalogText(std::string text, const char* path, const std::string& name)
{
    CMemoryInputDevice device(std::move(text), path);
    CMorvexParser parser(&device);
    return parser.ParseCatalog(name);
}

// As with function files, null stands for an unreadable file; a catalogue with errors is still
// returned, with the errors recorded in it.
CCatalog* ParseCatalogFile(const char* path, const std::string& name)
{
    std::string text;
    if (!ReadTextFile(path, text))
        return nullptr;
    return ParseCatalogText(std::move(text), path, name);
}
