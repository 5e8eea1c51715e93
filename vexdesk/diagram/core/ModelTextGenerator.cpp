#include "vexdesk/diagram/core/ModelTextGenerator.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <utility>

#include "diagram/Diagram.h"
#include "diagram/Part.h"
#include "diagram/PartInstance.h"
#include "language/MorvexParser.h"
#include "language/ParseResults.h"
#include "language/ParserNames.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"
#include "vexdesk/text/format/StatementText.h"

namespace vexdesk::modeltext {

namespace {

constexpr const char* kModelTextLineEnd = "\r\n";

std::string ModelTextUpper(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

char ModelTextUpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Names of the language ignore ASCII case: hashed through the upper-case
// letters without an upper-case copy.
std::uint64_t ModelTextNameHash(std::string_view name)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(ModelTextUpperAscii(c))) * 1099511628211ull;
    return hash;
}

// Positions in a list whose names nameAt gives, by name: one flat array of
// (hash, position) slots sized once from the count, so that filling it
// allocates nothing per name and a lookup reads one slot and one name. The
// first position inserted under a name keeps it.
template <class NameAt>
class ModelTextNameTable {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // count: how many positions at most will be inserted.
    ModelTextNameTable(std::size_t count, NameAt nameAt) : m_nameAt(std::move(nameAt))
    {
        // At most half full, so that a miss ends after a probe or two.
        std::size_t size = 16;
        int bits = 4;
        while (size < 2 * count) {
            size *= 2;
            ++bits;
        }
        m_slots.assign(size, Slot{});
        m_shift = 64 - bits;
    }

    // Whether position was added: not when its name already has one.
    bool Insert(std::size_t position)
    {
        const std::string& name = m_nameAt(position);
        const std::uint64_t hash = ModelTextNameHash(name);
        const std::uint32_t check = static_cast<std::uint32_t>(hash);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t s = Start(hash);; s = (s + 1) & mask) {
            Slot& slot = m_slots[s];
            if (slot.position == kEmptySlot) {
                slot = {check, static_cast<std::uint32_t>(position)};
                ++m_used;
                return true;
            }
            if (slot.hash == check && utils::EqualsNoCase(m_nameAt(slot.position), name))
                return false;
        }
    }

    std::size_t Find(const std::string& name) const
    {
        const std::uint64_t hash = ModelTextNameHash(name);
        const std::uint32_t check = static_cast<std::uint32_t>(hash);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t s = Start(hash);; s = (s + 1) & mask) {
            const Slot& slot = m_slots[s];
            if (slot.position == kEmptySlot)
                return npos;
            if (slot.hash == check && utils::EqualsNoCase(m_nameAt(slot.position), name))
                return slot.position;
        }
    }

    bool Empty() const { return m_used == 0; }

private:
    static constexpr std::uint32_t kEmptySlot = UINT32_MAX;
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t position = kEmptySlot;
    };

    // The high bits of a multiplicative mix: the hash's low bits alone
    // follow the last letters too closely for names numbered in sequence.
    std::size_t Start(std::uint64_t hash) const
    {
        return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    NameAt m_nameAt;
    std::vector<Slot> m_slots;
    int m_shift = 60;
    std::size_t m_used = 0;
};

