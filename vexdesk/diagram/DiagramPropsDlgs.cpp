/*
 * Lets the user edit one diagram object at a time in a modal dialog and writes accepted values
 * back as one undo step. An editor makes the object the only selection, fills the dialog's public
 * members, runs it, pushes the undo state and then changes whatever is selected in the new state,
 * so the pointer it was called with is not written to after the push. Part dialogs also show the
 * model statement while it is typed and check it against a regenerated, parsed copy of the related
 * text, which must outlive the dialog. Submodel parameters travel as one comma-separated text,
 * split into table rows and joined again.
 */
#include "vexdesk/diagram/DiagramPropsDlgs.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "diagram/Connector.h"
#include "diagram/Diagram.h"
#include "diagram/Part.h"
#include "diagram/PartModelText.h"
#include "diagram/SimpleObjects.h"
#include "diagram/Symbol.h"
#include "platform/Seams.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramTextCommands.h"
#include "vexdesk/diagram/DiagramView.h"
#include "vexdesk/diagram/core/ModelTextGenerator.h"
#include "vexdesk/statements/FieldChecks.h"
#include "vexdesk/statements/InputDocStatements.h"
#include "vexdesk/statements/SubmodelPicker.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/InputView.h"
#include "vexdesk/text/ModelViewerDialog.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/ui/MyBitmapButton.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {

