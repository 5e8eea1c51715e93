#pragma once

#include <memory>
#include <string>
#include <utility>

#include <QTreeWidget>

#include "vexdesk/files/FileListPanes.h"
#include "vexdesk/statements/SubmodelComposer.h"
#include "vexdesk/statements/SubmodelPicker.h"
#include "vexdesk/statements/SupportDlg.h"

class QToolBar;

// "Insert Submodel": the Properties page picks the submodel in a folder tree
// and a file list, the Interface page names the node of each pole, the
// Parameters page changes parameter values or names a catalogue component;
// the dialog composes the submodel-use statement from the three.

namespace vexdesk {

class CCSPropertySheet;
class CTabWidgetEx;
class CTreeListCtrl;
class CTreeListItem;
class CInsertModuleDlg;

namespace moduleid {
inline constexpr int InstanceName = 1106;
inline constexpr int Type = 1116;
inline constexpr int FolderTree = 1387;
inline constexpr int List = 1188;
inline constexpr int ToolBar = 1386;
inline constexpr int CatalogLabel = 1281;
inline constexpr int Catalog = 1084;
inline constexpr int CatalogBrowse = 1020;
// Where the embedded sheet goes.
inline constexpr int SheetSlot = 1389;
}  // namespace moduleid

// The tool-bar commands of the dialog.
namespace modulecmd {
inline constexpr int ViewText = 6124;
inline constexpr int ViewPdf = 6125;
inline constexpr int ViewHtml = 6126;
}  // namespace modulecmd

// The picker's folder tree and submodel list as the test hook sees them:
// their shown rows (platform/TestHook.h), the list's selectable by row.
class CSubmodelFolderTree : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    Q_INVOKABLE QString HookRows() const;
};

class CSubmodelList : public files::CFileListPane {
    Q_OBJECT
public:
    using files::CFileListPane::CFileListPane;
    Q_INVOKABLE QString HookRows();
    Q_INVOKABLE bool HookSelectRow(int row);
};

class CInsertModulePropertiesPage : public CCSPropertyPage {
    Q_OBJECT
public:
    static constexpr int TemplateId = 334;
    explicit CInsertModulePropertiesPage(CInsertModuleDlg& dialog);

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;

    void SetInstanceName(const std::string& name) { m_instanceName = name; }
    void SetPreset(const std::string& name)
    {
        m_presetName = name;
        m_preset = true;
    }
    const std::string& PresetName() const noexcept { return m_presetName; }
    bool GetSelectedSubmodel(PickedSubmodel& picked) const;
    // The name of the selected row; empty when none.
    std::string SelectedName() const;
    std::string InstanceNameText() const;
    QTreeWidget* Tree() const noexcept { return m_tree; }
    CSubmodelList* List() const noexcept { return m_list; }
    // SelectSubmodelInLists with the dialog's current system.
    bool SelectInLists(const std::string& name);
    // Ends the dialog when no folder holds a submodel (set by OnInitDialog).
    bool NothingToPick() const noexcept { return m_nothingToPick; }

private:
    void OnTypeEdited();
    void OnTreeSelection();
    void OnRowChanged();

    CInsertModuleDlg& m_dialog;
    CSubmodelFolderTree* m_tree = nullptr;
    CSubmodelList* m_list = nullptr;
    std::string m_instanceName;
    std::string m_type;
    std::string m_presetName;
    bool m_preset = false;
    bool m_typing = false;
    bool m_nothingToPick = false;
    int m_shownRow = -2;
};

class CInsertModuleInterfacePage : public CCSPropertyPage {
    Q_OBJECT
public:
    static constexpr int TemplateId = 332;
    explicit CInsertModuleInterfacePage(CInsertModuleDlg& dialog);

    bool OnInitDialog() override;
    void SetEditMode() { m_editMode = true; }
    void FillPoles(const std::string& submodel);
    // The node text of each row, in display order.
    std::vector<std::string> Nodes() const;
    CTreeListCtrl* ListCtrl() const noexcept { return m_list; }

private:
    void OnCellButton(CTreeListItem* row);

