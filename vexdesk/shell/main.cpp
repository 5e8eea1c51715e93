// vexdesk, the modelling environment.

#include "platform/Application.h"
#include "platform/GuiServices.h"
#include "platform/QtTicker.h"
#include "platform/TestHook.h"
#include "platform/View.h"
#include "utils/FileUtils.h"
#include "utils/HandOver.h"
#include "utils/SettingsStore.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramSources.h"
#include "vexdesk/library/LibraryFrame.h"
#include "vexdesk/diagram/DiagramTestVerbs.h"
#include "vexdesk/diagram/DiagramView.h"
#include "vexdesk/library/LibraryTestVerbs.h"
#include "vexdesk/plot/PlotTestVerbs.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/results/ResultTestVerbs.h"
#include "vexdesk/results/ResultView.h"
#include "vexdesk/shell/Examples.h"
#include "vexdesk/shell/AboutDlg.h"
#include "vexdesk/shell/DialogScreenshots.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/HandOverServer.h"
#include "vexdesk/shell/Hints.h"
#include "vexdesk/shell/LiveCopies.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/TutorMessaging.h"
#include "vexdesk/shell/MessageDetailsDlg.h"
#include "vexdesk/shell/ScreenLayouts.h"
#include "vexdesk/shell/SessionLock.h"
#include "vexdesk/shell/SettingsTable.h"
#include "vexdesk/files/FileListTestVerbs.h"
#include "vexdesk/files/FileListView.h"
#include "vexdesk/shell/ShellFileListServices.h"
#include "vexdesk/shell/ShellPlotServices.h"
#include "vexdesk/shell/ShellTextServices.h"
#include "vexdesk/shell/ShellTemplates.h"
#include "vexdesk/shell/StartupOptions.h"
#include "vexdesk/shell/StylePrefs.h"
#include "vexdesk/text/ErrorList.h"
#include "vexdesk/text/ExpressionDialog.h"
#include "vexdesk/text/InputView.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/text/TextSubsystem.h"
#include "vexdesk/text/TextTestVerbs.h"
#include "vexdesk/text/latex/LatexServices.h"
#include "vexdesk/ui/TreeListCtrl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <malloc.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Notes the time of the main window's first paint.
class CFirstPaintProbe : public QObject {
public:
    CFirstPaintProbe(QWidget* window, const QElapsedTimer& clock, std::function<void(qint64)> done)
        : m_window(window), m_clock(clock), m_done(std::move(done))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            qApp->removeEventFilter(this);
            m_done(m_clock.elapsed());
        }
        return false;
    }

private:
    QWidget* m_window;
    const QElapsedTimer& m_clock;
    std::function<void(qint64)> m_done;
};

// While the application connects to the window system: a display it cannot
// reach ends the program with a plain word instead of an abort.
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", vexdesk::NoDisplayText);
        std::_Exit(1);
    }
}

