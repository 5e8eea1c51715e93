/*
 * Lets the user change the stored OrCAD mapping in a two-column list and saves the result only
 * when the dialog is closed with Close. OnInitDialog reads the mapping file into m_read and makes
 * one list item for each entry. Editing and removing then touch the list items alone, while m_read
 * keeps what was read. On Close, Rows rebuilds the entries from the items, and the writer gets
 * both sets. The entry number stored on each item ties a row to its place in the file.
 */
#include "vexdesk/edif/OrcadDatabaseDlg.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include <stdexcept>

#include "platform/TestHook.h"
#include "utils/MessageSink.h"
#include "vexdesk/edif/NewPartDlg.h"

namespace vexdesk::edif {

namespace {

using platform::ControlKind;
namespace tableid = orcadtableid;

// Column 0 and 1 texts; the entry's number in the file as item data.
constexpr int kOrcadEntryRole = Qt::UserRole;

platform::DialogTemplate OrcadTableTemplate()
{
    platform::DialogTemplate t{COrcadDatabaseDlg::TemplateId, "OrCAD Conversion Table", {}};
    t.useCoordinates = true;
    t.width = 310;
    t.height = 190;
    t.items = {
        {tableid::Label, ControlKind::Label, "&Conversion table:", 7, 7, 200, 8},
        {tableid::List, ControlKind::Placeholder, "", 7, 18, 226, 165},
        {tableid::Close, ControlKind::DefaultButton, "Close", 243, 18, 60, 14, true},
        {platform::IDCANCEL, ControlKind::Button, "Cancel", 243, 35, 60, 14},
        {tableid::EditEntry, ControlKind::Button, "&Edit Entry", 243, 60, 60, 14},
        {tableid::RemoveEntry, ControlKind::Button, "&Remove Entry", 243, 77, 60, 14},
        {platform::IDHELP, ControlKind::Button, "Help", 243, 169, 60, 14},
    };
    return t;
}

}  // namespace

// Builds the JSON by hand, in row order. One selected row with the texts A and B gives
// [{"texts":["A","B"],"depth":0,"kind":0,"selected":true}], and an empty table gives [].
QString COrcadTableList::HookRows() const
{
    std::string json = "[";
    for (int row = 0; row < topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = topLevelItem(row);
        json += row > 0 ? "," : "";
        json += "{\"texts\":[" + platform::JsonQuote(item->text(0).toStdString()) + "," +
                platform::JsonQuote(item->text(1).toStdString()) + "],\"depth\":0,\"kind\":0,\"selected\":" +
                (item->isSelected() ? "true" : "false") + "}";
    }
    return QString::fromStdString(json + "]");
}

COrcadDatabaseDlg::COrcadDatabaseDlg(OrcadMappingPaths paths, QWidget* parent)
    : CCSDialog(OrcadTableTemplate(), parent), m_paths(std::move(paths))
{
    RegisterOrcadMappingStrings();
}

bool COrcadDatabaseDlg::OnInitDialog()
{
    CCSDialog::OnInitDialog();
    m_list = new COrcadTableList(this);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("OrCAD symbol"), QStringLiteral("MORVEX statement")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    ReplacePlaceholder(tableid::List, m_list);
    const int arrow = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Each column gets half the list less one scroll bar extent, but at least 40 pixels. A list
    // 300 wide with an extent of 16 gives 150 - 16 = 134 for each column.
    const int half = std::max(40, m_list->width() / 2 - arrow);
    m_list->setColumnWidth(0, half);
    m_list->setColumnWidth(1, half);
    // Kept unchanged until the dialog ends, because OnClose passes it to the writer as the state
    // before the edits.
    m_read = ReadOrcadMappingFile(OrcadMappingFileToRead(m_paths));
    for (const OrcadMappingEntry& entry : m_read) {
        auto* item = new QTreeWidgetItem(m_list, QStringList{QString::fromStdString(entry.partType),
                                                            QString::fromStdString(entry.mapping)});
        // The number stays with the item when other rows are removed, while row indexes shift.
        // Rows reads it back from the same role.
        item->setData(0, kOrcadEntryRole, entry.number);
    }
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnEditEntry(); });
    return true;
}

std::vector<OrcadMappingEntry> COrcadDatabaseDlg::Rows() const
{
    std::vector<OrcadMappingEntry> rows;
    // Before OnInitDialog there is no list, and the result is then empty.
    for (int row = 0; m_list && row < m_list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_list->topLevelItem(row);
        rows.push_back({item->data(0, kOrcadEntryRole).toInt(), item->text(0).toStdString(),
                        item->text(1).toStdString()});
    }
    return rows;
}

void COrcadDatabaseDlg::OnButton(int control)
{
    switch (control) {
    case tableid::EditEntry: OnEditEntry(); break;
    case tableid::RemoveEntry: OnRemoveEntry(); break;
    case tableid::Close: OnClose(); break;
    default: CCSDialog::OnButton(control); break;
    }
}

void COrcadDatabaseDlg::OnEditEntry()
{
    QTreeWidgetItem* item = m_list ? m_list->currentItem() : nullptr;
    // In Qt the current item need not be selected, so both are checked before a row is edited.
    if (!item || !item->isSelected())
        return;
    PartMapping answer;
    answer.newSubmodel = false;
    // Only the mapping goes back into the row. The symbol in column 0 and the entry number stay as
    // they were read.
    if (AskPartMapping(nullptr, item->text(0).toStdString(), item->text(1).toStdString(), answer, this))
        item->setText(1, QString::fromStdString(answer.mapping));
}

void COrcadDatabaseDlg::OnRemoveEntry()
{
    QTreeWidgetItem* item = m_list ? m_list->currentItem() : nullptr;
    // Deleting a tree item also takes it out of its tree. The entry remains in m_read, so the file
    // is not touched before Close.
    if (item && item->isSelected())
        delete item;
}

void COrcadDatabaseDlg::OnClose()
{
    try {
        // An entry of m_read whose number no longer occurs in Rows() is one the user removed, so
        // the writer needs both lists.
        WriteOrcadMappingRows(m_paths, m_read, Rows());
    } catch (const std::runtime_error& error) {
        // The changes stay on view: Close can be tried again, Cancel drops them.
        std::string text = OrcadString(orcadids::TableNotWritten);
        utils::FormatPlaceholder(text, std::string(error.what()));
        utils::ShowMessage(text, utils::MessageStyle::Ok | utils::MessageStyle::IconWarning);
        return;
    }
    // Reached only when the write did not throw, so the dialog cannot end through Close with the
    // changes unsaved.
    EndDialog(tableid::Close);
}

void EditOrcadConversionTable(const OrcadMappingPaths& paths, QWidget* parent)
{
    COrcadDatabaseDlg dialog(paths, parent);
    // The result is not needed: OnClose has already written the table by the time DoModal returns.
    dialog.DoModal();
}

}  // namespace vexdesk::edif
