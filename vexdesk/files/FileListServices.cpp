/*
 * Keeps one pointer to the installed services and falls back to a static default while it is null;
 * installed objects stay the caller's to keep alive.
 */
#include "vexdesk/files/FileListServices.h"

namespace vexdesk::files {

namespace {

IFileListServices& DefaultServices()
{
    static IFileListServices services;
    return services;
}

IFileListServices* g_services = nullptr;

}  // namespace

IFileListServices* SetFileListServices(IFileListServices* services)
{
    IFileListServices* previous = g_services;
    g_services = services;
    return previous;
}

IFileListServices& GetFileListServices()
{
    return g_services ? *g_services : DefaultServices();
}

}  // namespace vexdesk::files
