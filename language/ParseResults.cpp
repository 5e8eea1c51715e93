#include "language/ParseResults.h"

#include <ctime>

#include "language/ParseResultsExternal.h"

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
    return !(type == etC || type == etG || type == etJ || type == etFJ);
}

FunctionRecord::FunctionRecord()
{
    namedValues.reserve(FunctionNamedValueCount);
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
    return new CShortInfo(from.GetPath(), from.GetName(), from.GetTitle(), from.HasFatalErrors(),
                          from.HasNonFatalErrors(), from.HasWarnings(), from.size, from.time);
}

// ---- CSystemInfo: life and messages -----------------------------------------------

CSystemInfo::CSystemInfo(std::string systemName_) : systemName(std::move(systemName_))
{
    time = static_cast<int64_t>(std::time(nullptr));
}

CSystemInfo::~CSystemInfo()
{
    // Held objects: give back the reference each answer came with.
    for (CSystemInfo* submodel : externalSubmodels)
        if (submodel)
            submodel->Release();
    for (CFunctionInfo* function : functionInfos)
        if (function)
            function->Release();
    for (CCatalog* catalog : catalogs)
        if (catalog)
            catalog->Release();
}

std::string CSystemInfo::GetMessageText(int index) const
{
    if (index < 0 || index >= static_cast<int>(messages.size()))
        return {};
    return messages[index].text;
}

int CSystemInfo::GetSeverity(int index) const
{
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

std::string* CSystemInfo::ReportError(MessageCode code, const TextPosition& position)
{
    messages.push_back(MessageRecord{position, code, GetMessageTemplate(code)});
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
    return &messages.back().text;
}
