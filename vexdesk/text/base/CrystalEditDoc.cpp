/*
 * Joins a text buffer to its file: opening, saving, reloading and recovering an automatic copy.
 * Two notes of the file's state are kept apart: CheckFileChanged compares the file with m_fileTime
 * to see whether to reload, while OnSaveDocument asks m_disk whether it would replace somebody
 * else's change. Opening and saving renew both, but refusing a reload renews only the first. The
 * modified flag runs both ways between buffer and document.
 */
#include "vexdesk/text/base/CrystalEditDoc.h"

#include <chrono>
#include <stdexcept>

#include "platform/editkit/TextFileIO.h"
#include "vexdesk/text/base/DocumentBackup.h"
#include "vexdesk/text/base/FileOnDisk.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"

namespace vexdesk {

void CEditTextBuffer::SetModified(bool modified) { m_document.SetModifiedFlag(modified); }

CCrystalEditDoc::CCrystalEditDoc() : m_buffer(*this) { m_buffer.InitNew(); }

CCrystalEditDoc::~CCrystalEditDoc() = default;

// Stands in for a file stamp in m_fileTime, so it has to use the unit and starting point of
// GetFileStamp.
std::int64_t CCrystalEditDoc::Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string CCrystalEditDoc::GetText() const
{
    // A buffer of one empty line is given as a single space, so callers do not get an empty string
    // for it.
    if (m_buffer.GetLineCount() == 1 && m_buffer.GetLineLength(0) == 0)
        return " ";
    return m_buffer.GetText();
}

bool CCrystalEditDoc::OnNewDocument()
{
    if (!platform::CDocument::OnNewDocument())
        return false;
    m_buffer.InitNew();
    m_fileTime = Now();
    return true;
}

bool CCrystalEditDoc::ReadFile(const std::string& path, bool undoable)
{
    std::string error;
    if (!(undoable ? m_buffer.ReloadFromFile(path, error) : m_buffer.LoadFromFile(path, error))) {
        utils::ShowMessage(path + "\n" + error, utils::MessageStyle::IconError);
        return false;
    }
    // Still a success for the callers: the text is loaded, and only the warning is added.
    if (m_buffer.GetFirstInvalidLine() >= 0) {
        // Saving would replace the bytes that are not UTF-8, so the text stays read-only.
        utils::ShowMessage("'" + utils::GetBaseName(path, true) + "' is not UTF-8 text from line " +
                               std::to_string(m_buffer.GetFirstInvalidLine() + 1) + " on; it opens read-only.",
                           utils::MessageStyle::IconWarning);
    }
    return true;
}

bool CCrystalEditDoc::OnOpenDocument(const std::string& path)
{
    if (!platform::CDocument::OnOpenDocument(path))
        return false;
    // Taken before the reading, so a write that comes meanwhile has a later stamp and
    // CheckFileChanged still sees it.
    const std::int64_t stamp = editkit::GetFileStamp(path);
    m_fileTime = stamp >= 0 ? stamp : Now();
    m_disk.Remember(path);
    return ReadFile(path, false);
}

bool CCrystalEditDoc::OnSaveDocument(const std::string& path)
{
    // Backup copies and other names replace nothing of another program's.
    if (!IsSavingCopy() && path == GetPathName() && m_disk.Changed(path) && !AskReplaceChangedFile(path))
        return false;
    try {
        m_buffer.SaveToFile(path, path == GetPathName());
    } catch (const std::runtime_error& error) {
        std::string text = "Failed to save document:\n{}";
        utils::ShowMessage(utils::FormatPlaceholder(text, error.what()), utils::MessageStyle::IconError);
        return false;
    }
    // Read back after the write, so the document's own save does not look like a change from
    // outside.
    const std::int64_t stamp = editkit::GetFileStamp(path);
    m_fileTime = stamp >= 0 ? stamp : Now();
    // Saved (or saved as another file), the automatic copy's edits are in a
    // file of the user's.
    if (!IsSavingCopy()) {
        // Skipped while a copy is saved: Discard would delete the automatic copy though the edits
        // are in no file of the user's yet.
        m_disk.Remember(path);
        m_autosaved.Discard();
    }
    return true;
}

void CCrystalEditDoc::SetModifiedFlag(bool modified)
{
    platform::CDocument::SetModifiedFlag(modified);
    if (modified)
        return;
    // When the buffer reports its state back through SetModified, a buffer already clean ends the
    // exchange here.
    if (m_buffer.IsModified())
        m_buffer.ClearModified();
}

bool CCrystalEditDoc::SaveModified()
{
    if (!platform::CDocument::SaveModified())
        return false;
    // Reached only when the base class agreed; a false from it leaves the automatic copy in place.
    m_autosaved.Discard();
    return true;
}

void CCrystalEditDoc::OfferAutosavedCopy()
{
    const auto outcome =
        m_autosaved.Offer(GetPathName(), DescribeRecovery, AskToRecoverCopy, [this](const std::string& copy) {
            std::string error;
            if (m_buffer.ReplaceFromFile(copy, error))
                return true;
            utils::ShowMessage(copy + "\n" + error, utils::MessageStyle::IconError);
            return false;
        });
    // The file has not changed since it was opened, so comparing it alone would let a save
    // through; Outdate is there to make OnSaveDocument ask first.
    if (outcome == CAutosavedCopy::Outcome::TakenOverNewerFile)
        m_disk.Outdate();
}

void CCrystalEditDoc::DeleteContents()
{
    platform::CDocument::DeleteContents();
    m_buffer.FreeAll();
}

bool CCrystalEditDoc::Save() { return OnSaveDocument(GetPathName()); }

bool CCrystalEditDoc::Reload()
{
    m_fileTime = Now();
    // Stamped before the reading, so that a change meanwhile still counts.
    CFileOnDisk read;
    // Kept in a local until the reading succeeds. After a failed reload m_disk still describes the
    // file the text came from, so a save can still notice the change.
    read.Remember(GetPathName());
    if (!ReadFile(GetPathName(), true))
        return false;
    m_disk = read;
    return true;
}

bool CCrystalEditDoc::CheckFileChanged(bool ask)
{
    const std::int64_t stamp = editkit::GetFileStamp(GetPathName());
    // A negative stamp, as for a missing file, is not a change and leaves the text alone.
    if (stamp < 0 || stamp <= m_fileTime)
        return false;
    // Unsaved edits are never replaced without the user's word.
    const bool edited = IsModified();
    if ((ask || edited) && !AskReloadChangedFile(GetPathName(), edited, true)) {
        // Moves the mark forward so the same change is not asked about again. m_disk stays as it
        // was, so a later save still asks before replacing the file.
        m_fileTime = Now();
        return false;
    }
    return Reload();
}

void CCrystalEditDoc::RefreshFromDisk() { CheckFileChanged(true); }

}  // namespace vexdesk
