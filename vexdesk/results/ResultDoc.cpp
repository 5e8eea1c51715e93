/*
 * Opens, saves and rereads a result listing and keeps the attached result views in step with it.
 * Opening, saving under a new path and reloading all end in ParseResultFile, which drops the old
 * mapping, swaps in a replacement file if one is given and loads the path, leaving the reason for
 * a failure in m_error. The views keep converted lines of their own, so after a save or reload
 * they are reset or at least lose that cache.
 */
#include "vexdesk/results/ResultDoc.h"

#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "vexdesk/results/ResultView.h"

#include <QGuiApplication>

namespace vexdesk {

namespace {

// The wait cursor while a listing is read, also when an error escapes.
class CWaitCursor {
public:
    CWaitCursor() : m_shown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_shown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CWaitCursor()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    bool m_shown;
};

}  // namespace

CResultDoc::CResultDoc() = default;
CResultDoc::~CResultDoc() = default;

bool CResultDoc::ParseResultFile(const std::string& path, const std::string& replacement)
{
    CWaitCursor wait;
    // The old mapping goes first, so the file is no longer mapped here when the replacement is
    // moved over it.
    m_listing.Clear();
    if (!replacement.empty())
        utils::ReplaceFile(replacement, path);
    m_error.clear();
    return m_listing.Load(path, m_error);
}

bool CResultDoc::OnOpenDocument(const std::string& path)
{
    if (ParseResultFile(path))
        return true;
    utils::ShowMessage(path + "\nThe result listing cannot be read: " + m_error + ".", utils::MessageStyle::IconError);
    return false;
}

bool CResultDoc::OnSaveDocument(const std::string& path)
{
    // The listing is never rewritten: saving onto its own file keeps it.
    if (path == GetPathName())
        return true;
    try {
        utils::CopyFileOrThrow(GetPathName(), path, true);
    } catch (const std::exception& error) {
        utils::ShowMessage(error.what(), utils::MessageStyle::IconError);
        return false;
    }
    // The views are reset whether or not the copy could be read: the old mapping is already gone
    // and their cached lines belong to it.
    const bool read = ParseResultFile(path);
    for (platform::CViewBase* view : GetViews())
        if (auto* result = dynamic_cast<CResultView*>(view))
            result->ResetView();
    return read;
}

bool CResultDoc::Reload(const std::string& replacement)
{
    if (!ParseResultFile(GetPathName(), replacement)) {
        // Nothing is mapped any more: the views must not keep old lines.
        for (platform::CViewBase* view : GetViews())
            if (auto* result = dynamic_cast<CResultView*>(view))
                result->ClearLineCache();
        return false;
    }
    for (platform::CViewBase* view : GetViews())
        if (auto* result = dynamic_cast<CResultView*>(view))
            result->ResetView();
    return true;
}

int CResultDoc::ResetCurrentAnalysis()
{
    for (platform::CViewBase* view : GetViews())
        if (auto* result = dynamic_cast<CResultView*>(view)) {
            if (m_listing.Marks().empty()) {
                result->SetCurrentError(-1);
            } else {
                result->SetCurrentError(0);
                result->ShowCurrentAnalysis(true);
            }
        }
    return 0;
}

bool CResultDoc::ReloadIfStale()
{
    if (!m_listing.IsStale() && !m_listing.ChangedOnDisk())
        return false;
    // The outcome of Reload is not passed on: true means a reload was attempted, even if the file
    // could not be mapped.
    Reload();
    return true;
}

}  // namespace vexdesk
