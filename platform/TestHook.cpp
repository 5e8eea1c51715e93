/*
 * Lets another process drive the running program through text lines: a verb with its arguments
 * comes in, and one reply line goes out. Input is cut into lines and queued, and the next line is
 * taken only after the reply to the one before. Message boxes and file dialogs are diverted to
 * answers queued in advance, while an application-wide event filter records the order in which
 * windows were shown, so that verbs find the topmost dialog. Actions that may open a modal loop
 * are posted to the event loop, so their reply leaves first and later lines run inside that loop.
 */
#include "platform/TestHook.h"

#include "platform/Application.h"
#include "platform/ChildFrame.h"
#include "platform/CommandManager.h"
#include "platform/Dialog.h"
#include "platform/GuiServices.h"
#include "platform/MDIFrame.h"
#include "platform/PropertySheet.h"
#include "platform/Seams.h"
#include "platform/UiCall.h"
#include "platform/View.h"

#include "utils/FileUtils.h"
#include "utils/MessageSink.h"

#include <malloc.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <set>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace platform {

namespace {

// The newline is joined to the text first, so one WriteAll call carries the whole reply.
void WriteStdout(const std::string& line)
{
    const std::string text = line + "\n";
    // A reader that went away gets no reply; nothing is left to tell it.
    (void)utils::WriteAll(STDOUT_FILENO, text.data(), text.size());
}

// Reads the number with base 0, so the prefix picks the base: "0x10" gives 16 and "010" gives 8.
// The whole text must be used: "12x" stops after two of three characters and fails, though value
// is then already 12. Empty or out-of-range text makes stoi throw, which also counts as failure.
bool ParseInt(const std::string& text, int& value)
{
    try {
        std::size_t used = 0;
        value = std::stoi(text, &used, 0);
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

// Gives 0 both for a null frame and for a frame without an active view.
int ViewKindOf(const CMDIChildFrame* frame)
{
    const CView* view = frame ? frame->GetActiveView() : nullptr;
    return view ? view->ViewKind() : 0;
}

bool IsDialogWindow(const QWidget* window)
{
    return qobject_cast<const CDialog*>(window) || qobject_cast<const CPropertySheet*>(window);
}

// A dialog's controls by id in template order; a property sheet's are its
// active page's, then its OK, Cancel and Help.
// The property sheet a dialog shows as a child window (the statement dialogs
// embed one); null when none.
CPropertySheet* EmbeddedSheet(QWidget* window)
{
    // A sheet that is itself the window is not embedded; ControlsOf already takes its active page
    // as the form.
    if (qobject_cast<CPropertySheet*>(window))
        return nullptr;
    return window->findChild<CPropertySheet*>();
}

// The controls the verbs find, in the order they are searched: the active
// page's of a sheet or of a sheet embedded in the dialog, then the dialog's
// own (only these with ownOnly).
std::vector<std::pair<int, QWidget*>> ControlsOf(QWidget* window, int& templateId, bool ownOnly = false)
{
    std::vector<std::pair<int, QWidget*>> controls;
    const CDialogForm* form = nullptr;
    if (auto* dialog = qobject_cast<CDialog*>(window))
        form = dialog;
    else if (auto* sheet = qobject_cast<CPropertySheet*>(window))
        form = sheet->GetActivePage();
    // A window that is neither kind, or a sheet without an active page, reports template 0.
    templateId = form ? form->TemplateId() : 0;
    // The embedded page goes first, so it wins when an id occurs twice. If page and dialog both
    // have a control 5, a search for 5 stops at the page's, and only ownOnly reaches the dialog's.
    if (!ownOnly)
        if (CPropertySheet* sheet = EmbeddedSheet(window))
            if (const CDialogForm* page = sheet->GetActivePage())
                for (const int id : page->ControlIds())
                    controls.emplace_back(id, page->GetDlgItem(id));
    if (form)
        for (const int id : form->ControlIds())
            controls.emplace_back(id, form->GetDlgItem(id));
    // The sheet's standard buttons belong to no page, so they get their usual ids here. Only
    // direct children are searched, which keeps a button box inside a page from being taken for
    // the sheet's own.
    if (qobject_cast<CPropertySheet*>(window))
        if (auto* box = window->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly)) {
            const std::pair<QDialogButtonBox::StandardButton, int> buttons[] = {
                {QDialogButtonBox::Ok, IDOK}, {QDialogButtonBox::Cancel, IDCANCEL}, {QDialogButtonBox::Help, IDHELP}};
            for (const auto& [button, id] : buttons)
                if (QPushButton* widget = box->button(button))
                    controls.emplace_back(id, widget);
        }
    return controls;
}

// A tool-bar button of the dialog (an action whose data is the command).
QAction* ToolBarCommand(QWidget* dialog, int command)
{
    for (QToolBar* bar : dialog->findChildren<QToolBar*>()) {
        if (!bar->isVisible())
            continue;
        // The data must be valid before it is compared: an action without data converts to 0 and
        // would otherwise match command 0.
        for (QAction* action : bar->actions())
            if (action->data().isValid() && action->data().toInt() == command && action->isVisible())
                return action;
    }
    return nullptr;
}

// The shown rows of a control that answers HookRows (the tree list), as
// JSON; empty for other controls.
std::string RowsJson(QWidget* control)
{
    // The control is asked by method name, so its class need not be known here. The method has to
    // be registered with Qt's meta-object system under exactly this signature.
    if (control->metaObject()->indexOfMethod("HookRows()") < 0)
        return {};
    QString rows;
    // A direct call fills rows before it returns. The result is put into the state unquoted, so
    // the control must deliver valid JSON.
    QMetaObject::invokeMethod(control, "HookRows", Qt::DirectConnection, Q_RETURN_ARG(QString, rows));
    return rows.toStdString();
}

}  // namespace

// Escapes what JSON forbids inside a string and passes other bytes through, so UTF-8 text stays as
// it is. Line breaks turn into escapes, which also keeps a quoted reply on one line.
std::string JsonQuote(const std::string& text)
{
    std::string result = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            result += "\\\"";
            break;
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        default:
            // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative
            // there and be taken for a control character.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                result += escaped;
            } else {
                result += c;
            }
        }
    }
    return result + "\"";
}

