/*
 * Runs the tabbed dialog that builds or edits a function definition. A kind page at tab 0 holds
 * the identifier and the kind's own values, and three modifier pages follow at tabs 1 to 3. A
 * change in a widget is copied into the page's field struct, after which the dialog gathers the
 * structs of the four pages and has the composer rewrite the statement text. Saving goes through
 * the pages in turn, brings the one being checked to the front and stops at the first that fails.
 * An edited record must be handed over before initialisation, because the pages fill their widgets
 * from it at that point.
 */
#include "vexdesk/statements/FunctionDialog.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <functional>

#include "language/MessageTable.h"
#include "language/ParseResults.h"
#include "language/Vocabulary.h"
#include "utils/StringUtils.h"
#include "platform/PropertySheet.h"
#include "vexdesk/statements/FieldChecks.h"
#include "vexdesk/statements/TabBarEx.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {

// Position i here, in ModifierNames and in ModifierFields::values means the same modifier, so the
// three orders must change together.
const int ModifierEditIds[ModifierCount] = {fnid::A, fnid::B,  fnid::C, fnid::D,  fnid::E,
                                            fnid::L, fnid::SL, fnid::U, fnid::SU, fnid::P};
const int PulseEditIds[PulseParameterCount] = {fnid::L1, fnid::L2, fnid::TD, fnid::TR, fnid::TT, fnid::TF};

namespace {

using platform::ControlKind;
using platform::DialogItem;
using platform::DialogTemplate;

// These are positions in ModifierFields::values and ModifierEditIds, not control ids.
constexpr int ModifierA = 0;
constexpr int ModifierL = 5;
constexpr int ModifierSL = 6;
constexpr int ModifierU = 7;
constexpr int ModifierSU = 8;
constexpr int ModifierP = 9;

// Where the pages' formulas stand; they show what the parameters mean.
constexpr int TransformationPicture = 102;
constexpr int PolyPicture = 107;
constexpr int PulsePicture = 124;
constexpr int RootPicture = 125;
constexpr int BelowPicture = 128;
constexpr int AbovePicture = 129;

DialogItem LabelAt(int id, const char* text, int y, int x = 5, int width = 80)
{
    return {id, ControlKind::Label, text, x, y, width, 12, false};
}
DialogItem EditAt(int id, int y, int x = 90) { return {id, ControlKind::Edit, "", x, y, 90, 12, false}; }
DialogItem Picture(int id, const char* formula, int y)
{
    return {id, ControlKind::Label, formula, 5, y, 240, 14, false};
}

// The controls every page has: the unit-prefix bar and "Expression...".
void AddPageTools(std::vector<DialogItem>& items, int y)
{
    items.push_back({stmtid::PrefixBar, ControlKind::Placeholder, "", 5, y, 160, 14, true});
    items.push_back({stmtid::Expression, ControlKind::Button, "&Expression...", 170, y, 75, 14, true});
}

DialogTemplate PageTemplate(int id, const char* caption, std::vector<DialogItem> items, int toolsRow)
{
    AddPageTools(items, toolsRow);
    return {id, caption, std::move(items)};
}

std::vector<DialogItem> IdentifierRow()
{
    return {LabelAt(-1, "&Identifier:", 5), EditAt(fnid::Identifier, 5)};
}

// The running y lets optional rows push the rest down. For ROOT the constant takes y = 22, so the
// list starts at 39, its buttons at 123, the formula at 141 and the tools at 159. For TAB the
// label takes 22 and the list starts at 36.
DialogTemplate ListPageTemplate(int id, const char* caption, const char* formula, int picture, const char* listLabel)
{
    std::vector<DialogItem> items = IdentifierRow();
    int y = 22;
    if (id == CInsertFunctionRootPage::TemplateId) {
        items.push_back(LabelAt(-1, "&Multiplicative constant:", y));
        items.push_back(EditAt(fnid::Constant, y));
        y += 17;
    }
    if (listLabel) {
        items.push_back(LabelAt(-1, listLabel, y));
        y += 14;
    }
    items.push_back({fnid::List, ControlKind::Placeholder, "", 5, y, 240, 80, true});
    items.push_back({fnid::InsertRow, ControlKind::Button, "Insert", 5, y + 84, 50, 14, true});
    items.push_back({fnid::DeleteRow, ControlKind::Button, "Delete", 60, y + 84, 50, 14, false});
    if (formula)
        items.push_back(Picture(picture, formula, y + 102));
    return PageTemplate(id, caption, std::move(items), y + 120);
}

// The texts of two columns of a row.
std::pair<std::string, std::string> RowTexts(const CTreeListItem& row)
{
    return {row.GetColumnText(0), row.GetColumnText(1)};
}

const char* ColumnTitle(int id)
{
    switch (id) {
    case 3180: return "Argument";
    case 3182: return "Coeffitient";
    case 3185: return "Function";
    case 3187: return "Root imaginary part";
    case 3197: return "Root real part";
    case 3202: return "Value";
    default: return "";
    }
}

}  // namespace

// --- the common page ---------------------------------------------------------------

CInsertFunctionPage::CInsertFunctionPage(DialogTemplate dialogTemplate, QWidget* parent)
    : CSupportPage(std::move(dialogTemplate), parent)
{
    TrackFocus({});
}

void CInsertFunctionPage::DoDataExchange(platform::CDataExchange& dx)
{
    // The validation context is shared by the whole process, so it is set again before each
    // exchange; otherwise names would resolve against the system of whichever dialog set it last.
    // Passing true lets a function use identifiers that are not defined yet.
    if (m_dialog)
        SetValidationContext(m_dialog->Helper().Context().currentSystem, true);
    CSupportPage::DoDataExchange(dx);
}

void CInsertFunctionPage::OnSetActive()
{
    // The expression window can stay open while the user changes tabs, so the page coming to the
    // front makes itself the window's target.
    if (m_dialog)
        m_dialog->TargetExpressionAt(*this);
}

void CInsertFunctionPage::Recompose()
{
    // While m_loading is up the code itself is setting widgets, and a statement composed then
    // would mix new and old fields.
    if (m_dialog && !m_loading)
        m_dialog->ComposeStatement();
}

