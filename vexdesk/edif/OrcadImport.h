#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "vexdesk/edif/DocumentImportContext.h"
#include "vexdesk/edif/core/EdifAnalyser.h"
#include "vexdesk/edif/core/OrcadMapping.h"

class QWidget;

namespace vexdesk {
class CInputDoc;
}

namespace vexdesk::edif {

// Netlists from this size on are read with a progress item.
inline constexpr std::size_t LargeNetlistBytes = std::size_t{2} << 20;

// "Failed to execute OrCAD NETLIST utility"
inline constexpr unsigned NetlisterFailedStringId = 3070;

// What the import commands need of the program around them. Empty functions
// do nothing (a document is then taken to stay open).
struct OrcadImportHost {
    OrcadMappingPaths paths;
    CDocumentImportContext::OpenDocumentFinder findOpen;
    // A finished run's lines, the summary last, for the messages window.
    std::function<void(const std::vector<std::string>& lines)> showMessages;
    // Settings\OrCAD "Netlist": the DOS netlister program.
    std::string netlister;
    // The progress item while the netlister runs, whose Cancel sets the
    // flag; its key goes back to endProgress.
    std::function<int(const std::string& text, std::atomic<bool>* cancel)> beginProgress;
    std::function<void(int key)> endProgress;
    // Whether the document is still open once the netlister has ended: the
    // window stays usable meanwhile.
    std::function<bool(const CInputDoc& document)> isOpen;
    // Called again and again while the netlister runs; empty: a short pass
    // of the event loop, so the windows keep painting.
    std::function<void()> wait;
    // Runs the reading of a large netlist (work) with a progress item whose
    // Cancel makes the step answer false; empty: work runs without one.
    using Work = std::function<void(const ImportProgress& step)>;
    std::function<void(const std::string& text, const Work& work)> withProgress;
    QWidget* parent = nullptr;
};

// 6103: a Windows ".edn" netlist chosen by the user into the document.
void ImportWindowsOrcad(CInputDoc& document, const OrcadImportHost& host);
// 6102: a DOS design (".sch", through the netlister) or flat netlist into the
// problem document.
void ImportDosOrcad(CInputDoc& document, const OrcadImportHost& host);

}  // namespace vexdesk::edif
