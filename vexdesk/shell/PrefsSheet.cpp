/*
 * Builds the options sheet from dialog templates, connects its Tools and Folders pages to their
 * list models, and runs it. ShowOptions reads the stored values, Fill hands them to the pages, and
 * each page's DoDataExchange moves them between its members and widgets and checks them on saving.
 * Collect then gathers the members and list rows for writing, and the caller's steps bring the
 * rest of the program up to date. Fill has to come before the sheet runs, and Collect after a
 * successful save, since it does not read the edit fields itself.
 */
#include "vexdesk/shell/PrefsSheet.h"

#include "platform/GuiServices.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/SettingsTable.h"
#include "vexdesk/ui/DialogHelpers.h"
#include "vexdesk/ui/MyBitmapButton.h"
#include "vexdesk/ui/SmallIcon.h"
#include "vexdesk/ui/TreeListCtrl.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace vexdesk {

namespace {

using platform::ControlKind;
using platform::DialogItem;
using platform::DialogTemplate;

constexpr int kCommandLabel = 1290;
constexpr int kArgumentLabel = 1291;
constexpr int kFolderLabel = 1292;
constexpr int kPsBrowse = 1035;
constexpr int kPdfBrowse = 1033;
constexpr int kHtmlBrowse = 1026;
constexpr int kPsFind = 1162;
constexpr int kPdfFind = 1161;
constexpr int kHtmlFind = 1160;

// The stored page index of each tab, in tab order.
constexpr std::array<int, 5> kTabPages = {prefspage::Editor, prefspage::Plot, prefspage::Diagram, prefspage::Tools,
                                          prefspage::Folders};

// Page indexes are what the settings store and tab positions are what the sheet uses. An index
// that is not in the table, such as a damaged stored value, opens the first tab.
int TabOfPage(int pageIndex)
{
    for (std::size_t tab = 0; tab < kTabPages.size(); ++tab)
        if (kTabPages[tab] == pageIndex)
            return static_cast<int>(tab);
    return 0;
}

// Placeholders in order, so a value holding "{}" is not filled again.
std::string FillInOrder(std::string text, std::initializer_list<std::string> values)
{
    // The search goes on behind the inserted value: "'{}': {}" filled with "{}" and "ls" gives
    // "'{}': ls". Surplus values are ignored and surplus placeholders stay in the text.
    std::size_t at = 0;
    for (const std::string& value : values) {
        at = text.find("{}", at);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, value);
        at += value.size();
    }
    return text;
}

// The widget takes the placeholder's slot in the form's rows, or its place.
void TakeSlot(QWidget* placeholder, QWidget* widget)
{
    QWidget* parent = placeholder->parentWidget();
    widget->setParent(parent);
    // replaceWidget hands back the layout item that held the placeholder, and the caller has to
    // delete it. It returns null when the layout does not contain the placeholder; the widget then
    // takes over the old geometry.
    QLayoutItem* slot = parent && parent->layout() ? parent->layout()->replaceWidget(placeholder, widget) : nullptr;
    if (slot)
        delete slot;
    else
        widget->setGeometry(placeholder->geometry());
    // The placeholder is hidden and not deleted. The widget needs an explicit show, because
    // setParent hides it.
    placeholder->hide();
    widget->show();
}

// A whole number, with the framework's message when the text is not one.
void DDX_Int(platform::CDataExchange& dx, int id, int& value)
{
    try {
        platform::DDX_Text(dx, id, value);
    } catch (const platform::CExchangeFailed&) {
        // The exception is passed on after the message, so the exchange stops and the fields that
        // follow are not read.
        utils::ShowMessage("Please enter an integer.");
        throw;
    }
}

void DDV_MinMaxInt(platform::CDataExchange& dx, int value, int minimum, int maximum)
{
    // The range counts only when saving, so a stored value outside it can still be shown and
    // corrected. Both limits are allowed.
    if (!dx.IsSaving() || (value >= minimum && value <= maximum))
        return;
    utils::ShowMessage("Please enter an integer between " + std::to_string(minimum) + " and " +
                       std::to_string(maximum) + ".");
    dx.Fail();
}

