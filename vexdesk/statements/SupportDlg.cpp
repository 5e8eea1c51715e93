/*
 * Runs the dialogs and pages that compose one statement of the modelling language and put it into
 * a model text. On Insert the fields are read, the statement is parsed in its place in the text,
 * and a name the parse doesn't know can be declared on the spot, either by a direct text edit or
 * by a nested statement dialog from the kind-to-factory table. Each nested helper is linked to its
 * parent, so an edit made deep in the chain also moves the parents' insertion offsets. The owner
 * may be deleted while a modal dialog runs, so QPointer guards are tested before members are used
 * again.
 */
#include "vexdesk/statements/SupportDlg.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QToolBar>

#include <cstdio>
#include <map>

#include "language/MessageTable.h"
#include "utils/MessageSink.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"
#include "vexdesk/statements/FieldChecks.h"
#include "vexdesk/statements/StatementCheck.h"
#include "vexdesk/statements/StatementStrings.h"
#include "vexdesk/text/StatementText.h"
#include "vexdesk/ui/InPlaceEdit.h"
#include "vexdesk/ui/MyBitmapButton.h"

namespace vexdesk {

namespace {

// The order is tied to the command numbers: entry i belongs to command FirstPrefixCommand + i. So
// 6169 types "f", 6175 (entry 6) types "ME" and 6178 types "pi". Reordering the list changes what
// existing commands type.
const char* const kPrefixes[PrefixCount] = {"f", "p", "n", "u", "m", "k", "ME", "G", "T", "pi"};

// All statement dialogs share one remembered position.
const char* const kPositionKey = "Software\\QOR\\vexdesk\\Layout\\Dialogs\\System";

// A function-local static is built on the first call, so a dialog may register itself during
// static initialisation in another source file without depending on the order of that
// initialisation.
std::map<int, StatementDialogFactory>& DialogTable()
{
    static std::map<int, StatementDialogFactory> table;
    return table;
}

// The selection of the edit, or the caret when nothing is selected.
void Selection(const QLineEdit& edit, int& start, int& end)
{
    if (edit.hasSelectedText()) {
        start = edit.selectionStart();
        // end is exclusive: one character selected at position 2 gives start 2 and end 3, so
        // left(start) and mid(end) cut out just the selection. Without a selection both are the
        // caret position and nothing is removed.
        end = start + static_cast<int>(edit.selectedText().size());
    } else {
        start = end = edit.cursorPosition();
    }
}

// head + inserted + tail into the edit, the caret caretBack characters before
// the end of the inserted text; a tree list's cell editor commits it.
void PutText(QLineEdit& edit, const QString& head, const QString& inserted, const QString& tail, int caretBack)
{
    edit.setText(head + inserted + tail);
    if (auto* cell = qobject_cast<CTreeListEdit*>(&edit))
        cell->Commit();
    // With head "2*", inserted "sin()" and caretBack 1 the caret lands at 2 + 5 - 1 = 6, between
    // the parentheses. It is set after setText, which moves the caret itself.
    edit.setCursorPosition(static_cast<int>(head.size() + inserted.size()) - caretBack);
    edit.setFocus(Qt::OtherFocusReason);
}

// The choice of an Unknown Identifier or Unknown Function dialog; -1 for
// Cancel. The dialog lives on the heap and is gone before the choice is
// acted on: closing the window under it deletes the owner's children.
template <class Dialog>
int AskChoice(const std::string& message, QWidget* owner)
{
    const QPointer<Dialog> dialog(new Dialog(message, owner));
    const int result = dialog->DoModal();
    // A null pointer means that the dialog was deleted together with its owner while it ran. That
    // counts as Cancel, and the caller must not touch the owner afterwards.
    if (!dialog)
        return -1;
    // The choice is read out before the delete below, as it lives in the dialog.
    const int choice = result == platform::IDOK ? dialog->Choice() : -1;
    delete dialog.data();
    return choice;
}

}  // namespace

std::string UnitPrefixText(int command)
{
    const int index = command - FirstPrefixCommand;
    // Command 6169 gives index 0 and "f"; 6179 gives index 10, which is outside the table, and so
    // an empty string.
    return index >= 0 && index < PrefixCount ? kPrefixes[index] : std::string();
}

void RegisterStatementDialog(int kind, StatementDialogFactory factory)
{
    // Registering a kind a second time replaces its factory. An empty factory erases the entry
    // instead of being stored, so CreateStatementDialog can call what it finds without testing it
    // first.
    if (factory)
        DialogTable()[kind] = std::move(factory);
    else
        DialogTable().erase(kind);
}

bool HasStatementDialog(int kind)
{
    return DialogTable().count(kind) != 0;
}

std::unique_ptr<CSupportDlg> CreateStatementDialog(QWidget* parent, int kind, int subKind)
{
    const auto found = DialogTable().find(kind);
    return found == DialogTable().end() ? nullptr : found->second(parent, subKind);
}

// Positions are relative to y: with y = 40 the group starts at 40, the preview at 52, the prefix
// bar and "Expression..." at 76 and the buttons at 96. The prefix bar is just a placeholder here,
// which Initialize swaps for a toolbar. Insert has its own id rather than IDOK, so
// CSupportDlg::OnButton has to map it to OnOK.
std::vector<platform::DialogItem> StatementDialogItems(int y)
{
    using platform::ControlKind;
    return {
        {stmtid::StatementGroup, ControlKind::GroupBox, "Statement", 5, y, 300, 30, true},
        {stmtid::Preview, ControlKind::Label, "", 10, y + 12, 290, 12, false},
        {stmtid::PrefixBar, ControlKind::Placeholder, "", 5, y + 36, 200, 14, true},
        {stmtid::Expression, ControlKind::Button, "&Expression...", 210, y + 36, 95, 14, true},
        {stmtid::Insert, ControlKind::DefaultButton, "Insert", 5, y + 56, 60, 14, true},
        {platform::IDCANCEL, ControlKind::Button, "Cancel", 70, y + 56, 60, 14, false},
        {platform::IDHELP, ControlKind::Button, "Help", 135, y + 56, 60, 14, false},
    };
}

// --- helper --------------------------------------------------------------------

CSupportDlgHelper::CSupportDlgHelper(IStatementOwner& owner) : m_owner(owner) {}

CSupportDlgHelper::~CSupportDlgHelper() = default;

void CSupportDlgHelper::SetContext(const StatementContext& context)
{
    // The context is held by value, so the offsets that EditDocument moves are this helper's own
    // copy. That is why EditDocument has to walk the parent chain.
    m_context = context;
}

// Gives the target a snapshot. The two contexts are independent afterwards: an offset moved in one
// doesn't move in the other unless the helpers are also linked through m_parent.
void CSupportDlgHelper::CopyContext(CSupportDlgHelper& target) const
{
    target.m_context = m_context;
}

// Runs after the base class has initialised the dialog, because it looks controls up by id and
// replaces one of them.
void CSupportDlgHelper::Initialize()
{
    RegisterStatementStrings();
    platform::CDialogForm& form = m_owner.OwnerForm();
    // A template without the placeholder gets no prefix bar, and m_prefixBar stays null.
    if (form.GetDlgItem(stmtid::PrefixBar)) {
        auto* bar = new QToolBar(m_owner.OwnerWidget());
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->setMovable(false);
        bar->setFloatable(false);
        for (int i = 0; i < PrefixCount; ++i) {
            const int command = FirstPrefixCommand + i;
            QAction* action = bar->addAction(QString::fromUtf8(kPrefixes[i]));
            action->setData(command);
            action->setToolTip(QString::fromStdString(utils::LoadStringResource(static_cast<unsigned>(command))));
            // The bar is the connection's context object, so Qt drops the connection when the bar
            // is destroyed. command is captured by value because it changes with each turn of the
            // loop.
            QObject::connect(action, &QAction::triggered, bar, [this, command] { InsertUnitPrefix(command); });
        }
        ui::InsertToolbarSeparator(bar, PrefixCount - 1);
        // All ten buttons show; the bar does not fold into its extension menu.
        bar->setMinimumWidth(bar->sizeHint().width());
        form.ReplacePlaceholder(stmtid::PrefixBar, bar);
        m_prefixBar = bar;
    }
    // In a nested dialog Adopt has already set the shared window, which still writes into the
    // parent. From here on it writes into this dialog.
    if (m_expression)
        GiveExpressionWindowBack();

    QWidget* window = m_owner.OwnerWidget();
    // A page embedded in another widget is not a window and has no screen position of its own to
    // restore.
    if (window->isWindow()) {
        int x = 0;
        int y = 0;
        const std::string stored = utils::ReadRegistryString(kPositionKey, "position", "");
        // "[120,80]" yields both numbers and moves the window to 120, 80 with its size kept. A
        // missing or malformed value yields fewer than two, and the window stays where it is.
        if (std::sscanf(stored.c_str(), "[%d,%d]", &x, &y) == 2)
            window->setGeometry(QRect(QPoint(x, y), window->size()));
    }
    // A new helper starts with false. The flag becomes true in OnOK, so this matters when the same
    // dialog object is initialised again after an accepted run.
    if (m_expressionWasVisible)
        ShowExpressionDialog();
    if (QWidget* expression = form.GetDlgItem(stmtid::Expression))
        expression->setEnabled(m_context.currentSystem != nullptr);
}

void CSupportDlgHelper::SaveLayout()
{
    QWidget* window = m_owner.OwnerWidget();
    if (!window->isWindow())
        return;
    // The client area's place, restored as such: a window manager may frame a
    // window moved before it shows around that point, so a frame place would
    // creep by a title bar each time the dialog opens.
    const QPoint at = window->geometry().topLeft();
    // The format has to match the sscanf pattern in Initialize, or the position is not restored.
    utils::WriteRegistryString(kPositionKey, "position",
                               "[" + std::to_string(at.x()) + "," + std::to_string(at.y()) + "]");
}

// The order matters: fields first, then the check, then position and visibility, and
// AcceptStatement last, because that ends the dialog.
bool CSupportDlgHelper::OnOK()
{
    if (!m_owner.OwnerForm().UpdateData(true))
        return false;
    // False can also mean that the owner, and this helper with it, was deleted while a question or
    // nested dialog ran. So nothing may be touched between a failed check and the return.
    if (!CheckStatement(false))
        return false;
    SaveLayout();
    // Read before AcceptStatement, while the dialog and its expression window are still showing.
    m_expressionWasVisible = m_expression && m_expression->isVisible();
    m_owner.AcceptStatement();
    return true;
}

// Returns true when the statement may be inserted as it stands. It returns false after a
// successful declaration too: the dialog stays open, and the next Insert checks the statement
// again against the changed document.
bool CSupportDlgHelper::CheckStatement(bool ignorePrecedence)
{
    if (!m_owner.OwnerForm().UpdateData(true))
        return false;
    // Without a current system there is nothing to check names against, so the statement is
    // accepted without a parse.
    if (!m_context.currentSystem)
        return true;

    StatementCheckInput input;
    input.statement = m_owner.GetStatementText();
    // The context's own text goes before the document's. Text and offset must come from the same
    // source, since the offset counts characters in that text.
    if (!m_context.text.empty()) {
        input.base = m_context.text;
        input.offset = m_context.textOffset;
    } else {
        input.base = m_context.document ? m_context.document->GetText() : std::string();
        input.offset = m_context.documentOffset;
    }
    input.replaceEnd = m_context.replaceEnd;
    input.asSubmodel = m_context.document && m_context.document->IsSubmodel();
    input.fileName = m_context.document ? m_context.document->GetPathName() : std::string();
    input.ignorePrecedence = ignorePrecedence;
    // The sets are passed by address, so the check sees the names declared from this dialog so far
    // without a copy.
    input.declaredIdentifiers = &m_declaredIdentifiers;
    input.definedFunctions = &m_definedFunctions;
    const BlockingMessage blocking = FindBlockingMessage(input);
    if (!blocking.found)
        return true;

    const bool qualified = blocking.text.find('.') != std::string::npos;
    const bool identifier = blocking.code == msg::IdentifierNotDefined && !qualified;
    // Until a function dialog is registered, functions are not defined here.
    const bool function = blocking.code == msg::FunctionNotDefined && !qualified &&
                          static_cast<bool>(DialogTable().count(StatementKind::Function));
    // A nested statement is inserted at documentOffset, and -1 means that no such place is known.
    // The name is then reported instead of offered for declaration.
    if ((identifier || function) && m_context.documentOffset == -1) {
        std::string text = utils::LoadStringResource(ids::CannotDeclareInCorruptText);
        utils::FormatPlaceholder(text, blocking.text);
        utils::ShowMessage(text, utils::MessageStyle::Ok, 1);
        return false;
    }
    if (identifier) {
        // -1 covers Cancel as well as an owner deleted under the question, so nothing but the
        // return may follow it.
        const int choice = AskChoice<CUnknownIdentifierDlg>(blocking.text, m_owner.OwnerWidget());
        if (choice >= 0)
            DeclareIdentifier(choice, blocking.name);
        return false;
    }
    if (function) {
        const int choice = AskChoice<CUnknownFunctionDlg>(blocking.text, m_owner.OwnerWidget());
        if (choice >= 0)
            DefineFunction(choice, blocking.name);
        return false;
    }
    utils::ShowMessage(blocking.text, utils::MessageStyle::Ok, 0);
    return false;
}

// Changes the document and then the stored offsets. If the document refuses the edit, false is
// returned and no offset moves.
bool CSupportDlgHelper::EditDocument(int from, int to, const std::string& text)
{
    if (!m_context.document || !m_context.document->ReplaceRange(from, to, text))
        return false;
    // Replacing 10..14 by ten characters gives 10 - (14 - 10) = 6; a replacement shorter than the
    // span gives a negative growth.
    const int growth = static_cast<int>(text.size()) - (to - from);
    // The statement of every open dialog still goes behind the declarations
    // made for it; a replaced span moves with its start.
    for (CSupportDlgHelper* helper = this; helper; helper = helper->m_parent) {
        StatementContext& context = helper->m_context;
        // An edit behind the insertion point doesn't shift it, while one exactly at it does: 20
        // characters inserted at 100 move the offset to 120, so later insertions follow in order.
        // A negative offset means no insertion point and is left alone.
        if (context.documentOffset < 0 || from > context.documentOffset)
            continue;
        context.documentOffset += growth;
        if (context.replaceEnd >= 0)
            context.replaceEnd += growth;
    }
    return true;
}

// Choice 0 adds the name to the SYSVAR declaration; another choice opens the equation dialog with
// the name filled in. Either way the name is also recorded in the system in memory, after the text
// has been changed.
void CSupportDlgHelper::DeclareIdentifier(int choice, const std::string& name)
{
    if (!m_context.document || !m_context.currentSystem)
        return;
    CSystemInfo& system = *m_context.currentSystem;
    if (choice == 0) {
        // An existing SYSVAR statement gets the name before its ";", so that
        // its comments and line breaks stay as the user wrote them.
        TextEdit edit;
        // The name is recorded below only when the document has taken the edit, so that text and
        // system stay in step.
        if (!SysvarDeclaration(system, m_context.document->GetText(), name, edit) ||
            !EditDocument(edit.from, edit.to, edit.text))
            return;
        auto* node = new NodeRecord;
        node->name = name;
        system.nodes.push_back(node);
    } else {
        bool gone = false;
        const bool inserted = RunNested(StatementKind::Equation, 1, name, gone);
        // gone means that this helper may no longer exist, so the return has to come before any
        // member is used.
        if (gone)
            return;
        // Done after Cancel too, because the nested dialog's Initialize had pointed the shared
        // window at itself.
        GiveExpressionWindowBack();
        if (!inserted) {
            // RunNested returns false for Cancel as well as for a kind without a dialog. Just the
            // latter needs a message; after Cancel the user knows why nothing happened.
            if (!DialogTable().count(StatementKind::Equation)) {
                std::string text = GetMessageTemplate(msg::IdentifierNotDefined);
                utils::FormatPlaceholder(text, name);
                utils::ShowMessage(text);
            }
            return;
        }
        auto* definition = new ParameterItem;
        definition->name = name;
        system.definitions.push_back(definition);
    }
    m_declaredIdentifiers.insert(name);
    m_context.document->SetModified();
}

// Works like the equation branch of DeclareIdentifier, with the choice picking the function code.
// No message is needed for a missing dialog, as CheckStatement offers this choice just when a
// Function dialog is registered.
void CSupportDlgHelper::DefineFunction(int choice, const std::string& name)
{
    if (!m_context.document || !m_context.currentSystem)
        return;
    bool gone = false;
    const bool inserted =
        RunNested(StatementKind::Function, choice == 0 ? PolyFunctionCode : RootFunctionCode, name, gone);
    if (gone)
        return;
    GiveExpressionWindowBack();
    if (!inserted)
        return;
    auto* definition = new ParameterItem;
    definition->name = name;
    m_context.currentSystem->definitions.push_back(definition);
    m_definedFunctions.insert(name);
    m_context.document->SetModified();
}

void CSupportDlgHelper::Adopt(CSupportDlgHelper& nested)
{
    nested.m_expression = m_expression;
    // The root is the outermost dialog of the chain: if A opens B and B opens C, then C has root A
    // and parent B. ShowExpressionDialog uses the root as the expression window's owner,
    // EditDocument follows the parents.
    nested.m_root = m_root ? m_root : this;
    nested.m_parent = this;
}

bool CSupportDlgHelper::RunNested(int kind, int subKind, const std::string& name, bool& gone)
{
    std::unique_ptr<CSupportDlg> dialog = CreateStatementDialog(m_owner.OwnerWidget(), kind, subKind);
    if (!dialog)
        return false;
    dialog->SetPresetName(name);
    // Just these four members are passed on. The text, its offset and the replaced span belong to
    // the outer statement; the nested one is a plain insertion into the document.
    StatementContext context;
    context.document = m_context.document;
    context.modelInfo = m_context.modelInfo;
    context.currentSystem = m_context.currentSystem;
    context.documentOffset = m_context.documentOffset;
    dialog->SetContext(context);
    // Must come before DoModal, because the nested Initialize redirects the shared expression
    // window, and declarations made in there need the parent link.
    Adopt(dialog->Helper());
    // Closing the window under the dialogs deletes the owner, and with it
    // the nested dialog, while the nested one runs: then nothing here may
    // be touched again.
    const QPointer<QWidget> ownerAlive(m_owner.OwnerWidget());
    const QPointer<CSupportDlg> dialogAlive(dialog.get());
    const int result = dialog->DoModal();
    if (!dialogAlive || !ownerAlive) {
        gone = true;
        // The dialog was already deleted as a child of its parent widget, so the unique_ptr must
        // let go of it or it would be deleted twice.
        if (!dialogAlive)
            (void)dialog.release();
        return false;
    }
    if (result != platform::IDOK)
        return false;

    // Declarations made inside the nested dialog have moved this offset on.
    const int offset = m_context.documentOffset;
    // Fetched after the nested run, because declarations made in there have changed the text and
    // would make an earlier copy disagree with the offset.
    const std::string text = m_context.document->GetText();
    const int column = ColumnAt(text, offset);
    std::string statement = dialog->GetStatementText();
    // True when the insertion point is at the start of a line that has text on it. The statement
    // then needs its own line break, or that text would be joined to its end. On an empty line or
    // at the end of the text no break is added.
    const bool lineStart = column == 0 && offset < static_cast<int>(text.size()) &&
                           text[static_cast<std::size_t>(offset)] != '\r' &&
                           text[static_cast<std::size_t>(offset)] != '\n';
    if (lineStart)
        statement += "\r\n";
    // from equals to, so nothing is replaced. EditDocument also moves documentOffset behind the
    // new statement.
    return EditDocument(offset, offset, WrapStatementText(statement, column));
}

// Points the shared window back at this dialog, with the current offset, which may have moved
// while a nested dialog ran.
void CSupportDlgHelper::GiveExpressionWindowBack()
{
    if (!m_expression)
        return;
    m_expression->SetSystemInfo(m_context.currentSystem, m_context.documentOffset);
    m_expression->SetTargetWindow(m_owner.OwnerWidget());
}

void CSupportDlgHelper::ShowExpressionDialog()
{
    QWidget* owner = m_owner.OwnerWidget();
    if (!m_expression) {
        // The window belongs to the outermost dialog, so closing a nested one doesn't destroy it
        // as a child.
        QWidget* holder = m_root ? m_root->m_owner.OwnerWidget() : owner;
        auto* window = new CExpressionDlg(holder->window());
        QPointer<CExpressionDlg> guard(window);
        // Two owners can end this window: its Qt parent and the last shared_ptr. If the parent is
        // first, guard is null and the deleter does nothing; otherwise deleteLater removes the
        // window once control is back in the event loop.
        m_expression = std::shared_ptr<CExpressionDlg>(window, [guard](CExpressionDlg*) {
            if (guard)
                guard->deleteLater();
        });
        // UndoExpressionInsert is empty in both statement bases, so the button would have no
        // effect.
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == "&Undo")
                button->setEnabled(false);
        m_expression->SetSystemInfo(m_context.currentSystem, m_context.textOffset != -1 ? m_context.textOffset
                                                                                         : m_context.documentOffset);
        m_expression->SetTargetWindow(owner);
    }

