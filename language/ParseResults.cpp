/*
 * Implements the behaviour of parse results: text lookups for symbol kinds, records that create
 * optional values on demand, a message log with running counts, and the giving back of shared
 * objects. Each reported message is classed by its code and updates the counts and flags of its
 * system; a local system's log can be merged into another without losing those totals. Systems
 * hold references to functions, catalogs and external submodels, given back either early through
 * ReleaseSharedObjects or in the destructor. Both paths empty the lists as they go, so no
 * reference is returned twice.
 */
#include "language/ParseResults.h"

#include <ctime>
#include <utility>
#include <vector>

#include "language/ParseResultsExternal.h"
#include "language/ResultFreeing.h"

namespace {

// Indexed by kind; kinds 0-72 all have an entry, so kind 72 reads inside.
const char* const KindDescriptions[SymbolKindDescriptionCount] = {
    "", "", "",
    "solved variable; node across variable",
    "differentiated solved variable; differentiated node across variable",
    "modulus of node across variable",
    "modulus in dB of node across variable",
    "phase in RADs of node across variable",
    "phase in DEGs of node across variable",
    "real part of node across variable",
    "imaginary part of node across variable",
    "reference node",
    "reference node",
    "pole",
    "differentiated pole across variable",
    "submodel branch",
    "submodel branch",
    "differentiated through variable of submodel branch",
    "external submodel parameter",
    "element",
    "element across variable",
    "element through variable",
    "differetiated element across variable",
    "differetiated element through variable",
    "modulus of element across variable",
    "modulus in dB of element across variable",
    "phase in RADs of element across variable",
    "phase in DEGs of element across variable",
    "real part of element across variable",
    "imaginary part of element across variable",
    "modulus of element through variable",
    "modulus in dB of element through variable",
    "phase in RADs of element through variable",
    "phase in DEGs of element through variable",
    "real part of element through variable",
    "imaginary part of element through variable",
    "inductive coupling",
    "basic block",
    "BT block state variable",
    "evaluated variable; parameter",
    "global parameter - time",
    "global parameter - frequency",
    "global parameter - temperature",
    "event",
    "interval",
    "", "",
    "built-in function",
    "user defined function",
    "", "", "",
    "submodel",
    "", "", "", "", "", "", "", "",          // 53-60
    "", "", "", "", "", "", "", "", "", "",  // 61-70
    "", "",                                  // 71, 72
};

}  // namespace

const char* GetSymbolKindDescription(int kind)
{
    // A kind outside the table gives the same empty text as a kind without a description, so a
    // caller cannot tell the two apart.
    if (kind < 0 || kind >= SymbolKindDescriptionCount)
        return "";
    return KindDescriptions[kind];
}

const char* const SymbolPrefixNames[SymbolPrefixCount] = {
    "V", "I", "VD", "ID", "E", "J", "BS", "STEP", "MOD", "DB", "RAD", "DEG", "RE", "IM", "DEL", "SLO",
    "",
    "MOD.V", "DB.V", "RAD.V", "DEG.V", "RE.V", "IM.V", "MOD.I", "DB.I", "RAD.I", "DEG.I", "RE.I", "IM.I",
};

bool IsClassZElementType(int type)
{
    // Answers by exclusion: a type value not listed here, even an unknown one, counts as class Z.
    return !(type == etC || type == etG || type == etJ || type == etFJ);
}

const SourceValue& ElementRecord::SecondValue() const
{
    // Records without a second value share this one constant, so reading allocates nothing and the
    // returned reference stays valid.
    static const SourceValue none;
    return m_secondValue ? *m_secondValue : none;
}

SourceValue& ElementRecord::SetSecondValue()
{
    // Creates the value on the first call; later calls return the same object with what was
    // already written to it.
    if (!m_secondValue)
        m_secondValue = std::make_unique<SourceValue>();
    return *m_secondValue;
}

FunctionRecord::FunctionRecord()
{
    namedValues.reserve(FunctionNamedValueCount);
    // Fills every position up front, so indexes 0 to FunctionNamedValueCount - 1 hold an object
    // from construction on.
    for (int i = 0; i < FunctionNamedValueCount; ++i)
        namedValues.push_back(new SourceValue);
}

// ---- CShortInfo ---------------------------------------------------------------

CShortInfo::CShortInfo(std::string path_, std::string name_, std::string title_, bool hasFatal_,
                       bool hasErrors_, bool hasWarnings_, int64_t size_, int64_t time_)
    : hasFatal(hasFatal_),
      hasErrors(hasErrors_),
      hasWarnings(hasWarnings_),
      name(std::move(name_)),
      title(std::move(title_)),
      path(std::move(path_)),
      size(size_),
      time(time_)
{
}

CShortInfo* CShortInfo::CopySummary(const CShortInfo& from)
{
    // Messages and their counts are left behind, and the time is the source's, not the moment of
    // copying. The three flags are adjacent bools: swapping two would still compile.
    return new CShortInfo(from.GetPath(), from.GetName(), from.GetTitle(), from.HasFatalErrors(),
                          from.HasNonFatalErrors(), from.HasWarnings(), from.size, from.time);
}

// ---- CSystemInfo: life and messages -----------------------------------------------

CSystemInfo::CSystemInfo(std::string systemName_) : systemName(std::move(systemName_))
{
    time = static_cast<int64_t>(std::time(nullptr));
}

