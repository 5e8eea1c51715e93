/*
 * Lets the statement framework read and edit an editor document: reads pass straight through, and
 * edits go to the text buffer as one undo group.
 */
#include "vexdesk/statements/InputDocStatements.h"

#include <QString>

#include "vexdesk/text/InputDoc.h"

namespace vexdesk {

std::string CInputDocStatementDocument::GetText() const
{
    return m_document.GetText();
}

std::string CInputDocStatementDocument::GetPathName() const
{
    return m_document.GetPathName();
}

bool CInputDocStatementDocument::IsSubmodel() const
{
    return m_document.IsSubmodel();
}

// An empty range inserts, an empty text deletes, and to may equal the length, which appends.
bool CInputDocStatementDocument::ReplaceRange(int from, int to, const std::string& text)
{
    CEditTextBuffer& buffer = m_document.GetTextBuffer();
    const std::int64_t length = static_cast<std::int64_t>(m_document.GetText().size());
    if (buffer.GetReadOnly() || from < 0 || to < from || to > length)
        return false;
    // Taken before the deletion and still right after it, since only text behind this point is
    // removed.
    const editkit::TextPoint start = buffer.OffsetToPosition(from);
    buffer.BeginUndoGroup(DeclarationActionCode);
    bool done = true;
    if (to > from)
        done = buffer.DeleteText(start, buffer.OffsetToPosition(to), DeclarationActionCode);
    if (done && !text.empty())
        done = buffer.InsertText(start, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                                 DeclarationActionCode);
    // The group is closed on failure too, as the deletion may have succeeded before the insertion
    // failed.
    buffer.FlushUndoGroup();
    // A parse asked for right after the edit must see it.
    m_document.SetStale();
    return done;
}

void CInputDocStatementDocument::SetModified()
{
    m_document.SetModifiedFlag(true);
}

}  // namespace vexdesk
