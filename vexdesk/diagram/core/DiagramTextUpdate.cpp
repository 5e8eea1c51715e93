/*
 * Brings a drawing in line with the parse of its circuit text. UpdateDiagramFromInfo matches parts
 * to declarations by upper-case name, asks ComputePartValue what each should show, and rewrites a
 * value only when the difference is more than spelling; the helpers ahead of it build and compare
 * those values. Parts whose statement is gone or of an unfitting type are collected during the
 * walk and detached after it. The title and, on a submodel sheet, the port labels follow, and
 * connectivity is rebuilt last, when the set of objects is final.
 */
#include "vexdesk/diagram/core/DiagramTextUpdate.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "diagram/Diagram.h"
#include "diagram/Part.h"
#include "diagram/PartModelText.h"
#include "diagram/SimpleObjects.h"
#include "language/ParserNames.h"
#include "utils/StringUtils.h"
#include "vexdesk/diagram/core/ModelTextGenerator.h"
#include "vexdesk/diagram/core/StringIds.h"

namespace vexdesk::modeltext {

namespace {

// Indexed by ElementRecord::type, so the order must follow the element type constants.
constexpr std::array<const char*, 10> kUpdateElementNames = {"R", "L", "E", "OA", "S", "C", "G", "J", "FE", "FJ"};
// Indexed by BlockRecord::type. The empty entry keeps the later names at their positions; it reads
// like an out-of-range type.
constexpr std::array<const char*, 15> kUpdateBlockNames = {"BS", "BI", "BD", "BO", "BT", "BX", "BH", "",
                                                           "SU", "DF", "MU", "DV", "SC", "I",  "D"};

const char* UpdateBlockName(int type)
{
    return type >= 0 && type < static_cast<int>(kUpdateBlockNames.size()) ? kUpdateBlockNames[static_cast<std::size_t>(type)]
                                                                           : "";
}

bool UpdateIsOneOf(const std::string& type, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&type](const char* name) { return type == name; });
}

// An empty type or "0" marks a part that stands for no statement; the update neither checks nor
// removes such a part.
bool UpdateHasType(const std::string& type) { return !type.empty() && type != "0"; }

// Meters and the SU, DF, MU and DV operators are still checked against their statement, but their
// value tag is never compared or rewritten.
bool UpdateShowsValue(const std::string& type)
{
    return UpdateHasType(type) && !UpdateIsOneOf(type, {"ACR_MET", "THR_MET", "SU", "DF", "MU", "DV"});
}

// The text is taken by value because the formatter edits it in place through the pointer. The
// values must come in the order of the '{}' marks.
std::string UpdateFormat(std::string text, std::initializer_list<std::string> values)
{
    utils::Formatter format(&text);
    for (const std::string& value : values)
        format.Arg(value);
    return text;
}

// Writes the parameters as the part shows them. A submodel with a single formal parameter and no
// component gives the bare value, such as "10"; otherwise component VX with R=10 and C=2 gives
// "&VX,R=10,C=2".
std::string InstanceValue(CSystemInfo& info, const InstanceRecord& instance)
{
    const CSystemInfo* submodel = info.ResolveSubmodel(instance.submodelName);
    const std::size_t parameters = submodel ? submodel->formalParameters.size() : 0;
    if (parameters == 1 && instance.component.empty())
        return instance.parameterValues.empty() ? std::string() : instance.parameterValues[0]->value.text;
    std::string value;
    if (!instance.component.empty())
        value += "&" + instance.component + ",";
    for (const IndexedValue* actual : instance.parameterValues) {
        std::string name;
        if (submodel && actual->index >= 0 && static_cast<std::size_t>(actual->index) < parameters)
            name = submodel->formalParameters[static_cast<std::size_t>(actual->index)]->name;
        value += name + "=" + actual->value.text + ",";
    }
    // Every entry above ends in a comma, so the last one has to go; a component alone becomes
    // "&VX".
    if (!value.empty() && value.back() == ',')
        value.pop_back();
    return value;
}