// Arrows beside a number field: they and the field's Up and Down keys step
// the number within the range.
class CUpDown : public QWidget {
public:
    CUpDown(QLineEdit* buddy, int minimum, int maximum) : m_buddy(buddy), m_min(minimum), m_max(maximum)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const bool up : {true, false}) {
            auto* arrow = new QToolButton(this);
            arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
            arrow->setAutoRepeat(true);
            arrow->setFixedSize(16, 10);
            // The lambda copies the direction, as the loop variable is gone by the time an arrow
            // is clicked. With auto-repeat on, holding the arrow down keeps stepping.
            connect(arrow, &QToolButton::clicked, this, [this, up] { Step(up ? 1 : -1); });
            layout->addWidget(arrow);
        }
        buddy->installEventFilter(this);
    }
    void SetRange(int minimum, int maximum)
    {
        m_min = minimum;
        m_max = maximum;
    }
    void Step(int delta)
    {
        bool ok = false;
        const int now = m_buddy->text().trimmed().toInt(&ok);
        // Text that is not a number becomes the minimum. The clamp also pulls in a typed value
        // outside the range: with limits 20 and 5000, stepping up from 12 gives 20, and from 5000
        // it stays at 5000.
        const int next = std::clamp(ok ? now + delta : m_min, m_min, m_max);
        m_buddy->setText(QString::number(next));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_buddy && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                Step(key == Qt::Key_Up ? 1 : -1);
                // Returning true keeps the arrow keys from the field itself; other keys go through
                // to it as usual.
                return true;
            }
        }
        return false;
    }

private:
    QLineEdit* m_buddy;
    int m_min;
    int m_max;
};

DialogTemplate EditorTemplate()
{
    return {364,
            "Editor",
            {
                {-1, ControlKind::GroupBox, "Automatic text formatting", 7, 7, 230, 50, true},
                {-1, ControlKind::Label, "&Maximum text width:", 14, 21, 100, 10, false},
                {prefsid::FormatWidth, ControlKind::Edit, "", 120, 19, 50, 14, true},
                {-1, ControlKind::Label, "&Hanging indent:", 14, 39, 100, 10, false},
                {prefsid::HangingIndent, ControlKind::Edit, "", 120, 37, 50, 14, true},
                {-1, ControlKind::GroupBox, "Auto save", 7, 64, 230, 36, true},
                {prefsid::AutosaveEnabled, ControlKind::CheckBox, "&Enabled", 14, 79, 50, 10, true},
                {-1, ControlKind::Label, "Save each", 70, 79, 40, 10, false},
                {prefsid::AutosavePeriod, ControlKind::Edit, "", 114, 77, 40, 14, true},
                {prefsid::AutosaveSpin, ControlKind::Label, "", 155, 77, 10, 14, false},
                {-1, ControlKind::Label, "second(s)", 168, 79, 50, 10, false},
            }};
}

DialogTemplate ToolsTemplate()
{
    std::vector<DialogItem> items;
    const struct {
        const char* label;
        int icon, field, browse, find, y;
    } viewers[] = {{"&PostScript viewer:", 1179, prefsid::PsViewer, kPsBrowse, kPsFind, 7},
                   {"P&DF viewer:", 1178, prefsid::PdfViewer, kPdfBrowse, kPdfFind, 25},
                   {"&HTML viewer:", 1177, prefsid::HtmlViewer, kHtmlBrowse, kHtmlFind, 43}};
    // Each viewer gets a row of five controls placed from its y. For the PDF row y is 25, so the
    // label sits at 27, the icon at 26 and the field and buttons at 25. The icon ids are repeated
    // as plain numbers in OnInitDialog and have to be changed there too.
    for (const auto& viewer : viewers) {
        items.push_back({-1, ControlKind::Label, viewer.label, 7, viewer.y + 2, 62, 10, false});
        items.push_back({viewer.icon, ControlKind::Label, "", 70, viewer.y + 1, 10, 10, false});
        items.push_back({viewer.field, ControlKind::Edit, "", 84, viewer.y, 130, 14, true});
        items.push_back({viewer.browse, ControlKind::Button, "...", 216, viewer.y, 16, 14, true});
        items.push_back({viewer.find, ControlKind::Button, "Find", 234, viewer.y, 30, 14, true});
    }
    // The labels without text for the row bar, the list and the command's icon only reserve space;
    // the constructor and OnInitDialog put the real controls there.
    const std::vector<DialogItem> rest = {
        {-1, ControlKind::Label, "User-defined tools", 7, 63, 120, 10, false},
        {-1, ControlKind::Label, "Menu title", 7, 76, 100, 10, false},
        {prefsid::RowBar, ControlKind::Label, "", 200, 75, 64, 12, false},
        {prefsid::ToolList, ControlKind::Label, "", 7, 90, 257, 60, true},
        {kCommandLabel, ControlKind::Label, "Command:", 7, 156, 52, 10, false},
        {1176, ControlKind::Label, "", 60, 155, 10, 10, false},
        {prefsid::ToolCommand, ControlKind::Edit, "", 74, 154, 160, 14, true},
        {prefsid::BrowseCommand, ControlKind::Button, "...", 236, 154, 28, 14, true},
        {kArgumentLabel, ControlKind::Label, "Argument:", 7, 174, 66, 10, false},
        {prefsid::ToolArgument, ControlKind::Edit, "", 74, 172, 160, 14, true},
        {prefsid::ArgumentMacros, ControlKind::Button, ">", 236, 172, 28, 14, true},
        {kFolderLabel, ControlKind::Label, "Initial folder:", 7, 192, 66, 10, false},
        {prefsid::ToolFolder, ControlKind::Edit, "", 74, 190, 160, 14, true},
        {prefsid::FolderMacros, ControlKind::Button, ">", 236, 190, 28, 14, true},
        {prefsid::ToolModal, ControlKind::CheckBox, "&Modal", 74, 208, 60, 10, true},
    };
    items.insert(items.end(), rest.begin(), rest.end());
    return {370, "Tools", items};
}