    // The expression window goes right below the owner; when the screen is
    // too short, the dialog moves up as far as the screen's top allows.
    QWidget* top = owner->window();
    const QScreen* screen = top->screen() ? top->screen() : QGuiApplication::primaryScreen();
    // Without a screen a square of 16384 pixels stands in, large enough that the dialog is
    // normally not moved.
    const QRect desktop = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 14, 1 << 14);
    const QRect ownerRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    const int height = m_expression->frameGeometry().height();
    int shift = 0;
    // Example: owner bottom 700, expression height 400, desktop bottom 1000 give a shift of 1000 -
    // 1100 = -100. If the dialog's frame top is at 60 and the desktop's at 0, the test below
    // limits the shift to -60, and the expression window goes to 700 + 1 - 60 = 641.
    if (ownerRect.bottom() + height > desktop.bottom())
        shift = desktop.bottom() - (ownerRect.bottom() + height);
    if (top->frameGeometry().top() + shift < desktop.top())
        shift = desktop.top() - top->frameGeometry().top();
    top->move(top->pos() + QPoint(0, shift));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. The shift is added
    // because ownerRect was taken before the dialog moved.
    m_expression->move(ownerRect.left(), ownerRect.bottom() + 1 + shift);
    m_expression->show();
}

void CSupportDlgHelper::InsertUnitPrefix(int command)
{
    QLineEdit* edit = m_owner.GetValueEdit();
    if (!edit)
        return;
    int start = 0;
    int end = 0;
    Selection(*edit, start, end);
    const QString text = edit->text();
    const QString head = text.left(start);
    // Looks at the one character before the selection or caret: behind "4.7" the command for "k"
    // gives "4.7k", while an empty field or a letter leads to the message below and leaves the
    // text unchanged.
    if (!head.isEmpty() && (head.back().isDigit() || head.back() == '.')) {
        PutText(*edit, head, QString::fromStdString(UnitPrefixText(command)), text.mid(end), 0);
        return;
    }
    edit->setFocus(Qt::OtherFocusReason);
    RegisterStatementStrings();
    utils::ShowMessageById(ids::PrefixNeedsNumber);
}

