#pragma once

#include <functional>
#include <memory>

#include "vexdesk/edif/core/EdifAnalyser.h"
#include "vexdesk/edif/core/OrcadMapping.h"

namespace vexdesk::edif {

// The analyser's part-type table over the conversion table and the part
// submodels, reaching the user, the files and the message list through the
// import context. A table that cannot be stored is a warning; the run goes
// on with the answer.
class COrcadPartTypeTable : public IPartTypeTable, private IPartSubmodelHost {
public:
    // A message of the run at its current place (CEdifAnalyser::ReportError).
    using Reporter = std::function<utils::Formatter(unsigned id)>;

    // system: the document's parse the analyser holds (not owned, may be null).
    COrcadPartTypeTable(IEdifImportContext& context, CSystemInfo* system, Reporter report);

    void Read() override;
    PartMapping Resolve(const std::string& partType) override;
    void EnsurePartSubmodel(diagram::PartInstance& part, const std::string& description, const std::string& folder,
                            bool newSubmodel) override;

    const COrcadMapping& Mapping() const noexcept { return m_mapping; }

private:
    CSystemInfo* DocumentSystem() override { return m_system; }
    CSystemInfo* FindSubmodel(const std::string& name, const std::string& folder) override;
    void WriteSubmodel(const std::string& path, const std::string& text) override;
    utils::Formatter ReportMessage(unsigned id) override;

    IEdifImportContext& m_context;
    CSystemInfo* m_system;
    Reporter m_report;
    COrcadMapping m_mapping;
    CPartSubmodels m_submodels;
};

}  // namespace vexdesk::edif
