/*
 * Keeps a list of the open LaTeX documents and uses it to bring a build's outcome back to them.
 * Constructor and destructor add and remove the document, so the list holds no dead pointers; it
 * has no lock and belongs to one thread. OnBuildFinished looks up the path, clears the flag that
 * blocks further builds and refreshes the views.
 */
#include "vexdesk/text/latex/LatexDoc.h"

#include <algorithm>
#include <filesystem>

#include "utils/MessageSink.h"
#include "vexdesk/text/latex/LatexBuild.h"
#include "vexdesk/text/latex/LatexView.h"

namespace vexdesk {

namespace {

std::vector<CLatexDoc*>& OpenDocuments()
{
    static std::vector<CLatexDoc*> documents;
    return documents;
}

bool SamePath(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    // With the error code, a failed comparison, such as for a file that no longer exists, counts
    // as a different path instead of throwing.
    std::error_code error;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, error);
}

}  // namespace

CLatexDoc::CLatexDoc() { OpenDocuments().push_back(this); }

CLatexDoc::~CLatexDoc() { std::erase(OpenDocuments(), this); }

void CLatexDoc::CheckFileOnDisk() { CheckFileChanged(true); }

std::vector<CLatexDoc*> CLatexDoc::FindByPath(const std::string& path)
{
    std::vector<CLatexDoc*> found;
    for (CLatexDoc* document : OpenDocuments())
        if (SamePath(document->GetPathName(), path))
            found.push_back(document);
    return found;
}

void CLatexDoc::OnBuildFinished(const LatexBuildResult& result)
{
    for (CLatexDoc* document : FindByPath(result.path)) {
        document->SetPublishing(false);
        // The status bar, the beep and the hint are said once per document.
        for (platform::CViewBase* view : document->GetViews())
            if (auto* latex = dynamic_cast<CLatexView*>(view)) {
                latex->OnDocFinished();
                break;
            }
        document->UpdateAllViews(nullptr);
    }
    if (!result.ok)
        utils::ShowMessage("Failed to build " + std::filesystem::path(result.path).filename().string() + ":\n" +
                               result.errors,
                           utils::MessageStyle::IconError);
}

}  // namespace vexdesk
