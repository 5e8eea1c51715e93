// Random diagrams merged into random texts: the generator against a plain
// reference built from ordered maps of names, one lookup structure per step
// as simple as it gets, over the same public steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "GeneratorTestSupport.h"
#include "diagram/Part.h"
#include "diagram/PartInstance.h"
#include "language/ParserNames.h"
#include "vexdesk/text/format/StatementText.h"

namespace {

using namespace generator_test;
namespace mt = vexdesk::modeltext;

using RandomNameMap = std::map<std::string, std::size_t, utils::TextLess>;
// The generator writes CR LF, so the reference ends its lines the same way; otherwise the exact
// comparison would fail on line breaks alone.
const char* const kRandomLineEnd = "\r\n";

// Fills each record's dependencies with the indices of the records its value names. These are
// positions in the vector, so the records must not be reordered or filtered afterwards.
void ReferenceLink(std::vector<mt::StatementRecord>& records)
{
    RandomNameMap byName;
    // Assignment lets the later of two records with equal names win, so a reference to that name
    // leads to the last one.
    for (std::size_t i = 0; i < records.size(); ++i)
        byName[records[i].name] = i;
    for (mt::StatementRecord& record : records) {
        record.dependencies.clear();
        // Only the text behind the first '=' counts, or behind '/' for a submodel: in "R1 a-b =
        // 2*I.C1;" the name R1 and the nodes are not read as references. Without that sign the
        // record has no dependencies.
        const std::size_t valueStart = record.statement.find(record.submodel ? '/' : '=');
        if (valueStart == std::string::npos)
            continue;
        // The set drops repeats and fixes the order: "V.RL-V.rl" yields one dependency, and
        // dependencies are stored in name order, not in order of appearance.
        std::set<std::string, utils::TextLess> names;
        std::string identifier;
        const char* cursor = record.statement.c_str() + valueStart + 1;
        for (;;) {
            while (*cursor && !(std::isalpha(static_cast<unsigned char>(*cursor)) || *cursor == '_'))
                ++cursor;
            if (!*cursor)
                break;
            // Reads a whole dotted reference, so that I.R_LOAD counts as R_LOAD and C1.X as C1.
            // The loop relies on the call moving the cursor on, as nothing else here steps past
            // the letter it stands on.
            if (diagram::ReadDottedIdentifier(identifier, cursor))
                names.insert(identifier);
        }
        for (const std::string& name : names) {
            // Names that belong to no record, such as sin, are passed over. A record may depend on
            // itself: C1 with the value "V.c1+1" gets its own index.
            const auto found = byName.find(name);
            if (found != byName.end())
                record.dependencies.push_back(found->second);
        }
    }
}

// Finds the parts to be written in series with a neighbour, as the text had them, and maps each to
// that neighbour. It also renames nodes of the drawing, so the connectivity must exist before it
// runs and the statements must be written after it.
std::map<const diagram::CDPart*, const diagram::CDPart*> ReferencePairing(diagram::CDDiagram& drawing,
                                                                          const std::string& path, CSystemInfo& info)
{
    std::set<std::string, utils::TextLess> inSeries;
    for (const ElementRecord* element : info.elements)
        if (element && element->inSeries)
            inSeries.insert(element->name);
    // Filled completely before the first pairing, under the node names of that moment; the renames
    // below do not update it. A part with both pins on one node is entered twice.
    diagram::NodePartMap partsAtNode;
    for (diagram::CDPart& part : drawing.GetParts()) {
        if (!part.HasType())
            continue;
        part.BindSubmodelPoles(path);
        for (const diagram::CDPin& pin : part.GetPins())
            if (pin.GetNode())
                partsAtNode[pin.GetNode()->GetName()].push_back(&part);
    }
    const auto node = [](const diagram::CDPart& part, int pin) { return part.GetPins()[pin].GetNode(); };
    std::map<const diagram::CDPart*, const diagram::CDPart*> pairing;
    for (diagram::CDPart& part : drawing.GetParts()) {
        if (!part.HasType() || !inSeries.count(part.GetName()))
            continue;
        // The set only tells that some element of this name was in series. The element the name
        // resolves to decides, since the text may declare a name more than once.
        const SymbolRef ref = info.ResolveVariable(part.GetName(), INT_MAX, TextPosition(), nullptr);
        const ElementRecord* element = ref.kind == skElement ? info.GetElement(ref) : nullptr;
        if (!element || !IsClassZElementType(element->type))
            continue;
        const SymbolRef& series = element->seriesElement.ref;
        if (series.kind == skNone || series.kind == skAmbiguous)
            continue;
        const diagram::CDPart* other = part.FindSeriesNeighbour(info.GetSymbolName(series, false, "?"), &partsAtNode);
        // Both parts need exactly two pins, because the code below reads pins 0 and 1 of each.
        if (!other || part.GetPinCount() != 2 || other->GetPinCount() != 2)
            continue;
        if (!node(part, 0) || !node(part, 1) || !node(*other, 0) || !node(*other, 1))
            continue;
        const std::string& a0 = node(part, 0)->GetName();
        const std::string& a1 = node(part, 1)->GetName();
        // In a chain the second pin of one part meets the first pin of the other. Parts sharing a
        // node at the same end, such as a-b and a-c, do not form one and stay unpaired.
        if (utils::EqualsNoCase(a0, node(*other, 0)->GetName()) || utils::EqualsNoCase(a1, node(*other, 1)->GetName()))
            continue;
        pairing[&part] = other;
        // The partner ends up spanning the whole chain. With R1 on a-n and R2 on n-b, R2 pairs
        // with R1 and node n is renamed b, so R1 is written a-b. With R2 on a-n and R1 on n-b, n
        // becomes a and R1 is again a-b. Later parts in the loop see the new names.
        if (utils::DiffersNoCase(a0, node(*other, 1)->GetName()))
            node(*other, 0)->SetName(a0);
        else
            node(*other, 1)->SetName(a1);
    }
    return pairing;
}

std::string ReferencePoles(const diagram::CDDiagram& drawing, const CSystemInfo& info)
{
    // With formal parameters the list ends in '/', as the parameters follow it; otherwise ';'
    // closes it.
    const char terminator = info.formalParameters.empty() ? ';' : '/';
    std::vector<std::string> ports;
    for (const diagram::CDNodeLabel& label : drawing.GetLabels())
        if (label.IsPort())
            ports.push_back(label.GetName());
    // A submodel without ports still needs a pole in its header, so X stands in.
    if (ports.empty())
        return std::string("X") + terminator + kRandomLineEnd;
    std::map<std::string, const CommentedNodeRecord*, utils::TextLess> comments;
    for (const CommentedNodeRecord* pin : info.pins)
        if (pin)
            comments.emplace(pin->name, pin);  // the first of a name
    std::string list;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // The separator comes before the comment because a comment runs to the end of its line and
        // would swallow it: "IN, :: input".
        list += ports[i];
        list += i + 1 < ports.size() ? ',' : terminator;
        const auto found = comments.find(ports[i]);
        if (found != comments.end() && !found->second->comment.empty())
            list += " :: " + found->second->comment;
        list += kRandomLineEnd;
    }
    return list;
}

