#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "diagram/Diagram.h"
#include "platform/Document.h"

class CSystemInfo;

namespace diagram {
class ILibrarySymbols;
class IMissingSymbolChooser;
}  // namespace diagram

namespace vexdesk {

class CInputDoc;

// One undo snapshot: a diagram with the selection that goes with it. Older
// snapshots may be kept as file text (Pack) and rebuilt when reached, from
// the symbols they held, so a library changed on disk meanwhile does not
// change an undo.
class CDiagramState {
public:
    CDiagramState();
    // The undo copy of the source (modified), with its selection carried over.
    CDiagramState(CDiagramState& source, const std::string& path);
    ~CDiagramState();
    CDiagramState(const CDiagramState&) = delete;
    CDiagramState& operator=(const CDiagramState&) = delete;

    bool modified = false;
    diagram::Selection selection;
    diagram::TagSelection tags;
    diagram::CDNode* currentNode = nullptr;

    // The diagram, rebuilt first when the snapshot was packed.
    // The path is the document's, which the parts of a packed diagram get.
    diagram::CDDiagram& Diagram(const std::string& path);
    bool IsPacked() const { return !m_diagram; }
    // Keeps the diagram as its file text with the selection by list index,
    // which costs a fraction of the objects' memory. room: storage the text
    // may take (that of a state being dropped).
    void Pack(std::string room = {});
    // The packed text's storage, for a state that is being dropped.
    std::string TakePackedText() { return std::move(m_text); }

private:
    void Unpack(const std::string& path);

    std::unique_ptr<diagram::CDDiagram> m_diagram;
    std::string m_text;
    // The symbols of the packed diagram's parts, one reference each.
    std::unique_ptr<diagram::ILibrarySymbols> m_symbols;
    // The packed selection: object and tag positions in list order.
    std::vector<std::size_t> m_selectedIndexes;
    std::vector<std::size_t> m_selectedTagIndexes;
    diagram::Point m_currentNodePosition{};
    bool m_hasCurrentNode = false;
};

// The objects of the set in the diagram's list order (labels, connectors,
// bus entries, parts, notes, rectangles), so that what is written or
// dragged from a selection does not depend on addresses.
std::vector<diagram::CDSelectable*> OrderedSelection(diagram::CDDiagram& diagram, const diagram::Selection& selection);
std::vector<diagram::CDTag*> OrderedTags(diagram::CDDiagram& diagram, const diagram::TagSelection& tags);

// The document of one diagram file: an undo history of whole-diagram
// snapshots, the change time in nanoseconds since 1970 (compared with the
// related text's), and the read-only state of the file.
class CDiagramDoc : public platform::CDocument {
public:
    static constexpr int MaxStates = 64;
    // Snapshots this close to the newest stay whole; older ones are packed.
    static constexpr int WholeStates = 8;

    CDiagramDoc();
    ~CDiagramDoc() override;

    bool OnNewDocument() override;
    // False without a message for a path that does not exist and for an
    // older-format file that cannot be read; a current-format file that
    // cannot be read throws std::runtime_error with the reason.
    bool OnOpenDocument(const std::string& path) override;
    // A ".sch" saved under its own name writes "<name>.dia" beside it, after
    // asking before replacing one; a failure is shown with path and reason
    // and answers false, the document staying modified.
    bool OnSaveDocument(const std::string& path) override;
    void SetPathName(const std::string& path) override;
    void SetModifiedFlag(bool modified = true) override;
    bool SaveModified() override;
    virtual void SetTitleFromName(std::string name);

    diagram::CDDiagram* GetDiagram();
    diagram::Selection& GetSelection();
    diagram::TagSelection& GetSelectedTags();
    diagram::CDNode*& GetCurrentNode();
    void ClearSelection();