bool ModelTextStartsIdentifier(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

// One step of the skip over blanks, a ':' comment and one line feed after an
// erased statement, fed one character at a time.
class TrailingBlankSkip {
public:
    // Whether the character belongs to the skipped run; after the first
    // refusal, or once a line feed was taken, the run is over.
    bool Take(char c)
    {
        if (m_done)
            return false;
        if (m_inComment) {
            if (c == '\n')
                m_done = true;
            return true;
        }
        if (c == ' ' || c == '\t' || c == '\r')
            return true;
        if (c == ':') {
            m_inComment = true;
            return true;
        }
        m_done = true;
        return c == '\n';
    }
    bool Done() const { return m_done; }

private:
    bool m_inComment = false;
    bool m_done = false;
};

// An edit of the original text by range; merged statement edits keep the
// part of a later replacement that an erase did not swallow.
struct RangeEdit {
    int from = 0;
    int to = 0;
    std::string text;
};

// The statement edits from the last to the first, each erase extended over
// what follows it in the text as it stands after the later edits. Returns
// them in text order.
std::vector<RangeEdit> ResolveStatementEdits(std::string_view original, std::vector<StatementEdit>& edits)
{
    const int length = static_cast<int>(original.size());
    // The back is the earliest edit made so far. Room for one more: the
    // insertion at the end mark joins them.
    std::vector<RangeEdit> later;
    later.reserve(edits.size() + 1);
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        const int limit = later.empty() ? length : later.back().from;
        if (it->start < 0 || it->start > it->end || it->end > limit)
            continue;
        if (!it->erase) {
            later.push_back({it->start, it->end, std::move(it->replacement)});
            continue;
        }
        RangeEdit merged{it->start, it->end, std::string()};
        TrailingBlankSkip skip;
        int position = it->end;
        while (!skip.Done()) {
            const int stop = later.empty() ? length : later.back().from;
            while (position < stop && skip.Take(original[static_cast<std::size_t>(position)]))
                ++position;
            merged.to = position;
            if (skip.Done() || position < stop || later.empty())
                break;
            // The run reaches a later edit: go on through its new text.
            RangeEdit next = std::move(later.back());
            later.pop_back();
            std::size_t taken = 0;
            while (taken < next.text.size() && skip.Take(next.text[taken]))
                ++taken;
            merged.to = next.to;
            position = next.to;
            if (taken < next.text.size()) {
                merged.text = next.text.substr(taken);
                break;
            }
        }
        later.push_back(std::move(merged));
    }
    std::reverse(later.begin(), later.end());
    return later;
}

}  // namespace

bool IsPartStatementKind(const CSystemInfo& info, const SymbolRef& ref)
{
    return CheckSymbolReferenceKind(info, ref) || ref.kind == skDelayBlock || ref.kind == skSampleHold;
}

std::string AssembleEditedText(std::string_view original, TextEditPlan plan, int* positionAfterInsert)
{
    const int length = static_cast<int>(original.size());
    std::vector<RangeEdit> edits;
    edits.reserve(2);
    if (plan.titleStart >= 0)
        edits.push_back({plan.titleStart, plan.titleEnd, plan.titleText});
    else
        edits.push_back({plan.titleInsertPosition, plan.titleInsertPosition, plan.titleText});
    if (plan.poleStart >= 0)
        edits.push_back({plan.poleStart, plan.poleEnd, plan.poleText});
    std::vector<RangeEdit> statements = ResolveStatementEdits(original, plan.statements);

    // The end mark moves with every edit before it; one that ends at the
    // mark, or takes it in, leaves it just after its new text.
    const int insertAt = std::clamp(plan.insertPosition, 0, length);
    std::size_t carrier = statements.size();
    for (std::size_t i = 0; i < statements.size(); ++i)
        if (statements[i].from < insertAt && insertAt <= statements[i].to)
            carrier = i;
    if (carrier < statements.size()) {
        statements[carrier].text += plan.insertText;
    } else {
        const auto at = std::find_if(statements.begin(), statements.end(),
                                     [insertAt](const RangeEdit& edit) { return edit.from > insertAt; });
        carrier = static_cast<std::size_t>(at - statements.begin());
        statements.insert(at, RangeEdit{insertAt, insertAt, plan.insertText});
    }

    // Sized once: growing a text of many megabytes copies it into fresh
    // pages every time.
    std::size_t newText = 0;
    for (const RangeEdit& edit : edits)
        newText += edit.text.size();
    for (const RangeEdit& edit : statements)
        newText += edit.text.size();
    std::string out;
    out.reserve(original.size() + newText);
    int cursor = 0;
    const auto apply = [&](const RangeEdit& edit) {
        // A range out of order or outside the text is not the parse of this
        // text: it is left alone.
        if (edit.from < cursor || edit.to < edit.from || edit.to > length)
            return;
        out.append(original.substr(static_cast<std::size_t>(cursor), static_cast<std::size_t>(edit.from - cursor)));
        out += edit.text;
        cursor = edit.to;
    };
    for (const RangeEdit& edit : edits)
        apply(edit);
    int afterInsert = -1;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        apply(statements[i]);
        if (i == carrier)
            afterInsert = static_cast<int>(out.size());
    }
    out.append(original.substr(static_cast<std::size_t>(cursor)));
    if (positionAfterInsert)
        *positionAfterInsert = afterInsert;
    return out;
}

