#pragma once

#include "platform/Document.h"
#include "vexdesk/library/core/LibraryHistory.h"
#include "vexdesk/text/base/AutosavedCopy.h"

#include <string>

namespace vexdesk {

// The document of one symbol library file: its symbols with their histories
// and the history of library actions (vexdesk/library/core), the read-only
// state of the file and the modified state of the document.
class CLibraryDoc : public platform::CDocument, public IAutosavedDocument {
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

    library::CLibraryHistory m_history;
    CAutosavedCopy m_autosaved;
    bool m_readOnly = false;
};

}  // namespace vexdesk
