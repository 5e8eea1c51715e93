/*
 * Starts the program, opens its documents and offers the services that the views, dialogs and
 * builds call on. InitInstance chooses between the web page and the LaTeX editor once, from the
 * command line, and the file commands then use that one template for the rest of the run. Parts
 * outside the class reach it through Instance, and status texts pass through it to the main frame.
 * The help seam and the LaTeX services are set in the constructor and must be withdrawn in the
 * destructor, as both lead back to this object.
 */
#include "scribant/ui/ScribantApp.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>

#include <sstream>

#include "platform/CommandManager.h"
#include "platform/Dialog.h"
#include "platform/Seams.h"
#include "platform/SingleDocTemplate.h"
#include "platform/StandardCommands.h"
#include "platform/TestHook.h"
#include "scribant/core/ServerPages.h"
#include "scribant/core/Settings.h"
#include "scribant/core/Viewers.h"
#include "scribant/ui/HtmlDoc.h"
#include "scribant/ui/HtmlView.h"
#include "scribant/ui/LatexEditor.h"
#include "scribant/ui/MainFrame.h"
#include "utils/MessageSink.h"
#include "utils/Process.h"
#include "vexdesk/text/latex/LatexDoc.h"

namespace scribant {

namespace {

// Seven fields separated by line breaks. The second, fourth and fifth are empty, but their breaks
// must stay so that the later fields keep their places.
const char* const kDocString = "scribant\n\nScribo\n\n\nscribant.Document\nScribo Document";
const char* const kHelpPage = "guide/scribant.html";

// Gives null for no view and for a view that is not a text editor.
editkit::CCrystalEditView* EditorOf(platform::CView* view)
{
    return dynamic_cast<editkit::CCrystalEditView*>(view);
}

}  // namespace

// The handlers are registered before the template and the frame exist, so they test those pointers
// each time they run.
CScribantApp::CScribantApp(int& argc, char** argv) : platform::CApplication(argc, argv)
{
    setApplicationName("scribant");
    setApplicationDisplayName("scribant");
    OnCommand(platform::cmd::FileOpen, [this] { OpenFile(); });
    OnUpdate(platform::cmd::FileOpen, [this](platform::CmdUI& ui) { ui.Enable(m_template != nullptr); });
    // The range includes its last id, hence the minus one. Subtracting the first id gives the
    // index in the recent file list, so FileMruFirst + 2 opens entry 2.
    OnCommandRange(platform::cmd::FileMruFirst, platform::cmd::FileMruFirst + utils::CRecentFiles::MaxFiles - 1,
                   [this](int id) { OpenRecentFile(id - platform::cmd::FileMruFirst); });
    OnUpdateRange(platform::cmd::FileMruFirst, platform::cmd::FileMruFirst + utils::CRecentFiles::MaxFiles - 1,
                  [this](platform::CmdUI& ui) {
                      const std::string text =
                          m_frame ? m_frame->RecentFiles().MenuText(ui.Id() - platform::cmd::FileMruFirst) : "";
                      // An index without a file gives an empty text: the item is greyed and
                      // labelled "Recent File".
                      ui.Enable(!text.empty());
                      ui.SetText(text.empty() ? "Recent File" : text);
                  });
    OnCommand(platform::cmd::AppAbout, [this] { ShowAbout(); });
    OnCommand(scribantcmd::HelpContents, [] { platform::ShowHelp({platform::HelpRequest::Kind::Topic, 0}); });
    // The Contents command goes through platform::ShowHelp and arrives here. The request itself is
    // not looked at, so every call for help shows the same page.
    platform::SetHelpSeam([this](const platform::HelpRequest&) { ShowHelpPage(kHelpPage); });
    m_latexServices = std::make_unique<CScribantLatexServices>();
    vexdesk::SetLatexServices(m_latexServices.get());
}

// The order matters. The help seam and the services go first, so nothing calls into an application
// that is half gone. The frame is then unregistered and gives up its view, and only after that are
// the documents closed, so the frame no longer shows a view of a document that goes away.
CScribantApp::~CScribantApp()
{
    platform::SetHelpSeam({});
    vexdesk::SetLatexServices(nullptr);
    m_help.reset();
    if (m_frame) {
        SetMainFrame(nullptr);
        m_frame->SetView(nullptr);
    }
    DocManager().CloseAllDocuments();
}

// Gives null when there is no application object or it is of another class, so callers have to
// test the result.
CScribantApp* CScribantApp::Instance()
{
    return dynamic_cast<CScribantApp*>(QCoreApplication::instance());
}

bool CScribantApp::InitInstance(const std::string& commandLine)
{
    // The kind is settled here for the whole run: it decides which pair of document and view the
    // single template makes.
    const StartRequest request = ChooseDocument(commandLine);
    m_kind = request.kind;
    std::unique_ptr<platform::CSingleDocTemplate> docTemplate;
    if (m_kind == DocumentKind::WebPage)
        docTemplate = std::make_unique<platform::CSingleDocTemplate>(
            128, kDocString, [] { return std::make_unique<CHtmlDoc>(); },
            [](platform::CDocument&) { return new CHtmlView; });
    else
        docTemplate = std::make_unique<platform::CSingleDocTemplate>(
            128, kDocString, [] { return std::make_unique<vexdesk::CLatexDoc>(); },
            [](platform::CDocument&) { return new CScribantLatexView; });
    // The document manager takes ownership in the next line, so the plain pointer has to be
    // fetched before the move, which leaves docTemplate empty.
    m_template = docTemplate.get();
    DocManager().AddTemplate(std::move(docTemplate));

    // The frame is registered and built before the first document is opened. If opening fails, the
    // method returns false before show, so no empty window appears.
    m_frame = std::make_unique<CMainFrame>();
    SetMainFrame(m_frame.get());
    m_frame->BuildFromTables(ScribantFrameTables());
    m_frame->resize(900, 700);
    if (!m_template->OpenDocumentFile(request.text))
        return false;
    m_frame->show();
    return true;
}

std::string CScribantApp::GetProgramFolder() const
{
    return utils::GetProgramFolder();
}

bool CScribantApp::SaveAllModifiedDocuments()
{
    return DocManager().SaveAllModified();
}

void CScribantApp::RunViewer(const std::string& extension, const std::string& file)
{
    // The namespace is needed: the bare name would find this method instead of the function in
    // core. The function answers with the text of a failure, and an empty text means there is
    // nothing to report.
    const std::string failure = scribant::RunViewer(ReadSetting(ViewerSettingKey(extension)), extension, file);
    if (!failure.empty())
        utils::ShowMessage(failure, utils::MessageStyle::IconError);
}

void CScribantApp::ShowIdleStatus()
{
    SetStatusText({}, 0);
}

// The frame moves the call to the user interface thread, so builds may report from their own.
// Texts sent before the frame exists are dropped.
void CScribantApp::SetStatusText(const std::string& text, int pane)
{
    if (m_frame)
        m_frame->ShowStatusFromAnyThread(text, pane);
}

void CScribantApp::OpenFile()
{
    platform::FileDialogRequest request;
    request.open = true;
    request.title = "Open";
    const std::string path = platform::AskFileName(request);
    // An empty path means that no file was chosen, and the current document stays as it is.
    if (!path.empty() && m_template)
        m_template->OpenDocumentFile(path);
}

void CScribantApp::OpenRecentFile(int index)
{
    if (!m_frame || !m_template)
        return;
    const auto& files = m_frame->RecentFiles().Files();
    if (index < 0 || index >= static_cast<int>(files.size()))
        return;
    // The path is copied, because opening a document can change the list that the reference points
    // into, and Remove needs the text afterwards.
    const std::string path = files[static_cast<std::size_t>(index)];
    // An entry is dropped only when opening failed and the file is really gone. A server page
    // stays, since its absence on the local disk says nothing, and so does an existing file that
    // could not be opened.
    if (!m_template->OpenDocumentFile(path) && !IsServerPage(path) && !QFile::exists(QString::fromStdString(path)))
        m_frame->RecentFiles().Remove(path);
}

void CScribantApp::ShowAbout()
{
    platform::DialogTemplate about;
    about.id = 100;
    about.caption = "About scribant";
    about.items = {{101, platform::ControlKind::Label, "scribant Version 1.0", 40, 10, 120, 10},
                   {platform::IDOK, platform::ControlKind::DefaultButton, "OK", 110, 30, 50, 14}};
    platform::CDialog dialog(about, m_frame.get());
    dialog.DoModal();
}

// The place is relative to the help folder beside the program. A missing page is reported before
// any window is made, so a help window already open keeps its page.
void CScribantApp::ShowHelpPage(const std::string& place)
{
    const QString file = QString::fromStdString(GetProgramFolder() + "/help/" + place);
    if (!QFile::exists(file)) {
        utils::ShowMessage("The help page " + file.toStdString() + " is missing.", utils::MessageStyle::IconError);
        return;
    }
    // The window is made at the first call and kept, so later calls only change the page and bring
    // it to the front.
    if (!m_help) {
        m_help = std::make_unique<QTextBrowser>();
        m_help->setWindowTitle("scribant Help");
        // The program ends with its main window, help shown or not.
        m_help->setAttribute(Qt::WA_QuitOnClose, false);
        m_help->setOpenExternalLinks(false);
        m_help->resize(700, 600);
    }
    m_help->setSource(QUrl::fromLocalFile(file));
    m_help->show();
    m_help->raise();
}

QTextBrowser* CScribantApp::HelpBrowser() const
{
    return m_help.get();
}

// The lambdas hold this object's pointer, so the hook must not run them after the application is
// gone. The editor is looked up at each call, which lets the verbs follow a change of the active
// view.
void CScribantApp::AddTestVerbs(platform::CTestHook& hook)
{
    const auto activeEditor = [this] { return m_frame ? EditorOf(m_frame->ActiveView()) : nullptr; };
    // "type <text>" types into the text ("\n" a line break).
    hook.AddVerb("type", [activeEditor](const std::string& arguments) {
        editkit::CCrystalEditView* view = activeEditor();
        if (!view)
            return std::string("error no text view");
        view->GetEditor()->setFocus();
        QString text = QString::fromStdString(arguments);
        // The command carries a backslash and the letter n for a line break, which become a real
        // one here. The text then replaces the selection or goes in at the caret.
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        view->GetEditor()->insertPlainText(text);
        return std::string("ok");
    });
    // "caret [<line> <column>]" moves the caret there first; answers where
    // it is.
    hook.AddVerb("caret", [activeEditor](const std::string& arguments) {
        editkit::CCrystalEditView* view = activeEditor();
        if (!view)
            return std::string("error no text view");
        std::istringstream in(arguments);
        editkit::TextPoint position;
        if (in >> position.line >> position.column)
            view->SetCursorPos(position);
        const editkit::TextPoint caret = view->GetCursorPos();
        return std::to_string(caret.line) + " " + std::to_string(caret.column);
    });
    // "selecttext <line> <column> <line> <column>" selects from the first point
    // to the second.
    hook.AddVerb("selecttext", [activeEditor](const std::string& arguments) {
        editkit::CCrystalEditView* view = activeEditor();
        std::istringstream in(arguments);
        editkit::TextPoint from;
        editkit::TextPoint to;
        // All four numbers are required, and a missing one leaves the selection unchanged.
        if (!view || !(in >> from.line >> from.column >> to.line >> to.column))
            return std::string("error selecttext needs a text view and two points");
        view->SetSelection(from, to);
        return std::string("ok");
    });
    // "key <keys>" presses the keys (portable text form) in the focused
    // widget of the active window.
    hook.AddVerb("key", [this](const std::string& arguments) {
        const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(arguments));
        // A modal dialog takes the keys first, as it blocks the other windows. After it come the
        // active window and, when none is active, the main window.
        QWidget* window = QApplication::activeModalWidget();
        if (!window)
            window = QApplication::activeWindow() ? QApplication::activeWindow() : MainWindow();
        if (sequence.isEmpty() || !window)
            return std::string(sequence.isEmpty() ? "error bad key" : "error no window");
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        // Only the first combination of a sequence is sent. sendEvent delivers directly, so the
        // widget has handled the press before the release follows.
        const QKeyCombination key = sequence[0];
        QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
        QCoreApplication::sendEvent(target, &release);
        return std::string("ok");
    });
    hook.AddVerb("doctext", [activeEditor](const std::string&) {
        editkit::CCrystalEditView* view = activeEditor();
        return view && view->GetTextBuffer() ? platform::JsonQuote(view->GetTextBuffer()->GetText())
                                             : std::string("error no text view");
    });
    // Answers the bare file name, "scribant.html" for the usual page, and an empty string while
    // help is hidden or was never opened.
    hook.AddStateField("help", [this] {
        return platform::JsonQuote(m_help && m_help->isVisible() ? m_help->source().fileName().toStdString() : "");
    });
    // The answer is a bare true or false without quotes, and false when there is no document.
    hook.AddStateField("modified", [this] {
        const platform::CDocument* document = m_frame ? m_frame->ActiveDocument() : nullptr;
        return std::string(document && document->IsModified() ? "true" : "false");
    });
}

}  // namespace scribant