// Replaces the selection, or inserts at the caret, with no condition on the text before it. back
// is the caret's distance from the end of the inserted text.
void CSupportDlgHelper::InsertText(const std::string& inserted, int back)
{
    QLineEdit* edit = m_owner.GetValueEdit();
    if (!edit)
        return;
    int start = 0;
    int end = 0;
    Selection(*edit, start, end);
    const QString text = edit->text();
    PutText(*edit, text.left(start), QString::fromStdString(inserted), text.mid(end), back);
}

// --- dialog and page -------------------------------------------------------------

namespace {

// Searches depth first for the box layout that holds the widget directly. Layout items that are
// not layouts give a null layout(), which the first test turns into "not found". Layouts set on
// child widgets are not entered.
QBoxLayout* BoxHolding(QLayout* layout, QWidget* widget)
{
    if (!layout)
        return nullptr;
    if (auto* box = qobject_cast<QBoxLayout*>(layout); box && box->indexOf(widget) >= 0)
        return box;
    for (int i = 0; i < layout->count(); ++i)
        if (QBoxLayout* found = BoxHolding(layout->itemAt(i)->layout(), widget))
            return found;
    return nullptr;
}

}  // namespace

CSupportDlg::CSupportDlg(platform::DialogTemplate dialogTemplate, QWidget* parent)
    : CCSDialog(std::move(dialogTemplate), parent), m_helper(*this)
{
    // Insert stands with Cancel and Help.
    QWidget* insert = GetDlgItem(stmtid::Insert);
    QWidget* cancel = GetDlgItem(platform::IDCANCEL);
    QBoxLayout* row = cancel ? BoxHolding(layout(), cancel) : nullptr;
    // Skipped when a control is missing or Insert is already in the row. Otherwise Insert leaves
    // its old layout before it joins the new one, just left of Cancel.
    if (insert && row && !BoxHolding(row, insert)) {
        if (QBoxLayout* from = BoxHolding(layout(), insert))
            from->removeWidget(insert);
        row->insertWidget(row->indexOf(cancel), insert);
    }
}

