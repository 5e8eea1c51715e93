/*
 * Writes parts as statements of the model language and matches submodel symbols to the poles of
 * their submodels. BindSubmodelPoles asks the current provider for the submodel and stores either
 * a pole index per link or a message. WriteModelText gives no text while that message stands, and
 * otherwise uses the indexes to put node names in pole order. Both walk the symbol pins and their
 * attributes in the same order, which is what makes the stored indexes fit. The provider is shared
 * by the whole process, and ExpandPinReferences also serves the netlist import.
 */
#include "diagram/PartModelText.h"

#include <atomic>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "diagram/Part.h"
#include "language/ParseResults.h"
#include "language/ParserHost.h"
#include "language/ParserNames.h"
#include "utils/StringUtils.h"

namespace diagram {

namespace {

const utils::StringTableEntry PartModelTextStrings[] = {
    {IDS_SUBMODEL_FILE_NOT_FOUND, "Cannot find a file specifying the submodel '{}'"},
    {IDS_PINS_DIFFER_FROM_POLES,
     "Names of the symbol '{}' pins do not correspond to the pole names of the submodel '{}'"},
};

CParserHostSubmodelProvider TheParserHostSubmodelProvider;
// Null selects the parser host provider above. The pointer is not owned, so an installed provider
// must outlive its use here.
std::atomic<ISubmodelProvider*> InstalledSubmodelProvider{nullptr};

bool ModelTextIsDigit(char c) { return c >= '0' && c <= '9'; }

// Lets the name lookups return a reference even when there is no name to refer to.
const std::string ModelTextNoName;

// The name of the node at pin i; empty for a pin that is missing or linked to
// no node, so that a symbol with too few pins gives a statement the parser
// rejects rather than a crash.
const std::string& ModelTextNodeName(const std::vector<CDPin>& pins, std::size_t i)
{
    if (i >= pins.size() || !pins[i].GetNode())
        return ModelTextNoName;
    return pins[i].GetNode()->GetName();
}

const std::string& ModelTextLastNodeName(const std::vector<CDPin>& pins)
{
    return pins.empty() ? ModelTextNoName : ModelTextNodeName(pins, pins.size() - 1);
}

// The link names of one part pin by the keys of its symbol pin's attributes.
// A node's records follow the attribute order of whichever pin named the
// node first, so a multilink is matched by key; the keys are indexed only
// when that order differs from this pin's.
class ModelTextPinLinks {
public:
    ModelTextPinLinks(const CDSymbolPin& symbolPin, const CDNode* node)
    {
        if (!node)
            return;
        m_records = &node->GetLinkRecords();
        // Worked out once for the pin: with one attribute and one record there is nothing to tell
        // apart, so Get skips the key comparison.
        m_single = symbolPin.attributes.size() == 1 && m_records->size() == 1;
    }

    // The name of the pin's link-th attribute.
    const std::string& Get(const PinAttribute& attribute, std::size_t link)
    {
        if (!m_records)
            return ModelTextNoName;
        const std::vector<PinAttribute>& records = *m_records;
        if (m_single)
            return records.front().name;
        // When the node's order agrees with the pin's at this place, the record is found without
        // building the index.
        if (link < records.size() && records[link].key == attribute.key)
            return records[link].name;
        if (m_byKey.empty()) {
            m_byKey.reserve(records.size());
            // The first record wins when a key occurs twice, since emplace leaves an existing
            // entry alone.
            for (const PinAttribute& record : records)
                m_byKey.emplace(record.key, &record.name);
        }
        const auto found = m_byKey.find(attribute.key);
        return found == m_byKey.end() ? ModelTextNoName : *found->second;
    }

private:
    const std::vector<PinAttribute>* m_records = nullptr;
    bool m_single = false;
    // Views and pointers into the node's records, which must stay unchanged while this object is
    // in use.
    std::unordered_map<std::string_view, const std::string*> m_byKey;
};

char ModelTextOperatorChar(const std::string& type)
{
    if (utils::EqualsNoCase(type, "DF"))
        return '-';
    if (utils::EqualsNoCase(type, "MU"))
        return '*';
    if (utils::EqualsNoCase(type, "DV"))
        return '/';
    // A type not listed above adds its inputs.
    return '+';
}

}  // namespace

void RegisterPartModelTextStrings()
{
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(PartModelTextStrings); });
}

CSystemInfo* CParserHostSubmodelProvider::GetSubmodelInfo(const std::string& name, const std::string& diagramPath)
{
    const std::string folder = utils::GetFolder(diagramPath);
    return m_host ? m_host->FindSubmodelInfo(name, folder, 1) : FindSubmodelInfo(name, folder, 1);
}

ISubmodelProvider* SetSubmodelProvider(ISubmodelProvider* provider)
{
    // Returns the provider that was installed before, or null for the default, so that a caller
    // can put it back later.
    return InstalledSubmodelProvider.exchange(provider);
}

