/*
 * Keeps the list of response transforms of one analysis, from loading the TRAN command to handing
 * records to the writers. Load fills the entries, Update and AddCopyOf change them from the page's
 * fields, and RowTexts, FieldsOf and ToData turn them back into text. Input that does not resolve
 * is stored as an empty reference or the name "?", and the completeness checks find it later.
 * Names are compared without case, also against TRAN commands further up. Each entry has an id
 * that is not given out twice, so other pages can follow it through a rename.
 */
#include "vexdesk/analysis/TransformList.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "language/SectionCommands.h"
#include "utils/StringUtils.h"
#include "vexdesk/analysis/AcTransformStrings.h"
#include "vexdesk/analysis/AnalysisLoaders.h"
#include "vexdesk/statements/FieldChecks.h"

namespace vexdesk {

namespace {

// Unlike isdigit this accepts negative char values and does not depend on the locale.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal text of the digits' value plus one, of any length.
std::string Increment(std::string digits)
{
    // Leading zeros go first: "009" becomes "9" and then "10", and "000" becomes empty and then
    // "1".
    const std::size_t nonZero = digits.find_first_not_of('0');
    digits.erase(0, nonZero == std::string::npos ? digits.size() : nonZero);
    // Carries from the right on the text itself, so no length overflows: "199" turns into "190",
    // "100" and then "200".
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0 && digits[i] == '9'; --i)
        digits[i] = '0';
    // Nothing but nines, or no digits at all, needs a new leading digit: "99" is "00" by now and
    // becomes "100".
    if (i < 0)
        digits.insert(digits.begin(), '1');
    else
        ++digits[i];
    return digits;
}

bool ValidName(const std::string& text) { return ValidateIdentifier(text, false, false, false, false); }

}  // namespace

// An ambiguous reference counts as missing, so such an entry is reported as incomplete.
bool IsEmptyRef(const SymbolRef& ref) { return ref.kind == skNone || ref.kind == skAmbiguous; }

// "H" gives "H2", "H9" gives "H10" and "H09" also gives "H10". The result is not checked for being
// unused.
std::string NextTransformName(const std::string& text)
{
    if (text.empty() || !IsDigit(text.back()))
        return text + "2";
    std::size_t split = text.size();
    // Stops at 1 so that the first character is kept even if it is a digit: "12" splits into "1"
    // and "2" and gives "13".
    while (split > 1 && IsDigit(text[split - 1]))
        --split;
    return text.substr(0, split) + Increment(text.substr(split));
}

// Nodes, the reference and poles are accepted by kind alone. For elements the record decides, and
// a missing record means no.
bool IsValidResponse(const CSystemInfo& system, const SymbolRef& ref)
{
    switch (ref.kind) {
    case skNode:
    case skReference:
    case skPole:
        return true;
    case skElementAcross: {
        const ElementRecord* element = system.GetElement(ref);
        return element && !element->inSeries;
    }
    case skElementThrough: {
        const ElementRecord* element = system.GetElement(ref);
        return element && IsClassZElementType(element->type);
    }
    default:
        return false;
    }
}

// An element or block is a source only by the type in its record, so the reference kind alone is
// not enough for these two.
bool IsValidImpulseSource(const CSystemInfo& system, const SymbolRef& ref)
{
    switch (ref.kind) {
    case skSourceE:
    case skSourceJ:
    case skBsNode:
        return true;
    case skElement: {
        const ElementRecord* element = system.GetElement(ref);
        return element && (element->type == etE || element->type == etJ);
    }
    case skBlock: {
        const BlockRecord* block = system.GetBlock(ref);
        return block && block->type == btBS;
    }
    default:
        return false;
    }
}

// Only keeps the pointers and the position; the list is empty until Load is called.
CTransformList::CTransformList(const CProblemInfo* problem, int position)
    : m_problem(problem), m_system(problem ? problem->system : nullptr), m_position(position)
{
}

// Returns the index of the TRAN command that was read, or -1. Either way the list has at least one
// entry afterwards, and Remove keeps it so.
int CTransformList::Load()
{
    m_transforms.clear();
    int tran = -1;
    if (m_problem && m_system) {
        int p = m_position;
        // For the group the single run of the PZ section stands in for the position; -1 means
        // there is none and no TRAN is looked for.
        if (p == -2)
            p = m_problem->FindSingleRunOfSection(ckSectionPz);
        if (p != -1)
            tran = m_problem->FindPreviousCommand(p, ckTran, 0);
        if (tran >= 0) {
            const auto& command = static_cast<const CTranCommand&>(*m_problem->commands[tran]);
            for (const SymbolRef& ref : command.functions) {
                const OperatorFunctionRecord* function = m_system->GetOperatorFunction(ref);
                // A reference without a record is skipped, so the list can be shorter than the
                // command.
                if (!function)
                    continue;
                TransformEntry entry;
                entry.name = function->name;
                entry.source = function->input;
                entry.response = function->output;
                entry.single = function->transferBlock;
                entry.coef = function->coef;
                // The counter is not reset on a reload, so an id from an earlier load cannot come
                // to mean another entry.
                entry.id = m_nextId++;
                m_transforms.push_back(entry);
            }
            // The INIT of the TRAN's run block, which ends with the RUN at p.
            int mode = 0;
            m_initialStates.clear();
            LoadInitialValues(*m_problem, ckSectionPz, p, m_initialStates, mode);
        }
    }
    // A blank entry gives the page something to edit when nothing was loaded.
    if (m_transforms.empty())
        m_transforms.emplace_back().id = m_nextId++;
    return tran;
}