void CSupportDlg::SetContext(const StatementContext& context)
{
    m_helper.SetContext(context);
}

QLineEdit* CSupportDlg::GetValueEdit()
{
    // Null when the control is missing or is not a line edit; the helper's insert methods then do
    // nothing.
    return qobject_cast<QLineEdit*>(GetDlgItem(stmtid::ValueEdit));
}

void CSupportDlg::DoDataExchange(platform::CDataExchange&)
{
    // Set again at each exchange, so a derived class that calls this first validates its fields
    // against the context's present system.
    SetValidationContext(m_helper.Context().currentSystem, true);
}

bool CSupportDlg::OnInitDialog()
{
    // The base goes first, since the helper works on the dialog's controls.
    CCSDialog::OnInitDialog();
    m_helper.Initialize();
    return true;
}

void CSupportDlg::OnOK()
{
    // The base OnOK is not called here: the helper closes the dialog through AcceptStatement once
    // the check has passed, and leaves it open otherwise.
    m_helper.OnOK();
}

void CSupportDlg::OnCancel()
{
    m_helper.SaveLayout();
    CCSDialog::OnCancel();
}

void CSupportDlg::showEvent(QShowEvent* event)
{
    // The first show runs OnInitDialog, which composes the statement.
    const bool first = !m_shown;
    // Set before the base call, so a further show event during initialisation would not count as
    // the first. Later shows leave the opening statement as it was.
    m_shown = true;
    CCSDialog::showEvent(event);
    if (first)
        m_openingStatement = m_statement;
}

