/*
 * Carries out the program's requests for message boxes, file dialogs, clipboard access, control
 * texts and event pumping with Qt. The two Install functions register lambdas with the message
 * sink and the file-dialog seam; a request then passes through CallOnUi and ends in ShowBox or
 * AskWithDialog, whose result travels back to the caller. The clipboard functions share one table
 * of registered formats behind a mutex, and a format other than plain text must be registered
 * before it can be set or read.
 */
#include "platform/GuiServices.h"

#include "platform/Application.h"
#include "platform/MDIFrame.h"
#include "platform/Seams.h"
#include "platform/UiCall.h"

#include "utils/MessageSink.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QTextEdit>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace platform {

namespace {

namespace MessageResult = utils::MessageResult;
namespace MessageStyle = utils::MessageStyle;

// A box asked for while a modal dialog is open has to belong to that dialog, since the main window
// is blocked then. The result may be null, before there is an application for instance, and the
// box then has no owner.
QWidget* BoxOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    CApplication* application = CApplication::Instance();
    return application ? application->MainWindow() : nullptr;
}

// Takes the style word apart into icon, button set and default button, and maps the pressed Qt
// button back to its MessageResult number.
int ShowBox(const std::string& text, unsigned int style, unsigned int /*helpId*/)
{
    QMessageBox box(BoxOwner());
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(QString::fromStdString(text));
    // The icon sits in bits 4 to 7. A value not listed here leaves the box without an icon.
    switch (style & 0xF0) {
    case MessageStyle::IconError:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageStyle::IconQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case MessageStyle::IconWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageStyle::IconInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct Button {
        QMessageBox::StandardButton button;
        int result;
    };
    // The order matters: the default button is an index into this list, and its last entry answers
    // when nothing else matches. Every case fills in at least one button.
    std::vector<Button> buttons;
    switch (style & MessageStyle::ButtonsMask) {
    case MessageStyle::OkCancel:
        buttons = {{QMessageBox::Ok, MessageResult::Ok}, {QMessageBox::Cancel, MessageResult::Cancel}};
        break;
    case MessageStyle::AbortRetryIgnore:
        buttons = {{QMessageBox::Abort, MessageResult::Abort},
                   {QMessageBox::Retry, MessageResult::Retry},
                   {QMessageBox::Ignore, MessageResult::Ignore}};
        break;
    case MessageStyle::YesNoCancel:
        buttons = {{QMessageBox::Yes, MessageResult::Yes},
                   {QMessageBox::No, MessageResult::No},
                   {QMessageBox::Cancel, MessageResult::Cancel}};
        break;
    case MessageStyle::YesNo:
        buttons = {{QMessageBox::Yes, MessageResult::Yes}, {QMessageBox::No, MessageResult::No}};
        break;
    case MessageStyle::RetryCancel:
        buttons = {{QMessageBox::Retry, MessageResult::Retry}, {QMessageBox::Cancel, MessageResult::Cancel}};
        break;
    default:
        buttons = {{QMessageBox::Ok, MessageResult::Ok}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const Button& button : buttons)
        set |= button.button;
    box.setStandardButtons(set);
    // A masked value of 0x100 gives index 1, which is No in a Yes/No/Cancel box. An index past the
    // end is held to the last button, so 2 in an Ok/Cancel box gives Cancel. The list is not
    // empty, so size() - 1 cannot wrap around.
    const std::size_t defaultIndex = (style & MessageStyle::DefaultButtonMask) >> 8;
    box.setDefaultButton(buttons[std::min(defaultIndex, buttons.size() - 1)].button);
    // Escape and the title bar's close would choose No for a Yes/No box: they
    // press a hidden button instead, and the question answers Cancel, never
    // taken for its No.
    QAbstractButton* unanswered = nullptr;
    if (set.testFlag(QMessageBox::No) && !set.testFlag(QMessageBox::Cancel)) {
        unanswered = box.addButton(QString(), QMessageBox::RejectRole);
        unanswered->hide();
        box.setEscapeButton(unanswered);
    }
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    // The added button has no StandardButton value, so the result of exec() cannot identify it;
    // the pointer can.
    if (unanswered && box.clickedButton() == unanswered)
        return MessageResult::Cancel;
    for (const Button& button : buttons)
        if (button.button == pressed)
            return button.result;
    // Closed by Escape or the title bar: the box's cancel answer.
    const bool hasCancel = set.testFlag(QMessageBox::Cancel);
    return hasCancel ? MessageResult::Cancel : buttons.back().result;
}

// Pairs up the parts between the bars and adds a catch-all entry. "Text|*.txt;*.log||" splits into
// four parts, the last two empty, and gives "Text (*.txt *.log);;All Files (*)". An empty filter
// has no pair and gives "All Files (*)" alone; a last part without a partner is dropped.
QString ToQtFilter(const std::string& filter)
{
    // "Name (*.a)|*.a|Other|*.b" becomes "Name (*.a) (*.a);;Other (*.b)".
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList entries;
    for (int index = 0; index + 1 < parts.size(); index += 2) {
        // The "||" that ends a joined filter list.
        if (parts[index].isEmpty() && parts[index + 1].isEmpty())
            break;
        QString patterns = parts[index + 1];
        patterns.replace(';', ' ');
        // A name that already shows its patterns keeps them once.
        const QString shown = " (" + patterns + ")";
        entries << (parts[index].endsWith(shown) ? parts[index] : parts[index] + shown);
    }
    // Added at the end so that the caller's own filters keep their numbers.
    entries << "All Files (*)";
    return entries.join(";;");
}

// Leaves out the files whose names match any of the wildcards; folders stay.
class CHiddenNamesProxy : public QSortFilterProxyModel {
public:
    // The patterns are not anchored, so a wildcard may match inside a name: "*.tmp" also fits
    // "a.tmp.bak". Matching is case-sensitive.
    CHiddenNamesProxy(const std::vector<std::string>& wildcards, QObject* parent) : QSortFilterProxyModel(parent)
    {
        for (const std::string& wildcard : wildcards)
            m_hidden.push_back(QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                QString::fromStdString(wildcard), QRegularExpression::UnanchoredWildcardConversion)));
    }

protected:
    // Folders are let through before the names are compared, because rejecting a folder would hide
    // everything below it as well. A source model of another class is not filtered at all.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        if (!files || files->isDir(index))
            return true;
        const QString name = files->fileName(index);
        return std::none_of(m_hidden.begin(), m_hidden.end(), [&name](const QRegularExpression& hidden) {
            return hidden.match(name).hasMatch();
        });
    }