namespace {

// The held submodels whose reference is being given back on this thread.
// Ending a submodel gives back the ones it holds in turn; a chain of them is
// thus released one after another rather than one inside another, however
// long it is.
thread_local std::vector<CSystemInfo*>* t_releasing = nullptr;

// Gives back the references the system holds to objects other results
// share, emptying its lists of them.
void ReleaseHeldObjects(CSystemInfo& system)
{
    // The list is emptied before the first release, so a later call for the same system, such as
    // from its destructor, finds nothing to give back again.
    for (CFunctionInfo* function : std::exchange(system.functionInfos, {}))
        if (function)
            function->Release();
    for (CCatalog* catalog : std::exchange(system.catalogs, {}))
        if (catalog)
            catalog->Release();
    // An outer call on this thread is already releasing: hand it the submodels and return. If A
    // holds B and B holds C, ending B appends C to A's list, and A's loop releases it next.
    if (t_releasing) {
        t_releasing->insert(t_releasing->end(), system.externalSubmodels.begin(), system.externalSubmodels.end());
        system.externalSubmodels.clear();
        return;
    }
    std::vector<CSystemInfo*> releasing = std::exchange(system.externalSubmodels, {});
    t_releasing = &releasing;
    // The list grows while submodels end.
    for (std::size_t i = 0; i < releasing.size(); ++i)
        if (releasing[i])
            releasing[i]->Release();
    // Must be cleared before the local vector goes out of scope, or the next system to end on this
    // thread would append to a dead list.
    t_releasing = nullptr;
}

}  // namespace

// Held objects: give back the reference each answer came with.
CSystemInfo::~CSystemInfo() { ReleaseHeldObjects(*this); }

void ReleaseSharedObjects(CSystemInfo& system)
{
    // Local submodels nest as deep as the text: walked, not recursed.
    std::vector<CSystemInfo*> systems{&system};
    while (!systems.empty()) {
        CSystemInfo* next = systems.back();
        systems.pop_back();
        // Empties the lists of held objects but leaves localSubmodels alone, so the nested systems
        // can still be walked afterwards.
        ReleaseHeldObjects(*next);
        for (CSystemInfo* local : next->localSubmodels)
            if (local)
                systems.push_back(local);
    }
}

bool IsAnyPartHeld(const CSystemInfo& system)
{
    std::vector<const CSystemInfo*> systems{&system};
    while (!systems.empty()) {
        const CSystemInfo* next = systems.back();
        systems.pop_back();
        // A nested local submodel can be referenced while the outermost system has a count of
        // zero, so each one is checked. External submodels are not followed.
        if (next->GetRefCount() > 0)
            return true;
        for (const CSystemInfo* local : next->localSubmodels)
            if (local)
                systems.push_back(local);
    }
    return false;
}

std::string CSystemInfo::GetMessageText(int index) const
{
    if (index < 0 || index >= static_cast<int>(messages.size()))
        return {};
    return messages[index].text;
}

int CSystemInfo::GetSeverity(int index) const
{
    // An index out of range gives -1 here and in GetMessageCode, while the text and position
    // getters give empty values.
    if (index < 0 || index >= static_cast<int>(messages.size()))
        return -1;
    return SeverityOfCode(messages[index].code);
}

TextPosition CSystemInfo::GetMessagePosition(int index) const
{
    if (index < 0 || index >= static_cast<int>(messages.size()))
        return {};
    return messages[index].position;
}

int CSystemInfo::GetMessageCode(int index) const
{
    if (index < 0 || index >= static_cast<int>(messages.size()))
        return -1;
    return messages[index].code;
}

// Logs a message with its template text and returns a pointer to that text, so the caller can
// complete it. Use the pointer before the next report, which may move the log.
std::string* CSystemInfo::ReportError(MessageCode code, const TextPosition& position)
{
    MessageRecord& message = messages.Append(MessageRecord{position, code, GetMessageTemplate(code)});
    // The code alone decides the class: up to 5 is a warning, 6 to 74 an error, 75 and above
    // fatal. A new code must therefore be numbered within the range of its class.
    if (code < 6) {
        ++warningCount;
        hasWarnings = true;
    } else if (code < 75) {
        ++errorCount;
        hasErrors = true;
    } else {
        ++fatalCount;
        hasFatal = true;
    }
    return &message.text;
}

void CSystemInfo::AdoptMessages(const CSystemInfo& local)
{
    if (local.messages.empty())
        return;
    // On success the messages join this log without passing through ReportError, so counts and
    // flags have to be brought up to date here.
    if (messages.Adopt(local.messages)) {
        // The local counts are those of the run just adopted.
        warningCount += local.warningCount;
        errorCount += local.errorCount;
        fatalCount += local.fatalCount;
        hasWarnings = hasWarnings || local.warningCount > 0;
        hasErrors = hasErrors || local.errorCount > 0;
        hasFatal = hasFatal || local.fatalCount > 0;
        return;
    }
    // Not next in this log: reported again one by one, from a copy, as
    // reporting may move the log being read.
    const std::vector<MessageRecord> copies(local.messages.begin(), local.messages.end());
    for (const MessageRecord& message : copies)
        *ReportError(message.code, message.position) = message.text;
}
