#pragma once

#include <QTreeWidget>

#include <vector>

#include "vexdesk/edif/core/OrcadMapping.h"
#include "vexdesk/ui/CSDialog.h"

namespace vexdesk::edif {

namespace orcadtableid {
inline constexpr int Label = 1327;
inline constexpr int List = 1188;
inline constexpr int Close = 8;
inline constexpr int EditEntry = 1097;
inline constexpr int RemoveEntry = 1241;
}  // namespace orcadtableid

// The table's rows as the test hook sees them.
class COrcadTableList : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    Q_INVOKABLE QString HookRows() const;
};

// "OrCAD Conversion Table": the stored entries, each edited with the New
// OrCAD Symbol question or removed; Close stores them in the per-user table,
// Cancel forgets the changes.
class COrcadDatabaseDlg : public CCSDialog {
    Q_OBJECT
public:
    static constexpr int TemplateId = 351;
    explicit COrcadDatabaseDlg(OrcadMappingPaths paths, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    // The rows as they stand: each with its number in the file.
    std::vector<OrcadMappingEntry> Rows() const;
    COrcadTableList* List() const noexcept { return m_list; }

protected:
    void OnButton(int id) override;

private:
    void OnEditEntry();
    void OnRemoveEntry();
    void OnClose();

    OrcadMappingPaths m_paths;
    std::vector<OrcadMappingEntry> m_read;
    COrcadTableList* m_list = nullptr;
};

// Command 6101: the dialog over the table of these paths, modal.
void EditOrcadConversionTable(const OrcadMappingPaths& paths, QWidget* parent = nullptr);

}  // namespace vexdesk::edif