namespace {

using platform::ControlKind;
using platform::DialogItem;

constexpr unsigned int kSubmodelFileMissing = 3236;
constexpr int kPropsToolBarBitmap = 116;
const char* const kPropsTableLayoutKey = "Layout\\HeaderTabs\\PartPropertiesSubmodelDlg";
const char* const kPropsTrimSet = " \r\n\t";

// Must run before the message is loaded by its number; EditPartProperties calls it near its start.
// The once flag makes repeated calls harmless, and the table is static so that the lambda can name
// it without a capture.
void RegisterPropsStrings()
{
    static std::once_flag once;
    static const utils::StringTableEntry strings[] = {
        {kSubmodelFileMissing, "Cannot find a file specifying the submodel '{}'"},
    };
    std::call_once(once, [] { utils::RegisterStringTable(strings); });
}

// One line of text refused when it holds a control character.
void PropsLineText(platform::CDataExchange& dx, int id, std::string& value)
{
    // The exchange works on a copy, so that the text typed can be checked before the caller's
    // member changes. When loading, the copy just carries the member's text to the edit.
    std::string text = value;
    platform::DDX_Text(dx, id, text);
    if (!dx.IsSaving())
        return;
    if (utils::HasControlCharacter(text)) {
        dx.PrepareCtrl(id);
        utils::ShowMessage(kControlCharacterMessage);
        dx.Fail();
    }
    value = text;
}

// The numbers are x, y, width and height. In the templates of these dialogs the last flag is true
// for an item that begins a row and false for those to its right, so an item put into a row must
// keep that pattern.
platform::DialogTemplate PropsOneTextTemplate(int id, const char* caption, const char* label, int editId)
{
    return {id,
            caption,
            {
                {-1, ControlKind::Label, label, 5, 5, 50, 12, true},
                {editId, ControlKind::Edit, "", 60, 5, 200, 12, false},
                {platform::IDOK, ControlKind::DefaultButton, "OK", 5, 25, 50, 14, true},
                {platform::IDCANCEL, ControlKind::Button, "Cancel", 60, 25, 50, 14, false},
                {platform::IDHELP, ControlKind::Button, "Help", 115, 25, 50, 14, false},
            }};
}

// The statement framework's controls with OK in place of Insert.
void PropsAppendStatementItems(std::vector<DialogItem>& items, int y, bool withPrefixes)
{
    // The loop variable is a copy, because the Insert button is rewritten before it is moved into
    // the list.
    for (DialogItem item : StatementDialogItems(y)) {
        // The form without a value has nothing an expression or a prefix could be entered into, so
        // these two controls are left out.
        if (!withPrefixes && (item.id == stmtid::PrefixBar || item.id == stmtid::Expression))
            continue;
        // The button takes the standard OK number, which is also the result PropsRunModal tests
        // for; the new caption alone would not make the dialog count as accepted.
        if (item.id == stmtid::Insert) {
            item.id = platform::IDOK;
            item.text = "OK";
        }
        items.push_back(std::move(item));
    }
}

// Both forms share the name row and the two description labels. The row at y 38 is filled by the
// value when there is one and stays empty otherwise, so the labels keep their places at 54 and 66.
platform::DialogTemplate PropsElementTemplate(bool elementForm)
{
    std::vector<DialogItem> items = {
        {propsid::ToolBar, ControlKind::Placeholder, "", 5, 5, 30, 14, true},
        {propsid::NameShown, ControlKind::CheckBox, "&Name:", 5, 22, 55, 12, true},
        {propsid::Name, ControlKind::Edit, "", 65, 22, 240, 12, false},
    };
    if (elementForm) {
        items.push_back({propsid::ValueShown, ControlKind::CheckBox, "&Parameter:", 5, 38, 55, 12, true});
        items.push_back({propsid::Value, ControlKind::Edit, "", 65, 38, 240, 12, false});
    }
    items.push_back({propsid::Description, ControlKind::Label, "", 5, 54, 300, 10, true});
    items.push_back({propsid::Dimension, ControlKind::Label, "", 5, 66, 300, 10, true});
    PropsAppendStatementItems(items, 80, elementForm);
    if (elementForm)
        return {CPartPropsElementDlg::IDD, "Element or Block Properties", std::move(items)};
    return {CPartPropsElementDlg::IDD_NAME_ONLY, "Submodel Properties", std::move(items)};
}

// The table is a placeholder until OnInitDialog puts the real control there. It starts at 96 and
// is 110 high, so it ends at 206 and the statement controls follow at 210; a change of its height
// must move them too.
platform::DialogTemplate PropsModuleTemplate()
{
    std::vector<DialogItem> items = {
        {propsid::ToolBar, ControlKind::Placeholder, "", 5, 5, 60, 14, true},
        {propsid::NameShown, ControlKind::CheckBox, "&Name:", 5, 22, 55, 12, true},
        {propsid::Name, ControlKind::Edit, "", 65, 22, 100, 12, false},
        {-1, ControlKind::Label, "Type:", 175, 22, 30, 12, false},
        {propsid::SubmodelFile, ControlKind::Label, "", 205, 22, 100, 12, false},
        {propsid::HeaderName, ControlKind::Label, "", 5, 38, 300, 10, true},
        {propsid::HeaderComment, ControlKind::Label, "", 5, 50, 300, 10, true},
        {propsid::ParametersShown, ControlKind::CheckBox, "&Parameters:", 5, 64, 100, 12, true},
        {-1, ControlKind::Label, "Parameters from a catalog:", 5, 80, 100, 12, true},
        {propsid::Catalog, ControlKind::Edit, "", 110, 80, 170, 12, false},
        {propsid::CatalogBrowse, ControlKind::Button, "...", 285, 80, 20, 12, false},
        {propsid::Table, ControlKind::Placeholder, "", 5, 96, 300, 110, true},
    };
    PropsAppendStatementItems(items, 210, true);
    return {CPartPropsModuleDlg::IDD, "Submodel Properties", std::move(items)};
}

// A control that is missing or is no line edit reads as empty text, so callers cannot tell it from
// an empty edit. This lets the previews ask for fields that a form may lack.
std::string PropsEditText(const platform::CDialogForm& form, int id)
{
    if (auto* edit = qobject_cast<QLineEdit*>(form.GetDlgItem(id)))
        return edit->text().toStdString();
    return {};
}

// Visits the rows from first to last; a table that does not exist yet simply has no rows.
template <class Visit>
void PropsForEachRow(CTreeListCtrl* table, Visit visit)
{
    if (!table)
        return;
    // The next row is looked up from the current one after the visit, so a visitor must not remove
    // the row it is given.
    for (CTreeListItem* row = table->Model().FirstRow(); row; row = table->Model().NextRow(row))
        visit(row);
}

// The file beside the submodel's own file with the extension.
std::string PropsCompanionFile(const CSystemInfo& submodel, const std::string& extension)
{
    const std::string path = submodel.GetPath();
    return utils::GetFolder(path) + "/" + utils::GetBaseName(path) + "." + extension;
}

// Where a local submodel's definition lies in its file, from its keyword to
// the end of its body; false for a submodel that has a file of its own.
bool PropsLocalDefinitionRange(const CSystemInfo& submodel, std::pair<int, int>& range)
{
    // A submodel without a parent, or one its parent does not list as local, has a file of its own
    // and needs no range.
    if (!submodel.parent || submodel.parent->IndexOfLocalSubmodel(&submodel) < 0)
        return false;
    // The parser's offsets count every byte of the file, CR included.
    std::ifstream file(submodel.GetPath(), std::ios::binary);
    // A file that cannot be opened gives an empty text, which the test of the name's position
    // below then refuses.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const int name = submodel.namePosition.from;
    // The offset comes from an earlier parse while the file is read now, so it is checked against
    // the present length before it is used to cut the text.
    if (name <= 0 || name > static_cast<int>(text.size()))
        return false;
    // Just the part before the name is searched, and from its end backwards, so the nearest
    // keyword wins and not that of an earlier definition. Upper case makes the search ignore case.
    // With the name at offset 120 and one blank before it, the keyword is found at 113.
    const std::string head = utils::ToUpper(text.substr(0, static_cast<std::size_t>(name)));
    const std::size_t keyword = head.rfind("DEFMAC");
    if (keyword == std::string::npos)
        return false;
    // The range ends no earlier than the name, even if the body's end is not beyond it.
    range = {static_cast<int>(keyword), std::max(name, static_cast<int>(submodel.bodyPosition.to))};
    return true;
}

// Runs the dialog over the view; a dialog deleted with its parent while it
// ran counts as cancelled.
template <class Dialog>
bool PropsRunModal(CDiagramView& view, Dialog& dialog)
{
    // Focus changes while the dialog runs start no update from the text.
    const CDiagramModalScope modal(view);
    // The guard turns null when the dialog is destroyed inside its own modal loop, for example
    // along with the view that is its parent. It is set up before the loop starts, while the
    // dialog surely exists. After a false result callers must not read the dialog's members.
    const QPointer<QWidget> alive(&dialog);
    const int result = dialog.DoModal();
    return alive && result == platform::IDOK;
}

template <class Dialog, class... Args>
std::unique_ptr<Dialog, void (*)(Dialog*)> PropsMakeDialog(Args&&... args)
{
    // A dialog that its parent already deleted is not deleted again.
    return {new Dialog(std::forward<Args>(args)...), [](Dialog* dialog) {
                const QPointer<QWidget> alive(dialog);
                if (alive)
                    delete dialog;
            }};
}

// A check box beside an edit hands what is typed on it to the edit, as if
// the Tab that stopped at the box had gone on to the edit: the characters
// would else be dropped, and a part whose value was typed so runs with none.
class CPropsTypingToEdit : public QObject {
public:
    // The check box is the parent, so the filter lives exactly as long as the box it watches and
    // needs no owner elsewhere. The edit is held by a guarded pointer because it may be destroyed
    // first.
    CPropsTypingToEdit(QAbstractButton* box, QLineEdit* edit) : QObject(box), m_edit(edit)
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Anything but a key press, and keys for an edit that is gone or disabled, stay with the
        // check box.
        if (event->type() != QEvent::KeyPress || !m_edit || !m_edit->isEnabled())
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // The text is empty for keys such as Shift or the arrows, and not printable for Tab or
        // Return, so navigation keeps working on the box.
        const QString text = key->text();
        // The space bar still ticks the box; shortcuts stay shortcuts.
        if (text.isEmpty() || !text.front().isPrint() || text == " " ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return QObject::eventFilter(watched, event);
        // Focus and selection come before the character is sent, so that it replaces the old
        // content. With "10k" in the edit, typing 4 and then 7 on the box leaves "47": the 4
        // replaces the selection and the 7 already goes to the focused edit.
        m_edit->setFocus(Qt::TabFocusReason);
        m_edit->selectAll();
        // A new event is sent because the original is still being delivered to the box. Sending is
        // synchronous, so an event on the stack is enough.
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), text, key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(m_edit, &copy);
        // Reports the key as handled, so the box does not see it as well.
        return true;
    }

private:
    QPointer<QLineEdit> m_edit;
};

// The statement the part writes with another name and, when given, another
// value; a copied pin is tied to no node, so the copy takes the part's own.
std::string PropsPartStatement(const diagram::CDPart& part, const std::string& name, const std::string* value)
{
    // The nodes are carried over pin by pin in the same order; the double bound keeps the loop
    // inside both lists if their lengths differ.
    diagram::CDPart copy(part);
    for (std::size_t i = 0; i < copy.GetPins().size() && i < part.GetPins().size(); ++i)
        copy.GetPins()[i].NodeHolder() = part.GetPins()[i].GetNode();
    copy.SetName(name);
    if (value)
        copy.GetValueTag().SetText(*value);
    return copy.WriteModelText(nullptr);
}