// Returns an empty string on success and an error reply otherwise. The two output parameters are
// set only on success, so callers must look at the result before using them.
std::string FindKeyTarget(const std::string& keys, QKeyCombination& key, QWidget*& target)
{
    const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(keys));
    if (sequence.isEmpty())
        return "error bad key";
    // A modal widget comes before the active window, because it is the one that receives the
    // user's input while it is open.
    QWidget* window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    if (!window)
        return "error no window";
    // Without a focused child the window itself gets the key.
    target = window->focusWidget() ? window->focusWidget() : window;
    // Only the first chord counts: "Ctrl+K, Ctrl+C" yields Ctrl+K.
    key = sequence[0];
    return {};
}

// Works out the text a key press would carry. Key codes of letters are upper case, so A alone
// gives "a" and Shift+A gives "A". With Ctrl, Alt or Meta, or for a key outside printable ASCII
// such as F5, the text stays empty.
QString KeyText(QKeyCombination key)
{
    QString text;
    if (key.key() >= Qt::Key_Space && key.key() <= Qt::Key_AsciiTilde &&
        !(key.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        text = QChar(static_cast<char16_t>(key.key()));
        if (!(key.keyboardModifiers() & Qt::ShiftModifier))
            text = text.toLower();
    }
    return text;
}

// Both events are delivered synchronously, so the target has handled the press by the time the
// release is built.
void SendKeyPressAndRelease(QWidget* target, QKeyCombination key, const QString& text)
{
    const QPointer<QWidget> alive(target);
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers(), text);
    QCoreApplication::sendEvent(target, &press);
    // The press may have closed the widget.
    if (!alive)
        return;
    QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers(), text);
    QCoreApplication::sendEvent(target, &release);
}

// Creates the hook only when the variable is exactly "1"; any other value, or none, gives null and
// diverts nothing. The application is the hook's QObject parent and deletes it, so the caller must
// not.
CTestHook* CTestHook::InstallIfRequested(CApplication& application)
{
    const char* flag = std::getenv("VEXDESK_TEST_HOOKS");
    if (!flag || std::string(flag) != "1")
        return nullptr;
    return new CTestHook(application, STDIN_FILENO, WriteStdout);
}