ISubmodelProvider& GetSubmodelProvider()
{
    // Loaded once, so the null test and the use see the same pointer even if another thread
    // installs a provider in between.
    ISubmodelProvider* provider = InstalledSubmodelProvider.load();
    return provider ? *provider : TheParserHostSubmodelProvider;
}

std::string NodeReference(const std::string& node)
{
    // A name that starts with a digit would read as a number in an expression: "5" becomes "V.5",
    // while "out" stays as it is.
    return !node.empty() && ModelTextIsDigit(node.front()) ? "V." + node : node;
}

std::string ExpandPinReferences(const std::string& text, const std::vector<PinNode>& pins)
{
    const std::size_t count = pins.size();
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // A backslash without a digit after it is ordinary text and is copied.
        if (text[i] != '\\' || i + 1 >= text.size() || !ModelTextIsDigit(text[i + 1])) {
            out += text[i++];
            continue;
        }
        // Growth stops once the number passes the pin count, so any length
        // of digits reads without overflow.
        std::size_t n = 0;
        bool outside = false;
        for (++i; i < text.size() && ModelTextIsDigit(text[i]); ++i) {
            if (outside)
                continue;
            // All digits in a row form one number: with three pins, \12 means pin 12, which is
            // outside, and not pin 1 followed by a 2.
            n = n * 10 + static_cast<std::size_t>(text[i] - '0');
            outside = n > count;
        }
        // The reference \0 stands for the last pin. Without pins n stays 0 and the reference node
        // is written below.
        if (n == 0)
            n = count;
        if (outside || n == 0)
            out += "V.0";
        else
            out += NodeReference(pins[n - 1].node);
    }
    return out;
}

int CDPart::GetLinkCount() const
{
    std::size_t count = 0;
    for (const CDSymbolPin& pin : m_symbol->GetPins())
        count += pin.attributes.size();
    return static_cast<int>(count);
}

void CDPart::BindSubmodelPoles(const std::string& diagramPath)
{
    // Cleared before the early returns, so a symbol that is no submodel, or one without a submodel
    // name, ends up without a message.
    m_bindingMessage.clear();
    if (!m_symbol->IsSubmodel())
        return;
    const std::string submodel = m_symbol->GetSubmodelName();
    if (submodel.empty())
        return;
    RegisterPartModelTextStrings();
    CSystemInfo* info = GetSubmodelProvider().GetSubmodelInfo(submodel, diagramPath);
    if (!info) {
        m_bindingMessage = utils::LoadStringResource(IDS_SUBMODEL_FILE_NOT_FOUND);
        utils::FormatPlaceholder(m_bindingMessage, submodel);
        return;
    }
    std::string candidate = utils::LoadStringResource(IDS_PINS_DIFFER_FROM_POLES);
    utils::Formatter(&candidate).Arg(m_symbol->GetName()).Arg(submodel);
    const std::size_t poleCount = info->pins.size();
    // With equal counts and no pole taken twice, a binding without a message uses every pole
    // exactly once.
    if (poleCount != static_cast<std::size_t>(GetLinkCount())) {
        m_bindingMessage = candidate;
    } else {
        m_poleOrder.clear();
        // Two links on one pole (names equal ignoring case) would leave
        // another pole unconnected without a word.
        std::vector<bool> taken(poleCount, false);
        for (const CDSymbolPin& pin : m_symbol->GetPins()) {
            for (const PinAttribute& attribute : pin.attributes) {
                // A pole is named by the pin name followed by the attribute key. With poles A, B,
                // C and links in the order C, A, B, the pole order becomes 2, 0, 1.
                const int pole = FindNameNoCase(info->pins, pin.name + attribute.key);
                if (pole < 0 || taken[static_cast<std::size_t>(pole)]) {
                    // The failed link adds no index, which leaves the list short; the message
                    // keeps WriteModelText from reading it.
                    m_bindingMessage = candidate;
                    continue;
                }
                taken[static_cast<std::size_t>(pole)] = true;
                m_poleOrder.push_back(pole);
            }
        }
    }
    // Gives back the provider's object on both the matching and the differing path; what is kept
    // are indexes and text, not pointers into it.
    info->Release();
}

