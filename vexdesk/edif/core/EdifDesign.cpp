/*
 * Holds the parts of a design and turns them into modelling-language text, either as a new text or
 * merged into one that already exists. For an update, Write lets UpdateInPlace reparse the old
 * text, gather replacements and removals in text order and apply them in one pass; otherwise, or
 * when that parse is unusable, it lays down an empty frame. OrderParts then sorts the parts still
 * unwritten and AppendStatements inserts them at mark 1. The steps share m_placed, which tells the
 * parts already written, and buffer marks 0 and 1, which both ways of starting set before anything
 * is appended.
 */
#include "vexdesk/edif/core/EdifDesign.h"

#include <algorithm>
#include <filesystem>

#include "language/ParseResults.h"
#include "language/Parser.h"
#include "language/ParserNames.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"
#include "vexdesk/edif/core/EdifAnalyser.h"
#include "vexdesk/edif/core/OrcadChoices.h"
#include "vexdesk/text/format/StatementText.h"

namespace vexdesk::edif {

namespace {

constexpr const char* DesignLineEnd = "\r\n";

// The types a mapping may name are those the symbol question offers.
bool DesignIsChoiceType(const std::string& type, MappingChoice choice)
{
    for (const StatementTypeChoice& offered : StatementTypeChoices(choice))
        if (utils::EqualsNoCase(type, offered.type))
            return true;
    return false;
}

// Parse results end with SafeDelete (their count starts at 0).
template <class Result>
struct DesignParseHolder {
    Result* result = nullptr;
    ~DesignParseHolder()
    {
        if (result)
            result->SafeDelete();
    }
};

// Where the text of a submodel's head ends: at its first local submodel's
// DEFMAC (the readers update local submodels in place), or at its statements.
int DesignHeadEnd(const CSystemInfo& system, std::string_view text)
{
    // The head runs up to the body unless a valid local submodel starts earlier. With the body at
    // 400 and local submodel names at 150 and 260 the minimum is 150; if a single blank separates
    // that name from its DEFMAC, the result is 143.
    int end = system.bodyPosition.from;
    for (const LocalSubmodelRecord* local : system.localSubmodelDeclarations)
        if (local && local->position.IsValid())
            end = std::min(end, local->position.from);
    if (end == system.bodyPosition.from)
        return end;
    // The record starts at the local submodel's name.
    const int keyword = FindDefmacStart(text, end);
    return keyword >= 0 ? keyword : end;
}

// Only statements of these kinds are matched against the parts and so may be rewritten or removed
// by an update; other statements in the body stay as they are.
bool DesignIsWrittenKind(const CSystemInfo& system, const SymbolRef& ref)
{
    return CheckSymbolReferenceKind(system, ref) || ref.kind == skDelayBlock || ref.kind == skSampleHold;
}

}  // namespace

// Copies the gap before each edit, then the edit's text, with out.size() as the new coordinate. A
// mark in a gap moves by the difference between old and new offsets. Replacing [4, 8) of a
// 12-character text by 10 characters moves a mark from 10 to 16, a plain mark from 6 to 4 and one
// that follows insertions from 6 to 14.
std::string ApplyEdifTextEdits(std::string_view original, const std::vector<EdifTextEdit>& edits,
                             std::vector<utils::CTextFile::Mark>& marks)
{
    std::string out;
    out.reserve(original.size());
    std::vector<int> placed(marks.size(), -1);
    int cursor = 0;
    // The range is half open: a mark exactly where the next edit starts is left to the touched
    // test, which decides by the mark's flag.
    const auto placeGap = [&](int end) {
        for (std::size_t i = 0; i < marks.size(); ++i)
            if (placed[i] < 0 && marks[i].position >= cursor && marks[i].position < end)
                placed[i] = static_cast<int>(out.size()) + marks[i].position - cursor;
    };
    for (const EdifTextEdit& edit : edits) {
        placeGap(edit.from);
        out.append(original.substr(static_cast<std::size_t>(cursor), static_cast<std::size_t>(edit.from - cursor)));
        const int before = static_cast<int>(out.size());
        out += edit.text;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const bool touched = marks[i].position >= edit.from && marks[i].position <= edit.to;
            if (!touched)
                continue;
            // A mark that follows insertions is moved again by each further edit that touches it:
            // with adjoining edits [2, 5) and [5, 7), a mark at 5 ends after the second text. A
            // plain mark keeps the place its first touching edit gave it.
            if (marks[i].flags & utils::CTextFile::MarkFollowsInsertion)
                placed[i] = static_cast<int>(out.size());
            else if (placed[i] < 0)
                placed[i] = before;
        }
        cursor = edit.to;
    }
    // One past the size, so that a mark standing at the very end of the text still falls into the
    // last gap.
    placeGap(static_cast<int>(original.size()) + 1);
    out.append(original.substr(static_cast<std::size_t>(cursor)));
    // A mark that met neither a gap nor an edit, such as a negative one, goes to the end of the
    // new text.
    for (std::size_t i = 0; i < marks.size(); ++i)
        marks[i].position = placed[i] < 0 ? static_cast<int>(out.size()) : placed[i];
    return out;
}