void CSupportDlg::closeEvent(QCloseEvent* event)
{
    m_helper.SaveLayout();
    CCSDialog::closeEvent(event);
}

void CSupportDlg::OnButton(int id)
{
    if (id == stmtid::Insert)
        OnOK();
    else if (id == stmtid::Expression)
        m_helper.ShowExpressionDialog();
    else
        CCSDialog::OnButton(id);
}

void CSupportDlg::InsertExpressionText(const std::string& text, int moveBack)
{
    m_helper.InsertText(text, moveBack);
}

void CSupportDlg::SetStatementText(const std::string& text)
{
    // This copy is what the check and GetStatementText use. The preview is display only, so a
    // template without it still works.
    m_statement = text;
    if (auto* preview = qobject_cast<QLabel*>(GetDlgItem(stmtid::Preview)))
        preview->setText(QString::fromStdString(text));
}

// Unlike CSupportDlg, a page neither moves nor handles an Insert button, and its AcceptStatement
// is empty: a successful OnOK of the helper returns true without closing anything.
CSupportPage::CSupportPage(platform::DialogTemplate dialogTemplate, QWidget* parent)
    : CCSPropertyPage(std::move(dialogTemplate), parent), m_helper(*this)
{
}

QLineEdit* CSupportPage::GetValueEdit()
{
    return qobject_cast<QLineEdit*>(GetDlgItem(stmtid::ValueEdit));
}