// Composes gain*numerator/denominator from the pieces present: gain 5 with N and D gives "5*N/D",
// no gain gives "N/D", and neither gain nor numerator gives "1/D".
std::string TransferBlockValue(const CSystemInfo& info, const BlockRecord& block)
{
    std::string value;
    // Anything but a simple number is bracketed, so that a gain of a+b multiplies as a whole:
    // "(a+b)*N".
    if (!block.gain.text.empty())
        value = block.gain.isNumeric && block.gain.isSimple ? block.gain.text : "(" + block.gain.text + ")";
    else if (!block.numerator.ref.HasKind())
        value = "1";
    if (block.numerator.ref.HasKind()) {
        if (!value.empty())
            value += "*";
        value += info.GetLocalItemName(block.numerator.ref);
    }
    if (block.denominator.ref.HasKind())
        value += "/" + info.GetLocalItemName(block.denominator.ref);
    return value;
}

// The coefficient of an operator block: its value up to the last '*'.
std::string OperatorCoefficient(const std::string& text)
{
    // The last star separates the coefficient from the operand, so "2*K*x" yields "2*K". Without a
    // star there is no coefficient and the result is empty.
    const std::size_t star = text.rfind('*');
    if (star == std::string::npos)
        return {};
    std::string coefficient = utils::Trim(text.substr(0, star), " \t\r\n");
    if (coefficient.size() >= 2 && coefficient.front() == '(' && coefficient.back() == ')')
        coefficient = coefficient.substr(1, coefficient.size() - 2);
    return coefficient;
}

// A delay or sample-and-hold block's value as its part shows it: the input
// and the keywords with their values, as written after "=".
std::string TimedBlockValue(const CSystemInfo& info, const TimedBlockRecord& block, bool delay)
{
    std::string value = info.GetSymbolName(block.input.ref, true, "?");
    // A keyword appears only with a value: input X with first value 5 and no second one gives "X
    // AFTER 5" for a delay.
    const auto add = [&value](const char* keyword, const SourceValue& given) {
        if (!given.text.empty())
            value += std::string(" ") + keyword + " " + given.text;
    };
    add(delay ? "AFTER" : "PERIOD", block.firstValue);
    add(delay ? "DEFAULT" : "SHIFT", block.secondValue);
    return value;
}

// The value as the parser reads it: blanks only count between two
// identifier characters, where one stands for any run; quoted texts are kept.
std::string Unspaced(std::string_view text)
{
    std::string out;
    bool quoted = false;
    bool blank = false;
    for (const char c : text) {
        // A blank is only remembered here; the next character decides whether it counts. Blanks at
        // either end therefore vanish, "a + b" becomes "a+b", and "X   AFTER 5" becomes "X AFTER
        // 5".
        if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            blank = true;
            continue;
        }
        if (blank && !out.empty() && utils::IsIdentChar(out.back()) && utils::IsIdentChar(c))
            out += ' ';
        blank = false;
        if (c == '"')
            quoted = !quoted;
        out += c;
    }
    return out;
}

// The items of a parameter list: its parts between the commas outside
// brackets and quotes.
std::vector<std::string_view> ParameterItems(std::string_view text)
{
    // The items are views into the text, so the caller's string must outlive them. An empty text
    // gives one empty item, not none.
    std::vector<std::string_view> items;
    int depth = 0;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '(' || c == '[')
            ++depth;
        else if ((c == ')' || c == ']') && depth > 0)
            --depth;
        else if (c == ',' && depth == 0) {
            items.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    items.push_back(text.substr(start));
    return items;
}