void CNoCaseFirstIndex::Add(const std::string& name, std::size_t index)
{
    // emplace leaves an existing key alone, which is what keeps the first index when a name
    // repeats.
    m_first.emplace(utils::ToUpper(name), index);
}

long CNoCaseFirstIndex::Find(const std::string& name) const
{
    const auto found = m_first.find(utils::ToUpper(name));
    return found == m_first.end() ? -1 : static_cast<long>(found->second);
}

bool IsElementType(const std::string& type) { return DesignIsChoiceType(type, MappingChoice::Element); }
bool IsBlockType(const std::string& type) { return DesignIsChoiceType(type, MappingChoice::Block); }

// Steps back over the blanks before the name and compares the six characters in front of them,
// ignoring case. In "DEFMAC  AMP" with the name at 8, the scan stops at 6 and the result is 0. At
// least one blank is required, so "DEFMACAMP" with nameStart 6 gives -1.
int FindDefmacStart(std::string_view text, int nameStart)
{
    if (nameStart < 0 || static_cast<std::size_t>(nameStart) > text.size())
        return -1;
    std::size_t at = static_cast<std::size_t>(nameStart);
    while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\t' || text[at - 1] == '\r' || text[at - 1] == '\n'))
        --at;
    constexpr std::string_view defmac = "DEFMAC";
    if (at == static_cast<std::size_t>(nameStart) || at < defmac.size() ||
        !utils::EqualsNoCase(std::string(text.substr(at - defmac.size(), defmac.size())), std::string(defmac)))
        return -1;
    return static_cast<int>(at - defmac.size());
}

diagram::PartInstance& EdifDesign::AddPart(diagram::PartInstance part)
{
    m_parts.push_back(std::move(part));
    return m_parts.back();
}

void EdifDesign::IndexParts(const std::function<void()>& tick)
{
    // m_indexedParts remembers how far the index reaches, so a part is entered once however often
    // FindPart comes here. A part renamed after that is still found under its old name only.
    for (; m_indexedParts < m_parts.size(); ++m_indexedParts) {
        if (tick)
            tick();
        m_partIndex.Add(m_parts[m_indexedParts].name, m_indexedParts);
    }
}

diagram::PartInstance* EdifDesign::FindPart(const std::string& instanceName)
{
    IndexParts();
    const long found = m_partIndex.Find(instanceName);
    // The pointer goes into the vector m_parts, so a later AddPart may leave it dangling.
    return found < 0 ? nullptr : &m_parts[static_cast<std::size_t>(found)];
}

void EdifDesign::Connect(const std::string& instanceName, const std::string& nodeName, const std::string& pinName)
{
    if (diagram::PartInstance* part = FindPart(instanceName))
        part->SetPinNode(nodeName, pinName);
}

std::string EdifDesign::NodeOfNet(const std::string& netName, diagram::IPartImporter& importer)
{
    bool renamed = false;
    std::string node = m_nodes.NodeOf(netName, &renamed);
    if (renamed) {
        RegisterEdifStrings();
        importer.ReportError(IDS_EDIF_NET_RENAMED).Arg(netName).Arg(node);
    }
    return node;
}

// With a file header the submodel takes the file's name without folder and extension, so
// "out/amp.inc" gives "amp".
std::string EdifDesign::HeaderName(bool fileHeader, const std::string& fileName) const
{
    return fileHeader ? std::filesystem::path(fileName).stem().string() : name;
}

