#include "vexdesk/diagram/DiagramSources.h"

#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/text/InfoCaches.h"

namespace vexdesk {

CDiagramSources::CDiagramSources(CInfoCaches& caches, const IInfoCacheEnvironment& environment)
    : m_symbols(caches, environment), m_submodels(&caches), m_previousSymbols(SetDiagramSymbols(&m_symbols)),
      m_previousChooser(SetMissingSymbolChooser(&m_chooser)), m_submodelScope(&m_submodels)
{
}

CDiagramSources::~CDiagramSources()
{
    SetMissingSymbolChooser(m_previousChooser);
    SetDiagramSymbols(m_previousSymbols);
}

}  // namespace vexdesk
