/*
 * Turns F1, What's This clicks and Help-menu commands into help requests and answers those
 * requests with pages or pop-up texts. An application-wide event filter catches the keys and
 * clicks and finds the command or dialog they concern; the requests then go to the one help seam
 * held by the platform layer. InstallHelpViewer sets that seam to open the help window.
 * InstallHelpTestVerbs wraps whatever seam is set when it is called, so it has to run after
 * InstallHelpViewer for requests to be both recorded and shown.
 */
#include "vexdesk/shell/ContextHelp.h"

#include "platform/Application.h"
#include "platform/MDIFrame.h"
#include "platform/PropertySheet.h"
#include "platform/TestHook.h"
#include "vexdesk/shell/HelpWindow.h"
#include "utils/MessageSink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QWhatsThis>
#include <QWindow>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

// The entry of the window system's keys into the application, exported by
// Qt Gui for its test library's key clicks.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                                    const QString& text = QString(), bool autoRepeat = false, ushort count = 1);
QT_END_NAMESPACE

namespace vexdesk {

namespace {

// Serves both the lookup in HelpFileOfCommand and the registration in InstallHelpFileCommands, so
// a new entry here gets its handler without further changes.
const std::pair<int, const char*> kHelpFiles[] = {
    {6091, "Course"}, {6092, "Basics"},   {6093, "Solver"},   {6094, "Guide"},
    {6095, "Glossary"}, {6096, "Support"}, {6099, "Examples"}, {6100, "Tutorials"},
};

}  // namespace

std::string HelpFileOfCommand(int commandId)
{
    for (const auto& [command, file] : kHelpFiles)
        if (command == commandId)
            return file;
    return {};
}

namespace {

bool IsHelpKey(const QEvent* event)
{
    // The type is tested before the casts, which are valid only for key events. Shift+F1 is left
    // alone because Qt uses it to enter What's This mode; other modifiers do not matter.
    return event->type() == QEvent::KeyPress && static_cast<const QKeyEvent*>(event)->key() == Qt::Key_F1 &&
           !(static_cast<const QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier);
}

// F1 that reached a dialog of no help of its own unhandled: what its Help
// button does, else the topic of its command, else the guide's start page,
// so that F1 in a dialog is never lost.
void ShowOwnDialogHelp(QDialog& dialog)
{
    // The search covers nested children. In a button box the role decides, whatever the label;
    // elsewhere the label without its mnemonic does, so "&Help" and "Help" both match. A hidden or
    // disabled match is passed over and the search goes on.
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        const auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget());
        const bool help = box ? box->buttonRole(button) == QDialogButtonBox::HelpRole
                              : QString(button->text()).remove('&') == "Help";
        if (help && button->isVisible() && button->isEnabled()) {
            button->click();
            return;
        }
    }
    // An unset property converts to 0 like a real id would, hence the isValid tests. The dialog's
    // own topic is used only when DialogHelpTopic finds one; otherwise the command is tried next.
    const QVariant ownTopic = dialog.property(platform::kHelpDialogProperty);
    if (ownTopic.isValid() && DialogHelpTopic(ownTopic.toInt()) >= 0) {
        ShowDialogHelp(ownTopic.toInt());
        return;
    }
    const QVariant command = dialog.property(platform::kHelpCommandProperty);
    if (command.isValid() && ShowCommandHelp(command.toInt()))
        return;
    platform::ShowHelp({platform::HelpRequest::Kind::Topic, 0});
}

