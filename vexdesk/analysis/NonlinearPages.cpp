/*
 * Builds the property sheet that edits a TR section, and registers it so that the section kind
 * opens it. Each page loads its fields from the problem's commands in OnInitDialog, keeps them up
 * to date from its controls, and checks them in DoDataExchange. The analysis page works on plain
 * dialog controls; the other pages put a tree list in place of a placeholder and record edits row
 * by row in a vector or selection. CNonlinearSheet creates the pages, decides from earlier runs
 * whether the system parameters are offered, and gathers the pages' fields into one
 * NonlinearSheetData.
 */
#include "vexdesk/analysis/NonlinearPages.h"

#include <QAbstractButton>
#include <QPointer>

#include <algorithm>
#include <climits>

#include "language/MessageTable.h"
#include "language/SectionCommands.h"
#include "language/Vocabulary.h"
#include "utils/MessageSink.h"
#include "vexdesk/analysis/AnalysisLoaders.h"
#include "vexdesk/analysis/AnalysisStrings.h"
#include "vexdesk/analysis/PageControls.h"
#include "vexdesk/statements/DropDownEdit.h"
#include "vexdesk/statements/FieldChecks.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {

namespace {

using platform::ControlKind;
using platform::DialogItem;
using platform::DialogTemplate;

constexpr int NonlinearTreePlaceholder = 1188;
constexpr int NonlinearSecondTreePlaceholder = 1189;
// The first of a run of consecutive radio ids on the initial-values and output pages; the offset
// from it is the chosen option.
constexpr int FirstRadio = 1228;
constexpr int PickerMode = 5;
// The index of this parameter in the control-parameter tables, also used as the data of its row.
constexpr int WprintCode = 16;
constexpr std::uint32_t EditTreeStyle = TLS_HEADER | TLS_EDITCOLUMN1;  // 2050
constexpr std::uint32_t CheckTreeStyle = TLS_HEADER | TLS_CHECKBOXES;  // 2112

// Only the first button of a set passes group = true, which marks where the set begins.
DialogItem Radio(int id, const char* text, int y, bool group = false)
{
    return {id, ControlKind::RadioButton, text, 5, y, 120, 10, group};
}

DialogItem Check(int id, const char* text, int x, int y, int width = 80)
{
    return {id, ControlKind::CheckBox, text, x, y, width, 10, false};
}

// Reserves the place for a tree list; MakeTree later swaps the real control in under the same id.
DialogItem Tree(int id, int y, int height = 150)
{
    return {id, ControlKind::Placeholder, "", 5, y, 300, height, false};
}

DialogTemplate AnalysisTemplate()
{
    using namespace nlctl;
    // Transient, Static and Fourier must keep consecutive ids in this order, because the page's
    // mode is the offset from Transient. Parameter is a placeholder that OnInitDialog turns into a
    // drop-down edit.
    return {347,
            "Analysis",
            {
                Radio(Transient, "&Transient", 5, true),
                FormLabel(TimeFromLabel, "Time &from:", 20, 18),
                FormEdit(TimeFrom, 62, 17),
                FormLabel(TimeToLabel, "t&o:", 115, 18, 15),
                FormEdit(TimeTo, 132, 17),
                FormLabel(TimeUnit, "[s]", 185, 18, 12),
                Check(Infinite, "&Infinite", 200, 17, 40),
                Radio(Static, "&Static or steady-state", 33),
                Check(Sweeping, "sweeping", 20, 46, 50),
                FormLabel(ParameterLabel, "Param&eter", 20, 60),
                {Parameter, ControlKind::Placeholder, "", 62, 59, 60, 12, false},
                FormLabel(SweptFromLabel, "swept from:", 125, 60),
                FormEdit(SweptFrom, 167, 59, 40),
                FormLabel(SweptToLabel, "t&o:", 210, 60, 15),
                FormEdit(SweptTo, 227, 59, 40),
                Radio(Fourier, "&Fourier", 75),
                FormLabel(PeriodLabel, "&Period:", 20, 88),
                FormEdit(Period, 62, 87),
                FormLabel(PeriodUnit, "[s]", 115, 88, 12),
                FormLabel(HarmonicsLabel, "&Harmonics:", 130, 88),
                FormEdit(Harmonics, 172, 87, 40),
                FormLabel(SamplesLabel, "Samples:", 20, 102),
                FormEdit(Samples, 62, 101),
                Check(Equidistant, "&Equidistant results", 5, 118),
                FormLabel(AtLabel, "&at:", 90, 118, 15),
                FormEdit(Points, 107, 117, 40),
                FormLabel(PointsLabel, "points", 150, 118, 30),
                Check(Hold, "&Hold results", 5, 132),
            }};
}

DialogTemplate ControlTemplate()
{
    return {348, "Computation Control", {Tree(NonlinearTreePlaceholder, 5)}};
}

DialogTemplate NonlinearInitTemplate()
{
    // The order of the radio buttons fixes the meaning of initialValuesMode: 0 clears the last
    // solution, 1 leaves it, 2 takes the quiescent operating point.
    return {349,
            "Initial Values",
            {
                Radio(FirstRadio, "&Clear last solution", 5, true),
                Radio(FirstRadio + 1, "&Leave last solution", 17),
                Radio(FirstRadio + 2, "&Quiescent operating point", 29),
                Tree(NonlinearTreePlaceholder, 43),
            }};
}

DialogTemplate ModifyTemplate()
{
    return {402, "System Parameters", {Tree(NonlinearTreePlaceholder, 5)}};
}

DialogTemplate NonlinearOutputTemplate()
{
    // Both trees occupy the same rectangle at y = 31, so one has to be hidden whenever the other
    // is shown.
    return {350,
            "Desired Variables",
            {
                Radio(FirstRadio, "&Variables", 5, true),
                Radio(FirstRadio + 1, "&Differentiated variables", 17),
                Tree(NonlinearTreePlaceholder, 31),
                Tree(NonlinearSecondTreePlaceholder, 31),
            }};
}

QAbstractButton* Button(const platform::CDialogForm& form, int id)
{
    // The cast gives null both for an id that is not on the form and for a control that is not a
    // button, so callers test the result.
    return qobject_cast<QAbstractButton*>(form.GetDlgItem(id));
}

bool IsChecked(const platform::CDialogForm& form, int id)
{
    QAbstractButton* button = Button(form, id);
    return button && button->isChecked();
}

void SetChecked(const platform::CDialogForm& form, int id, bool checked)
{
    if (QAbstractButton* button = Button(form, id))
        button->setChecked(checked);
}

// The first checked radio button of the group from first; -1 when none.
int CheckedRadio(const platform::CDialogForm& form, int first, int count)
{
    for (int i = 0; i < count; ++i)
        if (IsChecked(form, first + i))
            return i;
    return -1;
}

SourceValue TextOnlyValue(const char* text)
{
    // Only the text is given; the number keeps the default of SourceValue.
    SourceValue value;
    value.text = text;
    return value;
}

SourceValue NumberValue(double number)
{
    SourceValue value;
    value.value = number;
    // The cast to an integer type keeps decimals out of the field: 501 becomes "501", where
    // converting the double itself would give "501.000000". A fraction would be cut off, so this
    // suits whole numbers only.
    value.text = std::to_string(static_cast<long long>(number));
    return value;
}

CTreeListCtrl* MakeTree(platform::CDialogForm& form, QWidget* page, int placeholder, std::uint32_t style,
                        const char* key, const std::vector<std::pair<std::string, double>>& columns)
{
    auto* tree = new CTreeListCtrl(page);
    // The form knows the list by the placeholder's id, as the test hook does.
    form.ReplacePlaceholder(placeholder, tree);
    // The key ends the layout path and differs for each list, so the two trees of the output page
    // do not share one.
    tree->CreateFromPlaceholder(nullptr, style, std::string("Layout\\HeaderTabs\\NumericalNonlinearDlg\\") + key);
    // The 300 by 150 matches the default size that Tree gives the placeholder.
    SizeTreeColumns(*tree, columns, 300, 150);
    return tree;
}

std::vector<std::pair<std::string, double>> ValueColumns()
{
    // The fractions are shares of the list's width and add up to 1. Column 1, the value, is the
    // one the pages read back after an edit.
    return {{AnalysisString(analysisstr::Variable), 0.25},
            {AnalysisString(analysisstr::Value), 0.25},
            {AnalysisString(analysisstr::Description), 0.5}};
}

}  // namespace

