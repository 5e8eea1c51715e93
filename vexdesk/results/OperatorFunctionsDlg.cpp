/*
 * Lets the user browse semisymbolic analysis results in a dialog, with a tree of analyses on the
 * left and the details of the chosen item on the right. OnInitDialog puts the real tree and list
 * in place of two placeholders and fills m_items, which leads from a tree row to its result. A new
 * selection or a switched radio button goes to ShowSelection, which looks the row up there and
 * rebuilds the right side; copying uses the same map to collect operator functions for the
 * clipboard. The map holds plain pointers into the analyses given to the constructor, so those
 * must outlive the dialog.
 */
#include "vexdesk/results/OperatorFunctionsDlg.h"

#include "platform/GuiServices.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/results/core/MatlabTexts.h"
#include "vexdesk/ui/TreeListCtrl.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>

namespace vexdesk {

namespace {

// The ids tie the template's items to the GetDlgItem lookups and to the cases in OnButton, so an
// id has to change in all of them together.
inline constexpr int HeadingText = 1003;
inline constexpr int AnalysisTree = 1387;
inline constexpr int RootsRadio = 1228;
inline constexpr int CoefficientsRadio = 1229;
inline constexpr int ListLabel = 1374;
inline constexpr int ResultListId = 1188;
inline constexpr int CloseButton = 8;
inline constexpr int ExportButton = 1157;
inline constexpr int FormLabelId = 1366;
inline constexpr int FormText = 1140;
inline constexpr int GainLabelId = 1312;
inline constexpr int GainText = 1314;
inline constexpr int CopyButton = 1158;

const char* const kListKey = "Layout\\HeaderTabs\\OperatorFunctionsDlg";

// Writes to a label or a plain text edit, whichever the control is. A null control or another kind
// is ignored, because both casts then give null.
void ShowText(QWidget* control, const std::string& text)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(QString::fromStdString(text));
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(control))
        edit->setPlainText(QString::fromStdString(text));
}

}  // namespace

platform::DialogTemplate COperatorFunctionsDlg::Template()
{
    using platform::ControlKind;
    platform::DialogTemplate dialog;
    dialog.id = 372;
    dialog.caption = "Semisymbolic Results";
    dialog.useCoordinates = true;
    dialog.width = 330;
    dialog.height = 200;
    // Two groups share the area from x = 135: the radio buttons, list and gain for operator
    // functions, and the label with the text field for time characteristics. ShowSelection shows
    // one group at a time, so an item added to either must be added to its lists there too.
    dialog.items = {
        {HeadingText, ControlKind::Label, "", 7, 5, 316, 10},
        {AnalysisTree, ControlKind::ListBox, "", 7, 18, 120, 176},
        {RootsRadio, ControlKind::RadioButton, "Roots", 135, 18, 60, 10, true},
        {CoefficientsRadio, ControlKind::RadioButton, "Coefficients", 200, 18, 70, 10},
        {ListLabel, ControlKind::Label, "", 135, 30, 188, 2},
        {ResultListId, ControlKind::ListBox, "", 135, 34, 188, 120, true},
        {FormLabelId, ControlKind::Label, "Time characteristics:", 135, 18, 188, 10},
        {FormText, ControlKind::MultiLineEdit, "", 135, 30, 188, 140},
        {GainLabelId, ControlKind::Label, "Gain constant:", 135, 160, 60, 10},
        {GainText, ControlKind::Label, "", 200, 160, 123, 10},
        {CopyButton, ControlKind::Button, "Copy to Clipboard", 135, 178, 80, 16, true},
        {ExportButton, ControlKind::Button, "Export to MATLAB", 220, 178, 0, 0},
        {CloseButton, ControlKind::DefaultButton, "Close", 273, 178, 50, 16},
    };
    return dialog;
}

COperatorFunctionsDlg::COperatorFunctionsDlg(const ResultAnalyses* analyses, QWidget* parent)
    : platform::CDialog(Template(), parent), m_analyses(analyses)
{
    setWindowTitle(QString::fromStdString(Template().caption));
}

COperatorFunctionsDlg::~COperatorFunctionsDlg() = default;

