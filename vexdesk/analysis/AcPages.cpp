/*
 * Sets up a numerical frequency analysis with a sheet of two pages, one for the frequencies and
 * one for the output variables. Each page reads its starting state from the parsed problem at the
 * sheet's position in OnInitDialog. The output page edits its selection at once on every box
 * click, while the frequency page moves values between controls and fields only in DoDataExchange.
 * GetData then copies both into the sheet data for the command writers. RegisterAcSheet ties the
 * sheet to its section kind and owns its lifetime during a run.
 */
#include "vexdesk/analysis/AcPages.h"

#include <QAbstractButton>
#include <QPointer>

#include "language/SectionCommands.h"
#include "platform/Dialog.h"
#include "utils/MessageSink.h"
#include "vexdesk/analysis/AcTransformStrings.h"
#include "vexdesk/analysis/AnalysisStrings.h"
#include "vexdesk/analysis/PageControls.h"
#include "vexdesk/statements/FieldChecks.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {

namespace {

using platform::ControlKind;
using platform::DialogItem;
using platform::DialogTemplate;

constexpr int AcTreePlaceholder = 1188;
// A box id is the form code plus a fixed offset, and the click handler subtracts the offset to get
// the code back. The six ids must therefore stay consecutive and in code order.
constexpr int FirstFormBox = FirstFormCode + FormCheckOffset;  // 1039
constexpr int LastFormBox = LastFormCode + FormCheckOffset;    // 1044

// Labels of the frequency page that follow the range and the points.
constexpr int ScaleFromLabel = 1353;
constexpr int ScaleToLabel = 1354;
constexpr int ScaleOrLabel = 1350;
constexpr int ScalePointsLabel = 1346;
constexpr int ScalePointsUnitLabel = 1348;
constexpr int ScaleListLabel = 1297;

// The group flag marks the first radio of a group; radios that follow without it belong to the
// same group.
DialogItem RadioAt(int id, const char* text, int x, int y, int width, bool group = false)
{
    return {id, ControlKind::RadioButton, text, x, y, width, 10, group};
}

DialogTemplate ScaleTemplate()
{
    using namespace acctl;
    // The two mode radios come first so that they form one group; the rows
    // follow the rectangles.
    return {302,
            "Frequency",
            {
                RadioAt(Range, "Frequency &range", 5, 5, 200, true),
                RadioAt(List, "Individual frequency &points in Hz (comma-separated)", 5, 85, 220),
                FormLabel(ScaleFromLabel, "&from:", 15, 20, 25),
                FormEdit(From, 42, 19),
                FormLabel(ScaleToLabel, "&to:", 97, 20, 15),
                FormEdit(To, 114, 19),
                FormLabel(-1, "[Hz]", 168, 20, 20),
                RadioAt(Logarithmic, "Logarighmic", 15, 35, 70, true),
                RadioAt(Linear, "Linear scale", 90, 35, 70),
                FormLabel(ScaleOrLabel, "or", 15, 49, 20),
                FormLabel(ScalePointsLabel, "&Equidistant results at:", 15, 63, 90),
                FormEdit(Points, 108, 62, 40),
                FormLabel(ScalePointsUnitLabel, "points", 152, 63, 30),
                FormLabel(ScaleListLabel, "P&oints:", 15, 100, 30),
                FormEdit(PointList, 48, 99, 180),
            }};
}

DialogTemplate AcOutputTemplate()
{
    const char* const names[] = {"&Magnitude",     "Magnitude in d&B", "Phase in r&adians",
                                 "&Phase in degrees", "&Real part",     "&Imaginary part"};
    DialogTemplate dialog{301, "Desired Variables", {{AcTreePlaceholder, ControlKind::Placeholder, "", 5, 5, 300, 150}}};
    // Three boxes to a row: i = 4 gives id 1043, column 1 and row 1, so x = 105 and y = 174. The
    // names array must keep the order of the form codes.
    for (int i = 0; i < 6; ++i)
        dialog.items.push_back(
            {FirstFormBox + i, ControlKind::CheckBox, names[i], 5 + (i % 3) * 100, 160 + (i / 3) * 14, 95, 10});
    return dialog;
}

// Returns null for no row and for a row that is not a leaf, which callers take as "no variable
// here". The cast is unchecked, so every leaf of this tree must carry a SymbolRef.
const SymbolRef* RowRef(const CTreeListItem* row)
{
    return row && row->kind == CTreeListItem::Leaf ? static_cast<const SymbolRef*>(row->GetObject()) : nullptr;
}

void ShowScaleCheckFailure(platform::CDataExchange& dx, const AcScaleCheck& check)
{
    utils::ShowMessage(AcTransformString(check.messageId), utils::MessageStyle::Ok, 0);
    dx.PrepareCtrl(check.control);
    dx.Fail();
}

}  // namespace