// ---- Analysis page ----------------------------------------------------------------------

CNonlinearAnalysisPage::CNonlinearAnalysisPage(CAnalysisSheet* sheet)
    : CAnalysisPage(AnalysisTemplate(), sheet),
      timeFrom(TextOnlyValue("0")),
      timeTo(TextOnlyValue("1")),
      points(NumberValue(501)),
      harmonics(NumberValue(10)),
      period(TextOnlyValue("1")),
      samples(NumberValue(128))
{
    // Written back as loaded; the template does not show it.
    if (QWidget* infiniteBox = GetDlgItem(nlctl::Infinite))
        infiniteBox->hide();
    // These buttons decide which other controls are enabled. The signal comes for changes made by
    // code as well as by the user, so filling the dialog also refreshes the state.
    for (int id : {nlctl::Transient, nlctl::Static, nlctl::Fourier, nlctl::Sweeping, nlctl::Equidistant})
        if (QAbstractButton* button = Button(*this, id))
            connect(button, &QAbstractButton::toggled, this, [this] { UpdateControls(); });
}

bool CNonlinearAnalysisPage::OnInitDialog()
{
    m_parameterEdit = new CDropDownEdit(this);
    // If the picker cannot be created, the pointer goes back to null, which UpdateControls tests
    // before using it.
    if (!m_parameterEdit->CreateFromPlaceholder(nlctl::Parameter, *this, GetSystemInfo(), PickerMode, INT_MAX)) {
        delete m_parameterEdit;
        m_parameterEdit = nullptr;
    }
    if (const CProblemInfo* problem = GetProblemInfo()) {
        // The loader starts from the page's current values, so whatever it does not find in the
        // commands keeps the constructor's default.
        NonlinearAnalysisData loaded = GetData();
        LoadNonlinearAnalysis(*problem, GetPosition(), loaded);
        mode = loaded.mode;
        timeFrom = loaded.timeFrom;
        timeTo = loaded.timeTo;
        infinite = loaded.infinite;
        hold = loaded.holdResults;
        sweeping = loaded.sweeping;
        parameter = loaded.sweptName;
        sweptFrom = loaded.sweptFrom;
        sweptTo = loaded.sweptTo;
        period = loaded.period;
        // NumberValue sets the number and its text together, so the field shows what GetData would
        // return.
        harmonics = NumberValue(loaded.harmonics);
        samples = NumberValue(loaded.samples);
        equidistant = loaded.equidistant;
        // Without equidistant results the field keeps its default of 501, ready for the moment the
        // box is checked.
        if (loaded.equidistant)
            points = NumberValue(loaded.equidistantPoints);
        carried = loaded.carried;
    }
    const bool result = CAnalysisPage::OnInitDialog();
    // Called directly as well, because a button that already has the right state sends no toggled
    // signal.
    UpdateControls();
    return result;
}