// Where the item of the reference stands in its system's text; null for a
// kind that is not a part's statement.
const TextPosition* PropsItemPosition(const CSystemInfo& system, const SymbolRef& ref)
{
    // The pointer returned leads into a record of the system, so it may be used only while the
    // caller still holds its reference to that system.
    const ItemRecord* item = nullptr;
    if (ref.kind == skElement)
        item = system.GetElement(ref);
    else if (ref.kind == skBlock)
        item = system.GetBlock(ref);
    else if (ref.kind == StatementKind::Submodel)
        item = system.GetSubmodelInstance(ref);
    // An item that was found but has no valid position counts as not found, so callers need just
    // the one test for null.
    return item && item->position.IsValid() ? &item->position : nullptr;
}

// The related text for the length of one part dialog: the open document,
// else the file read into a document of its own without a window (one that
// flashed up and closed around the dialog showed a text that looked as if
// the drawing were lost), a missing file written as a skeleton first.
// Afterwards it counts as made a second before the diagram (unless it was
// newer already); a text read for the dialog is saved when the dialog
// changed it (a declaration it offered) and OK was pressed, and a file
// written for it goes again unless the dialog changed it.
class CPropsRelatedText {
public:
    // Leaves the object in one of three states: no text at all, the open document, or a text of
    // its own read from the file. Only the last sets m_own, and the destructor saves or removes
    // files in that state alone.
    explicit CPropsRelatedText(CDiagramView& view) : m_view(&view)
    {
        CDiagramDoc& doc = view.GetDiagramDoc();
        // An untitled diagram has no related text yet.
        if (doc.GetPathName().empty())
            return;
        m_path = doc.GetTextPath();
        // Asked before a skeleton may be written, since a file created now would make the text
        // look newer than the diagram.
        m_wasNewer = doc.IsTextNewer();
        if ((m_text = doc.FindTextDocument()))
            return;
        if (!utils::FileExists(m_path)) {
            try {
                doc.CreateTextSkeleton();
            } catch (const std::runtime_error&) {
                // Without a text the statement is not checked.
                return;
            }
            m_created = true;
        }
        // The result may be null. A skeleton that was just written is then removed at once, as
        // nothing else would clean it up: the destructor stops early without a text of its own.
        m_own = GetTextServices().ReadTextDocument(doc.GetTextTemplate(), m_path);
        m_text = m_own.get();
        if (m_created && !m_own) {
            std::filesystem::remove(m_path, m_removeError);
            m_created = false;
        }
    }
    // EditPartProperties lets this run on leaving, after the edit has been applied, so the
    // diagram's change time read here is the one that follows the edit.
    ~CPropsRelatedText()
    {
        // The diagram document is reached through the view, so without it no time is set and no
        // file touched.
        if (!m_view)
            return;
        CDiagramDoc& doc = m_view->GetDiagramDoc();
        // Change times are counted in fractions of a second, with kDiagramSecond units to the
        // second. A diagram changed at 5000.4 seconds gives the text 4999.4, and its file, which
        // takes whole seconds, 4999.
        const std::int64_t textTime = doc.GetChangeTime() - kDiagramSecond;
        // A text changed after the diagram keeps its time, so that the next
        // focus still takes it in.
        if (m_text && !m_wasNewer)
            m_text->SetChangeTime(textTime);
        if (!m_own)
            return;
        // Remembered before saving, because the decision about the created file below needs the
        // state from before the save.
        const bool modified = m_own->IsModified();
        if (m_save && modified)
            m_own->Save();
        // A created file stays in just one case: OK was pressed and the dialog changed the text.
        // After a cancel, or an OK without a change to the text, it is removed and needs no time.
        if (m_created && !(m_save && modified)) {
            std::filesystem::remove(m_path, m_removeError);
            return;
        }
        // Comes after the save, which would otherwise leave the file with the present time and so
        // make it newer than the diagram.
        if (!m_wasNewer)
            utils::SetFileModificationTime(m_path, textTime / kDiagramSecond);
    }
    CPropsRelatedText(const CPropsRelatedText&) = delete;
    CPropsRelatedText& operator=(const CPropsRelatedText&) = delete;

    // Null for an untitled diagram, when no skeleton could be written and when the file could not
    // be read; the part's statement then goes unchecked.
    CInputDoc* Text() const { return m_text; }
    // A text read for the dialog is saved when it ends, if changed.
    void SaveOnClose() { m_save = true; }

private:
    // Guarded, since the view can be closed while the dialog's modal loop runs.
    QPointer<CDiagramView> m_view;
    std::string m_path;
    // Set when the text was read for this dialog. m_text then points to it, and otherwise to the
    // open document, which is not owned here.
    std::unique_ptr<CInputDoc> m_own;
    CInputDoc* m_text = nullptr;
    bool m_created = false;
    bool m_wasNewer = false;
    bool m_save = false;
    std::error_code m_removeError;
};

// What a part dialog checks its statement against: the related text with
// the diagram's statements regenerated into a copy of it, parsed, and the
// part's statement found there. Without a text or when the part's name is
// not found, the statement is not checked.
class CPropsPartContext {
public:
    // Finds two places for the part: where its statement belongs in the text as it stands, and
    // where it stands in the regenerated copy. Each way out before the context is filled leaves
    // m_system null, which is how Checked knows that there is nothing to check against.
    CPropsPartContext(CDiagramDoc& doc, CInputDoc* text, const diagram::CDPart& part)
    {
        if (!text)
            return;
        // Comes with a reference that is given back below, once the generator has used it.
        CSystemInfo* own = text->GetInfo(true);
        if (!own)
            return;
        const std::string name = part.GetName();
        // The statement goes where the part's own statement stands, else
        // after the text's last statement; a text with errors has no place.
        int statementAt = -1;
        if (!own->HasErrors()) {
            const TextPosition* at = PropsItemPosition(*own, own->ResolveVariable(name, INT_MAX, TextPosition(), nullptr));
            // With the part's statement at 200 this is 200; for a part not yet in the text it is
            // the end of the body. It stays -1 when the text has errors.
            statementAt = at ? at->from : own->bodyPosition.to;
        }
        // The generator writes into a buffer of its own, so the user's text stays unchanged even
        // if the dialog is cancelled.
        utils::CTextFile buffer{std::string_view(text->GetText())};
        modeltext::GenerateModelText(*doc.GetDiagram(), &doc.GetSelection(), doc.GetPathName(), buffer, own);
        // Must wait until the generator is done, which is handed this parse of the old text. The
        // position taken from it was copied into a plain number before.
        own->Release();
        doc.InvalidateViews();
        std::string regenerated(buffer.GetData(), static_cast<std::size_t>(buffer.GetLength()));
        // The parse is made under the related text's own path although its bytes come from memory.
        // The reference it returns is kept until the destructor.
        m_system = doc.ParseTextBytes(regenerated, text->GetPathName());
        const TextPosition* item =
            m_system ? PropsItemPosition(*m_system, m_system->ResolveVariable(name, INT_MAX, TextPosition(), nullptr))
                     : nullptr;
        // Not finding the part makes the whole parse useless, so it is released here and the
        // pointer cleared; the destructor would otherwise release it a second time.
        if (!item) {
            if (m_system)
                m_system->Release();
            m_system = nullptr;
            return;
        }
        m_document = std::make_unique<CInputDocStatementDocument>(*text);
        // The context holds plain pointers to the document wrapper and the parsed system, both
        // owned by this object. It must therefore outlive the dialog that is given the context.
        m_context.document = m_document.get();
        m_context.modelInfo = m_system;
        m_context.currentSystem = m_system;
        // This offset counts in the document, the next two in the regenerated text. If
        // regeneration adds 30 characters ahead of a statement that stood at 200 and is 25 long,
        // they are 200, 230 and 255. Mixing them up would replace the wrong characters.
        m_context.documentOffset = statementAt;
        m_context.textOffset = item->from;
        m_context.replaceEnd = item->to;
        // Moved last, after the parse has read the text.
        m_context.text = std::move(regenerated);
    }
    ~CPropsPartContext()
    {
        if (m_system)
            m_system->Release();
    }
    CPropsPartContext(const CPropsPartContext&) = delete;
    CPropsPartContext& operator=(const CPropsPartContext&) = delete;

