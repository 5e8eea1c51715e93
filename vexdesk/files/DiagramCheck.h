#pragma once

// The Diagram column of the file list: whether the diagram beside a text
// still generates that text. Runs on the list's worker thread, so nothing
// here asks the user anything.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "diagram/DiagramFile.h"

class CSystemInfo;

namespace diagram {
class CDLibrary;
}

namespace vexdesk::files {

// Symbols of one diagram's load: each library is asked of find once (by
// name ignoring case and folder) and kept while this lives, so a diagram of
// many parts reads each library file once even where the caches would load
// a new copy per request.
class CKeptLibrarySymbols : public diagram::ILibrarySymbols {
public:
    // One reference added for the caller, or null.
    using FindLibrary = std::function<diagram::CDLibrary*(const std::string& name, const std::string& folder)>;

    explicit CKeptLibrarySymbols(FindLibrary find);
    ~CKeptLibrarySymbols() override;
    CKeptLibrarySymbols(const CKeptLibrarySymbols&) = delete;
    CKeptLibrarySymbols& operator=(const CKeptLibrarySymbols&) = delete;

    diagram::CDSymbol* FindLibrarySymbol(const std::string& library, const std::string& symbol,
                                         const std::string& folder) override;
    // The caches search the model folders themselves.
    int GetModelDirCount() const override { return 0; }
    std::string GetModelDir(int) const override { return {}; }

private:
    FindLibrary m_find;
    // Null for a library no folder holds, so it is not searched again.
    std::unordered_map<std::string, diagram::CDLibrary*> m_libraries;
};

// Equal once every CR LF is taken as LF.
bool SameIgnoringLineEnds(std::string_view a, std::string_view b);

// The diagram file beside a problem or submodel text: its extension
// replaced by "dia".
std::string DiagramPathOf(const std::string& textPath);

// "OK" when the diagram beside the text generates the text (the file's or
// its open editor's) up to line ends, "Out-of-date" when not or when the
// diagram cannot be read; empty without a diagram.
std::string CheckDiagramState(const std::string& textPath, const std::string& text, diagram::ILibrarySymbols& symbols);
// The same over a parse of exactly that text (the list's own, so that the
// file is parsed once).
std::string CheckDiagramState(const std::string& textPath, const std::string& text, CSystemInfo* parsed,
                              diagram::ILibrarySymbols& symbols);

}  // namespace vexdesk::files
