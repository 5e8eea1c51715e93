/*
 * Describes the main window as data and keeps it current while the program runs.
 * ScribantFrameTables gives the menu, tool bar, accelerators, status panes and prompts from which
 * the frame is built. After that, OnIdleUpdate refreshes the caret and overwrite panes, the recent
 * file list and its menu slots, and ShowBuildPrompts rewrites the output prompts when the options
 * dialog closes. The build setting is read from the stored settings each time, so the tables and
 * the later rewrite follow the same source.
 */
#include "scribant/ui/MainFrame.h"

#include "scribant/core/StartDocument.h"

#include <QAction>
#include <QPlainTextEdit>

#include "platform/Application.h"
#include "platform/CommandManager.h"
#include "platform/StandardCommands.h"
#include "platform/UiCall.h"
#include "platform/editkit/CrystalEditView.h"
#include "scribant/core/HtmlEditing.h"
#include "scribant/core/Settings.h"
#include "scribant/ui/OptionsDlg.h"

namespace scribant {

namespace {

namespace fw = platform::cmd;
using platform::Item;
using platform::Popup;
using platform::Separator;

}  // namespace

// The commands are tied together by id alone: one id links a menu item, its tool bar button, its
// accelerator and its prompt. A new command needs an entry in each table where it should appear,
// and a handler registered elsewhere under the same id.
platform::FrameTables ScribantFrameTables()
{
    namespace sc = scribantcmd;
    platform::FrameTables tables;
    // An ampersand marks the letter for keyboard access, and the text after a tab is the shortcut
    // shown beside the item. The four recent file items take consecutive ids from FileMruFirst,
    // because the handlers work out the list index by subtracting that first id. Only the first
    // has a label, which also serves while the list is empty.
    tables.menu = {
        Popup("&File", {Item("&New\tCtrl+N", fw::FileNew), Item("&Open...\tCtrl+O", fw::FileOpen),
                        Item("&Save\tCtrl+S", fw::FileSave), Item("Save &As...", fw::FileSaveAs), Separator(),
                        Item("Recent File", fw::FileMruFirst), Item("", fw::FileMruFirst + 1),
                        Item("", fw::FileMruFirst + 2), Item("", fw::FileMruFirst + 3), Separator(),
                        Item("E&xit", fw::AppExit)}),
        Popup("&Edit", {Item("&Undo\tCtrl+Z", fw::EditUndo), Item("&Redo", fw::EditRedo), Separator(),
                        Item("Cu&t\tCtrl+X", fw::EditCut), Item("&Copy\tCtrl+C", fw::EditCopy),
                        Item("&Paste\tCtrl+V", fw::EditPaste), Item("&Delete\tDel", sc::Delete),
                        Item("Select &All", fw::EditSelectAll), Separator(), Item("&Find...", fw::EditFind),
                        Item("Find &Next", fw::EditRepeat), Item("R&eplace...", fw::EditReplace)}),
        Popup("&View", {Item("&Toolbar", fw::ViewToolbar), Item("&Status Bar", fw::ViewStatusBar)}),
        Popup("&Insert", {Item("&Bold\tCtrl+B", sc::Bold), Item("&Italic\tCtrl+I", sc::Italic), Separator(),
                          Item("&Enumeration\tCtrl+E", sc::Enumeration), Item("I&tem list\tCtrl+T", sc::ItemList),
                          Item("Ne&xt item\tCtrl+Shift+X", sc::NextItem), Separator(),
                          Item("Inline m&ath\tCtrl+M", sc::InlineMath), Item("&Displayed math\tCtrl+D", sc::DisplayedMath),
                          Item("E&quation\tCtrl+Q", sc::Equation), Separator(), Item("Table\tCtrl+U", sc::Table),
                          Separator(), Item("Code\tCtrl+Shift+C", sc::Code)}),
        Popup("&Output", {Item("Create &PostScript Output", sc::CreatePs), Item("Create P&DF Output", sc::CreatePdf),
                          Item("Create &HTML Output", sc::CreateHtml), Separator(),
                          Item("View PostScript Output", sc::ViewPs), Item("View PDF Output", sc::ViewPdf),
                          Item("View HTML Output", sc::ViewHtml)}),
        Popup("Preferences", {Item("Options", sc::Options)}),
        Popup("&Help", {Item("&About scribant...", fw::AppAbout), Item("Contents", sc::HelpContents)}),
    };
    // The empty entries stand between groups of related buttons, and each group keeps to one or
    // two colours. The last field is an icon theme name; where it is empty, the entry has only its
    // short text, such as "PS" or "$$".
    tables.toolBars = {{128,
                        "Standard",
                        {{fw::FileNew, "N", 0x3060A0, "document-new"},
                         {fw::FileOpen, "O", 0x3060A0, "document-open"},
                         {fw::FileSave, "S", 0x3060A0, "document-save"},
                         {},
                         {fw::EditCut, "X", 0x606060, "edit-cut"},
                         {fw::EditCopy, "C", 0x606060, "edit-copy"},
                         {fw::EditPaste, "P", 0x606060, "edit-paste"},
                         {},
                         {fw::EditUndo, "U", 0x606060, "edit-undo"},
                         {fw::EditRedo, "R", 0x606060, "edit-redo"},
                         {},
                         {sc::CreatePs, "PS", 0xA04030, ""},
                         {sc::CreatePdf, "PD", 0xA04030, ""},
                         {sc::CreateHtml, "HT", 0xA04030, ""},
                         {},
                         {sc::Bold, "B", 0x307040, "format-text-bold"},
                         {sc::Italic, "I", 0x307040, "format-text-italic"},
                         {sc::Enumeration, "1.", 0x307040, ""},
                         {sc::ItemList, "\u2022", 0x307040, ""},
                         {sc::NextItem, "+", 0x307040, ""},
                         {sc::InlineMath, "$", 0x705080, ""},
                         {sc::DisplayedMath, "$$", 0x705080, ""},
                         {sc::Equation, "=", 0x705080, ""},
                         {sc::Table, "T", 0x307040, ""},
                         {},
                         {sc::ViewPs, "vP", 0x306080, ""},
                         {sc::ViewPdf, "vD", 0x306080, ""},
                         {sc::ViewHtml, "vH", 0x306080, ""}}}};
    // Only New, Open and Save are in this table. The other keys shown in the menu labels are not
    // registered here, so changing a label does not change a key.
    tables.accelerators = {{fw::FileNew, "Ctrl+N"}, {fw::FileOpen, "Ctrl+O"}, {fw::FileSave, "Ctrl+S"}};
    // The order fixes the pane numbers used elsewhere: 1 is ProgressPane, 2 is CaretPane, and
    // OnIdleUpdate writes the overwrite mark to 3. The 54 blanks belong to the progress pane.
    // Inserting a pane before these would shift the texts into the wrong places.
    tables.statusPanes = {{"", ""}, {std::string(54, ' '), ""}, {"============", ""}, {"OVR", ""}, {"CAP", ""}};
    const bool local = LocalBuildSetting();
    // The part before the line break is the status bar prompt and the part after it is the short
    // name. The three Create prompts are computed, as they depend on where builds run;
    // ShowBuildPrompts must pass the same kinds for the same ids.
    tables.strings = {
        {fw::FileNew, "Create a new document\nNew"},
        {fw::FileOpen, "Open an existing document\nOpen"},
        {fw::FileSave, "Save the active document\nSave"},
        {fw::EditCut, "Cut the selection and put it on the Clipboard\nCut"},
        {fw::EditCopy, "Copy the selection and put it on the Clipboard\nCopy"},
        {fw::EditPaste, "Insert Clipboard contents\nPaste"},
        {fw::EditUndo, "Undo the last action\nUndo"},
        {fw::EditRedo, "Redo the previously undone action\nRedo"},
        {sc::CreatePs, CreateOutputPrompt(1, local)},
        {sc::CreatePdf, CreateOutputPrompt(2, local)},
        {sc::CreateHtml, CreateOutputPrompt(3, local)},
        {sc::Bold, "Bold text\nBold"},
        {sc::Italic, "Italic text\nItalic"},
        {sc::Enumeration, "A numbered list\nEnumeration"},
        {sc::ItemList, "A list of items\nItem list"},
        {sc::NextItem, "The next item of a list\nNext item"},
        {sc::InlineMath, "Mathematics in the line\nInline math"},
        {sc::DisplayedMath, "Mathematics on a line of its own\nDisplayed math"},
        {sc::Equation, "A numbered equation\nEquation"},
        {sc::Table, "A table\nTable"},
        {sc::Code, "Program text\nCode"},
        {sc::ViewPs, "Show the PostScript output\nView PostScript Output"},
        {sc::ViewPdf, "Show the PDF output\nView PDF Output"},
        {sc::ViewHtml, "Show the HTML output\nView HTML Output"},
        {sc::Options, "The server, LaTeX2HTML options and viewers\nOptions"},
    };
    return tables;
}

CMainFrame::CMainFrame()
    : m_recentFiles(std::make_unique<utils::CRecentFiles>(std::string("Software\\QOR\\scribant\\Recent File List")))
{
    // The prompts are refreshed however the dialog ends. After Cancel nothing was written, so the
    // same texts are set again.
    OnCommand(scribantcmd::Options, [this] {
        COptionsDlg dialog(this);
        dialog.DoModal();
        ShowBuildPrompts();
    });
    OnUpdate(scribantcmd::Options, [](platform::CmdUI& ui) { ui.Enable(true); });
}

CMainFrame::~CMainFrame() = default;

// BuildFromTables took the prompts as they were at the start, so a later change of the build
// setting reaches the status bar only through this method.
void CMainFrame::ShowBuildPrompts()
{
    const bool local = LocalBuildSetting();
    platform::CCommandManager& commands = platform::CApplication::Instance()->Commands();
    const int ids[] = {scribantcmd::CreatePs, scribantcmd::CreatePdf, scribantcmd::CreateHtml};
    // Kinds count from 1 and the array from 0: kind 3 takes ids[2], the HTML command.
    for (int kind = 1; kind <= 3; ++kind) {
        QAction* action = commands.FindAction(ids[kind - 1]);
        if (!action)
            continue;
        // Only the text before the line break becomes the status tip. Without a line break, find
        // gives npos and substr keeps the whole prompt.
        const std::string prompt = CreateOutputPrompt(kind, local);
        action->setStatusTip(QString::fromStdString(prompt.substr(0, prompt.find('\n'))));
    }
}

// The text is captured by reference, which holds only because the call waits until the user
// interface thread has run the lambda. A version that merely queued the work would have to copy
// the text.
void CMainFrame::ShowStatusFromAnyThread(const std::string& text, int pane)
{
    platform::CallOnUi(this, [this, &text, pane] {
        SetStatusText(pane, QString::fromStdString(text));
        return 0;
    });
}

void CMainFrame::OnIdleUpdate()
{
    platform::CSingleDocFrame::OnIdleUpdate();
    QString position;
    QString overwrite;
    // Both strings stay empty when the active view is no text editor, which clears the panes
    // instead of leaving an old position there.
    if (const auto* text = dynamic_cast<const editkit::CCrystalEditView*>(ActiveView())) {
        const editkit::TextPoint caret = text->GetCursorPos();
        position = QStringLiteral("Ln %1, Col %2").arg(caret.line + 1).arg(text->CalculateActualOffset(caret.line, caret.column) + 1);
        if (text->GetEditor()->overwriteMode())
            overwrite = "OVR";
    }
    // Writing to panes 2 and 3 needs the full set of five. Each text is compared first, because
    // this runs on every idle pass and an unchanged pane need not be set again.
    if (StatusPaneCount() > 4) {
        if (StatusText(CaretPane) != position)
            SetStatusText(CaretPane, position);
        if (StatusText(3) != overwrite)
            SetStatusText(3, overwrite);
    }
    // Adding the file here covers every way a document gets its path, opening and saving under a
    // new name alike. A document without a path is left out.
    const platform::CDocument* document = ActiveDocument();
    if (document && !document->GetPathName().empty())
        m_recentFiles->Add(RecentFileName(document->GetPathName()));
    // Slot 0 stays visible even with an empty list, where it shows the greyed "Recent File". With
    // two files, slots 0 and 1 show and the later ones are hidden.
    platform::CCommandManager& commands = platform::CApplication::Instance()->Commands();
    for (int index = 0; index < utils::CRecentFiles::MaxFiles; ++index)
        if (QAction* action = commands.FindAction(platform::cmd::FileMruFirst + index))
            action->setVisible(index == 0 || index < static_cast<int>(m_recentFiles->Files().size()));
}

}  // namespace scribant