bool COperatorFunctionsDlg::OnInitDialog()
{
    // The base class runs first, because the placeholders fetched below must already exist.
    platform::CDialog::OnInitDialog();
    // The framework's tree in the place of its placeholder.
    QWidget* treePlace = GetDlgItem(AnalysisTree);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setGeometry(treePlace->geometry());
    treePlace->hide();
    ReplaceControl(AnalysisTree, m_tree);
    m_tree->show();

    m_list = new CTreeListCtrl(this);
    QWidget* listPlace = GetDlgItem(ResultListId);
    m_list->CreateFromPlaceholder(listPlace, TLS_HEADER, kListKey);
    // ShowSelection shows and hides the list through its id, so the id has to lead to the new
    // control and no longer to the hidden placeholder.
    ReplaceControl(ResultListId, m_list);
    m_list->AddColumnRelative("Root real part", 0.25);
    m_list->AddColumnRelative("Root imaginary part", 0.25);
    m_list->AddColumnRelative("Natural frequency", 0.25);
    m_list->AddColumnRelative("Damping factor", 0);

    GetDlgItem(ExportButton)->hide();  // no MATLAB session to export to
    if (auto* text = qobject_cast<QPlainTextEdit*>(GetDlgItem(FormText)))
        text->setReadOnly(true);
    ShowText(GetDlgItem(HeadingText), m_heading);
    for (const int id : {RootsRadio, CoefficientsRadio})
        if (auto* radio = qobject_cast<QAbstractButton*>(GetDlgItem(id))) {
            // Checks the button that fits m_choice: with 0, Roots compares false with false and is
            // checked, while Coefficients compares true with false and is not. This comes before
            // the connect, so setting the first state does not call ShowSelection while the tree
            // is still empty.
            radio->setChecked((id == CoefficientsRadio) == (m_choice == 1));
            // A switch toggles both buttons; the one going off is ignored, so the right side is
            // rebuilt once.
            connect(radio, &QAbstractButton::toggled, this, [this, id](bool on) {
                if (!on)
                    return;
                m_choice = id == CoefficientsRadio ? 1 : 0;
                ShowSelection();
            });
        }
    // Any value other than 1 already counted as Roots above; this makes the member agree.
    if (m_choice != 1)
        m_choice = 0;

    if (m_analyses)
        for (const ResultAnalysis& analysis : *m_analyses) {
            auto* root = new QTreeWidgetItem(m_tree, {QString::fromStdString(analysis.name)});
            // An analysis row has no item of its own, and the null entry marks that.
            m_items[root] = nullptr;
            for (const auto& item : analysis.items) {
                auto* child = new QTreeWidgetItem(root, {QString::fromStdString(item->name)});
                m_items[child] = item.get();
            }
        }
    m_tree->expandAll();
    // Connected after the tree is filled, so building it triggers nothing; the direct call below
    // sets up the first display.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { ShowSelection(); });
    ShowSelection();
    return true;
}

void COperatorFunctionsDlg::ShowSelection()
{
    const QTreeWidgetItem* selected = m_tree ? m_tree->currentItem() : nullptr;
    // With no selection the key is null, which is never stored, so the item is null as well. The
    // casts below pass a null item through as null.
    const auto found = m_items.find(selected);
    const CAnalysisItem* item = found == m_items.end() ? nullptr : found->second;
    const auto* function = dynamic_cast<const COperatorFunction*>(item);
    const auto* form = dynamic_cast<const CTimeChar*>(item);
    // The list group also stays visible for an analysis row or no selection; only a time
    // characteristic hides it.
    for (const int id : {ListLabel, ResultListId, RootsRadio, CoefficientsRadio, GainLabelId, GainText})
        GetDlgItem(id)->setVisible(function != nullptr || !form);
    for (const int id : {FormLabelId, FormText})
        GetDlgItem(id)->setVisible(form != nullptr);
    if (!selected)
        return;
    m_list->DeleteAllItems();
    const bool coefficients = m_choice == 1;
    // The column titles name root properties, so the header is left out when coefficients are
    // listed.
    m_list->Model().SetStyle(coefficients ? 0u : static_cast<std::uint32_t>(TLS_HEADER));
    if (function) {
        for (const ResultRow& row : coefficients ? CoefficientRows(*function) : RootRows(*function)) {
            auto entry = std::make_unique<CTreeListItem>();
            for (std::size_t column = 0; column < row.size(); ++column)
                entry->SetColumnText(column, row[column]);
            m_list->AppendItem(std::move(entry));
        }
        ShowText(GetDlgItem(GainText), utils::ToString(function->gain));
    } else if (form) {
        ShowText(GetDlgItem(FormText), form->text);
    }
    m_list->viewport()->update();
}

// Walks down to the rows without children and appends their operator functions in tree order. Time
// characteristics and analyses without items fail the cast and are skipped. The item must not be
// null.
void COperatorFunctionsDlg::Collect(const QTreeWidgetItem* item, std::vector<const COperatorFunction*>& functions) const
{
    if (item->childCount() > 0) {
        for (int i = 0; i < item->childCount(); ++i)
            Collect(item->child(i), functions);
        return;
    }
    const auto found = m_items.find(item);
    if (found != m_items.end())
        if (const auto* function = dynamic_cast<const COperatorFunction*>(found->second))
            functions.push_back(function);
}

// Selecting an analysis collects all its operator functions, selecting one item at most that one.
// Without a selection the result is empty.
std::vector<const COperatorFunction*> COperatorFunctionsDlg::Collect() const
{
    std::vector<const COperatorFunction*> functions;
    if (m_tree && m_tree->currentItem())
        Collect(m_tree->currentItem(), functions);
    return functions;
}

void COperatorFunctionsDlg::OnCopyToClipboard()
{
    if (!m_tree || !m_tree->currentItem())
        return;
    const MatlabAssignments assignments = ClipboardAssignments(Collect());
    // A clipboard that cannot be written is not reported.
    platform::SetClipboardText(assignments.text);
    // Names the assignments just made, so the user knows which variables to look for after
    // pasting.
    utils::ShowMessage(ClipboardMessage(assignments.names), utils::MessageStyle::IconInformation);
}

void COperatorFunctionsDlg::OnButton(int id)
{
    switch (id) {
    case CopyButton:
        OnCopyToClipboard();
        break;
    case CloseButton:
        // Closing ends the dialog with the cancel result; the dialog changes no results, so there
        // is nothing to accept.
        done(platform::IDCANCEL);
        break;
    default:
        platform::CDialog::OnButton(id);
    }
}

}  // namespace vexdesk
