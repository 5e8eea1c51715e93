#pragma once

#include <ctime>
#include <string>

#include "language/ErrorProcessor.h"
#include "language/TextPosition.h"

class CSystemInfo;

// What a netlist import needs of the program around it: the target
// document, the mapping table's files, the part-type question, the writing
// of submodel files and the message list. vexdesk implements it over its
// documents and dialogs; tests and fuzzing over texts in memory.

namespace vexdesk::edif {

// The messages of one import run.
class IEdifErrorProcessor : public IErrorProcessor {
public:
    // Appends message id (its string-table text, empty when the table has
    // none) at the position, counted by the id's severity, and answers the
    // stored text, whose "{}" the caller fills at once.
    virtual std::string& AddMessage(unsigned int id, const TextPosition& position) = 0;
};

// The statement type a part type maps to and, for a new submodel, where its
// file goes.
struct PartMapping {
    // An element, block or extended-block type, or "@" and a submodel name.
    std::string mapping;
    // Asked: whether "New submodel" may be chosen; answered: whether it was.
    bool newSubmodel = false;
    std::string description;
    std::string folder;
};

class IEdifImportContext {
public:
    virtual ~IEdifImportContext() = default;

    // The target document: its whole current text, its path (the name the
    // parser gets) and whether it is a submodel text rather than a problem.
    virtual std::string GetDocumentText() const = 0;
    virtual std::string GetDocumentPath() const = 0;
    virtual bool IsSubmodelDocument() const = 0;
    // The document's parsed system, parsed now when stale, with one reference
    // added for the caller (who Releases it); null when there is none.
    virtual CSystemInfo* GetParsedSystem() = 0;

    // The mapping table "OrcadToMorvex.ini": the per-user file, read first
    // and the only one written, and the installation's shipped defaults.
    virtual std::string GetUserMappingPath() const = 0;
    virtual std::string GetDefaultMappingPath() const = 0;

    // The "New OrCAD Symbol" question for a part type the table lacks, with
    // the parsed system whose submodels may be chosen (or null) and the
    // current mapping (or empty). answer.newSubmodel is in and out (see
    // PartMapping). False when the user refuses; answer is then unchanged.
    virtual bool AskPartMapping(CSystemInfo* system, const std::string& partType, const std::string& currentMapping,
                                PartMapping& answer) = 0;

    // Puts a new submodel's text at the path: into the open document on it
    // (one undo step), else into the file (replaced atomically). False with
    // a reason when neither succeeds.
    virtual bool WriteSubmodelText(const std::string& path, const std::string& text, std::string& error) = 0;

    virtual IEdifErrorProcessor& GetErrorProcessor() = 0;

    // The question before an import overwrites a text that has messages
    // (COverwriteBuggyFileDlg): true to go on. A context that cannot ask
    // refuses, so nothing is overwritten unasked.
    virtual bool AskOverwriteBuggyFile() { return false; }

    // The clock of the generated file header.
    virtual std::time_t Now() const { return std::time(nullptr); }
};

}  // namespace vexdesk::edif