private:
    // Built once in the constructor, as the filter is asked again for row after row.
    std::vector<QRegularExpression> m_hidden;
};

// Returns the first chosen path, or an empty string when the user cancels. Hidden names need a
// dialog object of our own; without them Qt's static functions ask for several files or for one.
std::string AskWithDialog(const FileDialogRequest& request)
{
    const QString title = QString::fromStdString(request.title);
    const QString initial = QString::fromStdString(request.initialPath);
    const QString filter = ToQtFilter(request.filter);
    const QStringList entries = filter.split(";;");
    // The request counts filters from 1, so 2 means entries[1]. Zero or a number past the list
    // leaves the choice to the dialog.
    QString selected = request.filterIndex > 0 && request.filterIndex <= entries.size() ? entries[request.filterIndex - 1]
                                                                                        : QString();
    QString path;
    if (!request.hiddenNames.empty()) {
        // The static functions give no access to their dialog, so a proxy model can only be set on
        // one built here.
        QFileDialog dialog(BoxOwner(), title, initial);
        PrepareFileDialog(dialog, request);
        if (dialog.exec() == QDialog::Accepted) {
            const QStringList paths = dialog.selectedFiles();
            if (request.selectedFiles)
                for (const QString& chosen : paths)
                    request.selectedFiles->push_back(chosen.toStdString());
            path = paths.isEmpty() ? QString() : paths.front();
            selected = dialog.selectedNameFilter();
        }
    } else if (request.open && request.selectedFiles) {
        const QStringList paths = QFileDialog::getOpenFileNames(BoxOwner(), title, initial, filter, &selected);
        // Chosen files are appended, so entries already in the caller's list stay. After a cancel
        // nothing is added.
        for (const QString& chosen : paths)
            request.selectedFiles->push_back(chosen.toStdString());
        path = paths.isEmpty() ? QString() : paths.front();
    } else {
        path = request.open ? QFileDialog::getOpenFileName(BoxOwner(), title, initial, filter, &selected)
                            : QFileDialog::getSaveFileName(BoxOwner(), title, initial, filter, &selected);
    }
    // Turns the position back into the request's count from 1. After a cancel, or with a filter
    // that is not in the list, the caller's number stays as it was.
    if (!path.isEmpty() && request.selectedFilter && entries.contains(selected))
        *request.selectedFilter = static_cast<int>(entries.indexOf(selected)) + 1;
    return path.toStdString();
}

