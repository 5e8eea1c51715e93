/*
 * Implements the dialogs that compose elements, couplings, blocks, equations and events. On
 * opening, OnInitDialog completes the fields and UpdateData copies them into the widgets; from
 * then on a change runs Compose, which reads the widgets back and shows the composer's text. On
 * saving, DoDataExchange reads the fields once more and checks them. The m_loading flag separates
 * the two directions: while fields go to the widgets, nothing may be read back. The context has to
 * be set before a dialog runs, since the drop-down fields and defaults depend on it.
 */
#include "vexdesk/statements/StatementDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolBar>

#include <cstdlib>

#include "language/MessageTable.h"
#include "language/ParseResults.h"
#include "language/Vocabulary.h"
#include "utils/StringUtils.h"
#include "vexdesk/statements/DropDownEdit.h"
#include "vexdesk/statements/FieldChecks.h"
#include "vexdesk/statements/FunctionDialog.h"
#include "vexdesk/statements/IdentifierPicker.h"
#include "vexdesk/statements/InsertModuleDlg.h"
#include "vexdesk/statements/StatementStrings.h"

namespace vexdesk {

namespace {

using platform::ControlKind;
using platform::DialogItem;
using platform::DialogTemplate;

// Puts the dialog's own rows first and the rows common to statement dialogs behind them, starting
// at statementRow. The rows are 17 units apart, so a dialog whose last row is at 124 passes 141.
DialogTemplate MakeTemplate(int id, const char* caption, std::vector<DialogItem> items, int statementRow)
{
    for (const DialogItem& item : StatementDialogItems(statementRow))
        items.push_back(item);
    return {id, caption, std::move(items)};
}

// The id -1 is given to labels that no code looks up; those that are shown and hidden with their
// field have ids of their own.
DialogItem Label(int id, const char* text, int y, int x = 5) { return {id, ControlKind::Label, text, x, y, 60, 12, false}; }
DialogItem Edit(int id, int y, int x = 70) { return {id, ControlKind::Edit, "", x, y, 90, 12, false}; }
// Only reserves the place: MakeDropDown puts the real field there in OnInitDialog, when the
// context is known.
DialogItem Slot(int id, int y, int x = 70) { return {id, ControlKind::Placeholder, "", x, y, 90, 12, false}; }

std::string WidgetText(const platform::CDialogForm& form, int id)
{
    // A control that is missing or is not a line edit reads as empty text, so callers need no
    // test.
    if (auto* edit = qobject_cast<QLineEdit*>(form.GetDlgItem(id)))
        return edit->text().toStdString();
    return {};
}

void SetWidgetText(platform::CDialogForm& form, int id, const std::string& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(form.GetDlgItem(id)))
        edit->setText(QString::fromStdString(text));
}

// Gives -1 without a list or a selection. Code that needs a real type clamps this to 0; the
// composers take -1 and write no type marker.
int ListIndex(const platform::CDialogForm& form)
{
    auto* list = qobject_cast<QComboBox*>(form.GetDlgItem(dlgid::TypeList));
    return list ? list->currentIndex() : -1;
}

QComboBox* TypeList(const platform::CDialogForm& form)
{
    return qobject_cast<QComboBox*>(form.GetDlgItem(dlgid::TypeList));
}

void ShowControls(platform::CDialogForm& form, std::initializer_list<int> ids, bool shown)
{
    for (const int id : ids)
        if (QWidget* control = form.GetDlgItem(id))
            control->setVisible(shown);
}

// Edits recompose on every change of their text, also one made by code.
void OnEdits(CSupportDlg& dialog, std::initializer_list<int> ids, const std::function<void()>& compose)
{
    // The dialog is the context object of the connection, so compose is not called after the
    // dialog is destroyed.
    for (const int id : ids)
        if (auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id)))
            QObject::connect(edit, &QLineEdit::textChanged, &dialog, compose);
}

// Fills a type list with the descriptions, the list index being the code.
void FillTypeList(QComboBox* list, const char* const* letters, const std::vector<std::string>& descriptions, bool icons)
{
    if (!list)
        return;
    // Keeps the refill from sending signals about a half-built list. The earlier blocked state is
    // restored, not simply switched off, in case a caller had blocked the list already.
    const bool blocked = list->blockSignals(true);
    list->clear();
    for (const std::string& description : descriptions)
        list->addItem(QString::fromStdString(description));
    // The view does not take ownership of a delegate; having the list as its parent is what gets
    // it deleted.
    list->setItemDelegate(new CTypeListDelegate(letters, icons, list));
    list->blockSignals(blocked);
}

// SourceValue checks of optional values, the field keeping the text.
void CheckOptionalValue(platform::CDataExchange& dx, int id, std::string& text)
{
    SourceValue value;
    value.text = text;
    DDX_OptionalValue(dx, id, value);
}

// The counterpart of CheckOptionalValue for values that go through DDX_Value; the block dialog
// uses it for delay and period.
void CheckValue(platform::CDataExchange& dx, int id, std::string& text)
{
    SourceValue value;
    value.text = text;
    DDX_Value(dx, id, value);
}

// The drop-down edit that took the placeholder's place, once.
CDropDownEdit* MakeDropDown(CSupportDlg& dialog, int id, int mode)
{
    // A second call for the same id returns the field made earlier, as the placeholder is gone by
    // then.
    if (auto* existing = qobject_cast<CDropDownEdit*>(dialog.GetDlgItem(id)))
        return existing;
    auto* edit = new CDropDownEdit(&dialog);
    // The field takes its system and offset from the context at this moment, so a context set
    // later would not reach it.
    const StatementContext& context = dialog.Helper().Context();
    // On failure the new field is deleted and null returned; the callers then leave out the
    // connection and the placeholder stays.
    if (!edit->CreateFromPlaceholder(id, dialog, context.currentSystem, mode, context.documentOffset)) {
        delete edit;
        return nullptr;
    }
    return edit;
}