// ---- Desired variables ------------------------------------------------------------------

CAcOutputPage::CAcOutputPage(CAnalysisSheet* sheet) : CAnalysisPage(AcOutputTemplate(), sheet)
{
    // Connected to clicked rather than toggled: setChecked does not emit clicked, so showing
    // another row's forms does not write back into the selection.
    for (int box = FirstFormBox; box <= LastFormBox; ++box)
        if (QAbstractButton* button = FormButton(*this, box))
            connect(button, &QAbstractButton::clicked, this,
                    [this, box](bool checked) { OnFormCheck(box - FormCheckOffset, checked); });
}

bool CAcOutputPage::OnInitDialog()
{
    const bool result = CAnalysisPage::OnInitDialog();
    m_tree = MakeFormTree(*this, this, AcTreePlaceholder, TLS_HEADER, "Layout\\HeaderTabs\\AcDlg\\OutputPage");
    m_tree->AddColumnRelative(AnalysisString(analysisstr::Variable), 0.33);
    m_tree->AddColumnRelative(AnalysisString(analysisstr::Description), 0);
    m_tree->Model().SetItemImages(true);
    // No row is selected yet, so there is no variable that a click could apply to.
    EnableFormChecks(false);
    connect(m_tree, &CTreeListCtrl::selChange, this, [this](int, CTreeListItem* row) { OnTreeSelChange(row); });
    const CProblemInfo* problem = GetProblemInfo();
    if (!problem || !problem->system)
        return result;
    // Loaded before the tree is filled, because the fill takes the selection as input. Without a
    // parsed system both steps are skipped and the tree stays empty.
    selection = LoadAcSelection(*problem, GetPosition());
    FillAcOutputTree(m_tree->Model(), *problem->system, selection);
    return result;
}

void CAcOutputPage::OnTreeSelChange(CTreeListItem* item)
{
    if (!GetSystemInfo() || !item)
        return;
    // A row that is not a variable has no forms of its own, so its boxes are disabled and cleared.
    if (!RowRef(item)) {
        EnableFormChecks(false);
        return;
    }
    EnableFormChecks(true);
    ShowFormChecks(*item);
}

void CAcOutputPage::EnableFormChecks(bool enable)
{
    for (int box = FirstFormBox; box <= LastFormBox; ++box) {
        if (QAbstractButton* button = FormButton(*this, box)) {
            button->setEnabled(enable);
            // Cleared as well as disabled, so that the forms of the row shown before do not
            // linger.
            if (!enable)
                button->setChecked(false);
        }
    }
}

void CAcOutputPage::ShowFormChecks(const CTreeListItem& row)
{
    const SymbolRef* ref = RowRef(&row);
    const int bits = ref ? SelectedFormBits(selection, *ref) : 0;
    // Bit 0 stands for the first form code. With bits = 5, binary 101, the first and third boxes
    // are checked and the other four cleared.
    for (int code = FirstFormCode; code <= LastFormCode; ++code)
        SetFormChecked(*this, code + FormCheckOffset, (bits & (1 << (code - FirstFormCode))) != 0);
}

void CAcOutputPage::OnFormCheck(int formCode, bool checked)
{
    CTreeListItem* row = m_tree ? m_tree->GetSelectedItem() : nullptr;
    const SymbolRef* ref = RowRef(row);
    if (!ref)
        return;
    // The selection holds one entry per variable and form, so the box's code is combined with the
    // row's reference before adding or removing.
    const SymbolRef form = MakeFormRef(*ref, formCode);
    if (checked)
        selection.Add(form);
    else
        selection.Remove(form);
    // Computed after the change, since the marker depends on what the selection now holds for this
    // variable.
    row->image = OutputMarkerImage(selection, *ref);
    m_tree->RedrawItem(row);
}

// ---- Frequency ----------------------------------------------------------------------------

