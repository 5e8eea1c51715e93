// The problem grammar around the system body and the sections, and the free
// entry points of the front end.

#include "language/MorvexParser.h"
#include "language/Parser.h"
#include "language/ParserHost.h"
#include "language/ParserNames.h"
#include "language/ParserSupport.h"
#include "language/SectionCommands.h"
#include "language/Vocabulary.h"
#include "utils/StringUtils.h"

// ---- Problem grammar ------------------------------------------------------------------

CProblemInfo* CMorvexParser::ParseProblem()
{
    // The problem brings its own CSystemInfo. Storing both in the members lets the methods called
    // below reach them: ParseListStatement and AddCommand work on m_problem, and ParseNumber
    // copies source text only when m_system is set.
    auto* problem = new CProblemInfo;
    CSystemInfo* system = problem->system;
    m_problem = problem;
    m_system = system;
    // Without a device the size, path and time keep whatever the constructor gave them.
    if (IInputDevice* device = GetDevice()) {
        system->size = device->GetLength();
        system->path = device->GetName();
        system->time = device->GetTime();
    }
    // Reports raised from here on are collected by the system, which is why CheckSyntax can read
    // the error count from it.
    m_scanner->SetErrorProcessor(system);
    auto* main = new InstanceTreeEntry;
    main->instanceName = "#main";
    main->submodelName = system->systemName;
    system->instanceTree.push_back(main);

    // Read before the title token is accepted, because documentation lines hang on the current
    // token and are out of reach once the scanner moves on.
    system->title = FirstDocumentationLine(Current());
    if (Current().kind == TokTitle) {
        std::string text = Current().text;
        // The title token may carry its "*:" marker. For example, "*: Amplifier" loses two
        // characters and is trimmed to "Amplifier".
        if (utils::StartsWith(text, "*:"))
            text.erase(0, 2);
        system->name = utils::Trim(text, LineBlanks);
        system->documentation = Current().position;
        m_scanner->Accept(TokTitle);
    }
    system->description = JoinDescriptionLines(Current());

    problem->systemPart = Current().position;
    m_scanner->Accept(TokAsterisk, true);
    // The LIST statement is optional and has its own leading '*', so a second '*' must be accepted
    // before SYSTEM.
    if (m_scanner->GetEffectiveKind() == KwList) {
        ParseListStatement();
        m_scanner->Accept(TokAsterisk, true);
    }
    m_scanner->Accept(KwSystem, true);
    m_scanner->Accept(TokSemicolon, true);

    system->secondText = JoinDescriptionLines(Current());
    ParseStatements();

    for (;;) {
        problem->systemPart.to = Current().position.from;
        // A text that simply stops (no "*END;") says so, rather than
        // "'*' expected", whose fatal report would silence the real cause.
        if (Current().kind == TokEndOfText) {
            ReportAtToken(msg::UnexpectedEndOfFile);
            break;
        }
        m_scanner->Accept(TokAsterisk, true);
        const int kind = m_scanner->GetEffectiveKind();
        if (IsAnalysisSection(kind)) {
            const int offset = Current().position.from;
            ParseSectionByKeyword(kind);
            // A section parser that read nothing would loop here for ever.
            if (Current().position.from == offset)
                m_scanner->Advance();
            continue;
        }
        if (kind == TokEndOfText) {
            ReportAtToken(msg::UnexpectedEndOfFile);
        } else if (kind == KwEnd) {
            m_scanner->Accept(KwEnd);
            m_scanner->Accept(TokSemicolon, true);
            ParseItemDescriptions();
        } else {
            ReportAtToken(msg::UnknownSection);
        }
        break;
    }

    system->trailingDocumentation = JoinDescriptionLines(Current());
    // Both calls come last, when the statements, sections and item descriptions have added their
    // entries.
    system->ShrinkLists();
    system->IndexItemPositions();
    return problem;
}

// Reads "LIST name, name;" and sets one flag in the problem for each known option. An empty list
// passes, since the loop tests for ';' first. A name missing from ParserOptionNames is consumed
// without a report.
void CMorvexParser::ParseListStatement()
{
    m_scanner->Accept(KwList);
    while (Current().kind != TokSemicolon && Current().kind != TokEndOfText) {
        if (Current().kind != TokIdentifier) {
            ReportAtToken(msg::IdentifierExpected);
            // Up to the ';' that ends the statement (or the '*' after it).
            while (Current().kind != TokSemicolon && Current().kind != TokAsterisk &&
                   Current().kind != TokEndOfText)
                m_scanner->Advance();
            // Leaves the outer loop on the token where skipping stopped, so the Accept below
            // either takes the ';' or reports that it is missing.
            break;
        }
        const int option = utils::FindInList(Current().text, ParserOptionNames);
        if (option >= 0 && m_problem)
            m_problem->listOptions[static_cast<size_t>(option)] = true;
        m_scanner->Accept(TokIdentifier);
        if (!m_scanner->Accept(TokComma, false))
            break;
    }
    m_scanner->Accept(TokSemicolon, true);
}