// Installed on the application, it sees events before their receivers do. Returning true ends
// delivery, which keeps a menu item from being run; returning false lets the event go on as usual.
class CMenuHelpFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Key events also pass through here on their way to QWindow objects, which the cast to
        // QWidget would not fit.
        if (IsHelpKey(event) && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // The file dialogs are the toolkit's own: F1 there explains the
            // command that opened them.
            auto* files = qobject_cast<QFileDialog*>(widget->window());
            // Tested through window(), so F1 is taken from whichever control of the file dialog
            // has the focus.
            if (files) {
                ShowCommandHelp(files->acceptMode() == QFileDialog::AcceptOpen ? FileOpenHelpCommand
                                                                                  : FileSaveAsHelpCommand);
                return true;
            }
            // The key comes to the window itself only when no control took
            // it; template dialogs and property sheets answer it themselves.
            auto* dialog = qobject_cast<QDialog*>(widget);
            // Here the watched object itself must be the dialog: Qt passes an ignored key from
            // child to parent, so its arrival there shows that the controls declined it. A dialog
            // embedded in another window is not a window and is skipped.
            if (dialog && dialog->isWindow() && !qobject_cast<platform::CDialog*>(dialog) &&
                !qobject_cast<platform::CPropertySheet*>(dialog)) {
                ShowOwnDialogHelp(*dialog);
                return true;
            }
        }
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu)
            return false;
        // F1 concerns the highlighted item, a click the item under the pointer. Either may be
        // null, and the event then takes its normal course.
        QAction* action = nullptr;
        if (IsHelpKey(event))
            action = menu->activeAction();
        else if (event->type() == QEvent::MouseButtonRelease && QWhatsThis::inWhatsThisMode())
            action = menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        else
            return false;
        // Items without a command id, such as separators, are left to the menu. The id is a copy
        // and stays valid after the menus are closed.
        const QVariant id = action ? action->property("commandId") : QVariant();
        if (!id.isValid())
            return false;
        if (QWhatsThis::inWhatsThisMode())
            QWhatsThis::leaveWhatsThisMode();
        // Close the whole menu chain before the help shows.
        for (QWidget* open = menu; open; open = qobject_cast<QMenu*>(open->parentWidget()))
            open->close();
        ShowCommandHelp(id.toInt());
        return true;
    }
};

}  // namespace

void InstallMenuCommandHelp(QObject* owner)
{
    // The application object must exist by now. The owner is the filter's parent and deletes it,
    // which also uninstalls it.
    qApp->installEventFilter(new CMenuHelpFilter(owner));
}

bool OnHelpFile(int commandId)
{
    const std::string file = HelpFileOfCommand(commandId);
    if (file.empty())
        return false;
    // The file name marks this as a file request although its kind is Topic; the recorder in
    // InstallHelpTestVerbs relies on that.
    platform::ShowHelp({platform::HelpRequest::Kind::Topic, 0, file, 0});
    return true;
}

void InstallHelpFileCommands(platform::CMDIFrame& frame)
{
    // One by one: the range between them holds other commands of the frame.
    for (const auto& help : kHelpFiles)
        frame.OnCommand(help.first, [command = help.first] { OnHelpFile(command); });
}

void InstallHelpViewer(const std::string& programDir)
{
    const std::string helpFolder = programDir + "/help";
    // Shared because the seam outlives this call. The map is loaded once here and not again for
    // each request.
    auto map = std::make_shared<CHelpMap>();
    map->Load(helpFolder + "/context.map");
    platform::SetHelpSeam([helpFolder, map](const platform::HelpRequest& request) {
        // Looked up at each request, since the application or its main frame may not exist when
        // the seam is installed.
        platform::CApplication* application = platform::CApplication::Instance();
        QWidget* owner = application ? application->MainFrame() : nullptr;
        const std::string place = ResolveHelpPlace(*map, request);
        // A control without a text of its own falls through to the page below.
        if (request.kind == platform::HelpRequest::Kind::ControlPopup) {
            const std::string text = HelpPopupText(helpFolder, place);
            if (!text.empty()) {
                QWhatsThis::showText(QCursor::pos(), QString::fromStdString(text));
                return;
            }
        }
        if (!OpenHelpPlace(helpFolder, place, owner))
            utils::ShowMessage("Help is not installed.");
    });
}

