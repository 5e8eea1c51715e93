#pragma once

// The search for a symbol that a diagram names but its library no longer
// gives: every symbol library below the diagram's folder and below each
// model folder, and the user's choice among those that hold it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "utils/StringUtils.h"

namespace diagram {

class CDSymbol;
class ILibrarySymbols;

// Asked by the reader for a part whose symbol the libraries do not give.
class SymbolLocator {
public:
    virtual ~SymbolLocator() = default;
    // A replacement with one reference added for the caller, or null.
    virtual CDSymbol* Locate(const std::string& library, const std::string& symbol, const std::string& folder) = 0;
};

// The user's side of a missing symbol: the "Missing Symbol" dialog and the
// message box.
class IMissingSymbolChooser {
public:
    virtual ~IMissingSymbolChooser() = default;
    // The dialog with the symbol name, the library the diagram gave and the
    // libraries that hold the symbol (ordered ignoring case): true when it
    // ended with OK and a library was chosen, whose name is then in chosen.
    virtual bool ChooseLibrary(const std::string& symbol, const std::string& library,
                               const std::vector<std::string>& libraries, std::string& chosen) = 0;
    // Tells which symbols no library holds (after a whole read, in one
    // message); by default in a message box.
    virtual void ReportNotFound(const std::string& message);
};

// Library names, each once ignoring case (the first spelling stays).
using LibraryNameSet = std::set<std::string, utils::TextLess>;

// The locator of one load of one diagram. Each symbol name (ignoring case)
// is decided once: later parts get the same answer without a new search or
// question. Each library file below the searched folders is read at most
// once, however many names are missing: the first search of a folder notes
// the symbol names of every library below it. Folder links are not followed
// and only regular files are read.
class CFolderSymbolLocator : public SymbolLocator {
public:
    CFolderSymbolLocator(ILibrarySymbols& libraries, IMissingSymbolChooser& chooser);
    ~CFolderSymbolLocator() override;
    CFolderSymbolLocator(const CFolderSymbolLocator&) = delete;
    CFolderSymbolLocator& operator=(const CFolderSymbolLocator&) = delete;

    // Searches the diagram's folder (empty: the working folder) and every
    // model folder that is set, then asks the user to choose when some
    // library holds the symbol; the answer, null included, is kept for the
    // name. Symbols found nowhere are told by the reader's caller.
    CDSymbol* Locate(const std::string& library, const std::string& symbol, const std::string& folder) override;
    // Adds the name (file name without folder and extension) of every
    // library below the folder that holds the symbol.
    void SearchFolder(LibraryNameSet& libraries, const std::string& symbol, const std::string& folder);

    // Whether the user chose a replacement library: the document is then
    // modified after loading.
    bool WasSymbolReplaced() const { return m_replaced; }
    // Whether the user was asked to choose a library for the symbol.
    bool WasAsked(const std::string& symbol) const { return m_asked.count(symbol) != 0; }
    // How many library files were read (for tests and benchmarks).
    std::size_t GetLoadCount() const { return m_fileSymbols.size(); }

private:
    // Lower-case symbol name -> the names of the libraries that hold it.
    using SymbolLibraryIndex = std::unordered_map<std::string, std::vector<std::string>>;
    using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;

    const SymbolLibraryIndex& IndexOfFolder(const std::string& folder);
    const std::vector<std::string>& SymbolsOfFile(const std::string& path, const FileIdentity& identity);

    ILibrarySymbols& m_libraries;
    IMissingSymbolChooser& m_chooser;
    // The answer for each symbol name; a symbol here holds a reference of the
    // cache, so that a later part gets a live symbol even when every other
    // holder has let go of it.
    std::map<std::string, CDSymbol*, utils::TextLess> m_cache;
    std::unordered_map<std::string, SymbolLibraryIndex> m_folderIndexes;
    // Lower-case symbol names of every library file read, by device and
    // inode, so that folders that overlap share their reads.
    std::map<FileIdentity, std::vector<std::string>> m_fileSymbols;
    bool m_replaced = false;
    std::set<std::string, utils::TextLess> m_asked;
};

}  // namespace diagram
