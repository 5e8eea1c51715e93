#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "language/ErrorProcessor.h"
#include "language/NameIndex.h"
#include "language/ParseResults.h"
#include "language/TextPosition.h"
#include "utils/PointerArray.h"
#include "utils/StringUtils.h"

// Name resolution helpers beside the CSystemInfo methods ResolveVariable,
// LookupFunction, GetSymbolName, GetItemComment and GetSymbolDescription
// (defined with them in ParserNames.cpp).

// Prefix numbers of written names: 0-15 single, 17-22 MOD.V ... IM.V,
// 23-28 MOD.I ... IM.I (SymbolPrefixNames).
enum NamePrefix : int {
    pfNone = -1,
    pfV = 0, pfI, pfVD, pfID, pfE, pfJ, pfBS, pfStep, pfMod, pfDb, pfRad, pfDeg, pfRe, pfIm, pfDel, pfSlo,
    pfModV = 17, pfDbV, pfRadV, pfDegV, pfReV, pfImV,
    pfModI = 23, pfDbI, pfRadI, pfDegI, pfReI, pfImI,
};

// The single prefix 0-15 that the text names ignoring case; -1 when none.
int FindNamePrefix(const std::string& text);

struct SplitNameResult {
    bool valid = false;  // false after an unknown instance segment
    std::string name;
    int prefix = pfNone;
    int instance = 0;  // instance-tree entry of the system the name is in
};

// Walks prefix and instance segments of a written name in system; an
// instance segment that names no instance reports "Submodel '{}' has not been
// defined" and yields an invalid result with an empty name.
SplitNameResult SplitName(const CSystemInfo& system, const std::string& text, const TextPosition& position,
                          IMorvexErrorProcessor* errors);

// 'prefix.name' of an operator function: kinds 61-70, -1 with a message.
SymbolRef ResolveOperatorFunctionRef(const CSystemInfo& system, const std::string& text,
                                     const TextPosition& position, IMorvexErrorProcessor* errors);

// Elements, submodel instances and blocks other than "#equ" equations.
bool CheckSymbolReferenceKind(const CSystemInfo& system, const SymbolRef& ref);

// Position of the first record whose name equals name ignoring case; -1 when none.
template <class Records>
int FindNameNoCase(const Records& records, const std::string& name)
{
    return FindIndexedNameNoCase(
        records, name, [](const auto& record) -> const std::string& { return record.name; }, nullptr, 0, 0);
}

// The same answer for an owning list, through its name index once the list is long.
template <class T>
int FindNameNoCase(const qor_utils::pointer_array<T>& records, const std::string& name)
{
    NameIndex* index = records.size() < NameIndexMinSize ? nullptr : &records.template companion<NameIndex>();
    return FindIndexedNameNoCase(
        records, name, [](const T& record) -> const std::string& { return record.name; }, index,
        records.modification_count(), records.rewrite_count());
}