bool EdifDesign::Write(utils::CTextFile& out, const std::string& existingPath, bool asSubmodel, bool fileHeader,
                       bool update, CEdifAnalyser& analyser, const std::string& fileName, const std::string& title,
                       std::vector<utils::CTextFile::Mark>* keptMarks)
{
    // No part counts as written until UpdateInPlace takes it. Emptying the name map makes
    // UpdateInPlace build it from the current parts and not from those of an earlier call.
    m_placed.assign(m_parts.size(), false);
    m_unplacedByName.clear();
    const bool updated =
        update && UpdateInPlace(out, existingPath, asSubmodel, fileHeader, analyser, fileName, title, keptMarks);
    if (!updated) {
        out.Clear();
        std::string text;
        if (fileHeader)
            text += MakeFileHeader(fileName, analyser.Context().Now());
        const char* end = asSubmodel ? "EO@;\r\n" : "*END;\r\n";
        if (asSubmodel)
            text += MakeSubmodelHeader(HeaderName(fileHeader, fileName), title, poles);
        else
            text += "*: " + title + DesignLineEnd + "*SYSTEM;" + DesignLineEnd;
        // Both marks start between the head and the closing line. Only mark 1 follows insertions,
        // so once the statements are inserted there, mark 0 stands before them and mark 1 behind
        // them.
        const int insertAt = static_cast<int>(text.size());
        text += end;
        out.Append(text);
        out.SetMark(0, insertAt, 0);
        out.SetMark(1, insertAt, utils::CTextFile::MarkFollowsInsertion);
    }
    OrderParts(analyser);
    AppendStatements(out, analyser);
    written = true;
    if (keptMarks) {
        // The first two buffer marks belong to the body, hence the offset of 2. The positions are
        // read after AppendStatements because its insertion can move these marks as well.
        for (std::size_t i = 0; i < keptMarks->size(); ++i)
            (*keptMarks)[i].position = updated ? out.GetMark(static_cast<int>(i) + 2) : -1;
    }
    return updated;
}