// Whether a part's value gives the instance the parameters the text gives
// it, written by position or by name, blanks aside: one value spelled two
// ways is no change.
bool SameInstanceValue(CSystemInfo& info, const InstanceRecord& instance, const std::string& shown)
{
    const CSystemInfo* submodel = info.ResolveSubmodel(instance.submodelName);
    if (!submodel)
        return false;
    // This string owns the characters that the items point into, so it must stay unchanged until
    // the comparison is done.
    const std::string text = Unspaced(OneLineValue(shown));
    std::vector<std::string_view> items = ParameterItems(text);
    // An empty value means no parameters, while ParameterItems reports it as one empty item.
    if (items.size() == 1 && items.front().empty())
        items.clear();
    std::string component;
    // The component is accepted only as the first item. It is taken out before the positions are
    // counted, so the first item after it is parameter 0.
    if (!items.empty() && items.front().substr(0, 1) == "&") {
        component = std::string(items.front().substr(1));
        items.erase(items.begin());
    }
    if (!utils::EqualsNoCase(component, Unspaced(instance.component)))
        return false;
    // Both sides become maps from parameter index to unspaced value, which makes order and
    // notation irrelevant. With formals R and C, "10,C=2" and "C=2,R=10" both give {0: "10", 1:
    // "2"}.
    std::map<int, std::string> given;
    int position = 0;
    for (const std::string_view item : items) {
        std::size_t name = 0;
        while (name < item.size() && utils::IsIdentChar(item[name]))
            ++name;
        int index = -1;
        // "name=value" counts as named only if a character other than '=' follows the sign, so a
        // comparison such as "a==b" stays a plain value.
        if (name > 0 && name + 1 < item.size() && item[name] == '=' && item[name + 1] != '=')
            index = FindNameNoCase(submodel->formalParameters, std::string(item.substr(0, name)));
        std::string_view value = item;
        // An item whose name is no formal parameter is taken whole as a positional value. Named
        // items do not advance the position.
        if (index >= 0)
            value = item.substr(name + 1);
        else
            index = position++;
        // An empty item, or a parameter given twice as in "10,R=10" with R first, makes the value
        // count as different, and the caller then rewrites it.
        if (value.empty() || !given.emplace(index, std::string(value)).second)
            return false;
    }
    std::map<int, std::string> written;
    for (const IndexedValue* actual : instance.parameterValues)
        written.emplace(actual->index, Unspaced(actual->value.text));
    return given == written;
}

// A value written with pin references ("\1") reads in the text with the
// nodes of the part's pins in their place: it is unchanged when it expands
// to the text's value.
bool ExpandsTo(const diagram::CDPart& part, const std::string& value)
{
    const std::string& shown = part.GetValueTag().GetText();
    // Without a backslash there is nothing to expand, and the plain comparison in the caller has
    // already failed.
    if (shown.find('\\') == std::string::npos)
        return false;
    std::vector<diagram::PinNode> pins;
    for (const diagram::CDPin& pin : part.GetPins()) {
        // A pin without a node has no name to put in place of its reference, so the value cannot
        // be shown to match.
        if (!pin.GetNode())
            return false;
        pins.emplace_back(std::string(), pin.GetNode()->GetName());
    }
    return Unspaced(OneLineValue(diagram::ExpandPinReferences(shown, pins))) == Unspaced(value);
}

}  // namespace

std::string OneLineValue(const std::string& text)
{
    // The first piece keeps its own blanks; only later ones are trimmed. "A\r\n  B" becomes "A B",
    // while "A +\r\n  B" becomes "A +B". A lone LF does not split the text.
    std::string joined;
    std::size_t start = 0;
    bool first = true;
    while (true) {
        const std::size_t end = text.find("\r\n", start);
        std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!first)
            piece = utils::Trim(piece, " \t\r\n");
        if (!first && !joined.empty() && !piece.empty() && utils::IsIdentChar(joined.back()) &&
            utils::IsIdentChar(piece.front()))
            joined += ' ';
        joined += piece;
        first = false;
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return joined;
}

