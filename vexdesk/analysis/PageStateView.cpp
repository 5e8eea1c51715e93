#include "vexdesk/analysis/PageStateView.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QSignalBlocker>

#include "platform/Dialog.h"

namespace vexdesk {

namespace {

void SetChecked(QAbstractButton& button, bool checked)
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
        if (!control)
            continue;
        control->setEnabled(state.enabled);
        if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->isCheckable())
            SetChecked(*button, state.checked);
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

}  // namespace vexdesk
