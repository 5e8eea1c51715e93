/*
 * Lets the user edit initial values in a tree while a vector, entries, holds the result. The
 * constructor copies the given values and builds the tree, OnInitDialog fills it, a cell edit goes
 * through OnCellChanged into the vector, and DoDataExchange checks the value cells. The vector
 * passed in is not changed here.
 */
#include "vexdesk/analysis/SemisymbInitDlg.h"

#include "language/SectionCommands.h"
#include "vexdesk/analysis/AnalysisLoaders.h"
#include "vexdesk/analysis/AnalysisStrings.h"
#include "vexdesk/analysis/PageControls.h"
#include "vexdesk/statements/FieldChecks.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {

namespace {

constexpr int SemisymbTreePlaceholder = 1188;

platform::DialogTemplate SemisymbInitTemplate()
{
    using platform::ControlKind;
    return {375,
            "Initial State",
            {
                {SemisymbTreePlaceholder, ControlKind::Placeholder, "", 5, 5, 300, 150},
                {platform::IDOK, ControlKind::DefaultButton, "OK", 150, 160, 50, 14},
                {platform::IDCANCEL, ControlKind::Button, "Cancel", 205, 160, 50, 14},
            }};
}

}  // namespace

// The problem is kept by reference and has to outlive the dialog. A null list of given values
// starts with no entries.
CSemisymbInitDlg::CSemisymbInitDlg(const CProblemInfo& problem, const std::vector<InitialValueEntry>* given,
                                   QWidget* parent)
    : platform::CDialog(SemisymbInitTemplate(), parent), m_problem(problem)
{
    if (given)
        entries = *given;
    // Made here rather than when shown, so that the dialog opens at its size.
    m_tree = MakeFormTree(*this, this, SemisymbTreePlaceholder, TLS_HEADER | TLS_EDITCOLUMN1,
                          "Layout\\HeaderTabs\\SemisymbolicLinearDlg\\InitPage");
    m_tree->AddColumnRelative(AnalysisString(analysisstr::Variable), 0.25);
    m_tree->AddColumnRelative(AnalysisString(analysisstr::Value), 0.25);
    m_tree->AddColumnRelative(AnalysisString(analysisstr::Description), 0);
}

bool CSemisymbInitDlg::OnInitDialog()
{
    const bool result = platform::CDialog::OnInitDialog();
    // Without a system the tree is not filled.
    if (m_problem.system)
        FillInitialValueTree(m_tree->Model(), "", m_problem, ckSectionPz, entries, *m_problem.system, nullptr, 0);
    m_tree->SelectItem(nullptr, 0, false, false);
    // Connected after the fill, so that filling the cells does not call OnCellChanged.
    connect(m_tree, &CTreeListCtrl::cellChanged, this, [this](int, CTreeListItem* row) { OnCellChanged(row); });
    return result;
}

void CSemisymbInitDlg::DoDataExchange(platform::CDataExchange& dx)
{
    platform::CDialog::DoDataExchange(dx);
    // The context is set before the cells are checked, in each pass, with the system of this
    // problem, which may be null.
    SetValidationContext(m_problem.system, false);
    if (m_tree)
        CheckValueCells(dx, SemisymbTreePlaceholder, *m_tree, entries);
}

void CSemisymbInitDlg::OnCellChanged(CTreeListItem* row)
{
    if (row)
        UpdateInitialValue(*row, entries);
}

}  // namespace vexdesk