void CInsertFunctionPage::OnButton(int id)
{
    // Inside the dialog the request goes through the dialog, which also aims the window at this
    // page. A page without a dialog falls back on its own helper.
    if (id == stmtid::Expression && m_dialog)
        m_dialog->ShowExpressionFor(*this);
    else if (id == stmtid::Expression)
        Helper().ShowExpressionDialog();
    else
        CSupportPage::OnButton(id);
}

void CInsertFunctionPage::TrackFocus(std::initializer_list<int> ids)
{
    for (const int id : ids)
        if (QLineEdit* edit = Edit(id))
            edit->installEventFilter(this);
}

bool CInsertFunctionPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only gaining focus is recorded, not losing it. The last edit thus stays known after the user
    // has clicked the expression button or window, and GetValueEdit can still name it. The event
    // itself is passed on to the base class.
    if (event->type() == QEvent::FocusIn)
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && ControlId(edit) > 0)
            m_focusedEdit = ControlId(edit);
    return CSupportPage::eventFilter(watched, event);
}

QLineEdit* CInsertFunctionPage::Edit(int id) const
{
    // The cast gives null both for a missing control and for one that is not a line edit; EditText
    // then returns an empty text and SetEditText does nothing.
    return qobject_cast<QLineEdit*>(GetDlgItem(id));
}

std::string CInsertFunctionPage::EditText(int id) const
{
    const QLineEdit* edit = Edit(id);
    return edit ? edit->text().toStdString() : std::string();
}

void CInsertFunctionPage::SetEditText(int id, const std::string& text)
{
    if (QLineEdit* edit = Edit(id))
        edit->setText(QString::fromStdString(text));
}

// --- kind pages ----------------------------------------------------------------------

CInsertFunctionPropertiesPage::CInsertFunctionPropertiesPage(DialogTemplate dialogTemplate, QWidget* parent)
    : CInsertFunctionPage(std::move(dialogTemplate), parent)
{
    // The base page connects the identifier, so derived pages connect just their own edits. The
    // handler ends in the derived page's ReadFields, which refreshes its whole struct.
    if (QLineEdit* identifier = Edit(fnid::Identifier))
        connect(identifier, &QLineEdit::textChanged, this, [this] { OnFieldChanged(); });
}

bool CInsertFunctionPropertiesPage::OnInitDialog()
{
    CInsertFunctionPage::OnInitDialog();
    // The fields as the widgets now show them (a preset name included).
    ReadFields();
    return true;
}

void CInsertFunctionPropertiesPage::ReadFields()
{
    m_identifier = EditText(fnid::Identifier);
}

void CInsertFunctionPropertiesPage::OnFieldChanged()
{
    if (m_loading)
        return;
    // The struct must be refreshed before the dialog composes, since GetFunctionText works from
    // the struct and not from the widgets.
    ReadFields();
    Recompose();
}

void CInsertFunctionPropertiesPage::DoDataExchange(platform::CDataExchange& dx)
{
    CInsertFunctionPage::DoDataExchange(dx);
    if (!dx.IsSaving()) {
        // Setting the edit raises textChanged. Without the flag, OnFieldChanged would read back
        // the whole page while other controls may still hold old texts.
        m_loading = true;
        SetEditText(fnid::Identifier, m_identifier);
        m_loading = false;
        return;
    }
    // The fields are read before the identifier check, so the struct holds what the user typed
    // even when the check fails the exchange.
    ReadFields();
    DDX_Identifier(dx, fnid::Identifier, m_identifier);
}

CInsertFunctionPageList::CInsertFunctionPageList(DialogTemplate dialogTemplate, std::uint32_t style,
                                                 std::string layoutKey, std::pair<int, int> columnTitles,
                                                 QWidget* parent)
    : CInsertFunctionPropertiesPage(std::move(dialogTemplate), parent),
      m_list(new CTreeListCtrl(this)),
      m_style(style),
      m_layoutKey(std::move(layoutKey)),
      m_columnTitles(columnTitles)
{
    // The list takes over the placeholder's place and then its id. GetDlgItem(fnid::List) must
    // return the list itself, because ShowExpressionFor casts that result to a tree list.
    m_list->CreateFromPlaceholder(GetDlgItem(fnid::List), m_style, m_layoutKey);
    ReplaceControl(fnid::List, m_list);
    const auto changed = [this] { OnFieldChanged(); };
    connect(m_list, &CTreeListCtrl::cellChanged, this, changed);
    connect(m_list, &CTreeListCtrl::inplaceCommit, this, changed);
    // A value picked in the expression window lands in the cell being edited.
    if (QWidget* expression = GetDlgItem(stmtid::Expression))
        m_list->AddKeepEditWindow(expression);
}

bool CInsertFunctionPageList::OnInitDialog()
{
    // The order matters here: columns come first, then the rows of an edited statement, then the
    // base initialisation. That last step ends with ReadFields, which replaces the struct with
    // what the list shows, so rows added after it would be missing from the first composed
    // statement.
    m_list->AddColumnRelative(ColumnTitle(m_columnTitles.first), 0.5);
    m_list->AddColumnRelative(ColumnTitle(m_columnTitles.second), 0.5);
    m_loading = true;
    if (m_editMode)
        FillRows();
    m_loading = false;
    CInsertFunctionPropertiesPage::OnInitDialog();
    return true;
}

QLineEdit* CInsertFunctionPageList::GetValueEdit()
{
    // A value picked in the expression window goes into the cell editor, not into a fixed edit of
    // the page.
    return m_list->Editor();
}

void CInsertFunctionPageList::OnButton(int id)
{
    // Insert and Delete change the rows, so they go on to OnFieldChanged below to bring the struct
    // and the statement up to date. Other buttons return before that, as they leave the rows
    // alone.
    if (id == fnid::InsertRow)
        m_list->InsertNewRow();
    else if (id == fnid::DeleteRow)
        m_list->DeleteSelectedRow();
    else
        return CInsertFunctionPropertiesPage::OnButton(id);
    OnFieldChanged();
}

std::vector<std::pair<std::string, std::string>> CInsertFunctionPageList::Rows() const
{
    std::vector<std::pair<std::string, std::string>> rows;
    const CTreeListModel& model = m_list->Model();
    // Rows with empty cells are returned as well; leaving out incomplete ones is up to the kind
    // functions of the composer.
    for (const CTreeListItem* row = model.FirstRow(); row; row = model.NextRow(row))
        rows.push_back(RowTexts(*row));
    return rows;
}

