#pragma once

// The diagram file (".dia"): what its readers ask of the layers above
// (symbols by library and name, the model folders; the locator of missing
// symbols has its own header), a plain file-backed symbol source, and the
// line readers.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diagram/Library.h"
#include "diagram/Selectable.h"
#include "diagram/SymbolLocator.h"

namespace gdc {
class CGDC;
}

namespace diagram {

class CDDiagram;

// Symbols of the libraries known to the application.
class ILibrarySymbols {
public:
    virtual ~ILibrarySymbols() = default;
    // The symbol of that name (ignoring case) in the library of that name
    // (no extension), searched near the folder of a diagram; one reference
    // is added for the caller; null when there is none.
    virtual CDSymbol* FindLibrarySymbol(const std::string& library, const std::string& symbol,
                                        const std::string& folder) = 0;
    virtual int GetModelDirCount() const = 0;
    // Model folder i, 0 <= i < count; empty when it is not set.
    virtual std::string GetModelDir(int i) const = 0;
};

// Libraries read from files: "<library>.lbr" found (ignoring case, also in
// sub-folders) in the diagram's folder, else in each model folder in order.
// Each library file is loaded once and kept while the source lives.
class CFileLibrarySymbols : public ILibrarySymbols {
public:
    explicit CFileLibrarySymbols(std::vector<std::string> modelFolders = {});
    ~CFileLibrarySymbols() override;
    CFileLibrarySymbols(const CFileLibrarySymbols&) = delete;
    CFileLibrarySymbols& operator=(const CFileLibrarySymbols&) = delete;

    CDSymbol* FindLibrarySymbol(const std::string& library, const std::string& symbol,
                                const std::string& folder) override;
    int GetModelDirCount() const override { return static_cast<int>(m_modelFolders.size()); }
    std::string GetModelDir(int i) const override { return m_modelFolders.at(static_cast<std::size_t>(i)); }

private:
    CDLibrary* FindLibrary(const std::string& library, const std::string& folder);

    std::vector<std::string> m_modelFolders;
    // By folder and lower-case library name; null when no file was found.
    std::map<std::pair<std::string, std::string>, CDLibrary*> m_byName;
    // By file path, so that one file is loaded once.
    std::map<std::string, CDLibrary*> m_byPath;
};

// The object of one line of the current form, or null for a line that is
// skipped. A part's symbol comes from the libraries, else from the locator.
std::unique_ptr<CDSelectable> CreateDiagramObject(const std::vector<std::string>& fields, const std::string& path,
                                                  ILibrarySymbols& libraries, SymbolLocator* locator);
// The same for the old form; texts are measured on the device.
std::unique_ptr<CDSelectable> CreateOldDiagramObject(const std::vector<std::string>& fields,
                                                     const std::string& path, ILibrarySymbols& libraries,
                                                     gdc::CGDC& measure);
// Why a diagram text of that many bytes is not written: the readers refuse
// a file larger than MaxFileBytes, so CDDiagram::WriteFile refuses to write
// one, as the editors refuse such a paste.
std::string DiagramTooLargeText(std::uint64_t bytes);
// After a read: which parts kept a placeholder for a symbol found nowhere
// (CDSymbol::MakePlaceholder), the first few by name and how many more, and
// what becomes of them; empty when there are none. Parts whose symbol the
// locator already asked the user about are left out: the user has been told.
std::string MissingSymbolsMessage(const CDDiagram& diagram, const CFolderSymbolLocator* asked = nullptr);
// That message, when there is one, in one report of the chooser.
void ReportMissingSymbols(const CDDiagram& diagram, IMissingSymbolChooser& chooser,
                          const CFolderSymbolLocator* asked = nullptr);
// The title line and, for a submodel, the "model" line that begin every
// diagram file; a '"' in the title becomes "'".
std::string DiagramHeaderText(const std::string& title, bool submodel);
// The lines of the old form up to its first "text" line, inserted into the
// diagram (CDDiagram::LoadOldFormat reads them from the file).
void ReadOldFormat(CDDiagram& diagram, std::string_view text, const std::string& path, ILibrarySymbols& libraries,
                   gdc::CGDC& measure);

}  // namespace diagram