// The table ends with a null pointer. Its order has to be that of the type codes, as the row of
// the list is used as the code.
std::vector<std::string> Descriptions(const char* const* table)
{
    std::vector<std::string> rows;
    for (int i = 0; table[i]; ++i)
        rows.emplace_back(table[i]);
    return rows;
}

// The short glyph drawn as a block's icon.
const char* const kBlockGlyphs[] = {"S", "\xE2\x88\xAB", "d/dt", "f(x)", "P/Q", "e\xE2\x81\xBB\xCB\xA2\xE1\xB5\x80", "S/H"};

}  // namespace

// --- type list --------------------------------------------------------------------

CTypeListDelegate::CTypeListDelegate(const char* const* letters, bool icons, QObject* parent)
    : QStyledItemDelegate(parent), m_letters(letters), m_icons(icons)
{
}

// Draws a row in up to three columns: icon, type letters and description. The letters come from
// the table by row number, and only the description comes from the model.
void CTypeListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    // Pen and font are changed below; save and restore keep these changes from reaching the rows
    // painted next.
    painter->save();
    painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
    painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
    int left = option.rect.left() + 4;
    const int row = index.row();
    if (m_icons) {
        const QRect icon(option.rect.left() + 1, option.rect.top() + 1, 20, option.rect.height() - 2);
        // An outline drawn with a one-pixel pen reaches one pixel beyond the rectangle's width and
        // height, so the rectangle is reduced by one on each.
        painter->drawRect(icon.adjusted(0, 0, -1, -1));
        QFont small = painter->font();
        small.setPointSizeF(small.pointSizeF() * 0.7);
        painter->setFont(small);
        // The glyphs are listed in the order of the block types. A row beyond them gets an empty
        // frame.
        if (row >= 0 && row < static_cast<int>(std::size(kBlockGlyphs)))
            painter->drawText(icon, Qt::AlignCenter, QString::fromUtf8(kBlockGlyphs[row]));
        painter->setFont(option.font);
        left = option.rect.left() + 24;
    }
    const char* letters = "";
    // Searches up to the table's null end, so a row without an entry draws no letters and reads
    // nothing out of bounds.
    for (int i = 0; m_letters[i]; ++i)
        if (i == row)
            letters = m_letters[i];
    const QRect text(left, option.rect.top(), option.rect.right() - left, option.rect.height());
    painter->drawText(text, Qt::AlignVCenter | Qt::TextSingleLine, QString::fromUtf8(letters));
    // A fixed column as wide as two W lines up the descriptions whether a type has one letter or
    // two.
    const int descriptionLeft = left + option.fontMetrics.horizontalAdvance("WW");
    painter->drawText(QRect(descriptionLeft, text.top(), option.rect.right() - descriptionLeft, text.height()),
                      Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
    painter->restore();
}

QSize CTypeListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Makes room for what paint adds to the description: the letter column, and the left offset of
    // 24 with icons or 4 without, plus 4 units to spare in both cases.
    size.setWidth(size.width() + option.fontMetrics.horizontalAdvance("WW") + (m_icons ? 28 : 8));
    // A row with an icon is at least 18 high so that the framed glyph fits; without icons the
    // standard height stays.
    size.setHeight(std::max(size.height(), m_icons ? 18 : 0));
    return size;
}

// --- element ----------------------------------------------------------------------

CInsertElementDlg::CInsertElementDlg(QWidget* parent)
    : CSupportDlg(MakeTemplate(TemplateId, "Insert Element",
                               {
                                   {dlgid::TypeList, ControlKind::DropDownList, "", 5, 5, 200, 12, true},
                                   Label(-1, "&Name:", 22), Edit(dlgid::Name, 22),
                                   {dlgid::InSeries, ControlKind::CheckBox, "In series", 170, 22, 60, 12, false},
                                   Label(dlgid::NodePlusLabel, "Node&+ :", 39), Slot(dlgid::NodePlus, 39),
                                   Label(dlgid::NodeMinusLabel, "Node&- :", 56), Slot(dlgid::NodeMinus, 56),
                                   Label(dlgid::SeriesLabel, "In series with:", 73), Slot(dlgid::SeriesElement, 73),
                                   Label(dlgid::ParameterLabel, "&Parameter:", 90), Edit(stmtid::ValueEdit, 90),
                                   Label(dlgid::MagnitudeLabel, "&Magnitude:", 107), Edit(dlgid::Magnitude, 107),
                                   Label(dlgid::PhaseLabel, "&Phase:", 124), Edit(dlgid::Phase, 124),
                               },
                               141),
                  parent)
{
    // The two node fields and the series field are missing here because they do not exist yet;
    // OnInitDialog connects them once they have replaced their placeholders.
    OnEdits(*this, {dlgid::Name, stmtid::ValueEdit, dlgid::Magnitude, dlgid::Phase}, [this] { Compose(); });
    // The clicked signal comes from the user only, so setting the box in DoDataExchange does not
    // run this.
    if (auto* check = qobject_cast<QCheckBox*>(GetDlgItem(dlgid::InSeries)))
        connect(check, &QCheckBox::clicked, this, [this] {
            Layout();
            Compose();
        });
    if (QComboBox* list = TypeList(*this))
        connect(list, &QComboBox::activated, this, [this] { OnTypeChange(); });
    // The filter notes which of the two AC fields had the focus last.
    for (const int id : {dlgid::Magnitude, dlgid::Phase})
        if (QWidget* edit = GetDlgItem(id))
            edit->installEventFilter(this);
}