void CInsertFunctionPageList::AppendRow(const std::string& first, const std::string& second)
{
    m_list->AppendItem(TreeListNewItem(first, second.c_str()));
}

// Altered ------------------------------------------------------------------------------

CInsertFunctionAlteredPage::CInsertFunctionAlteredPage(QWidget* parent)
    : CInsertFunctionPropertiesPage(
          PageTemplate(TemplateId, "Composed",
                       {LabelAt(-1, "&Identifier:", 5), EditAt(fnid::Identifier, 5),
                        LabelAt(-1, "&Function to be augmented:", 22, 5, 160),
                        {fnid::FunctionList, ControlKind::Placeholder, "", 5, 36, 240, 110, true}},
                       150),
          parent),
      m_list(new CTreeListCtrl(this))
{
    // The struct's default name "F" is dropped, so that the page starts without an identifier and
    // the modifier tabs stay disabled until there is one.
    m_fields.identifier.clear();
    m_list->CreateFromPlaceholder(GetDlgItem(fnid::FunctionList), 0, "");
    ReplaceControl(fnid::FunctionList, m_list);
    connect(m_list, &CTreeListCtrl::selChange, this, [this] { OnFieldChanged(); });
}

bool CInsertFunctionAlteredPage::OnInitDialog()
{
    m_list->AddColumnRelative("", 0.33);
    m_list->AddColumnRelative("", 0);
    // The preset is copied now because the base initialisation below ends in ReadFields, which
    // sets m_fields.function to -1 while no row is selected.
    const int preset = m_fields.function;
    CTreeListItem* presetRow = nullptr;
    m_loading = true;
    for (const int code : AlteredFunctionCodes()) {
        const char* description = GetMessageTableEntry(FunctionDescriptionStart + code);
        CTreeListItem* row =
            m_list->AppendItem(TreeListNewItemWithData(code, FunctionNames[code], description ? description : ""));
        if (code == preset)
            presetRow = row;
    }
    m_loading = false;
    CInsertFunctionPropertiesPage::OnInitDialog();
    // The row is selected after the base initialisation and with m_loading down. The handler of
    // selChange is then free to read the function back into the struct; during loading it would
    // return at once.
    if (presetRow)
        m_list->SelectItem(presetRow, -1, false, true);
    return true;
}

void CInsertFunctionAlteredPage::ReadFields()
{
    CInsertFunctionPropertiesPage::ReadFields();
    m_fields.identifier = m_identifier;
    const CTreeListItem* selected = m_list->GetSelectedItem();
    // The rows are sorted by name, so the row's position is not the function code. The code is
    // found by looking up the row's text in FunctionNames, and no selection gives -1.
    m_fields.function = selected ? utils::FindInList(selected->GetText(), FunctionNames) : -1;
}

FunctionKindText CInsertFunctionAlteredPage::GetFunctionText()
{
    return AlteredKindText(m_fields);
}

bool CInsertFunctionAlteredPage::AllowsModifiers()
{
    // The namespace is spelled out because the member function of the same name hides the free one
    // inside this class.
    return vexdesk::AllowsModifiers(m_fields.identifier, FunctionKind::Altered, m_fields.function);
}

// ROOT ---------------------------------------------------------------------------------

CInsertFunctionRootPage::CInsertFunctionRootPage(QWidget* parent)
    : CInsertFunctionPageList(ListPageTemplate(TemplateId, "Roots",
                                               "F(x) = K \u00b7 (x \u2212 r\u2081)(x \u2212 r\u2082) \u22ef "
                                               "(x \u2212 r\u2099),   r = re + j\u00b7im",
                                               RootPicture, nullptr),
                              TLS_HEADER | TLS_FIRSTCOLUMNREQUIRED | TLS_APPENDROWS | TLS_EDITCOLUMN0 | TLS_EDITCOLUMN1,
                              "Layout\\HeaderTabs\\InsertFunctionRootPage", {3197, 3187}, parent)
{
    m_fields.identifier.clear();
    // The constant stands outside the list, so it needs its own change handler; without it the
    // statement would keep the old constant until something else changed.
    if (QLineEdit* constant = Edit(fnid::Constant))
        connect(constant, &QLineEdit::textChanged, this, [this] { OnFieldChanged(); });
    TrackFocus({fnid::Constant});
    // The tree list's selection takes the value edit back from the constant.
    connect(m_list, &CTreeListCtrl::selChange, this, [this] { m_focusedEdit = 0; });
}

bool CInsertFunctionRootPage::OnInitDialog()
{
    // A new function starts with the constant 1. In edit mode FillRows supplies the constant from
    // the statement, and that one must not be overwritten here.
    if (!m_editMode)
        m_fields.constant = "1";
    return CInsertFunctionPageList::OnInitDialog();
}

void CInsertFunctionRootPage::FillRows()
{
    // The first value is the constant and the rest are pairs: 2, 1, 0, 3, 4 gives constant 2 and
    // the rows (1, 0) and (3, 4). The identifier is passed through because the whole struct is
    // replaced.
    m_fields = RootFieldsFromValues(m_identifier, m_editValues);
    for (const auto& [real, imaginary] : m_fields.roots)
        AppendRow(real, imaginary);
}

void CInsertFunctionRootPage::ReadFields()
{
    // The base call comes first because it refreshes m_identifier, which the next line copies.
    CInsertFunctionPageList::ReadFields();
    m_fields.identifier = m_identifier;
    m_fields.constant = EditText(fnid::Constant);
    m_fields.roots = Rows();
}

FunctionKindText CInsertFunctionRootPage::GetFunctionText()
{
    return RootKindText(m_fields);
}

QLineEdit* CInsertFunctionRootPage::GetValueEdit()
{
    // The constant gets the picked value if it was the last edit with focus. Selecting in the list
    // resets m_focusedEdit to 0, and the cell editor is used again.
    if (m_focusedEdit == fnid::Constant)
        return Edit(fnid::Constant);
    return CInsertFunctionPageList::GetValueEdit();
}