// Installs the diversions, starts watching the input and registers the verbs. The installed
// callbacks capture this, which is why the destructor has to take them out again. A negative
// descriptor leaves the input unwatched.
CTestHook::CTestHook(CApplication& application, int inputFd, std::function<void(const std::string&)> writer)
    : QObject(&application), m_application(application), m_inputFd(inputFd), m_writer(std::move(writer))
{
    // Answered on the interface thread, whichever thread asks.
    utils::SetMessageSink([this](const std::string& text, unsigned int style, unsigned int) {
        // The inner lambda refers to the caller's arguments by reference. That holds because the
        // call hands back the answer, so the asking thread waits until the lambda has finished.
        return CallOnUi(this, [&] { return AnswerBox({text, style, 0, {}, {}}); });
    });
    // Boxes with details take the same way as plain ones, with the button mode turned into a
    // style. Caption and details are kept so that the state can report them.
    SetMessageDetailsSeam([this](const MessageDetailsRequest& request) {
        return CallOnUi(this, [&] {
            return AnswerBox({request.message, MessageDetailsStyle(request.buttonMode), 0, request.caption,
                              request.details});
        });
    });
    // Show order decides which dialog is on top.
    application.installEventFilter(this);
    // Each file dialog uses up one queued entry, oldest first. With none queued it gets an empty
    // path at once and no window opens.
    SetFileDialogSeam([this](const FileDialogRequest& request) {
        return CallOnUi(this, [this, &request] {
            if (m_files.empty())
                return std::string();
            std::string path = m_files.front();
            m_files.pop_front();
            // Several files of one answer are separated by tabs.
            if (!request.selectedFiles)
                return path.substr(0, path.find('\t'));
            // Cuts the entry at its tabs and skips empty pieces. For "a", tab, "b" the first round
            // stores "a" and sets start to 2; the second finds no tab, stores "b" and sets start
            // to 4, past the length of 3, which ends the loop.
            for (std::size_t start = 0; start <= path.size();) {
                // Taking the smaller value turns "not found" into the end of the text, so the last
                // piece needs no case of its own.
                const std::size_t tab = std::min(path.find('\t', start), path.size());
                if (tab > start)
                    request.selectedFiles->push_back(path.substr(start, tab - start));
                start = tab + 1;
            }
            return request.selectedFiles->empty() ? std::string() : request.selectedFiles->front();
        });
    });
    if (m_inputFd >= 0) {
        m_notifier = new QSocketNotifier(m_inputFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &CTestHook::OnReadable);
    }

    // Queues a button code for a message box to come. Boxes take the codes in the order they were
    // sent, so answers have to be queued before the action that opens the box.
    AddVerb("answer", [this](const std::string& arguments) {
        int code = 0;
        if (!ParseInt(arguments, code))
            return std::string("error bad answer");
        m_answers.push_back(code);
        return std::string("ok");
    });
    // From here on a box without a queued answer waits in an event loop of its own, so the driver
    // can look at the state while the box is open.
    AddVerb("hold", [this](const std::string&) {
        m_holding = true;
        return std::string("ok");
    });
    AddVerb("release", [this](const std::string&) {
        ReleaseHeldBoxes();
        return std::string("ok");
    });
    // The argument is stored whole, so a path may contain spaces.
    AddVerb("file", [this](const std::string& arguments) {
        m_files.push_back(arguments);
        return std::string("ok");
    });
    AddVerb("state", [this](const std::string&) { return StateJson(); });
    // Looks for a control of the topmost dialog first and for a tool-bar button of that dialog
    // second. The reply confirms that the press was posted, not what came of it.
    AddVerb("press", [this](const std::string& arguments) {
        std::string error;
        QWidget* control = TopmostControl(arguments, error);
        int command = 0;
        // Only "no control" leads on to the tool bars. That error also means a dialog exists, so
        // TopmostDialog has a window to hand over.
        if (error.rfind("error no control", 0) == 0 && ParseInt(arguments, command))
            if (QAction* action = ToolBarCommand(TopmostDialog(), command)) {
                if (!action->isEnabled())
                    return "error disabled " + arguments;
                QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
                return std::string("ok");
            }
        if (!error.empty())
            return error;
        auto* button = qobject_cast<QAbstractButton*>(control);
        if (!button)
            return "error not a button " + arguments;
        // Queued like a command: a press that opens a modal dialog answers
        // first, and the next line runs inside that dialog.
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        return std::string("ok");
    });
    // The text is everything after the first space, inner spaces included: "set 12 a b" enters "a
    // b", and "set 12" empties the control.
    AddVerb("set", [this](const std::string& arguments) {
        const std::size_t space = arguments.find(' ');
        const std::string id = arguments.substr(0, space);
        std::string error;
        QWidget* control = TopmostControl(id, error);
        if (!error.empty())
            return error;
        SetControlText(control, QString::fromStdString(space == std::string::npos ? "" : arguments.substr(space + 1)));
        return std::string("ok");
    });
    AddVerb("check", [this](const std::string& arguments) {
        const std::size_t space = arguments.find(' ');
        const std::string id = arguments.substr(0, space);
        const std::string state = space == std::string::npos ? "" : arguments.substr(space + 1);
        if (state != "0" && state != "1")
            return std::string("error bad check state");
        std::string error;
        auto* button = qobject_cast<QAbstractButton*>(TopmostControl(id, error));
        // A disabled control comes back together with an error, so the error is tested before the
        // button is used.
        if (!error.empty())
            return error;
        if (!button || !button->isCheckable())
            return "error not a button " + id;
        // A click is used instead of setting the state, so the handlers run as they do for the
        // user. A button already in the wanted state is left alone.
        if (button->isChecked() != (state == "1"))
            button->click();
        // The state is read again because a click need not change it: a checked radio button in an
        // exclusive group stays checked.
        return button->isChecked() == (state == "1") ? std::string("ok") : "error cannot uncheck " + id;
    });
    AddVerb("select", [this](const std::string& arguments) { return SelectRows(arguments); });
    AddVerb("text", [this](const std::string& arguments) {
        std::string error;
        QWidget* control = TopmostControl(arguments, error);
        // Tests the control and not the error, so the text of a disabled control can still be
        // read.
        if (!control)
            return error;
        return JsonQuote(GetWindowTextUtf8(control));
    });
    // Takes an id, a row, a column and then the text, which may contain spaces or be missing;
    // missing text sets the cell to an empty string.
    AddVerb("cell", [this](const std::string& arguments) {
        std::istringstream in(arguments);
        std::string id;
        int row = -1;
        int column = -1;
        if (!(in >> id >> row >> column))
            return std::string("error bad cell");
        std::string text;
        std::getline(in, text);
        // Only the one space that separates the column from the text is dropped; further leading
        // spaces belong to the text.
        if (!text.empty() && text.front() == ' ')
            text.erase(0, 1);
        std::string error;
        QWidget* control = TopmostControl(id, error);
        if (!error.empty())
            return error;
        if (control->metaObject()->indexOfMethod("HookSetCell(int,int,QString)") < 0)
            return "error not a tree list " + id;
        bool done = false;
        // The control itself judges whether the cell exists. If the call cannot be made, done
        // stays false and the reply is an error too.
        QMetaObject::invokeMethod(control, "HookSetCell", Qt::DirectConnection, Q_RETURN_ARG(bool, done),
                                  Q_ARG(int, row), Q_ARG(int, column), Q_ARG(QString, QString::fromStdString(text)));
        return done ? std::string("ok") : "error no cell " + std::to_string(row) + " " + std::to_string(column);
    });
    AddVerb("popup", [](const std::string& arguments) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return std::string("error no popup");
        // Ampersands that mark mnemonics are removed on both sides, so "Copy" and "&Copy" name the
        // same item.
        const QString wanted = QString::fromStdString(arguments).remove('&');
        for (QAction* action : menu->actions()) {
            if (action->text().remove('&') != wanted)
                continue;
            if (!action->isEnabled())
                return "error disabled " + arguments;
            // As the user's Return on the item: the menu closes with it.
            menu->setActiveAction(action);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &press);
            return std::string("ok");
        }
        return "error no item " + arguments;
    });
    // Switches the page of a property sheet, of a sheet embedded in the dialog or, failing both,
    // of an ordinary tab widget. Indexes start at 0, and the range is checked before the tab is
    // asked whether it is enabled.
    AddVerb("tab", [this](const std::string& arguments) {
        int index = 0;
        if (!ParseInt(arguments, index))
            return std::string("error bad tab");
        QWidget* dialog = TopmostDialog();
        if (!dialog)
            return std::string("error no dialog");
        CPropertySheet* sheet = qobject_cast<CPropertySheet*>(dialog);
        if (!sheet)
            sheet = EmbeddedSheet(dialog);
        if (sheet) {
            if (index < 0 || index >= sheet->GetPageCount())
                return "error no tab " + arguments;
            if (!sheet->Tabs()->isTabEnabled(index))
                return "error disabled tab " + arguments;
            sheet->SetActivePage(index);
            // A sheet may decline to leave its page, so the reply depends on the page that is
            // active afterwards.
            return sheet->GetActiveIndex() == index ? std::string("ok") : "error tab refused " + arguments;
        }
        if (auto* tabs = dialog->findChild<QTabWidget*>()) {
            if (index < 0 || index >= tabs->count())
                return "error no tab " + arguments;
            if (!tabs->isTabEnabled(index))
                return "error disabled tab " + arguments;
            tabs->setCurrentIndex(index);
            return std::string("ok");
        }
        return std::string("error no tabs");
    });
    AddVerb("heap", [](const std::string&) {
        // Windows closed by the lines before are deleted on a later turn of
        // the loop; what they held counts as freed once they are gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const struct mallinfo2 heap = ::mallinfo2();
        // Large blocks are mapped separately and are not part of uordblks, so both counts are
        // added to get the bytes in use.
        return std::to_string(heap.uordblks + heap.hblkhd);
    });
    // The plain text; with a format name that format's text; "formats" the
    // offered MIME types, one a line.
    AddVerb("clipboard", [](const std::string& arguments) {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
        if (arguments.empty())
            return JsonQuote(clipboard ? clipboard->text().toStdString() : std::string());
        if (arguments == "formats") {
            std::string list;
            for (const QString& type : data ? data->formats() : QStringList())
                list += type.toStdString() + "\n";
            // Quoting turns the line breaks between the types into escapes, which keeps the reply
            // on one line.
            return JsonQuote(list);
        }
        return JsonQuote(GetClipboardText(RegisterClipboardFormat(arguments)));
    });
    // Sends mouse events straight to the active view: "mouse press 10 20 ctrl" presses the left
    // button at (10, 20) in the view's own coordinates with Ctrl held. Words after the coordinates
    // add modifiers or choose the right button; an unknown word is refused before anything is
    // sent.
    AddVerb("mouse", [this](const std::string& arguments) {
        std::istringstream words(arguments);
        std::string action;
        int x = 0;
        int y = 0;
        if (!(words >> action >> x >> y) || (action != "press" && action != "move" && action != "release" &&
                                            action != "rightclick" && action != "dblclick"))
            return std::string("error bad mouse arguments");
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        Qt::MouseButton button = action == "rightclick" ? Qt::RightButton : Qt::LeftButton;
        for (std::string word; words >> word;) {
            if (word == "ctrl")
                modifiers |= Qt::ControlModifier;
            else if (word == "shift")
                modifiers |= Qt::ShiftModifier;
            else if (word == "alt")
                modifiers |= Qt::AltModifier;
            else if (word == "right")
                button = Qt::RightButton;
            else
                return std::string("error bad mouse arguments");
        }
        CFrame* frame = m_application.Frame();
        // The finder is asked only when the application has no frame; a frame without a view gives
        // an error.
        CView* view = frame ? frame->ActiveView() : m_viewFinder ? m_viewFinder() : nullptr;
        if (!view)
            return std::string("error no view");
        // The window is activated and the view focused before the event, so the view handles it in
        // the state a real click would leave.
        view->activateWindow();
        view->setFocus(Qt::MouseFocusReason);
        const QPointF local(x, y);
        const QPointF global = view->mapToGlobal(local);
        const QPointer<CView> target(view);
        // Takes the button that changed and the buttons held after the change separately, as Qt
        // expects: a press lists its button in both, a release only as the changed one.
        const auto send = [&](QEvent::Type type, Qt::MouseButton changed, Qt::MouseButtons held) {
            // An event may have closed the view.
            if (!target)
                return;
            QMouseEvent event(type, local, global, changed, held, modifiers);
            QCoreApplication::sendEvent(view, &event);
        };
        if (action == "rightclick" || action == "dblclick") {
            // A double click's second press comes as a double click.
            send(action == "dblclick" ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, button, button);
            send(QEvent::MouseButtonRelease, button, Qt::NoButton);
            // The release just sent ends the gesture, so a later move is not taken for a drag.
            m_mouseDown = false;
            return std::string("ok");
        }
        if (action == "press") {
            m_mouseDown = true;
            send(QEvent::MouseButtonPress, button, button);
        } else if (action == "release") {
            m_mouseDown = false;
            send(QEvent::MouseButtonRelease, button, Qt::NoButton);
        } else {
            // A move has no changed button. After a press it reports the left button as held,
            // which makes it a drag; m_mouseDown keeps this from one line to the next.
            send(QEvent::MouseMove, Qt::NoButton, m_mouseDown ? Qt::LeftButton : Qt::NoButton);
        }
        return std::string("ok");
    });
    // Tells where a key would go without carrying it out. While m_probing is set, eventFilter
    // notes and swallows the events, and the first note is the reply: an action with its command
    // id, "widget", or "none" when nothing was noted.
    AddVerb("shortcut", [this](const std::string& arguments) {
        QKeyCombination key;
        QWidget* target = nullptr;
        const std::string error = FindKeyTarget(arguments, key, target);
        if (!error.empty())
            return error;
        // Notes of an earlier probe are dropped first, since only the front entry is reported.
        m_reached.clear();
        m_probing = true;
        SendKeyPressAndRelease(target, key);
        m_probing = false;
        return m_reached.empty() ? std::string("none") : m_reached.front();
    });
    // "window <title>" brings that document window, or else that top-level
    // window, to the front.
    AddVerb("window", [this](const std::string& arguments) {
        // MainFrame may be null, in a program without document windows; the search then covers
        // top-level windows only.
        CMDIFrame* frame = m_application.MainFrame();
        if (frame)
            for (QMdiSubWindow* window : frame->MdiArea()->subWindowList())
                if (window->windowTitle().toStdString() == arguments) {
                    frame->MdiArea()->setActiveSubWindow(window);
                    return std::string("ok");
                }
        // A top-level window of the title is activated, as a click on its
        // title bar does.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowTitle().toStdString() == arguments) {
                window->raise();
                window->activateWindow();
                return std::string("ok");
            }
        return "error no window " + arguments;
    });
}