void LinkStatementDependencies(std::vector<StatementRecord>& records)
{
    ModelTextNameTable byName(records.size(),
                              [&records](std::size_t i) -> const std::string& { return records[i].name; });
    // From the last: a name of two records means the later one.
    for (std::size_t i = records.size(); i-- > 0;)
        byName.Insert(i);

    // The names of one value, reused from record to record so that reading
    // them allocates only for the longest names seen.
    std::vector<std::string> names;
    std::size_t nameCount = 0;
    const utils::TextLess less;
    for (StatementRecord& record : records) {
        record.dependencies.clear();
        const std::size_t valueStart = record.statement.find(record.submodel ? '/' : '=');
        if (valueStart == std::string::npos)
            continue;
        nameCount = 0;
        const char* cursor = record.statement.c_str() + valueStart + 1;
        for (;;) {
            while (*cursor && !ModelTextStartsIdentifier(*cursor))
                ++cursor;
            if (!*cursor)
                break;
            if (nameCount == names.size())
                names.emplace_back();
            if (diagram::ReadDottedIdentifier(names[nameCount], cursor))
                ++nameCount;
        }
        // In name order ignoring case, each name once.
        std::sort(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(nameCount), less);
        for (std::size_t i = 0; i < nameCount; ++i) {
            if (i > 0 && !less(names[i - 1], names[i]))
                continue;
            const std::size_t found = byName.Find(names[i]);
            if (found != byName.npos)
                record.dependencies.push_back(found);
        }
    }
}

std::vector<std::size_t> SortStatementsByDependency(const std::vector<StatementRecord>& records, bool* noCycle)
{
    const std::size_t count = records.size();
    std::vector<unsigned char> state(count, 0);
    std::vector<std::size_t> cursor(count, 0);
    std::vector<std::size_t> order;
    order.reserve(count);
    std::vector<std::size_t> stack;
    bool cycle = false;
    for (std::size_t first = 0; first < count; ++first) {
        if (state[first] != 0)
            continue;
        stack.push_back(first);
        while (!stack.empty()) {
            const std::size_t top = stack.back();
            const std::vector<std::size_t>& dependencies = records[top].dependencies;
            if (cursor[top] == dependencies.size()) {
                state[top] = 2;
                order.push_back(top);
                stack.pop_back();
                continue;
            }
            state[top] = 1;
            const std::size_t next = dependencies[cursor[top]++];
            if (next >= count)
                continue;
            if (state[next] == 0)
                stack.push_back(next);
            else if (state[next] == 1)
                cycle = true;
        }
    }
    if (noCycle)
        *noCycle = !cycle;
    return order;
}

void WriteTextHeader(utils::CTextFile& text, bool withEndLine, const std::string& name, const std::string& title,
                     const std::string& poles)
{
    text.Clear();
    std::string head;
    if (!name.empty()) {
        if (!title.empty())
            head += ":: " + title + kModelTextLineEnd;
        head += ModelTextUpper(name) + kModelTextLineEnd;
        head += poles.empty() ? std::string("X;") + kModelTextLineEnd : poles;
        if (withEndLine)
            head += std::string("EO@;") + kModelTextLineEnd;
    } else {
        head += "*: " + title + kModelTextLineEnd + "*SYSTEM;" + kModelTextLineEnd;
        if (withEndLine)
            head += std::string("*END;") + kModelTextLineEnd;
    }
    text.Append(head);
}

