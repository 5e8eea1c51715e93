#pragma once

// The diagram readers' symbols in vexdesk: the application's library cache
// and the model folders of its environment.

#include <string>

#include "diagram/DiagramFile.h"

namespace vexdesk {

class CInfoCaches;
class IInfoCacheEnvironment;

class CInfoCacheSymbols : public diagram::ILibrarySymbols {
public:
    CInfoCacheSymbols(CInfoCaches& caches, const IInfoCacheEnvironment& environment)
        : m_caches(caches), m_environment(environment)
    {
    }

    diagram::CDSymbol* FindLibrarySymbol(const std::string& library, const std::string& symbol,
                                         const std::string& folder) override;
    int GetModelDirCount() const override;
    // Empty when there is no such folder.
    std::string GetModelDir(int i) const override;

private:
    CInfoCaches& m_caches;
    const IInfoCacheEnvironment& m_environment;
};

}  // namespace vexdesk
