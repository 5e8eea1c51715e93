#pragma once

#include <string>

#include "vexdesk/edif/core/ImportContext.h"
#include "vexdesk/edif/core/OrcadChoices.h"
#include "vexdesk/ui/CSDialog.h"

class CSystemInfo;
class QTreeWidget;
class QTreeWidgetItem;

namespace vexdesk {
class CSubmodelFolderTree;
class CSubmodelList;
}

namespace vexdesk::edif {

namespace newpartid {
inline constexpr int Heading = 1382;
inline constexpr int PartType = 1336;
inline constexpr int ConvertAs = 1063;
inline constexpr int Element = 1228;
inline constexpr int Block = 1229;
inline constexpr int ExtendedBlock = 1230;
inline constexpr int ExistingSubmodel = 1231;
inline constexpr int NewSubmodel = 1232;
inline constexpr int ElementLabel = 1299;
inline constexpr int BlockLabel = 1278;
inline constexpr int ExtendedBlockLabel = 1301;
inline constexpr int ElementList = 1190;
inline constexpr int BlockList = 1189;
inline constexpr int ExtendedBlockList = 1191;
inline constexpr int SubmodelTree = 1388;
inline constexpr int FolderTree = 1389;
inline constexpr int FolderLabel = 1375;
inline constexpr int SubmodelList = 1188;
inline constexpr int NameLabel = 1328;
inline constexpr int Name = 1116;
inline constexpr int DescriptionLabel = 1293;
inline constexpr int Description = 1091;
}  // namespace newpartid

// "Some item in list must be selected."
inline constexpr unsigned NothingSelectedStringId = 3071;

// "New OrCAD Symbol": what a part type becomes, an element, block or
// extended-block type, an existing submodel or a new one.
class CNewPartDlg : public CCSDialog {
    Q_OBJECT
public:
    static constexpr int TemplateId = 353;
    // system: the document's parse whose submodels may be chosen (null for
    // none); current: the mapping now (empty for none).
    CNewPartDlg(CSystemInfo* system, std::string partType, std::string current, bool newSubmodelAllowed,
                QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;

    MappingChoice Choice() const noexcept { return m_choice; }
    // Valid once the dialog ended with OK.
    const PartMapping& Result() const noexcept { return m_result; }

private:
    void SetChoice(MappingChoice choice);
    void ShowChoiceControls();
    void FillNewFolderTree();
    void OnSubmodelTreeSelection();
    void OnSubmodelRowChanged();
    void OnNameEdited();
    QTreeWidget* TypeList(MappingChoice choice) const;
    std::string NameText() const;
    // Focuses the control and shows the text; the exchange fails.
    [[noreturn]] void Refuse(platform::CDataExchange& dx, int id, const std::string& text);

    CSystemInfo* m_system;
    std::string m_partType;
    std::string m_current;
    bool m_newAllowed;
    MappingChoice m_choice = MappingChoice::Element;
    CSubmodelFolderTree* m_submodelTree = nullptr;
    QTreeWidget* m_folderTree = nullptr;
    CSubmodelList* m_submodelList = nullptr;
    bool m_typing = false;
    std::string m_name;
    PartMapping m_result;
};

// The question of the import and of the table dialog: false when the user
// cancels; answer.newSubmodel says on entry whether "New submodel" may be
// chosen and on OK whether it was.
bool AskPartMapping(CSystemInfo* system, const std::string& partType, const std::string& current,
                    PartMapping& answer, QWidget* parent = nullptr);

}  // namespace vexdesk::edif
