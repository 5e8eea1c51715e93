#pragma once

#include <functional>
#include <string>
#include <thread>

#include "diagram/PartModelText.h"
#include "vexdesk/diagram/MissingSymbolDlg.h"
#include "vexdesk/text/InfoCacheSymbols.h"

namespace vexdesk {

class CDiagramDoc;
class CInfoCaches;
class IInfoCacheEnvironment;

// The diagram document open at a path, null when none is.
using OpenDiagramFinder = std::function<CDiagramDoc*(const std::string& path)>;

// A submodel as the open diagram's related text sees it (its local
// definitions count); for a diagram not open, the fallback's answer. The
// open documents belong to the thread that made this provider: on any
// other thread (the file list's background check) the fallback answers
// without looking at them.
class COpenDiagramSubmodelProvider : public diagram::ISubmodelProvider {
public:
    COpenDiagramSubmodelProvider(diagram::ISubmodelProvider& fallback, OpenDiagramFinder finder)
        : m_fallback(fallback), m_finder(std::move(finder)), m_owner(std::this_thread::get_id())
    {
    }
    CSystemInfo* GetSubmodelInfo(const std::string& name, const std::string& diagramPath) override;

private:
    diagram::ISubmodelProvider& m_fallback;
    OpenDiagramFinder m_finder;
    std::thread::id m_owner;
};

// For the life of this object the diagram library takes its symbols and
// submodels from the program's caches, and a missing symbol is asked for in
// the "Missing Symbol" dialog; the previous sources come back afterwards.
class CDiagramSources {
public:
    CDiagramSources(CInfoCaches& caches, const IInfoCacheEnvironment& environment, OpenDiagramFinder finder = {});
    ~CDiagramSources();
    CDiagramSources(const CDiagramSources&) = delete;
    CDiagramSources& operator=(const CDiagramSources&) = delete;

private:
    CInfoCacheSymbols m_symbols;
    diagram::CParserHostSubmodelProvider m_submodels;
    COpenDiagramSubmodelProvider m_openDiagrams;
    CMissingSymbolDialogChooser m_chooser;
    diagram::ILibrarySymbols* m_previousSymbols;
    diagram::IMissingSymbolChooser* m_previousChooser;
    diagram::CSubmodelProviderScope m_submodelScope;
};

}  // namespace vexdesk