void CNonlinearAnalysisPage::UpdateControls()
{
    // The radio buttons show the choice before it is saved to mode; the field serves only while no
    // button is checked.
    int shownMode = CheckedRadio(*this, nlctl::Transient, 3);
    if (shownMode < 0)
        shownMode = mode;
    const std::vector<int> enabled =
        EnabledNonlinearControls(shownMode, IsChecked(*this, nlctl::Sweeping), IsChecked(*this, nlctl::Equidistant));
    // Only ids in the switched set are touched. A control in that set but not in the enabled list
    // is disabled, so switching modes also turns off what the previous one used.
    for (int id : SwitchedNonlinearControls()) {
        const bool on = std::find(enabled.begin(), enabled.end(), id) != enabled.end();
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(on);
        // The parameter picker is held by its own pointer and has a separate button, so both parts
        // are switched here along with the control found by id.
        if (id == nlctl::Parameter && m_parameterEdit) {
            m_parameterEdit->setEnabled(on);
            if (m_parameterEdit->Button())
                m_parameterEdit->Button()->setEnabled(on);
        }
    }
}

void CNonlinearAnalysisPage::DoDataExchange(platform::CDataExchange& dx)
{
    using namespace nlctl;
    CAnalysisPage::DoDataExchange(dx);
    if (dx.IsSaving()) {
        const int checked = CheckedRadio(*this, Transient, 3);
        // With no button checked, the mode loaded earlier is kept rather than replaced by -1.
        if (checked >= 0)
            mode = checked;
    } else {
        for (int i = 0; i < 3; ++i)
            SetChecked(*this, Transient + i, mode == i);
    }
    platform::DDX_Check(dx, Equidistant, equidistant);
    platform::DDX_Check(dx, Hold, hold);
    platform::DDX_Check(dx, Sweeping, sweeping);
    DDX_Value(dx, TimeFrom, timeFrom);
    DDX_Value(dx, TimeTo, timeTo);
    DDX_Value(dx, SweptFrom, sweptFrom);
    DDX_Value(dx, SweptTo, sweptTo);
    DDX_Integer(dx, Points, points);
    DDX_Value(dx, Period, period);
    DDX_Integer(dx, Harmonics, harmonics);
    DDX_Integer(dx, Samples, samples);
    DDX_DottedIdentifier(dx, Parameter, parameter);
    platform::DDX_Check(dx, Infinite, infinite);
    // The values are checked together only when saving, after all fields have been read, since the
    // check takes them as one set.
    if (!dx.IsSaving())
        return;
    // The callback lets the check ask whether a control is usable in this exchange before it
    // judges the control's value.
    const NonlinearCheck check =
        CheckNonlinearValues({timeFrom, timeTo, sweptFrom, sweptTo, points, period, harmonics, samples},
                             [&](int id) { return IsControlUsable(dx, id); });
    if (check.message == 0)
        return;
    // The message is looked up by id, so the strings have to be registered before it is shown.
    RegisterAnalysisStrings();
    utils::ShowMessageById(check.message);
    // The control that should get the focus is named before Fail reports the exchange as
    // unsuccessful.
    dx.PrepareCtrl(check.focus);
    dx.Fail();
}