// Keeps the id of the focused AC field in m_valueEdit, so that GetValueEdit still names it after
// the focus has moved elsewhere. The event is not consumed but goes on to the base class.
bool CInsertElementDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        const int id = ControlId(qobject_cast<QWidget*>(watched));
        if (id == dlgid::Magnitude || id == dlgid::Phase)
            m_valueEdit = id;
    }
    return CSupportDlg::eventFilter(watched, event);
}

QLineEdit* CInsertElementDlg::GetValueEdit()
{
    return qobject_cast<QLineEdit*>(GetDlgItem(m_valueEdit));
}

// Without a system there is nothing to count, and series connection is then offered. Otherwise the
// system must have at least one branch or element to offer at the insertion point.
bool CInsertElementDlg::SystemOffersElements() const
{
    // Helper is called on a non-const object; the cast is there for this call alone and nothing is
    // changed through it.
    const StatementContext& context = const_cast<CInsertElementDlg*>(this)->Helper().Context();
    return !context.currentSystem ||
           CountIdentifiers(context.currentSystem, picker::BranchesAndElements, context.documentOffset) > 0;
}

// Reads hidden widgets as well, so what was typed for one type is still there after switching to
// another and back. ComposeElement picks the fields that matter for the type.
void CInsertElementDlg::ReadFields()
{
    m_fields.type = ListIndex(*this);
    m_fields.name = WidgetText(*this, dlgid::Name);
    m_fields.nodePlus = WidgetText(*this, dlgid::NodePlus);
    m_fields.nodeMinus = WidgetText(*this, dlgid::NodeMinus);
    m_fields.seriesElement = WidgetText(*this, dlgid::SeriesElement);
    if (auto* check = qobject_cast<QCheckBox*>(GetDlgItem(dlgid::InSeries)))
        m_fields.inSeries = check->isChecked();
    m_fields.parameter = WidgetText(*this, stmtid::ValueEdit);
    m_fields.magnitude = WidgetText(*this, dlgid::Magnitude);
    m_fields.phase = WidgetText(*this, dlgid::Phase);
}

void CInsertElementDlg::Compose()
{
    // While DoDataExchange fills the widgets, setting the name alone already signals a change.
    // Reading back at that point would replace the fields not yet shown, such as the nodes, with
    // the old contents of their widgets.
    if (m_loading)
        return;
    ReadFields();
    SetStatementText(ComposeElement(m_fields));
}

void CInsertElementDlg::Layout()
{
    auto* check = qobject_cast<QCheckBox*>(GetDlgItem(dlgid::InSeries));
    // The same condition as in ComposeElement, so the visible fields are those that the statement
    // uses: a type that cannot stand in series shows its nodes even with the box checked.
    const bool series = check && check->isChecked() && SeriesAllowed(ListIndex(*this));
    ShowControls(*this, {dlgid::NodePlusLabel, dlgid::NodePlus, dlgid::NodeMinusLabel, dlgid::NodeMinus}, !series);
    ShowControls(*this, {dlgid::SeriesLabel, dlgid::SeriesElement}, series);
}

// Adapts the dialog to the chosen type: the series box, the letters at the start of the name, the
// visible value fields and the field that GetValueEdit returns. Also run once on opening to set up
// the first view.
void CInsertElementDlg::OnTypeChange()
{
    const int type = std::max(0, ListIndex(*this));
    if (QWidget* check = GetDlgItem(dlgid::InSeries))
        check->setEnabled(SeriesAllowed(type) && SystemOffersElements());
    const std::string name = WidgetText(*this, dlgid::Name);
    // m_shownType holds the type the name was last adapted to, as the list already shows the new
    // one. A name "R5" becomes "L5" on going from R to L, while a name that does not begin with
    // the old letters is kept.
    const std::string renamed = RenameForType(name, m_shownType, type, ElementTypeNames);
    m_shownType = type;
    if (renamed != name)
        SetWidgetText(*this, dlgid::Name, renamed);
    const bool ac = IsAcSourceType(type);
    ShowControls(*this, {dlgid::ParameterLabel, stmtid::ValueEdit}, !ac);
    ShowControls(*this, {dlgid::MagnitudeLabel, dlgid::Magnitude, dlgid::PhaseLabel, dlgid::Phase}, ac);
    // The field remembered for the former type may now be hidden, so the choice starts over with
    // one that is visible.
    m_valueEdit = ac ? dlgid::Magnitude : stmtid::ValueEdit;
    Layout();
    // Called directly because a new type changes the statement even when no text field changed and
    // so no signal came.
    Compose();
}

