/*
 * Joins the mapping table and the part submodels to one import run. Calls from the analyser go
 * down to m_mapping and m_submodels; their questions, file writes and messages come back through
 * this object to the import context and the reporter.
 */
#include "vexdesk/edif/core/OrcadPartTypeTable.h"

#include <stdexcept>

#include "language/ParseResults.h"

namespace vexdesk::edif {

// m_submodels keeps a reference to this object and calls back through it, so the object must
// outlive it. The braces fill OrcadMappingPaths by position: user file first, shipped one second.
COrcadPartTypeTable::COrcadPartTypeTable(IEdifImportContext& context, CSystemInfo* system, Reporter report)
    : m_context(context),
      m_system(system),
      m_report(std::move(report)),
      m_mapping({context.GetUserMappingPath(), context.GetDefaultMappingPath()}),
      m_submodels(*this)
{
    RegisterOrcadMappingStrings();
}

void COrcadPartTypeTable::Read() { m_mapping.Read(); }

PartMapping COrcadPartTypeTable::Resolve(const std::string& partType)
{
    std::string writeError;
    PartMapping answer = m_mapping.Resolve(
        partType, m_system,
        [this](CSystemInfo* system, const std::string& type, const std::string& current, PartMapping& asked) {
            // Refused: the error that ends an import.
            if (!m_context.AskPartMapping(system, type, current, asked))
                throw edif_error(OrcadString(orcadids::Interrupted));
            // A refusal has already left by the exception, so the mapping gets only true from
            // here.
            return true;
        },
        writeError);
    if (!writeError.empty())
        ReportMessage(orcadids::TableNotWritten).Arg(writeError);
    return answer;
}

void COrcadPartTypeTable::EnsurePartSubmodel(diagram::PartInstance& part, const std::string& description,
                                             const std::string& folder, bool newSubmodel)
{
    m_submodels.EnsurePartSubmodel(part, description, folder, newSubmodel);
}

CSystemInfo* COrcadPartTypeTable::FindSubmodel(const std::string& name, const std::string& folder)
{
    return FindSubmodelInfo(name, folder, 1);
}

void COrcadPartTypeTable::WriteSubmodel(const std::string& path, const std::string& text)
{
    std::string error;
    // Turns the context's false into the exception that IPartSubmodelHost promises; the path
    // stands in when no reason was given.
    if (!m_context.WriteSubmodelText(path, text, error))
        throw std::runtime_error(error.empty() ? path : error);
}

utils::Formatter COrcadPartTypeTable::ReportMessage(unsigned id)
{
    // Calling an empty std::function would throw, so without a reporter the caller fills a
    // formatter that belongs to no message.
    return m_report ? m_report(id) : utils::Formatter();
}

}  // namespace vexdesk::edif
