#pragma once

#include "diagram/PartModelText.h"
#include "vexdesk/diagram/MissingSymbolDlg.h"
#include "vexdesk/text/InfoCacheSymbols.h"

namespace vexdesk {

class CInfoCaches;
class IInfoCacheEnvironment;

// For the life of this object the diagram library takes its symbols and
// submodels from the program's caches, and a missing symbol is asked for in
// the "Missing Symbol" dialog; the previous sources come back afterwards.
class CDiagramSources {
public:
    CDiagramSources(CInfoCaches& caches, const IInfoCacheEnvironment& environment);
    ~CDiagramSources();
    CDiagramSources(const CDiagramSources&) = delete;
    CDiagramSources& operator=(const CDiagramSources&) = delete;

private:
    CInfoCacheSymbols m_symbols;
    diagram::CParserHostSubmodelProvider m_submodels;
    CMissingSymbolDialogChooser m_chooser;
    diagram::ILibrarySymbols* m_previousSymbols;
    diagram::IMissingSymbolChooser* m_previousChooser;
    diagram::CSubmodelProviderScope m_submodelScope;
};

}  // namespace vexdesk