bool ComputePartValue(CSystemInfo& info, const SymbolRef& ref, const std::string& symbolType, std::string& value,
                      std::string& textType)
{
    // Both results are cleared first because the caller reuses the same strings for part after
    // part.
    value.clear();
    textType.clear();
    if (ref.kind == skInstance) {
        const InstanceRecord* instance = info.GetSubmodelInstance(ref);
        if (!instance)
            return false;
        // The type is stored before the check, so that a mismatch can still be reported with the
        // type the text has.
        textType = instance->submodelName;
        // An instance's symbol type may carry a leading '@' before the submodel name; "@AMP" and
        // "amp" both fit submodel AMP.
        const std::string type = !symbolType.empty() && symbolType.front() == '@' ? symbolType.substr(1) : symbolType;
        if (!utils::EqualsNoCase(type, instance->submodelName))
            return false;
        value = InstanceValue(info, *instance);
        return true;
    }
    if (ref.kind == skElement) {
        const ElementRecord* element = info.GetElement(ref);
        if (!element)
            return false;
        const bool known = element->type >= 0 && element->type < static_cast<int>(kUpdateElementNames.size());
        textType = known ? kUpdateElementNames[static_cast<std::size_t>(element->type)] : "";
        // Besides the type of the same name, a THR_MET symbol fits an etE element and an ACR_MET
        // symbol an etJ element.
        const bool fits = utils::EqualsNoCase(symbolType, textType) ||
                          (symbolType == "THR_MET" && element->type == etE) ||
                          (symbolType == "ACR_MET" && element->type == etJ);
        if (!fits)
            return false;
        value = element->value.text;
        // These two types can carry a second value, shown behind the first: "1 @ 2".
        if ((element->type == etFE || element->type == etFJ) && !element->SecondValue().text.empty())
            value += " @ " + element->SecondValue().text;
        return true;
    }
    if (ref.kind == skBlock) {
        const BlockRecord* block = info.GetBlock(ref);
        if (!block)
            return false;
        textType = UpdateBlockName(block->type);
        const bool basic = UpdateIsOneOf(symbolType, {"BS", "BI", "BD", "BO", "BT", "BX", "BH"});
        if (!basic && !UpdateIsOneOf(symbolType, {"SU", "DF", "MU", "DV", "SC", "I", "D"}))
            return false;
        if (block->type == btBT)
            value = TransferBlockValue(info, *block);
        else if (basic)
            value = block->expression.text;
        else if (UpdateShowsValue(symbolType))
            value = OperatorCoefficient(block->expression.text);
        return true;
    }
    if (ref.kind == skDelayBlock || ref.kind == skSampleHold) {
        const bool delay = ref.kind == skDelayBlock;
        const TimedBlockRecord* block = delay ? info.GetAfterDefinition(ref) : info.GetPeriodDefinition(ref);
        if (!block)
            return false;
        // Timed blocks have records of their own, but their parts use the symbol types BX and BH,
        // compared here with case.
        textType = delay ? "BX" : "BH";
        if (symbolType != textType)
            return false;
        value = TimedBlockValue(info, *block, delay);
        return true;
    }
    return false;
}

