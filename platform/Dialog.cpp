/*
 * Builds dialog controls from a template, moves values between them and variables, and answers
 * help requests. BuildControls creates the widgets, registers them by id and places them either by
 * dialog units or in rows derived from their rectangles. UpdateData runs DoDataExchange in one
 * direction, where the DDX functions look up controls through CDataExchange and abort by exception
 * on bad input. CDialog joins this form to QDialog: the constructor builds the controls and then
 * installs help, the first show loads the values, and OK saves them before closing.
 */
#include "platform/Dialog.h"

#include "platform/GuiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWhatsThis>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

const char* const kControlIdProperty = "dialogControlId";

QWidget* MakeControl(const DialogItem& item)
{
    // The item's own factory goes first; if it returns null, the control is made from the kind as
    // usual.
    if (item.make)
        if (QWidget* control = item.make())
            return control;
    const QString text = QString::fromStdString(item.text);
    switch (item.kind) {
    case ControlKind::Label: {
        auto* label = new QLabel(text);
        // A label given room for two lines or more wraps its words, as the
        // template's author laid it out.
        label->setWordWrap(item.height >= 16);
        return label;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit;
        edit->setText(text);
        return edit;
    }
    case ControlKind::MultiLineEdit:
        return new QPlainTextEdit(text);
    case ControlKind::Button:
    case ControlKind::DefaultButton: {
        auto* button = new QPushButton(text);
        // Inside a QDialog push buttons are auto-default, so a focused one would take over Enter.
        // Turning that off keeps Enter with the template's default button.
        button->setAutoDefault(false);
        button->setDefault(item.kind == ControlKind::DefaultButton);
        return button;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(text);
    case ControlKind::RadioButton:
        return new QRadioButton(text);
    case ControlKind::ComboBox:
    case ControlKind::DropDownList: {
        auto* combo = new QComboBox;
        combo->setEditable(item.kind == ControlKind::ComboBox);
        return combo;
    }
    case ControlKind::ListBox:
        return new QListWidget;
    case ControlKind::GroupBox:
        return new QGroupBox(text);
    case ControlKind::Placeholder: {
        auto* slot = new QWidget;
        slot->setFocusPolicy(Qt::NoFocus);
        return slot;
    }
    }
    return new QLabel(text);
}

// Touching edges count as inside, and an item is never inside itself.
bool Inside(const DialogItem& inner, const DialogItem& outer)
{
    return &inner != &outer && inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Rows of vertically overlapping rectangles, each row left to right; a group
// box holds the controls inside its rectangle.
void ArrangeRows(std::vector<const DialogItem*> items, QVBoxLayout& target,
                 const std::map<const DialogItem*, QWidget*>& byItem)
{
    // Items inside a group box are left out at this level; the recursive call for that box places
    // them.
    std::vector<const DialogItem*> top;
    for (const DialogItem* item : items) {
        const bool nested = std::any_of(items.begin(), items.end(), [item](const DialogItem* other) {
            return other->kind == ControlKind::GroupBox && Inside(*item, *other);
        });
        if (!nested)
            top.push_back(item);
    }
    std::stable_sort(top.begin(), top.end(), [](const DialogItem* a, const DialogItem* b) { return a->y < b->y; });
    std::size_t index = 0;
    while (index < top.size()) {
        // A row's bottom edge grows with its members. With y 10 and height 14 the bottom is 24: an
        // item at y 12 joins, one at y 24 starts the next row. The minimum height of 1 lets items
        // of zero height at the same y share a row.
        int bottom = top[index]->y + std::max(top[index]->height, 1);
        std::vector<const DialogItem*> row;
        while (index < top.size() && (row.empty() || top[index]->y < bottom)) {
            bottom = std::max(bottom, top[index]->y + std::max(top[index]->height, 1));
            row.push_back(top[index++]);
        }
        std::stable_sort(row.begin(), row.end(), [](const DialogItem* a, const DialogItem* b) { return a->x < b->x; });
        auto* rowLayout = new QHBoxLayout;
        for (const DialogItem* item : row) {
            QWidget* widget = byItem.at(item);
            if (item->kind == ControlKind::GroupBox) {
                std::vector<const DialogItem*> inner;
                // This collects items at every depth inside the box; the recursive call filters
                // out those belonging to a box further in.
                for (const DialogItem* other : items)
                    if (Inside(*other, *item))
                        inner.push_back(other);
                auto* boxLayout = new QVBoxLayout(widget);
                ArrangeRows(inner, *boxLayout, byItem);
            }
            // Template widths serve as stretch factors, so controls 50 and 100 wide share spare
            // room one to two. The minimum of 1 keeps a zero-width item from having no stretch.
            rowLayout->addWidget(widget, std::max(item->width, 1));
        }
        target.addLayout(rowLayout);
    }
}

// F1 asks for help on the focused control, Shift+F1 starts What's This, and
// a What's This click asks for help on the clicked control.
class CHelpFilter : public QObject {
public:
    // The filter belongs to its parent object but holds the form by reference, so the form has to
    // live as long as events can reach the filter.
    CHelpFilter(QObject* parent, CDialogForm& form) : QObject(parent), m_form(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QWidget* widget = qobject_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_F1)
                return false;
            if (key->modifiers() & Qt::ShiftModifier) {
                QWhatsThis::enterWhatsThisMode();
            } else {
                // The window's focus widget is asked for, since the watched widget may be a
                // parent; the watched widget serves when nothing has the focus.
                QWidget* focus = widget ? widget->window()->focusWidget() : nullptr;
                // ControlId gives -1 when no control matches, which is passed on as 0.
                m_form.OnHelpInfo(std::max(m_form.ControlId(focus ? focus : widget), 0));
            }
            return true;
        }
        // Accepting the query tells Qt that this widget offers help, so that a click on it in
        // What's This mode delivers the WhatsThis event.
        case QEvent::QueryWhatsThis:
            event->accept();
            return true;
        case QEvent::WhatsThis:
            event->accept();
            QWhatsThis::leaveWhatsThisMode();
            m_form.OnHelpInfo(std::max(m_form.ControlId(widget), 0));
            return true;
        default:
            return false;
        }
    }

