#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileWatchingDocument.h"
#include "vexdesk/text/base/CrystalEditDoc.h"

class CProblemInfo;
class CSystemInfo;

namespace vexdesk {

class CInputView;
class CParserTextPieces;

// A problem or submodel text tied to the parser: a stale mark, parsing on
// demand, the change time compared with the text's diagram, removal of the
// backup copy and the refresh of what shows the caret's context.
class CInputDoc : public CCrystalEditDoc, public platform::IFileWatchingDocument {
public:
    CInputDoc();
    ~CInputDoc() override;

    // The parsed system with one reference added; the base has none.
    virtual CSystemInfo* GetInfo(bool parse);
    virtual void Reparse();
    // The checking cycle's reparse: a large problem text is parsed beside
    // the window thread (CProblemDoc); others as Reparse.
    virtual void ReparseBeside() { Reparse(); }
    virtual void OnSubmodelChanged(const std::string& name);

    bool OnOpenDocument(const std::string& path) override;
    void SetModifiedFlag(bool modified = true) override;
    void RefreshFromDisk() override;
    // The application's check for outside changes: the refresh above.
    void CheckFileOnDisk() override { RefreshFromDisk(); }
    void OnFileChanged(const std::string& path) override { OnSubmodelChanged(path); }

    // The text becomes the given one as one undo group of the action code,
    // editing only the span between what both share at the start and the
    // end; the view (the first one when none) keeps its caret and scroll.
    // current, when given, is the buffer's whole text as the caller read it
    // with no change since; it spares reading the text again. With step,
    // the new text goes in by pieces with the percentage done told (a large
    // one keeps the windows answering); step's false leaves the text as it
    // was, and the answer is then false.
    using ReplaceStep = std::function<bool(int percent)>;
    bool ReplaceText(const std::string& text, CInputView* view, int actionCode, const std::string* current = nullptr,
                     const ReplaceStep& step = {});
    void UpdateContextDisplay(CInputView* view);
    // The diagram's time in nanoseconds since 1970: the open diagram
    // document's change time, else the file's; -1 when it has none.
    std::int64_t GetDiagramTime() const;
    bool IsDiagramNewer() const;
    // Appends "model" to a submodel's diagram file (made when missing) by
    // an atomic replace; a failure is shown and answers false.
    bool CreateDiagramFile() const;
    std::string GetDiagramPath() const;
    // The backup copy beside the file: base name, ".backup.", extension.
    std::string GetBackupPath() const;
    virtual bool IsSubmodel() const { return false; }

    bool IsStale() const { return m_stale; }
    void SetStale();
    bool NeedsContextRefresh() const { return m_contextRefresh; }
    void SetContextRefresh() { m_contextRefresh = true; }
    int GetCurrentMessage() const { return m_currentMessage; }
    void SetCurrentMessage(int index) { m_currentMessage = index; }
    std::int64_t GetChangeTime() const { return m_changeTime; }
    void SetChangeTime(std::int64_t time) { m_changeTime = time; }
    bool GetActivationSkip() const { return m_activationSkip; }
    void SetActivationSkip(bool skip) { m_activationSkip = skip; }
    bool IsPublishing() const { return m_publishing; }
    void SetPublishing(bool busy) { m_publishing = busy; }
    // Parses made by this document (tests and the running check's note),
    // and how many of them ran beside the window thread without its waiting.
    int GetParseCount() const { return m_parseCount; }
    int GetBesideParseCount() const { return m_besideParseCount; }

protected:
    // The tools have let go of the parse they held before: what only they
    // held goes back to the system.
    virtual void ReturnFreedMemory();
    void CountParse(bool beside = false)
    {
        ++m_parseCount;
        m_besideParseCount += beside ? 1 : 0;
    }
    // Counts every marking stale: a parse begun before a mark may have read
    // what the mark says changed (a submodel, the folders, the text).
    std::uint64_t GetStaleMarks() const { return m_staleMarks; }

private:
    bool m_publishing = false;
    int m_currentMessage = -1;
    bool m_loading = false;
    std::int64_t m_changeTime = 0;
    bool m_activationSkip = false;
    bool m_stale = true;
    std::uint64_t m_staleMarks = 0;
    bool m_contextRefresh = true;
    // The parse last handed to the frame's tools; compared, never used.
    const void* m_contextInfo = nullptr;
    int m_parseCount = 0;
    int m_besideParseCount = 0;
};

// A submodel text, parsed through the application's submodel cache.
class CModelDoc : public CInputDoc {
public:
    CSystemInfo* GetInfo(bool parse) override;
    void Reparse() override;
    void RefreshFromDisk() override;
    bool IsSubmodel() const override { return true; }
};

// A problem text, parsed by the document itself.
class CProblemDoc : public CInputDoc {
public:
    CProblemDoc();
    ~CProblemDoc() override;

    // One reference added; with parse the text is reparsed first when stale.
    virtual CProblemInfo* GetProblemInfo(bool parse);
    CSystemInfo* GetInfo(bool parse) override;
    // Waits for a parse beside and takes its result first.
    void Reparse() override;
    // A stale large text is copied and parsed on a thread of its own; the
    // result replaces the held one on the window thread when nothing it read
    // has changed meanwhile (the text, a submodel or anything else that marks
    // the document stale), else the next parse starts. Until then the held
    // parse stays, and the text stays stale.
    void ReparseBeside() override;
    bool IsParsingBeside() const { return m_beside != nullptr; }
    // Whether the parse beside reads the text from pieces kept in step with
    // the edits rather than from a copy of the whole text (tests).
    bool KeepsTextPieces() const;
    // Replaced parses of a large text that a holder still keeps.
    std::size_t GetRetiredCount() const { return m_retired.size(); }

protected:
    void ReturnFreedMemory() override { FreeRetired(); }

private:
    struct BesideParse;
    // Waits for the parse beside, if any, and takes its result; true when
    // what it read changed meanwhile and the result was dropped.
    bool FinishBesideParse();
    // The held parse is replaced; a large text's old one is freed beside
    // the window thread once no holder keeps it (a new parse reaches the
    // tools only after it is held here).
    void Replace(CProblemInfo* problem);
    void FreeRetired();

    CProblemInfo* m_problem = nullptr;  // owned: released with SafeDelete
    std::unique_ptr<BesideParse> m_beside;
    std::unique_ptr<CParserTextPieces> m_pieces;
    std::vector<CProblemInfo*> m_retired;  // owned: released with SafeDelete
    std::thread m_freeing;
};

// The file read into a submodel or problem document of its own, clean and
// named by the path, with no window; null when it cannot be read.
std::unique_ptr<CInputDoc> ReadInputDocument(bool submodel, const std::string& path);

}  // namespace vexdesk