std::string CTransformList::NameOf(const SymbolRef& ref, const std::string& defaultText) const
{
    return m_system ? m_system->GetSymbolName(ref, true, defaultText) : defaultText;
}

// Empty text is not looked up. The result may be ambiguous or of an unsuitable kind, so callers
// still have to check it.
SymbolRef CTransformList::Resolve(const std::string& text) const
{
    if (!m_system || text.empty())
        return EmptyRef;
    return m_system->ResolveVariable(text, INT_MAX, TextPosition(), nullptr);
}

// Unlike RowTexts, unresolved parts come out empty here and not as "?", since these texts go into
// edit fields. An entry with a single reference leaves response and source blank.
TransformFields CTransformList::FieldsOf(std::size_t index) const
{
    TransformFields fields;
    if (index >= m_transforms.size())
        return fields;
    const TransformEntry& entry = m_transforms[index];
    fields.name = entry.name == "?" ? std::string() : entry.name;
    if (IsEmptyRef(entry.single)) {
        fields.response = IsEmptyRef(entry.response) ? std::string() : NameOf(entry.response, "");
        fields.source = IsEmptyRef(entry.source) ? std::string() : NameOf(entry.source, "");
        fields.kind = entry.source.kind == skInputInit ? tkInitialState : tkFromSource;
    }
    fields.coef = entry.coef;
    return fields;
}

// Bad input is not refused but replaces what was there: the name turns into "?" and a reference
// into EmptyRef, so IsComplete reports the entry. The id stays, which lets other pages follow a
// rename.
void CTransformList::Update(std::size_t index, const TransformFields& fields)
{
    if (index >= m_transforms.size())
        return;
    TransformEntry& entry = m_transforms[index];
    entry.name = ValidName(fields.name) ? fields.name : std::string("?");
    // Fields describe a transform by response and source, so a single reference is given up on any
    // update.
    entry.single = EmptyRef;
    const SymbolRef response = Resolve(fields.response);
    entry.response = m_system && IsValidResponse(*m_system, response) ? response : EmptyRef;
    if (fields.kind == tkFromSource) {
        const SymbolRef source = Resolve(fields.source);
        entry.source = m_system && IsValidImpulseSource(*m_system, source) ? source : EmptyRef;
    } else {
        entry.source = SymbolRef(skInputInit, -1, 0, 0);
    }
    entry.coef = fields.coef;
}

// The copy keeps the name of its model and both count as duplicates until one is renamed. Only the
// id is its own. Without a valid index a blank entry is added.
std::size_t CTransformList::AddCopyOf(std::optional<std::size_t> index)
{
    TransformEntry entry;
    if (index && *index < m_transforms.size())
        entry = m_transforms[*index];
    entry.id = m_nextId++;
    m_transforms.push_back(entry);
    return m_transforms.size() - 1;
}

// The last remaining entry cannot be removed. The result is the index to select next: of three
// entries, removing 2 gives 1 and removing 0 gives 0.
std::optional<std::size_t> CTransformList::Remove(std::size_t index)
{
    if (m_transforms.size() < 2 || index >= m_transforms.size())
        return std::nullopt;
    m_transforms.erase(m_transforms.begin() + static_cast<std::ptrdiff_t>(index));
    return std::min(index, m_transforms.size() - 1);
}

std::array<std::string, 4> CTransformList::RowTexts(std::size_t index) const
{
    std::array<std::string, 4> texts;
    if (index >= m_transforms.size())
        return texts;
    const TransformEntry& entry = m_transforms[index];
    texts[0] = entry.name;
    // A single reference takes the response column and leaves the source column empty.
    if (IsEmptyRef(entry.single)) {
        texts[1] = NameOf(entry.response, "?");
        texts[2] = NameOf(entry.source, "?");
    } else {
        texts[1] = NameOf(entry.single, "?");
    }
    if (entry.coef)
        texts[3] = AcTransformString(analysisstr::Yes);
    return texts;
}

std::string CTransformList::InitialStatesText() const
{
    std::string text;
    for (const InitialValueEntry& entry : m_initialStates) {
        if (!text.empty())
            text += ", ";
        text += NameOf(entry.variable, "?") + "=" + entry.value.text;
    }
    return text;
}