DialogTemplate DirsTemplate()
{
    return {363,
            "Folders",
            {
                {-1, ControlKind::Label, "Problem folder: Text && Diagram files", 7, 7, 200, 10, false},
                {1225, ControlKind::Label, "", 7, 21, 10, 10, false},
                {prefsid::ProblemFolder, ControlKind::ComboBox, "", 20, 20, 200, 14, true},
                {prefsid::BrowseProblemFolder, ControlKind::Button, "...", 222, 20, 20, 14, true},
                {-1, ControlKind::Label, "Submodel folders: Text && Diagram && Symbol Library files", 7, 41, 190, 10,
                 false},
                {prefsid::RowBar, ControlKind::Label, "", 200, 40, 64, 12, false},
                {1202, ControlKind::Label, "", 7, 56, 10, 10, false},
                {prefsid::FolderList, ControlKind::Label, "", 20, 55, 244, 100, true},
            }};
}

// Argument macros: command, menu text, inserted text; 0 separates.
struct MacroEntry {
    // A menu action inserts the macro text as it stands; the command number is only attached to
    // the action as data, apart from 0, which makes a separator.
    int command;
    const char* text;
    const char* macro;
};
constexpr MacroEntry kArgumentMacros[] = {
    {6201, "File Path", "$(FilePath)"},   {6198, "File Folder", "$(FileDir)"}, {6200, "File Name", "$(FileName)"},
    {6199, "File Extension", "$(FileExt)"}, {0, "", ""},                       {6196, "Current Folder", "$(CurDir)"},
    {6197, "Morvex Folder", "$(MorvexDir)"},
};
constexpr MacroEntry kFolderMacros[] = {
    {6204, "File Folder", "$(FileDir)"},
    {6202, "Current Folder", "$(CurDir)"},
    {6203, "Morvex Folder", "$(MorvexDir)"},
};

const char* const kBrowseFilter = "All files (*)|*||";

}  // namespace

CPrefsEditorPage::CPrefsEditorPage(QWidget* parent) : CCSPropertyPage(EditorTemplate(), parent)
{
    auto* field = qobject_cast<QLineEdit*>(GetDlgItem(prefsid::AutosavePeriod));
    // The arrows can only be made here, after the base class has created the controls: they need
    // both the number field and the placeholder whose slot they take.
    TakeSlot(GetDlgItem(prefsid::AutosaveSpin), new CUpDown(field, MinAutosavePeriod, MaxAutosavePeriod));
}

bool CPrefsEditorPage::OnInitDialog()
{
    return CCSPropertyPage::OnInitDialog();
}

// Runs in both directions. When saving, a field that is not a number ends the exchange at once, so
// the members before it may be new while those after it are still old.
void CPrefsEditorPage::DoDataExchange(platform::CDataExchange& dx)
{
    DDX_Int(dx, prefsid::HangingIndent, values.hangingIndent);
    DDX_Int(dx, prefsid::FormatWidth, values.formatWidth);
    platform::DDX_Check(dx, prefsid::AutosaveEnabled, values.autosaveEnabled);
    DDX_Int(dx, prefsid::AutosavePeriod, values.autosaveFreq);
    // The check follows the exchange of the same field because it tests the value that was just
    // read.
    DDV_MinMaxInt(dx, values.autosaveFreq, MinAutosavePeriod, MaxAutosavePeriod);
}

