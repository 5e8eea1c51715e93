/*
 * Carries an analysis command from the menu to the changed text. The command finds or asks for the
 * analysis, runs its sheet, records the rewrite as edits on a copy of the text, and replaces the
 * document's text only if everything succeeded. Modal windows run in between, so the view, the
 * document and the text revision are tested again after each of them. One flag shared by all views
 * admits a single command at a time. The list dialog and its row builder can serve every section
 * kind or a subset chosen by a filter.
 */
#include "vexdesk/analysis/AnalysisCommands.h"

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTextDocument>

#include "language/SectionCommands.h"
#include "language/Vocabulary.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/analysis/AnalysisRewrite.h"
#include "vexdesk/analysis/AnalysisSheet.h"
#include "vexdesk/analysis/AnalysisStrings.h"
#include "vexdesk/analysis/TextEdits.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/ProblemView.h"
#include "vexdesk/text/TextViewCommands.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {

namespace {

using platform::ControlKind;

constexpr int CommandsTreePlaceholder = 1188;
constexpr int AddNewButton = 1001;
// A position that names no command. It is accepted only together with the semisymbolic group kind;
// with another kind the command ends.
constexpr int NewAnalysisGroup = -2;

// The range tests rely on the section kinds being numbered in sequence from ckSectionTr to
// ckSectionFre. A section of -1, meaning none has started yet, passes neither range.
bool PassesFilter(int sectionKind, int filter)
{
    if (filter == -1)
        return sectionKind >= ckSectionTr && sectionKind <= ckSectionFre;
    if (filter == SemisymbolicGroupKind)
        return sectionKind >= ckSectionPz && sectionKind <= ckSectionFre;
    return sectionKind == filter;
}

platform::DialogTemplate SelectTemplate()
{
    return {303,
            "List of Analyses",
            {
                {CommandsTreePlaceholder, ControlKind::Placeholder, "", 5, 5, 250, 120, false},
                {AddNewButton, ControlKind::Button, "&Add new", 5, 130, 60, 14, false},
                {platform::IDOK, ControlKind::DefaultButton, "OK", 130, 150, 50, 14, true},
                {platform::IDCANCEL, ControlKind::Button, "Cancel", 185, 150, 50, 14, false},
                {platform::IDHELP, ControlKind::Button, "Help", 240, 150, 50, 14, false},
            }};
}

struct NewEntry {
    int kind;
    const char* text;
};

// The items of the "Add new" menu, by section kind.
constexpr NewEntry kNewEntries[] = {
    {ckSectionTr, "&Nonlinear..."},
    {ckSectionAc, "Numerical &Frequency..."},
    {ckSectionPz, "&Operator functions..."},
    {ckSectionTra, "&Time-domain responses of operator functions..."},
    {ckSectionFre, "&Frequency characteristics of transfer functions..."},
};

}  // namespace

