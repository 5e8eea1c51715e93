/*
 * Runs one netlist import from text to outcome, and holds the check made before it. RunEdifImport
 * puts the text behind an input device, picks the reader for the format, gives it a part-type
 * table and a progress callback, and only then starts it. A standard exception becomes an error
 * text in the outcome, which ConversionFailedText can wrap for display.
 */
#include "vexdesk/edif/core/EdifImport.h"

#include <exception>

#include "language/InputDevice.h"
#include "language/ParseResults.h"
#include "utils/StringUtils.h"
#include "vexdesk/edif/core/Edif110Analyser.h"
#include "vexdesk/edif/core/Edif200Analyser.h"
#include "vexdesk/edif/core/OrcadPartTypeTable.h"

namespace vexdesk::edif {

bool PrecheckEdifImport(IEdifImportContext& context)
{
    CSystemInfo* system = context.GetParsedSystem();
    if (!system)
        return true;
    // The counts are read before Release, after which the parse may be gone.
    const bool hasMessages = system->GetErrorCount() + system->GetWarningCount() > 0;
    system->Release();
    return !hasMessages || context.AskOverwriteBuggyFile();
}

EdifImportOutcome RunEdifImport(EdifNetlistFormat format, std::string netlist, const std::string& name,
                                IEdifImportContext& context, const PartTypeTableFactory& makeTable,
                                const ImportProgress& progress)
{
    RegisterEdifStrings();
    EdifImportOutcome outcome;
    try {
        // Declared before the analyser that is built on it, so it is destroyed after the analyser.
        CMemoryInputDevice device(std::move(netlist), name.empty() ? nullptr : name.c_str());
        std::unique_ptr<CEdifAnalyser> analyser;
        if (format == EdifNetlistFormat::Edif110)
            analyser = std::make_unique<CEdif110Analyser>(device, context);
        else
            analyser = std::make_unique<CEdif200Analyser>(device, context);
        CEdifAnalyser& run = *analyser;
        // The table can only be made now, as either way of making it needs the analyser.
        if (makeTable)
            run.SetPartTypeTable(makeTable(run));
        else
            run.SetPartTypeTable(std::make_unique<COrcadPartTypeTable>(
                context, run.GetSystem(), [&run](unsigned id) { return run.ReportError(id); }));
        run.SetProgress(progress);
        run.Run();
        outcome = run.GetOutcome();
    } catch (const std::exception& error) {
        outcome = EdifImportOutcome();
        outcome.error = error.what();
    }
    return outcome;
}

std::string ConversionFailedText(const std::string& error)
{
    RegisterEdifStrings();
    std::string text = utils::LoadStringResource(IDS_EDIF_CONVERSION_FAILED);
    utils::Formatter(&text).Arg(error);
    return text;
}

}  // namespace vexdesk::edif