private:
    CDialogForm& m_form;
};

}  // namespace

// Remembers the control, even a null result, so that UpdateData can put the focus on the one being
// exchanged when Fail is called.
QWidget* CDataExchange::PrepareCtrl(int id)
{
    m_last = m_form.GetDlgItem(id);
    return m_last;
}

// The exception leaves DoDataExchange at once, so later fields aren't exchanged; UpdateData
// catches it.
void CDataExchange::Fail()
{
    throw CExchangeFailed();
}

void DDX_Text(CDataExchange& dx, int id, std::string& value)
{
    QWidget* control = dx.PrepareCtrl(id);
    if (!control)
        return;
    if (dx.IsSaving())
        value = WindowText(control).toStdString();
    else
        SetControlText(control, QString::fromStdString(value));
}

void DDX_Text(CDataExchange& dx, int id, int& value)
{
    QWidget* control = dx.PrepareCtrl(id);
    if (!control)
        return;
    if (!dx.IsSaving()) {
        SetControlText(control, QString::number(value));
        return;
    }
    // " 42 " is read as 42, while an empty text or "4x" fails. The variable is assigned only after
    // the check, so a failure leaves it as it was.
    bool ok = false;
    const int number = WindowText(control).trimmed().toInt(&ok);
    if (!ok)
        dx.Fail();
    value = number;
}

void DDX_Check(CDataExchange& dx, int id, bool& value)
{
    auto* button = qobject_cast<QAbstractButton*>(dx.PrepareCtrl(id));
    if (!button)
        return;
    if (dx.IsSaving())
        value = button->isChecked();
    else
        button->setChecked(value);
}

void DDX_CBString(CDataExchange& dx, int id, std::string& value)
{
    auto* combo = qobject_cast<QComboBox*>(dx.PrepareCtrl(id));
    if (!combo)
        return;
    if (dx.IsSaving())
        value = combo->currentText().toStdString();
    else
        SetControlText(combo, QString::fromStdString(value));
}

void DDX_CBIndex(CDataExchange& dx, int id, int& index)
{
    auto* combo = qobject_cast<QComboBox*>(dx.PrepareCtrl(id));
    if (!combo)
        return;
    // An index of -1 stands for no selection in both directions.
    if (dx.IsSaving())
        index = combo->currentIndex();
    else
        combo->setCurrentIndex(index);
}

void CDialogForm::ReplaceControl(int id, QWidget* widget)
{
    // An id already registered keeps its place in the order, which ReplacePlaceholder and
    // PreviousControlId rely on.
    if (!m_controls.count(id))
        m_order.push_back(id);
    m_controls[id] = widget;
    widget->setProperty(kControlIdProperty, id);
}