// The three callbacks captured this. Cleared here, they cannot be called on the destroyed hook by
// a later box or file dialog.
CTestHook::~CTestHook()
{
    utils::SetMessageSink({});
    SetMessageDetailsSeam({});
    SetFileDialogSeam({});
}

// Sees the events of all the application's objects on this thread before they do. It normally lets
// them pass and only notes shown windows; during a probe it holds back shortcuts and keys.
bool CTestHook::eventFilter(QObject* watched, QEvent* event)
{
    if (m_probing) {
        if (event->type() == QEvent::Shortcut) {
            const auto* shortcut = static_cast<QShortcutEvent*>(event);
            const auto* action = qobject_cast<const QAction*>(watched);
            // An action without the property, or a shortcut that is not an action's, is reported
            // with id 0.
            const QVariant id = action ? action->property("commandId") : QVariant();
            m_reached.push_back(std::string(shortcut->isAmbiguous() ? "ambiguous " : "action ") +
                                std::to_string(id.isValid() ? id.toInt() : 0) + " " +
                                (action ? action->text().toStdString() : watched->metaObject()->className()));
            // Returning true stops the event here, so the command behind the shortcut does not
            // run.
            return true;
        }
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            // Only the press is noted; the release is swallowed as well, so the widget does not
            // see half a keystroke.
            if (event->type() == QEvent::KeyPress)
                m_reached.push_back("widget");
            return true;
        }
    }
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        auto* window = static_cast<QWidget*>(watched);
        // Removing the window before adding it at the end keeps each one listed once, by its
        // latest showing: A, B, A leaves B, A. Windows deleted meanwhile are cleared out in the
        // same pass.
        std::erase_if(m_shown, [window](const QPointer<QWidget>& shown) { return !shown || shown == window; });
        m_shown.emplace_back(window);
    }
    return false;
}