// Takes over the command: with no problem to hold it, the command is deleted here and false
// returned, so the caller must not touch it afterwards. The reporting state is handed on with the
// command, so the problem knows whether a fatal message has already silenced the scanner.
bool CMorvexParser::AddCommand(CSectionCommand* command)
{
    if (!m_problem) {
        delete command;
        return false;
    }
    return m_problem->AddCommand(command, m_scanner->IsReporting());
}

// Finds item descriptions in the documentation lines of the token after "*END;". A line counts
// only if it starts with an identifier that resolves; for example, "R1.I  load current" gives the
// name "R1.I" and the text "load current". Two lines for one item give two entries.
void CMorvexParser::ParseItemDescriptions()
{
    CSystemInfo* system = m_problem ? m_problem->system : m_system;
    if (!system)
        return;
    for (const std::string& line : Current().documentation) {
        if (line.empty() || !utils::IsIdentStart(line[0]))
            continue;
        size_t end = 0;
        while (end < line.size() && (utils::IsIdentChar(line[end]) || line[end] == '.'))
            ++end;
        const std::string name = line.substr(0, end);
        // Free text may start with a word that names no item, so the lookups get a null error
        // processor and an unresolved name just skips the line. Operator functions are tried only
        // after the variables fail.
        SymbolRef ref = system->ResolveVariable(name, AllVisible, TextPosition(), nullptr);
        if (!ref.HasKind())
            ref = ResolveOperatorFunctionRef(*system, name, TextPosition(), nullptr);
        if (!ref.HasKind())
            continue;
        // A bare branch reference is stored as its through quantity.
        if (ref.kind == skBranch)
            ref.kind = skBranchThrough;
        auto* description = new ItemDescription;
        description->ref = ref;
        description->text = utils::Trim(line.substr(end), LineBlanks);
        system->itemDescriptions.push_back(description);
    }
}

// ---- Free entry points ----------------------------------------------------------------

CProblemInfo* ParseProblemText(std::string text, const char* name)
{
    // The parser works on a pointer to the device, so the device is declared first and destroyed
    // last. The returned problem outlives both and belongs to the caller.
    CMemoryInputDevice device(std::move(text), name);
    CMorvexParser parser(&device);
    return parser.ParseProblem();
}

// Parses a text as a system. The chain object must live until ParseSystem returns, because
// FindSubmodelInfo checks the chain while the body is parsed. A null systemName becomes an empty
// name, which CSubmodelChain does not enter.
CSystemInfo* ParseSystemText(std::string text, const char* name, const char* systemName)
{
    CMemoryInputDevice device(std::move(text), name);
    CMorvexParser parser(&device);
    // A submodel that uses itself finds itself in the chain and stops there.
    CSubmodelChain chain(systemName ? systemName : "");
    return parser.ParseSystem(systemName);
}

// Null means only that the file could not be read; syntax errors are found in the returned problem
// instead.
CProblemInfo* ParseProblemFile(const char* path)
{
    std::string text;
    if (!ReadTextFile(path, text))
        return nullptr;
    return ParseProblemText(std::move(text), path);
}

CSystemInfo* ParseSystemFile(const char* path, const char* systemName)
{
    std::string text;
    if (!ReadTextFile(path, text))
        return nullptr;
    return ParseSystemText(std::move(text), path, systemName);
}

// Parses the device's text, keeps only the error count and releases the result. The count must be
// read before SafeDelete. A null device counts as a failed check, and the device stays with the
// caller.
bool CheckSyntax(IInputDevice* device, bool asSystem)
{
    if (!device)
        return false;
    CMorvexParser parser(device);
    int errors = 0;
    if (asSystem) {
        CSystemInfo* system = parser.ParseSystem(nullptr);
        errors = system->GetErrorCount();
        system->SafeDelete();
    } else {
        CProblemInfo* problem = parser.ParseProblem();
        errors = problem->system->GetErrorCount();
        problem->SafeDelete();
    }
    return errors == 0;
}
