/*
 * Imports a netlist chosen by the user into an open document, with one command for Windows
 * netlists and one for DOS designs. Both check the document first, ask for a path and fill a
 * string with the netlist. They then share RunOrcadImport, which converts the text, shows the
 * messages and replaces the document's text. The DOS command can first run the external netlister,
 * and the event loop may turn during that time. The host's functions called here are optional, and
 * each is tested before its call.
 */
#include "vexdesk/edif/OrcadImport.h"

#include <QEventLoop>
#include <QTimer>

#include <mutex>

#include "platform/Seams.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/edif/core/EdifAnalyser.h"
#include "vexdesk/edif/core/EdifErrorProcessor.h"
#include "vexdesk/edif/core/EdifImport.h"
#include "vexdesk/edif/core/OrcadNetlister.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/ui/DialogHelpers.h"

namespace vexdesk::edif {

namespace {

const utils::StringTableEntry kOrcadImportStrings[] = {
    {NetlisterFailedStringId, "Failed to execute OrCAD NETLIST utility"},
};

// Called at every DOS import; the once flag keeps the table from being registered twice, even from
// several threads.
void RegisterOrcadImportStrings()
{
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kOrcadImportStrings); });
}

// A document without a path has no folder, and the file dialog then gets an empty initial path.
std::string OrcadImportFolder(const CInputDoc& document)
{
    const std::string& path = document.GetPathName();
    return path.empty() ? std::string() : utils::GetFolder(path);
}

std::string AskNetlistPath(std::initializer_list<unsigned> filterIds, const std::string& initialPath)
{
    FilterList filters;
    for (const unsigned id : filterIds)
        AddStringFilter(filters, id);
    platform::FileDialogRequest request;
    request.open = true;
    request.title = "Open";
    request.filter = JoinFileFilters(filters);
    request.initialPath = initialPath;
    return platform::AskFileName(request);
}

void ShowOrcadError(const std::string& text) { utils::ShowMessage(text, utils::MessageStyle::IconError); }

// A short pass of the event loop: the windows paint and Cancel is heard.
void PumpWhileNetlisterRuns()
{
    // The loop ends after about 20 ms, which also keeps the repeated wait from spinning. The loop
    // is the timer's context object, so a late timer cannot reach a destroyed loop.
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

// Reads the netlist into the document and shows how it went.
void RunOrcadImport(EdifNetlistFormat format, std::string netlist, const std::string& name, CInputDoc& document,
                    IEdifImportContext& context, const OrcadImportHost& host)
{
    EdifImportOutcome outcome;
    // Measured here because work moves the netlist away. The limit is 2 << 20 = 2097152 bytes, and
    // a text of exactly that size counts as large.
    const bool large = netlist.size() >= LargeNetlistBytes;
    // This may run only once, since it moves the netlist. It captures locals by reference, so
    // withProgress has to finish it before returning: the outcome is read right afterwards.
    const OrcadImportHost::Work work = [&](const ImportProgress& step) {
        outcome = RunEdifImport(format, std::move(netlist), name, context, {}, step);
    };
    if (large && host.withProgress)
        host.withProgress("Importing " + utils::GetBaseName(name, true), work);
    else
        work({});
    // An unfinished run shows its error only; the messages window and the document are left alone.
    if (!outcome.finished) {
        ShowOrcadError(ConversionFailedText(outcome.error));
        return;
    }
    if (host.showMessages)
        host.showMessages(outcome.lines);
    // A finished run may still decide against new text. Its messages have been shown by then.
    if (!outcome.replaceText)
        return;
    // A large text goes into the editor by pieces under the progress too;
    // Cancel then leaves the document as it was.
    bool replaced = true;
    if (large && host.withProgress)
        host.withProgress("Importing " + utils::GetBaseName(name, true), [&](const ImportProgress& step) {
            replaced = document.ReplaceText(outcome.text, nullptr, OrcadImportActionCode, nullptr, step);
        });
    else
        document.ReplaceText(outcome.text, nullptr, OrcadImportActionCode);
    if (!replaced) {
        // Registered before the lookup, so that the text for the interruption can be found.
        RegisterEdifStrings();
        ShowOrcadError(ConversionFailedText(utils::LoadStringResource(IDS_EDIF_INTERRUPTED)));
    }
}

}  // namespace

void ImportWindowsOrcad(CInputDoc& document, const OrcadImportHost& host)
{
    CEdifErrorProcessor processor;
    CDocumentImportContext context(document, processor, host.paths, host.findOpen, host.parent);
    // Checked before the file dialog, so the user is not asked for a file that could not be
    // imported anyway.
    if (!PrecheckEdifImport(context))
        return;
    const std::string folder = OrcadImportFolder(document);
    // The netlist of the same name beside the text is the likely one.
    const std::string initial =
        folder.empty() ? std::string() : folder + "/" + utils::GetBaseName(document.GetPathName(), false) + ".edn";
    // For a document /work/amp.cir the dialog starts at /work/amp.edn.
    const std::string path = AskNetlistPath({3248, 3239}, initial.empty() ? folder : initial);
    if (path.empty())
        return;
    std::string netlist;
    std::string error;
    if (!ReadNetlistFile(path, netlist, error)) {
        ShowOrcadError(error);
        return;
    }
    RunOrcadImport(EdifNetlistFormat::Edif200, std::move(netlist), path, document, context, host);
}

void ImportDosOrcad(CInputDoc& document, const OrcadImportHost& host)
{
    RegisterOrcadImportStrings();
    CEdifErrorProcessor processor;
    CDocumentImportContext context(document, processor, host.paths, host.findOpen, host.parent);
    if (!PrecheckEdifImport(context))
        return;
    const std::string path = AskNetlistPath({3244, 3243, 3239}, OrcadImportFolder(document));
    if (path.empty())
        return;
    // The first line of both failure messages below, whether the netlister or the plain reading of
    // a file failed.
    const std::string failed = utils::LoadStringResource(NetlisterFailedStringId);
    std::string netlist;
    if (utils::EqualsNoCase(utils::GetExtension(path), "sch")) {
        // The host keeps the address of this flag while the progress item exists, so the flag has
        // to outlive the endProgress call. It is atomic because Cancel may be set from elsewhere
        // during the run.
        std::atomic<bool> cancel{false};
        // Without beginProgress the key is -1, and endProgress, if there is one, receives that
        // value.
        const int key = host.beginProgress ? host.beginProgress("OrCAD netlister", &cancel) : -1;
        NetlisterResult result = RunNetlister(host.netlister, path, cancel, host.wait ? host.wait : PumpWhileNetlisterRuns);
        if (host.endProgress)
            host.endProgress(key);
        // The wait can handle window events, so the user may have closed the document meanwhile.
        // This test comes before any further use of the document, and even before an error is
        // shown.
        if (host.isOpen && !host.isOpen(document))
            return;
        // The user asked for the stop, so no message follows.
        if (result.outcome == NetlisterResult::Cancelled)
            return;
        if (result.outcome == NetlisterResult::Failed) {
            ShowOrcadError(failed + "\n" + result.error);
            return;
        }
        netlist = std::move(result.netlist);
    } else if (std::string error; !ReadNetlistFile(path, netlist, error)) {
        ShowOrcadError(failed + "\n" + error);
        return;
    }
    RunOrcadImport(EdifNetlistFormat::Edif110, std::move(netlist), path, document, context, host);
}

}  // namespace vexdesk::edif