// Data flows both ways here. A selection in the list goes through the model into the fields, and
// typing in a field goes through the model into the selected row. m_list must be set before
// m_model, which is built on the list's model.
CPrefsToolsPage::CPrefsToolsPage(QWidget* parent)
    : CCSPropertyPage(ToolsTemplate(), parent), m_list(new CTreeListCtrl(this)), m_model(m_list->Model())
{
    // The list exists before the page first shows, so the sheet's owner can
    // fill it.
    m_list->CreateFromPlaceholder(GetDlgItem(prefsid::ToolList), TLS_EDITCOLUMN0, "");
    m_list->AddColumnRelative("", 1.0);
    connect(m_list, &CTreeListCtrl::selChange, this, [this](int, CTreeListItem* row) {
        m_model.OnSelChange(row);
        RefreshFields();
    });

    for (auto*& icon : m_icons)
        icon = new ui::CSmallIcon(this);

    // The order of these ids fixes the meaning of the button indexes: 0 is the argument's and 1
    // the folder's, as OnButton expects. The new buttons send the ids of the controls they
    // replace, so they are handled like template buttons.
    const int macroIds[] = {prefsid::ArgumentMacros, prefsid::FolderMacros};
    for (int i = 0; i < 2; ++i) {
        m_macroButtons[i] = new ui::CMyBitmapButton(this);
        TakeSlot(GetDlgItem(macroIds[i]), m_macroButtons[i]);
        const int id = macroIds[i];
        connect(m_macroButtons[i], &QPushButton::clicked, this, [this, id] { OnButton(id); });
    }

    const auto makeMenu = [this](const auto& entries, int fieldId) {
        auto* menu = new QMenu(this);
        for (const MacroEntry& entry : entries) {
            if (entry.command == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(entry.text);
            action->setData(entry.command);
            // The lambda keeps its own copy of the macro along with the id of the field it goes
            // into, so both menus can share InsertMacro.
            const std::string macro = entry.macro;
            connect(action, &QAction::triggered, this, [this, fieldId, macro] { InsertMacro(fieldId, macro); });
        }
        return menu;
    };
    m_argumentMenu = makeMenu(kArgumentMacros, prefsid::ToolArgument);
    m_folderMenu = makeMenu(kFolderMacros, prefsid::ToolFolder);

    connect(Field(prefsid::ToolCommand), &QLineEdit::textChanged, this, [this](const QString& text) {
        // RefreshFields also changes the text and sets this flag meanwhile, so only edits made
        // outside it are stored in the row.
        if (m_refreshing)
            return;
        m_model.SetCommand(text.toStdString());
        m_icons[3]->SetIconFile(text.toStdString(), 0);
        m_list->RedrawItem(m_list->GetSelectedItem());
    });
    connect(Field(prefsid::ToolArgument), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_refreshing)
            m_model.SetArgument(text.toStdString());
    });
    connect(Field(prefsid::ToolFolder), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_refreshing)
            m_model.SetFolder(text.toStdString());
    });
    // The box uses clicked, which setChecked does not emit, so RefreshFields can set it without
    // the m_refreshing test the text fields need.
    connect(qobject_cast<QAbstractButton*>(GetDlgItem(prefsid::ToolModal)), &QAbstractButton::clicked, this,
            [this](bool checked) { m_model.SetModal(checked); });
}

QLineEdit* CPrefsToolsPage::Field(int id) const { return qobject_cast<QLineEdit*>(GetDlgItem(id)); }

QMenu* CPrefsToolsPage::MacroMenu(int fieldId) const
{
    return fieldId == prefsid::ToolFolder ? m_folderMenu : m_argumentMenu;
}

bool CPrefsToolsPage::OnInitDialog()
{
    CCSPropertyPage::OnInitDialog();
    // The paths and places run in the order of m_icons: 0 PostScript, 1 PDF, 2 HTML. OnButton and
    // DoDataExchange rely on the same indexes, and icon 3 belongs to the current tool's command.
    const std::string* paths[] = {&psViewer, &pdfViewer, &htmlViewer};
    const int places[] = {1179, 1178, 1177};
    for (int i = 0; i < 3; ++i)
        m_icons[i]->CreateFromFile(*paths[i], 0, true, GetDlgItem(places[i]));
    m_icons[3]->CreateFromFile(Field(prefsid::ToolCommand)->text().toStdString(), 0, true, GetDlgItem(1176));
    // The sheet has filled the list before it runs, so the first tool can be selected here. With
    // no tools nothing is selected, and EnableToolFields below turns the fields off.
    if (CTreeListItem* first = m_list->Model().FirstRow())
        m_list->SelectItem(first, 0, false, true);
    for (ui::CMyBitmapButton* button : m_macroButtons)
        button->SetBitmap(106);
    m_rowBar = ui::CreateToolbarInDialog(this, 4, GetDlgItem(prefsid::RowBar), QSize(16, 15), 113, NewRowCommand,
                                         [this](int command) { OnRowCommand(command); });
    EnableToolFields();
    return true;
}