    // When Checked is false this is a default context without document or system, and it may still
    // be given to a dialog.
    const StatementContext& Context() const noexcept { return m_context; }
    // The regenerated text parsed and the part found in it.
    bool Checked() const noexcept { return m_system != nullptr; }

private:
    std::unique_ptr<CInputDocStatementDocument> m_document;
    CSystemInfo* m_system = nullptr;
    StatementContext m_context;
};

// The only selected object of the current state, else null.
diagram::CDSelectable* PropsOnlySelected(CDiagramDoc& doc)
{
    // Two or more selected objects give null just as none does, so callers do not have to pick
    // one.
    const diagram::Selection& selection = doc.GetSelection();
    return selection.size() == 1 ? *selection.begin() : nullptr;
}

// Editors call this before their dialog, because PropsApplyToSelected later finds the object to
// change through the selection and not through a pointer.
void PropsSelectAlone(CDiagramDoc& doc, diagram::CDSelectable* object)
{
    // Selected tags count as a selection too: an object that is selected alone but with a tag of
    // some object selected is still selected afresh.
    if (PropsOnlySelected(doc) == object && doc.GetSelectedTags().empty())
        return;
    doc.ClearSelection();
    doc.GetSelection().insert(object);
    doc.InvalidateViews();
}

// Connectivity comes first, so that the repaint shows the new connections.
void PropsRebuildAndShow(CDiagramDoc& doc)
{
    doc.GetDiagram()->BuildConnectivity(&doc.GetSelection());
    doc.InvalidateViews();
}

// Pushes the undo state and hands the selected object's copy to apply.
template <class Apply>
void PropsApplyToSelected(CDiagramDoc& doc, bool rebuild, Apply apply)
{
    // The push comes before the lookup: afterwards the selection names the object in the current
    // state, while a pointer taken earlier may belong to the saved one. Changing that would alter
    // what undo brings back.
    doc.PushUndoState();
    // Unless exactly one object is selected nothing is changed, although the undo state has been
    // pushed.
    if (diagram::CDSelectable* object = PropsOnlySelected(doc))
        apply(*object);
    if (rebuild)
        PropsRebuildAndShow(doc);
    else
        doc.InvalidateViews();
}

}  // namespace

// Accepts values by name and by position in one text. For the formals R (default 1k) and C
// (default 10n), "&fast,2k,C=5n" gives the catalogue "fast" and the values 2k and 5n; an empty
// text gives 1k and 10n. The result has one value for each formal in the formals' order, so
// callers may use the same index for both.
SubmodelParameterValues ReadSubmodelParameterText(const std::string& text, const std::vector<SubmodelFormal>& formals)
{
    SubmodelParameterValues read;
    std::map<std::string, std::string> given;
    std::vector<std::string> pieces;
    utils::SplitString(pieces, text, ',');
    // A catalogue reference in front takes no position of its own.
    const std::size_t skipped = !pieces.empty() && utils::StartsWithChar(pieces.front(), '&') ? 1 : 0;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const std::string& piece = pieces[index];
        // A reference is taken wherever it stands, and the last one wins. Only one in front shifts
        // the positions of the values after it.
        if (utils::StartsWithChar(piece, '&')) {
            read.catalog = piece.substr(1);
            continue;
        }
        std::vector<std::string> parts;
        utils::SplitString(parts, piece, '=');
        // A name and a value. Names are compared with their case, one that is no formal is ignored
        // at the end, and a name given twice keeps its last value. An empty value is not stored,
        // so the default holds; a piece with more than two parts is dropped.
        if (parts.size() == 2) {
            const std::string name = utils::Trim(parts[0], kPropsTrimSet);
            const std::string value = utils::Trim(parts[1], kPropsTrimSet);
            if (!name.empty() && !value.empty())
                given[name] = value;
        } else if (parts.size() == 1 && index >= skipped) {
            // In "&fast,2k" the value has index 1 and one piece is skipped, so it goes to position
            // 0, the first formal. Values beyond the last formal are ignored.
            const std::size_t position = index - skipped;
            const std::string value = utils::Trim(parts[0], kPropsTrimSet);
            if (position < formals.size() && !value.empty())
                given[formals[position].name] = value;
        }
    }
    read.values.reserve(formals.size());
    for (const SubmodelFormal& formal : formals) {
        const auto found = given.find(formal.name);
        read.values.push_back(found != given.end() ? found->second : formal.defaultText);
    }
    return read;
}

// The counterpart of ReadSubmodelParameterText: just the values that differ from their defaults
// are written. With the catalogue "fast" and formals R (default 1k) and C (default 10n), the
// values 2k and 10n give "&fast,R=2k". All defaults and no catalogue give an empty text.
std::string BuildSubmodelParameterText(const std::string& catalog, const std::vector<SubmodelFormal>& formals,
                                       const std::vector<std::string>& values)
{
    std::string text;
    if (!catalog.empty())
        text = "&" + catalog + ",";
    // An empty value counts as the default, which reading the text back restores. The test of the
    // size covers a table that does not exist yet and so has no values.
    const auto differs = [&](std::size_t i) {
        return i < values.size() && !values[i].empty() && values[i] != formals[i].defaultText;
    };
    // A single parameter needs no name: it is written as "2k" or, behind a catalogue, "&fast,2k",
    // and the reader assigns it by position.
    if (formals.size() == 1) {
        if (differs(0))
            text += values[0];
    } else {
        for (std::size_t i = 0; i < formals.size(); ++i)
            if (differs(i))
                text += formals[i].name + "=" + values[i] + ",";
    }
    // Takes off the comma behind the last assignment, or the one behind the catalogue when no
    // value follows it.
    if (!text.empty() && text.back() == ',')
        text.pop_back();
    return text;
}

