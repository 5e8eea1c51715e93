#pragma once

#include <string>

#include "language/Scanner.h"
#include "utils/PointerArray.h"

// Small helpers shared by the front end's sources; not part of its interface.

struct ScanToken;

// What surrounds the text of a documentation line.
inline constexpr const char* LineBlanks = " \t\r\n";

inline bool InRange(int kind, int first, int last) { return kind >= first && kind <= last; }

// The keywords that name an analysis section after '*'.
inline bool IsAnalysisSection(int kind)
{
    return kind == KwTr || kind == KwAc || kind == KwPz || kind == KwFre || kind == KwTra;
}

// The entry at index; null outside the list.
template <class T>
T* At(const qor_utils::pointer_array<T>& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<std::size_t>(index)];
}

// The first documentation line of a token that is not a ":::" line.
std::string FirstDocumentationLine(const ScanToken& token);

// The ":::" lines of a token (documentation texts that begin with ':'),
// without that mark, one per line.
std::string JoinDescriptionLines(const ScanToken& token);

// Reads a whole file as the text mode of CTextFile gives it; false when it
// cannot be read.
bool ReadTextFile(const char* path, std::string& text);