void CInsertFunctionRootPage::DoDataExchange(platform::CDataExchange& dx)
{
    if (!dx.IsSaving()) {
        // The constant is shown under the flag, because its textChanged would otherwise run
        // ReadFields and overwrite m_fields with the rows and texts of a page still being loaded.
        m_loading = true;
        SetEditText(fnid::Constant, m_fields.constant);
        m_loading = false;
        CInsertFunctionPageList::DoDataExchange(dx);
        return;
    }
    // When saving, the base runs first. It reads the widgets into m_fields, where the constant's
    // text is taken from below, and it makes a wrong identifier fail before a wrong constant.
    CInsertFunctionPageList::DoDataExchange(dx);
    // The local value serves the check alone. The statement is composed from the text in m_fields,
    // so the parsed number is dropped.
    SourceValue constant;
    constant.text = m_fields.constant;
    DDX_Value(dx, fnid::Constant, constant);
}

// POLY ---------------------------------------------------------------------------------

CInsertFunctionPolyPage::CInsertFunctionPolyPage(QWidget* parent)
    : CInsertFunctionPageList(ListPageTemplate(TemplateId, "Coefficients",
                                               "F(x) = a\u2080 + a\u2081\u00b7x + a\u2082\u00b7x\u00b2 + \u22ef + "
                                               "a\u2099\u00b7x\u207f",
                                               PolyPicture, nullptr),
                              TLS_HEADER | TLS_NUMBEREDROWS | TLS_APPENDROWS | TLS_EDITCOLUMN1,
                              "Layout\\HeaderTabs\\InsertFunctionPolyPage", {3182, 3202}, parent)
{
    m_fields.identifier.clear();
}

void CInsertFunctionPolyPage::FillRows()
{
    m_fields = PolyFieldsFromValues(m_identifier, m_editValues);
    // The first column is a generated label, a0, a1 and so on. It cannot be edited, since the
    // page's style allows editing in column 1 only.
    for (std::size_t i = 0; i < m_fields.coefficients.size(); ++i)
        AppendRow("a" + std::to_string(i), m_fields.coefficients[i]);
}

void CInsertFunctionPolyPage::ReadFields()
{
    CInsertFunctionPageList::ReadFields();
    m_fields.identifier = m_identifier;
    // ReadFields runs again on each change, so the old coefficients must go first or they would
    // pile up. The label in the first column is skipped.
    m_fields.coefficients.clear();
    for (const auto& row : Rows())
        m_fields.coefficients.push_back(row.second);
}

FunctionKindText CInsertFunctionPolyPage::GetFunctionText()
{
    return PolyKindText(m_fields);
}

// TAB ----------------------------------------------------------------------------------

CInsertFunctionTabPage::CInsertFunctionTabPage(QWidget* parent)
    : CInsertFunctionPageList(ListPageTemplate(TemplateId, "Tabular", nullptr, 0, "Points:"),
                              TLS_HEADER | TLS_APPENDROWS | TLS_EDITCOLUMN0 | TLS_EDITCOLUMN1,
                              "Layout\\HeaderTabs\\InsertFunctionTabPage", {3180, 3185}, parent)
{
    m_fields.identifier.clear();
}

void CInsertFunctionTabPage::FillRows()
{
    // The texts 0, 1, 2, 5 fill the rows (0, 1) and (2, 5). A single argument at the end gets an
    // empty value, and TabKindText leaves that row out until the value is filled in.
    m_fields = TabFieldsFromValues(m_identifier, m_editValues);
    for (const auto& [argument, value] : m_fields.points)
        AppendRow(argument, value);
}

void CInsertFunctionTabPage::ReadFields()
{
    CInsertFunctionPageList::ReadFields();
    m_fields.identifier = m_identifier;
    m_fields.points = Rows();
}

FunctionKindText CInsertFunctionTabPage::GetFunctionText()
{
    return TabKindText(m_fields);
}

// PULSE --------------------------------------------------------------------------------

namespace {

DialogTemplate PulseTemplate()
{
    std::vector<DialogItem> items = IdentifierRow();
    items.push_back(Picture(PulsePicture,
                            "L1 until TD, rising for TR to L2, held for TT, falling for TF back to L1", 22));
    static const char* const labels[PulseParameterCount] = {"L&1 =", "L&2 =", "T&D =", "T&R =", "&TT =", "T&F ="};
    // Two parameters share a row. For i = 3, TR, the row is 3 / 2 = 1, so y = 57, the label stands
    // at x = 130 and the edit at 165.
    for (int i = 0; i < PulseParameterCount; ++i) {
        const int y = 40 + 17 * (i / 2);
        const int x = i % 2 == 0 ? 5 : 130;
        items.push_back(LabelAt(-1, labels[i], y, x, 30));
        items.push_back({PulseEditIds[i], ControlKind::Edit, "", x + 35, y, 80, 12, false});
    }
    return PageTemplate(CInsertFunctionPulsePage::TemplateId, "Impulse", std::move(items), 95);
}

}  // namespace

CInsertFunctionPulsePage::CInsertFunctionPulsePage(QWidget* parent)
    : CInsertFunctionPropertiesPage(PulseTemplate(), parent)
{
    m_fields.identifier.clear();
    for (const int id : PulseEditIds)
        if (QLineEdit* edit = Edit(id))
            connect(edit, &QLineEdit::textChanged, this, [this] { OnFieldChanged(); });
    TrackFocus({fnid::L1, fnid::L2, fnid::TD, fnid::TR, fnid::TT, fnid::TF});
}

void CInsertFunctionPulsePage::ReadFields()
{
    CInsertFunctionPropertiesPage::ReadFields();
    m_fields.identifier = m_identifier;
    // The position i links the edit id to the parameter's place in the struct, so PulseEditIds
    // must keep the order of PulseParameterNames.
    for (int i = 0; i < PulseParameterCount; ++i)
        m_fields.values[i] = EditText(PulseEditIds[i]);
}

FunctionKindText CInsertFunctionPulsePage::GetFunctionText()
{
    return PulseKindText(m_fields);
}

QLineEdit* CInsertFunctionPulsePage::GetValueEdit()
{
    // Until one of the edits has had the focus m_focusedEdit is 0, and there is no edit to put a
    // value into.
    return m_focusedEdit ? Edit(m_focusedEdit) : nullptr;
}