    CInsertModuleDlg& m_dialog;
    CTreeListCtrl* m_list = nullptr;
    bool m_editMode = false;
};

class CInsertModuleParametersPage : public CSupportPage {
    Q_OBJECT
public:
    static constexpr int TemplateId = 333;
    explicit CInsertModuleParametersPage(CInsertModuleDlg& dialog);

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    QLineEdit* GetValueEdit() override;
    void SetEditMode() { m_editMode = true; }
    void FillParameters(const std::string& submodel);
    std::vector<std::string> Values() const;
    std::string CatalogText() const;
    void SetCatalog(const std::string& catalog) { m_catalog = catalog; }
    CTreeListCtrl* ListCtrl() const noexcept { return m_list; }
    // The submodel whose parameters are listed, and its formals with the
    // value each row starts from: the chosen catalogue component's, else the
    // default.
    const std::string& ListedSubmodel() const noexcept { return m_submodel; }
    const std::vector<SubmodelFormal>& Formals() const noexcept { return m_formals; }

private:
    void OnCellChanged(CTreeListItem* row);
    void OnCatalogChanged();
    void OnButton(int id) override;
    // The submodel's formals with the values of the catalogue component that
    // the catalogue edit names, found as the compiler finds it.
    std::vector<SubmodelFormal> FormalsWithCatalog(const CSystemInfo& submodel) const;
    void MarkChanged(CTreeListItem* row, int index);

    CInsertModuleDlg& m_dialog;
    CTreeListCtrl* m_list = nullptr;
    std::string m_catalog;
    std::string m_submodel;
    std::vector<SubmodelFormal> m_formals;
    bool m_editMode = false;
};

class CInsertModuleDlg : public CSupportDlg {
    Q_OBJECT
public:
    static constexpr int TemplateId = 331;
    explicit CInsertModuleDlg(QWidget* parent = nullptr);
    ~CInsertModuleDlg() override;

    void SetContext(const StatementContext& context) override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;

    // Edit Statement: the pages start from the statement once.
    void SetEditData(const SubmodelUseEditData& data);
    const SubmodelUseEditData& EditData() const noexcept { return m_edit; }

    void ComposeStatement();
    void EnableTabs();
    void UpdateToolBar();
    bool IsInitialised() const noexcept { return m_initialised; }
    CSystemInfo* CurrentSystem() { return Helper().Context().currentSystem; }
    // The insertion offset the identifier picker lists up to.
    int PickerOffset();

    CInsertModulePropertiesPage& Properties() noexcept { return *m_properties; }
    CInsertModuleInterfacePage& Interface() noexcept { return *m_interface; }
    CInsertModuleParametersPage& Parameters() noexcept { return *m_parameters; }
    CCSPropertySheet* Sheet() const noexcept { return m_sheet; }
    CTabWidgetEx* Tabs() const noexcept { return m_tabs; }
    QToolBar* ToolBar() const noexcept { return m_toolBar; }

    // What the read-only text window shows of the picked submodel: its file,
    // or for a local one the document with the range of its declaration.
    // False when there is nothing to show.
    bool SubmodelTextOf(const PickedSubmodel& picked, std::string& path, std::pair<int, int>& range,
                        bool& hasRange);

private:
    void OnToolCommand(int command);

    CCSPropertySheet* m_sheet = nullptr;
    CTabWidgetEx* m_tabs = nullptr;
    CInsertModulePropertiesPage* m_properties;
    CInsertModuleInterfacePage* m_interface;
    CInsertModuleParametersPage* m_parameters;
    QToolBar* m_toolBar = nullptr;
    SubmodelUseEditData m_edit;
    bool m_initialised = false;
};

// Puts the insert-submodel dialog into the kind -> dialog table.
void RegisterSubmodelDialogs();

}  // namespace vexdesk