bool EdifDesign::UpdateInPlace(utils::CTextFile& out, const std::string& existingPath, bool asSubmodel,
                               bool fileHeader, CEdifAnalyser& analyser, const std::string& fileName,
                               const std::string& title, const std::vector<utils::CTextFile::Mark>* keptMarks)
{
    // The parse positions below are offsets into this copy. The buffer itself is not changed until
    // all edits are known, so a return of false leaves its text as it was.
    const std::string original(out.GetData() ? out.GetData() : "", static_cast<std::size_t>(out.GetLength()));
    DesignParseHolder<CProblemInfo> problem;
    DesignParseHolder<CSystemInfo> submodel;
    // Only borrowed: one of the two holders above releases the parse result when the function
    // returns.
    CSystemInfo* system = nullptr;
    if (asSubmodel) {
        submodel.result = analyser.ParseSystemBeside(original, existingPath);
        system = submodel.result;
    } else {
        problem.result = analyser.ParseProblemBeside(original, existingPath);
        system = problem.result ? problem.result->system : nullptr;
    }
    const int length = static_cast<int>(original.size());
    // The body range anchors the marks and is used to cut the text, so it must be in order and lie
    // inside it; otherwise the caller writes a fresh text.
    if (!system || !system->bodyPosition.IsValid() || system->bodyPosition.from > system->bodyPosition.to ||
        system->bodyPosition.to > length)
        return false;

    existingStatements.clear();
    for (const SymbolRef& ref : system->declarationOrder) {
        if (ref.instance != 0 || !DesignIsWrittenKind(*system, ref))
            continue;
        ExistingStatement statement;
        statement.name = system->GetLocalItemName(ref);
        statement.kind = ref.kind;
        statement.position = system->GetItemPosition(ref);
        // The old parameters are kept as text because the statement they stand in may be replaced
        // below by one for a part that brings none.
        if (ref.kind == skInstance)
            if (const InstanceRecord* instance = system->GetSubmodelInstance(ref))
                if (instance->parametersPosition.IsValid())
                    statement.parameters = utils::Trim(
                        original.substr(static_cast<std::size_t>(instance->parametersPosition.from),
                                        static_cast<std::size_t>(instance->parametersPosition.Length())),
                        " \t\r\n");
        existingStatements.push_back(std::move(statement));
    }

    std::vector<EdifTextEdit> edits;
    // The head goes in first because its range starts at 0 and the edits must be in text order;
    // the statements after it are checked against its end.
    if (asSubmodel) {
        std::string head = fileHeader ? MakeFileHeader(fileName, analyser.Context().Now()) : std::string();
        head += MakeSubmodelHeader(HeaderName(fileHeader, fileName), title, poles);
        edits.push_back({0, DesignHeadEnd(*system, original), std::move(head)});
    }
    const StatementFormat format = GetStatementFormat();
    if (m_unplacedByName.empty())
        for (std::size_t i = 0; i < m_parts.size(); ++i) {
            analyser.TickWriting();
            m_unplacedByName[utils::ToUpper(m_parts[i].name)].indexes.push_back(i);
        }
    for (const ExistingStatement& statement : existingStatements) {
        analyser.TickWriting();
        const TextPosition& position = statement.position;
        const int previousEnd = edits.empty() ? 0 : edits.back().to;
        // Keeps the edits ordered and apart, as ApplyEdifTextEdits needs. A skipped statement
        // takes no part, so a part of its name stays unwritten and can still be appended later.
        if (!position.IsValid() || position.from < previousEnd || position.to < position.from || position.to > length)
            continue;
        diagram::PartInstance* part = TakeUnplacedPart(statement.name);
        // No part is left for this statement, so an empty replacement removes it from the text.
        if (!part) {
            edits.push_back({position.from, position.to, std::string()});
            continue;
        }
        // A model of "-" takes over the parameters of the old statement; without this the rewrite
        // would drop them, since MakeStatementText writes no "-" after a type that starts with
        // "@".
        if (statement.kind == skInstance && part->model == "-")
            part->model = statement.parameters;
        edits.push_back({position.from, position.to,
                         WrapStatementText(StatementOf(*part, analyser), std::max(0, position.column), format)});
    }

    // The order is relied on elsewhere: AppendStatements inserts at mark 1, the end of the body,
    // and Write looks for the kept marks from 2 on.
    std::vector<utils::CTextFile::Mark> marks = {{system->bodyPosition.from, 0},
                                                 {system->bodyPosition.to, utils::CTextFile::MarkFollowsInsertion}};
    if (keptMarks)
        marks.insert(marks.end(), keptMarks->begin(), keptMarks->end());
    const std::string updated = ApplyEdifTextEdits(original, edits, marks);
    out.Clear();
    out.Append(updated);
    for (std::size_t i = 0; i < marks.size(); ++i)
        out.SetMark(static_cast<int>(i), marks[i].position, marks[i].flags);
    return true;
}

diagram::PartInstance* EdifDesign::TakeUnplacedPart(const std::string& partName)
{
    const auto found = m_unplacedByName.find(utils::ToUpper(partName));
    if (found == m_unplacedByName.end())
        return nullptr;
    // The cursor only moves forward, so parts sharing a name are handed out in the order they were
    // added. With R1 at indexes 2 and 5, the first R1 statement gets part 2, the second part 5,
    // and a third gets null.
    NameCursor& cursor = found->second;
    while (cursor.next < cursor.indexes.size()) {
        const std::size_t index = cursor.indexes[cursor.next++];
        if (!m_placed[index]) {
            m_placed[index] = true;
            return &m_parts[index];
        }
    }
    return nullptr;
}

std::string EdifDesign::StatementOf(const diagram::PartInstance& part, CEdifAnalyser& analyser)
{
    std::string statement = MakeStatementText(part);
    // A lone ";" is how MakeStatementText signals a type it has no form for. It is reported but
    // still returned, so an empty statement takes the part's place in the text.
    if (statement == ";") {
        RegisterEdifStrings();
        analyser.ReportError(IDS_EDIF_PART_WITHOUT_STATEMENT).Arg(part.name).Arg(part.type);
    }
    return statement;
}