// Filters the windows by what is visible now and keeps their show order, so the last entry is the
// one shown latest.
std::vector<QWidget*> CTestHook::VisibleDialogs() const
{
    std::vector<QWidget*> dialogs;
    for (const QPointer<QWidget>& window : m_shown)
        if (window && window->isVisible() && IsDialogWindow(window))
            dialogs.push_back(window);
    return dialogs;
}

// A modal dialog wins over one shown later, as it is the one taking input. If the modal widget is
// of another kind, the latest visible dialog is used; null means there is none.
QWidget* CTestHook::TopmostDialog() const
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && IsDialogWindow(modal))
        return modal;
    const std::vector<QWidget*> dialogs = VisibleDialogs();
    return dialogs.empty() ? nullptr : dialogs.back();
}

// Takes a control id and one or more rows, as in "select 12 0 3". Trees and lists select all the
// given rows and make the first one current; the other kinds of control use the first row only.
std::string CTestHook::SelectRows(const std::string& arguments) const
{
    std::istringstream in(arguments);
    std::string id;
    in >> id;
    std::vector<int> rows;
    for (int row = 0; in >> row;)
        rows.push_back(row);
    std::string error;
    QWidget* control = TopmostControl(id, error);
    if (!error.empty())
        return error;
    if (rows.empty())
        return "error no rows";
    const auto noRow = [](int row) { return "error no row " + std::to_string(row); };
    if (auto* tree = qobject_cast<QTreeWidget*>(control)) {
        // Rows are numbered as the user sees them. With A holding A1, followed by B, row 1 is B
        // while A is collapsed and A1 once A is expanded.
        std::vector<QTreeWidgetItem*> shown;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            bool visible = !(*it)->isHidden();
            // One collapsed ancestor is enough to leave the item out, so the walk goes up until it
            // finds one or reaches the top.
            for (const QTreeWidgetItem* parent = (*it)->parent(); visible && parent; parent = parent->parent())
                visible = parent->isExpanded();
            if (visible)
                shown.push_back(*it);
        }
        // All rows are checked before the selection is touched, so a bad row leaves the tree as it
        // was.
        for (const int row : rows)
            if (row < 0 || static_cast<std::size_t>(row) >= shown.size())
                return noRow(row);
        tree->clearSelection();
        // Making an item current can change the selection by itself, so this comes before the rows
        // are selected one by one.
        tree->setCurrentItem(shown[static_cast<std::size_t>(rows.front())]);
        for (const int row : rows)
            shown[static_cast<std::size_t>(row)]->setSelected(true);
        return "ok";
    }
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        // Unlike in the tree, the row is the item's plain index, and hidden items count too.
        for (const int row : rows)
            if (row < 0 || row >= list->count())
                return noRow(row);
        list->clearSelection();
        list->setCurrentRow(rows.front());
        for (const int row : rows)
            list->item(row)->setSelected(true);
        return "ok";
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (rows.front() < 0 || rows.front() >= combo->count())
            return noRow(rows.front());
        combo->setCurrentIndex(rows.front());
        // As a choice of the user's, which only activated announces.
        emit combo->activated(rows.front());
        return "ok";
    }
    // Other controls can take part by offering this method, which reports whether the row exists.
    if (control->metaObject()->indexOfMethod("HookSelectRow(int)") >= 0) {
        bool done = false;
        QMetaObject::invokeMethod(control, "HookSelectRow", Qt::DirectConnection, Q_RETURN_ARG(bool, done),
                                  Q_ARG(int, rows.front()));
        return done ? std::string("ok") : noRow(rows.front());
    }
    return "error not a list " + id;
}