// The list of errors' locations as a JSON array.
std::string ErrorRowsJson(const vexdesk::CTreeListModel& rows)
{
    std::string json = "[";
    for (int i = 0; i < rows.GetItemCount(); ++i)
        json += (i > 0 ? "," : "") + platform::JsonQuote(rows.GetItemByIndex(i)->GetText());
    return json + "]";
}

}  // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();

    // Undo and redo in a large diagram free one sheet of objects and build
    // the next at once. By default the freed top of the heap goes back to the
    // system and each page of the next sheet faults in again, which on a
    // virtual machine costs more than the building: up to 16 MB stay. Setting
    // the trim threshold also fixes the mmap threshold, at 128 kB unless set:
    // blocks below 16 MB come from the heap, as once the default adapted.
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 16 << 20);

    const std::string programDir = vexdesk::GetProgramDir();
    const vexdesk::StartupOptions options = vexdesk::ParseStartupOptions(
        std::vector<std::string>(argv + 1, argv + argc), vexdesk::ReadFirstLine(programDir + "/flags"));
    // Before any hand-over or window: the usage is all that is asked for.
    if (options.help) {
        std::fputs(vexdesk::UsageText, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    // A picture run is a session of its own: it opens, restores and writes
    // nothing of the user's, hands nothing over and serves no one.
    const bool pictureRun = !options.screenshotScript.empty();
    // Its dialogs and windows keep their layouts as they always do: held,
    // those writes leave the user's settings byte for byte.
    if (pictureRun)
        utils::HoldSettingsWrites(true);
    // Before any window: a running instance takes the files, or comes to the
    // front for a start without any, and this one ends.
    std::vector<std::string> fileNames;
    std::vector<utils::HandOverRequest> requests;
    if (!pictureRun && options.command == vexdesk::ShellCommand::FileOpen) {
        for (const std::string& name : options.fileNames) {
            // The receiver has another working folder.
            fileNames.push_back(utils::MakeAbsolutePath(name));
            requests.push_back({utils::HandOverOpenDocument, fileNames.back()});
        }
    } else if (!pictureRun && options.command == vexdesk::ShellCommand::FileNothing) {
        requests.push_back({utils::HandOverShowWindow, utils::HandOverActivationToken()});
    }
    const utils::HandOverStart handOver = pictureRun ? utils::HandOverStart{} : utils::StartHandOver(requests);
    if (handOver.handedOver)
        return 0;
    // Those the running instance did not take open here.
    fileNames.erase(fileNames.begin(),
                    fileNames.begin() + static_cast<std::ptrdiff_t>(std::min(handOver.handed, fileNames.size())));
    // Beside a session kept elsewhere (a running instance that did not
    // answer, one on another display) this one keeps none.
    const vexdesk::CSessionLock session(pictureRun ? std::string() : vexdesk::SessionLockPath());
    const bool keepsSession = !pictureRun && !session.HeldElsewhere();
    // Every instance but a picture run copies its documents; what it lists
    // as its own, no other running one offers or deletes.
    vexdesk::CLiveCopies liveCopies(pictureRun ? std::string() : utils::HandOverFolder());
    vexdesk::SetLiveCopies(&liveCopies);

    const vexdesk::DisplayChoice display = vexdesk::ChooseDisplay(options, [](const char* name) { return std::getenv(name); });
    if (display == vexdesk::DisplayChoice::None) {
        std::fprintf(stderr, "%s\n", vexdesk::NoDisplayText);
        return 1;
    }
    // Off screen the pictures are taken and the program ends: no one could
    // close its window, and its messages go to standard error.
    const bool offscreen = display == vexdesk::DisplayChoice::Offscreen;
    if (offscreen) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        vexdesk::QuietOffscreenSizeHints();
    }

    const QtMessageHandler qtMessages = qInstallMessageHandler(StartupMessages);
    platform::CApplication application(argc, argv);
    qInstallMessageHandler(qtMessages);
    QApplication::setApplicationName("vexdesk");
    QApplication::setApplicationDisplayName("Morvex Shell");
    if (!offscreen)
        platform::InstallMessageBoxSink();
    platform::InstallFileDialogs();
    vexdesk::InstallMessageDetailsDialog();
    platform::CQtTicker ticker;
    platform::SetTicker(&ticker);
    // After the real sinks, which it replaces while it is on.
    platform::CTestHook* hook = platform::CTestHook::InstallIfRequested(application);

    // Other programs of the system read where and which vexdesk is installed.
    vexdesk::WriteSetting(vexdesk::setting::RuntimePath, programDir);
    vexdesk::WriteSetting(vexdesk::setting::RuntimeVersion, vexdesk::ProgramVersion);
    vexdesk::WriteSetting(vexdesk::setting::RuntimeReleaseDate, vexdesk::ProgramReleaseDate);
    vexdesk::RegisterTemplates(application);
    // Before any window draws with them.
    vexdesk::LoadStoredStyleSets();

    // The parse-result caches over the open documents, after the templates.
    vexdesk::CTextSubsystem text(application.DocManager(), [] {
        std::vector<std::string> folders;
        for (int i = 0; i < vexdesk::GetModelDirCount(); ++i)
            if (std::string folder = vexdesk::GetModelDir(i); !folder.empty())
                folders.push_back(std::move(folder));
        return folders;
    });
    // Diagrams take their symbols and submodels from the same caches.
    vexdesk::CDiagramSources diagramSources(text.Caches(), text.Environment(), [&application](const std::string& path) {
        return dynamic_cast<vexdesk::CDiagramDoc*>(vexdesk::FindOpenDocument(
            vexdesk::GetDocTemplate(application.DocManager(), vexdesk::doctemplate::Diagram), path));
    });

    auto frame = std::make_unique<vexdesk::CMainFrame>();
    vexdesk::CShellTextServices textServices(*frame, application.DocManager(), &text.Caches());
    vexdesk::SetTextServices(&textServices);
    vexdesk::CShellLatexServices latexServices(*frame, application.DocManager());
    vexdesk::SetLatexServices(&latexServices);
    vexdesk::CShellPlotServices plotServices;
    vexdesk::SetPlotServices(&plotServices);
    vexdesk::CShellDiagramViewServices diagramViewServices;
    vexdesk::SetDiagramViewServices(&diagramViewServices);
    vexdesk::CShellFileListServices fileListServices;
    vexdesk::files::SetFileListServices(&fileListServices);
    application.SetMainFrame(frame.get());
    frame->SetKeepsSession(keepsSession);
    frame->SetKeepsCopies(!pictureRun);
    static_assert(utils::HandOverAnswerLimitMs == 5000, "the notice names the wait");
    if (handOver.unanswered)
        frame->SetNotice(QString::fromUtf8(vexdesk::UnansweredNotice));
    if (!options.messagingMode)
        platform::RemoveMenuItemByText(frame->menuBar(), "&Messages");
    // The listener is cancelled and joined before the frame goes.
    std::unique_ptr<vexdesk::CTutorMessaging> tutorMessaging;
    if (options.messagingMode)
        tutorMessaging = std::make_unique<vexdesk::CTutorMessaging>(*frame);
    if (hook && tutorMessaging)
        hook->AddStateField("tutor", [&tutorMessaging] { return tutorMessaging->StateJson(); });

    if (hook)
        vexdesk::InstallHintTestVerbs(*hook, *frame);
    if (hook)
        vexdesk::InstallExampleTestVerbs(*hook, *frame);
    if (hook)
        hook->AddVerb("styles", [](const std::string&) { return vexdesk::StyleSetsJson(); });
    if (hook)
        hook->AddVerb("firstline", [&frame](const std::string&) {
            platform::CView* view = frame->ActiveView();
            if (auto* result = dynamic_cast<vexdesk::CResultView*>(view))
                return result->GetLine(0).toStdString();
            const QPlainTextEdit* text = view ? view->findChild<QPlainTextEdit*>() : nullptr;
            return text ? text->toPlainText().section('\n', 0, 0).toStdString() : std::string("error no text view");
        });

    const auto activeInputView = [&frame] { return dynamic_cast<vexdesk::CInputView*>(frame->ActiveView()); };
    if (hook) {
        vexdesk::RegisterTextTestVerbs(*hook, activeInputView);
        // Typing reaches every editor window, LaTeX texts too.
        hook->AddVerb("type", [&frame](const std::string& arguments) {
            auto* editor = dynamic_cast<editkit::CCrystalEditView*>(frame->ActiveView());
            return editor ? vexdesk::RunTypeVerb(*editor, arguments) : std::string("error no text view");
        });
        vexdesk::RegisterResultTestVerbs(*hook, [&frame] { return dynamic_cast<vexdesk::CResultView*>(frame->ActiveView()); });
        vexdesk::files::RegisterFileListTestVerbs(
            *hook, [&frame] { return dynamic_cast<vexdesk::files::CFileListView*>(frame->ActiveView()); });
        vexdesk::RegisterPlotTestVerbs(*hook, [&frame] { return dynamic_cast<vexdesk::CPlotViewBase*>(frame->ActiveView()); });
        vexdesk::RegisterLibraryTestVerbs(*hook, [&frame] { return dynamic_cast<vexdesk::CLibraryFrame*>(frame->ActiveChild()); });
        vexdesk::RegisterDiagramTestVerbs(*hook, [&frame] { return dynamic_cast<vexdesk::CDiagramView*>(frame->ActiveView()); });
        vexdesk::RegisterPlacePartTestVerbs(*hook, [&frame] { return frame->GetPlacePartDlg(); });
        // One search verb for the text and the result windows.
        hook->AddVerb("find", [&frame](const std::string& arguments) {
            if (auto* input = dynamic_cast<vexdesk::CInputView*>(frame->ActiveView()))
                return vexdesk::RunFindVerb(*input, arguments);
            if (auto* result = dynamic_cast<vexdesk::CResultView*>(frame->ActiveView()))
                return vexdesk::RunResultFindVerb(*result, arguments);
            return std::string("error no text or result window");
        });
        hook->AddStateField("underlines", [activeInputView] {
            const vexdesk::CInputView* input = activeInputView();
            return input ? input->UnderlinesJson() : std::string("[]");
        });
        // The text tool windows: shown or not, the list's rows and the
        // selected message.
        hook->AddStateField("textTools", [&frame] {
            vexdesk::CListOfErrorsDlg* errors = frame->ErrorList();
            const vexdesk::CTreeListModel& rows = errors->List()->Model();
            const vexdesk::CTreeListItem* selected = rows.GetSelectedItem();
            return std::string("{\"errorList\":") + (errors->isVisible() ? "true" : "false") +
                   ",\"errors\":" + std::to_string(rows.GetItemCount()) + ",\"selected\":" +
                   platform::JsonQuote(selected ? selected->GetSecondColumnText() : std::string()) +
                   ",\"expressions\":" + (frame->Expressions()->isVisible() ? "true" : "false") +
                   ",\"rows\":" + ErrorRowsJson(rows) + "}";
        });
        // The frame: usable or waiting for a modal user tool, the notice at
        // its foot, whether it is minimised or maximised, whether it keeps
        // the session, and the period of the running autosave timer (0: off).
        hook->AddStateField("frame", [&frame] {
            return std::string("{\"enabled\":") + (frame->isEnabled() ? "true" : "false") +
                   ",\"userTool\":" + (frame->IsUserToolRunning() ? "true" : "false") +
                   ",\"notice\":" + platform::JsonQuote(frame->Notice().toStdString()) +
                   ",\"minimized\":" + (frame->isMinimized() ? "true" : "false") +
                   ",\"maximized\":" + (frame->isMaximized() ? "true" : "false") +
                   ",\"session\":" + (frame->KeepsSession() ? "true" : "false") +
                   ",\"autosave\":" + std::to_string(frame->AutosavePeriodSeconds()) + "}";
        });
        // Where the document windows are in the client area, and which
        // search dialog the active text window shows.
        hook->AddStateField("windowGeometry", [&frame] {
            const QRect area = frame->MdiArea()->viewport()->rect();
            std::string json = "{\"area\":[" + std::to_string(area.width()) + "," + std::to_string(area.height()) +
                               "],\"windows\":[";
            bool first = true;
            for (const QMdiSubWindow* window : frame->MdiArea()->subWindowList(QMdiArea::CreationOrder)) {
                const QRect at = window->geometry();
                json += std::string(first ? "" : ",") + "[" + std::to_string(at.x()) + "," + std::to_string(at.y()) +
                        "," + std::to_string(at.width()) + "," + std::to_string(at.height()) + "]";
                first = false;
            }
            return json + "]}";
        });
        // "framestate maximized|minimized" shows the main window so, as its
        // title bar's buttons do; answers "ok".
        hook->AddVerb("framestate", [&frame](const std::string& arguments) {
            if (arguments == "maximized")
                frame->showMaximized();
            else if (arguments == "minimized")
                frame->showMinimized();
            else
                return "error no window state " + arguments;
            return std::string("ok");
        });
        // The resident memory in kB, for the figures of opening and closing
        // large files.
        hook->AddStateField("memoryKb", [] {
            std::ifstream status("/proc/self/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("VmRSS:", 0) == 0)
                    return std::to_string(std::atoll(line.c_str() + 6));
            return std::string("-1");
        });
        hook->AddStateField("findDialog", [&frame] {
            const auto* text = dynamic_cast<const editkit::CCrystalEditView*>(frame->ActiveView());
            const editkit::CFindDialog* dialog = text ? text->GetFindDialog() : nullptr;
            return platform::JsonQuote(dialog && dialog->isVisible() ? dialog->windowTitle().toStdString() : "");
        });
        // "activate <row>" double-clicks the 0-based row of the list of errors.
        hook->AddVerb("activate", [&frame](const std::string& arguments) {
            vexdesk::CTreeListCtrl* list = frame->ErrorList()->List();
            bool number = false;
            const int index = QString::fromStdString(arguments).trimmed().toInt(&number);
            vexdesk::CTreeListItem* row = number ? list->Model().GetItemByIndex(index) : nullptr;
            if (!row)
                return "error no row " + arguments;
            emit list->doubleClicked(vexdesk::IDC_ERRORS_LIST, row);
            return std::string("ok");
        });
        // "insert <name>" double-clicks the function's row of the expression
        // helper.
        hook->AddVerb("insert", [&frame](const std::string& arguments) {
            vexdesk::CTreeListCtrl* list = frame->Expressions()->List(vexdesk::ExpressionPane::Functions);
            const vexdesk::CTreeListModel& rows = list->Model();
            for (int i = 0; i < rows.GetItemCount(); ++i) {
                vexdesk::CTreeListItem* row = rows.GetItemByIndex(i);
                if (row->GetText() == arguments + "( )") {
                    emit list->doubleClicked(vexdesk::IDC_EXPR_FUNCTIONS, row);
                    return std::string("ok");
                }
            }
            return "error no function " + arguments;
        });
        // "line" answers the caret's column and the text of its line.
        hook->AddVerb("line", [activeInputView](const std::string&) {
            const vexdesk::CInputView* input = activeInputView();
            if (!input)
                return std::string("error no text view");
            const editkit::TextPoint caret = input->GetCursorPos();
            return std::to_string(caret.column) + " " +
                   input->GetTextBuffer()->GetLine(caret.line).toStdString();
        });
    }

    if (hook)
        // "caret" answers "line column" of the active text window; with two
        // numbers it moves the caret there first (editor columns in the
        // checking editor).
        hook->AddVerb("caret", [&frame, activeInputView](const std::string& arguments) {
            if (vexdesk::CInputView* input = activeInputView()) {
                if (!arguments.empty()) {
                    // The caret's context follows only a focused text, and
                    // the test display has no window manager to activate it.
                    QWidget* editor = input->GetEditor();
                    editor->window()->activateWindow();
                    editor->setFocus();
                    QElapsedTimer waited;
                    waited.start();
                    while (!editor->hasFocus() && waited.elapsed() < 500)
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                    const std::string moved = vexdesk::RunCaretVerb(*input, arguments);
                    if (moved != "ok")
                        return moved;
                }
                const editkit::TextPoint caret = input->GetCursorPos();
                return std::to_string(caret.line) + " " + std::to_string(caret.column);
            }
            platform::CView* view = frame->ActiveView();
            if (auto* result = dynamic_cast<vexdesk::CResultView*>(view)) {
                const QStringList numbers = QString::fromStdString(arguments).split(' ', Qt::SkipEmptyParts);
                if (numbers.size() == 2)
                    result->SetCursorPos({numbers[1].toInt(), numbers[0].toInt()});
                const editkit::TextPoint caret = result->GetCursorPos();
                return std::to_string(caret.line) + " " + std::to_string(caret.column);
            }
            QPlainTextEdit* text = view ? view->findChild<QPlainTextEdit*>() : nullptr;
            if (!text)
                return std::string("error no text view");
            const QStringList numbers = QString::fromStdString(arguments).split(' ', Qt::SkipEmptyParts);
            if (numbers.size() == 2) {
                const QTextBlock block = text->document()->findBlockByNumber(numbers[0].toInt());
                QTextCursor caret(block);
                caret.setPosition(block.position() + numbers[1].toInt());
                text->setTextCursor(caret);
            }
            const QTextCursor caret = text->textCursor();
            return std::to_string(caret.blockNumber()) + " " + std::to_string(caret.positionInBlock());
        });

    std::unique_ptr<vexdesk::CHandOverServer> server;
    if (handOver.listenFd >= 0)
        server = std::make_unique<vexdesk::CHandOverServer>(
            handOver.listenFd, handOver.socketPath,
            [&frame](const utils::HandOverRequest& received) { return frame->HandleHandOver(received); });
    if (server) {
        server->SetBatchEnded([&frame] { frame->HandOverBatchEnded(); });
        frame->SetHandOverBatch([&server] { return server && server->InBatch(); });
    }

    CFirstPaintProbe probe(frame.get(), sinceStart, [hook](qint64 ms) {
        if (hook)
            hook->SetFirstPaintMs(ms);
    });
    frame->show();
    // No message loop catches yet: a file that cannot be read is reported as
    // a drop reports it, and vexdesk goes on.
    if (options.command == vexdesk::ShellCommand::FileOpen) {
        vexdesk::OpenDocumentFiles(fileNames);
    } else if (options.fileName.empty() && keepsSession) {
        try {
            vexdesk::RestoreGlobalLayout(*frame);
        } catch (const std::exception& error) {
            application.ReportError(error);
        }
    }
    // Only when asked for on the command line: a script lying in the working
    // folder does nothing.
    // The run pumps events: a close of the main window (by the user, or a
    // request of the test hook) can come in its middle. It stops the run
    // before the next dialog, and then the program ends: with the main
    // window gone no one could end a message loop started now.
    const auto mainWindowClosed = [&frame] { return !frame->isVisible(); };
    std::unique_ptr<vexdesk::CDialogScreenshots> screenshots = vexdesk::TakeDialogScreenshots(
        options.screenshotScript, options.screenshotDir, options.resourceIds,
        [&frame] { return frame->CloseAllWindows(true); }, mainWindowClosed);
    const bool shotsFailed = !options.screenshotScript.empty() && !screenshots;
    const int code = offscreen ? (shotsFailed ? 1 : 0) : mainWindowClosed() ? 0 : QApplication::exec();

    // Shutdown: no more requests, then the frame, then the documents.
    screenshots.reset();
    server.reset();
    tutorMessaging.reset();
    application.SetMainFrame(nullptr);
    vexdesk::SetTextServices(nullptr);
    vexdesk::SetLatexServices(nullptr);
    vexdesk::SetPlotServices(nullptr);
    vexdesk::SetDiagramViewServices(nullptr);
    frame.reset();
    // The documents go before the caches they parse through.
    application.DocManager().CloseAllDocuments();
    platform::SetTicker(nullptr);
    vexdesk::SetLiveCopies(nullptr);
    return code;
}
