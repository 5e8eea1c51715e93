/*
 * Shows a set of transforms as rows of a tree and edits the selected one through a group of
 * fields. A selection change copies the record into the fields, and an edit runs the other way:
 * the fields go into m_list, whose texts then redraw the row. Rows and records are matched by
 * index alone, so each append or removal has to be made in both, in the same order. m_filling
 * keeps the first path from triggering the second while fields are half filled. On saving, the
 * exchange checks the shown fields and then selects the incomplete records in turn to check them
 * through those same fields.
 */
#include "vexdesk/analysis/TransformPage.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <climits>

#include "platform/Dialog.h"
#include "utils/MessageSink.h"
#include "vexdesk/analysis/AcTransformStrings.h"
#include "vexdesk/analysis/PageControls.h"
#include "vexdesk/analysis/SemisymbInitDlg.h"
#include "vexdesk/statements/DropDownEdit.h"
#include "vexdesk/statements/FieldChecks.h"
#include "vexdesk/statements/IdentifierPicker.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {

namespace {

using platform::ControlKind;
using platform::DialogItem;
using platform::DialogTemplate;

DialogTemplate FunctionsTemplate()
{
    using namespace transformctl;
    // The Placeholder items only reserve a place and an id; OnInitDialog puts the tree and the two
    // drop-down edits there.
    return {374,
            "Response Transforms",
            {
                {-1, ControlKind::Label, "List of transforms", 5, 5, 100, 10},
                {List, ControlKind::Placeholder, "", 5, 17, 300, 90},
                {NewTransform, ControlKind::Button, "&New transform", 5, 111, 70, 14},
                {Remove, ControlKind::Button, "&Remove", 80, 111, 50, 14},
                {-1, ControlKind::Label, "&Transform indentifier:", 5, 131, 90, 10},
                {Name, ControlKind::Edit, "", 100, 130, 100, 12},
                {-1, ControlKind::Label, "&Response variable:", 5, 147, 90, 10},
                {Response, ControlKind::Placeholder, "", 100, 146, 100, 12},
                {FromSource, ControlKind::RadioButton, "&unit impulse from source", 5, 163, 95, 10, true},
                {Source, ControlKind::Placeholder, "", 100, 162, 100, 12},
                {InitialState, ControlKind::RadioButton, "initial &state", 5, 179, 95, 10},
                {Open, ControlKind::Button, "Open...", 100, 177, 50, 14},
                {InitialStates, ControlKind::Label, "", 155, 179, 150, 10},
                {AddCoefficients, ControlKind::CheckBox, "Add polynomial coefficients", 5, 197, 150, 10},
            }};
}

// Callers do not test for a failure afterwards: they count on Fail to leave the exchange. The
// control is therefore named to dx before that call.
void ShowTransformCheckFailure(platform::CDataExchange& dx, const TransformCheck& check)
{
    utils::ShowMessage(check.message, utils::MessageStyle::Ok, 0);
    dx.PrepareCtrl(check.control);
    dx.Fail();
}

// Restores a flag on every way out of a scope, a failed exchange included.
class CFlagScope {
public:
    // The destructor writes false, not the value found on entry, so two scopes on the same flag
    // must not overlap: the inner one would clear it too early.
    explicit CFlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~CFlagScope() { m_flag = false; }
    CFlagScope(const CFlagScope&) = delete;
    CFlagScope& operator=(const CFlagScope&) = delete;

private:
    bool& m_flag;
};

}  // namespace

// Without a sheet the list gets a null problem and position 0. The signals are connected here,
// before the tree exists; until then CurrentIndex reports no row and the handlers write nothing.
CSemisymbFunctionsPage::CSemisymbFunctionsPage(CAnalysisSheet* sheet)
    : CAnalysisPage(FunctionsTemplate(), sheet),
      m_list(sheet ? sheet->GetProblemInfo() : nullptr, sheet ? sheet->GetPosition() : 0)
{
    using namespace transformctl;
    GroupFormRadios(*this, this, {FromSource, InitialState});
    // A QLabel guesses the format by default; plain text keeps the characters of a state from
    // being read as markup.
    if (auto* states = qobject_cast<QLabel*>(GetDlgItem(InitialStates)))
        states->setTextFormat(Qt::PlainText);
    for (const int id : {FromSource, InitialState})
        if (QAbstractButton* button = FormButton(*this, id))
            connect(button, &QAbstractButton::toggled, this, [this](bool on) {
                // Switching the kind toggles both radio buttons; reacting only to the one going on
                // runs the handler once.
                if (on)
                    OnTransformKindChange();
            });
    if (auto* name = qobject_cast<QLineEdit*>(GetDlgItem(Name)))
        connect(name, &QLineEdit::textChanged, this, [this] { UpdateCurrentTransform(); });
    // clicked comes only from the user, whereas textChanged and toggled above also fire when code
    // sets the control, which is why filling needs m_filling.
    if (QAbstractButton* coef = FormButton(*this, AddCoefficients))
        connect(coef, &QAbstractButton::clicked, this, [this] { UpdateCurrentTransform(); });
}