// Finds a visible control of the topmost dialog by its id. Null always comes with an error; a
// disabled control is returned and the error is set too. Callers that change a control must
// therefore test the error, while callers that only read may test the pointer.
QWidget* CTestHook::TopmostControl(const std::string& idText, std::string& error) const
{
    int id = 0;
    // A leading "d" limits the search to the dialog's own controls: "d5" skips a control 5 on an
    // embedded page.
    const bool ownOnly = !idText.empty() && idText.front() == 'd';
    if (!ParseInt(ownOnly ? idText.substr(1) : idText, id)) {
        error = "error bad control id";
        return nullptr;
    }
    QWidget* dialog = TopmostDialog();
    if (!dialog) {
        error = "error no dialog";
        return nullptr;
    }
    int templateId = 0;
    for (const auto& [controlId, control] : ControlsOf(dialog, templateId, ownOnly)) {
        // Hidden controls are passed over, so a hidden one does not stand in the way of a visible
        // one with the same id.
        if (controlId != id || !control->isVisible())
            continue;
        if (!control->isEnabled())
            error = "error disabled " + idText;
        return control;
    }
    error = "error no control " + idText;
    return nullptr;
}

// Lists the visible dialogs, latest shown last, with their visible controls. The keys are ids in
// the form TopmostControl accepts, so a driver can send them back in a verb.
std::string CTestHook::DialogsJson() const
{
    std::string json = "[";
    for (QWidget* dialog : VisibleDialogs()) {
        int templateId = 0;
        const auto controls = ControlsOf(dialog, templateId);
        // A length above 1 means that a dialog already follows the opening bracket, so a comma is
        // due.
        json += json.size() > 1 ? "," : "";
        json += "{\"title\":" + JsonQuote(dialog->windowTitle().toStdString());
        json += ",\"template\":" + std::to_string(templateId);
        json += ",\"modal\":" + std::string(dialog->isModal() ? "true" : "false");
        json += ",\"controls\":{";
        bool first = true;
        std::set<int> listed;
        for (const auto& [id, control] : controls) {
            if (!control->isVisible())
                continue;
            json += first ? "" : ",";
            first = false;
            // A dialog's own control whose id a page it embeds uses too is
            // listed under the name the verbs give it.
            const std::string key = (listed.insert(id).second ? "" : "d") + std::to_string(id);
            json += JsonQuote(key) + ":{\"text\":" + JsonQuote(GetWindowTextUtf8(control));
            json += ",\"enabled\":" + std::string(control->isEnabled() ? "true" : "false");
            if (const auto* button = qobject_cast<const QAbstractButton*>(control); button && button->isCheckable())
                json += ",\"checked\":" + std::string(button->isChecked() ? "true" : "false");
            // The rows are JSON already and go in without quotes.
            if (const std::string rows = RowsJson(control); !rows.empty())
                json += ",\"rows\":" + rows;
            json += "}";
        }
        json += "}}";
    }
    return json + "]";
}

// A second verb of the same name replaces the first. The names "cmd", "throw" and "close" are
// handled by HandleLine before it looks here, so verbs added under them are not reached.
void CTestHook::AddVerb(const std::string& name, Verb verb)
{
    m_verbs[name] = std::move(verb);
}

// The function runs anew for each state request and must return a complete JSON value, with
// strings already quoted. Fields appear in the order they were added; a repeated name is not
// merged.
void CTestHook::AddStateField(const std::string& name, std::function<std::string()> json)
{
    m_stateFields.emplace_back(name, std::move(json));
}

// Finishes the line in progress. Each line must come here exactly once: without a reply m_busy
// stays set and no later line is handled.
void CTestHook::Reply(const std::string& line)
{
    if (m_writer)
        m_writer(line);
    m_busy = false;
    // The next line is posted rather than called, so work that the current line posted before its
    // reply gets its turn first.
    if (!m_lines.empty())
        QMetaObject::invokeMethod(this, [this] { HandleNextLine(); }, Qt::QueuedConnection);
}

void CTestHook::HandleNextLine()
{
    // Extra calls do no harm. A call that comes while a line is in progress returns, and the reply
    // to that line schedules the next one.
    if (m_busy || m_lines.empty())
        return;
    m_busy = true;
    const std::string line = m_lines.front();
    // The line leaves the queue before it is handled, since handling may run an event loop that
    // comes back here.
    m_lines.pop_front();
    HandleLine(line);
}