    void PushUndoState();
    // The state, a copy of the current one changed on its own, becomes the
    // newest step of the history as PushUndoState's copy would.
    void PushState(std::unique_ptr<CDiagramState> state);
    void Undo();
    void Redo();
    bool CanUndo() const { return m_index > 0; }
    bool CanRedo() const { return m_index + 1 < static_cast<int>(m_states.size()); }
    int GetStateCount() const { return static_cast<int>(m_states.size()); }
    int GetStateIndex() const { return m_index; }
    const CDiagramState& GetState(int index) const { return *m_states.at(static_cast<std::size_t>(index)); }

    void InvalidateViews();
    void UpdateAllScrollSizes();
    void UpdateTitle();

    std::int64_t GetChangeTime() const { return m_changeTime; }
    void SetChangeTime(std::int64_t time) { m_changeTime = time; }
    bool IsReadOnly() const { return m_readOnly; }
    // The automatic backup copy of the document's own file.
    std::string GetBackupPath() const;

    // The text the diagram is drawn for: its path with the extension "mod"
    // for a submodel diagram, "prb" for a problem diagram.
    std::string GetTextPath();
    // Writes that text anew holding only its header and end line, with LF
    // line ends as every new text is written. Throws std::runtime_error with
    // the reason when the file cannot be written.
    void CreateTextSkeleton();
    // The template index (doctemplate) of that text.
    int GetTextTemplate();
    // That text's open document; null when it is not open.
    CInputDoc* FindTextDocument();
    // The open text document's change time, else the file's; -1 without one.
    std::int64_t GetTextTime();
    bool IsTextNewer();
    // The text regenerated from the diagram, after asking when ask is set
    // (and always when the text has fatal errors); the text then counts as
    // made at the diagram's time. True when the text agrees with the diagram.
    bool UpdateTextFromDiagram(CInputDoc* text, bool ask);
    // The diagram brought in line with the parsed text on a copy, which
    // enters the history only when the user keeps the changes; the diagram
    // then counts as made at the text's time.
    void UpdateFromText(CInputDoc& text);
    // The related text's parse: the open document's, else the file parsed
    // (null when unreadable or empty); one reference for the caller.
    CSystemInfo* ParseRelatedText();
    // A text of the related text's kind parsed as if it were at the path;
    // one reference for the caller, null when it does not parse.
    CSystemInfo* ParseTextBytes(std::string bytes, const std::string& path);
    // The submodel as the related text sees it, else searched by name beside
    // the diagram and in the model folders; one reference for the caller.
    CSystemInfo* ResolveSubmodelInfo(const std::string& name);

    // Hints of UpdateAllViews.
    static constexpr long HintInvalidate = 1;
    static constexpr long HintScrollSizes = 2;

private:
    CDiagramState& Current();
    void ResetHistory();
    void MoveTo(int index);
    void DeleteBackup() const;

    std::int64_t m_changeTime;
    bool m_readOnly = false;
    int m_index = 0;
    std::vector<std::unique_ptr<CDiagramState>> m_states;
    // The ".sch" that a save wrote beside itself as this ".dia".
    std::string m_savedOld;
    std::string m_savedAs;
    // Save As keeps the modified state that the framework would clear.
    bool m_keepModifiedOnce = false;
};

// Set by the symbol locator when the user took a missing symbol from another
// library; cleared before a diagram file is read.
bool WasSymbolReplaced();
void SetSymbolReplaced(bool replaced);

// Where diagram documents find their symbols and ask for missing ones. The
// program installs its library cache and the missing-symbol dialog; without
// them the libraries are read from files and nothing is asked.
diagram::ILibrarySymbols& GetDiagramSymbols();
diagram::ILibrarySymbols* SetDiagramSymbols(diagram::ILibrarySymbols* symbols);
diagram::IMissingSymbolChooser& GetMissingSymbolChooser();
diagram::IMissingSymbolChooser* SetMissingSymbolChooser(diagram::IMissingSymbolChooser* chooser);

// The heading of a changed block of the difference report.
inline constexpr const char* kDiffReportHeading = "From line {} on";

// Message ids.
inline constexpr unsigned int IDS_REPLACE_DIAGRAM_FILE = 3256;
void RegisterDiagramDocStrings();

}  // namespace vexdesk