bool CSemisymbFunctionsPage::OnInitDialog()
{
    using namespace transformctl;
    const bool result = CAnalysisPage::OnInitDialog();
    CSystemInfo* system = GetSystemInfo();
    auto makeEdit = [&](int id, int mode) -> CDropDownEdit* {
        auto* edit = new CDropDownEdit(this);
        if (!edit->CreateFromPlaceholder(id, *this, system, mode, INT_MAX)) {
            delete edit;
            return nullptr;
        }
        // Connected only for an edit that was created; a failed one is deleted and its member
        // stays null.
        connect(edit, &CDropDownEdit::valuePicked, this, [this] { UpdateCurrentTransform(); });
        return edit;
    };
    m_responseEdit = makeEdit(Response, picker::OutputVariables);
    m_sourceEdit = makeEdit(Source, picker::Sources);

    m_tree = MakeFormTree(*this, this, List, TLS_HEADER, "Layout\\HeaderTabs\\SemisymbolicLinearDlg\\FunctionsPage");
    // The column order has to match RowTexts, since SetTransformRow pairs them by position.
    m_tree->AddColumnRelative(AcTransformString(analysisstr::Identifier), 0.3);
    m_tree->AddColumnRelative(AcTransformString(analysisstr::Response), 0.3);
    m_tree->AddColumnRelative("Excitation", 0.3);
    m_tree->AddColumnRelative(AcTransformString(analysisstr::Coef), 0);
    // Connected before the first SelectRow, so that selecting row 0 also fills the fields.
    connect(m_tree, &CTreeListCtrl::selChange, this, [this](int, CTreeListItem* row) { OnTreeSelChange(row); });

    m_list.Load();
    ShowInitialStates();
    for (std::size_t i = 0; i < m_list.Size(); ++i)
        SetTransformRow(m_tree->AppendItem(TreeListNewItem("")), i);
    SelectRow(0);
    return result;
}

void CSemisymbFunctionsPage::OnButton(int id)
{
    switch (id) {
    case transformctl::NewTransform: OnNewTransform(); break;
    case transformctl::Remove: OnRemoveTransform(); break;
    case transformctl::Open: OnOpenInitialStates(); break;
    default: CAnalysisPage::OnButton(id); break;
    }
}

std::size_t CSemisymbFunctionsPage::CurrentIndex() const
{
    CTreeListItem* row = m_tree ? m_tree->GetSelectedItem() : nullptr;
    // No row gives the list's size, an index past the end, so callers need just one comparison
    // with Size to stop.
    if (!row)
        return m_list.Size();
    const int index = m_tree->Model().GetItemIndex(row);
    return index < 0 ? m_list.Size() : static_cast<std::size_t>(index);
}

CTreeListItem* CSemisymbFunctionsPage::RowAt(std::size_t index) const
{
    return m_tree ? m_tree->Model().GetItemByIndex(static_cast<int>(index)) : nullptr;
}

void CSemisymbFunctionsPage::SelectRow(std::size_t index)
{
    if (CTreeListItem* row = RowAt(index)) {
        m_tree->SelectItem(row, -1, false, true);
        m_tree->viewport()->update();
    }
}

void CSemisymbFunctionsPage::SetTransformRow(CTreeListItem* row, std::size_t index)
{
    if (!row)
        return;
    const std::array<std::string, 4> texts = m_list.RowTexts(index);
    for (std::size_t column = 0; column < texts.size(); ++column)
        row->SetColumnText(column, texts[column]);
    if (m_tree)
        m_tree->RedrawItem(row);
}

void CSemisymbFunctionsPage::SelectTransformKind(int id)
{
    SetFormChecked(*this, transformctl::FromSource, id == transformctl::FromSource);
    SetFormChecked(*this, transformctl::InitialState, id == transformctl::InitialState);
}

void CSemisymbFunctionsPage::OnTreeSelChange(CTreeListItem* item)
{
    using namespace transformctl;
    if (!GetSheet() || !item)
        return;
    const std::size_t index = CurrentIndex();
    if (index >= m_list.Size())
        return;
    // Setting Name emits textChanged at once. Without the flag, the new name would be written back
    // together with the response and source of the row shown before.
    CFlagScope filling(m_filling);
    const TransformFields fields = m_list.FieldsOf(index);
    const bool single = !IsEmptyRef(m_list.Transforms()[index].single);
    SetFormText(*this, Name, fields.name);
    SetFormText(*this, Response, fields.response);
    SetFormText(*this, Source, fields.source);
    // A record with a single reference has neither kind, so the radio buttons stay as the previous
    // row left them.
    if (!single)
        SelectTransformKind(fields.kind == tkInitialState ? InitialState : FromSource);
    SetFormChecked(*this, AddCoefficients, fields.coef);
    OnTransformKindChange();
}

void CSemisymbFunctionsPage::OnTransformKindChange()
{
    using namespace transformctl;
    const bool fromSource = IsFormChecked(*this, FromSource);
    const bool initialState = IsFormChecked(*this, InitialState);
    EnableFormControls(*this, {Source}, fromSource);
    // INIT does not name a source. It is cleared before the write-back below, so a record switched
    // back to the impulse gets an empty source.
    if (fromSource && FormText(*this, Source) == "INIT")
        SetFormText(*this, Source, "");
    EnableFormControls(*this, {Open, InitialStates}, initialState);
    UpdateCurrentTransform();
}