void CInsertFunctionPulsePage::DoDataExchange(platform::CDataExchange& dx)
{
    if (!dx.IsSaving()) {
        // The flag covers the whole loop. If setting L1 ran ReadFields, the five values not shown
        // yet would be replaced by whatever their edits still held, and the loop would go on to
        // show those.
        m_loading = true;
        for (int i = 0; i < PulseParameterCount; ++i)
            SetEditText(PulseEditIds[i], m_fields.values[i]);
        m_loading = false;
        CInsertFunctionPropertiesPage::DoDataExchange(dx);
        return;
    }
    CInsertFunctionPropertiesPage::DoDataExchange(dx);
    // The base call has already read the six texts into m_fields. They are checked in parameter
    // order, and an empty one passes without a parse; PulseKindText does not write it as long as
    // another parameter is changed.
    for (int i = 0; i < PulseParameterCount; ++i) {
        SourceValue value;
        value.text = m_fields.values[i];
        DDX_OptionalValue(dx, PulseEditIds[i], value);
    }
}

// --- modifier pages ----------------------------------------------------------------------

CInsertFunctionModifierPage::CInsertFunctionModifierPage(DialogTemplate dialogTemplate, std::vector<int> modifiers,
                                                         QWidget* parent)
    : CInsertFunctionPage(std::move(dialogTemplate), parent), m_modifiers(std::move(modifiers))
{
    for (const int modifier : m_modifiers) {
        // The id is a local of the loop body and the lambda must copy it, because the signal comes
        // long after the loop has ended.
        const int id = ModifierEditIds[modifier];
        if (QLineEdit* edit = Edit(id)) {
            connect(edit, &QLineEdit::textChanged, this, [this, id] { OnEditChanged(id); });
            edit->installEventFilter(this);
        }
    }
}

void CInsertFunctionModifierPage::Collect(ModifierFields& fields) const
{
    // A page hands over its own modifiers and leaves the other places alone. The three pages cover
    // 0 to 4, 5 to 8 and 9, so together they fill the ten places without overwriting one another.
    for (const int modifier : m_modifiers)
        fields.values[modifier] = m_fields.values[modifier];
}

void CInsertFunctionModifierPage::SetModifier(int modifier, const std::string& text)
{
    // A modifier that is not on this page may be set too. It has no effect, since neither Collect
    // nor the data exchange looks beyond m_modifiers.
    m_fields.values[modifier] = text;
}

void CInsertFunctionModifierPage::OnEditChanged(int id)
{
    if (m_loading)
        return;
    // The changed edit alone is copied, so the texts of the page's other modifiers stay as they
    // are in the struct.
    for (const int modifier : m_modifiers)
        if (ModifierEditIds[modifier] == id)
            m_fields.values[modifier] = EditText(id);
    Recompose();
}

QLineEdit* CInsertFunctionModifierPage::GetValueEdit()
{
    return m_focusedEdit ? Edit(m_focusedEdit) : nullptr;
}

void CInsertFunctionModifierPage::DoDataExchange(platform::CDataExchange& dx)
{
    // The base call comes first because it sets the validation context that the checks in the loop
    // depend on.
    CInsertFunctionPage::DoDataExchange(dx);
    for (const int modifier : m_modifiers) {
        const int id = ModifierEditIds[modifier];
        if (!dx.IsSaving()) {
            m_loading = true;
            SetEditText(id, m_fields.values[modifier]);
            m_loading = false;
            continue;
        }
        // The text is stored before it is checked, so it is kept in the struct even if the check
        // ends the exchange.
        m_fields.values[modifier] = EditText(id);
        SourceValue value;
        value.text = m_fields.values[modifier];
        DDX_OptionalValue(dx, id, value);
    }
}

// The formula drawn on the button: A + B·, the identifier, (C·x + D) to the E.
QSize CFormulaButton::sizeHint() const
{
    // The width follows the identifier, which is the button's text, so a longer name asks for a
    // wider button. Two text heights leave room for the raised exponent.
    const QFontMetrics metrics(font());
    const QString formula = "A + B \u00b7 " + text() + "(C \u00b7 x + D)E";
    return {metrics.horizontalAdvance(formula) + 24, metrics.height() * 2 + 6};
}

void CFormulaButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws just the empty button. With the text left in, the identifier would appear a
    // second time under the formula.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QFontMetrics metrics(font());
    // Half the ascent below the middle centres the capitals roughly. With a height of 40 and an
    // ascent of 12 the baseline is at 26, and the exponent stands 6 higher, at 20.
    const int baseline = height() / 2 + metrics.ascent() / 2;
    int x = 10;
    const auto draw = [&](const QString& part, int raise = 0) {
        painter.drawText(x, baseline - raise, part);
        x += metrics.horizontalAdvance(part);
    };
    painter.setPen(palette().color(isEnabled() ? QPalette::ButtonText : QPalette::PlaceholderText));
    draw("A + B \u00b7 ");
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    const QString name = text();
    painter.drawText(x, baseline, name);
    // The identifier is drawn in bold, so x moves on by the bold width. The draw helper measures
    // with the normal font and would let the next part run into the name.
    x += QFontMetrics(bold).horizontalAdvance(name);
    painter.setFont(font());
    draw("(C \u00b7 x + D)");
    draw("E", metrics.ascent() / 2);
}