// Returns where the replaced pole list ends. ReferencePoles closes its last line itself, so the
// old terminator, comment and line break must go too. With end just behind GND in "GND; ::
// ground", the result is the start of the next line.
int ReferencePoleListEnd(const std::string& text, int end)
{
    const int length = static_cast<int>(text.size());
    // Clamping keeps a position outside the text, such as a negative one, from being used as an
    // index.
    int p = std::clamp(end, 0, length);
    while (p < length && (text[p] == ' ' || text[p] == '\t'))
        ++p;
    if (p < length && (text[p] == ';' || text[p] == '/'))
        ++p;
    bool comment = false;
    while (p < length) {
        const char c = text[p];
        if (comment) {
            ++p;
            if (c == '\n')
                break;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++p;
        } else if (c == ':') {
            comment = true;
            ++p;
        } else {
            // A line break is taken along, but other text on the line is kept: in "X / K = 1;" the
            // scan stops at K, which gives "X/" with "K = 1;" on the next line.
            p += c == '\n' ? 1 : 0;
            break;
        }
    }
    return p;
}

// Builds the text GenerateFrom is expected to give, either afresh or as edits to the existing
// text. Both ways share the sorted statements and the pole list.
std::string ReferenceGenerate(const std::string& lines, const std::string& existing, bool submodel,
                              const std::string& diagramName)
{
    const std::string path = DiagramPath(diagramName);
    ParsedText parsed(existing, submodel);
    CSystemInfo& info = *parsed.System();
    diagram::CDDiagram drawing;
    diagram::CFileLibrarySymbols libraries;
    drawing.Read(lines, path, libraries, nullptr);
    drawing.NumberPlaceholderNames();
    drawing.BuildConnectivity(nullptr);
    // Must come before the statements are written, since they show the node names that pairing
    // changes.
    const auto pairing = ReferencePairing(drawing, path, info);

    std::vector<mt::StatementRecord> records;
    for (const diagram::CDPart& part : drawing.GetParts()) {
        const auto partner = pairing.find(&part);
        // Parts without a type or with an empty statement get no record, so a record's index is
        // not the index of its part.
        const std::string statement =
            part.HasType() ? part.WriteModelText(partner == pairing.end() ? nullptr : partner->second) : "";
        if (!statement.empty())
            records.push_back({statement, part.GetName(), {}, part.IsSubmodel()});
    }
    ReferenceLink(records);
    const std::vector<std::size_t> order = mt::SortStatementsByDependency(records, nullptr);
    const std::string poles = submodel ? ReferencePoles(drawing, info) : std::string();
    const std::string& title = drawing.GetTitle();

    // A fatal parse discards the old text, yet the pole comments it yielded are already in poles
    // and survive.
    if (info.HasFatalErrors() || existing.empty()) {
        utils::CTextFile text;
        const std::string name = submodel ? std::filesystem::path(path).stem().string() : std::string();
        mt::WriteTextHeader(text, false, name, title, poles);
        std::string out(text.GetData(), static_cast<std::size_t>(text.GetLength()));
        for (const std::size_t index : order)
            out += vexdesk::WrapStatementText(records[index].statement, 0) + kRandomLineEnd;
        return out + (submodel ? "EO@;" : "*END;") + kRandomLineEnd;
    }

    mt::TextEditPlan plan;
    // Statements for parts the text does not declare yet go to the end of the body.
    plan.insertPosition = info.bodyPosition.to;
    RandomNameMap owner;
    // Maps a name to its position in the sorted order, not to its record index. If two records
    // share a name, only the later position is found here; the earlier one is never marked as
    // written and is appended.
    for (std::size_t i = 0; i < order.size(); ++i)
        owner[records[order[i]].name] = i;
    // Each part's statement replaces the last declaration of its name; the
    // other declarations go, the statements without one are appended.
    const auto wrapped = [&](std::size_t position, int column) {
        return vexdesk::WrapStatementText(records[order[position]].statement, column);
    };
    std::set<std::size_t> written;
    const auto& declared = info.declarationOrder;
    // Runs backwards so that the last declaration of a name is met first and claims the statement.
    // An earlier one then fails the insert below and gets no edit: with "R1 in-out = 5;" before
    // "r1 in-out = 7;", the first stays as it is and the second is replaced.
    for (std::size_t k = declared.size(); k-- > 0;) {
        const TextPosition at = CheckSymbolReferenceKind(info, declared[k]) ? info.GetItemPosition(declared[k])
                                                                             : TextPosition();
        if (!at.IsValid())
            continue;
        const auto owned = owner.find(info.GetLocalItemName(declared[k]));
        const bool erase = owned == owner.end();
        if (erase || written.insert(owned->second).second)
            plan.statements.insert(plan.statements.begin(),
                                   mt::StatementEdit{at.from, at.to, erase, erase ? "" : wrapped(owned->second, at.column)});
    }
    for (std::size_t i = 0; i < order.size(); ++i)
        plan.insertText += written.count(i) ? "" : wrapped(i, 0) + kRandomLineEnd;
    const TextPosition& poleList = info.pinListPosition;
    if (poleList.IsValid())
        std::tie(plan.poleStart, plan.poleEnd, plan.poleText) =
            std::make_tuple(poleList.from, ReferencePoleListEnd(existing, poleList.to), poles);
    // The title replaces the documentation, or goes before a submodel's name
    // or the whole text.
    const std::string titleLine = std::string(submodel ? ":: " : "*: ") + title;
    const bool documented = info.documentation.IsValid();
    plan.titleStart = documented ? info.documentation.from : -1;
    plan.titleEnd = documented ? info.documentation.to : -1;
    // A replaced title leaves the old line break in place; an inserted one has to bring its own.
    plan.titleText = documented ? titleLine : titleLine + kRandomLineEnd;
    if (!documented && submodel && info.namePosition.IsValid())
        plan.titleInsertPosition = info.namePosition.from;
    return mt::AssembleEditedText(existing, std::move(plan), nullptr);
}