void CSemisymbFunctionsPage::UpdateCurrentTransform()
{
    using namespace transformctl;
    const std::size_t index = CurrentIndex();
    if (m_filling || index >= m_list.Size())
        return;
    TransformFields fields;
    fields.name = FormText(*this, Name);
    fields.response = FormText(*this, Response);
    fields.source = FormText(*this, Source);
    // With neither button checked the kind counts as initial state here, while DoDataExchange
    // stores -1 for that case.
    fields.kind = IsFormChecked(*this, FromSource) ? tkFromSource : tkInitialState;
    fields.coef = IsFormChecked(*this, AddCoefficients);
    m_list.Update(index, fields);
    // The row is drawn from the record, not from the fields, so it shows what Update accepted: an
    // invalid identifier appears as "?" while the field keeps the typed text.
    SetTransformRow(RowAt(index), index);
}

void CSemisymbFunctionsPage::OnNewTransform()
{
    if (!m_tree)
        return;
    const std::size_t current = CurrentIndex();
    const std::size_t added =
        m_list.AddCopyOf(current < m_list.Size() ? std::optional<std::size_t>(current) : std::nullopt);
    SetTransformRow(m_tree->AppendItem(TreeListNewItem("")), added);
    // The selection moves before the name changes, because the write-back goes to the selected
    // row. With H1 selected, the copy is selected and then becomes H2; in the other order H1
    // itself would be renamed.
    SelectRow(added);
    SetFormText(*this, transformctl::Name, NextTransformName(FormText(*this, transformctl::Name)));
    UpdateCurrentTransform();
}

void CSemisymbFunctionsPage::OnRemoveTransform()
{
    const std::size_t current = CurrentIndex();
    if (!m_tree || current >= m_list.Size())
        return;
    // The list decides first: with a single transform it returns nothing and the row stays. The
    // neighbour is selected after the row is gone, so its index counts in the shortened list.
    const std::optional<std::size_t> neighbour = m_list.Remove(current);
    if (!neighbour)
        return;
    m_tree->RemoveItem(RowAt(current), true);
    SelectRow(*neighbour);
}

void CSemisymbFunctionsPage::OnOpenInitialStates()
{
    const CProblemInfo* problem = GetProblemInfo();
    if (!problem)
        return;
    // On the heap: closing the window under the sheet deletes the page and,
    // with it, the dialog.
    const QPointer<CSemisymbInitDlg> dialog = new CSemisymbInitDlg(*problem, &m_list.InitialStates(), this);
    const int result = dialog->DoModal();
    // A null pointer means the dialog was destroyed while it ran, perhaps with this page, so no
    // member may be touched from here on.
    if (!dialog)
        return;
    if (result == platform::IDOK) {
        m_list.InitialStates() = dialog->entries;
        ShowInitialStates();
    }
    delete dialog.data();
}

void CSemisymbFunctionsPage::ShowInitialStates()
{
    SetFormText(*this, transformctl::InitialStates, m_list.InitialStatesText());
}

void CSemisymbFunctionsPage::DoDataExchange(platform::CDataExchange& dx)
{
    using namespace transformctl;
    CAnalysisPage::DoDataExchange(dx);
    platform::DDX_Check(dx, AddCoefficients, addCoefficients);
    DDX_Identifier(dx, Name, transformName);
    DDX_DottedIdentifier(dx, Response, responseText);
    DDX_DottedIdentifierDigitFirst(dx, Source, sourceText);
    if (dx.IsSaving())
        transformKind = IsFormChecked(*this, InitialState) ? tkInitialState
                        : IsFormChecked(*this, FromSource) ? tkFromSource
                                                           : -1;
    else if (transformKind >= 0)
        SelectTransformKind(transformKind == tkInitialState ? InitialState : FromSource);
    // Loading ends here, and so does saving before the sheet is initialised; the checks need
    // filled fields.
    if (!dx.IsSaving() || !GetSheet() || !GetSheet()->IsInitialised())
        return;
    // With the initial state chosen, Source is disabled, and the check is told so.
    const TransformCheck check = m_list.CheckFields(transformName, responseText, IsControlUsable(dx, Response),
                                                    sourceText, IsControlUsable(dx, Source));
    if (check.messageId != 0)
        ShowTransformCheckFailure(dx, check);
    for (const std::size_t i : m_list.IncompleteTransforms()) {
        // Selecting the row brings the incomplete record into the fields, and the nested exchange
        // reads and checks them, so the message and the focus concern a visible transform. If only
        // record 2 is incomplete, row 2 is selected and checked. The flag limits this to one
        // level, as the nested run reaches this loop too. Afterwards transformName and the other
        // exchanged members hold the values of the row checked last.
        SelectRow(i);
        if (!m_nestedCheck) {
            CFlagScope nested(m_nestedCheck);
            DoDataExchange(dx);
        }
    }
}

}  // namespace vexdesk