NonlinearAnalysisData CNonlinearAnalysisPage::GetData() const
{
    NonlinearAnalysisData data;
    data.mode = mode;
    data.timeFrom = timeFrom;
    data.timeTo = timeTo;
    data.infinite = infinite;
    data.holdResults = hold;
    data.sweeping = sweeping;
    data.sweptName = parameter;
    data.sweptFrom = sweptFrom;
    data.sweptTo = sweptTo;
    data.period = period;
    // An empty count falls back to the constructor's default, 10 harmonics or 128 samples, while
    // an unset number of points becomes 0.
    data.harmonics = harmonics.value == UnsetValue ? 10 : harmonics.value;
    data.samples = samples.value == UnsetValue ? 128 : samples.value;
    data.equidistant = equidistant;
    data.equidistantPoints = points.value == UnsetValue ? 0 : points.value;
    // Goes from the loader to the written data unchanged, as no control on this page edits it.
    data.carried = carried;
    return data;
}

// ---- Computation-control page -------------------------------------------------------------

CNonlinearControlPage::CNonlinearControlPage(CAnalysisSheet* sheet, int variant)
    : CAnalysisPage(ControlTemplate(), sheet), m_variant(variant)
{
}

bool CNonlinearControlPage::OnInitDialog()
{
    const bool result = CAnalysisPage::OnInitDialog();
    // The column captions below come from the analysis strings, so these are registered first.
    RegisterAnalysisStrings();
    m_tree = MakeTree(*this, this, NonlinearTreePlaceholder, EditTreeStyle, "ControlPage",
                      {{AnalysisString(analysisstr::Parameter), 0.14},
                       {AnalysisString(analysisstr::Value), 0.1},
                       {AnalysisString(analysisstr::Default), 0.1},
                       {AnalysisString(analysisstr::Description), 0.66}});
    // The code is stored as the row's data and indexes the name and default tables. Loading and
    // editing both find a parameter through it, so rows may stand in any order.
    const auto addRow = [this](int code, const std::string& description) {
        m_tree->AppendItem(TreeListNewItemWithData(code, ControlParameterNames[code], "",
                                                   ControlParameterTable[code].text, description.c_str()));
    };
    // Variant 1 lists every control parameter; any other variant offers just the table width.
    if (m_variant == 1) {
        for (int code = 0; code < ControlParameterRecordCount; ++code) {
            // The message table can hold null for a code, and the row then gets an empty
            // description.
            const char* description = MessageTable[ControlParameterDescriptionStart + code];
            addRow(code, description ? description : "");
        }
    } else {
        addRow(WprintCode, "number of characters in a table line");
    }
    if (const CProblemInfo* problem = GetProblemInfo())
        LoadControlParameters(*problem, GetPosition(), parameters);
    // A loaded value without a row, possible when only one parameter is listed, is not shown but
    // stays in parameters.
    for (const IndexedValue& value : parameters)
        if (CTreeListItem* row = m_tree->Model().FindItemByData(value.index))
            row->SetColumnText(1, value.value.text);
    m_tree->SelectItem(nullptr, 0, false, false);
    // Connected after the rows are filled, so only later edits reach OnValueEdited.
    connect(m_tree, &CTreeListCtrl::cellChanged, this, [this](int, CTreeListItem* row) { OnValueEdited(row); });
    return result;
}

