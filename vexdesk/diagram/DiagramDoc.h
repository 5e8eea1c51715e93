#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diagram/Diagram.h"
#include "platform/Document.h"
#include "vexdesk/text/base/AutosavedCopy.h"
#include "platform/FileWatchingDocument.h"
#include "vexdesk/diagram/core/UsedFileVersions.h"
#include "vexdesk/text/base/FileOnDisk.h"

class CSystemInfo;

namespace diagram {
class ILibrarySymbols;
class IMissingSymbolChooser;
}  // namespace diagram

namespace vexdesk {

class CInputDoc;

// One undo snapshot: a diagram with the selection that goes with it. All
// but the current snapshot are kept as file text (Pack) and rebuilt when
// reached, from the symbols they held, so a library changed on disk
// meanwhile does not change an undo. A packed text may in turn be kept as
// its difference from the text of its neighbour towards the current
// snapshot: one edit changes a few lines. A snapshot's diagram keeps its
// address while the snapshot lives, packed or not, so that a diagram seen
// once is never mistaken for another.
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

    // The diagram, rebuilt first when the snapshot was packed in full; one
    // kept as a difference needs its history to rebuild it.
    // The path is the document's, which the parts of a packed diagram get.
    diagram::CDDiagram& Diagram(const std::string& path);
    bool IsPacked() const { return m_packed; }
    // Whether the diagram is a submodel's, without rebuilding a packed one:
    // the rebuilding binds submodel parts, which ask for the related text.
    bool IsSubmodel() const;
    bool IsDifference() const { return m_difference; }
    // Keeps the diagram as its file text with the selection by list index,
    // which costs a fraction of the objects' memory. room: storage the text
    // may take (that of a text no longer needed). With an heir, the diagram
    // and its selection are not destroyed but go to the heir (an unpacked
    // snapshot with an empty diagram), which then edits them: the push of an
    // undo state copies nothing.
    void Pack(std::string room = {}, CDiagramState* heir = nullptr);
    // The packed text's storage, for a state that is being dropped.
    std::string TakePackedText() { return std::move(m_text); }
    // The packed text: in full, or the older lines of the changes when kept
    // as a difference.
    const std::string& PackedText() const { return m_text; }
    // Keeps the full packed text as its difference from newer, the full text
    // of the neighbour towards the current snapshot (the next newer one for
    // an older snapshot), and gives back the full text's storage.
    std::string KeepAsDifference(std::string_view newer);
    // The full text again from newer, that neighbour's text, written into
    // room's storage.
    void RestoreFromDifference(std::string_view newer, std::string room);
    // Rebuilds a packed diagram like Diagram and gives back its text's
    // storage.
    std::string Unpack(const std::string& path);

private:
    // Bytes [at, at + length) of the newer text stand for
    // [from, from + size) of m_text in this one.
    struct Change {
        std::size_t at;
        std::size_t length;
        std::size_t from;
        std::size_t size;
    };

    std::unique_ptr<diagram::CDDiagram> m_diagram;
    bool m_packed = false;
    // The full text, or the bytes of the changes when kept as a difference.
    std::string m_text;
    bool m_difference = false;
    std::vector<Change> m_changes;
    std::size_t m_newerSize = 0;
    bool m_submodel = false;
    // The symbols of the packed diagram's parts, one reference each.
    std::unique_ptr<diagram::ILibrarySymbols> m_symbols;
    // The packed selection: object and tag positions in list order.
    std::vector<std::size_t> m_selectedIndexes;
    std::vector<std::size_t> m_selectedTagIndexes;
    diagram::Point m_currentNodePosition{};
    bool m_hasCurrentNode = false;
    // The connectivity's markers, which the text does not hold.
    std::vector<diagram::DiagramMarker> m_markers;
};

// The objects of the set in the diagram's list order (labels, connectors,
// bus entries, parts, notes, rectangles), so that what is written or
// dragged from a selection does not depend on addresses.
std::vector<diagram::CDSelectable*> OrderedSelection(diagram::CDDiagram& diagram, const diagram::Selection& selection);
std::vector<diagram::CDTag*> OrderedTags(diagram::CDDiagram& diagram, const diagram::TagSelection& tags);

// The document of one diagram file: an undo history of whole-diagram
// snapshots (only the current one kept as objects), the change time in
// nanoseconds since 1970 (compared with the related text's), and the
// read-only state of the file.
class CDiagramDoc : public platform::CDocument, public IAutosavedDocument, public platform::IFileWatchingDocument {
public:
    static constexpr int MaxStates = 64;
    // Snapshots kept whole: the current one. A push packs the state it
    // leaves and hands its objects on, so it needs no memory for a copy;
    // undo and redo rebuild the state they reach from its text.
    static constexpr int WholeStates = 1;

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