CAcScalePage::CAcScalePage(CAnalysisSheet* sheet) : CAnalysisPage(ScaleTemplate(), sheet)
{
    // Two separate groups under one page: without them, choosing a scale could uncheck the range
    // or list mode.
    GroupFormRadios(*this, this, {acctl::Range, acctl::List});
    GroupFormRadios(*this, this, {acctl::Logarithmic, acctl::Linear});
    for (const int id : {acctl::Range, acctl::List})
        if (QAbstractButton* button = FormButton(*this, id))
            connect(button, &QAbstractButton::toggled, this, [this](bool on) {
                // A mode change toggles two radios, one off and one on; reacting only to the one
                // switched on updates the controls once.
                if (on)
                    OnModeChange();
            });
}

bool CAcScalePage::OnInitDialog()
{
    const bool result = CAnalysisPage::OnInitDialog();
    if (const CProblemInfo* problem = GetProblemInfo()) {
        LoadAcScale(*problem, GetPosition(), fields);
        // Runs DoDataExchange in the loading direction, which puts the fields just read into the
        // controls.
        UpdateData(false);
    }
    // Called directly because the radios may not have toggled, for example when there is no
    // problem to load from.
    OnModeChange();
    return result;
}

void CAcScalePage::OnModeChange()
{
    using namespace acctl;
    // Reads the radio and not fields.mode, which is stale until the next save. The two sets of
    // controls are always enabled in opposition.
    const bool range = IsFormChecked(*this, Range);
    EnableFormControls(*this, {ScaleFromLabel, From, ScaleToLabel, To, Logarithmic, Linear, ScaleOrLabel, Points, ScalePointsLabel,
                               ScalePointsUnitLabel},
                       range);
    EnableFormControls(*this, {ScaleListLabel, PointList}, !range);
}

void CAcScalePage::DoDataExchange(platform::CDataExchange& dx)
{
    using namespace acctl;
    CAnalysisPage::DoDataExchange(dx);
    if (dx.IsSaving()) {
        fields.mode = IsFormChecked(*this, List) ? 1 : 0;
        fields.linear = IsFormChecked(*this, Linear) ? 1 : 0;
    } else {
        // Any mode other than 1 shows as a range, and any linear value other than 1 as
        // logarithmic, so one radio of each pair is chosen.
        SetFormChecked(*this, fields.mode == 1 ? List : Range, true);
        SetFormChecked(*this, fields.linear == 1 ? Linear : Logarithmic, true);
    }
    DDX_Integer(dx, Points, fields.points);
    DDX_Value(dx, To, fields.to);
    DDX_NumberList(dx, PointList, fields.list);
    DDX_Value(dx, From, fields.from);
    if (!dx.IsSaving())
        return;
    // Checked only when saving and after all fields are read, as the check looks at them together.
    // The callback tells it whether a control is usable in this exchange.
    const AcScaleCheck check = CheckAcScale(fields, [&dx](int id) { return IsControlUsable(dx, id); });
    if (check.messageId != 0)
        ShowScaleCheckFailure(dx, check);
}

// ---- The sheet ------------------------------------------------------------------------------

CAcSheet::CAcSheet(QWidget* parent, const CProblemInfo* problem, int position)
    : CAnalysisSheet(analysisstr::AcCaption, parent, problem, position),
      scalePage(new CAcScalePage(this)),
      outputPage(new CAcOutputPage(this))
{
    AddPage(scalePage);
    AddPage(outputPage);
}

// Takes the frequency fields as last saved, not the controls, so the page's exchange must have run
// before. The output selection is current after each click.
void CAcSheet::GetData(AnalysisSheetData& data) const
{
    data.ac.scale = ToAcScaleData(scalePage->fields);
    data.ac.output = outputPage->selection.Entries();
}

void RegisterAcSheet()
{
    RegisterAnalysisSheet(
        ckSectionAc, [](QWidget* parent, const CProblemInfo& problem, int, int position, AnalysisSheetData& data) {
            // Closing the window under the sheet deletes it with its parent.
            const QPointer<CAcSheet> sheet = new CAcSheet(parent, &problem, position);
            // Pages loaded before the sheet shows: it opens at the size they need.
            sheet->OnInitDialog();
            const bool accepted = sheet->Run(data);
            // If the sheet went away with its parent, the pointer is null and the delete does
            // nothing.
            delete sheet.data();
            return accepted;
        });
}

}  // namespace vexdesk