void CNonlinearControlPage::DoDataExchange(platform::CDataExchange& dx)
{
    CAnalysisPage::DoDataExchange(dx);
    if (m_tree)
        CheckControlValueCells(dx, NonlinearTreePlaceholder, *m_tree, parameters);
}

void CNonlinearControlPage::OnValueEdited(CTreeListItem* row)
{
    // The cell's text is recorded under the row's code as soon as it changes, so parameters is
    // current before the sheet is saved.
    if (row)
        UpdateControlValue(parameters, row->itemData, row->GetColumnText(1));
}

// ---- Initial-values page ------------------------------------------------------------------

CNonlinearInitPage::CNonlinearInitPage(CAnalysisSheet* sheet, int variant)
    : CAnalysisPage(NonlinearInitTemplate(), sheet), m_variant(variant)
{
}

bool CNonlinearInitPage::OnInitDialog()
{
    const bool result = CAnalysisPage::OnInitDialog();
    RegisterAnalysisStrings();
    // Other variants hide the radio buttons, but these keep their checked state, so the loaded
    // mode is still read back on saving.
    if (m_variant != 0)
        for (int i = 0; i < 3; ++i)
            if (QWidget* radio = GetDlgItem(FirstRadio + i))
                radio->hide();
    m_tree = MakeTree(*this, this, NonlinearTreePlaceholder, EditTreeStyle, "InitPage", ValueColumns());
    const CProblemInfo* problem = GetProblemInfo();
    // With no run before this position there is no last solution to clear, so that choice is
    // disabled.
    if (problem && !HasRunBefore(*problem, GetPosition()))
        if (QWidget* clear = GetDlgItem(FirstRadio))
            clear->setEnabled(false);
    if (problem) {
        // The entries are loaded before the tree is filled because the tree shows their values.
        // Without a system the tree stays empty, but the entries are kept.
        LoadInitialValues(*problem, m_variant, GetPosition(), entries, initialValuesMode);
        if (problem->system)
            FillInitialValueTree(m_tree->Model(), "", *problem, m_variant, entries, *problem->system, nullptr, 0);
    }
    // Set only now, since loading may have changed initialValuesMode.
    SetChecked(*this, FirstRadio + initialValuesMode, true);
    m_tree->SelectItem(nullptr, 0, false, false);
    connect(m_tree, &CTreeListCtrl::cellChanged, this, [this](int, CTreeListItem* row) { OnValueEdited(row); });
    return result;
}