// Works in two directions: fields to widgets under m_loading when loading, widgets to fields and
// then through the checks when saving.
void CInsertElementDlg::DoDataExchange(platform::CDataExchange& dx)
{
    CSupportDlg::DoDataExchange(dx);
    if (!dx.IsSaving()) {
        m_loading = true;
        // Setting the index in code does not send activated, so OnTypeChange does not run here;
        // OnInitDialog calls it after UpdateData.
        if (QComboBox* list = TypeList(*this))
            list->setCurrentIndex(m_fields.type);
        SetWidgetText(*this, dlgid::Name, m_fields.name);
        SetWidgetText(*this, dlgid::NodePlus, m_fields.nodePlus);
        SetWidgetText(*this, dlgid::NodeMinus, m_fields.nodeMinus);
        SetWidgetText(*this, dlgid::SeriesElement, m_fields.seriesElement);
        if (auto* check = qobject_cast<QCheckBox*>(GetDlgItem(dlgid::InSeries)))
            check->setChecked(m_fields.inSeries);
        SetWidgetText(*this, stmtid::ValueEdit, m_fields.parameter);
        SetWidgetText(*this, dlgid::Magnitude, m_fields.magnitude);
        SetWidgetText(*this, dlgid::Phase, m_fields.phase);
        m_loading = false;
        return;
    }
    ReadFields();
    DDX_Identifier(dx, dlgid::Name, m_fields.name);
    // Nodes are checked by the variant that admits a leading digit, which the default node "0"
    // needs; the name and the series element are not.
    DDX_DottedIdentifierDigitFirst(dx, dlgid::NodePlus, m_fields.nodePlus);
    DDX_DottedIdentifierDigitFirst(dx, dlgid::NodeMinus, m_fields.nodeMinus);
    DDX_DottedIdentifier(dx, dlgid::SeriesElement, m_fields.seriesElement);
    CheckOptionalValue(dx, stmtid::ValueEdit, m_fields.parameter);
    CheckOptionalValue(dx, dlgid::Magnitude, m_fields.magnitude);
    CheckOptionalValue(dx, dlgid::Phase, m_fields.phase);
}

bool CInsertElementDlg::OnInitDialog()
{
    // The drop-downs have to be in place before UpdateData below, which looks up the widgets by id
    // to fill them.
    m_nodePlus = MakeDropDown(*this, dlgid::NodePlus, picker::Nodes);
    m_nodeMinus = MakeDropDown(*this, dlgid::NodeMinus, picker::Nodes);
    m_series = MakeDropDown(*this, dlgid::SeriesElement, picker::BranchesAndElements);
    for (CDropDownEdit* edit : {m_nodePlus, m_nodeMinus, m_series})
        if (edit)
            connect(edit, &CDropDownEdit::valuePicked, this, [this] { Compose(); });
    CSupportDlg::OnInitDialog();

    // The list needs its rows before UpdateData selects one; setting an index in an empty list
    // would have no effect.
    FillTypeList(TypeList(*this), ElementTypeNames, Descriptions(ElementTypeDescriptions), false);
    if (m_fields.type < 0)
        m_fields.type = 0;
    const StatementContext& context = Helper().Context();
    const CSystemInfo* system = context.currentSystem;
    // Defaults go only into empty fields, so values taken from an edited statement stay. The first
    // node of the system is proposed, or "0" if there is none.
    if (m_fields.nodePlus.empty())
        m_fields.nodePlus = system && !system->nodes.empty() && system->nodes[0] ? system->nodes[0]->name : "0";
    if (m_fields.nodeMinus.empty())
        m_fields.nodeMinus = "0";
    // Proposes the first R, L or E that begins before the insertion point, as a series connection
    // refers to an element already written. With an unknown offset of -1, the first one in the
    // system is taken.
    if (m_fields.seriesElement.empty() && system)
        for (const ElementRecord* element : system->elements)
            if (element && (element->type == etR || element->type == etL || element->type == etE) &&
                (context.documentOffset < 0 || element->position.from < context.documentOffset)) {
                m_fields.seriesElement = element->name;
                break;
            }
    UpdateData(false);
    // Set to the current type before OnTypeChange, so the rename on opening replaces the type's
    // letters by the same letters and not by those of another type.
    m_shownType = m_fields.type;
    OnTypeChange();
    return true;
}

// --- coupling ---------------------------------------------------------------------

CInsertCouplingDlg::CInsertCouplingDlg(QWidget* parent)
    : CSupportDlg(MakeTemplate(TemplateId, "Insert Inductive Coupling",
                               {
                                   {dlgid::TypeList, ControlKind::DropDownList, "", 5, 5, 200, 12, true},
                                   Label(-1, "&Name:", 22), Edit(dlgid::Name, 22),
                                   Label(-1, "Inductor &1:", 39), Slot(dlgid::Inductor1, 39),
                                   Label(-1, "Inductor &2:", 56), Slot(dlgid::Inductor2, 56),
                                   Label(dlgid::ParameterLabel, "Parameter:", 73), Edit(stmtid::ValueEdit, 73),
                               },
                               90),
                  parent)
{
    // The inductor fields are connected in OnInitDialog, where they are created.
    OnEdits(*this, {dlgid::Name, stmtid::ValueEdit}, [this] { Compose(); });
    if (QComboBox* list = TypeList(*this))
        connect(list, &QComboBox::activated, this, [this] {
            // The same renaming as for elements, with the coupling letters: "M1" becomes "K1" on
            // changing from M to K. No fields are shown or hidden, as both types take the same
            // ones.
            const int type = std::max(0, ListIndex(*this));
            const std::string name = WidgetText(*this, dlgid::Name);
            const std::string renamed = RenameForType(name, m_shownType, type, CouplingTypeNames);
            m_shownType = type;
            if (renamed != name)
                SetWidgetText(*this, dlgid::Name, renamed);
            Compose();
        });
}