namespace {

using PartPairing = std::unordered_map<const diagram::CDPart*, const diagram::CDPart*>;

const std::string& PinNodeName(const diagram::CDPart& part, int pin)
{
    static const std::string unconnected;
    const diagram::CDNode* node = part.GetPins()[static_cast<std::size_t>(pin)].GetNode();
    return node ? node->GetName() : unconnected;
}

diagram::CDNode* PinNode(const diagram::CDPart& part, int pin)
{
    return part.GetPins()[static_cast<std::size_t>(pin)].GetNode();
}

// Parts the existing text writes in series with another ("R2 -R1") are
// paired with that neighbour when the diagram still draws them so; the
// neighbour's shared node then takes the part's node name.
PartPairing PairSeriesParts(diagram::CDDiagram& diagram, const std::string& documentPath, CSystemInfo& info)
{
    // Only a name the text writes in series can pair: the others need no
    // lookup, and a text without any needs no map of the nodes.
    const auto& elements = info.elements;
    const auto writtenInSeries = [&elements](std::size_t i) { return elements[i] && elements[i]->inSeries; };
    std::size_t seriesCount = 0;
    for (std::size_t i = 0; i < elements.size(); ++i)
        seriesCount += writtenInSeries(i) ? 1 : 0;
    ModelTextNameTable inSeries(seriesCount,
                                [&elements](std::size_t i) -> const std::string& { return elements[i]->name; });
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (writtenInSeries(i))
            inSeries.Insert(i);

    diagram::NodePartMap partsAtNode;
    for (diagram::CDPart& part : diagram.GetParts()) {
        if (!part.HasType())
            continue;
        part.BindSubmodelPoles(documentPath);
        if (inSeries.Empty())
            continue;
        for (const diagram::CDPin& pin : part.GetPins())
            if (pin.GetNode())
                partsAtNode[pin.GetNode()->GetName()].push_back(&part);
    }

    PartPairing pairing;
    if (inSeries.Empty())
        return pairing;
    for (diagram::CDPart& part : diagram.GetParts()) {
        if (!part.HasType() || inSeries.Find(part.GetName()) == inSeries.npos)
            continue;
        const SymbolRef ref = info.ResolveVariable(part.GetName(), INT_MAX, TextPosition(), nullptr);
        if (ref.kind != skElement)
            continue;
        const ElementRecord* element = info.GetElement(ref);
        if (!element || !IsClassZElementType(element->type))
            continue;
        const SymbolRef& series = element->seriesElement.ref;
        if (series.kind == skNone || series.kind == skAmbiguous)
            continue;
        const std::string neighbourName = info.GetSymbolName(series, false, "?");
        const diagram::CDPart* neighbour = part.FindSeriesNeighbour(neighbourName, &partsAtNode);
        if (!neighbour || part.GetPinCount() != 2 || neighbour->GetPinCount() != 2)
            continue;
        if (!PinNode(part, 0) || !PinNode(part, 1) || !PinNode(*neighbour, 0) || !PinNode(*neighbour, 1))
            continue;
        if (utils::EqualsNoCase(PinNodeName(part, 0), PinNodeName(*neighbour, 0)) ||
            utils::EqualsNoCase(PinNodeName(part, 1), PinNodeName(*neighbour, 1)))
            continue;
        pairing[&part] = neighbour;
        if (utils::DiffersNoCase(PinNodeName(part, 0), PinNodeName(*neighbour, 1)))
            PinNode(*neighbour, 0)->SetName(PinNodeName(part, 0));
        else
            PinNode(*neighbour, 1)->SetName(PinNodeName(part, 1));
    }
    return pairing;
}

std::string MakePoleList(const diagram::CDDiagram& diagram, const CSystemInfo& info)
{
    const char terminator = info.formalParameters.empty() ? ';' : '/';
    std::vector<const diagram::CDNodeLabel*> ports;
    for (const diagram::CDNodeLabel& label : diagram.GetLabels())
        if (label.IsPort())
            ports.push_back(&label);
    if (ports.empty())
        return std::string("X") + terminator + kModelTextLineEnd;
    // Pole comments by name: a lookup per port would cost the square of a
    // long pole list.
    const auto& pins = info.pins;
    ModelTextNameTable poles(pins.size(), [&pins](std::size_t i) -> const std::string& { return pins[i]->name; });
    // The first pole of a name gives its comment.
    for (std::size_t i = 0; i < pins.size(); ++i)
        if (pins[i])
            poles.Insert(i);
    std::string list;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const std::string name = ports[i]->GetName();
        list += name;
        list += i + 1 < ports.size() ? ',' : terminator;
        const std::size_t pole = poles.Find(name);
        if (pole != poles.npos && !pins[pole]->comment.empty())
            list += " :: " + pins[pole]->comment;
        list += kModelTextLineEnd;
    }
    return list;
}