// Guards the map returned by Formats(); hold it for as long as the reference or an iterator into
// the map is in use.
std::mutex g_formatMutex;
// The map is created at the first call, so a registration during static initialisation also finds
// it ready.
std::map<unsigned int, std::string>& Formats()
{
    static std::map<unsigned int, std::string> formats;
    return formats;
}

// Null without a GUI application (a console tool, a test without a display).
QClipboard* ApplicationClipboard()
{
    // With no application object at all, instance() is null and the cast passes the null on.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// The MIME type of a registered format; empty for an unknown one.
std::string ClipboardMimeType(unsigned int format)
{
    std::lock_guard lock(g_formatMutex);
    const auto it = Formats().find(format);
    // The type is built from the name, not the number: numbers depend on the order of registration
    // in this process, while a name means the same in another running instance. The string is a
    // copy and outlives the lock.
    return it == Formats().end() ? std::string() : "application/x-vexdesk-" + it->second;
}

}  // namespace

// Boxes and dialogs asked for by a worker thread show on the interface
// thread while the worker waits.
void InstallMessageBoxSink()
{
    // The inner lambda holds the arguments by reference, so CallOnUi must not return before
    // ShowBox has finished.
    utils::SetMessageSink([](const std::string& text, unsigned int style, unsigned int helpId) {
        return CallOnUi(QCoreApplication::instance(), [&] { return ShowBox(text, style, helpId); });
    });
}

void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& request)
{
    const QString filter = ToQtFilter(request.filter);
    const QStringList entries = filter.split(";;");
    // The filters have to be in the dialog before one of them can be selected.
    dialog.setNameFilters(entries);
    if (request.filterIndex > 0 && request.filterIndex <= entries.size())
        dialog.selectNameFilter(entries[request.filterIndex - 1]);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Saving accepts a name that does not exist yet. Opening takes several existing files if the
    // request has a list to receive them, otherwise exactly one.
    dialog.setFileMode(!request.open                ? QFileDialog::AnyFile
                       : request.selectedFiles ? QFileDialog::ExistingFiles
                                               : QFileDialog::ExistingFile);
    if (!request.hiddenNames.empty()) {
        // Only the dialog of the toolkit's own takes a model between.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The dialog is the proxy's parent and deletes it.
        dialog.setProxyModel(new CHiddenNamesProxy(request.hiddenNames, &dialog));
    }
}

// AskWithDialog writes through the request's pointers on the interface thread, so the caller may
// read the results once the seam has returned.
void InstallFileDialogs()
{
    SetFileDialogSeam([](const FileDialogRequest& request) {
        return CallOnUi(QCoreApplication::instance(), [&] { return AskWithDialog(request); });
    });
}

// Numbers follow the size of the map: the first name gets 0xC000, the second 0xC001. This stays
// unique only because entries are never removed. Search and insertion share one lock, so two
// threads registering the same name cannot both add it.
unsigned int RegisterClipboardFormat(const std::string& name)
{
    std::lock_guard lock(g_formatMutex);
    auto& formats = Formats();
    for (const auto& [number, known] : formats)
        if (known == name)
            return number;
    const unsigned int number = 0xC000 + static_cast<unsigned int>(formats.size());
    formats.emplace(number, name);
    return number;
}

bool SetClipboardText(const std::string& text, unsigned int format)
{
    return SetClipboardContents({{format, text}}, nullptr);
}

