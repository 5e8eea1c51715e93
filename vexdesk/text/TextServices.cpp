/*
 * Keeps one process-wide pointer to the services that text code calls, and opens diagram documents
 * through them. Until an object is installed, and again after null is, callers share one default
 * object. The pointer is not owned and is swapped without a lock.
 */
#include "vexdesk/text/TextServices.h"

#include <cerrno>
#include <cstring>

#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "vexdesk/text/InputDoc.h"

namespace vexdesk {

namespace {

CPlainTextServices& DefaultServices()
{
    static CPlainTextServices services;
    return services;
}

ITextServices*& Installed()
{
    static ITextServices* services = nullptr;
    return services;
}

}  // namespace

ITextServices* SetTextServices(ITextServices* services)
{
    ITextServices* previous = Installed();
    Installed() = services;
    return previous;
}

ITextServices& GetTextServices() { return Installed() ? *Installed() : DefaultServices(); }

std::unique_ptr<CInputDoc> ITextServices::ReadTextDocument(int /*templateIndex*/, const std::string& /*path*/)
{
    return nullptr;
}

platform::CViewBase* ShowDiagramDocument(const std::string& diagramPath)
{
    if (diagramPath.empty())
        return nullptr;
    ITextServices& services = GetTextServices();
    std::int64_t time = 0;
    // An open diagram counts even when no file exists at its path. The file test yields no error
    // code, hence the fixed ENOENT text.
    if (!services.GetOpenDiagramTime(diagramPath, time) && !utils::FileExists(diagramPath)) {
        utils::ShowMessage("Failed to open document:\n" + diagramPath + "\n" + std::strerror(ENOENT));
        return nullptr;
    }
    return services.ShowDocument(doctemplate::Diagram, diagramPath);
}

}  // namespace vexdesk
