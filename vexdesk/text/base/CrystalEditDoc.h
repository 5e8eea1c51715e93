#pragma once

#include <cstdint>
#include <string>

#include "platform/Document.h"
#include "platform/editkit/CrystalTextBuffer.h"
#include "vexdesk/text/base/AutosavedCopy.h"
#include "vexdesk/text/base/FileOnDisk.h"

namespace vexdesk {

class CCrystalEditDoc;

// The kit's buffer of a text document: its modified state is the document's.
class CEditTextBuffer : public editkit::CCrystalTextBuffer {
public:
    explicit CEditTextBuffer(CCrystalEditDoc& document) : m_document(document) {}
    void SetModified(bool modified) override;

private:
    CCrystalEditDoc& m_document;
};

// A document over a text buffer: read and written as UTF-8 in the file's own
// line-end style, reloaded when its file changes outside, with positions
// converted to and from the parser's byte offsets.
class CCrystalEditDoc : public platform::CDocument, public IAutosavedDocument {
public:
    CCrystalEditDoc();
    ~CCrystalEditDoc() override;

    CEditTextBuffer& GetTextBuffer() { return m_buffer; }
    const CEditTextBuffer& GetTextBuffer() const { return m_buffer; }

    // The whole text in UTF-8 with CR LF between lines; " " for one empty line.
    std::string GetText() const;
    std::int64_t PositionToOffset(editkit::TextPoint position) const { return m_buffer.PositionToOffset(position); }
    editkit::TextPoint OffsetToPosition(std::int64_t offset) const { return m_buffer.OffsetToPosition(offset); }

    // Reloads when the file was modified after the file time; asks first
    // when ask is set, and always while there are unsaved edits (No being
    // the default then). A vanished file is left alone. True when the text
    // was read again.
    virtual bool CheckFileChanged(bool ask);
    virtual void RefreshFromDisk();
    virtual bool Save();
    // Reads the file again as one undo step: Undo brings back the text as it
    // was, edits and all.
    virtual bool Reload();

    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    bool OnSaveDocument(const std::string& path) override;
    void DeleteContents() override;
    // Cleared, the buffer is marked saved too, so that its next edit reports
    // the document modified again (a first Save As names the file only
    // after the write).
    void SetModifiedFlag(bool modified = true) override;
    // A close the user allows without saving also drops the automatic copy:
    // the edits it holds were discarded.
    bool SaveModified() override;

    CAutosavedCopy& AutosavedCopy() override { return m_autosaved; }
    // Taken, the copy's text replaces the file's as one undoable edit.
    void OfferAutosavedCopy() override;

    // Modification time of the file as last read or written, or the moment
    // of the last reload decision; nanoseconds since 1970, full resolution.
    std::int64_t GetFileTime() const { return m_fileTime; }
    static std::int64_t Now();

private:
    // Reads the file into the buffer, anew or as an undoable replacement.
    bool ReadFile(const std::string& path, bool undoable);

    CEditTextBuffer m_buffer;
    std::int64_t m_fileTime = 0;
    CAutosavedCopy m_autosaved;
    // The file as the window last read or wrote it: a save over another
    // program's version asks first.
    CFileOnDisk m_disk;
};

}  // namespace vexdesk