// Where the pole list ends: after its last name, the terminator, and the
// comment and line end that follow it, so the new list's own line ends
// take their place.
int PoleListEnd(std::string_view text, int end)
{
    const int length = static_cast<int>(text.size());
    int position = std::clamp(end, 0, length);
    while (position < length && (text[static_cast<std::size_t>(position)] == ' ' ||
                                 text[static_cast<std::size_t>(position)] == '\t'))
        ++position;
    if (position < length && (text[static_cast<std::size_t>(position)] == ';' ||
                              text[static_cast<std::size_t>(position)] == '/'))
        ++position;
    TrailingBlankSkip skip;
    while (position < length && skip.Take(text[static_cast<std::size_t>(position)]))
        ++position;
    return position;
}

std::string DiagramBaseName(const std::string& documentPath)
{
    return std::filesystem::path(documentPath).stem().string();
}

TextEditPlan PlanInPlaceUpdate(const std::vector<StatementRecord>& records, const std::vector<std::size_t>& order,
                               const std::string& poles, const std::string& titleLine, bool submodel,
                               std::string_view original, const CSystemInfo& info)
{
    TextEditPlan plan;
    plan.insertPosition = info.bodyPosition.to;
    plan.statements.reserve(info.declarationOrder.size());

    // The position in the sorted order that owns each name: the later one.
    ModelTextNameTable owner(order.size(),
                             [&](std::size_t i) -> const std::string& { return records[order[i]].name; });
    for (std::size_t i = order.size(); i-- > 0;)
        owner.Insert(i);
    std::vector<bool> placed(order.size(), false);

    for (auto it = info.declarationOrder.rbegin(); it != info.declarationOrder.rend(); ++it) {
        const SymbolRef& ref = *it;
        // Equations are no part's: they stay as written.
        if (!IsPartStatementKind(info, ref))
            continue;
        const TextPosition position = info.GetItemPosition(ref);
        if (!position.IsValid())
            continue;
        const std::size_t found = owner.Find(info.GetLocalItemName(ref));
        if (found == owner.npos) {
            plan.statements.push_back({position.from, position.to, true, std::string()});
            continue;
        }
        if (placed[found])
            continue;
        placed[found] = true;
        plan.statements.push_back(
            {position.from, position.to, false, WrapStatementText(records[order[found]].statement, position.column)});
    }
    std::reverse(plan.statements.begin(), plan.statements.end());

    for (std::size_t i = 0; i < order.size(); ++i)
        if (!placed[i])
            plan.insertText += WrapStatementText(records[order[i]].statement, 0) + kModelTextLineEnd;

    if (info.pinListPosition.IsValid()) {
        plan.poleStart = info.pinListPosition.from;
        plan.poleEnd = PoleListEnd(original, info.pinListPosition.to);
        plan.poleText = poles;
    }
    if (info.documentation.IsValid()) {
        plan.titleStart = info.documentation.from;
        plan.titleEnd = info.documentation.to;
        plan.titleText = titleLine;
    } else {
        plan.titleInsertPosition = submodel && info.namePosition.IsValid() ? info.namePosition.from : 0;
        plan.titleText = titleLine + kModelTextLineEnd;
    }
    return plan;
}

}  // namespace

namespace {

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// The old text from the line of its first section after "*SYSTEM" on (an
// analysis such as "*TR;", or "*END;"), found line by line since the text
// may not parse; empty when there is none.
std::string SectionsAfterSystem(std::string_view text)
{
    bool system = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(start, end - start);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos && line[first] == '*' && first + 1 < line.size() &&
            IsNameStart(line[first + 1])) {
            std::string word;
            for (std::size_t i = first + 1; i < line.size() && IsNameStart(line[i]); ++i)
                word += static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
            if (system && word != "SYSTEM")
                return std::string(text.substr(start));
            system = system || word == "SYSTEM";
        }
        start = end;
    }
    return {};
}

}  // namespace