bool CDialogForm::ReplacePlaceholder(int id, QWidget* widget)
{
    QWidget* old = GetDlgItem(id);
    if (!old || !widget || old == widget)
        return false;
    QWidget* parent = old->parentWidget();
    widget->setParent(parent);
    // replaceWidget hands the old layout item to the caller, hence the delete. It returns null if
    // the widget isn't in that layout, and then the new widget takes over the old geometry
    // directly.
    QLayoutItem* slot = parent && parent->layout() ? parent->layout()->replaceWidget(old, widget) : nullptr;
    if (slot)
        delete slot;
    else
        widget->setGeometry(old->geometry());
    ReplaceControl(id, widget);
    // Tab reaches the widget where the template put the old control: after
    // the nearest control before it that takes the focus, else before the
    // nearest one after it.
    const auto at = std::find(m_order.begin(), m_order.end(), id);
    auto takesFocus = [this, widget](int other) {
        const QWidget* control = GetDlgItem(other);
        return control && control != widget && control->focusPolicy() != Qt::NoFocus;
    };
    // The reverse search starts just before the replaced id. With the order 10, 11, 12 and 11
    // replaced, 10 is tried first, and 12 only if 10 takes no focus.
    const auto before = std::find_if(std::make_reverse_iterator(at), m_order.rend(), takesFocus);
    if (before != m_order.rend()) {
        QWidget::setTabOrder(GetDlgItem(*before), widget);
    } else if (const auto after = std::find_if(at + 1, m_order.end(), takesFocus); after != m_order.end()) {
        QWidget::setTabOrder(widget, GetDlgItem(*after));
    }
    // deleteLater leaves the old widget alive until the event loop gets to it, so it is hidden and
    // loses its id now.
    old->hide();
    old->deleteLater();
    old->setProperty(kControlIdProperty, QVariant());
    widget->setVisible(true);
    return true;
}

QWidget* CDialogForm::GetDlgItem(int id) const
{
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

int CDialogForm::ControlId(const QWidget* widget) const
{
    // Climbing the parents lets an inner widget, such as the line edit of a combo box, resolve to
    // its control. The comparison with GetDlgItem skips widgets whose id is registered to another
    // widget or to none, such as labels with -1.
    for (; widget; widget = widget->parentWidget()) {
        const QVariant id = widget->property(kControlIdProperty);
        if (id.isValid() && GetDlgItem(id.toInt()) == widget)
            return id.toInt();
    }
    return -1;
}

// "Previous" means the order of registration, not the position on screen; the first id and an
// unknown one both give -1.
int CDialogForm::PreviousControlId(int id) const
{
    const auto found = std::find(m_order.begin(), m_order.end(), id);
    if (found == m_order.end() || found == m_order.begin())
        return -1;
    return *(found - 1);
}

bool CDialogForm::IsGroupStart(int id) const
{
    return std::any_of(m_template.items.begin(), m_template.items.end(),
                       [id](const DialogItem& item) { return item.id == id && item.group; });
}

// Returns false when an exchange function gives up, leaving the focus on the offending control
// with the text of a line edit selected for retyping. Fields exchanged before the failure keep
// their new values. Other exceptions pass through.
bool CDialogForm::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(*this, saveAndValidate);
    m_failed = nullptr;
    try {
        DoDataExchange(dx);
    } catch (const CExchangeFailed&) {
        m_failed = dx.LastControl();
        if (QWidget* control = dx.LastControl()) {
            control->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(control))
                edit->selectAll();
        }
        return false;
    }
    return true;
}

