/*
 * Carries out the statement commands of a text view. A command is mapped to a dialog kind, a place
 * is found from the parse result, a modal dialog composes the statement, and the text is written
 * as one undo group. Editing first goes from the caret to a parse record and from there to filled
 * dialog fields. Positions are byte offsets into the parser's text, where a line end counts two
 * bytes. The parse result stays referenced while a statement dialog runs, since its context points
 * into it, and offsets are read again afterwards because the dialog may have changed the text.
 */
#include "vexdesk/statements/StatementCommands.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "language/Vocabulary.h"
#include "utils/MessageSink.h"
#include "vexdesk/statements/FunctionDialog.h"
#include "vexdesk/statements/InputDocStatements.h"
#include "vexdesk/statements/InsertModuleDlg.h"
#include "vexdesk/statements/StatementCheck.h"
#include "vexdesk/statements/StatementDialogs.h"
#include "vexdesk/statements/StatementPlacement.h"
#include "vexdesk/statements/StatementStrings.h"
#include "vexdesk/statements/SystemParametersDlg.h"
#include "platform/editkit/CrystalTextBuffer.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/InputView.h"
#include "vexdesk/text/StatementText.h"

namespace vexdesk {

namespace {

inline constexpr unsigned SyntaxErrorsDetected = 3177;

// Releases a parse result's reference at the end of a scope.
struct ReleaseInfo {
    CSystemInfo* info;
    ~ReleaseInfo()
    {
        if (info)
            info->Release();
    }
};

// Callers pass as absent the value that the composers leave out: a missing denominator becomes "1"
// and ComposeBlock then writes no "/", a missing second terminal becomes "0" and ComposeElement
// writes no "-".
std::string NameOf(const CSystemInfo& system, const PositionedRef& ref, const std::string& absent = {})
{
    return ref.ref.HasKind() ? system.GetSymbolName(ref.ref, false, absent) : absent;
}

int CaretOffset(CInputView& view)
{
    return static_cast<int>(view.GetTextBuffer()->PositionToOffset(view.GetCursorPos()));
}

// Replaces [from, to) of the view's buffer by the text as one undo group;
// the caret goes behind it.
void WriteStatement(CInputView& view, int from, int to, const std::string& text)
{
    // Both positions are computed before the buffer changes. The start stays valid after the
    // deletion because only text behind it is removed.
    editkit::CCrystalTextBuffer* buffer = view.GetTextBuffer();
    const editkit::TextPoint start = buffer->OffsetToPosition(from);
    editkit::TextPoint end = start;
    buffer->BeginUndoGroup(CInputView::InsertActionCode);
    if (to > from)
        buffer->DeleteText(start, buffer->OffsetToPosition(to), CInputView::InsertActionCode);
    // InsertText moves end behind the new text; the caret is set there, so the next insertion
    // continues after this statement.
    buffer->InsertText(start, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                       CInputView::InsertActionCode, &end);
    buffer->FlushUndoGroup();
    if (CInputDoc* document = view.GetInputDoc())
        document->SetModifiedFlag(true);
    view.SetCursorPos(end);
    view.GetEditor()->ensureCursorVisible();
}

// Runs the dialog; false unless it ended with IDOK while the view and the
// dialog still live (closing the window under a dialog deletes both).
bool RunDialog(std::unique_ptr<CSupportDlg>& dialog, CInputView& view)
{
    // Both guards must exist before DoModal, which lets other events run; a QPointer turns null
    // when its object is deleted.
    const QPointer<CSupportDlg> dialogAlive(dialog.get());
    const QPointer<CInputView> viewAlive(&view);
    const int result = dialog->DoModal();
    // The dialog is already destroyed here, so the unique_ptr has to let go of the pointer; its
    // destructor would otherwise delete the dialog a second time.
    if (!dialogAlive) {
        // Deleted with its parent.
        (void)dialog.release();
        return false;
    }
    // The order matters: viewAlive is tested before the view is touched, since the reference
    // dangles once the view is deleted. Document and buffer are asked for again because the
    // callers go on to write to them.
    return result == platform::IDOK && viewAlive && view.GetInputDoc() && view.GetTextBuffer();
}

}  // namespace

// A linear search through a fixed table. When it returns false, kind and subKind keep what the
// caller put in.
bool StatementCommandKind(int command, int& kind, int& subKind)
{
    struct Row {
        int command;
        int kind;
        int subKind;
    };
    // The sub-kind is passed on to the dialog's factory. The element, coupling, event, block and
    // equation factories ignore it; for functions it selects which function the dialog composes.
    static constexpr Row rows[] = {
        {textcmd::InsertEquation, StatementKind::Equation, 1},
        {textcmd::InsertElement, StatementKind::Element, 1},
        {textcmd::InsertCoupling, StatementKind::InductiveCoupling, 1},
        {textcmd::InsertEvent, StatementKind::Event, 1},
        {textcmd::InsertBlock, StatementKind::BasicBlock, 1},
        {textcmd::InsertSubmodel, StatementKind::Submodel, 1},
        {textcmd::InsertImpulseFunction, StatementKind::Function, 24},
        {textcmd::InsertTabularFunction, StatementKind::Function, 25},
        {textcmd::PolynomialByCoefficients, StatementKind::Function, PolyFunctionCode},
        {textcmd::PolynomialByRoots, StatementKind::Function, RootFunctionCode},
        {textcmd::InsertAlteredFunction, StatementKind::Function, 1},
    };
    for (const Row& row : rows)
        if (row.command == command) {
            kind = row.kind;
            subKind = row.subKind;
            return true;
        }
    return false;
}

// Answers by the kind of parse record and then by whether a dialog is registered for the matching
// statement kind. FindEditTarget and CreateEditDialog both ask here, so the enabled state of the
// command and the dialog it opens follow the same rule.
bool IsEditableItem(const ItemAt& item)
{
    if (!item.system)
        return false;
    switch (item.ref.kind) {
    case skInstance:
        return HasStatementDialog(StatementKind::Submodel);
    case skDefinition:
        return HasStatementDialog(StatementKind::Equation);
    // An equation with 0 on its left side is kept as a block record marked isEquation, so one
    // record kind leads to two dialogs.
    case skBlock: {
        const BlockRecord* block = item.system->GetBlock(item.ref);
        return block && HasStatementDialog(block->isEquation ? StatementKind::Equation : StatementKind::BasicBlock);
    }
    // Delays and sample-and-holds have record kinds of their own but are edited in the block
    // dialog, as types BX and BH.
    case skDelayBlock:
    case skSampleHold:
        return HasStatementDialog(StatementKind::BasicBlock);
    case skElement:
        return HasStatementDialog(StatementKind::Element);
    case skCoupling:
        return HasStatementDialog(StatementKind::InductiveCoupling);
    case skEvent:
        return HasStatementDialog(StatementKind::Event);
    case skUserFunction: {
        const FunctionRecord* function = item.system->GetFunction(item.ref);
        return function && IsEditableFunction(*function) && HasStatementDialog(StatementKind::Function);
    }
    default:
        // Functions and submodel uses come with their dialogs.
        return false;
    }
}

// Each constructor sets one of the two pointers, so without a string there is a buffer.
std::int64_t ParserText::Size() const
{
    return m_text ? static_cast<std::int64_t>(m_text->size()) : m_buffer->GetByteIndex().TextLength();
}

// Reads by way of a one-line cache, so neighbouring offsets on a line fetch it once. The cache is
// not refreshed when the buffer changes: a ParserText must not be used any further after an edit.
char ParserText::At(std::int64_t offset) const
{
    if (offset < 0 || offset >= Size())
        return 0;
    if (m_text)
        return (*m_text)[static_cast<std::size_t>(offset)];
    const editkit::CLineByteIndex& index = m_buffer->GetByteIndex();
    const int line = index.Locate(offset).line;
    if (line != m_line) {
        m_line = line;
        m_lineStart = index.LineStart(line);
        m_lineBytes = m_buffer->GetParserLine(line);
    }
    // The line end's second byte locates on the next line's start.
    const std::int64_t column = offset - m_lineStart;
    // For a two-byte line "R1" starting at 0, columns 0 and 1 give its bytes and column 2 gives
    // CR. Offset 3 locates on the next line, which starts at 4, so its column is -1 and the answer
    // is LF.
    const auto length = static_cast<std::int64_t>(m_lineBytes.size());
    if (column < 0 || column > length)
        return '\n';
    return column == length ? '\r' : m_lineBytes[static_cast<std::size_t>(column)];
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The cast is needed because isalnum is undefined for negative values, which bytes above 127 have
// where char is signed.
bool IsWordByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Whether "EVENT" (any case) starts at the offset.
bool IsEventKeyword(const ParserText& text, std::int64_t start)
{
    static constexpr char keyword[] = "EVENT";
    // At gives 0 beyond the text, so a keyword cut off by the end of the text fails the comparison
    // without a length check.
    for (int i = 0; i < 5; ++i)
        if (std::toupper(static_cast<unsigned char>(text.At(start + i))) != keyword[i])
            return false;
    return true;
}

// The "EVENT" keyword ending at end (blanks before end skipped); its start or -1.
int KeywordBefore(const ParserText& text, int end)
{
    // With "EVENT M1" and end at 6, where the name starts, the blank at 5 is skipped, end becomes
    // 5 and start 0.
    while (end > 0 && IsBlank(text.At(end - 1)))
        --end;
    const int start = end - 5;
    if (start < 0 || !IsEventKeyword(text, start))
        return -1;
    // A letter, digit or underscore in front means that the five letters are only the tail of a
    // longer word.
    if (start > 0 && IsWordByte(text.At(start - 1)))
        return -1;
    return start;
}

}  // namespace

// Looks for a record at the offset first and tries the event keyword only when there is none.
// Every failure returns a target whose start is -1, which is what the callers test.
EditTarget FindEditTarget(const CSystemInfo& info, const ParserText& text, int offset)
{
    EditTarget target;
    ItemAt item = info.FindItemAt(offset);
    const std::int64_t size = text.Size();
    // On the keyword of an event: the event behind it.
    if (item.ref.kind == skNone) {
        // Walks back to the start of the word, so the caret may stand anywhere in the keyword or
        // directly behind it. The clamp keeps a negative offset out of the walk.
        std::int64_t from = std::max(0, offset);
        while (from > 0 && std::isalpha(static_cast<unsigned char>(text.At(from - 1))))
            --from;
        if (from + 5 <= size && IsEventKeyword(text, from)) {
            std::int64_t name = from + 5;
            // The event's record begins at its name, so the second search is made at the first
            // byte that is not blank behind the keyword.
            while (name < size && IsBlank(text.At(name)))
                ++name;
            item = info.FindItemAt(static_cast<int>(name));
            // Whatever else stands behind the keyword is dropped; otherwise a neighbouring item
            // would be opened although the caret was not on it.
            if (item.ref.kind != skEvent)
                item = {};
        }
    }
    if (!IsEditableItem(item))
        return target;
    const TextPosition span = item.system->GetItemPosition(item.ref);
    if (!span.IsValid())
        return target;
    target.start = span.from;
    target.end = span.to;
    if (item.ref.kind == skEvent) {
        // In a list of events, a later one has a separator and not the keyword in front of it, so
        // this gives -1; an earlier one fails the test for the semicolon below.
        target.start = KeywordBefore(text, span.from);
        std::int64_t end = span.to;
        while (end < size && IsBlank(text.At(end)))
            ++end;
        // A fresh target is returned because the start and end of this one are already filled in.
        if (target.start < 0 || end >= size || text.At(end) != ';')
            return {};
        // The end is exclusive, so it lies one past the semicolon; ComposeEvent writes both the
        // keyword and the semicolon again.
        target.end = static_cast<int>(end) + 1;
    }
    target.item = item;
    return target;
}

// Copies the record into the fields that the matching composer reads, with references turned into
// names by NameOf. The caller still has to set the context before running the dialog, as the
// drop-down fields are built from it.
std::unique_ptr<CSupportDlg> CreateEditDialog(QWidget* parent, const ItemAt& item)
{
    if (!IsEditableItem(item))
        return nullptr;
    const CSystemInfo& system = *item.system;
    const SymbolRef& ref = item.ref;
    switch (ref.kind) {
    case skInstance: {
        const InstanceRecord* instance = system.GetSubmodelInstance(ref);
        if (!instance)
            return nullptr;
        auto dialog = std::make_unique<CInsertModuleDlg>(parent);
        dialog->SetEditData(EditDataOf(system, *instance));
        return dialog;
    }
    case skDefinition: {
        const ParameterItem* definition = system.GetVariableDefinition(ref);
        if (!definition)
            return nullptr;
        auto dialog = std::make_unique<CInsertEquationDlg>(parent);
        dialog->SetFields({false, definition->name, definition->value.text});
        return dialog;
    }
    case skBlock: {
        // The pointer needs no test of its own: IsEditableItem has already turned away an item
        // whose block record is null.
        const BlockRecord* block = system.GetBlock(ref);
        if (block->isEquation) {
            auto dialog = std::make_unique<CInsertEquationDlg>(parent);
            EquationFields fields;
            fields.implicit = true;
            fields.rightSide = block->expression.text;
            dialog->SetFields(fields);
            return dialog;
        }
        BlockFields fields;
        fields.type = block->type;
        fields.name = block->name;
        fields.output = NameOf(system, block->output);
        fields.input = NameOf(system, block->input);
        // The transfer block BT is described by gain, numerator, denominator and input, and
        // ComposeBlock does not read the parameter for it.
        if (block->type != btBT)
            fields.parameter = block->expression.text;
        fields.numerator = NameOf(system, block->numerator, "1");
        fields.denominator = NameOf(system, block->denominator, "1");
        // With no gain and no denominator, a numerator P and an input X, the fields hold "1", "P"
        // and "1", from which ComposeBlock writes " = P * X".
        fields.factor = block->gain.text.empty() ? "1" : block->gain.text;
        auto dialog = std::make_unique<CInsertBlockDlg>(parent);
        dialog->SetFields(fields);
        return dialog;
    }
    case skDelayBlock:
    case skSampleHold: {
        const bool delay = ref.kind == skDelayBlock;
        const TimedBlockRecord* block = delay ? system.GetAfterDefinition(ref) : system.GetPeriodDefinition(ref);
        if (!block)
            return nullptr;
        // Both record kinds carry two values. The first is the delay or the sample period, the
        // second the default or the shift; the latter two have no widget and travel in the fields
        // so that ComposeBlock can write them back.
        BlockFields fields;
        fields.type = delay ? btBX : btBH;
        fields.name = block->name;
        fields.output = NameOf(system, block->output);
        fields.input = NameOf(system, block->input);
        (delay ? fields.delay : fields.period) = block->firstValue.text;
        (delay ? fields.defaultText : fields.shiftText) = block->secondValue.text;
        auto dialog = std::make_unique<CInsertBlockDlg>(parent);
        dialog->SetFields(fields);
        return dialog;
    }
    case skElement: {
        const ElementRecord* element = system.GetElement(ref);
        if (!element)
            return nullptr;
        ElementFields fields;
        fields.type = element->type;
        fields.name = element->name;
        fields.inSeries = element->inSeries;
        // An element in series names another element and has no nodes of its own, so just one of
        // the two groups is filled.
        if (element->inSeries) {
            fields.seriesElement = NameOf(system, element->seriesElement);
        } else {
            fields.nodePlus = NameOf(system, element->firstTerminal);
            fields.nodeMinus = NameOf(system, element->secondTerminal, "0");
        }
        // AC sources split their value into magnitude and phase; the other types have a single
        // parameter.
        if (IsAcSourceType(element->type)) {
            fields.magnitude = element->value.text;
            fields.phase = element->SecondValue().text;
        } else {
            fields.parameter = element->value.text;
        }
        auto dialog = std::make_unique<CInsertElementDlg>(parent);
        dialog->SetFields(fields);
        return dialog;
    }
    case skCoupling: {
        const CouplingRecord* coupling = system.GetCoupling(ref);
        if (!coupling)
            return nullptr;
        CouplingFields fields;
        fields.type = coupling->type;
        fields.name = coupling->name;
        fields.inductor1 = NameOf(system, coupling->firstInductor);
        fields.inductor2 = NameOf(system, coupling->secondInductor);
        fields.parameter = coupling->value.text;
        auto dialog = std::make_unique<CInsertCouplingDlg>(parent);
        dialog->SetFields(fields);
        return dialog;
    }
    case skEvent: {
        const EventRecord* event = system.GetEvent(ref);
        if (!event)
            return nullptr;
        EventFields fields;
        fields.name = event->name;
        fields.expression = event->condition.text;
        // A missing order counts as 1, which ComposeEvent leaves out. Going through a number also
        // turns "02" into "2".
        const int order = event->order.text.empty() ? 1 : std::atoi(event->order.text.c_str());
        fields.order = std::to_string(order);
        auto dialog = std::make_unique<CInsertEventDlg>(parent);
        dialog->SetFields(fields);
        return dialog;
    }
    case skUserFunction: {
        const FunctionRecord* function = system.GetFunction(ref);
        return function ? CreateFunctionEditDialog(parent, *function) : nullptr;
    }
    default:
        return nullptr;
    }
}

// Plans the place from the parse result, runs the dialog in that context and writes the statement
// on a line of its own. False means that nothing was inserted, whether by Cancel, an unusable
// document or a blocked place.
bool InsertStatement(CInputView& view, int kind, int subKind)
{
    CInputDoc* document = view.GetInputDoc();
    editkit::CCrystalTextBuffer* buffer = view.GetTextBuffer();
    if (!document || !buffer || buffer->GetReadOnly())
        return false;
    const int caret = CaretOffset(view);
    CSystemInfo* info = document->GetInfo(true);
    // Declared before the dialog and therefore destroyed after it, so the systems the context
    // points to outlive the dialog on every return path.
    const ReleaseInfo release{info};
    if (!info)
        return false;
    const InsertionPlan plan = PlanInsertion(*info, document->GetText(), caret, view.GetOwnInfo(), view.GetOwnText());
    if (plan.blocked) {
        RegisterStatementStrings();
        utils::ShowMessageById(SyntaxErrorsDetected);
        return false;
    }
    std::unique_ptr<CSupportDlg> dialog = CreateStatementDialog(&view, kind, subKind);
    if (!dialog)
        return false;
    CInputDocStatementDocument target(*document);
    StatementContext context;
    context.document = &target;
    context.modelInfo = plan.modelInfo;
    context.currentSystem = plan.currentSystem;
    context.documentOffset = plan.documentOffset;
    context.text = plan.text;
    context.textOffset = plan.textOffset;
    dialog->SetContext(context);
    // Kept for comparison after the dialog: the plan's definition offset holds only for this text.
    const std::string textBefore = document->GetText();
    if (!RunDialog(dialog, view))
        return false;

    // Taken from the dialog's helper and not from the plan, as a declaration made while the dialog
    // was open shifts the insertion point.
    int offset = dialog->Helper().DocumentOffset();
    const std::string text = document->GetText();
    // A function or a variable from a diagram goes before the drawn parts'
    // statements, which may then use it, unless it needs one of them or the
    // dialog declared something in the text meanwhile.
    if ((kind == StatementKind::Function || kind == StatementKind::Equation) && plan.definitionOffset >= 0 &&
        text == textBefore) {
        // Tries the statement at the earlier place, within the plan's text. If a blocking message
        // comes up there, for example because it uses something defined later, the offset from the
        // helper stays. The two definition offsets belong to different texts: definitionTextOffset
        // to plan.text, definitionOffset to the document.
        StatementCheckInput input;
        input.base = plan.text;
        input.offset = plan.definitionTextOffset;
        input.statement = dialog->GetStatementText();
        input.asSubmodel = target.IsSubmodel();
        input.fileName = target.GetPathName();
        if (!FindBlockingMessage(input).found)
            offset = plan.definitionOffset;
    }
    // The line end puts the following text on a new line. The column tells the wrapping how much
    // of the first line is already taken.
    const std::string statement = WrapStatementText(dialog->GetStatementText() + "\r\n", ColumnAt(text, offset));
    WriteStatement(view, offset, offset, statement);
    return true;
}

void EditStatement(CInputView& view)
{
    CInputDoc* document = view.GetInputDoc();
    editkit::CCrystalTextBuffer* buffer = view.GetTextBuffer();
    if (!document || !buffer || buffer->GetReadOnly())
        return;
    const int caret = CaretOffset(view);
    CSystemInfo* info = document->GetInfo(true);
    const ReleaseInfo release{info};
    if (!info)
        return;
    const EditTarget target = FindEditTarget(*info, document->GetText(), caret);
    if (target.start < 0)
        return;
    // The check is made at the statement's start and not at the caret, so a fatal message inside
    // the statement itself does not by its position keep the user from editing it.
    if (HasFatalMessageBefore(*target.item.system, target.start)) {
        RegisterStatementStrings();
        utils::ShowMessageById(SyntaxErrorsDetected);
        return;
    }
    std::unique_ptr<CSupportDlg> dialog = CreateEditDialog(&view, target.item);
    if (!dialog)
        return;
    CInputDocStatementDocument statementDocument(*document);
    StatementContext context;
    context.document = &statementDocument;
    context.modelInfo = info;
    context.currentSystem = target.item.system;
    context.documentOffset = target.start;
    // The end of the old statement makes this a replacement; for an insertion it stays -1.
    context.replaceEnd = target.end;
    dialog->SetContext(context);
    if (!RunDialog(dialog, view))
        return;
    // Nothing changed: the statement stays as the user wrote it.
    if (dialog->GetStatementText() == dialog->OpeningStatementText())
        return;
    // The dialog may have added text in front of the statement. If the span was 100 to 120 and the
    // start is now 130, the end moves along to 150.
    const int start = dialog->Helper().DocumentOffset();
    const int end = target.end + (start - target.start);
    const std::string text = document->GetText();
    WriteStatement(view, start, end, WrapStatementText(dialog->GetStatementText(), ColumnAt(text, start)));
}

void EditSystemParameters(CInputView& view)
{
    CInputDoc* document = view.GetInputDoc();
    editkit::CCrystalTextBuffer* buffer = view.GetTextBuffer();
    if (!document || !buffer || buffer->GetReadOnly())
        return;
    CInputDocStatementDocument target(*document);
    // The dialog is modal over the view that holds the document.
    auto dialog = std::make_unique<CSystemParametersDlg>(
        target, [document]() -> CSystemInfo* { return document->GetInfo(true); }, &view);
    // RunDialog works on a base-class pointer and may have to release it, so ownership moves
    // there; the derived type is needed again only for BuildText.
    std::unique_ptr<CSupportDlg> owned(dialog.release());
    if (!RunDialog(owned, view))
        return;
    const std::string text = static_cast<CSystemParametersDlg&>(*owned).BuildText();
    // Unchanged text is not written, which avoids an empty undo step and a needless modified mark.
    if (text != document->GetText())
        document->ReplaceText(text, &view, CInputView::InsertActionCode);
}

void RunStatementCommand(CInputView& view, int command)
{
    if (command == textcmd::EditStatement) {
        EditStatement(view);
        return;
    }
    if (command == textcmd::EditSystemParameters) {
        EditSystemParameters(view);
        return;
    }
    int kind = 0;
    int subKind = 0;
    if (!StatementCommandKind(command, kind, subKind))
        return;
    // Each round plans anew from the caret, which the last round left behind its statement. The
    // loop ends at the first false, also when the view was closed under the dialog, and does not
    // touch the view after that.
    while (InsertStatement(view, kind, subKind)) {
    }
}

// Reads the bytes through ParserText over the buffer, while the commands themselves work on a copy
// of the document's text. For insert commands only the dialog's registration is asked;
// InsertStatement checks for a read-only buffer itself.
bool IsStatementCommandEnabled(CInputView& view, int command)
{
    if (command == textcmd::EditStatement) {
        CInputDoc* document = view.GetInputDoc();
        if (!document || !view.GetTextBuffer())
            return false;
        CSystemInfo* info = document->GetInfo(false);
        const ReleaseInfo release{info};
        return info && FindEditTarget(*info, ParserText(*view.GetTextBuffer()), CaretOffset(view)).start >= 0;
    }
    if (command == textcmd::EditSystemParameters)
        return view.GetInputDoc() && view.GetTextBuffer() && !view.GetTextBuffer()->GetReadOnly();
    int kind = 0;
    int subKind = 0;
    return StatementCommandKind(command, kind, subKind) && HasStatementDialog(kind);
}

}  // namespace vexdesk
