/*
 * Edits a caller's pin through a dialog with two faces: one domain in a combo box, or a list of
 * component and domain rows. OnInitDialog turns the pin into plain dialog data and fills the
 * controls; the radio buttons then decide which face is visible. On saving, DoDataExchange gathers
 * the controls into m_taken and checks it, and OnOK writes m_taken to the pin only once that check
 * has passed.
 */
#include "vexdesk/library/LibraryPinDlg.h"

#include "diagram/Symbol.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/ui/TreeListCtrl.h"

#include <QAbstractButton>
#include <QComboBox>

#include <mutex>

namespace vexdesk {

namespace {

constexpr unsigned kComponentTitle = 3133;

// Runs its registration once per process however many dialogs are opened. The constructor calls it
// so that the title is known before OnInitDialog loads it for the first column.
void RegisterPinDlgStrings()
{
    static const utils::StringTableEntry kStrings[] = {{kComponentTitle, "Component"}};
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kStrings); });
}

platform::DialogTemplate PinPropertiesTemplate()
{
    using platform::ControlKind;
    using D = CLibraryPinDlg;
    platform::DialogTemplate dialog;
    dialog.id = D::IDD;
    dialog.caption = "Pin Properties";
    dialog.useCoordinates = true;
    dialog.width = 230;
    dialog.height = 160;
    // The combo box and the list placeholder overlap on purpose: both start at y 41 and end at x
    // 223 (50 + 173 and 7 + 216). ShowDomainControls shows one or the other.
    dialog.items = {
        {-1, ControlKind::Label, "&Name", 7, 9, 40, 8},
        {D::NameEdit, ControlKind::Edit, "", 50, 7, 173, 12},
        {D::SingleRadio, ControlKind::RadioButton, "&Single", 7, 25, 80, 10, true},
        {D::MultiRadio, ControlKind::RadioButton, "&Multi", 90, 25, 80, 10},
        {D::DomainLabel, ControlKind::Label, "&Domain", 7, 43, 40, 8, true},
        {D::DomainCombo, ControlKind::ComboBox, "", 50, 41, 173, 60},
        {D::DomainList, ControlKind::Placeholder, "", 7, 41, 216, 92},
        {platform::IDOK, ControlKind::DefaultButton, "OK", 65, 140, 50, 14, true},
        {platform::IDCANCEL, ControlKind::Button, "Cancel", 119, 140, 50, 14},
        {platform::IDHELP, ControlKind::Button, "Help", 173, 140, 50, 14},
    };
    return dialog;
}

}  // namespace

CLibraryPinDlg::CLibraryPinDlg(diagram::CDSymbolPin* pin, QWidget* parent)
    : CCSDialog(PinPropertiesTemplate(), parent), m_pin(pin)
{
    RegisterPinDlgStrings();
}

// A missing radio button counts as not single, so the dialog then behaves as in multi mode.
bool CLibraryPinDlg::IsSingle() const
{
    const auto* single = qobject_cast<const QAbstractButton*>(GetDlgItem(SingleRadio));
    return single && single->isChecked();
}

bool CLibraryPinDlg::OnInitDialog()
{
    m_list = new CTreeListCtrl(this);
    m_list->CreateFromPlaceholder(GetDlgItem(DomainList),
                                  TLS_HEADER | TLS_APPENDROWS | TLS_EDITCOLUMN1 | TLS_EDITCOLUMN0, ListLayoutKey);
    ReplaceControl(DomainList, m_list);
    m_list->AddColumnRelative(utils::LoadStringResource(kComponentTitle), 0.5);
    m_list->AddColumnRelative("Domain", 0);

    const library::PinDialogData data = m_pin ? library::PinDialogFromPin(*m_pin) : library::PinDialogData{};
    // The members and the combo box's entries are set before the base class's OnInitDialog, so an
    // exchange made there finds them ready.
    m_name = data.name;
    m_domain = data.domain;
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(DomainCombo)))
        for (const std::string& domain : library::PinDomains())
            combo->addItem(QString::fromStdString(domain));
    CCSDialog::OnInitDialog();
    // Checked before the toggled signals are connected, so this does not run the handler; the call
    // at the end sets the first visibility.
    if (auto* radio = qobject_cast<QAbstractButton*>(GetDlgItem(data.single ? SingleRadio : MultiRadio)))
        radio->setChecked(true);
    for (const library::PinDomainRow& row : data.rows)
        m_list->AppendItem(TreeListNewItem(row.component, row.domain.c_str()));
    // Switching toggles both buttons, one off and one on, so the handler can run twice for one
    // click. That does no harm, as it only derives visibility from IsSingle.
    for (const int id : {SingleRadio, MultiRadio})
        if (auto* radio = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
            connect(radio, &QAbstractButton::toggled, this, [this] { ShowDomainControls(); });
    ShowDomainControls();
    return true;
}

void CLibraryPinDlg::ShowDomainControls()
{
    const bool single = IsSingle();
    for (const int id : {DomainLabel, DomainCombo})
        if (QWidget* control = GetDlgItem(id))
            control->setVisible(single);
    if (m_list)
        m_list->setVisible(!single);
}

std::vector<library::PinDomainRow> CLibraryPinDlg::ListRows() const
{
    std::vector<library::PinDomainRow> rows;
    if (!m_list)
        return rows;
    for (const CTreeListItem* row = m_list->Model().GetRootItem()->firstChild; row; row = row->next)
        rows.push_back({row->GetColumnText(0), row->GetColumnText(1)});
    return rows;
}

void CLibraryPinDlg::DoDataExchange(platform::CDataExchange& dx)
{
    platform::DDX_Text(dx, NameEdit, m_name);
    platform::DDX_CBString(dx, DomainCombo, m_domain);
    if (!dx.IsSaving())
        return;
    // In single mode the list's rows are left out, so rows typed before switching back to single
    // do not reach the pin.
    m_taken = {m_name, IsSingle(), m_domain, IsSingle() ? std::vector<library::PinDomainRow>{} : ListRows()};
    const library::PinFieldProblem problem = library::CheckPinDialog(m_taken);
    if (problem.field == library::PinFieldProblem::None)
        return;
    // A problem that is neither the name nor the single domain lies in a row of the list.
    const int control = problem.field == library::PinFieldProblem::Name     ? NameEdit
                        : problem.field == library::PinFieldProblem::Domain ? DomainCombo
                                                                            : DomainList;
    dx.PrepareCtrl(control);
    // The row counts from 0 and a negative one means no particular row: row 2 takes two steps from
    // the first child to the third. Column 0 is the component, column 1 its domain.
    if (control == DomainList && problem.row >= 0) {
        CTreeListItem* row = m_list->Model().GetRootItem()->firstChild;
        for (int i = 0; row && i < problem.row; ++i)
            row = row->next;
        m_list->SelectItem(row, problem.field == library::PinFieldProblem::Component ? 0 : 1, false, false);
    }
    utils::ShowMessage(problem.message, utils::MessageStyle::IconWarning);
    dx.Fail();
}

void CLibraryPinDlg::OnOK()
{
    // A failed check leaves both the dialog open and the pin as it was. Without a pin, OK just
    // closes the dialog.
    if (!UpdateData(true))
        return;
    if (m_pin)
        library::ApplyPinDialog(m_taken, *m_pin);
    accept();
}

}  // namespace vexdesk