// Names that collide ignoring case, share prefixes and differ by an
// underscore, so that lookups meet equal hashes' neighbours and near misses.
const char* const kRandomNames[] = {"R1", "r1", "R10", "R_1", "C1", "c1", "RL", "rl", "Rl_a", "E1", "C_2", "R2"};
// Node "0" is ground, which a statement leaves out: a part from a to 0 is written "C1 a = 1u;".
const char* const kRandomNodes[] = {"a", "A", "b", "out", "OUT", "0", "in"};
// The values refer to names in another case, through a prefix, before a dot, or not at all, and
// can form cycles.
const char* const kRandomValues[] = {"1k", "2*I.R1", "V.c1+1", "I.R_1*sin(1)", "C_2.X+R10", "r2", "2u", "V.RL-V.rl"};
const char* const kRandomKinds[] = {"Resistor", "Capacitor", "Source"};

template <class List>
const char* RandomPick(std::mt19937& random, const List& list)
{
    // The upper bound is inclusive, hence the minus one; the list must not be empty.
    return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(random)];
}

// Parts in rows, each between two labels (ports for a submodel).
std::string RandomDiagram(std::mt19937& random, bool submodel)
{
    std::string lines = "title \"T" + std::to_string(random() % 100) + "\"\n";
    if (submodel)
        lines += "model\n";
    const int parts = 1 + static_cast<int>(random() % 9);
    std::string previous;
    for (int i = 0; i < parts; ++i) {
        // Rows lie 400 apart, so parts of different rows meet only through equal label names.
        const std::string y = std::to_string(i * 400);
        const char* label = submodel && random() % 2 ? "port" : "label";
        lines += std::string("part \"gen\" ") + RandomPick(random, kRandomKinds) + " 0 " + y + " 0 \"" +
                 RandomPick(random, kRandomNames) + "\" 1 0 -120 \"" + RandomPick(random, kRandomValues) +
                 "\" 1 0 100\n";
        // Often a chain, so that a text's series forms can pair.
        const std::string left = i > 0 && random() % 2 ? previous : RandomPick(random, kRandomNodes);
        // The next part may start at the node where this one ends: part 0 from a to n0, then part
        // 1 from n0 to b.
        previous = "n" + std::to_string(i);
        const std::string right = random() % 2 ? previous : RandomPick(random, kRandomNodes);
        previous = right;
        lines += std::string(label) + " -200 " + y + " 0 \"" + left + "\" 1 0 -160\n";
        lines += std::string(label) + " 200 " + y + " 0 \"" + right + "\" 1 0 -160\n";
    }
    return lines;
}