void CInsertCouplingDlg::ReadFields()
{
    m_fields.type = ListIndex(*this);
    m_fields.name = WidgetText(*this, dlgid::Name);
    m_fields.inductor1 = WidgetText(*this, dlgid::Inductor1);
    m_fields.inductor2 = WidgetText(*this, dlgid::Inductor2);
    m_fields.parameter = WidgetText(*this, stmtid::ValueEdit);
}

void CInsertCouplingDlg::Compose()
{
    // Blocks the signals that DoDataExchange causes while it fills the widgets one by one; reading
    // back then would overwrite inductors not yet shown.
    if (m_loading)
        return;
    ReadFields();
    SetStatementText(ComposeCoupling(m_fields));
}

void CInsertCouplingDlg::DoDataExchange(platform::CDataExchange& dx)
{
    CSupportDlg::DoDataExchange(dx);
    if (!dx.IsSaving()) {
        m_loading = true;
        if (QComboBox* list = TypeList(*this))
            list->setCurrentIndex(m_fields.type);
        SetWidgetText(*this, dlgid::Name, m_fields.name);
        SetWidgetText(*this, dlgid::Inductor1, m_fields.inductor1);
        SetWidgetText(*this, dlgid::Inductor2, m_fields.inductor2);
        SetWidgetText(*this, stmtid::ValueEdit, m_fields.parameter);
        m_loading = false;
        return;
    }
    // The fields are read again before the checks, so these see what is in the widgets now and not
    // what the last Compose saw.
    ReadFields();
    DDX_Identifier(dx, dlgid::Name, m_fields.name);
    DDX_DottedIdentifierDigitFirst(dx, dlgid::Inductor1, m_fields.inductor1);
    DDX_DottedIdentifierDigitFirst(dx, dlgid::Inductor2, m_fields.inductor2);
    CheckOptionalValue(dx, stmtid::ValueEdit, m_fields.parameter);
}

bool CInsertCouplingDlg::OnInitDialog()
{
    for (const int id : {dlgid::Inductor1, dlgid::Inductor2})
        if (CDropDownEdit* edit = MakeDropDown(*this, id, picker::Inductors))
            connect(edit, &CDropDownEdit::valuePicked, this, [this] { Compose(); });
    CSupportDlg::OnInitDialog();
    if (QComboBox* list = TypeList(*this)) {
        const bool blocked = list->blockSignals(true);
        list->clear();
        // The row number is used as the coupling type, so the order of these texts has to agree
        // with CouplingTypeNames: M first, then K.
        list->addItems({"M  mutual inductance", "K  coupling factor"});
        list->blockSignals(blocked);
    }
    if (m_fields.type < 0)
        m_fields.type = 0;
    UpdateData(false);
    m_shownType = m_fields.type;
    // UpdateData ran with m_loading set and composed nothing, so the first statement is made here.
    Compose();
    return true;
}

// --- block ------------------------------------------------------------------------

CInsertBlockDlg::CInsertBlockDlg(QWidget* parent)
    : CSupportDlg(MakeTemplate(TemplateId, "Insert Basic Block",
                               {
                                   {dlgid::TypeList, ControlKind::DropDownList, "", 5, 5, 200, 12, true},
                                   Label(-1, "&Name:", 22), Edit(dlgid::Name, 22),
                                   Label(-1, "Output node:", 39), Edit(dlgid::OutputNode, 39),
                                   Label(dlgid::InputLabel, "Input node:", 56), Slot(dlgid::InputNode, 56),
                                   Label(dlgid::FactorLabel, "Factor:", 73), Edit(dlgid::Factor, 73),
                                   Label(dlgid::NumeratorLabel, "&Numerator:", 90), Slot(dlgid::Numerator, 90),
                                   Label(dlgid::DenominatorLabel, "&Denominator:", 107), Slot(dlgid::Denominator, 107),
                                   {dlgid::TransferPrefixBar, ControlKind::Placeholder, "", 5, 120, 200, 3, false},
                                   Label(dlgid::ParameterLabel, "Parameter:", 124), Edit(stmtid::ValueEdit, 124),
                                   Label(dlgid::DelayLabel, "Delay:", 141), Edit(dlgid::Delay, 141),
                                   {dlgid::TimedPrefixBar, ControlKind::Placeholder, "", 5, 154, 200, 3, false},
                                   Label(dlgid::PeriodLabel, "Sample period:", 158), Edit(dlgid::Period, 158),
                               },
                               175),
                  parent)
{
    // The numerator, denominator and input fields are connected in OnInitDialog, once they have
    // replaced their placeholders.
    OnEdits(*this, {stmtid::ValueEdit, dlgid::Name, dlgid::Factor, dlgid::OutputNode, dlgid::Delay, dlgid::Period},
            [this] { Compose(); });
    if (QComboBox* list = TypeList(*this))
        connect(list, &QComboBox::activated, this, [this] { OnTypeChange(); });
}

// Each type has its main value in a different field: the factor for BT, the delay for BX, the
// sample period for BH. The remaining types use the common value field of the base class.
QLineEdit* CInsertBlockDlg::GetValueEdit()
{
    switch (ListIndex(*this)) {
    case btBT:
        return qobject_cast<QLineEdit*>(GetDlgItem(dlgid::Factor));
    case btBX:
        return qobject_cast<QLineEdit*>(GetDlgItem(dlgid::Delay));
    case btBH:
        return qobject_cast<QLineEdit*>(GetDlgItem(dlgid::Period));
    default:
        return CSupportDlg::GetValueEdit();
    }
}