void CSupportPage::DoDataExchange(platform::CDataExchange&)
{
    SetValidationContext(m_helper.Context().currentSystem, true);
}

bool CSupportPage::OnInitDialog()
{
    CCSPropertyPage::OnInitDialog();
    m_helper.Initialize();
    return true;
}

void CSupportPage::InsertExpressionText(const std::string& text, int moveBack)
{
    m_helper.InsertText(text, moveBack);
}

void CSupportPage::SetStatementText(const std::string& text)
{
    m_statement = text;
    if (auto* preview = qobject_cast<QLabel*>(GetDlgItem(stmtid::Preview)))
        preview->setText(QString::fromStdString(text));
}

CPartPropsDlg::CPartPropsDlg(int partIndex, platform::DialogTemplate dialogTemplate, QWidget* parent)
    : CSupportDlg(std::move(dialogTemplate), parent), m_partIndex(partIndex)
{
}

// --- unknown names ------------------------------------------------------------------

namespace {

// The ids of the two radio buttons must stay consecutive, because CUnknownNameDlg reaches them as
// FirstChoice + 0 and FirstChoice + 1.
platform::DialogTemplate UnknownNameTemplate(int id, const char* caption, const char* first, const char* second)
{
    using platform::ControlKind;
    return {id,
            caption,
            {
                {stmtid::MessageText, ControlKind::Label, "", 5, 5, 200, 20, false},
                {stmtid::FirstChoice, ControlKind::RadioButton, first, 5, 30, 200, 20, true},
                {stmtid::SecondChoice, ControlKind::RadioButton, second, 5, 52, 200, 20, false},
                {platform::IDOK, ControlKind::DefaultButton, "OK", 5, 80, 50, 14, true},
                {platform::IDCANCEL, ControlKind::Button, "Cancel", 60, 80, 50, 14, false},
                {platform::IDHELP, ControlKind::Button, "Help", 115, 80, 50, 14, false},
            }};
}

// A double click on a choice chooses it and ends the dialog with OK.
class CChoiceDoubleClick : public QObject {
public:
    // Being a child of the dialog, the filter is deleted with it, so the reference to the dialog
    // doesn't outlive it in normal use.
    CChoiceDoubleClick(CUnknownNameDlg& dialog, int choice) : QObject(&dialog), m_dialog(dialog), m_choice(choice) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // The button is checked as well as the choice set, because a saving data exchange
            // reads the choice back from the buttons and would overwrite m_choice.
            if (auto* button = qobject_cast<QRadioButton*>(watched))
                button->setChecked(true);
            m_dialog.SetChoice(m_choice);
            m_dialog.OnOK();
            // True ends the handling here, so the double click doesn't reach the button after the
            // dialog has been told to finish.
            return true;
        }
        return false;
    }