// Walks the references depth first with an explicit stack, and a part enters m_ordered only after
// the parts it names. visitState is 0 for unseen, 1 for on the stack and 2 for ordered. If A names
// C and the parts are A, B, C, the order becomes C, A, B.
void EdifDesign::OrderParts(CEdifAnalyser& analyser)
{
    m_ordered.clear();
    // This can also be called without Write, when m_placed is shorter than the part list; the
    // added entries count as unwritten.
    m_placed.resize(m_parts.size(), false);
    // The first part of each name that is still to be written: a part written
    // in place has left the list.
    CNoCaseFirstIndex unplaced;
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        analyser.TickWriting();
        if (!m_placed[i])
            unplaced.Add(m_parts[i].name, i);
    }
    for (diagram::PartInstance& part : m_parts)
        part.visitState = 0;

    std::vector<std::size_t> stack;
    // For each part, the identifier to look at when the part is on top of the stack again, so that
    // the walk resumes where it left off.
    std::vector<std::size_t> next(m_parts.size(), 0);
    bool cycle = false;
    for (std::size_t first = 0; first < m_parts.size(); ++first) {
        analyser.TickWriting();
        if (m_placed[first] || m_parts[first].visitState != 0)
            continue;
        stack.push_back(first);
        while (!stack.empty()) {
            const std::size_t top = stack.back();
            diagram::PartInstance& part = m_parts[top];
            if (next[top] >= part.identifiers.size()) {
                part.visitState = 2;
                m_ordered.push_back(top);
                stack.pop_back();
                continue;
            }
            part.visitState = 1;
            // A name that matches no unwritten part puts no demand on the order; this covers parts
            // already written in place.
            const long found = unplaced.Find(part.identifiers[next[top]++]);
            if (found < 0)
                continue;
            // State 1 means the part found is still on the stack, so the chain has led back to it.
            // It is not pushed again, which lets the walk end: A and B naming each other come out
            // as B, A.
            const int state = m_parts[static_cast<std::size_t>(found)].visitState;
            if (state == 0)
                stack.push_back(static_cast<std::size_t>(found));
            else if (state == 1)
                cycle = true;
        }
    }
    if (cycle) {
        RegisterEdifStrings();
        analyser.ReportError(IDS_EDIF_CYCLIC_REFERENCES);
    }
}

void EdifDesign::AppendStatements(utils::CTextFile& out, CEdifAnalyser& analyser)
{
    // One insertion: a statement at a time would move the rest of the text
    // once per part.
    std::string block;
    const StatementFormat format = GetStatementFormat();
    for (const std::size_t index : m_ordered) {
        analyser.TickWriting();
        block += WrapStatementText(StatementOf(m_parts[index], analyser), 0, format) + DesignLineEnd;
    }
    // If the buffer gives no mark 1, the block goes to the end of the text.
    const int at = out.GetMark(1);
    out.Insert(at < 0 ? out.GetLength() : at, block);
}

std::string MakeFileHeader(const std::string& fileName, std::time_t now)
{
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64] = {};
    std::strftime(stamp, sizeof stamp, "DATE %d/%m/%Y  TIME %H:%M", &local);
    return ": FILE " + fileName + "   " + stamp + "\r\n: *** Generated by MORVEX from OrCAD Netlist file ***\r\n";
}

std::string MakeSubmodelHeader(const std::string& name, const std::string& title,
                               const std::vector<std::string>& poles)
{
    return name + " :: " + title + DesignLineEnd + diagram::JoinStringsCopy(poles, ", ") + ";" + DesignLineEnd;
}

std::string MakeStatementText(const diagram::PartInstance& part)
{
    // Pins are joined by commas here and the model follows a slash: part X1 of type @AMP with pins
    // joining to A,B and model G=2 gives "X1 > @AMP A,B/G=2;".
    if (utils::StartsWithChar(part.type, '@')) {
        std::string text = part.name + " > " + part.type + " " + diagram::JoinPairSeconds(part.pins, ",");
        if (!part.model.empty() && part.model != "-")
            text += "/" + part.model;
        return text + ";";
    }
    const bool element = IsElementType(part.type);
    if (!element && !IsBlockType(part.type))
        return ";";
    std::string text = part.name + " > " + part.type + " ";
    // An element lists all its pins, as in "R1 > R A-B = 10k;". A block names only the node of its
    // last pin, so the order in which pins were added matters, and without pins that place stays
    // empty.
    if (element)
        text += diagram::JoinPairSeconds(part.pins, "-");
    else if (!part.pins.empty())
        text += part.pins.back().node;
    if (!part.model.empty())
        text += " = " + part.model;
    return text + ";";
}

}  // namespace vexdesk::edif