void CPrefsToolsPage::RefreshFields()
{
    const CToolsPageModel::Fields& fields = m_model.GetFields();
    // setText emits textChanged. Without the flag each assignment would come back through the
    // model's setters as if the user had typed it into the selected row.
    m_refreshing = true;
    Field(prefsid::ToolCommand)->setText(QString::fromStdString(fields.command));
    Field(prefsid::ToolArgument)->setText(QString::fromStdString(fields.argument));
    Field(prefsid::ToolFolder)->setText(QString::fromStdString(fields.folder));
    qobject_cast<QAbstractButton*>(GetDlgItem(prefsid::ToolModal))->setChecked(fields.modal);
    m_refreshing = false;
    // Set here explicitly, because the text handler that normally updates this icon returns early
    // while the flag is on.
    m_icons[3]->SetIconFile(fields.command, 0);
}

void CPrefsToolsPage::EnableToolFields()
{
    // Depends on whether the list has rows, not on the selection, so it has to be called again
    // whenever a command may have added the first row or removed the last.
    const bool on = m_model.FieldsEnabled();
    for (int id : {kCommandLabel, prefsid::ToolCommand, prefsid::BrowseCommand, kArgumentLabel, prefsid::ToolArgument,
                   kFolderLabel, prefsid::ToolFolder})
        GetDlgItem(id)->setEnabled(on);
    for (ui::CMyBitmapButton* button : m_macroButtons)
        button->setEnabled(on);
    m_icons[3]->setEnabled(on);
}

void CPrefsToolsPage::OnRowCommand(int command)
{
    switch (command) {
    case NewRowCommand:
        m_model.NewRow();
        break;
    case DeleteRowCommand:
        if (!m_list->GetSelectedItem())
            return;
        // The page takes the focus before the row is removed, so that a widget inside the list
        // loses it while the row still exists. The list gets the focus back afterwards.
        setFocus();
        m_model.DeleteRow();
        m_list->setFocus();
        break;
    case MoveRowDownCommand:
        m_model.MoveRowDown();
        break;
    case MoveRowUpCommand:
        m_model.MoveRowUp();
        break;
    default:
        return;
    }
    // The model changes its field copy without touching the widgets, so fields, list and enabled
    // state are brought up to date together. Unknown commands have already returned above.
    RefreshFields();
    m_list->viewport()->update();
    EnableToolFields();
}

void CPrefsToolsPage::InsertMacro(int fieldId, const std::string& macro)
{
    QLineEdit* field = Field(fieldId);
    if (!field)
        return;
    const QString text = field->text();
    // Without a selection start and end are equal, and the macro is inserted at the cursor without
    // replacing anything.
    int start = field->cursorPosition();
    int end = start;
    if (field->hasSelectedText()) {
        start = field->selectionStart();
        end = start + static_cast<int>(field->selectedText().size());
    }
    // Positions of the field count characters; the model counts bytes.
    const int byteStart = static_cast<int>(text.left(start).toUtf8().size());
    const int byteEnd = static_cast<int>(text.left(end).toUtf8().size());
    // With "é" in the field and the cursor behind it, position 1 becomes byte 2. Inserting
    // "$(CurDir)" gives caret byte 11, which is turned back into position 10 below.
    const auto [result, caret] = CToolsPageModel::InsertMacro(text.toStdString(), byteStart, byteEnd, macro);
    const QString newText = QString::fromStdString(result);
    // The change reaches the selected row through the field's textChanged handler. setText also
    // moves the cursor to the end, so the caret must be placed after it.
    field->setText(newText);
    field->setCursorPosition(static_cast<int>(QString::fromStdString(result.substr(0, caret)).size()));
    field->setFocus();
}

// Exchanges the three paths outside the page's own DoDataExchange, which on saving would also run
// the check over all tools and could fail.
void CPrefsToolsPage::ExchangeViewers(bool save)
{
    // Only the paths: a tool still being typed is not checked here.
    platform::CDataExchange dx(*this, save);
    platform::DDX_Text(dx, prefsid::PsViewer, psViewer);
    platform::DDX_Text(dx, prefsid::PdfViewer, pdfViewer);
    platform::DDX_Text(dx, prefsid::HtmlViewer, htmlViewer);
}