namespace {

DialogTemplate TransformationTemplate()
{
    std::vector<DialogItem> items;
    items.push_back({fnid::FormulaButton, ControlKind::Button, "f", 5, 5, 240, 20, true,
                     [] { return new CFormulaButton; }});
    const char* const labels[] = {"&A =", "&B =", "&C =", "&D =", "&E ="};
    // The edits of A to E are reached by counting on from ModifierA, so these five must stay next
    // to each other and in this order in ModifierEditIds.
    for (int i = 0; i < 5; ++i) {
        items.push_back(LabelAt(-1, labels[i], 30 + 17 * i, 5, 30));
        items.push_back(EditAt(ModifierEditIds[ModifierA + i], 30 + 17 * i, 40));
    }
    items.push_back(Picture(TransformationPicture, "F(x) = A + B \u00b7 f(C \u00b7 x + D)^E", 118));
    return PageTemplate(CInsertFunctionAugmentingPage::TemplateId, "Transformation", std::move(items), 136);
}

DialogTemplate TrimmingTemplate()
{
    // The slope labels have ids of their own, unlike the other captions with -1, because
    // EnableSlope has to find them and grey them together with their edit.
    std::vector<DialogItem> items = {
        LabelAt(-1, "&Lower limit", 5, 5, 100),
        LabelAt(-1, "L =", 20, 5, 30), EditAt(fnid::L, 20, 40),
        LabelAt(fnid::SlopeBelowLabel, "&Slope below the limit", 37, 5, 100),
        LabelAt(fnid::SLLabel, "SL =", 52, 5, 30), EditAt(fnid::SL, 52, 40),
        Picture(BelowPicture, "F(x) = F(L) + SL \u00b7 (x \u2212 L) for x < L", 67),
        LabelAt(-1, "&Upper limit", 84, 5, 100),
        LabelAt(-1, "U =", 99, 5, 30), EditAt(fnid::U, 99, 40),
        LabelAt(fnid::SlopeAboveLabel, "Slo&pe above the limit", 116, 5, 100),
        LabelAt(fnid::SULabel, "SU =", 131, 5, 30), EditAt(fnid::SU, 131, 40),
        Picture(AbovePicture, "F(x) = F(U) + SU \u00b7 (x \u2212 U) for x > U", 146),
    };
    return PageTemplate(CInsertFunctionTrimmingPage::TemplateId, "Trimming", std::move(items), 163);
}

DialogTemplate PeriodicityTemplate()
{
    return PageTemplate(CInsertFunctionPeriodicityPage::TemplateId, "Periodicity",
                        {LabelAt(-1, "&Period", 5, 5, 100), LabelAt(-1, "P =", 20, 5, 30), EditAt(fnid::P, 20, 40),
                         Picture(-1, "F(x + P) = F(x)", 37)},
                        54);
}

}  // namespace

CInsertFunctionAugmentingPage::CInsertFunctionAugmentingPage(QWidget* parent)
    : CInsertFunctionModifierPage(TransformationTemplate(), {0, 1, 2, 3, 4}, parent)
{
    // The fields start with the very defaults that the composer compares against, so an untouched
    // field is shown to the user but not written into the statement.
    for (int i = 0; i < 5; ++i)
        m_fields.values[i] = FunctionParameterDefault(ModifierNames[i]);
}

void CInsertFunctionAugmentingPage::OnSetActive()
{
    if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(fnid::FormulaButton))) {
        // The identifier belongs to the kind page and may have changed since this tab was last
        // shown, so the formula picks it up on each activation. A page without a dialog shows "f".
        const std::string identifier = Dialog() ? Dialog()->KindPage().Identifier() : "f";
        button->setText(QString::fromStdString(identifier));
        button->updateGeometry();
    }
    CInsertFunctionModifierPage::OnSetActive();
}

CInsertFunctionTrimmingPage::CInsertFunctionTrimmingPage(QWidget* parent)
    : CInsertFunctionModifierPage(TrimmingTemplate(), {ModifierL, ModifierSL, ModifierU, ModifierSU}, parent)
{
}

bool CInsertFunctionTrimmingPage::OnInitDialog()
{
    CInsertFunctionModifierPage::OnInitDialog();
    // This must follow the base initialisation, as EnableSlope decides by the texts in the limit
    // edits, and those have to be loaded first.
    EnableSlope(fnid::L);
    EnableSlope(fnid::U);
    return true;
}

void CInsertFunctionTrimmingPage::OnEditChanged(int id)
{
    // The slopes are updated ahead of the base handler, which returns early during loading. They
    // follow the limit even when its text is set by code.
    if (id == fnid::L || id == fnid::U)
        EnableSlope(id);
    CInsertFunctionModifierPage::OnEditChanged(id);
}

// A slope means something only beyond a limit; its text stays while it is
// disabled and is still written.
void CInsertFunctionTrimmingPage::EnableSlope(int limit)
{
    static constexpr int below[] = {fnid::SlopeBelowLabel, fnid::SLLabel, fnid::SL};
    static constexpr int above[] = {fnid::SlopeAboveLabel, fnid::SULabel, fnid::SU};
    // Any text in the limit is enough to enable the slope, even an unfinished number; whether it
    // parses is checked when the page is saved.
    const bool enable = !EditText(limit).empty();
    for (const int id : limit == fnid::L ? below : above)
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(enable);
}

CInsertFunctionPeriodicityPage::CInsertFunctionPeriodicityPage(QWidget* parent)
    : CInsertFunctionModifierPage(PeriodicityTemplate(), {ModifierP}, parent)
{
    // The field starts empty rather than with the struct's "0". The composer skips an empty text,
    // so no period is written unless one is entered.
    m_fields.values[ModifierP] = "";
    // P is the one edit of the page, so it can take a value from the expression window even before
    // it has had the focus.
    m_focusedEdit = fnid::P;
}

// --- the dialog ------------------------------------------------------------------------------

namespace {

DialogTemplate FunctionDialogTemplate()
{
    using platform::IDCANCEL;
    using platform::IDHELP;
    return {CInsertFunctionDlg::TemplateId,
            "Insert Function",
            {
                {fnid::SheetSlot, ControlKind::Placeholder, "", 5, 5, 300, 200, true},
                {stmtid::StatementGroup, ControlKind::GroupBox, "Statement", 5, 210, 300, 30, true},
                {stmtid::Preview, ControlKind::Label, "", 10, 222, 290, 12, false},
                {stmtid::Insert, ControlKind::DefaultButton, "Insert", 5, 246, 60, 14, true},
                {IDCANCEL, ControlKind::Button, "Cancel", 70, 246, 60, 14, false},
                {IDHELP, ControlKind::Button, "Help", 135, 246, 60, 14, false},
            }};
}

CInsertFunctionPropertiesPage* MakeKindPage(FunctionKind kind)
{
    switch (kind) {
    case FunctionKind::Pulse: return new CInsertFunctionPulsePage;
    case FunctionKind::Tab: return new CInsertFunctionTabPage;
    case FunctionKind::Poly: return new CInsertFunctionPolyPage;
    case FunctionKind::Root: return new CInsertFunctionRootPage;
    case FunctionKind::Altered: break;
    }
    // Codes without a page of their own end up here. The page is created on the heap and, unlike
    // the three member pages, is not detached in the dialog's destructor; its Qt parent deletes
    // it.
    return new CInsertFunctionAlteredPage;
}

}  // namespace