// Decides a box in one of three ways: a queued answer is used at once; while holding, a box
// without one waits for release; otherwise the text goes to standard error and that call supplies
// the answer. The box is recorded in every case, so the state can show it.
int CTestHook::AnswerBox(Box box)
{
    if (m_holding && m_answers.empty()) {
        // The index is remembered instead of a reference, because more boxes may be appended while
        // the loop below runs.
        const std::size_t index = m_boxes.size();
        // Marked open and stored before the wait, so a state request during the wait already lists
        // the box.
        box.open = true;
        m_boxes.push_back(std::move(box));
        QEventLoop loop;
        m_heldLoops.push_back(&loop);
        loop.exec();
        // The loop lives on this stack frame, so its pointer has to leave the list before the
        // function returns.
        std::erase(m_heldLoops, &loop);
        Box& held = m_boxes[index];
        held.open = false;
        // A released box gets its answer here, not from the queue: a code sent while it was held
        // remains for the next box.
        held.answer = utils::WriteMessageToStandardError(
            held.details.empty() ? held.text : held.text + "\n\n" + held.details, held.style, 0);
        return held.answer;
    }
    if (!m_answers.empty()) {
        box.answer = m_answers.front();
        m_answers.pop_front();
    } else {
        box.answer = utils::WriteMessageToStandardError(
            box.details.empty() ? box.text : box.text + "\n\n" + box.details, box.style, 0);
    }
    m_boxes.push_back(std::move(box));
    return m_boxes.back().answer;
}

void CTestHook::ReleaseHeldBoxes()
{
    // Holding ends before the loops are told to quit, so a box opened by the code that resumes is
    // not held in turn.
    m_holding = false;
    // Quitting only marks a loop to end. AnswerBox removes its pointer later, after exec has
    // returned, so the list does not change under this iteration.
    for (QEventLoop* loop : m_heldLoops)
        loop->quit();
}

// Reads once for each notification; whatever does not fit in the buffer causes another one.
// Complete lines move to the queue, and an unfinished one waits in m_pending.
void CTestHook::OnReadable()
{
    char buffer[4096];
    const ssize_t got = ::read(m_inputFd, buffer, sizeof buffer);
    // End of input and a read error are treated alike. The notifier has to be switched off,
    // because a descriptor at its end stays readable and would fire without pause.
    if (got <= 0) {
        // The driver went away: nobody is left to close the program.
        m_notifier->setEnabled(false);
        // Added at the back, so lines that arrived earlier are still handled before the program
        // closes.
        m_lines.push_back("close");
        HandleNextLine();
        return;
    }
    m_pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t end;
    // A line may arrive in pieces: "sta" stays pending, and a following "te" with its newline
    // completes "state".
    while ((end = m_pending.find('\n')) != std::string::npos) {
        std::string line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines are dropped without a reply, so a driver must not wait for one.
        if (!line.empty())
            m_lines.push_back(line);
    }
    // Queued, so that a line that opens a modal loop runs inside the loop
    // that reads the input.
    QMetaObject::invokeMethod(this, [this] { HandleNextLine(); }, Qt::QueuedConnection);
}

// Splits at the first space: "set 12 a b" gives the verb "set" and the arguments "12 a b". Every
// branch below has to reply once, at once or by a posted call.
void CTestHook::HandleLine(const std::string& line)
{
    const std::size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string arguments = space == std::string::npos ? std::string() : line.substr(space + 1);
    // A line that begins with a space gets here, as blank ones were dropped earlier.
    if (verb.empty()) {
        Reply("error empty line");
        return;
    }

    if (verb == "cmd") {
        int id = 0;
        if (!ParseInt(arguments, id)) {
            Reply("error bad command id");
            return;
        }
        CmdUI ui(id);
        // The application is asked for the command's state first, as for a menu item, so a
        // disabled command is refused instead of run. The id may be hexadecimal: "cmd 0xE101" is
        // command 57601.
        m_application.UpdateCommandUI(ui);
        if (!ui.IsEnabled()) {
            Reply("error disabled " + std::to_string(id));
            return;
        }
        // The command runs before the next line is read.
        QMetaObject::invokeMethod(
            &m_application, [this, id] { m_application.RouteCommand(id); }, Qt::QueuedConnection);
        Reply("ok");
        return;
    }
    if (verb == "throw") {
        // Escapes into the event loop like any failing handler would.
        QMetaObject::invokeMethod(
            &m_application, [] { throw std::runtime_error("test hook: a handler failed"); }, Qt::QueuedConnection);
        // Posted behind the throwing call, so "ok" goes out only if the event loop goes on after
        // the exception.
        QMetaObject::invokeMethod(this, [this] { Reply("ok"); }, Qt::QueuedConnection);
        return;
    }
    if (verb == "close") {
        // A held box would keep the program from ending.
        ReleaseHeldBoxes();
        // The reply is sent before the close is posted, because the program may be gone
        // afterwards.
        Reply("ok");
        QMetaObject::invokeMethod(
            &m_application,
            [this] {
                // Closing the window goes through its close event, so a modified document can
                // still ask to be saved and keep the program running.
                if (QWidget* window = m_application.MainWindow())
                    window->close();
                else
                    QCoreApplication::quit();
            },
            Qt::QueuedConnection);
        return;
    }
    const auto it = m_verbs.find(verb);
    // A verb from the table runs to its end here, and its return value becomes the reply.
    Reply(it == m_verbs.end() ? "error unknown verb " + verb : it->second(arguments));
}