void CPrefsToolsPage::FindViewer(const std::string& extension, std::string& path, ui::CSmallIcon* icon)
{
    // Typed paths are saved into the members first, because ExchangeViewers(false) below rewrites
    // all three fields and would otherwise undo edits in the other two.
    ExchangeViewers(true);
    const std::string program = FindAssociatedProgram(extension);
    if (program.empty()) {
        utils::ShowMessage(FillInOrder("Default application for file-name extension '{}' was not found", {extension}));
        return;
    }
    // The reference is to one of the page's path members, so this assignment is what the exchange
    // below puts into the field. When no program is found, the path stays as typed.
    path = program;
    if (icon)
        icon->SetIconFile(program, 0);
    ExchangeViewers(false);
    utils::ShowMessage(
        FillInOrder("Default application for the file-name extension '{}' was found:\n{}", {extension, program}),
        utils::MessageStyle::IconInformation);
}

void CPrefsToolsPage::BrowseViewer(std::string& path, ui::CSmallIcon* icon)
{
    // Saving first also makes the prompt start from the path as typed, since path refers to a
    // member. An empty result means nothing was chosen and changes nothing.
    ExchangeViewers(true);
    const std::string chosen = PromptFileName(true, path, true, {}, 0, nullptr, kBrowseFilter);
    if (chosen.empty())
        return;
    path = chosen;
    if (icon)
        icon->SetIconFile(chosen, 0);
    ExchangeViewers(false);
}

void CPrefsToolsPage::OnButton(int id)
{
    switch (id) {
    case kPsBrowse:
        return BrowseViewer(psViewer, m_icons[0]);
    case kPdfBrowse:
        return BrowseViewer(pdfViewer, m_icons[1]);
    case kHtmlBrowse:
        return BrowseViewer(htmlViewer, m_icons[2]);
    case kPsFind:
        return FindViewer("ps", psViewer, m_icons[0]);
    case kPdfFind:
        return FindViewer("pdf", pdfViewer, m_icons[1]);
    case kHtmlFind:
        return FindViewer("html", htmlViewer, m_icons[2]);
    case prefsid::BrowseCommand: {
        QLineEdit* field = Field(prefsid::ToolCommand);
        const std::string chosen = PromptFileName(true, field->text().toStdString(), true, {}, 0, nullptr, kBrowseFilter);
        // Setting the field is enough: its textChanged handler updates the row, the icon and the
        // list.
        if (!chosen.empty())
            field->setText(QString::fromStdString(chosen));
        return;
    }
    case prefsid::ArgumentMacros:
    case prefsid::FolderMacros: {
        QWidget* button = m_macroButtons[id == prefsid::ArgumentMacros ? 0 : 1];
        // popup returns at once, so the insertion happens later, when the chosen action is
        // triggered. The menu opens at the button's upper right corner.
        MacroMenu(id == prefsid::ArgumentMacros ? prefsid::ToolArgument : prefsid::ToolFolder)
            ->popup(button->mapToGlobal(QPoint(button->width(), 0)));
        return;
    }
    default:
        return;
    }
}

void CPrefsToolsPage::DoDataExchange(platform::CDataExchange& dx)
{
    platform::DDX_Text(dx, prefsid::PsViewer, psViewer);
    platform::DDX_Text(dx, prefsid::PdfViewer, pdfViewer);
    platform::DDX_Text(dx, prefsid::HtmlViewer, htmlViewer);
    // Loading needs no check and only brings the icons in line with the paths. Saving goes on to
    // test every tool in the list, not just the selected one.
    if (!dx.IsSaving()) {
        m_icons[0]->SetIconFile(psViewer, 0);
        m_icons[1]->SetIconFile(pdfViewer, 0);
        m_icons[2]->SetIconFile(htmlViewer, 0);
        return;
    }
    CTreeListItem* invalid = m_model.FindInvalidTool();
    if (!invalid)
        return;
    // The failing row is selected before the message appears, so that the list points at the tool
    // the message names.
    m_list->SelectItem(invalid, 0, false, true);
    dx.PrepareCtrl(prefsid::ToolCommand);
    utils::ShowMessage(FillInOrder("In menu item '{}', the command\n{} is invalid.",
                                   {invalid->GetColumnText(0), invalid->GetColumnText(1)}));
    dx.Fail();
}

// The list is created here and not in OnInitDialog, because the sheet's Fill puts the folders in
// before the page is initialized. A click on a cell's button ignores the reported row and works on
// the selected one.
CPrefsDirsPage::CPrefsDirsPage(QWidget* parent)
    : CCSPropertyPage(DirsTemplate(), parent), m_list(new CTreeListCtrl(this)), m_model(m_list->Model())
{
    m_list->CreateFromPlaceholder(GetDlgItem(prefsid::FolderList),
                                  TLS_EDITCOLUMN0 | TLS_CELLBUTTON | TLS_APPENDROWS | TLS_FIXEDEDITOR, "");
    m_list->AddColumnRelative("", 1.0);
    m_list->SetCellButtonCaption("...");
    connect(m_list, &CTreeListCtrl::buttonClick, this, [this](CTreeListItem*, int) { OnCellButton(); });
    for (auto*& icon : m_icons)
        icon = new ui::CSmallIcon(this);
}

