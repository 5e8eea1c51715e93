#include "vexdesk/results/ResultDoc.h"

#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "vexdesk/results/ResultView.h"

namespace vexdesk {

CResultDoc::CResultDoc()
{
    m_buffer.InitNew();
    m_buffer.SetReadOnly(true);
}

CResultDoc::~CResultDoc() = default;

bool CResultDoc::ReadListing(const std::string& path, std::string& error)
{
    if (!m_buffer.LoadFromFile(path, error))
        return false;
    // The buffer takes the file's own permission; a listing is never edited.
    m_buffer.SetReadOnly(true);
    return true;
}

bool CResultDoc::OnOpenDocument(const std::string& path)
{
    std::string error;
    if (!ReadListing(path, error)) {
        utils::ShowMessage(path + "\n" + error, utils::MessageStyle::IconError);
        return false;
    }
    return true;
}

bool CResultDoc::OnSaveDocument(const std::string& path)
{
    // The listing is never rewritten; Save As copies it as the solver wrote it.
    if (path == GetPathName())
        return true;
    try {
        utils::CopyFileOrThrow(GetPathName(), path, true);
    } catch (const std::exception& error) {
        utils::ShowMessage(error.what(), utils::MessageStyle::IconError);
        return false;
    }
    return true;
}

bool CResultDoc::Reload(const std::string& listing)
{
    if (!listing.empty())
        utils::ReplaceFile(listing, GetPathName());
    std::string error;
    if (!ReadListing(GetPathName(), error))
        return false;
    for (platform::CViewBase* view : GetViews())
        if (auto* result = dynamic_cast<CResultView*>(view)) {
            result->ResetView();
            result->ShowCurrentAnalysis(false);
        }
    return true;
}

void CResultDoc::ResetCurrentAnalysis()
{
    for (platform::CViewBase* view : GetViews())
        if (auto* result = dynamic_cast<CResultView*>(view)) {
            result->SetCurrentEntry(GetAnalysisCount() > 0 ? 0 : -1);
            result->ShowCurrentAnalysis(true);
        }
}

int CResultDoc::GetAnalysisCount() const
{
    const bool empty = m_buffer.GetLineCount() == 0 || (m_buffer.GetLineCount() == 1 && m_buffer.GetLineLength(0) == 0);
    return empty ? 0 : 1;
}

int CResultDoc::GetAnalysisLine(int /*index*/) const { return 0; }

}  // namespace vexdesk
