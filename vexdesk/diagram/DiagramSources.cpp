/*
 * Submodel lookups go first to the diagram open at the given path, otherwise to the fallback; the
 * constructor installs the symbol source and chooser, and the destructor puts the previous ones
 * back in reverse order.
 */
#include "vexdesk/diagram/DiagramSources.h"

#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/text/InfoCaches.h"

namespace vexdesk {

CSystemInfo* COpenDiagramSubmodelProvider::GetSubmodelInfo(const std::string& name, const std::string& diagramPath)
{
    // An open diagram's answer is final: when it is null, the fallback is not tried.
    if (m_finder && std::this_thread::get_id() == m_owner)
        if (CDiagramDoc* open = m_finder(diagramPath))
            return open->ResolveSubmodelInfo(name);
    return m_fallback.GetSubmodelInfo(name, diagramPath);
}

CDiagramSources::CDiagramSources(CInfoCaches& caches, const IInfoCacheEnvironment& environment,
                                 OpenDiagramFinder finder)
    : m_symbols(caches, environment), m_submodels(&caches), m_openDiagrams(m_submodels, std::move(finder)),
      m_previousSymbols(SetDiagramSymbols(&m_symbols)), m_previousChooser(SetMissingSymbolChooser(&m_chooser)),
      m_submodelScope(&m_openDiagrams)
{
}

CDiagramSources::~CDiagramSources()
{
    SetMissingSymbolChooser(m_previousChooser);
    SetDiagramSymbols(m_previousSymbols);
}

}  // namespace vexdesk