// Leaves defaultText and shiftText alone. They have no widget, so the values from an edited
// statement last until ComposeBlock writes them out again.
void CInsertBlockDlg::ReadFields()
{
    m_fields.type = ListIndex(*this);
    m_fields.name = WidgetText(*this, dlgid::Name);
    m_fields.output = WidgetText(*this, dlgid::OutputNode);
    m_fields.input = WidgetText(*this, dlgid::InputNode);
    m_fields.factor = WidgetText(*this, dlgid::Factor);
    m_fields.numerator = WidgetText(*this, dlgid::Numerator);
    m_fields.denominator = WidgetText(*this, dlgid::Denominator);
    m_fields.parameter = WidgetText(*this, stmtid::ValueEdit);
    m_fields.delay = WidgetText(*this, dlgid::Delay);
    m_fields.period = WidgetText(*this, dlgid::Period);
}

void CInsertBlockDlg::Compose()
{
    if (m_loading)
        return;
    ReadFields();
    SetStatementText(ComposeBlock(m_fields));
}

// Renames the block for the new type, shows the type's rows and moves the prefix bar next to them.
// The rows overlap in meaning only for the input node, which BT, BX and BH share.
void CInsertBlockDlg::OnTypeChange()
{
    const int type = std::max(0, ListIndex(*this));
    const std::string name = WidgetText(*this, dlgid::Name);
    const std::string renamed = RenameForType(name, m_shownType, type, BlockTypeNames);
    m_shownType = type;
    if (renamed != name)
        SetWidgetText(*this, dlgid::Name, renamed);
    // These four types are written with just a parameter behind the equals sign, the default case
    // of ComposeBlock.
    const bool simple = type == btBS || type == btBI || type == btBD || type == btBO;
    ShowControls(*this, {dlgid::ParameterLabel, stmtid::ValueEdit, stmtid::Expression}, simple);
    ShowControls(*this, {dlgid::InputLabel, dlgid::InputNode}, type == btBT || type == btBX || type == btBH);
    ShowControls(*this,
         {dlgid::FactorLabel, dlgid::Factor, dlgid::NumeratorLabel, dlgid::Numerator, dlgid::DenominatorLabel,
          dlgid::Denominator},
         type == btBT);
    ShowControls(*this, {dlgid::DelayLabel, dlgid::Delay}, type == btBX);
    ShowControls(*this, {dlgid::PeriodLabel, dlgid::Period}, type == btBH);
    // The bar goes to the row above the value field in use: above the parameter row's place for
    // BT, between delay and period for the timed types, and back to its own row for the simple
    // ones.
    MovePrefixBar(type == btBT ? dlgid::TransferPrefixBar
                               : (type == btBX || type == btBH ? dlgid::TimedPrefixBar : stmtid::PrefixBar));
    Compose();
}

// Swaps the bar within the layout between three cells. m_barSlots keeps the widget that fills each
// cell while the bar is elsewhere, and m_prefixBarSlot names the cell the bar is in now; the two
// must be changed together.
void CInsertBlockDlg::MovePrefixBar(int slot)
{
    QWidget* bar = Helper().PrefixBar();
    // Nothing to do without a bar or a layout, or when the bar is already in the wanted cell; this
    // is the usual case when switching among the simple types.
    if (!bar || slot == m_prefixBarSlot || !layout())
        return;
    if (!m_barSlots.count(stmtid::PrefixBar)) {
        // The bar took the place of its placeholder; an empty widget keeps it.
        auto* home = new QWidget(this);
        home->hide();
        m_barSlots[stmtid::PrefixBar] = home;
    }
    // The placeholders are looked up once and then kept by pointer, so a placeholder can be put
    // back after the bar has taken its cell.
    for (const int id : {dlgid::TransferPrefixBar, dlgid::TimedPrefixBar})
        if (!m_barSlots.count(id))
            if (QWidget* placeholder = GetDlgItem(id))
                m_barSlots[id] = placeholder;
    QWidget* target = m_barSlots.count(slot) ? m_barSlots[slot] : nullptr;
    QWidget* back = m_barSlots[m_prefixBarSlot];
    // Both widgets are needed before the first swap; stopping between the two would leave the bar
    // outside the layout.
    if (!target || !back)
        return;
    delete layout()->replaceWidget(bar, back);
    delete layout()->replaceWidget(target, bar);
    m_prefixBarSlot = slot;
}

void CInsertBlockDlg::DoDataExchange(platform::CDataExchange& dx)
{
    CSupportDlg::DoDataExchange(dx);
    if (!dx.IsSaving()) {
        // Each text set below signals a change; without the flag, Compose would read the widgets
        // still unfilled back into m_fields.
        m_loading = true;
        if (QComboBox* list = TypeList(*this))
            list->setCurrentIndex(m_fields.type);
        SetWidgetText(*this, dlgid::Name, m_fields.name);
        SetWidgetText(*this, dlgid::OutputNode, m_fields.output);
        SetWidgetText(*this, dlgid::InputNode, m_fields.input);
        SetWidgetText(*this, dlgid::Factor, m_fields.factor);
        SetWidgetText(*this, dlgid::Numerator, m_fields.numerator);
        SetWidgetText(*this, dlgid::Denominator, m_fields.denominator);
        SetWidgetText(*this, stmtid::ValueEdit, m_fields.parameter);
        SetWidgetText(*this, dlgid::Delay, m_fields.delay);
        SetWidgetText(*this, dlgid::Period, m_fields.period);
        m_loading = false;
        return;
    }
    ReadFields();
    DDX_DottedIdentifierDigitFirst(dx, dlgid::Denominator, m_fields.denominator);
    DDX_DottedIdentifierDigitFirst(dx, dlgid::InputNode, m_fields.input);
    DDX_DottedIdentifierDigitFirst(dx, dlgid::Numerator, m_fields.numerator);
    DDX_DottedIdentifierDigitFirst(dx, dlgid::OutputNode, m_fields.output);
    CheckOptionalValue(dx, dlgid::Factor, m_fields.factor);
    CheckOptionalValue(dx, stmtid::ValueEdit, m_fields.parameter);
    DDX_Identifier(dx, dlgid::Name, m_fields.name);
    CheckValue(dx, dlgid::Delay, m_fields.delay);
    CheckValue(dx, dlgid::Period, m_fields.period);
}