// The kind page is made from m_kind and the sheet from m_tabs. Members are initialised in the
// order of their declaration, so the class must declare m_kind before m_kindPage and m_tabs before
// m_sheet.
CInsertFunctionDlg::CInsertFunctionDlg(int functionCode, QWidget* parent)
    : CSupportDlg(FunctionDialogTemplate(), parent),
      m_kind(KindForFunctionCode(functionCode)),
      m_kindPage(MakeKindPage(m_kind)),
      m_tabs(new CTabWidgetEx),
      m_sheet(new platform::CPropertySheet(this, m_tabs))
{
    // The sheet fills the slot above the statement.
    ReplacePlaceholder(fnid::SheetSlot, m_sheet);
    // The order of adding fixes the tab indices: 0 for the kind page and 1 to 3 for the modifiers.
    // ComposeStatement and OnInitDialog use these numbers directly.
    for (CInsertFunctionPage* page : std::initializer_list<CInsertFunctionPage*>{
             m_kindPage, &m_transformation, &m_trimming, &m_periodicity}) {
        page->SetDialog(this);
        m_sheet->AddPage(page);
    }
    // Every way of changing tabs asks the active page first.
    m_tabs->Bar().Model().canLeaveActivePage = [this] { return m_sheet->CanLeaveActivePage(); };
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // If a handler changes the tab again while this signal is still being delivered, the index
        // is out of date, and activating that page would aim the expression window at a hidden
        // one.
        if (index == m_tabs->currentIndex())
            if (auto* page = qobject_cast<CInsertFunctionPage*>(m_sheet->GetPage(index)))
                page->OnSetActive();
    });
}

// The hook that guards tab changes captures this dialog, so it is removed first; a tab change
// during the teardown must not call into it.
CInsertFunctionDlg::~CInsertFunctionDlg()
{
    // The member pages go before the sheet that shows them.
    m_tabs->Bar().Model().canLeaveActivePage = nullptr;
    for (CInsertFunctionPage* page : std::initializer_list<CInsertFunctionPage*>{
             &m_transformation, &m_trimming, &m_periodicity}) {
        // Clearing the dialog pointer stops a late signal from composing through a dialog that is
        // going away. Clearing the parent keeps Qt from deleting pages that are members of the
        // dialog and not heap objects.
        page->SetDialog(nullptr);
        page->setParent(nullptr);
    }
}

void CInsertFunctionDlg::SetContext(const StatementContext& context)
{
    // The dialog's own helper must have the new context before it is copied, or the pages would be
    // given the old one.
    CSupportDlg::SetContext(context);
    for (CInsertFunctionPage* page : std::initializer_list<CInsertFunctionPage*>{
             m_kindPage, &m_transformation, &m_trimming, &m_periodicity})
        Helper().CopyContext(page->Helper());
}

void CInsertFunctionDlg::SetPresetName(const std::string& name)
{
    m_kindPage->SetIdentifier(name);
}

void CInsertFunctionDlg::SetFunctionRecord(const FunctionRecord& record)
{
    // The calls here just store values. They must come before the dialog is initialised, because
    // the list pages turn them into rows and the altered page selects its preset in OnInitDialog.
    m_kindPage->SetIdentifier(record.name);
    std::vector<std::string> values;
    // A missing value becomes an empty text instead of being skipped. Skipping it would shift the
    // values after it, and the list pages would pair arguments with the wrong partners.
    for (const SourceValue* value : record.positionalValues)
        values.push_back(value ? value->text : std::string());
    m_kindPage->SetEditValues(std::move(values));
    if (auto* altered = dynamic_cast<CInsertFunctionAlteredPage*>(m_kindPage))
        altered->SetPresetFunction(record.type);


    // A parameter keeps its default text unless the statement wrote it.
    auto written = [&record](const char* name) -> std::string {
        // A name counts as written only if it is among the given names; its value is then read
        // from namedValues at the same index. The bounds and null tests cover an unknown name, a
        // shorter list and a missing value, which all end in the default. If the statement gave
        // just A=5, A shows 5 and B its default.
        const int index = utils::FindInList(name, AllFunctionParameterNames);
        for (const GivenName& given : record.givenNames)
            if (given.nameIndex == index && index >= 0 && index < static_cast<int>(record.namedValues.size()) &&
                record.namedValues[static_cast<std::size_t>(index)])
                return record.namedValues[static_cast<std::size_t>(index)]->text;
        return FunctionParameterDefault(name);
    };
    if (auto* pulse = dynamic_cast<CInsertFunctionPulsePage*>(m_kindPage))
        for (int i = 0; i < PulseParameterCount; ++i)
            pulse->SetValue(i, written(PulseParameterNames[i]));
    for (int i = 0; i < ModifierCount; ++i) {
        const std::string text = written(ModifierNames[i]);
        // The ten texts go to each of the three pages, which saves deciding here which page owns
        // which modifier; Collect later takes a page's own ones.
        for (CInsertFunctionModifierPage* page :
             std::initializer_list<CInsertFunctionModifierPage*>{&m_transformation, &m_trimming, &m_periodicity})
            page->SetModifier(i, text);
    }
}

void CInsertFunctionDlg::ComposeStatement()
{
    // The pages raise changes while they are being initialised. Composing has to wait until the
    // four of them hold their fields.
    if (!m_initialised)
        return;
    const FunctionKindText kind = m_kindPage->GetFunctionText();
    const bool enabled = m_kindPage->AllowsModifiers();
    // Without an identifier, or without a function on the altered page, the modifier tabs cannot
    // be opened. Disabling a tab does not clear its texts, which are still collected below.
    for (int tab = 1; tab <= 3; ++tab)
        m_tabs->Bar().EnableTab(tab, enabled);
    ModifierFields modifiers;
    for (const CInsertFunctionModifierPage* page :
         std::initializer_list<const CInsertFunctionModifierPage*>{&m_transformation, &m_trimming, &m_periodicity})
        page->Collect(modifiers);
    SetStatementText(ComposeFunction(kind, modifiers));
}