void CDialogForm::BuildControls(QWidget& owner, QLayout* buttonRow)
{
    // The keys are addresses of template items, so the template's item list must not change while
    // this method runs.
    std::map<const DialogItem*, QWidget*> byItem;
    std::vector<const DialogItem*> laidOut;
    for (const DialogItem& item : m_template.items) {
        QWidget* widget = MakeControl(item);
        widget->setParent(&owner);
        widget->setProperty(kControlIdProperty, item.id);
        // Every item is recorded here, including those with negative or repeated ids, because
        // layout needs them all. For a repeated id the first widget is the one registered.
        byItem[&item] = widget;
        // Labels and group boxes often share the id -1; only real ids count.
        if (item.id >= 0 && !m_controls.count(item.id)) {
            m_controls[item.id] = widget;
            m_order.push_back(item.id);
        }
        auto* button = qobject_cast<QAbstractButton*>(widget);
        // The cast is checked along with the kind because an item's factory may have returned
        // something other than a button.
        if (button && (item.kind == ControlKind::Button || item.kind == ControlKind::DefaultButton)) {
            const int id = item.id;
            QObject::connect(button, &QAbstractButton::clicked, &owner, [this, id] { OnButton(id); });
        }
        // OK, Cancel and Help move to the shared button row when there is one; without a row they
        // stay at their template position.
        const bool standardButton = item.id == IDOK || item.id == IDCANCEL || item.id == IDHELP;
        if (buttonRow && standardButton && qobject_cast<QPushButton*>(widget))
            buttonRow->addWidget(widget);
        else
            laidOut.push_back(&item);
    }
    // A label's "&" marks the key of the control after it and "&&" is a plain
    // "&"; a label with no control after it shows its text without marks.
    const std::vector<DialogItem>& items = m_template.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(byItem[&items[i]]);
        if (!label || items[i].kind != ControlKind::Label || items[i].text.find('&') == std::string::npos)
            continue;
        // The search skips labels and group boxes, so with two labels ahead of an edit field both
        // get that field as buddy.
        QWidget* buddy = nullptr;
        for (std::size_t j = i + 1; j < items.size() && !buddy; ++j)
            if (items[j].kind != ControlKind::Label && items[j].kind != ControlKind::GroupBox)
                buddy = byItem[&items[j]];
        if (buddy) {
            label->setBuddy(buddy);
            continue;
        }
        QString plain;
        const QString text = label->text();
        for (qsizetype k = 0; k < text.size(); ++k) {
            // An "&" is dropped and the character after it kept: "A && &B" becomes "A & B". An "&"
            // at the very end has nothing after it and stays.
            if (text[k] == '&' && k + 1 < text.size())
                ++k;
            plain += text[k];
        }
        label->setText(plain);
    }
    if (m_template.useCoordinates) {
        // Dialog units: a quarter of the average character width, an eighth
        // of the line height.
        const QFontMetrics metrics(owner.font());
        const int baseX = metrics.averageCharWidth();
        const int baseY = metrics.height();
        // A proportional font sets many a text wider than its width in
        // average characters: the whole form widens in proportion until every
        // one-line text fits, so that none is cut and the controls keep their
        // places beside each other.
        double widen = 1.0;
        for (const DialogItem* item : laidOut) {
            const bool text = item->kind == ControlKind::CheckBox || item->kind == ControlKind::RadioButton ||
                              (item->kind == ControlKind::Label && !static_cast<QLabel*>(byItem[item])->wordWrap());
            // With an average character width of 8, a check box of 50 units gets 100 pixels; if
            // its text needs 125, the form widens by 1.25 and x(50) yields 125.
            const int width = item->width * baseX / 4;
            if (text && width > 0)
                widen = std::max(widen, static_cast<double>(byItem[item]->sizeHint().width()) / width);
        }
        // The cap keeps one very long text from making the form more than twice as wide.
        widen = std::min(widen, 2.0);
        const auto x = [baseX, widen](int units) {
            // Widened values are rounded up so that the text that set the factor still fits.
            // Heights and vertical positions aren't scaled.
            return widen > 1.0 ? static_cast<int>(std::ceil(units * baseX * widen / 4)) : units * baseX / 4;
        };
        for (const DialogItem* item : laidOut)
            byItem[item]->setGeometry(x(item->x), item->y * baseY / 8, x(item->width), item->height * baseY / 8);
        owner.setMinimumSize(x(m_template.width), m_template.height * baseY / 8);
        return;
    }
    auto* layout = new QVBoxLayout(&owner);
    ArrangeRows(laidOut, *layout, byItem);
    // The stretch takes the spare height, keeping the rows together at the top and the button row
    // at the bottom edge.
    layout->addStretch(1);
    if (buttonRow)
        layout->addLayout(buttonRow);
}

// Covers the owner and the children it has at the time of the call, so it must run after
// BuildControls.
void CDialogForm::InstallHelp(QWidget& owner)
{
    auto* filter = new CHelpFilter(&owner, *this);
    owner.installEventFilter(filter);
    for (QWidget* child : owner.findChildren<QWidget*>())
        child->installEventFilter(filter);
}

CDialog::CDialog(DialogTemplate dialogTemplate, QWidget* parent) : QDialog(parent), CDialogForm(std::move(dialogTemplate))
{
    setWindowTitle(QString::fromStdString(Template().caption));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BuildControls(*this, Template().useCoordinates ? nullptr : buttons);
    // With coordinates BuildControls never receives the button row, so no layout or widget owns it
    // and it is deleted here.
    if (Template().useCoordinates)
        delete buttons;
    InstallHelp(*this);
}

int CDialog::DoModal()
{
    // Accepted is IDOK; a rejection (Escape, the close box) is IDCANCEL.
    const int result = exec();
    // QDialog::Rejected is 0, so EndDialog(0) also comes back as IDCANCEL; other results are
    // returned unchanged.
    return result == QDialog::Rejected ? IDCANCEL : result;
}

void CDialog::EndDialog(int result)
{
    done(result);
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

// When the exchange fails the dialog stays open, with the focus where UpdateData put it.
void CDialog::OnOK()
{
    if (UpdateData(true))
        accept();
}

void CDialog::OnCancel()
{
    reject();
}

void CDialog::EnableContextHelp(bool enable)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, enable);
}

// Receives the clicks connected in BuildControls; ids other than these three do nothing here.
void CDialog::OnButton(int id)
{
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
    else if (id == IDHELP)
        OnHelp();
}

void CDialog::showEvent(QShowEvent* event)
{
    // Loading waits for the first show so that values set after construction still reach the
    // controls. The flag is set before the call so a show event arriving during OnInitDialog
    // doesn't run it again, and later shows keep what the controls hold.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

}  // namespace platform