void CNonlinearInitPage::DoDataExchange(platform::CDataExchange& dx)
{
    CAnalysisPage::DoDataExchange(dx);
    if (!dx.IsSaving())
        return;
    if (m_tree)
        CheckValueCells(dx, NonlinearTreePlaceholder, *m_tree, entries);
    // The cells are checked first, then the radio offset is stored; when none is checked the
    // loaded mode remains.
    const int checked = CheckedRadio(*this, FirstRadio, 3);
    if (checked >= 0)
        initialValuesMode = checked;
}

void CNonlinearInitPage::OnValueEdited(CTreeListItem* row)
{
    if (row)
        UpdateInitialValue(*row, entries);
}

// ---- System-parameters page ---------------------------------------------------------------

CNonlinearModifyPage::CNonlinearModifyPage(CAnalysisSheet* sheet) : CAnalysisPage(ModifyTemplate(), sheet) {}

bool CNonlinearModifyPage::OnInitDialog()
{
    const bool result = CAnalysisPage::OnInitDialog();
    RegisterAnalysisStrings();
    m_tree = MakeTree(*this, this, NonlinearTreePlaceholder, EditTreeStyle, "ModifyPage", ValueColumns());
    if (const CProblemInfo* problem = GetProblemInfo()) {
        // The changes must be in entries before FillParameterTree runs, as it receives them to
        // build the rows.
        LoadParameterChanges(*problem, GetPosition(), entries);
        if (problem->system)
            FillParameterTree(m_tree->Model(), "", *problem, entries, *problem->system, nullptr, 0);
    }
    m_tree->SelectItem(nullptr, 0, false, false);
    connect(m_tree, &CTreeListCtrl::cellChanged, this, [this](int, CTreeListItem* row) { OnValueEdited(row); });
    return result;
}

void CNonlinearModifyPage::DoDataExchange(platform::CDataExchange& dx)
{
    CAnalysisPage::DoDataExchange(dx);
    // The cells are checked against entries, which OnValueEdited has kept in step with the tree.
    if (m_tree)
        CheckValueCells(dx, NonlinearTreePlaceholder, *m_tree, entries);
}

void CNonlinearModifyPage::OnValueEdited(CTreeListItem* row)
{
    if (row)
        UpdateParameterChange(*row, entries);
}

// ---- Output page --------------------------------------------------------------------------

CNonlinearOutputPage::CNonlinearOutputPage(CAnalysisSheet* sheet) : CAnalysisPage(NonlinearOutputTemplate(), sheet) {}

bool CNonlinearOutputPage::OnInitDialog()
{
    const bool result = CAnalysisPage::OnInitDialog();
    RegisterAnalysisStrings();
    const std::vector<std::pair<std::string, double>> columns = {
        {AnalysisString(analysisstr::Variable), 0.3}, {AnalysisString(analysisstr::Description), 0.7}};
    // Check boxes replace the edit column here: a row is either printed or not, and carries no
    // value.
    m_tree = MakeTree(*this, this, NonlinearTreePlaceholder, CheckTreeStyle, "OutputPage", columns);
    m_diffTree = MakeTree(*this, this, NonlinearSecondTreePlaceholder, CheckTreeStyle, "OutputPageDiff", columns);
    m_diffTree->hide();
    if (const CProblemInfo* problem = GetProblemInfo()) {
        // One selection serves both trees. The last argument of FillOutputTree decides whether a
        // tree is filled for the variables or for their derivatives.
        LoadOutputSelection(*problem, GetPosition(), selection);
        if (problem->system) {
            FillOutputTree(m_tree->Model(), selection, *problem, "", *problem->system, nullptr, 0, false);
            FillOutputTree(m_diffTree->Model(), selection, *problem, "", *problem->system, nullptr, 0, true);
        }
    }
    for (CTreeListCtrl* tree : {m_tree, m_diffTree}) {
        tree->SelectItem(nullptr, 0, false, false);
        // Connected after filling, so the checks set from the loaded selection are not added to it
        // a second time.
        connect(tree, &CTreeListCtrl::checkChanged, this, [this](CTreeListItem* row, int) { OnCheckChanged(row); });
    }
    SetChecked(*this, FirstRadio, true);
    // Watching the second button is enough, because choosing either one of the pair toggles it.
    if (QAbstractButton* radio = Button(*this, FirstRadio + 1))
        connect(radio, &QAbstractButton::toggled, this, [this] { OnTreeChoice(); });
    // Brings the visible tree in line with the first button, which was checked before the signal
    // was connected.
    OnTreeChoice();
    return result;
}