bool CPrefsDirsPage::OnInitDialog()
{
    CCSPropertyPage::OnInitDialog();
    if (CTreeListItem* first = m_list->Model().FirstRow())
        m_list->SelectItem(first, 0, false, true);
    m_icons[0]->CreateFromResource(225, true, GetDlgItem(1225));
    m_icons[1]->CreateFromResource(220, true, GetDlgItem(1202));
    m_rowBar = ui::CreateToolbarInDialog(this, 4, GetDlgItem(prefsid::RowBar), QSize(16, 15), 113, NewRowCommand,
                                         [this](int command) { OnRowCommand(command); });
    return true;
}

// Simpler than on the Tools page: the folder is the row's own text, so there are no separate
// fields to refresh and repainting the list is enough.
void CPrefsDirsPage::OnRowCommand(int command)
{
    switch (command) {
    case NewRowCommand:
        m_model.NewRow();
        break;
    case DeleteRowCommand:
        m_model.DeleteRow();
        break;
    case MoveRowDownCommand:
        m_model.MoveRowDown();
        break;
    case MoveRowUpCommand:
        m_model.MoveRowUp();
        break;
    default:
        return;
    }
    m_list->viewport()->update();
}

void CPrefsDirsPage::OnCellButton()
{
    CTreeListItem* row = m_list->GetSelectedItem();
    if (!row)
        return;
    CFolderDialog dialog(row->GetText(), 0, this);
    if (dialog.DoModal() != 1)
        return;
    row->SetText(dialog.GetFolderPath());
    // An open cell editor still holds the old text. It gets the chosen folder and commits it, so
    // that it cannot later put the old text back over the row.
    if (CTreeListEdit* editor = m_list->Editor()) {
        editor->setText(QString::fromStdString(dialog.GetFolderPath()));
        editor->Commit();
    }
    m_list->RedrawItem(row);
}

void CPrefsDirsPage::OnButton(int id)
{
    if (id != prefsid::BrowseProblemFolder)
        return;
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(prefsid::ProblemFolder));
    // The typed text is read first so that the folder dialog starts from it and not from the last
    // exchanged value. Only result 1 changes the box.
    problemFolder = combo->currentText().toStdString();
    CFolderDialog dialog(problemFolder, 0, this);
    if (dialog.DoModal() != 1)
        return;
    problemFolder = dialog.GetFolderPath();
    combo->setEditText(QString::fromStdString(problemFolder));
}

void CPrefsDirsPage::DoDataExchange(platform::CDataExchange& dx)
{
    DDX_HistoryCombo(dx, prefsid::ProblemFolder, problemFolder, "Prefs-Data-Problem");
    // The folder must exist only when saving, so a stored folder that has since gone is still
    // shown. The submodel folders are not checked here.
    if (!dx.IsSaving() || utils::DirectoryExists(problemFolder))
        return;
    utils::ShowMessage("Folder\n" + problemFolder + "\n does not exist.");
    dx.PrepareCtrl(prefsid::ProblemFolder);
    dx.Fail();
}

CPrefsSheet::CPrefsSheet(QWidget* parent, int firstPage)
    : CCSPropertySheet("Morvex options", parent, TabOfPage(firstPage)),
      m_editor(new CPrefsEditorPage),
      m_plot(new CPrefsPlotPage),
      m_diagram(new CPrefsDiagramPage),
      m_tools(new CPrefsToolsPage),
      m_dirs(new CPrefsDirsPage)
{
    // The pages must be added in the order of kTabPages, since TabOfPage and ActivePageIndex
    // translate tab positions through that table alone.
    AddPage(m_editor);
    AddPage(m_plot);
    AddPage(m_diagram);
    AddPage(m_tools);
    AddPage(m_dirs);
    // All tabs in one row, each with its picture.
    Tabs()->setUsesScrollButtons(false);
    const std::vector<QIcon> images = ui::DialogBitmapImages(123);
    // Pictures are picked by page index, not tab position, and a tab without a matching picture
    // simply has no icon.
    for (std::size_t tab = 0; tab < kTabPages.size(); ++tab)
        if (static_cast<std::size_t>(kTabPages[tab]) < images.size())
            Tabs()->setTabIcon(static_cast<int>(tab), images[static_cast<std::size_t>(kTabPages[tab])]);
}

