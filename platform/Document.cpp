/*
 * Keeps a document's path, title, modified flag and views, and runs saving and closing. Save, Save
 * As and the save question all lead to DoSave, which asks for a name if needed, calls the
 * OnSaveDocument hook and changes path and flag only when that passes. Document and views point at
 * each other without owning; AddView, RemoveView and both destructors keep the two sides in step,
 * so either may go first.
 */
#include "platform/Document.h"

#include "platform/DocTemplate.h"
#include "platform/Seams.h"
#include "platform/StandardCommands.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"

#include <algorithm>
#include <memory>

namespace platform {

namespace {

bool SamePath(const std::string& a, const std::string& b)
{
    return !a.empty() && !b.empty() && utils::MakeAbsolutePath(a) == utils::MakeAbsolutePath(b);
}

}  // namespace

CViewBase::~CViewBase()
{
    if (m_document)
        m_document->RemoveView(this);
}

void CViewBase::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

CDocument::CDocument()
{
    OnCommand(cmd::FileSave, [this] { DoFileSave(); });
    OnCommand(cmd::FileSaveAs, [this] { DoSave({}, true); });
    OnCommand(cmd::FileClose, [this] { OnFileClose(); });
}

CDocument::~CDocument()
{
    // The views live on; clearing their pointers keeps their destructors from calling into a
    // document that is gone.
    for (CViewBase* view : m_views)
        view->m_document = nullptr;
}

void CDocument::SetPathName(const std::string& path)
{
    m_path = path;
    SetTitle(utils::GetBaseName(path, true));
}

void CDocument::SetTitle(const std::string& title)
{
    m_title = title;
}

void CDocument::SetModifiedFlag(bool modified)
{
    m_modified = modified;
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_path.clear();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const std::string& /*path*/)
{
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const std::string& /*path*/)
{
    return true;
}

bool CDocument::SaveModified()
{
    if (!IsModified())
        return true;
    std::string question = "Save changes to {}?";
    utils::FormatPlaceholder(question, m_title.empty() ? DefaultFileName() : m_title);
    switch (utils::ShowMessage(question, utils::MessageStyle::YesNoCancel | utils::MessageStyle::IconWarning)) {
    case utils::MessageResult::Yes:
        // Yes counts as agreement only when the save succeeds, so a cancelled file dialog also
        // stops the close.
        return DoFileSave();
    case utils::MessageResult::No:
        return true;
    default:
        return false;
    }
}

std::string CDocument::DefaultFileName() const
{
    std::string name = m_title;
    if (m_template) {
        const std::string extension = m_template->DefaultExtension();
        // substr(1) takes off the leading dot for the comparison. With ".txt" the title "Notes"
        // becomes "Notes.txt", while "Notes.TXT" stays as it is.
        if (!extension.empty() && !utils::EqualsNoCase(utils::GetExtension(name), extension.substr(1)))
            name += extension;
    }
    return name;
}

bool CDocument::DoSave(const std::string& path, bool replace)
{
    std::string target = path;
    if (target.empty()) {
        FileDialogRequest request;
        request.open = false;
        request.title = "Save As";
        request.initialPath = m_path.empty() ? DefaultFileName() : m_path;
        if (m_template)
            request.filter = m_template->FileFilter();
        target = AskFileName(request);
        if (target.empty())
            return false;
    }
    // An untitled document has an empty path, which SamePath never matches, so saving it without
    // replace always makes a copy.
    const bool ownFile = replace || SamePath(target, m_path);
    m_savingCopy = !ownFile;
    // Cleared however the save ends.
    const std::unique_ptr<bool, void (*)(bool*)> copyEnds(&m_savingCopy, [](bool* flag) { *flag = false; });
    if (!OnSaveDocument(target))
        return false;
    // Only after the write has passed, so a failed Save As keeps the old path and the modified
    // flag.
    if (replace)
        SetPathName(target);
    // A copy under another name leaves the document's own file out of date.
    if (ownFile)
        SetModifiedFlag(false);
    return true;
}

bool CDocument::DoFileSave()
{
    // An untitled document passes an empty path, which makes DoSave ask for a name.
    return DoSave(m_path, true);
}

void CDocument::OnFileClose()
{
    if (!SaveModified())
        return;
    // The template destroys this document in the call, so no member may be used after it.
    if (m_template)
        m_template->CloseDocument(this);
}

void CDocument::AddView(CViewBase* view)
{
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end())
        return;
    // A view belongs to one document at a time; the old one must drop it, or its list would keep a
    // pointer it no longer shares with the view.
    if (view->m_document && view->m_document != this)
        view->m_document->RemoveView(view);
    m_views.push_back(view);
    view->m_document = this;
}

void CDocument::RemoveView(CViewBase* view)
{
    const auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end())
        return;
    m_views.erase(it);
    view->m_document = nullptr;
}

void CDocument::UpdateAllViews(CViewBase* sender, long hint, void* hintObject)
{
    // A view may close itself while updating; walk a snapshot and skip the
    // views that left meanwhile.
    const std::vector<CViewBase*> views = m_views;
    for (CViewBase* view : views)
        if (view != sender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->OnUpdate(sender, hint, hintObject);
}

}  // namespace platform