void InstallHelpTestVerbs(platform::CTestHook& hook)
{
    auto shown = std::make_shared<std::vector<std::string>>();
    // The old seam is known only after SetHelpSeam has taken the new one, so the lambda holds a
    // shared slot that the assignment fills afterwards.
    auto previous = std::make_shared<platform::HelpSeam>();
    *previous = platform::SetHelpSeam([shown, previous](const platform::HelpRequest& request) {
        // The file is tested first because OnHelpFile also sends kind Topic: command 6091 is
        // recorded as "file Course 0", not "topic 0".
        if (!request.file.empty())
            shown->push_back("file " + request.file + " " + std::to_string(request.id));
        else if (request.kind == platform::HelpRequest::Kind::ControlPopup)
            shown->push_back("popup " + std::to_string(request.id) + " " + std::to_string(request.controlId));
        else
            shown->push_back("topic " + std::to_string(request.id));
        if (*previous)
            (*previous)(request);
    });
    hook.AddStateField("help", [] {
        const CHelpWindow* window = FindHelpWindow();
        return window && window->isVisible() ? platform::JsonQuote(window->CurrentPlace()) : std::string("null");
    });
    hook.AddVerb("help", [shown](const std::string&) {
        std::string answer;
        for (const std::string& line : *shown)
            answer += (answer.empty() ? "" : ",") + line;
        shown->clear();
        return answer.empty() ? std::string("none") : answer;
    });
    hook.AddVerb("dialog", [](const std::string& arguments) {
        platform::CApplication* application = platform::CApplication::Instance();
        if (arguments == "open" || arguments == "save") {
            // The file dialogs of the hook are answered, never shown; this
            // one is only for reaching a real one with keys.
            auto* files = new QFileDialog(application ? application->MainFrame() : nullptr, "Open");
            // A native dialog would take its keys outside Qt's widgets, and the event filter would
            // not see them.
            files->setOption(QFileDialog::DontUseNativeDialog, true);
            files->setAcceptMode(arguments == "open" ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
            files->setAttribute(Qt::WA_DeleteOnClose);
            files->open();
            return std::string("ok");
        }
        int id = 0;
        // stoi throws both for text that is no number and for one too large, and both get the same
        // answer.
        try {
            id = std::stoi(arguments);
        } catch (const std::exception&) {
            return std::string("error bad dialog");
        }
        platform::DialogTemplate dialogTemplate{id, "Dialog " + std::to_string(id), {}};
        dialogTemplate.items = {{platform::IDOK, platform::ControlKind::DefaultButton, "OK", 0, 0, 50, 14, true},
                                {platform::IDCANCEL, platform::ControlKind::Button, "Cancel", 0, 0, 50, 14, false},
                                {platform::IDHELP, platform::ControlKind::Button, "&Help", 0, 0, 50, 14, false}};
        QWidget* owner = application ? application->MainFrame() : nullptr;
        auto* dialog = new CCSDialog(dialogTemplate, owner);
        // Nothing here keeps the pointer, so the dialog deletes itself on closing. open() returns
        // at once, which lets the hook answer and then send keys to it.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        return std::string("ok");
    });
    hook.AddStateField("activeWindow", [] {
        const QWidget* window = QApplication::activeWindow();
        if (!window)
            return std::string("null");
        const QWidget* focus = window->focusWidget();
        // The cast of a null focus is null too, so a window without a focused widget gives an
        // empty class name and a null edit.
        const auto* edit = qobject_cast<const QLineEdit*>(focus);
        return "{\"title\":" + platform::JsonQuote(window->windowTitle().toStdString()) +
               ",\"focus\":" + platform::JsonQuote(focus ? focus->metaObject()->className() : "") +
               ",\"edit\":" + (edit ? platform::JsonQuote(edit->text().toStdString()) : std::string("null")) + "}";
    });
    hook.AddVerb("helpclose", [](const std::string&) {
        CHelpWindow* window = FindHelpWindow();
        if (!window || !window->isVisible())
            return std::string("error no help");
        window->close();
        return std::string("ok");
    });
    hook.AddVerb("syskey", [](const std::string& arguments) {
        const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(arguments));
        if (sequence.isEmpty())
            return std::string("error bad key");
        // Where the window system sends a key: the window with the input
        // focus, blocked or not, its shortcuts first.
        QWindow* window = QGuiApplication::focusWindow();
        if (!window)
            return std::string("error no focus window");
        const QKeyCombination key = sequence[0];
        const QString text = platform::KeyText(key);
        // The key press may close and destroy the window, for example with Escape; the pointer
        // then turns null and the release is not sent.
        QPointer<QWindow> target(window);
        qt_handleKeyEvent(window, QEvent::KeyPress, key.key(), key.keyboardModifiers(), text);
        if (target)
            qt_handleKeyEvent(target, QEvent::KeyRelease, key.key(), key.keyboardModifiers(), text);
        return std::string("ok");
    });
    hook.AddVerb("key", [](const std::string& arguments) {
        QKeyCombination key;
        QWidget* target = nullptr;
        // On success the call has filled both key and target; on failure neither is used and its
        // error text is the answer.
        const std::string error = platform::FindKeyTarget(arguments, key, target);
        if (!error.empty())
            return error;
        // As from a keyboard: a printable key brings its character.
        platform::SendKeyPressAndRelease(target, key, platform::KeyText(key));
        return std::string("ok");
    });
}

}  // namespace vexdesk