// Counted once and then cached, so later changes to the problem's commands are not noticed. For
// the group the map stays empty.
const std::map<std::string, int>& CTransformList::EarlierNames() const
{
    if (m_earlierNames)
        return *m_earlierNames;
    m_earlierNames.emplace();
    if (!m_problem || !m_system || m_position == -2)
        return *m_earlierNames;
    bool nearest = true;
    for (int i = m_problem->FindPreviousCommand(m_position, ckTran, 2); i >= 0;
         i = m_problem->FindPreviousCommand(i, ckTran, 2)) {
        // The first TRAN met is passed over: a name counted both there and in m_transforms would
        // reach 2 and never be unique.
        if (nearest) {
            nearest = false;
            continue;
        }
        for (const SymbolRef& ref : static_cast<const CTranCommand&>(*m_problem->commands[i]).functions)
            ++(*m_earlierNames)[utils::ToUpper(NameOf(ref, "?"))];
    }
    return *m_earlierNames;
}

// An entry counts itself, so one occurrence is allowed. H1 in the list and h1 in an earlier TRAN
// make 2, and the name is refused.
bool CTransformList::IsNameUnique(const std::string& name) const
{
    const std::string key = utils::ToUpper(name);
    const auto& earlier = EarlierNames();
    const auto found = earlier.find(key);
    int count = found == earlier.end() ? 0 : found->second;
    for (const TransformEntry& entry : m_transforms)
        if (count < 2 && utils::ToUpper(entry.name) == key)
            ++count;
    return count < 2;
}

bool CTransformList::IsComplete(std::size_t index) const
{
    if (index >= m_transforms.size())
        return false;
    const TransformEntry& entry = m_transforms[index];
    if (!ValidName(entry.name) || !IsNameUnique(entry.name))
        return false;
    // A single reference is enough by itself; otherwise both source and response are needed.
    return !IsEmptyRef(entry.single) || (!IsEmptyRef(entry.source) && !IsEmptyRef(entry.response));
}

// Applies the rule of IsComplete to all entries but counts the names once instead of scanning the
// list for each entry. The two must be changed together.
std::vector<std::size_t> CTransformList::IncompleteTransforms() const
{
    // A copy, so that the list's own names do not end up in the cached map.
    std::map<std::string, int> counts = EarlierNames();
    for (const TransformEntry& entry : m_transforms)
        ++counts[utils::ToUpper(entry.name)];
    std::vector<std::size_t> incomplete;
    for (std::size_t i = 0; i < m_transforms.size(); ++i) {
        const TransformEntry& entry = m_transforms[i];
        const bool named = ValidName(entry.name) && counts[utils::ToUpper(entry.name)] < 2;
        const bool given =
            !IsEmptyRef(entry.single) || (!IsEmptyRef(entry.source) && !IsEmptyRef(entry.response));
        if (!named || !given)
            incomplete.push_back(i);
    }
    return incomplete;
}

// Reports the first problem only, in the order name, response, source. A field marked as not
// usable is not checked, and a result left at its defaults means nothing was found.
TransformCheck CTransformList::CheckFields(const std::string& name, const std::string& response,
                                           bool responseUsable, const std::string& source, bool sourceUsable) const
{
    TransformCheck check;
    // Meant for a name already stored in the list: one that occurs once there passes, as
    // IsNameUnique objects from the second occurrence on.
    if (!IsNameUnique(name)) {
        check.messageId = analysisstr::TransformNameUsed;
        check.message = AcTransformString(analysisstr::TransformNameUsed);
        utils::FormatPlaceholder(check.message, name);
        check.control = transformctl::Name;
    } else if (responseUsable && !(m_system && IsValidResponse(*m_system, Resolve(response)))) {
        check.messageId = analysisstr::InvalidTransformOutput;
        check.message = AcTransformString(analysisstr::InvalidTransformOutput);
        check.control = transformctl::Response;
    } else if (sourceUsable && !(m_system && IsValidImpulseSource(*m_system, Resolve(source)))) {
        check.messageId = analysisstr::InvalidTransformInput;
        check.message = AcTransformString(analysisstr::InvalidTransformInput);
        check.control = transformctl::Source;
    }
    return check;
}

// Incomplete entries are handed over too, with "?" for what is missing, so a caller that needs
// complete ones asks IncompleteTransforms first.
OperatorFunctionsData CTransformList::ToData() const
{
    OperatorFunctionsData data;
    for (const TransformEntry& entry : m_transforms) {
        TransformRecord record;
        record.name = entry.name;
        record.reference = entry.single;
        if (IsEmptyRef(entry.single)) {
            record.response = NameOf(entry.response, "?");
            record.source = NameOf(entry.source, "?");
        }
        record.coef = entry.coef;
        data.transforms.push_back(record);
    }
    data.initialStates = m_initialStates;
    return data;
}

}  // namespace vexdesk