bool CInsertBlockDlg::OnInitDialog()
{
    // Numerator and denominator offer polynomial functions and the input offers nodes. The fields
    // are made before UpdateData, which fills them by id.
    for (const auto& [id, mode] : {std::pair{dlgid::Numerator, picker::PolynomialFunctions},
                                   std::pair{dlgid::Denominator, picker::PolynomialFunctions},
                                   std::pair{dlgid::InputNode, picker::Nodes}})
        if (CDropDownEdit* edit = MakeDropDown(*this, id, mode))
            connect(edit, &CDropDownEdit::valuePicked, this, [this] { Compose(); });
    CSupportDlg::OnInitDialog();
    std::vector<std::string> descriptions;
    for (int i = 0; BlockTypeNames[i]; ++i) {
        // Descriptions stand in the message table in the order of the block types, counted from
        // BlockDescriptionStart. A missing entry gives an empty row and is not skipped, as that
        // would shift all later rows against their type codes.
        const char* description = MessageTable[BlockDescriptionStart + i];
        descriptions.emplace_back(description ? description : "");
    }
    FillTypeList(TypeList(*this), BlockTypeNames, descriptions, true);
    if (m_fields.type < 0)
        m_fields.type = 0;
    const CSystemInfo* system = Helper().Context().currentSystem;
    // An empty input is proposed as the second node of the system, or as the block's output if
    // there are fewer than two nodes.
    if (m_fields.input.empty())
        m_fields.input = system && system->nodes.size() >= 2 && system->nodes[1] ? system->nodes[1]->name
                                                                                 : m_fields.output;
    UpdateData(false);
    // Places the cursor behind the first character, which for the default factor "1" is the end of
    // the text; the minimum covers an empty field.
    if (auto* factor = qobject_cast<QLineEdit*>(GetDlgItem(dlgid::Factor)))
        factor->setCursorPosition(std::min<int>(1, static_cast<int>(factor->text().size())));
    // Has to come before OnTypeChange, which renames from m_shownType to the type selected in the
    // list.
    m_shownType = m_fields.type;
    OnTypeChange();
    return true;
}

// --- equation ---------------------------------------------------------------------

CInsertEquationDlg::CInsertEquationDlg(QWidget* parent)
    : CSupportDlg(MakeTemplate(TemplateId, "Insert Equation",
                               {
                                   Label(-1, "Type:", 5), {dlgid::TypeList, ControlKind::DropDownList, "", 70, 5, 90, 12, false},
                                   Label(-1, "&Left-hand side:", 22), Edit(dlgid::Name, 22),
                                   {dlgid::ImplicitZero, ControlKind::Label, "0", 165, 22, 20, 12, false},
                                   Label(-1, "&Right-hand side:", 39), Edit(stmtid::ValueEdit, 39),
                               },
                               56),
                  parent)
{
    // The strings have to be registered before the default left side can be loaded by its id.
    // SetFields replaces this default when an existing equation is edited.
    RegisterStatementStrings();
    m_fields.leftSide = utils::LoadStringResource(3227);
    OnEdits(*this, {dlgid::Name, stmtid::ValueEdit}, [this] { Compose(); });
    if (QComboBox* list = TypeList(*this))
        connect(list, &QComboBox::activated, this, [this] {
            Layout();
            Compose();
        });
}

void CInsertEquationDlg::ReadFields()
{
    // Row 1 of the list is the implicit form, row 0 the explicit one. The left side is read even
    // when hidden, so it is still there on going back.
    m_fields.implicit = ListIndex(*this) == 1;
    m_fields.leftSide = WidgetText(*this, dlgid::Name);
    m_fields.rightSide = WidgetText(*this, stmtid::ValueEdit);
}

void CInsertEquationDlg::Compose()
{
    if (m_loading)
        return;
    ReadFields();
    SetStatementText(ComposeEquation(m_fields));
}

void CInsertEquationDlg::Layout()
{
    // An implicit equation has a fixed 0 on its left, so a label takes the place of the name
    // field, just as ComposeEquation writes "0" and ignores the left side.
    const bool implicit = ListIndex(*this) == 1;
    ShowControls(*this, {dlgid::Name}, !implicit);
    ShowControls(*this, {dlgid::ImplicitZero}, implicit);
}

void CInsertEquationDlg::DoDataExchange(platform::CDataExchange& dx)
{
    CSupportDlg::DoDataExchange(dx);
    if (!dx.IsSaving()) {
        m_loading = true;
        if (QComboBox* list = TypeList(*this))
            list->setCurrentIndex(m_fields.implicit ? 1 : 0);
        SetWidgetText(*this, dlgid::Name, m_fields.leftSide);
        SetWidgetText(*this, stmtid::ValueEdit, m_fields.rightSide);
        m_loading = false;
        return;
    }
    ReadFields();
    // Only the left side is checked as an identifier here; the right side is a whole expression
    // and is passed on as typed.
    DDX_Identifier(dx, dlgid::Name, m_fields.leftSide);
}