// Builds the whole picture as one JSON object on one line: main window, document windows, menus,
// tool bars, status panes, boxes and dialogs, then the added fields. It is not a pure reading,
// since the menu commands are updated on the way.
std::string CTestHook::StateJson() const
{
    const CFrame* frame = m_application.Frame();
    const CMDIFrame* mdiFrame = m_application.MainFrame();
    std::string json = "{";
    const QWidget* window = m_application.MainWindow();
    json += "\"title\":" + JsonQuote(window ? window->windowTitle().toStdString() : std::string());
    json += ",\"enabled\":" + std::string(window && window->isEnabled() ? "true" : "false");
    json += ",\"frameActive\":" + std::string(window && window->isActiveWindow() ? "true" : "false");

    json += ",\"windows\":[";
    const CMDIChildFrame* active = mdiFrame ? mdiFrame->ActiveChild() : nullptr;
    if (mdiFrame) {
        bool first = true;
        // Creation order keeps the list steady when another window is activated.
        for (QMdiSubWindow* window : mdiFrame->MdiArea()->subWindowList(QMdiArea::CreationOrder)) {
            const auto* child = qobject_cast<const CMDIChildFrame*>(window);
            json += first ? "" : ",";
            first = false;
            json += "{\"title\":" + JsonQuote(window->windowTitle().toStdString());
            if (window->isHidden())
                json += ",\"hidden\":true";
            json += ",\"kind\":" + std::to_string(ViewKindOf(child));
            json += ",\"active\":" + std::string(child && child == active ? "true" : "false") + "}";
        }
    } else if (frame && frame->ActiveDocument()) {
        // A frame of one document: its one window.
        const CView* view = frame->ActiveView();
        json += "{\"title\":" + JsonQuote(frame->ActiveDocument()->GetTitle()) +
                ",\"kind\":" + std::to_string(view ? view->ViewKind() : 0) + ",\"active\":true}";
    }
    const CView* activeView = frame ? frame->ActiveView() : nullptr;
    json += "],\"activeViewKind\":" + std::to_string(activeView ? activeView->ViewKind() : 0);

    json += ",\"menus\":[";
    if (frame && frame->menuBar()) {
        bool first = true;
        for (const QAction* action : frame->menuBar()->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            json += (first ? "" : ",") + JsonQuote(action->text().toStdString());
            first = false;
        }
    }
    // Every item of the menu bar's menus, as an update pass leaves them.
    json += "],\"menuItems\":[";
    if (frame && frame->menuBar()) {
        bool firstMenu = true;
        for (const QAction* entry : frame->menuBar()->actions()) {
            QMenu* menu = entry->menu();
            if (!menu || !entry->isVisible())
                continue;
            // Without this the items would show the state of the last update, which may be older
            // than the document's present state.
            m_application.Commands().UpdateMenu(menu);
            json += (firstMenu ? "{\"menu\":" : ",{\"menu\":") + JsonQuote(entry->text().toStdString()) + ",\"items\":[";
            firstMenu = false;
            bool firstItem = true;
            for (const QAction* action : menu->actions()) {
                // Entries that open a submenu are left out, and their items are not listed.
                if (action->isSeparator() || !action->isVisible() || action->menu())
                    continue;
                json += firstItem ? "" : ",";
                firstItem = false;
                json += "{\"id\":" + std::to_string(action->property("commandId").toInt()) +
                        ",\"text\":" + JsonQuote(action->text().toStdString()) +
                        ",\"enabled\":" + (action->isEnabled() ? "true" : "false") + "}";
            }
            json += "]}";
        }
    }
    json += "],\"toolbars\":[";
    if (frame) {
        bool first = true;
        // Separators count neither as buttons nor as enabled, so a bar with three buttons, one of
        // them disabled, reports 3 and 2.
        for (const QToolBar* bar : frame->ToolBars()) {
            int buttons = 0;
            int enabled = 0;
            for (const QAction* action : bar->actions()) {
                if (action->isSeparator())
                    continue;
                ++buttons;
                enabled += action->isEnabled() ? 1 : 0;
            }
            json += first ? "" : ",";
            first = false;
            json += "{\"title\":" + JsonQuote(bar->windowTitle().toStdString());
            json += ",\"visible\":" + std::string(bar->isVisible() ? "true" : "false");
            json += ",\"buttons\":" + std::to_string(buttons) + ",\"enabled\":" + std::to_string(enabled) + "}";
        }
    }
    json += "],\"status\":[";
    if (frame) {
        for (int pane = 0; pane < frame->StatusPaneCount(); ++pane)
            json += (pane ? "," : "") + JsonQuote(frame->StatusText(pane).toStdString());
    }
    json += "],\"boxes\":[";
    // Answered boxes stay in the list, so each request repeats the earlier ones; a driver looking
    // for new boxes has to compare the length.
    for (std::size_t index = 0; index < m_boxes.size(); ++index) {
        json += index ? "," : "";
        const Box& box = m_boxes[index];
        json += "{\"text\":" + JsonQuote(box.text) + ",\"style\":" + std::to_string(box.style) +
                ",\"answer\":" + std::to_string(box.answer);
        // Plain message boxes have neither caption nor details, so these keys appear only for
        // boxes that came with at least one of them.
        if (!box.caption.empty() || !box.details.empty())
            json += ",\"caption\":" + JsonQuote(box.caption) + ",\"details\":" + JsonQuote(box.details);
        if (box.open)
            json += ",\"open\":true";
        json += "}";
    }
    json += "],\"dialogs\":" + DialogsJson();
    json += ",\"firstPaintMs\":" + std::to_string(m_firstPaintMs);
    // The values go in as they are, so one badly formed field would spoil the whole object.
    for (const auto& [name, field] : m_stateFields)
        json += "," + JsonQuote(name) + ":" + field();
    return json + "}";
}

}  // namespace platform