void CPrefsSheet::SetActivePageIndex(int pageIndex) { SetActivePage(TabOfPage(pageIndex)); }

int CPrefsSheet::ActivePageIndex() const
{
    const int tab = GetActiveIndex();
    // A position outside the table, such as -1 for no active tab, is reported as the Editor page,
    // so the stored index is always a known one.
    return tab >= 0 && tab < static_cast<int>(kTabPages.size()) ? kTabPages[static_cast<std::size_t>(tab)]
                                                                  : prefspage::Editor;
}

// Meant to run once per sheet, before it is shown: the two list models append their rows, so a
// second call would show each tool and folder twice.
void CPrefsSheet::Fill(const OptionsValues& values)
{
    m_editor->values = values.editor;
    for (int k = 0; k < gdc::OutputKindCount; ++k) {
        m_plot->Model().SetRecord(k, values.styles.plot[static_cast<std::size_t>(k)]);
        m_diagram->Model().SetRecord(k, values.styles.diagram[static_cast<std::size_t>(k)]);
    }
    m_plot->Model().SetCurrentTab(values.styles.plotTab);
    m_diagram->Model().SetCurrentTab(values.styles.diagramTab);
    m_tools->psViewer = values.psViewer;
    m_tools->pdfViewer = values.pdfViewer;
    m_tools->htmlViewer = values.htmlViewer;
    m_tools->Model().Fill(values.tools);
    m_dirs->problemFolder = values.problemFolder;
    m_dirs->Model().Fill(values.modelFolders);
}

// The viewer paths, editor values and problem folder come from the page members as last exchanged,
// while tools and submodel folders are read from the list rows.
OptionsValues CPrefsSheet::Collect() const
{
    OptionsValues values;
    values.activePage = ActivePageIndex();
    values.editor = m_editor->values;
    values.styles.plotTab = m_plot->Model().CurrentTab();
    values.styles.diagramTab = m_diagram->Model().CurrentTab();
    for (int k = 0; k < gdc::OutputKindCount; ++k) {
        values.styles.plot[static_cast<std::size_t>(k)] = m_plot->Model().Records()[static_cast<std::size_t>(k)];
        values.styles.diagram[static_cast<std::size_t>(k)] = m_diagram->Model().Records()[static_cast<std::size_t>(k)];
    }
    values.psViewer = m_tools->psViewer;
    values.pdfViewer = m_tools->pdfViewer;
    values.htmlViewer = m_tools->htmlViewer;
    values.tools = m_tools->Model().Tools();
    values.problemFolder = m_dirs->problemFolder;
    const CTreeListItem* heading = m_dirs->List()->Model().FirstRow();
    // The heading goes back to index 0, giving the same layout as ReadModelFolders.
    // WriteOptionsValues drops that entry, so even an empty list must supply one, or a real folder
    // would be lost in its place.
    values.modelFolders.push_back(heading ? heading->GetText() : std::string());
    for (const std::string& row : m_dirs->Model().Rows())
        values.modelFolders.push_back(row);
    return values;
}

bool ShowOptions(QWidget* parent, const std::string& programDir, const OptionsSteps& steps,
                 const std::function<int(CPrefsSheet&)>& run)
{
    const OptionsValues stored = ReadOptionsValues(programDir);
    CPrefsSheet sheet(parent, stored.activePage);
    sheet.Fill(stored);
    // The colour chooser edits the palette in place; Cancel puts it back, as
    // windows would otherwise show colours that no setting holds.
    const gdc::ColourPalette palette = gdc::ColourTable;
    // A caller may pass its own run function to drive the filled sheet instead of the modal loop;
    // its result is treated the same way.
    const int result = run ? run(sheet) : sheet.DoModal();
    if (result != platform::IDOK) {
        // The views are repainted only if the palette really changed. It is restored before the
        // steps run, so that they draw with the old colours again.
        if (gdc::ColourTable != palette) {
            gdc::ColourTable = palette;
            for (const std::function<void()>* step : {&steps.invalidatePlots, &steps.invalidateDiagrams})
                if (*step)
                    (*step)();
        }
        return false;
    }
    // The settings are written before the steps run, so a step that reads them finds the new
    // values. The steps then run in the listed order, with the views invalidated last, and empty
    // ones are skipped.
    WriteOptionsValues(sheet.Collect());
    for (const std::function<void()>* step : {&steps.clearInfoCaches, &steps.reloadAutosave, &steps.reparseDocuments,
                                              &steps.updateResultViews, &steps.invalidatePlots,
                                              &steps.invalidateDiagrams})
        if (*step)
            (*step)();
    return true;
}

}  // namespace vexdesk