// --- the one-text dialogs -----------------------------------------------------

CDiagramTextDlg::CDiagramTextDlg(int id, const char* caption, const char* label, int editId, bool identifier,
                                 QWidget* parent)
    : CCSDialog(PropsOneTextTemplate(id, caption, label, editId), parent), m_editId(editId), m_identifier(identifier)
{
}

// A node label's name is held to the rules of an identifier that may start with a digit; the other
// one-text dialogs accept a line of any text without control characters.
void CDiagramTextDlg::DoDataExchange(platform::CDataExchange& dx)
{
    if (m_identifier)
        DDX_IdentifierDigitFirst(dx, m_editId, m_text);
    else
        PropsLineText(dx, m_editId, m_text);
}

bool CDiagramTextDlg::OnInitDialog()
{
    CCSDialog::OnInitDialog();
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(m_editId))) {
        edit->setFocus(Qt::OtherFocusReason);
        // With everything selected, the first key typed replaces the old text.
        edit->selectAll();
    }
    // False reports that the focus has been set here, so that no default choice replaces it.
    return false;
}

CDiagramTitleDlg::CDiagramTitleDlg(QWidget* parent)
    : CDiagramTextDlg(IDD, "Diagram Title", "&Title:", propsid::Title, false, parent)
{
}

CPartPropsLabelDlg::CPartPropsLabelDlg(QWidget* parent)
    : CDiagramTextDlg(IDD, "Node Name Label", "&Name", propsid::Name, true, parent)
{
}

CBusEntryProperties::CBusEntryProperties(QWidget* parent)
    : CDiagramTextDlg(IDD, "Attach Multilink Entry to Link", "Link &name", propsid::Name, false, parent)
{
}

CTextNoteDlg::CTextNoteDlg(QWidget* parent)
    : CDiagramTextDlg(IDD, "Text Note", "&Text", propsid::NoteText, false, parent)
{
}

// --- element or block -----------------------------------------------------------

CPartPropsElementDlg::CPartPropsElementDlg(const diagram::CDPart* part, bool elementForm, bool focusValue,
                                           QWidget* parent)
    : CPartPropsDlg(focusValue ? 1 : 0, PropsElementTemplate(elementForm), parent), m_part(part), m_elementForm(elementForm)
{
}

// The form without a value passes null, so the statement keeps the value the part has now.
void CPartPropsElementDlg::ComposePreview()
{
    if (m_part)
        SetStatementText(PropsPartStatement(*m_part, m_name, m_elementForm ? &m_value.text : nullptr));
}

void CPartPropsElementDlg::DoDataExchange(platform::CDataExchange& dx)
{
    CPartPropsDlg::DoDataExchange(dx);
    platform::DDX_Check(dx, propsid::NameShown, m_nameShown);
    DDX_Identifier(dx, propsid::Name, m_name);
    platform::DDX_Text(dx, propsid::Description, m_description);
    platform::DDX_Text(dx, propsid::Dimension, m_dimension);
    if (m_elementForm) {
        platform::DDX_Check(dx, propsid::ValueShown, m_valueShown);
        // On saving, the value is read as plain text, since it may refer to the part's pins and
        // can be judged only once these references are replaced. On loading there is nothing to
        // judge, and the usual exchange fills the edit.
        if (dx.IsSaving()) {
            std::string text;
            platform::DDX_Text(dx, propsid::Value, text);
            // An empty value is not refused here; it is stored as it is.
            if (!text.empty() && m_part) {
                std::vector<diagram::PinNode> pins;
                // The pins are listed in the part's order, and one without a node stands in as
                // node 0, so that a reference to it still expands to something that can be
                // checked.
                for (const diagram::CDPin& pin : m_part->GetPins())
                    pins.emplace_back(std::string(), pin.GetNode() ? pin.GetNode()->GetName() : std::string("0"));
                if (!ValidatePartParameterText(diagram::ExpandPinReferences(text, pins), true)) {
                    dx.PrepareCtrl(propsid::Value);
                    dx.Fail();
                }
            }
            // The text is kept as typed, with its pin references; the expanded form served the
            // check alone.
            m_value.text = text;
        } else {
            DDX_Value(dx, propsid::Value, m_value);
        }
    }
    // Composes the statement once more from the fields just taken, so that the check that follows
    // on OK judges these and not an earlier preview.
    if (dx.IsSaving())
        ComposePreview();
}

bool CPartPropsElementDlg::OnInitDialog()
{
    CPartPropsDlg::OnInitDialog();
    m_toolBar = ui::CreateToolbarInDialog(this, 3, GetDlgItem(propsid::ToolBar), QSize(16, 15), kPropsToolBarBitmap,
                                          propscmd::ViewSubmodelText, [](int command) {
                                              if (command == propscmd::ViewHtml)
                                                  platform::ShowHelp({platform::HelpRequest::Kind::Topic,
                                                                      ElementReferenceHelpTopic});
                                          });
    // Only the element reference: the first two buttons are the submodel's.
    const QList<QAction*> actions = m_toolBar->actions();
    // The list is a copy, so removing actions from the tool bar does not disturb the loop.
    for (QAction* action : actions) {
        if (action->data().toInt() != propscmd::ViewHtml)
            m_toolBar->removeAction(action);
        else
            action->setToolTip("View element reference in HTML");
    }
    ComposePreview();
    // The preview follows every keystroke.
    for (const int id : {propsid::Name, propsid::Value})
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id)))
            connect(edit, &QLineEdit::textChanged, this, [this] {
                // Both fields are read whichever of them changed. The members may thus hold
                // unchecked text while the user types, which is harmless: the checks run on
                // saving, and EditPartProperties reads the members after an accepted dialog.
                m_name = PropsEditText(*this, propsid::Name);
                if (m_elementForm)
                    m_value.text = PropsEditText(*this, propsid::Value);
                ComposePreview();
            });
    // Tab goes from the name on to the value, not to the box that shows it.
    auto* nameEdit = qobject_cast<QLineEdit*>(GetDlgItem(propsid::Name));
    // Null in the form without a value; the tab order and the second check box below are then left
    // alone.
    auto* valueEdit = m_elementForm ? qobject_cast<QLineEdit*>(GetDlgItem(propsid::Value)) : nullptr;
    if (nameEdit && valueEdit)
        QWidget::setTabOrder(nameEdit, valueEdit);
    const std::pair<int, QLineEdit*> boxes[] = {{propsid::NameShown, nameEdit}, {propsid::ValueShown, valueEdit}};
    // The filter object is not kept here because its check box owns it.
    for (const auto& [id, edit] : boxes)
        if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(id)); box && edit)
            new CPropsTypingToEdit(box, edit);
    // A double use of the page: a click on the part's value tag asks for the value page, which the
    // constructor turns into index 1, and the focus goes to the value. The form without a value
    // has just the name to go to.
    const int focus = m_elementForm && PartIndex() != 0 ? propsid::Value : propsid::Name;
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(focus))) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    }
    return false;
}

