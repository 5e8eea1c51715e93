/*
 * Moves page state to widgets and back for pages that keep their data in a state object. State to
 * form goes through ShowPageControls, which passes checkable buttons and combos to helpers that
 * block the widget's signals. Form to state goes through ReadPageButtons, which takes checks
 * alone, so a combo's new selection has to be stored by the page itself. ShowTreeRows brings a
 * tree list in line with a table of texts, and OnPageTurnedCurrent ties a handler to the sheet's
 * tab widget.
 */
#include "vexdesk/analysis/PageStateView.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QSignalBlocker>

#include <QTabWidget>

#include "vexdesk/analysis/AnalysisSheet.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {

namespace {

void SetCheckedQuietly(QAbstractButton& button, bool checked)
{
    if (button.isChecked() == checked)
        return;
    const QSignalBlocker blocker(button);
    // An exclusive group does not let its checked radio go by itself.
    QButtonGroup* group = button.group();
    const bool exclusive = group && group->exclusive();
    if (exclusive && !checked)
        group->setExclusive(false);
    button.setChecked(checked);
    if (exclusive && !checked)
        group->setExclusive(true);
}

// Refills the list only when a text or the count differs, while selection and enabled flag are set
// on each call. Signals are blocked since clear, addItem and setCurrentIndex would otherwise emit
// currentIndexChanged.
void ShowCombo(QComboBox& combo, const ComboState& state)
{
    const QSignalBlocker blocker(combo);
    bool same = combo.count() == static_cast<int>(state.items.size());
    for (int i = 0; same && i < combo.count(); ++i)
        same = combo.itemText(i).toStdString() == state.items[i];
    if (!same) {
        combo.clear();
        for (const std::string& item : state.items)
            combo.addItem(QString::fromStdString(item));
    }
    combo.setCurrentIndex(state.selection);
    combo.setEnabled(state.enabled);
}

}  // namespace

void ShowPageControls(const platform::CDialogForm& form, const CPageControls& controls)
{
    for (const auto& [id, state] : controls.Controls()) {
        QWidget* control = form.GetDlgItem(id);
        // An id without a widget in this form is passed over.
        if (!control)
            continue;
        control->setEnabled(state.enabled);
        if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->isCheckable())
            SetCheckedQuietly(*button, state.checked);
    }
    for (const auto& [id, state] : controls.Combos())
        if (auto* combo = qobject_cast<QComboBox*>(form.GetDlgItem(id)))
            ShowCombo(*combo, state);
}

void ReadPageButtons(const platform::CDialogForm& form, CPageControls& controls)
{
    for (int id : form.ControlIds())
        if (auto* button = qobject_cast<QAbstractButton*>(form.GetDlgItem(id)); button && button->isCheckable())
            controls.Check(id, button->isChecked());
}

void ShowTreeRows(CTreeListCtrl& tree, const std::vector<std::vector<std::string>>& rows,
                  const std::vector<int>& images, int current)
{
    CTreeListModel& model = tree.Model();
    const int count = static_cast<int>(rows.size());
    // A different count rebuilds the whole tree: with 3 rows shown and 4 wanted, all are deleted
    // and 4 blank ones appended for the loop below to fill.
    if (model.GetItemCount() != count) {
        tree.DeleteAllItems();
        for (int i = 0; i < count; ++i)
            tree.AppendItem(TreeListNewItem(""));
    }
    for (int i = 0; i < count; ++i) {
        CTreeListItem* row = model.GetItemByIndex(i);
        bool changed = false;
        for (std::size_t column = 0; column < rows[i].size(); ++column)
            if (row->GetColumnText(column) != rows[i][column]) {
                row->SetColumnText(column, rows[i][column]);
                changed = true;
            }
        const int image = i < static_cast<int>(images.size()) ? images[i] : -1;
        if (row->image != image) {
            row->image = image;
            changed = true;
        }
        if (changed)
            tree.RedrawItem(row);
    }
    // An index outside 0 to count - 1 becomes null, which stands for no selected row.
    CTreeListItem* selected = current >= 0 && current < count ? model.GetItemByIndex(current) : nullptr;
    if (selected != tree.GetSelectedItem())
        tree.SelectItem(selected, -1, false, false);
    tree.viewport()->update();
}

void OnPageTurnedCurrent(CAnalysisPage& page, std::function<void()> handler)
{
    CAnalysisSheet* sheet = page.GetSheet();
    if (!sheet)
        return;
    // The page is the context object, so Qt drops the connection when the page is destroyed.
    QObject::connect(sheet->Tabs(), &QTabWidget::currentChanged, &page,
                     [&page, sheet, handler = std::move(handler)](int index) {
                         if (sheet->GetPage(index) == &page && sheet->GetActivePage() == &page)
                             handler();
                     });
}

}  // namespace vexdesk
