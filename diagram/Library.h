#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "diagram/Symbol.h"
#include "utils/PointerArray.h"
#include "utils/SafeObject.h"

namespace diagram {

// A symbol library: the symbols of one library file in file order. Owns its
// symbols; a symbol still referenced by a part outlives the library.
class CDLibrary : public qor_utils::CSafeObject {
public:
    CDLibrary() = default;
    // Loads the file at once.
    CDLibrary(std::string name, const std::string& path);
    ~CDLibrary() override = default;
    CDLibrary(const CDLibrary&) = delete;
    CDLibrary& operator=(const CDLibrary&) = delete;

    // Remembers the path and reads the file's symbols. Only a regular file
    // of at most MaxFileBytes is read; any other leaves the library empty,
    // without a message, and GetLoadError names the file and the reason.
    void Load(const std::string& path);
    const std::string& GetLoadError() const { return m_loadError; }
    // What was wrong with a file that was read: "<path>: the file ends early
    // at line n" (its last line cut short; the symbols before it are read)
    // or "<path>: not a symbol library file" (text, but no symbol in it);
    // empty when nothing was.
    const std::string& GetReadProblem() const { return m_readProblem; }
    bool IsCutShort() const { return m_cutShort; }
    // Symbol blocks one after another up to the end; blocks without a name or
    // with an empty border are dropped.
    void ReadSymbols(std::istream& in);
    void ReadSymbols(std::string_view text);
    // Every symbol's block in order.
    std::ostream& WriteSymbols(std::ostream& out) const;

    // The first symbol of that name ignoring case, else null; no reference is
    // added.
    CDSymbol* FindSymbol(std::string_view name) const;

    const std::string& GetName() const { return m_name; }
    const std::string& GetPath() const { return m_path; }
    // A symbol renamed in place must be announced with touch() for FindSymbol.
    qor_utils::pointer_array<CDSymbol>& GetSymbols() { return m_symbols; }
    const qor_utils::pointer_array<CDSymbol>& GetSymbols() const { return m_symbols; }

private:
    std::string m_name;
    qor_utils::pointer_array<CDSymbol> m_symbols;
    std::string m_path;
    std::string m_loadError;
    std::string m_readProblem;
    bool m_cutShort = false;
};

// "the file ends early at line n" when the text's last line has no line end
// and lacks tokens its keyword needs; empty otherwise.
std::string CheckLibraryEnd(std::string_view text);

// The bound of the diagram and library files that are read: a larger file is
// refused rather than read into memory.
inline constexpr std::uint64_t MaxFileBytes = 64ull << 20;

}  // namespace diagram