std::string CDPart::WriteModelText(const CDPart* partner) const
{
    if (!m_bindingMessage.empty() || m_error || m_symbol->IsPlaceholder())
        return std::string();
    const std::string& type = m_symbol->GetType();
    // The replacement word serves only the "> type" part of the statement; the branches below
    // still test the symbol's own type.
    std::string typeWord = type;
    if (utils::EqualsNoCase(type, "ACR_MET"))
        typeWord = "J";
    else if (utils::EqualsNoCase(type, "THR_MET"))
        typeWord = "E";
    const std::string name = GetName();
    const std::string& value = m_valueTag.GetText();

    std::string text = name + ' ';
    if (m_symbol->IsOperatorBlock()) {
        if (utils::EqualsNoCase(type, "I") || utils::EqualsNoCase(type, "D") || utils::EqualsNoCase(type, "SC")) {
            text += "> B";
            text += utils::EqualsNoCase(type, "SC") ? std::string("S") : utils::ToUpper(type);
            text += ' ';
            text += ModelTextNodeName(m_pins, 1);
            text += " = ";
            // The parentheses keep a value such as "a+b" together as one factor; an empty value or
            // "1" needs no factor.
            if (!value.empty() && value != "1")
                text += "(" + value + ") * ";
            text += NodeReference(ModelTextNodeName(m_pins, 0));
        } else {
            // The last pin is the output and the others are operands in pin order: type DF with
            // nodes "a", "3" and "y" gives "y = a-V.3".
            text += "> BS ";
            text += ModelTextLastNodeName(m_pins);
            text += " = ";
            const char op = ModelTextOperatorChar(type);
            for (std::size_t i = 0; i + 1 < m_pins.size(); ++i) {
                if (i > 0)
                    text += op;
                text += NodeReference(ModelTextNodeName(m_pins, i));
            }
        }
        return text + ';';
    }

    if (m_symbol->IsSubmodel()) {
        text += "> ";
        text += utils::StartsWithChar(type, '@') ? type : '@' + type;
        text += ' ';
    } else if (!utils::StartsWith(name, typeWord, false)) {
        // The type is left out when the name already begins with it: type R gives "R1 " for "R1"
        // but "Load > R " for "Load".
        text += "> " + typeWord + ' ';
    }

    if (utils::EqualsNoCase(type, "BT") && m_pins.size() == 2) {
        // Here the output, pin 1, comes first; an empty value counts as a factor of 1.
        text += ModelTextNodeName(m_pins, 1);
        text += " = ";
        text += value.empty() ? std::string("1") : value;
        text += " * ";
        text += ModelTextNodeName(m_pins, 0);
    } else if (m_symbol->IsBasicElement() || m_symbol->IsMethodElement()) {
        if (partner) {
            // The partner's name takes the place of the nodes for a part in series.
            text += "- " + partner->GetName();
        } else {
            text += ModelTextNodeName(m_pins, 0);
            // A second node that is missing or the reference node is left unwritten: nodes "a" and
            // "b" give "a-b", nodes "a" and "0" just "a".
            if (m_pins.size() > 1 && m_pins[1].GetNode() && m_pins[1].GetNode()->GetName() != "0")
                text += '-' + m_pins[1].GetNode()->GetName();
        }
        // The value tag is ignored for these elements.
        if (m_symbol->IsMethodElement())
            text += " = 0";
        else if (!value.empty())
            text += " = " + value;
    } else if (m_symbol->IsSubmodel()) {
        const std::size_t linkCount = static_cast<std::size_t>(GetLinkCount());
        // One place per pole. A place that no link fills stays empty but keeps its comma, so the
        // later names do not move to another pole.
        std::vector<std::string> positions(linkCount);
        std::size_t link = 0;
        const std::vector<CDSymbolPin>& symbolPins = m_symbol->GetPins();
        for (std::size_t i = 0; i < symbolPins.size(); ++i) {
            // A symbol pin without a part pin is treated like an unlinked one and gives empty
            // names.
            ModelTextPinLinks names(symbolPins[i], i < m_pins.size() ? m_pins[i].GetNode() : nullptr);
            const std::vector<PinAttribute>& attributes = symbolPins[i].attributes;
            for (std::size_t j = 0; j < attributes.size(); ++j) {
                // Counted before the checks, so that a skipped link does not shift the indexes of
                // those after it.
                const std::size_t k = link++;
                if (k >= m_poleOrder.size() || m_poleOrder[k] < 0 ||
                    static_cast<std::size_t>(m_poleOrder[k]) >= linkCount)
                    continue;
                // With pole order 2, 0, 1 and link names c, a, b the statement lists "a,b,c".
                positions[static_cast<std::size_t>(m_poleOrder[k])] = names.Get(attributes[j], j);
            }
        }
        for (std::size_t i = 0; i < positions.size(); ++i) {
            if (i > 0)
                text += ',';
            text += positions[i];
        }
        if (!value.empty())
            text += " / " + value;
    } else if (m_symbol->IsBlockElement()) {
        // The last pin is the block's output. With nodes "a", "7" and "y", the value "\1+\2" gives
        // "y = a+V.7".
        text += ModelTextLastNodeName(m_pins);
        std::vector<PinNode> pins;
        pins.reserve(m_pins.size());
        for (std::size_t i = 0; i < m_pins.size(); ++i)
            pins.emplace_back(std::string(), ModelTextNodeName(m_pins, i));
        const std::string expanded = ExpandPinReferences(value, pins);
        if (!expanded.empty())
            text += " = " + expanded;
    } else if (!value.empty()) {
        // The remaining types write no nodes, just the value if there is one.
        text += " = " + value;
    }
    return text + ';';
}

}  // namespace diagram
