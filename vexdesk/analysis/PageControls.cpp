/*
 * Reads, sets and builds the controls of a dialog form by id, and stops a save when a tree cell
 * holds a value that would not read back. The state and text helpers cast the widget to the Qt
 * class they need, so an id with no control, or one of another class, is skipped or reads as false
 * or empty. The two cell checks find the row of the first bad value and pass it to one shared
 * function that ends the save.
 */
#include "vexdesk/analysis/PageControls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

#include "platform/Dialog.h"
#include "utils/MessageSink.h"
#include "vexdesk/analysis/AnalysisLoaders.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {

platform::DialogItem FormLabel(int id, const char* text, int x, int y, int width)
{
    return {id, platform::ControlKind::Label, text, x, y, width, 10, false};
}

platform::DialogItem FormEdit(int id, int x, int y, int width)
{
    return {id, platform::ControlKind::Edit, "", x, y, width, 12, false};
}

QAbstractButton* FormButton(const platform::CDialogForm& form, int id)
{
    // qobject_cast gives null both for a missing widget and for one of another class, so callers
    // must test the result.
    return qobject_cast<QAbstractButton*>(form.GetDlgItem(id));
}

bool IsFormChecked(const platform::CDialogForm& form, int id)
{
    const QAbstractButton* button = FormButton(form, id);
    return button && button->isChecked();
}

void SetFormChecked(const platform::CDialogForm& form, int id, bool checked)
{
    if (QAbstractButton* button = FormButton(form, id))
        button->setChecked(checked);
}

void EnableFormControls(const platform::CDialogForm& form, std::initializer_list<int> ids, bool enable)
{
    for (const int id : ids)
        if (QWidget* control = form.GetDlgItem(id))
            control->setEnabled(enable);
}

std::string FormText(const platform::CDialogForm& form, int id)
{
    QWidget* control = form.GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text().toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText().toStdString();
    return {};
}

void SetFormText(const platform::CDialogForm& form, int id, const std::string& text)
{
    QWidget* control = form.GetDlgItem(id);
    // A combo box is left as it is, although FormText reads one.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(QString::fromStdString(text));
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(QString::fromStdString(text));
}

CTreeListCtrl* MakeFormTree(platform::CDialogForm& form, QWidget* owner, int placeholder, std::uint32_t style,
                            const std::string& key)
{
    auto* tree = new CTreeListCtrl(owner);
    form.ReplacePlaceholder(placeholder, tree);
    tree->CreateFromPlaceholder(nullptr, style, key);
    // The template's size (dialog units: a quarter of the average character
    // width, an eighth of the line height) before the columns take their
    // shares of it; the layout may make it larger.
    const QFontMetrics metrics(tree->font());
    for (const platform::DialogItem& item : form.Template().items)
        if (item.id == placeholder) {
            // Multiplying before dividing keeps the integer result close: a width of 50 at 7
            // pixels per character gives 350 / 4 = 87, while 7 / 4 first would give 50.
            const QSize size(item.width * metrics.averageCharWidth() / 4, item.height * metrics.height() / 8);
            tree->setMinimumSize(size);
            tree->resize(size);
        }
    return tree;
}

namespace {

// The message has to be shown before Fail, which must not return, as the attribute promises.
// Without a row the message appears without a name and the tree's selection stays.
[[noreturn]] void FailAtRow(platform::CDataExchange& dx, int treeId, CTreeListCtrl& tree, CTreeListItem* row,
                            const std::string& message)
{
    std::string text = message;
    if (row) {
        tree.EnsureVisible(row);
        tree.SelectItem(row, 1, false, false);
        text = row->GetColumnText(0) + ": " + message;
    }
    utils::ShowMessage(text);
    dx.PrepareCtrl(treeId);
    dx.Fail();
}

}  // namespace

void CheckValueCells(platform::CDataExchange& dx, int treeId, CTreeListCtrl& tree,
                     const std::vector<InitialValueEntry>& list)
{
    // The exchange runs in both directions; values are refused only on the way out of the
    // controls.
    if (!dx.IsSaving())
        return;
    std::string message;
    const int bad = FirstUnreadableValue(list, message);
    if (bad < 0)
        return;
    // The row is matched by the variable's value, not its address. Row data in this tree must be
    // null or point to a SymbolRef, because the cast is unchecked; rows with null data are passed
    // over.
    const SymbolRef target = list[bad].variable;
    FailAtRow(dx, treeId, tree, tree.Model().FindItemIf([&](void* object) {
        return object && *static_cast<const SymbolRef*>(object) == target;
    }),
              message);
}

void CheckControlValueCells(platform::CDataExchange& dx, int treeId, CTreeListCtrl& tree,
                            const std::vector<IndexedValue>& list)
{
    if (!dx.IsSaving())
        return;
    std::string message;
    const int bad = FirstUnreadableControlValue(list, message);
    // Rows are looked up by the parameter's own index, not by its position in the list: if the
    // entry at position 2 has index 7, the row with data 7 is sought.
    if (bad >= 0)
        FailAtRow(dx, treeId, tree, tree.Model().FindItemByData(list[bad].index), message);
}

void GroupFormRadios(const platform::CDialogForm& form, QWidget* owner, std::initializer_list<int> ids)
{
    // Qt makes radio buttons with the same parent exclude each other by default, so a group of
    // their own is needed to separate them from the rest. The owner deletes the group.
    auto* group = new QButtonGroup(owner);
    for (const int id : ids)
        if (QAbstractButton* button = FormButton(form, id))
            group->addButton(button);
}

}  // namespace vexdesk