DiagramUpdateReport UpdateDiagramFromInfo(diagram::CDDiagram& diagram, diagram::Selection* selection,
                                          CSystemInfo& info)
{
    DiagramUpdateReport report;
    // Runs parallel to declarationOrder: the same index serves names, represented and the
    // declarations.
    std::vector<std::string> names;
    names.reserve(info.declarationOrder.size());
    for (const SymbolRef& ref : info.declarationOrder)
        names.push_back(utils::ToUpper(info.GetLocalItemName(ref)));
    // Ids by upper-case name; the first declaration of a name winning.
    CStringIds declared(names.size());
    std::vector<std::size_t> firstDeclaration;
    // A new name gets the next free id, which equals the size of firstDeclaration; a repeated name
    // returns an earlier id and adds nothing. R1, C1, R1 get ids 0, 1, 0, and firstDeclaration
    // holds 0 and 1.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (declared.Intern(names[i]) == static_cast<int>(firstDeclaration.size()))
            firstDeclaration.push_back(i);
    std::vector<char> represented(info.declarationOrder.size(), 0);

    // A text that holds none of the drawing's parts has never held the
    // drawing (a fresh template, another circuit): the drawing takes
    // nothing from it, least of all the loss of every part.
    bool typedParts = false;
    bool heldAny = false;
    for (const diagram::CDPart& part : diagram.GetParts()) {
        if (!UpdateHasType(part.GetSymbol().GetType()))
            continue;
        typedParts = true;
        const int id = declared.Find(utils::ToUpper(part.GetName()));
        heldAny = heldAny ||
                  (id >= 0 && IsPartStatementKind(
                                  info, info.declarationOrder[firstDeclaration[static_cast<std::size_t>(id)]]));
    }
    // This comes before the title, the ports and the connectivity, so the diagram stays wholly
    // untouched. A drawing without typed parts goes on, and its missing items are reported.
    if (typedParts && !heldAny)
        return report;

    // Removal waits until the walk is over, so that the part list does not change under the loop.
    std::vector<diagram::CDPart*> removed;
    std::string value;
    std::string textType;
    for (diagram::CDPart& part : diagram.GetParts()) {
        const std::string& type = part.GetSymbol().GetType();
        if (!UpdateHasType(type))
            continue;
        const std::string name = part.GetName();
        const int id = declared.Find(utils::ToUpper(name));
        SymbolRef ref;
        if (id >= 0) {
            const std::size_t found = firstDeclaration[static_cast<std::size_t>(id)];
            ref = info.declarationOrder[found];
            // Marked even if the part turns out not to fit and is removed; the item is then
            // reported as a type change and not also as missing.
            represented[found] = 1;
        }
        if (!ref.HasKind() || !IsPartStatementKind(info, ref)) {
            report.changes += UpdateFormat("Part '{}' not found in text file\n", {name});
            removed.push_back(&part);
            continue;
        }
        if (!ComputePartValue(info, ref, type, value, textType)) {
            report.changes += UpdateFormat(
                "The type of part '{}' does not correspond to the statement type in the text file - '{}' in "
                "text vs. '{}' in diagram\n",
                {name, textType, type});
            removed.push_back(&part);
            continue;
        }
        value = OneLineValue(value);
        const std::string& shown = part.GetValueTag().GetText();
        // Differences in blanks or line breaks are no change, nor is another notation of an
        // instance's parameters. The instance pointer cannot be null here, since ComputePartValue
        // has just found the record.
        const bool same = Unspaced(value) == Unspaced(OneLineValue(shown)) ||
                          (ref.kind == skInstance && SameInstanceValue(info, *info.GetSubmodelInstance(ref), shown));
        // A value with pin references that expands to the text's value is kept; writing the new
        // text would replace the references with fixed node names.
        if (UpdateShowsValue(type) && !same && !ExpandsTo(part, value)) {
            // The message is built before SetText, because it quotes the old text from the tag
            // itself.
            report.changes +=
                UpdateFormat("Value of '{}' has changed: '{}' --> '{}'\n", {name, part.GetValueTag().GetText(), value});
            part.GetValueTag().SetText(value);
        }
    }
    // The selection lets go of the part before it is detached, so it does not keep a pointer to a
    // removed object. The selection may be null.
    for (diagram::CDPart* part : removed) {
        if (selection) {
            selection->erase(part);
        }
        part->Detach(diagram, true);
    }

    // A part kept without its symbol still stands in the drawing: what it
    // lacks is the symbol, not the part.
    std::unordered_map<std::string, const diagram::CDPart*> withoutSymbol;
    // Gathered after the removals, so that a part just detached does not count as kept. The
    // upper-case keys match the entries of names.
    for (const diagram::CDPart& part : diagram.GetParts())
        if (part.GetSymbol().IsPlaceholder())
            withoutSymbol.emplace(utils::ToUpper(part.GetName()), &part);
    for (std::size_t i = 0; i < info.declarationOrder.size(); ++i) {
        const SymbolRef& ref = info.declarationOrder[i];
        if (represented[i] || !IsPartStatementKind(info, ref))
            continue;
        // The kind table and the name lookup know no timed block: its own
        // words and its declared name.
        const bool timed = ref.kind == skDelayBlock || ref.kind == skSampleHold;
        const std::string kind = !timed ? ref.GetKindDescription()
                                        : ref.kind == skDelayBlock ? "delay block" : "sample&hold block";
        const std::string name = timed ? info.GetLocalItemName(ref) : info.GetSymbolName(ref, true, "?");
        if (const auto kept = withoutSymbol.find(names[i]); kept != withoutSymbol.end()) {
            const diagram::CDSymbol& symbol = kept->second->GetSymbol();
            report.missingSymbols += UpdateFormat(
                "{} '{}': its symbol {} is missing from library {}; the part cannot be simulated until a library "
                "holding the symbol is chosen\n",
                {kind, name, symbol.GetName(), utils::RemoveSuffix(symbol.GetLibraryName(), ".lbr")});
            continue;
        }
        report.missing += UpdateFormat("{} '{}' not found in the diagram\n", {kind, name});
    }

    // The trimmed name is both compared and stored, so blanks around it do not count as a change
    // on every update.
    const std::string title = utils::Trim(info.name, " \t\r\n");
    if (title != diagram.GetTitle()) {
        diagram.SetTitle(title);
        report.changes += "The title has changed\n";
    }

    if (diagram.IsSubmodel()) {
        // Gives each label to keep its place: labels that are no ports first, in drawing order,
        // then ports in the order of the text's pins. With labels OUT, IN, N1 (no port) and pins
        // IN, OUT, the places are N1=0, IN=1, OUT=2.
        std::unordered_map<diagram::CDNodeLabel*, int> order;
        int next = 0;
        std::unordered_map<std::string, std::vector<diagram::CDNodeLabel*>> ports;
        for (diagram::CDNodeLabel& label : diagram.GetLabels()) {
            if (!label.IsPort())
                order[&label] = next++;
            else
                ports[utils::ToUpper(label.GetName())].push_back(&label);
        }
        for (const CommentedNodeRecord* pin : info.pins) {
            const auto it = ports.find(utils::ToUpper(pin->name));
            // A pin without a port label is passed over; no label is created for it.
            if (it == ports.end())
                continue;
            // Several ports of one name are all kept, next to each other. If a pin name repeats,
            // emplace leaves the first place standing.
            for (diagram::CDNodeLabel* port : it->second)
                order.emplace(port, next++);
        }
        std::vector<diagram::CDNodeLabel*> kept;
        std::vector<diagram::CDNodeLabel*> dropped;
        // A label without a place is a port the text no longer has. The split is finished before
        // anything is detached, so the label list is not changed while it is walked.
        for (diagram::CDNodeLabel& label : diagram.GetLabels())
            (order.count(&label) ? kept : dropped).push_back(&label);
        // Looking up with at() cannot fail, since kept holds only labels that have a place.
        const bool sorted = std::is_sorted(kept.begin(), kept.end(), [&order](auto* a, auto* b) {
            return order.at(a) < order.at(b);
        });
        for (diagram::CDNodeLabel* label : dropped) {
            if (selection)
                selection->erase(label);
            label->Detach(diagram, true);
        }
        // ReorderLabels runs after the dropped labels are gone, so kept lists exactly the labels
        // that remain.
        if (!sorted) {
            std::stable_sort(kept.begin(), kept.end(), [&order](auto* a, auto* b) { return order.at(a) < order.at(b); });
            diagram.ReorderLabels(kept);
        }
        if (!dropped.empty() || !sorted)
            report.changes += "The interface has changed\n";
    }

    // Runs even if nothing changed, and must follow the removals and the reordering, which it has
    // to take into account.
    diagram.BuildConnectivity(selection);
    return report;
}

}  // namespace vexdesk::modeltext