// An empty result can also mean that the format is present with no content;
// IsClipboardFormatAvailable tells the two apart.
std::string GetClipboardText(unsigned int format)
{
    const QClipboard* clipboard = ApplicationClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data)
        return {};
    if (format == 1)
        return data->hasText() ? data->text().toStdString() : std::string();
    const std::string type = ClipboardMimeType(format);
    return type.empty() ? std::string() : data->data(QString::fromStdString(type)).toStdString();
}

// An unregistered number has no MIME type and is answered without asking the clipboard data.
bool IsClipboardFormatAvailable(unsigned int format)
{
    const QClipboard* clipboard = ApplicationClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data)
        return false;
    if (format == 1)
        return data->hasText();
    const std::string type = ClipboardMimeType(format);
    return !type.empty() && data->hasFormat(QString::fromStdString(type));
}

bool SetClipboardContents(const std::vector<std::pair<unsigned int, std::string>>& texts, const QImage* image)
{
    QClipboard* clipboard = ApplicationClipboard();
    if (!clipboard)
        return false;
    // Everything is collected here first, so that an unknown format can still end the call before
    // the clipboard is touched; the unique_ptr then frees the data.
    auto data = std::make_unique<QMimeData>();
    for (const auto& [format, text] : texts) {
        if (format == 1) {
            data->setText(QString::fromStdString(text));
            continue;
        }
        const std::string type = ClipboardMimeType(format);
        if (type.empty())
            return false;
        // The bytes go in unconverted, unlike plain text, which is read as UTF-8. If a format
        // occurs twice, the later text replaces the earlier one.
        data->setData(QString::fromStdString(type), QByteArray::fromStdString(text));
    }
    if (image)
        data->setImageData(*image);
    // The clipboard takes ownership of the data, hence the release().
    clipboard->setMimeData(data.release());
    return true;
}

bool RemoveMenuItemByText(QWidget* menu, const std::string& text)
{
    if (!menu)
        return false;
    const QString wanted = QString::fromStdString(text);
    for (QAction* action : menu->actions()) {
        // The comparison is exact, including case and the ampersand of a shortcut: "File" does not
        // find "&File".
        if (action->text() == wanted) {
            // This takes the action off the menu without deleting it; its owner keeps it.
            menu->removeAction(action);
            return true;
        }
    }
    return false;
}

// The casts also accept derived classes, so check boxes and push buttons both answer as
// QAbstractButton. None of the classes tested derives from another, so their order does not affect
// the result.
QString WindowText(const QWidget* window)
{
    if (!window)
        return {};
    if (const auto* edit = qobject_cast<const QLineEdit*>(window))
        return edit->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(window))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(window))
        return label->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(window))
        return combo->currentText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(window))
        return plain->toPlainText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(window))
        return rich->toPlainText();
    if (const auto* box = qobject_cast<const QGroupBox*>(window))
        return box->title();
    return window->windowTitle();
}

// A null control fails every cast, and nothing happens.
void SetControlText(QWidget* control, const QString& value)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(value);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(control))
        text->setPlainText(value);
    else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // In a list that cannot be edited, findText gives -1 for a text no item has, and setting
        // that index clears the selection.
        if (combo->isEditable())
            combo->setEditText(value);
        else
            combo->setCurrentIndex(combo->findText(value));
    } else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(value);
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        box->setTitle(value);
}

std::string GetWindowTextUtf8(const QWidget* window)
{
    return WindowText(window).toStdString();
}

// Does one round of work without waiting for new events. If OnIdle(0) asks for more and no event
// has come in, OnIdle(1) follows; if that declines, the result is false. The count starts at 0
// again with the next call.
bool PumpWaitingMessage()
{
    // The dispatcher belongs to the calling thread; a thread without one has nothing to pump.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return false;
    if (dispatcher->processEvents(QEventLoop::AllEvents))
        return true;
    CApplication* application = CApplication::Instance();
    for (int count = 0;; ++count) {
        if (!application || !application->OnIdle(count))
            return false;
        // Events are checked after each idle step, so that long idle work does not hold up input.
        if (dispatcher->processEvents(QEventLoop::AllEvents))
            return true;
    }
}

}  // namespace platform