std::vector<std::string> InvalidPartNames(const diagram::CDDiagram& diagram)
{
    std::vector<std::string> names;
    for (const diagram::CDPart& part : diagram.GetParts()) {
        if (!part.HasType() || part.IsReference())
            continue;
        const std::string name = part.GetName();
        if (name.ends_with(diagram::NamePlaceholder))
            continue;
        const bool valid = !name.empty() && IsNameStart(name[0]) &&
                           std::all_of(name.begin(), name.end(), [](char c) {
                               return IsNameStart(c) || (c >= '0' && c <= '9');
                           });
        if (!valid && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

std::vector<std::string> LeftOutParts(const diagram::CDDiagram& diagram)
{
    std::vector<std::string> parts;
    for (const diagram::CDPart& part : diagram.GetParts()) {
        if (!part.HasType() || !part.WriteModelText(nullptr).empty())
            continue;
        const diagram::CDSymbol& symbol = part.GetSymbol();
        std::string why = symbol.IsPlaceholder()              ? symbol.GetValidationMessage()
                          : !part.GetBindingMessage().empty() ? part.GetBindingMessage()
                          : part.HasError()                     ? "its name is used more than once"
                                                                : "it writes no statement";
        parts.push_back(part.GetName() + ": " + why);
    }
    return parts;
}

std::vector<std::string> NamingConflicts(const diagram::CDDiagram& diagram)
{
    std::vector<std::string> conflicts;
    for (const diagram::CDNodeLabel& label : diagram.GetLabels()) {
        const std::string name = label.GetName();
        const diagram::CDNode* node = const_cast<diagram::CDNodeLabel&>(label).GetPinConnection(0);
        if (name.empty() || !node || node->GetName().empty() || !utils::DiffersNoCase(node->GetName(), name))
            continue;
        conflicts.push_back(std::string(label.IsPort() ? "port '" : "label '") + name + "' on net '" +
                            node->GetName() + "'");
    }
    return conflicts;
}

namespace {

// Calls visit(part, symbol pin, node or null) for each pin of each part that
// writes a statement (not a reference), in part and pin order.
template <class Visit>
void ForEachStatementPin(const diagram::CDDiagram& diagram, Visit visit)
{
    for (const diagram::CDPart& part : diagram.GetParts()) {
        if (!part.HasType() || part.IsReference())
            continue;
        const std::vector<diagram::CDSymbolPin>& symbolPins = part.GetSymbol().GetPins();
        const std::vector<diagram::CDPin>& partPins = part.GetPins();
        for (std::size_t pin = 0; pin < partPins.size() && pin < symbolPins.size(); ++pin)
            visit(part, symbolPins[pin], partPins[pin].GetNode());
    }
}

}  // namespace

std::vector<std::string> UnconnectedPins(const diagram::CDDiagram& diagram)
{
    // Pins by net name: a pin is connected when another pin of any part
    // (a ground's included) is on a net of its name, or a label names its
    // net, which the text may then reach.
    std::unordered_map<std::string, int> pinsOnNet;
    for (const diagram::CDNodeLabel& label : diagram.GetLabels())
        pinsOnNet[utils::ToUpper(label.GetName())] += 2;
    for (const diagram::CDPart& part : diagram.GetParts())
        for (const diagram::CDPin& pin : part.GetPins())
            if (pin.GetNode() && !pin.GetNode()->GetName().empty())
                ++pinsOnNet[utils::ToUpper(pin.GetNode()->GetName())];
    std::vector<std::string> pins;
    ForEachStatementPin(diagram, [&](const diagram::CDPart& part, const diagram::CDSymbolPin& symbolPin,
                                     const diagram::CDNode* node) {
        const bool alone = !node || (node->GetName().empty() ? node->GetEnds().size() < 2
                                                             : pinsOnNet[utils::ToUpper(node->GetName())] < 2);
        if (alone)
            pins.push_back("pin " + symbolPin.name + " of " + part.GetName());
    });
    return pins;
}

namespace {

// The pins on each node the connectivity numbered, by number: "pin b of R1,
// pin a of C1". A node a label named is the drawing's own and left out.
std::map<long long, std::string> NumberedNodePins(const diagram::CDDiagram& diagram)
{
    std::map<long long, std::string> pins;
    ForEachStatementPin(diagram, [&pins](const diagram::CDPart& part, const diagram::CDSymbolPin& symbolPin,
                                         const diagram::CDNode* node) {
        const std::string& name = node ? node->GetName() : std::string();
        if (name.empty() || name.size() > 9 || name == "0" ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return;
        std::string& list = pins[std::stoll(name)];
        list += (list.empty() ? "" : ", ") + std::string("pin ") + symbolPin.name + " of " + part.GetName();
    });
    return pins;
}

}  // namespace

std::string NumberedNodeLegend(const diagram::CDDiagram& diagram)
{
    std::string legend;
    for (const auto& [number, list] : NumberedNodePins(diagram))
        legend += ": node " + std::to_string(number) + " - " + list + kModelTextLineEnd;
    return legend;
}

void DescribeNumberedNodes(const diagram::CDDiagram& diagram, CSystemInfo& system)
{
    for (const auto& [number, list] : NumberedNodePins(diagram)) {
        const SymbolRef ref = system.ResolveVariable("V." + std::to_string(number), CMorvexParser::AllVisible,
                                                     TextPosition(), nullptr);
        if (ref.kind != skNode || ref.instance != 0)
            continue;
        auto* description = new ItemDescription;
        description->ref = ref;
        description->text = list;
        system.itemDescriptions.push_back(description);
    }
}

void GenerateModelText(diagram::CDDiagram& diagram, diagram::Selection* selection, const std::string& documentPath,
                       utils::CTextFile& text, CSystemInfo* info)
{
    const bool submodel = diagram.IsSubmodel();
    diagram.NumberPlaceholderNames();
    diagram.BuildConnectivity(selection);

    CSystemInfo empty("#main");
    CSystemInfo& parsed = info ? *info : empty;
    const PartPairing pairing = PairSeriesParts(diagram, documentPath, parsed);

    std::vector<StatementRecord> records;
    records.reserve(diagram.GetParts().size());
    for (const diagram::CDPart& part : diagram.GetParts()) {
        if (!part.HasType())
            continue;
        const auto partner = pairing.find(&part);
        std::string statement = part.WriteModelText(partner == pairing.end() ? nullptr : partner->second);
        if (!statement.empty())
            records.push_back({std::move(statement), part.GetName(), {}, part.IsSubmodel()});
    }
    LinkStatementDependencies(records);
    const std::vector<std::size_t> order = SortStatementsByDependency(records, nullptr);

    const std::string poles = submodel ? MakePoleList(diagram, parsed) : std::string();
    const std::string& title = diagram.GetTitle();

    if (info && !info->HasFatalErrors() && text.IsValid()) {
        const std::string titleLine = (submodel ? ":: " : "*: ") + title;
        const std::string_view original(text.GetData(), static_cast<std::size_t>(text.GetLength()));
        TextEditPlan plan = PlanInPlaceUpdate(records, order, poles, titleLine, submodel, original, *info);
        int endMark = 0;
        const std::string updated = AssembleEditedText(original, std::move(plan), &endMark);
        text.Clear();
        text.Append(updated);
        text.SetMark(0, endMark, utils::CTextFile::MarkFollowsInsertion);
        return;
    }

    // What the user wrote after the statements is no part of the drawing.
    const std::string sections =
        submodel || !text.IsValid()
            ? std::string()
            : SectionsAfterSystem(std::string_view(text.GetData(), static_cast<std::size_t>(text.GetLength())));
    WriteTextHeader(text, false, submodel ? DiagramBaseName(documentPath) : std::string(), title, poles);
    std::string body;
    for (const std::size_t index : order)
        body += WrapStatementText(records[index].statement, 0) + kModelTextLineEnd;
    body += sections.empty() ? std::string(submodel ? "EO@;" : "*END;") + kModelTextLineEnd : sections;
    text.Append(body);
}

}  // namespace vexdesk::modeltext