void CPartPropsElementDlg::OnOK()
{
    // The base takes the fields and checks the statement with the message
    // allowed; it ends the dialog only when that passes.
    CPartPropsDlg::OnOK();
}

// --- submodel -----------------------------------------------------------------------

CPartPropsModuleDlg::CPartPropsModuleDlg(CSystemInfo* submodel, bool focusTable, QWidget* parent)
    : CPartPropsDlg(focusTable ? 1 : 0, PropsModuleTemplate(), parent), m_submodel(submodel)
{
    // Fixes the order that the rest of the dialog relies on: formal, table row and value share one
    // index. Without a submodel the list stays empty and no rows are made.
    if (m_submodel)
        m_formals = FormalsOf(*m_submodel);
}

QLineEdit* CPartPropsModuleDlg::GetValueEdit() { return m_table ? m_table->Editor() : nullptr; }

// The values come in the order of the rows and so of the formals, as BuildSubmodelParameterText
// expects. Before the table exists the list is empty.
std::vector<std::string> CPartPropsModuleDlg::RowValues() const
{
    std::vector<std::string> values;
    PropsForEachRow(m_table, [&values](CTreeListItem* row) { values.push_back(row->GetColumnText(1)); });
    return values;
}

// Trimmed, so that an edit with nothing but blanks means no catalogue.
std::string CPartPropsModuleDlg::CatalogText() const
{
    return utils::Trim(PropsEditText(*this, propsid::Catalog), kPropsTrimSet);
}

// Reads the controls and not the members, so it shows what is typed at the moment. The composer
// must be set before the dialog runs, else there is no preview.
void CPartPropsModuleDlg::ComposePreview()
{
    if (m_composer)
        SetStatementText(m_composer(PropsEditText(*this, propsid::Name),
                                    BuildSubmodelParameterText(CatalogText(), m_formals, RowValues())));
}

// The row does not tell its position, so the rows are counted until it is met; that count picks
// the formal with the default to compare.
void CPartPropsModuleDlg::OnCellChanged(CTreeListItem* row)
{
    std::size_t index = 0;
    PropsForEachRow(m_table, [&](CTreeListItem* each) {
        if (each == row && index < m_formals.size()) {
            // Bold in column 1 marks a value that differs from the default, and -1 means no bold
            // column. With the default 1k, typing 2k makes it bold and typing 1k again makes it
            // plain.
            row->boldColumn = row->GetColumnText(1) == m_formals[index].defaultText ? -1 : 1;
            m_table->RedrawItem(row);
        }
        ++index;
    });
    ComposePreview();
}

// The order matters: the table is put in place and filled first, then the members are shown, and
// the preview, which reads both, is composed last.
bool CPartPropsModuleDlg::OnInitDialog()
{
    CPartPropsDlg::OnInitDialog();
    auto* table = new CTreeListCtrl(this);
    table->CreateFromPlaceholder(GetDlgItem(propsid::Table), TLS_HEADER | TLS_EDITCOLUMN1, kPropsTableLayoutKey);
    table->setMinimumSize(480, 160);
    table->resize(table->minimumSize());
    for (const auto& [title, fraction] : {std::pair<unsigned, double>{3195, 0.2}, {3202, 0.2}, {3184, 0.0}})
        table->AddColumnRelative(SubmodelDialogString(title), fraction);
    // From here on the dialog's number for the table leads to the real control. The member is set
    // right after, and an exchange before that leaves the table's values alone.
    ReplaceControl(propsid::Table, table);
    m_table = table;
    connect(m_table, &CTreeListCtrl::cellChanged, this, [this](int, CTreeListItem* row) { OnCellChanged(row); });
    // A click on the button must not take the focus from the cell being edited.
    if (auto* expression = qobject_cast<QPushButton*>(GetDlgItem(stmtid::Expression)))
        expression->setFocusPolicy(Qt::NoFocus);
    if (QWidget* browse = GetDlgItem(propsid::CatalogBrowse))
        browse->hide();

    m_toolBar = ui::CreateToolbarInDialog(this, 3, GetDlgItem(propsid::ToolBar), QSize(16, 15), kPropsToolBarBitmap,
                                          propscmd::ViewSubmodelText, [this](int command) { OnToolCommand(command); });
    static const char* const kTips[] = {"View submodel text", "View submodel description in PDF",
                                        "View submodel description in HTML"};
    // The tips are listed in the order of the tool bar's actions, and the bound of three keeps the
    // index inside them. Without a submodel all are disabled; otherwise the PDF and HTML buttons
    // depend on whether such a description is found, while the text can be viewed in any case.
    const QList<QAction*> actions = m_toolBar->actions();
    for (int i = 0; i < actions.size() && i < 3; ++i) {
        actions[i]->setToolTip(QString::fromUtf8(kTips[i]));
        const int command = actions[i]->data().toInt();
        if (!m_submodel)
            actions[i]->setEnabled(false);
        else if (command == propscmd::ViewPdf)
            actions[i]->setEnabled(std::filesystem::exists(PropsCompanionFile(*m_submodel, "pdf")));
        else if (command == propscmd::ViewHtml)
            actions[i]->setEnabled(GetTextServices().HasModelDocumentation(m_submodel->GetPath()));
    }
    if (QLabel* file = qobject_cast<QLabel*>(GetDlgItem(propsid::SubmodelFile)); file && m_submodel)
        file->setText(QString::fromStdString(utils::GetBaseName(m_submodel->GetPath(), true)));

    const SubmodelParameterValues read = ReadSubmodelParameterText(m_parameterText, m_formals);
    // The text is set before the signal is connected, so filling the edit composes no preview from
    // a table that still has no rows.
    if (auto* catalog = qobject_cast<QLineEdit*>(GetDlgItem(propsid::Catalog))) {
        catalog->setText(QString::fromStdString(read.catalog));
        connect(catalog, &QLineEdit::textChanged, this, [this] { ComposePreview(); });
    }
    // Reaching this loop implies a submodel, as the formals were taken from it. The reader
    // returned a value for each formal, so the same index fits all the lists; a formal without a
    // record just has an empty comment.
    for (std::size_t i = 0; i < m_formals.size(); ++i) {
        const ParameterItem* formal = m_submodel->formalParameters[i];
        CTreeListItem* row = m_table->AppendItem(TreeListNewItem(m_formals[i].name, read.values[i].c_str(),
                                                                 formal ? formal->comment.c_str() : ""));
        row->boldColumn = read.values[i] == m_formals[i].defaultText ? -1 : 1;
    }
    // Without parameters there is nothing to edit or to show beside the part, so the table and its
    // check box are disabled.
    if (m_formals.empty()) {
        m_table->setEnabled(false);
        if (QWidget* shown = GetDlgItem(propsid::ParametersShown))
            shown->setEnabled(false);
    }
    // Shows the members, the name among them, before the name's signal is connected; the one call
    // below then composes the first preview.
    UpdateData(false);
    if (auto* name = qobject_cast<QLineEdit*>(GetDlgItem(propsid::Name)))
        connect(name, &QLineEdit::textChanged, this, [this] { ComposePreview(); });
    ComposePreview();

    // The value page starts in the first row's value cell, ready for typing. Without parameters
    // there is no such row, so the name gets the focus on either page.
    if (PartIndex() == 0 || m_formals.empty()) {
        if (auto* name = qobject_cast<QLineEdit*>(GetDlgItem(propsid::Name))) {
            name->setFocus(Qt::OtherFocusReason);
            name->selectAll();
        }
    } else {
        m_table->setFocus(Qt::OtherFocusReason);
        m_table->SelectItem(m_table->Model().FirstRow(), 1, false, false);
    }
    return false;
}

