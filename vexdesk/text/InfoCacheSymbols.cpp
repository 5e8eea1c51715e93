/*
 * Passes symbol requests on to the shared library cache and reads model folders from the
 * environment at each call, so it holds no list that could go out of date.
 */
#include "vexdesk/text/InfoCacheSymbols.h"

#include <vector>

#include "vexdesk/text/InfoCaches.h"

namespace vexdesk {

diagram::CDSymbol* CInfoCacheSymbols::FindLibrarySymbol(const std::string& library, const std::string& symbol,
                                                        const std::string& folder)
{
    return m_caches.FindLibrarySymbol(library, symbol, folder);
}

int CInfoCacheSymbols::GetModelDirCount() const
{
    return static_cast<int>(m_environment.GetModelFolders().size());
}

std::string CInfoCacheSymbols::GetModelDir(int i) const
{
    // With two folders, 0 and 1 give a path while -1 and 2 give an empty string.
    const std::vector<std::string> folders = m_environment.GetModelFolders();
    return i >= 0 && static_cast<std::size_t>(i) < folders.size() ? folders[static_cast<std::size_t>(i)]
                                                                   : std::string();
}

}  // namespace vexdesk