void CInsertFunctionDlg::ShowExpressionFor(CInsertFunctionPage& page)
{
    // The window has to be opened before it can be given a target. On a list page it is also
    // registered with the list, so that moving the focus there does not close the cell editor that
    // is to receive the value.
    Helper().ShowExpressionDialog();
    TargetExpressionAt(page);
    if (auto* list = qobject_cast<CTreeListCtrl*>(page.GetDlgItem(fnid::List)))
        if (CExpressionDlg* expression = Helper().ExpressionWindow())
            list->AddKeepEditWindow(expression);
}

void CInsertFunctionDlg::TargetExpressionAt(CInsertFunctionPage& page)
{
    // Without an open expression window there is nothing to aim, and ShowExpressionFor sets the
    // target once it has opened one.
    if (CExpressionDlg* expression = Helper().ExpressionWindow())
        expression->SetTargetWindow(&page);
}

void CInsertFunctionDlg::ShowPageUnchecked(int index)
{
    // The hook is taken out during the switch, because it would ask the active page to save and
    // could refuse the change while ValidatePage is already at work. A moved-from std::function
    // may still hold something, so the member is also set to null before the page changes.
    std::function<bool()> ask = std::move(m_tabs->Bar().Model().canLeaveActivePage);
    m_tabs->Bar().Model().canLeaveActivePage = nullptr;
    m_sheet->SetActivePage(index);
    m_tabs->Bar().Model().canLeaveActivePage = std::move(ask);
}

bool CInsertFunctionDlg::ValidatePage(CInsertFunctionPage& page)
{
    // A page that was not initialised has taken no input from the user, so there is nothing to
    // check.
    if (!page.IsInitialised())
        return true;
    // The page comes to the front while its values are taken, so that a
    // failing field is shown and focused; the page the user had comes back.
    const int shown = m_sheet->GetActiveIndex();
    const int index = m_sheet->Tabs()->indexOf(&page);
    if (index != shown)
        ShowPageUnchecked(index);
    // If page 2 fails while page 0 was shown, the return leaves page 2 in front with its faulty
    // field. If it passes, the lines below bring page 0 back.
    if (!page.UpdateData(true))
        return false;
    if (index != shown)
        ShowPageUnchecked(shown);
    return true;
}

void CInsertFunctionDlg::DoDataExchange(platform::CDataExchange& dx)
{
    CSupportDlg::DoDataExchange(dx);
    for (CInsertFunctionPage* page : std::initializer_list<CInsertFunctionPage*>{
             m_kindPage, &m_transformation, &m_trimming, &m_periodicity}) {
        // Saving checks the pages in tab order and stops at the first failure. Loading passes over
        // pages that are not initialised; they fill their widgets when they are.
        const bool done = dx.IsSaving() ? ValidatePage(*page) : !page->IsInitialised() || page->UpdateData(false);
        // The failure of a page is passed on as an exception so that the dialog's own exchange
        // fails too and the pages after it are not touched.
        if (!done)
            throw platform::CExchangeFailed();
    }
    // Saving has read the widgets into the structs again, so the statement is composed once more
    // from exactly the texts that were checked.
    if (dx.IsSaving())
        ComposeStatement();
}

bool CInsertFunctionDlg::OnInitDialog()
{
    CSupportDlg::OnInitDialog();
    // All four pages exist and hold their fields; the kind page shows.
    for (const int index : {1, 2, 3, 0})
        if (platform::CPropertyPage* page = m_sheet->GetPage(index))
            page->EnsureInitialised();
    ShowPageUnchecked(0);
    for (const int tab : {1, 2, 3})
        m_tabs->Bar().EnableTab(tab, false);
    // The flag goes up after the pages are ready and the modifier tabs are disabled. The first
    // ComposeStatement then enables the tabs again if the fields allow it, as with an edited
    // function that has a name.
    m_initialised = true;
    ComposeStatement();
    // The tab widget signals changes of the index only, so tab 0 may have come up without a
    // signal; the page is activated by hand.
    m_kindPage->OnSetActive();
    if (QWidget* identifier = m_kindPage->GetDlgItem(fnid::Identifier))
        identifier->setFocus(Qt::OtherFocusReason);
    // False tells the framework that the focus was set here and should not be moved to the first
    // control.
    return false;
}

void CInsertFunctionDlg::OnButton(int id)
{
    // The kind page first, so a wrong identifier is the first thing reported.
    if (id == stmtid::Insert && !ValidatePage(*m_kindPage))
        return;
    CSupportDlg::OnButton(id);
}

bool IsEditableFunction(const FunctionRecord& record)
{
    const int type = record.type;
    const std::vector<int>& altered = AlteredFunctionCodes();
    // Accepted are the four kinds with a page of their own and the codes in the altered list, 0 to
    // 21 without 7. Another code would open the altered page with no matching row.
    const bool shown = type == PulseFunctionCode || type == TabFunctionCode || type == PolyFunctionCode ||
                       type == RootFunctionCode || std::find(altered.begin(), altered.end(), type) != altered.end();
    // The dialog has no field for a file name, so a function with one could not be written back in
    // full. A given name with index 0 is treated the same way.
    const bool fromFile = !record.fileName.empty() ||
                          std::any_of(record.givenNames.begin(), record.givenNames.end(),
                                      [](const GivenName& given) { return given.nameIndex == 0; });
    return shown && !fromFile;
}

std::unique_ptr<CSupportDlg> CreateFunctionEditDialog(QWidget* parent, const FunctionRecord& record)
{
    if (!HasStatementDialog(StatementKind::Function) || !IsEditableFunction(record))
        return nullptr;
    // The record's type picks the kind page in the constructor, so it cannot change later. The
    // record is set before the caller can show the dialog, as the pages need it during
    // initialisation.
    auto dialog = std::make_unique<CInsertFunctionDlg>(record.type, parent);
    dialog->SetFunctionRecord(record);
    return dialog;
}

void RegisterFunctionDialog()
{
    RegisterStatementDialog(StatementKind::Function, [](QWidget* parent, int subKind) -> std::unique_ptr<CSupportDlg> {
        // The sub-kind is taken as the function code; a code without its own kind page opens the
        // altered page.
        return std::make_unique<CInsertFunctionDlg>(subKind, parent);
    });
}

}  // namespace vexdesk