void CPartPropsModuleDlg::DoDataExchange(platform::CDataExchange& dx)
{
    CPartPropsDlg::DoDataExchange(dx);
    platform::DDX_Check(dx, propsid::ParametersShown, m_parametersShown);
    platform::DDX_Text(dx, propsid::HeaderName, m_headerName);
    platform::DDX_Text(dx, propsid::HeaderComment, m_headerComment);
    platform::DDX_Check(dx, propsid::NameShown, m_nameShown);
    DDX_Identifier(dx, propsid::Name, m_name);
    // Loading ends here because OnInitDialog fills the catalogue and the table itself. Saving
    // without a table must not go on either: it would build the text from no values and lose those
    // the part has.
    if (!dx.IsSaving() || !m_table)
        return;
    const std::string catalog = CatalogText();
    if (!catalog.empty()) {
        // The submodel's folder is handed to the check along with the reference; an empty message
        // means that the reference is accepted.
        const std::string folder = m_submodel ? m_submodel->GetFolder() : std::string();
        const std::string message = CheckCatalogReference(catalog, folder);
        if (!message.empty()) {
            dx.PrepareCtrl(propsid::Catalog);
            utils::ShowMessage(message);
            dx.Fail();
        }
    }
    // Replaces the old parameter text as a whole: values equal to their defaults vanish from it,
    // even if they had been written out before.
    m_parameterText = BuildSubmodelParameterText(catalog, m_formals, RowValues());
    ComposePreview();
}

void CPartPropsModuleDlg::OnToolCommand(int command)
{
    if (!m_submodel)
        return;
    if (command == propscmd::ViewSubmodelText) {
        std::pair<int, int> range;
        // A local submodel shares its file with other text, so the viewer is given the range of
        // its definition. For a submodel with its own file it gets null instead.
        const bool local = PropsLocalDefinitionRange(*m_submodel, range);
        CModelViewerDialog viewer(m_submodel->GetPath(), local ? &range : nullptr, this);
        // Room for a submodel's header and a page of its statements.
        viewer.resize(640, 480);
        viewer.DoModal();
    } else if (command == propscmd::ViewPdf) {
        GetTextServices().OpenWithViewer("pdf", PropsCompanionFile(*m_submodel, "pdf"));
    } else if (command == propscmd::ViewHtml) {
        GetTextServices().ShowModelDocumentation(m_submodel->GetPath());
    }
}

// --- the editors ------------------------------------------------------------------

bool EditDiagramObjectProperties(CDiagramView& view, diagram::CDSelectable* object, int page)
{
    CDiagramDoc& doc = view.GetDiagramDoc();
    if (!object || doc.IsReadOnly())
        return false;
    // Happens before the kind is looked at, so an object without properties also ends up selected
    // alone although the result is false.
    PropsSelectAlone(doc, object);
    // The kind decides which class the cast may assume, so a new kind needs its own case here. The
    // page matters to parts alone.
    switch (object->GetKind()) {
    case diagram::KindPart: return EditPartProperties(view, static_cast<diagram::CDPart*>(object), page);
    case diagram::KindLabel: return EditLabelName(view, static_cast<diagram::CDNodeLabel*>(object));
    case diagram::KindBusEntry: return EditBusEntryName(view, static_cast<diagram::CDBusEntry*>(object));
    case diagram::KindTextNote: return EditTextNote(view, static_cast<diagram::CDTextNote*>(object));
    default: return false;
    }
}

bool EditSelectedDiagramObject(CDiagramView& view, int page)
{
    diagram::CDSelectable* object = PropsOnlySelected(view.GetDiagramDoc());
    return object && EditDiagramObjectProperties(view, object, page);
}

bool EditDiagramTagOwner(CDiagramView& view, diagram::CDTag* tag)
{
    // The tag belongs to a taggable side of the object, which in turn leads to the selectable
    // object, hence the two steps and a test for null at both.
    diagram::IDTaggable* owner = tag ? tag->GetOwner() : nullptr;
    if (!owner || !owner->GetOwner())
        return false;
    // The second tag of a part is its value; a click on it opens the dialog there, and any other
    // tag leads to the name.
    const int page = tag == owner->GetSecondTag() ? PartPageValue : PartPageName;
    return EditDiagramObjectProperties(view, owner->GetOwner(), page);
}

bool EditDiagramTitle(CDiagramView& view)
{
    CDiagramDoc& doc = view.GetDiagramDoc();
    if (doc.IsReadOnly())
        return false;
    auto dialog = PropsMakeDialog<CDiagramTitleDlg>(&view);
    dialog->m_text = doc.GetDiagram()->GetTitle();
    // The dialog is read only after an accepted run. A title that did not change ends here too, so
    // it adds no undo state.
    if (!PropsRunModal(view, *dialog) || dialog->m_text == doc.GetDiagram()->GetTitle())
        return false;
    // The diagram is asked for again after the push, so that the new title goes to the current
    // state and the saved one keeps the old.
    doc.PushUndoState();
    doc.GetDiagram()->SetTitle(dialog->m_text);
    doc.InvalidateViews();
    doc.UpdateTitle();
    return true;
}

