/*
 * Holds the services object that the LaTeX views use and supplies a default when none is
 * installed. The pointer is not owned, so an installed object has to be taken out before it is
 * destroyed. StartBuild carries the result from the build's thread to the interface thread, where
 * documents may be touched.
 */
#include "vexdesk/text/latex/LatexServices.h"

#include "platform/Application.h"
#include "platform/UiCall.h"
#include "vexdesk/text/latex/LatexBuild.h"
#include "vexdesk/text/latex/LatexDoc.h"

namespace vexdesk {

namespace {

CLatexServices* g_services = nullptr;

}  // namespace

CLatexServices::CLatexServices() : m_builds(std::make_unique<CLatexBuilds>()) {}

// Defined here because destroying the unique_ptr needs the complete CLatexBuilds, which the header
// only declares.
CLatexServices::~CLatexServices() = default;

void CLatexServices::SetStatusText(const std::string& text, int pane)
{
    if (pane >= 0 && pane < 2)
        statusText[pane] = text;
}

void CLatexServices::ShowHint(unsigned stringId, const std::string& /*key*/) { lastHint = stringId; }

void CLatexServices::StartBuild(const std::string& path, int mode)
{
    m_builds->Start(path, mode, [](LatexBuildResult result) {
        platform::PostToUi(platform::CApplication::Instance(),
                           [result = std::move(result)] { CLatexDoc::OnBuildFinished(result); });
    });
}

CLatexServices* SetLatexServices(CLatexServices* services)
{
    CLatexServices* previous = g_services;
    g_services = services;
    return previous;
}

CLatexServices& GetLatexServices()
{
    if (g_services)
        return *g_services;
    static CLatexServices fallback;
    return fallback;
}

}  // namespace vexdesk