// The fresh text of another random diagram with lines dropped, repeated
// with another case, commented, and with pole comments, equations and
// series forms mixed in.
std::string RandomExisting(std::mt19937& random, bool submodel)
{
    // About one text in eight is empty and exercises the fresh path.
    if (random() % 8 == 0)
        return "";
    const std::string fresh = GenerateFrom(RandomDiagram(random, submodel), "", submodel, "sub.dia");
    std::vector<std::string> lines;
    // Each piece keeps its line break. The text has to end in one: otherwise end would be npos,
    // from would wrap to 0 and the loop would start over.
    for (std::size_t from = 0; from < fresh.size();) {
        const std::size_t end = fresh.find('\n', from);
        lines.push_back(fresh.substr(from, end - from + 1));
        from = end + 1;
    }
    std::string text;
    bool header = submodel;
    std::string previousName;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        // The last line is the end line and is never altered, so the text stays closed.
        const bool statement = i + 1 < lines.size() && line.find('=') != std::string::npos;
        header = header && !statement && line.find("EO@") == std::string::npos;
        // Pole comments, of which the first of a name is kept.
        if (header && i > 0 && line.size() > 2 && line[0] != ':' && random() % 2)
            line.insert(line.size() - 2, " :: p" + std::to_string(i));
        // Skipped before previousName is set, so a later series form never refers to a dropped
        // statement.
        if (statement && random() % 5 == 0)
            continue;
        if (statement && random() % 4 == 0) {
            std::string lowered = line;
            for (char& c : lowered)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The lowered copy goes in front of the original, which makes the original the later
            // declaration, the one to be replaced.
            text += lowered;
        }
        if (statement && random() % 4 == 0)
            line.insert(line.find(';') + 1, " : note");
        if (statement && random() % 6 == 0)
            text += "0 = V.a - 1;\r\n";
        // Written in series with the statement before.
        const std::string name = statement ? line.substr(0, line.find(' ')) : std::string();
        // Replaces the nodes by the previous name: after R1, "C1 n0-b = 1u;" becomes "C1 -R1 =
        // 1u;".
        if (statement && !previousName.empty() && random() % 3 == 0)
            line = name + " -" + previousName + " " + line.substr(line.find('='));
        if (statement)
            previousName = name;
        text += line;
    }
    return text;
}

TEST(ModelTextRandom, InPlaceAndFreshMatchThePlainReference)
{
    // The fixed seed repeats the same rounds on each run with the same standard library.
    std::mt19937 random(20261215);
    int merged = 0;
    for (int round = 0; round < 400; ++round) {
        const bool submodel = round % 3 == 0;
        const std::string lines = RandomDiagram(random, submodel);
        const std::string existing = RandomExisting(random, submodel);
        // Counts the rounds that take the in-place path, by the same condition ReferenceGenerate
        // uses to choose it.
        if (!existing.empty() && !ParsedText(existing, submodel).System()->HasFatalErrors())
            ++merged;
        ASSERT_EQ(GenerateFrom(lines, existing, submodel, "sub.dia"),
                  ReferenceGenerate(lines, existing, submodel, "sub.dia"))
            << "diagram:\n"
            << lines << "text:\n"
            << existing;
    }
    // Most texts parse, so the in-place path carries the comparison.
    EXPECT_GT(merged, 200);
}

}  // namespace