    // The file changed by another program: asks to read it again (No by
    // default over unsaved edits). Declined, the window keeps its version
    // and a save asks before replacing the file.
    void CheckFileOnDisk() override;
    void OnFileChanged(const std::string&) override {}
    // Reads the file again as the newest step of the history, so that Undo
    // brings back the version the window had; false, with the history
    // untouched, when the file cannot be read.
    bool ReloadFromDisk();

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
    // Back to the state before the last push, which is forgotten: an edit
    // taken back as soon as it was made leaves nothing to redo.
    void DropLastEdit();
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
    CAutosavedCopy& AutosavedCopy() override { return m_autosaved; }
    // Taken, the copy's diagram is pushed as an edit: Undo returns to the
    // file's drawing.
    void OfferAutosavedCopy() override;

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
    // Save As to the path: the related text goes along to the new name
    // (the open document's text when it is open), made no newer than the
    // diagram unless it was newer already; an existing text there is kept
    // and the user told so. Nothing for an untitled diagram or without a text.
    void TakeTextAlong(const std::string& diagramPath);
    // The files beside the diagram (in its folder or below) that it uses: the
    // libraries of its parts, the files of the submodels they are bound to,
    // and the submodels, catalogues and function files those and the related
    // text use, the related text itself aside.
    std::vector<std::string> GetFilesUsedBeside();
    // A file the diagram uses, to be copied beside its new path.
    struct FileAlong {
        std::string from;
        std::string to;
    };
    // Saving to another folder: the used files that folder lacks. When it
    // holds other versions of some, the user is asked first; false when the
    // save is not to go on.
    bool PlanFilesAlong(const std::string& diagramPath, std::vector<FileAlong>& along);
    // What the diagram would take from each other version (to) of a used
    // file (from): the symbols of its parts that the library there lacks or
    // draws otherwise, and the submodels of its parts found in that file.
    std::vector<OtherFileVersion> TakenFrom(const std::vector<FileAlong>& others);
    // Copies them, telling the user of each that could not be.
    void CopyFilesAlong(const std::vector<FileAlong>& along);
    // The open text document's change time, else the file's; -1 without one.
    std::int64_t GetTextTime();
    bool IsTextNewer();
    // The text regenerated from the diagram, after asking when ask is set
    // (and always when the text has fatal errors); the text then counts as
    // made at the diagram's time. True when the text agrees with the diagram.
    // A drawing with parts that would write no statement (LeftOutParts) is
    // refused with a message naming them, unless the caller tells of them
    // itself (leftOutTold).
    bool UpdateTextFromDiagram(CInputDoc* text, bool ask, bool leftOutTold = false);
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
    // The current diagram's kind, read without rebuilding it.
    bool IsSubmodelDiagram() const;
    void ResetHistory();
    // Packs the state next to current, the one that is or becomes current;
    // its neighbour on the far side then keeps its difference. With an heir,
    // the state's objects go on to it (see CDiagramState::Pack).
    void PackState(std::size_t index, std::size_t current, CDiagramState* heir = nullptr);
    // Rebuilds the packed state; its older neighbour, kept as a difference
    // from it, is first kept in full.
    void UnpackState(std::size_t index);
    // Keeps the two largest of the spares and that storage.
    void KeepSpare(std::string storage);
    // The larger spare.
    std::string TakeSpare();
    void MoveTo(int index);
    bool TakeAutosavedCopy(const std::string& copy);
    // Reads the file into the state's empty diagram; false when the reading
    // was cancelled, and throws what the reading throws. replaced: a missing
    // symbol was taken from another library.
    bool ReadDiagramFile(CDiagramState& state, const std::string& path, bool& replaced);
    // The text read, linked up and written again, as a save writes it; empty
    // when it cannot be read.
    std::string CanonicalText(std::string_view text) const;
    // The bytes of the diagram file at path when they read to the drawing
    // whose written text is given; empty otherwise.
    std::string FileHoldingDrawing(const std::string& path, const std::string& written) const;

    std::int64_t m_changeTime;
    CAutosavedCopy m_autosaved;
    bool m_readOnly = false;
    int m_index = 0;
    std::vector<std::unique_ptr<CDiagramState>> m_states;
    // The state being rebuilt: asking for it meanwhile would rebuild it again.
    std::size_t m_unpacking = SIZE_MAX;
    // Text storage that packing reuses: pages the process already has, where
    // fresh ones cost more than the packing itself. Two, as a push holds
    // two full texts for a moment.
    std::string m_spareTexts[2];
    // The ".sch" that a save wrote beside itself as this ".dia".
    std::string m_savedOld;
    std::string m_savedAs;
    // An open that took a symbol from another library stays modified past
    // the framework's clearing.
    bool m_keepModifiedOnce = false;
    // The file as the window last read or wrote it.
    CFileOnDisk m_disk;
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
// Follows the reading, the linking up and the first measuring of the next
// diagram files that open (the program sets it while a large one opens),
// with one share
// growing from 0 to 100; a progress that answers false cancels the opening,
// which then fails without a message. Gives back the previous one.
diagram::ReadProgress SetDiagramReadProgress(diagram::ReadProgress progress);
// The share from..to of that progress, empty when none is set: the reading
// takes 0 to 45, the linking up 45 to 90 and the first measuring of the
// new window the rest.
diagram::ReadProgress DiagramOpeningProgress(int from, int to);

// The heading of a changed block of the difference report.
inline constexpr const char* kDiffReportHeading = "From line {} on";

// Message ids.
inline constexpr unsigned int IDS_REPLACE_DIAGRAM_FILE = 3256;
void RegisterDiagramDocStrings();

}  // namespace vexdesk