void CNonlinearOutputPage::OnTreeChoice()
{
    // Only visibility changes; the checks in the hidden tree stay selected and are written with
    // the others.
    const bool differentiated = IsChecked(*this, FirstRadio + 1);
    if (m_tree)
        m_tree->setVisible(!differentiated);
    if (m_diffTree)
        m_diffTree->setVisible(differentiated);
}

void CNonlinearOutputPage::OnCheckChanged(CTreeListItem* row)
{
    const SymbolRef* target = RowTarget(row);
    // A row that stands for no symbol has nothing to add or remove.
    if (!target)
        return;
    if (row->checked)
        SelectionAdd(selection, *target);
    else
        SelectionRemove(selection, *target);
}

// ---- The sheet ----------------------------------------------------------------------------

CNonlinearSheet::CNonlinearSheet(QWidget* parent, const CProblemInfo* problem, int position)
    : CAnalysisSheet(analysisstr::NonlinearCaption, parent, problem, position),
      analysisPage(new CNonlinearAnalysisPage(this)),
      outputPage(new CNonlinearOutputPage(this)),
      initPage(new CNonlinearInitPage(this, 0)),
      modifyPage(new CNonlinearModifyPage(this)),
      controlPage(new CNonlinearControlPage(this, 1))
{
    // System parameters are offered only when a run precedes this position. The result is stored
    // because GetData reports it with the data.
    m_parametersShown = problem && HasRunBefore(*problem, position);
    AddPage(analysisPage);
    AddPage(outputPage);
    AddPage(initPage);
    if (m_parametersShown) {
        AddPage(modifyPage);
    } else {
        // The page is left out of the sheet but still exists, as GetData reads its entries. With
        // the sheet as parent it is deleted along with it, and hiding it keeps it from appearing
        // as a loose child.
        modifyPage->setParent(this);
        modifyPage->hide();
    }
    AddPage(controlPage);
}

void CNonlinearSheet::GetData(AnalysisSheetData& data) const
{
    NonlinearSheetData& sheet = data.nonlinear;
    sheet.analysis = analysisPage->GetData();
    sheet.output = outputPage->selection;
    sheet.initialValuesMode = initPage->initialValuesMode;
    sheet.initialValues = initPage->entries;
    // Tells the receiver whether the parameters below come from a page the user could see.
    sheet.parametersShown = m_parametersShown;
    sheet.parameters = modifyPage->entries;
    sheet.control = controlPage->parameters;
}

void RegisterNonlinearSheet()
{
    // The sheet gets the address of the problem, which is sufficient because the sheet does not
    // outlive this call.
    RegisterAnalysisSheet(
        ckSectionTr, [](QWidget* parent, const CProblemInfo& problem, int, int position, AnalysisSheetData& data) {
            // Closing the window under the sheet deletes it with its parent.
            const QPointer<CNonlinearSheet> sheet = new CNonlinearSheet(parent, &problem, position);
            const bool accepted = sheet->Run(data);
            // If the sheet was already deleted while Run was active, the QPointer is null and the
            // delete does nothing; a plain pointer would delete it twice.
            delete sheet.data();
            return accepted;
        });
}

}  // namespace vexdesk