private:
    CUnknownNameDlg& m_dialog;
    int m_choice;
};

}  // namespace

CUnknownNameDlg::CUnknownNameDlg(platform::DialogTemplate dialogTemplate, const std::string& message, QWidget* parent)
    : CCSDialog(std::move(dialogTemplate), parent), m_message(message)
{
    for (int choice = 0; choice < 2; ++choice)
        if (QWidget* button = GetDlgItem(stmtid::FirstChoice + choice))
            button->installEventFilter(new CChoiceDoubleClick(*this, choice));
}

void CUnknownNameDlg::DoDataExchange(platform::CDataExchange& dx)
{
    auto* first = qobject_cast<QRadioButton*>(GetDlgItem(stmtid::FirstChoice));
    auto* second = qobject_cast<QRadioButton*>(GetDlgItem(stmtid::SecondChoice));
    if (!first || !second)
        return;
    if (dx.IsSaving())
        m_choice = second->isChecked() ? 1 : 0;
    else
        (m_choice == 1 ? second : first)->setChecked(true);
}

bool CUnknownNameDlg::OnInitDialog()
{
    if (auto* text = qobject_cast<QLabel*>(GetDlgItem(stmtid::MessageText)))
        text->setText(QString::fromStdString(m_message));
    return CCSDialog::OnInitDialog();
}

// The order of the two texts carries meaning: the first is choice 0, for which DeclareIdentifier
// edits the SYSVAR statement, and the second is choice 1, which opens the equation dialog.
CUnknownIdentifierDlg::CUnknownIdentifierDlg(const std::string& message, QWidget* parent)
    : CUnknownNameDlg(UnknownNameTemplate(TemplateId, "Unknown Identifier",
                                          "It is a solved variable\n - click OK to declare it",
                                          "It is some other variable\n - specify it by explicit equation"),
                      message, parent)
{
}

// Here choice 0 makes DefineFunction pass PolyFunctionCode to the nested dialog and choice 1
// RootFunctionCode, so the texts must not be swapped.
CUnknownFunctionDlg::CUnknownFunctionDlg(const std::string& message, QWidget* parent)
    : CUnknownNameDlg(UnknownNameTemplate(TemplateId, "Unknown Function", "Given by coeffitients", "Given by roots"),
                      message, parent)
{
}

}  // namespace vexdesk
