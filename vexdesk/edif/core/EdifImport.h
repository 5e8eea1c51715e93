#pragma once

#include <functional>
#include <memory>
#include <string>

#include "vexdesk/edif/core/EdifAnalyser.h"
#include "vexdesk/edif/core/ImportContext.h"

// What the import commands call: the question before a text with messages
// is overwritten, and one run of a reader over a netlist text.

namespace vexdesk::edif {

enum class EdifNetlistFormat {
    Edif110,  // the DOS netlister's flat netlist (command 6102)
    Edif200,  // a Windows ".edn" netlist (command 6103)
};

// Before the file is chosen: when the document's parse holds any message,
// the context's overwrite question decides. True to go on.
bool PrecheckEdifImport(IEdifImportContext& context);

// The part-type table of a run, made once the analyser exists; an empty
// factory gives COrcadPartTypeTable over the context.
using PartTypeTableFactory = std::function<std::unique_ptr<IPartTypeTable>(CEdifAnalyser& analyser)>;

// Reads the netlist with the format's reader into the context's document
// text and ends the run (CEdifAnalyser::Finish). The messages go to the
// context's error processor, which should be new for the run. An error that
// ends the run early comes back in the outcome (finished false), never as
// an exception. name: the netlist's path, for the input device. progress
// (may be empty) follows the reading and can stop it.
EdifImportOutcome RunEdifImport(EdifNetlistFormat format, std::string netlist, const std::string& name,
                                IEdifImportContext& context, const PartTypeTableFactory& makeTable = {},
                                const ImportProgress& progress = {});

// The text of the box that shows an error that ended a run: message 3067
// with the error's text.
std::string ConversionFailedText(const std::string& error);

}  // namespace vexdesk::edif
