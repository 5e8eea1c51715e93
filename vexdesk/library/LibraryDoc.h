#pragma once

#include "platform/Document.h"
#include "platform/FileWatchingDocument.h"
#include "vexdesk/library/core/LibraryHistory.h"
#include "vexdesk/text/base/AutosavedCopy.h"
#include "vexdesk/text/base/FileOnDisk.h"

#include <string>

namespace vexdesk {

// The document of one symbol library file: its symbols with their histories
// and the history of library actions (vexdesk/library/core), the read-only
// state of the file and the modified state of the document.
class CLibraryDoc : public platform::CDocument, public IAutosavedDocument, public platform::IFileWatchingDocument {
public:
    // Hints of UpdateAllViews.
    static constexpr long HintSymbolChanged = 1;
    static constexpr long HintRefresh = 2;

    CLibraryDoc();

    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    bool OnSaveDocument(const std::string& path) override;
    // A clean state is only taken while every symbol is at a saved state:
    // a symbol left out of a save keeps the document modified.
    void SetModifiedFlag(bool modified = true) override;
    bool SaveModified() override;
    void DeleteContents() override;

    // The file changed by another program: asks to read it again (No by
    // default over unsaved edits, which the reading ends with their undo
    // steps). Declined, the window keeps its version and a save asks before
    // replacing the file.
    void CheckFileOnDisk() override;
    void OnFileChanged(const std::string&) override {}
    // Reads the file again into a fresh history; false, with the window's
    // symbols kept, when it cannot be read.
    bool ReloadFromDisk();

    int GetSymbolCount() const { return m_history.GetSymbolCount(); }
    diagram::CDSymbol* GetSymbol(int index) const { return m_history.GetSymbol(index); }
    std::set<diagram::CDDrawingPrimitive*>& GetSelection(int index) { return m_history.GetSelection(index); }
    diagram::CDSymbolPin*& GetSelectedPin(int index) { return m_history.GetSelectedPin(index); }
    int FindSymbolIndex(const std::string& name) const { return m_history.FindSymbolIndex(name); }
    bool IsReadOnly() const { return m_readOnly; }
    library::CLibraryHistory& History() { return m_history; }
    const library::CLibraryHistory& History() const { return m_history; }

    void PushSymbolState(int index);
    void UndoSymbol(int index);
    void RedoSymbol(int index);
    bool CanUndoSymbol(int index) const { return m_history.CanUndoSymbol(index); }
    bool CanRedoSymbol(int index) const { return m_history.CanRedoSymbol(index); }

    void InsertSymbol(int at, int copyOf);
    void DeleteSymbol(int index);
    void MoveSymbol(int from, int to);
    int UndoLibrary();
    int RedoLibrary();
    bool CanUndoLibrary() const { return m_history.CanUndoLibrary(); }
    bool CanRedoLibrary() const { return m_history.CanRedoLibrary(); }

    void NotifySymbolChanged();
    void RefreshViews();

    // The automatic backup copy of the document's own file.
    std::string GetBackupPath() const;
    CAutosavedCopy& AutosavedCopy() override { return m_autosaved; }
    // Taken, the copy's symbols come in as edits of the symbols they differ
    // from (CLibraryHistory::TakeVersion).
    void OfferAutosavedCopy() override;

private:
    bool TakeAutosavedCopy(const std::string& copy);
    // The file's symbols as the history's clean start; false, after telling
    // the user and with the history untouched, when it cannot be read whole.
    bool ReadLibraryFile(const std::string& path);

    library::CLibraryHistory m_history;
    CAutosavedCopy m_autosaved;
    bool m_readOnly = false;
    // The file as the window last read or wrote it.
    CFileOnDisk m_disk;
};

}  // namespace vexdesk