// Walks the commands in text order and remembers the last section start, because a RUN does not
// itself say which section it belongs to.
std::vector<AnalysisListRow> ListAnalyses(const CProblemInfo& problem, int filter)
{
    RegisterAnalysisStrings();
    std::vector<AnalysisListRow> rows;
    int section = -1;
    for (int i = 0; i < problem.GetCommandCount(); ++i) {
        const CSectionCommand* command = problem.commands[i];
        if (!command)
            continue;
        if (IsSectionStart(command->kind)) {
            section = command->kind;
            continue;
        }
        if (command->kind != ckRun || !PassesFilter(section, filter))
            continue;
        AnalysisListRow row;
        row.position = i;
        // The filter has already rejected a section of -1, so the index is valid here.
        row.type = SectionCommandNames[section];
        const auto* run = dynamic_cast<const CRunCommand*>(command);
        row.description = run ? run->comment : std::string();
        if (row.description.empty()) {
            row.description = AnalysisString(analysisstr::AnalysisNumber);
            // Counts all rows listed so far, named or not: after two listed rows, a RUN without a
            // comment becomes number 3. The same RUN can get another number under another filter.
            utils::FormatPlaceholder(row.description, rows.size() + 1);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Keeps a reference to the problem, which must outlive the dialog. m_kind starts as the filter and
// becomes the chosen section kind when the dialog ends with OK.
CAnalysisSelectDlg::CAnalysisSelectDlg(QWidget* parent, const CProblemInfo& problem, int filter)
    : CCSDialog(SelectTemplate(), parent), m_problem(problem), m_kind(filter)
{
}

bool CAnalysisSelectDlg::OnInitDialog()
{
    const bool result = CCSDialog::OnInitDialog();
    RegisterAnalysisStrings();
    m_tree = new CTreeListCtrl(this);
    ReplacePlaceholder(CommandsTreePlaceholder, m_tree);
    m_tree->CreateFromPlaceholder(nullptr, TLS_HEADER, "Layout\\HeaderTabs\\SelectAnalysisDlg");
    SizeTreeColumns(*m_tree,
                    {{AnalysisString(analysisstr::Type), 0.166}, {AnalysisString(analysisstr::Description), 0.834}},
                    250, 120);
    // Each row carries its command position as item data, which OnOK reads back; the visible texts
    // are not used to find the analysis.
    for (const AnalysisListRow& row : ListAnalyses(m_problem, m_kind))
        m_tree->AppendItem(TreeListNewItemWithData(row.position, row.type, row.description.c_str()));
    // Starts with nothing selected, which is why OK is disabled until a row is chosen.
    m_tree->SelectItem(nullptr, 0, false, false);
    if (QWidget* ok = GetDlgItem(platform::IDOK))
        ok->setEnabled(false);
    connect(m_tree, &CTreeListCtrl::selChange, this, [this](int, CTreeListItem* row) {
        if (QWidget* ok = GetDlgItem(platform::IDOK))
            ok->setEnabled(row != nullptr);
    });
    // A double click ends the dialog through OnOK, which does nothing when no row is selected.
    connect(m_tree, &CTreeListCtrl::doubleClicked, this, [this](int, CTreeListItem*) { OnOK(); });
    QWidget* addNew = GetDlgItem(AddNewButton);
    if (addNew)
        addNew->setEnabled(!NewKinds().empty());
    // The keyboard starts on the analyses, where arrows choose one and Enter
    // opens it; without any, on "Add new".
    if (m_tree->GetItemCount() == 0 && addNew && addNew->isEnabled())
        addNew->setFocus(Qt::OtherFocusReason);
    else
        m_tree->setFocus(Qt::OtherFocusReason);
    return result;
}

void CAnalysisSelectDlg::OnOK()
{
    CTreeListItem* row = m_tree ? m_tree->GetSelectedItem() : nullptr;
    if (!row)
        return;
    m_position = row->itemData;
    // The filter may span several kinds, so the kind is looked up from the position of the chosen
    // row.
    m_kind = m_problem.GetSectionKindAt(m_position);
    EndDialog(platform::IDOK);
}

// The dialog's filter does not narrow these kinds; only the existence of a sheet counts. The menu
// in OnButton applies the same test.
std::vector<int> CAnalysisSelectDlg::NewKinds()
{
    std::vector<int> kinds;
    for (const NewEntry& entry : kNewEntries)
        if (HasAnalysisSheet(entry.kind))
            kinds.push_back(entry.kind);
    return kinds;
}

void CAnalysisSelectDlg::ChooseNew(int kind)
{
    // One past the last command marks a new analysis: with seven commands, at 0 to 6, the position
    // is 7.
    m_position = m_problem.GetCommandCount();
    m_kind = kind;
    EndDialog(platform::IDOK);
}

void CAnalysisSelectDlg::OnButton(int id)
{
    if (id != AddNewButton) {
        CCSDialog::OnButton(id);
        return;
    }
    QWidget* button = GetDlgItem(AddNewButton);
    QMenu menu(this);
    menu.setObjectName("_ANALYSIS");
    for (const NewEntry& entry : kNewEntries)
        if (HasAnalysisSheet(entry.kind))
            menu.addAction(entry.text)->setData(entry.kind);
    // Blocks until the menu closes and returns null when it is dismissed, in which case the list
    // stays open.
    QAction* chosen = menu.exec(button ? button->mapToGlobal(QPoint(0, 0)) : QCursor::pos());
    if (chosen)
        ChooseNew(chosen->data().toInt());
}

// The sheet shows sheetProblem, but the rewrite works on problem, whose text the edits hold. The
// position is used with both, so it must mean the same analysis in each.
AnalysisEdit EditAnalysis(QWidget* parent, CTextEdits& edits, const CProblemInfo& sheetProblem,
                          const CProblemInfo& problem, int kind, int position)
{
    AnalysisSheetData data;
    // Cancel returns before any edit is recorded. After OK, each case below reads only its own
    // part of the data.
    if (!RunAnalysisSheet(parent, sheetProblem, kind, position, data))
        return AnalysisEdit::Cancelled;
    bool written = false;
    switch (kind) {
    case ckSectionTr:
        written = RewriteNonlinearAnalysis(edits, position, problem, data.nonlinear);
        break;
    case ckSectionAc:
        written = RewriteAcAnalysis(edits, position, problem, data.ac);
        break;
    case ckSectionPz:
        written = RewriteOperatorFunctions(edits, position, problem, data.functions);
        break;
    case ckSectionTra:
        written = RewriteTimeResponses(edits, position, problem, data.responses);
        break;
    case ckSectionFre:
        written = RewriteFrequencyCharacteristics(edits, position, problem, data.characteristics);
        break;
    // The group covers several sections, so its rewrites take no position.
    case SemisymbolicGroupKind:
        // A group sheet without the time and frequency pages leaves their
        // sections as written.
        written = HasAnalysisSheet(ckSectionTra) && HasAnalysisSheet(ckSectionFre)
                      ? RewriteSemisymbolicGroup(edits, problem, data.functions, data.responses,
                                                 data.characteristics)
                      : RewriteGroupOperatorFunctions(edits, problem, data.functions);
        break;
    default:
        return AnalysisEdit::Cancelled;
    }
    return written ? AnalysisEdit::Rewritten : AnalysisEdit::Failed;
}

namespace {

// Releases the problem's reference at the end of the command.
struct ProblemReference {
    CProblemInfo* problem;
    // Releases on every way out of the command, including the early returns. The problem is null
    // when the document gave none.
    ~ProblemReference()
    {
        if (problem)
            problem->Release();
    }
};

// Runs the list of analyses; false on Cancel or when the view went away
// with the dialog (closing the window under it deletes both).
bool ChooseAnalysis(QWidget& parent, const CProblemInfo& problem, int filter, int& position, int& kind)
{
    // Both the dialog and its parent can be deleted while DoModal runs, so neither may be touched
    // until these pointers are tested.
    const QPointer<QWidget> viewAlive(&parent);
    const QPointer<CAnalysisSelectDlg> dialog = new CAnalysisSelectDlg(&parent, problem, filter);
    const int result = dialog->DoModal();
    if (!dialog || !viewAlive)
        return false;
    // Written on Cancel too, where the position is still -1 and the kind still the filter, so
    // callers must go by the return value.
    position = dialog->GetPosition();
    kind = dialog->GetKind();
    delete dialog.data();
    return result == platform::IDOK;
}

// One analysis command at a time: the sheets are modal, but a command can
// still arrive while one is open.
bool g_commandRunning = false;

void ShowWriteFailure()
{
    utils::ShowMessage("The analysis could not be written into the text.\nThe text is unchanged.");
}

}  // namespace

namespace {

// The command on a problem document: the sheets over the parent, showing
// the sheet problem when given (a drawing's parse), else the document's;
// alive answers whether the caller's window and document are still there.
void RunAnalysisCommandOn(CProblemDoc& document, QWidget& parent, CInputView* view,
                          const CProblemInfo* sheetProblemGiven, int kind, const std::function<bool()>& alive)
{
    if (g_commandRunning)
        return;
    // Set only after the test above, and the guard is created after that, so a refused second
    // command does not clear the flag of the one still running.
    g_commandRunning = true;
    struct Running {
        ~Running() { g_commandRunning = false; }
    } running;
    // Ends an edit in progress anywhere before the problem is read.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    if (document.GetTextBuffer().GetReadOnly())
        return;
    const ProblemReference reference{document.GetProblemInfo(true)};
    CProblemInfo* problem = reference.problem;
    if (!problem || !problem->system)
        return;
    // With fatal errors the parse cannot serve as a base for a rewrite, so the user gets the
    // message and no sheet opens.
    if (problem->system->GetFatalCount() > 0) {
        RegisterAnalysisStrings();
        utils::ShowMessageById(analysisstr::SyntaxErrors);
        return;
    }
    int position = -1;
    if (kind == -1) {
        // With kind -1 the list supplies both the position and the real kind, which replaces the
        // -1 for the rest of the command.
        if (!ChooseAnalysis(parent, *problem, -1, position, kind) || !alive())
            return;
    } else {
        // The kind is already known here, so only a position is needed. The callback lets
        // PickAnalysis show the list, and -1 ends the command.
        position = PickAnalysis(*problem, kind, [&](int filter, int& chosen, int& chosenKind) {
            return ChooseAnalysis(parent, *problem, filter, chosen, chosenKind);
        });
        if (position == -1 || !alive())
            return;
    }
    if (position == NewAnalysisGroup && kind != SemisymbolicGroupKind)
        return;
    const CProblemInfo* sheetProblem = sheetProblemGiven ? sheetProblemGiven : problem;

    const std::string text = document.GetText();
    // Text and revision are taken before the sheet opens. The edits refer to this copy, and the
    // revision later shows whether the document still matches it.
    const int revision = document.GetTextBuffer().GetDocument()->revision();
    CTextEdits edits(text);
    const AnalysisEdit result = EditAnalysis(&parent, edits, *sheetProblem, *problem, kind, position);
    // alive() comes before any further use of the document, which may have closed under the sheet.
    if (result == AnalysisEdit::Cancelled || !alive())
        return;
    std::string rewritten;
    // Both a rewrite that could not be recorded and edits that cannot be combined end here, before
    // the document is touched.
    if (result == AnalysisEdit::Failed || !edits.Build(rewritten)) {
        ShowWriteFailure();
        return;
    }
    // An analysis confirmed without changes leaves no undo step and does not mark the document as
    // modified.
    if (rewritten == text)
        return;
    // The text may have been reloaded while the sheet was open: the
    // analysis was written against the text before.
    if (document.GetTextBuffer().GetDocument()->revision() != revision) {
        utils::ShowMessage("The text changed while the analysis was being edited.\nThe analysis was not written.");
        return;
    }
    // The view is null when the command came from a text without a window.
    document.ReplaceText(rewritten, view, AnalysisActionCode, &text);
    document.SetModifiedFlag(true);
}

}  // namespace

void OnAnalysisCommand(CProblemView& view, int kind)
{
    CProblemDoc* document = view.GetProblemDoc();
    if (g_commandRunning || !document || !view.GetTextBuffer() || view.GetTextBuffer()->GetReadOnly())
        return;
    const QPointer<CProblemView> viewAlive(&view);
    // A command forwarded from a diagram brings the parse the sheets show.
    const CProblemInfo* sheetProblem = nullptr;
    if (CSystemInfo* own = view.GetOwnInfo(); own && own->problem)
        sheetProblem = own->problem;
    // The pointer is tested first, so the view is not used once it is deleted. The second test
    // also ends the command if the view has moved to another document.
    RunAnalysisCommandOn(*document, view, &view, sheetProblem, kind,
                         [&] { return viewAlive && view.GetProblemDoc() == document; });
}

// Only the parent is watched here, so the caller must keep the document alive until the command
// returns.
void OnAnalysisCommand(CProblemDoc& document, QWidget& parent, const CProblemInfo* sheetProblem, int kind)
{
    const QPointer<QWidget> parentAlive(&parent);
    RunAnalysisCommandOn(document, parent, nullptr, sheetProblem, kind, [&] { return !parentAlive.isNull(); });
}

bool IsAnalysisCommandEnabled(CProblemView& view, int kind)
{
    // The same conditions under which OnAnalysisCommand returns at once, so an enabled command is
    // not silently ignored for them.
    if (g_commandRunning || !view.GetProblemDoc() || !view.GetTextBuffer() || view.GetTextBuffer()->GetReadOnly())
        return false;
    if (kind == -1) {
        // The list is useful as soon as one sheet exists, be it for a single kind or for the
        // semisymbolic group.
        for (int k : {0, 1, 2, 3, 4, SemisymbolicGroupKind})
            if (HasAnalysisSheet(k))
                return true;
        return false;
    }
    return HasAnalysisSheet(kind);
}

}  // namespace vexdesk