bool CInsertEquationDlg::OnInitDialog()
{
    CSupportDlg::OnInitDialog();
    if (QComboBox* list = TypeList(*this)) {
        const bool blocked = list->blockSignals(true);
        list->clear();
        // The order matters: explicit first and implicit second, as ReadFields, Layout and
        // DoDataExchange all take index 1 for implicit.
        list->addItem(QString::fromStdString(utils::LoadStringResource(3212)));
        list->addItem(QString::fromStdString(utils::LoadStringResource(3216)));
        list->blockSignals(blocked);
    }
    // Done before UpdateData, so the list shows the explicit form from the start; further down the
    // list is disabled to keep it that way.
    if (m_explicitOnly)
        m_fields.implicit = false;
    UpdateData(false);
    Layout();
    Compose();
    if (m_explicitOnly) {
        if (QWidget* list = GetDlgItem(dlgid::TypeList))
            list->setEnabled(false);
        if (QWidget* right = GetDlgItem(stmtid::ValueEdit))
            right->setFocus(Qt::OtherFocusReason);
        // False goes with the focus having been set here, by the convention of OnInitDialog known
        // from MFC; the other path leaves the focus to the framework.
        return false;
    }
    return true;
}

// --- event ------------------------------------------------------------------------

CInsertEventDlg::CInsertEventDlg(QWidget* parent)
    : CSupportDlg(MakeTemplate(TemplateId, "Insert Event",
                               {
                                   Label(-1, "&Name:", 5), Edit(dlgid::Name, 5),
                                   Label(-1, "Order:", 22), Edit(dlgid::Order, 22),
                                   Label(-1, "Expression:", 39), Edit(dlgid::EventExpression, 39),
                               },
                               56),
                  parent)
{
    // All three fields are plain line edits that exist from the start, so unlike the element
    // dialog nothing is left to connect later.
    OnEdits(*this, {dlgid::EventExpression, dlgid::Order, dlgid::Name}, [this] { Compose(); });
}

// The expression has an id of its own and not that of the common value field, so the base class
// has to be told about it.
QLineEdit* CInsertEventDlg::GetValueEdit()
{
    return qobject_cast<QLineEdit*>(GetDlgItem(dlgid::EventExpression));
}

void CInsertEventDlg::ReadFields()
{
    m_fields.name = WidgetText(*this, dlgid::Name);
    m_fields.order = WidgetText(*this, dlgid::Order);
    m_fields.expression = WidgetText(*this, dlgid::EventExpression);
}

void CInsertEventDlg::Compose()
{
    // Without this, setting the name would read the order and the expression back from widgets
    // that are not filled yet.
    if (m_loading)
        return;
    ReadFields();
    SetStatementText(ComposeEvent(m_fields));
}

void CInsertEventDlg::DoDataExchange(platform::CDataExchange& dx)
{
    CSupportDlg::DoDataExchange(dx);
    if (!dx.IsSaving()) {
        m_loading = true;
        SetWidgetText(*this, dlgid::Name, m_fields.name);
        SetWidgetText(*this, dlgid::Order, m_fields.order);
        SetWidgetText(*this, dlgid::EventExpression, m_fields.expression);
        m_loading = false;
        return;
    }
    ReadFields();
    DDX_Identifier(dx, dlgid::Name, m_fields.name);
    CheckOptionalValue(dx, dlgid::EventExpression, m_fields.expression);
    SourceValue order;
    order.text = m_fields.order;
    // atoi gives 0 for text that is no number and 3 for "3x", so the typed text goes along with
    // the number into the check.
    order.value = std::atoi(m_fields.order.c_str());
    DDX_Integer(dx, dlgid::Order, order);
}

bool CInsertEventDlg::OnInitDialog()
{
    CSupportDlg::OnInitDialog();
    UpdateData(false);
    // The exchange above composed nothing because of m_loading, so the opening statement is made
    // here.
    Compose();
    return true;
}

// Registers one factory per statement kind, together with those of the submodel and function
// dialogs. The commands find dialogs by kind through HasStatementDialog and CreateStatementDialog,
// so this has to run before them. The factories here ignore the sub-kind, as each of these kinds
// has a single dialog that offers its types in a list or has none.
void RegisterStatementDialogs()
{
    RegisterSubmodelDialogs();
    RegisterStatementDialog(StatementKind::Element, [](QWidget* parent, int) -> std::unique_ptr<CSupportDlg> {
        return std::make_unique<CInsertElementDlg>(parent);
    });
    RegisterStatementDialog(StatementKind::InductiveCoupling,
                            [](QWidget* parent, int) -> std::unique_ptr<CSupportDlg> {
                                return std::make_unique<CInsertCouplingDlg>(parent);
                            });
    RegisterStatementDialog(StatementKind::BasicBlock, [](QWidget* parent, int) -> std::unique_ptr<CSupportDlg> {
        return std::make_unique<CInsertBlockDlg>(parent);
    });
    RegisterStatementDialog(StatementKind::Equation, [](QWidget* parent, int) -> std::unique_ptr<CSupportDlg> {
        return std::make_unique<CInsertEquationDlg>(parent);
    });
    RegisterStatementDialog(StatementKind::Event, [](QWidget* parent, int) -> std::unique_ptr<CSupportDlg> {
        return std::make_unique<CInsertEventDlg>(parent);
    });
    RegisterFunctionDialog();
}

}  // namespace vexdesk