bool EditLabelName(CDiagramView& view, diagram::CDNodeLabel* label)
{
    CDiagramDoc& doc = view.GetDiagramDoc();
    if (!label || doc.IsReadOnly())
        return false;
    PropsSelectAlone(doc, label);
    // Comes before the name is read, so that the dialog offers the numbered name and not its
    // placeholder.
    doc.GetDiagram()->NumberPlaceholderNames();
    doc.InvalidateViews();
    auto dialog = PropsMakeDialog<CPartPropsLabelDlg>(&view);
    dialog->m_text = label->GetName();
    if (!PropsRunModal(view, *dialog))
        return false;
    const std::string name = dialog->m_text;
    // The name decides which nodes are connected, so connectivity is rebuilt. Unlike the title, an
    // unchanged name confirmed with OK still makes an undo state.
    PropsApplyToSelected(doc, true, [&](diagram::CDSelectable& object) { object.SetName(name); });
    return true;
}

bool EditBusEntryName(CDiagramView& view, diagram::CDBusEntry* entry)
{
    CDiagramDoc& doc = view.GetDiagramDoc();
    if (!entry || doc.IsReadOnly())
        return false;
    PropsSelectAlone(doc, entry);
    doc.GetDiagram()->NumberPlaceholderNames();
    doc.InvalidateViews();
    auto dialog = PropsMakeDialog<CBusEntryProperties>(&view);
    dialog->m_text = entry->GetNameTag().GetText();
    if (!PropsRunModal(view, *dialog))
        return false;
    const std::string name = dialog->m_text;
    // Reads and writes the text of the name tag itself, and checks the kind before the cast
    // because the selection hands over a general object.
    PropsApplyToSelected(doc, true, [&](diagram::CDSelectable& object) {
        if (object.GetKind() == diagram::KindBusEntry)
            static_cast<diagram::CDBusEntry&>(object).GetNameTag().SetText(name);
    });
    return true;
}

bool EditTextNote(CDiagramView& view, diagram::CDTextNote* note)
{
    CDiagramDoc& doc = view.GetDiagramDoc();
    if (!note || doc.IsReadOnly())
        return false;
    PropsSelectAlone(doc, note);
    auto dialog = PropsMakeDialog<CTextNoteDlg>(&view);
    dialog->m_text = note->GetName();
    if (!PropsRunModal(view, *dialog))
        return false;
    const std::string text = dialog->m_text;
    // A note connects to nothing, so a repaint is enough.
    PropsApplyToSelected(doc, false, [&](diagram::CDSelectable& object) { object.SetName(text); });
    return true;
}

bool EditPartProperties(CDiagramView& view, diagram::CDPart* part, int page)
{
    CDiagramDoc& doc = view.GetDiagramDoc();
    if (!part || doc.IsReadOnly() || !part->HasType())
        return false;
    PropsSelectAlone(doc, part);
    RegisterPropsStrings();
    // Must precede the context below, which looks the part up by its name in the regenerated text.
    doc.GetDiagram()->NumberPlaceholderNames();
    doc.InvalidateViews();
    const bool takesValue = part->HasValue();
    const bool submodel = part->IsSubmodel();
    // Declared before the context, which refers to its text, so that it is destroyed after it. Its
    // destructor runs on each way out from here, also when the submodel is missing, and then
    // settles the text's time and file.
    CPropsRelatedText related(view);
    const CPropsPartContext statement(doc, related.Text(), *part);

    std::string name;
    bool nameShown = true;
    std::string value;
    bool valueShown = true;
    bool accepted = false;
    if (submodel) {
        const std::string submodelName = part->GetSubmodelName();
        // A counted reference that is given back after the dialog has gone.
        CSystemInfo* info = doc.ResolveSubmodelInfo(submodelName);
        // Binding can change the part's pins, so the connections are rebuilt before the dialog
        // composes statements from their nodes. This happens even if the user cancels.
        part->BindSubmodelPoles(doc.GetPathName());
        PropsRebuildAndShow(doc);
        if (!info) {
            std::string message = utils::LoadStringResource(kSubmodelFileMissing);
            utils::FormatPlaceholder(message, submodelName);
            utils::ShowMessage(message);
            return false;
        }
        auto dialog = PropsMakeDialog<CPartPropsModuleDlg>(info, page == PartPageValue, &view);
        dialog->m_parameterText = part->GetValueTag().GetText();
        dialog->m_parametersShown = part->GetValueTag().IsVisible();
        dialog->m_headerName = info->GetName();
        dialog->m_headerComment = info->GetComment();
        dialog->m_name = part->GetName();
        dialog->m_nameShown = part->GetNameTag().IsVisible();
        dialog->SetContext(statement.Context());
        // The composer keeps a plain pointer to the part, which is sound since it is used just
        // while the dialog runs and before the undo state is pushed. The parameter text is passed
        // even when empty, so that clearing all values shows in the preview.
        dialog->SetComposer([part](const std::string& newName, const std::string& parameters) {
            return PropsPartStatement(*part, newName, &parameters);
        });
        accepted = PropsRunModal(view, *dialog);
        if (accepted) {
            // Copied out because the dialog is destroyed before the values are applied.
            name = dialog->m_name;
            nameShown = dialog->m_nameShown;
            value = dialog->m_parameterText;
            valueShown = dialog->m_parametersShown;
        }
        // The dialog uses the submodel through a plain pointer, so it has to go before the
        // reference is released.
        dialog.reset();
        info->Release();
    } else {
        // A part that takes no value gets the form with the name alone, and its value members keep
        // their initial state.
        auto dialog = PropsMakeDialog<CPartPropsElementDlg>(part, takesValue, page == PartPageValue, &view);
        dialog->m_description = part->GetSymbol().GetDescription();
        dialog->m_dimension = part->GetSymbol().GetDimension();
        if (takesValue) {
            dialog->m_value.text = part->GetValueTag().GetText();
            dialog->m_valueShown = part->GetValueTag().IsVisible();
        }
        dialog->m_name = part->GetName();
        dialog->m_nameShown = part->GetNameTag().IsVisible();
        dialog->SetContext(statement.Context());
        accepted = PropsRunModal(view, *dialog);
        if (accepted) {
            name = dialog->m_name;
            nameShown = dialog->m_nameShown;
            value = dialog->m_value.text;
            valueShown = dialog->m_valueShown;
        }
    }
    // A cancel adds no undo state, but the selection and the numbered placeholder names remain.
    if (!accepted)
        return false;
    // Changes to a text read for the dialog are saved only if the statement could be checked
    // against it. The save itself waits for the destructor.
    if (statement.Checked())
        related.SaveOnClose();
    // Without a value to edit, the part's value tag is left untouched, its visibility included.
    const bool withValue = submodel || takesValue;
    PropsApplyToSelected(doc, true, [&](diagram::CDSelectable& object) {
        if (object.GetKind() != diagram::KindPart)
            return;
        auto& edited = static_cast<diagram::CDPart&>(object);
        edited.SetName(name);
        edited.GetNameTag().SetVisible(nameShown);
        if (withValue) {
            edited.GetValueTag().SetText(value);
            edited.GetValueTag().SetVisible(valueShown);
        }
    });
    return true;
}

}  // namespace vexdesk
