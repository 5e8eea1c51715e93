/*
 * Turns a text script into PNG pictures of the program's dialogs. TakeDialogScreenshots prepares
 * the folder, reads the script and the resource IDs, then gives the lines to Run. Run takes the
 * script in blocks: a header line opens a dialog, command lines fill its controls, and an empty
 * line captures and closes it. The open dialog, the current tree node and the file name are state
 * shared by these steps and belong to one block only. Errors travel as exceptions: Run adds the
 * script position, and TakeDialogScreenshots shows the message and drops the run.
 */
#include "vexdesk/shell/DialogScreenshots.h"

#include "platform/Dialog.h"
#include "platform/PropertySheet.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/ui/TreeListCtrl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QSaveFile>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cerrno>
#include <cstdio>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vexdesk {

namespace {

const std::string kShotSyntaxError = "syntax error";

// Strips "\r" too, because files are read in binary mode and lines with Windows endings keep it. A
// line of nothing but blanks becomes empty and so ends a dialog block in Run.
std::string ShotTrim(const std::string& text) { return utils::Trim(text, " \t\r\n"); }

// A whole decimal number; "12abc" and "" are none.
bool ShotParseInt(const std::string& word, int& value)
{
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    // All three tests are needed: from_chars reports success for "12abc" with stop at the "a", and
    // a number too large for int comes back as an error. "-5" is accepted; "+5" and " 5" are not.
    return !word.empty() && error == std::errc() && stop == end;
}

std::vector<std::string> ShotWords(const std::string& line)
{
    std::vector<std::string> words;
    SplitStringToList(words, line, ' ');
    // Several spaces in a row leave empty pieces between them; without this they would count as
    // words and upset the word counts that Header and Command check.
    std::erase(words, std::string());
    return words;
}

// For arguments that must be numbers; unlike ShotParseInt it throws, which ends the whole run.
int ShotNumber(const std::string& word)
{
    int value = 0;
    if (!ShotParseInt(word, value))
        throw std::runtime_error(kShotSyntaxError);
    return value;
}

}  // namespace

// Collects symbol and value pairs in file order. A symbol defined twice is kept twice, and the
// lookups below take the first.
ResourceIdList LoadResourceIds(const std::string& headerPath)
{
    std::ifstream file(headerPath, std::ios::binary);
    if (!file)
        throw std::runtime_error("failed to read resource header " + headerPath + "\n" + std::strerror(errno));
    ResourceIdList ids;
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string define, symbol, number, extra;
        words >> define >> symbol >> number;
        int value = 0;
        // Takes lines of exactly three words: "#define IDC_NAME 1001" gives {"IDC_NAME", 1001}. A
        // fourth word, even a trailing comment, makes the line be skipped, and so does a value
        // that is not plain decimal, such as 0x10.
        if (define == "#define" && !(words >> extra) && ShotParseInt(number, value))
            ids.emplace_back(symbol, value);
    }
    return ids;
}

// Drops the prefix up to the first underscore, then turns the other underscores into hyphens and
// lowers A to Z: "IDD_FILE_OPEN" gives "file-open". A symbol without an underscore is kept whole.
// One that ends at its first underscore gives an empty name, which Capture refuses.
std::string CaptureNameOfSymbol(const std::string& symbol)
{
    const std::size_t underscore = symbol.find('_');
    std::string name = underscore == std::string::npos ? symbol : symbol.substr(underscore + 1);
    for (char& c : name) {
        if (c == '_')
            c = '-';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// Capture joins the name into a path, so dots, slashes and spaces are refused and the picture
// lands directly in the output folder. The ranges are spelled out so that the result does not
// depend on the locale.
bool IsValidCaptureName(const std::string& name)
{
    if (name.empty())
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

// A final newline does not produce an extra empty line: "select 5\n" reads as one line, "select
// 5\n\n" as two with the last one empty. Run needs that empty line to capture the last dialog.
std::vector<std::string> ReadScriptLines(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("failed to read screenshot script " + path + "\n" + std::strerror(errno));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

CDialogScreenshots::CDialogScreenshots(const std::vector<DialogRegistration>& registry, std::string folder,
                                       ResourceIdList ids, std::function<std::string(int)> strings)
    : m_registry(registry), m_folder(std::move(folder)), m_ids(std::move(ids)), m_strings(std::move(strings))
{
}

CDialogScreenshots::~CDialogScreenshots() = default;

// Switches between two states: expectHeader is true between dialogs and false while one is open.
// Extra empty lines between dialogs are skipped, while the first empty line after a header or
// command takes the picture.
void CDialogScreenshots::Run(const std::vector<std::string>& lines)
{
    bool expectHeader = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = ShotTrim(lines[i]);
        // Tested before the state is looked at, so a comment line may stand anywhere, even inside
        // a block, without ending it.
        if (!line.empty() && line[0] == ';')
            continue;
        try {
            if (expectHeader) {
                if (line.empty())
                    continue;
                // The dialog before was captured and closed: no further one
                // opens once the run is to stop.
                if (m_stop && m_stop()) {
                    m_stopped = true;
                    return;
                }
                Header(line);
                expectHeader = false;
            } else if (line.empty()) {
                Capture();
                expectHeader = true;
            } else {
                Command(line);
            }
        } catch (const std::exception& error) {
            // Header, Command and Capture do not know where in the script they are, so the
            // position is added here.
            throw std::runtime_error("Line " + std::to_string(i) + ": " + error.what());
        }
    }
    // Capture empties m_open, so a dialog still held here means the script ended inside a block
    // and its picture was not taken.
    if (m_open.dialog)
        throw std::runtime_error("Line " + std::to_string(lines.size()) + ": " +
                                 "empty line required at the end of Screenshot file");
}

// Opens the dialog named by the line and resets what belongs to one block. Run calls it only
// between blocks, when Capture has already released the dialog before.
void CDialogScreenshots::Header(const std::string& line)
{
    const std::vector<std::string> words = ShotWords(line);
    if (words.size() != 1)
        throw std::runtime_error("invalid dialog header");
    const DialogRegistration* registration = FindDialogRegistration(m_registry, line);
    if (!registration)
        throw std::runtime_error("failed to get runtime class of " + line);
    DialogInstance instance;
    // A factory that throws leaves the instance empty, so it is reported by the same check as one
    // that returns no dialog.
    try {
        instance = registration->make();
    } catch (const std::exception&) {
    }
    if (!instance.dialog)
        throw std::runtime_error("failed to create instance of class " + line);
    // The default file name; a "filename" command overrides it for this dialog only, which is why
    // m_fileName is cleared next.
    m_captureName = CaptureNameOfSymbol(registration->symbol);
    m_fileName.clear();
    m_node = nullptr;
    // Modeless and on its own, whatever the class would do when run.
    instance.dialog->setWindowModality(Qt::NonModal);
    // The tool owns it: a dialog that frees itself on closing must not.
    instance.dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // Makes it a top-level window even if it was created with a parent. This has to come before
    // show(), because changing window flags hides a widget.
    instance.dialog->setWindowFlag(Qt::Window, true);
    instance.dialog->show();
    m_open = std::move(instance);
}

// Accepts a plain number as the ID itself, so a script can work without a resource header; "1001"
// gives 1001. Anything else must be a symbol from the header, spelled exactly alike.
int CDialogScreenshots::LookupResourceId(const std::string& symbol) const
{
    int number = 0;
    if (ShotParseInt(symbol, number))
        return number;
    for (const auto& [name, value] : m_ids)
        if (name == symbol)
            return value;
    throw std::runtime_error("failed to find resource ID for resource " + symbol);
}

// Replaces a text that as a whole equals a known symbol by the string with that ID. Other text
// passes through unchanged, and so does a symbol when no string source was given.
std::string CDialogScreenshots::TranslateResourceText(const std::string& text) const
{
    if (text.empty())
        return text;
    for (const auto& [name, value] : m_ids)
        if (name == text)
            return m_strings ? m_strings(value) : text;
    return text;
}

QWidget* CDialogScreenshots::FindControl(int id) const
{
    QWidget* dialog = m_open.dialog.get();
    // In a property sheet only the active page is searched. A control on another page counts as
    // not found, which Command reports as a syntax error.
    if (auto* sheet = qobject_cast<platform::CPropertySheet*>(dialog)) {
        if (platform::CPropertyPage* page = sheet->GetActivePage())
            if (QWidget* control = page->GetDlgItem(id))
                return control;
        return nullptr;
    }
    if (auto* form = dynamic_cast<platform::CDialogForm*>(dialog))
        return form->GetDlgItem(id);
    return nullptr;
}

void CDialogScreenshots::Pump(int times) const
{
    // Posted events run here, and with them requests already queued (lines
    // of the test hook, a close of the main window): the main window can
    // close in the middle of a run, which the stop request then ends.
    for (int i = 0; i < times; ++i) {
        QCoreApplication::sendPostedEvents();
        // Returns without waiting when nothing is pending, so the argument counts rounds, not
        // time. Several rounds are useful because handling one event can post further ones.
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    }
}

// Carries out one line of the form verb, control, arguments. Verbs that do not fit the kind of
// control either do nothing, such as setcheck on something that is no button, or throw, as the
// tree and tlc_ verbs do.
void CDialogScreenshots::Command(const std::string& line)
{
    const std::vector<std::string> words = ShotWords(line);
    if (words.size() < 2)
        throw std::runtime_error(kShotSyntaxError);
    const std::string& verb = words[0];
    // The count includes the verb and the control: "setcursel IDC_LIST 2" is 3.
    const auto expect = [&words](std::size_t count) {
        if (words.size() != count)
            throw std::runtime_error(kShotSyntaxError);
    };
    // Handled before the control lookup because its second word is a file name and not a control.
    if (verb == "filename") {
        expect(2);
        if (!IsValidCaptureName(words[1]))
            throw std::runtime_error("invalid file name " + words[1] + " (letters, digits, _ and - only)");
        m_fileName = words[1];
        return;
    }
    QWidget* control = FindControl(LookupResourceId(words[1]));
    if (!control)
        throw std::runtime_error(kShotSyntaxError);
    auto* combo = qobject_cast<QComboBox*>(control);
    auto* list = qobject_cast<QListWidget*>(control);
    auto* tree = qobject_cast<QTreeWidget*>(control);
    auto* treeList = qobject_cast<CTreeListCtrl*>(control);
    if (verb == "text") {
        expect(3);
        const QString text = QString::fromStdString(TranslateResourceText(words[2]));
        if (combo) {
            combo->addItem(QString::fromStdString(words[2]));
            combo->setCurrentIndex(0);
            // Comes after setCurrentIndex, which puts the item's own text into the edit field and
            // would overwrite this one.
            if (combo->isEditable())
                combo->setEditText(text);
        } else {
            // Edits, labels, buttons and group boxes each by their own text.
            for (const char* property : {"plainText", "text", "title"})
                if (control->metaObject()->indexOfProperty(property) >= 0) {
                    // The property is looked up first because setProperty with an undeclared name
                    // would merely attach a dynamic property and change nothing visible. The first
                    // match wins; a control with none of the three stays as it is.
                    control->setProperty(property, text);
                    break;
                }
        }
    } else if (verb == "select") {
        expect(2);
        // Only moves the keyboard focus to the control; no item or text gets selected.
        control->setFocus();
    } else if (verb == "setcursel") {
        expect(3);
        const int index = ShotNumber(words[2]);
        if (combo)
            combo->setCurrentIndex(index);
        else if (list)
            list->setCurrentRow(index);
    } else if (verb == "setsel") {
        expect(3);
        // Marks a row as selected without making it the current one, so several setsel lines can
        // build up a multiple selection where the list allows it. A row that does not exist is
        // ignored.
        const int index = ShotNumber(words[2]);
        if (list)
            if (QListWidgetItem* item = list->item(index))
                item->setSelected(true);
    } else if (verb == "addstring") {
        expect(3);
        if (list)
            list->addItem(QString::fromStdString(TranslateResourceText(words[2])));
    } else if (verb == "setcheck") {
        expect(2);
        // Sets the state directly: a button that is not checkable ignores it, and the clicked
        // signal is not emitted. The "click" verb is the one that goes through mouse events.
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setChecked(true);
    } else if (verb == "click") {
        expect(2);
        const QPoint centre = control->rect().center();
        // sendEvent delivers to exactly the widget it is given and does no hit testing, so the
        // child under the centre, such as the viewport of a scrolling control, has to be found
        // here.
        QWidget* target = control->childAt(centre);
        if (!target)
            target = control;
        // The event needs the point in the target's own coordinates. In a control of 100 by 20 the
        // centre is (49, 9); for a child placed at (40, 0) that becomes (9, 9).
        const QPointF local = target->mapFrom(control, centre);
        const QPointF global = control->mapToGlobal(centre);
        Pump(10);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        Pump(10);
        // The buttons argument is the state after the event, hence NoButton here while the press
        // names the left button.
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
        Pump(10);
        return;
    } else if (verb == "rootNode" || verb == "childNode" || verb == "siblingNode") {
        expect(3);
        if (!tree)
            throw std::runtime_error(kShotSyntaxError);
        // Nobody owns the new item until one of the branches below adds it to the tree or to
        // another item, so the last branch deletes it before throwing.
        auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(TranslateResourceText(words[2]))});
        if (verb == "rootNode") {
            tree->addTopLevelItem(item);
        } else if (verb == "childNode" && m_node) {
            m_node->addChild(item);
            m_node->setExpanded(true);
        } else if (verb == "siblingNode" && m_node && m_node->parent()) {
            // A sibling hangs under the parent of the current node. After rootNode A and childNode
            // B, siblingNode C also lands under A; parentNode then goes back to A.
            m_node->parent()->addChild(item);
        } else if (verb == "siblingNode" && m_node) {
            // A top-level item has no parent item, so its sibling is added to the tree itself.
            tree->addTopLevelItem(item);
        } else {
            delete item;
            throw std::runtime_error("no current tree node");
        }
        // The new item becomes the current node, so a childNode line that follows nests one level
        // deeper.
        m_node = item;
    } else if (verb == "parentNode") {
        expect(2);
        if (!tree || !m_node || !m_node->parent())
            throw std::runtime_error("no parent tree node");
        m_node = m_node->parent();
    } else if (verb == "selectNode") {
        expect(2);
        if (!tree || !m_node)
            throw std::runtime_error("no current tree node");
        tree->setCurrentItem(m_node);
    } else if (verb.rfind("tlc_", 0) == 0) {
        if (!treeList)
            throw std::runtime_error(kShotSyntaxError);
        // Indexes words without a check, so expect must have fixed the word count before this is
        // used.
        const auto text = [this, &words](std::size_t i) { return TranslateResourceText(words[i]); };
        if (verb == "tlc_header") {
            expect(3);
            treeList->AppendItem(TreeListNewHeading(text(2)));
        } else if (verb == "tlc_item1" || verb == "tlc_item2" || verb == "tlc_item3" || verb == "tlc_item4" ||
                   verb == "tlc_item5") {
            // The last digit of the verb is the number of columns: tlc_item3 needs 5 words, the
            // verb, the control and three texts taken from words[2] to words[4].
            const int columns = verb.back() - '0';
            expect(static_cast<std::size_t>(columns) + 2);
            std::vector<std::string> texts;
            for (int c = 0; c < columns; ++c)
                texts.push_back(text(static_cast<std::size_t>(c) + 2));
            // Gives null for columns the verb does not have: with tlc_item2, at(1) is a text while
            // at(2) and at(3) are null. The pointers lead into texts, which must not change while
            // they are in use.
            const auto at = [&texts](std::size_t c) { return c < texts.size() ? texts[c].c_str() : nullptr; };
            CTreeListItem* row = treeList->AppendItem(TreeListNewItem(texts[0], at(1), at(2), at(3)));
            // TreeListNewItem is given four texts at most, so the fifth is set on the finished
            // row.
            if (columns == 5)
                row->SetColumnText(4, texts[4]);
        } else if (verb == "tlc_select" || verb == "tlc_setcheck") {
            expect(3);
            CTreeListItem* row = treeList->Model().GetItemByIndex(ShotNumber(words[2]));
            if (!row)
                throw std::runtime_error("no row " + words[2]);
            if (verb == "tlc_select")
                treeList->SelectItem(row, 0, false, true);
            else
                row->checked = true;
        } else {
            throw std::runtime_error(kShotSyntaxError);
        }
        // Setting row->checked is a plain assignment on the row, so the repaint is requested here
        // for all tlc_ verbs.
        treeList->viewport()->update();
        Pump(10);
    } else if (verb == "disable" || verb == "enable" || verb == "show") {
        expect(2);
        if (verb == "show")
            control->setVisible(true);
        else
            control->setEnabled(verb == "enable");
        Pump(10);
    } else {
        throw std::runtime_error(kShotSyntaxError);
    }
}

namespace {

// Pictures for the guide show "~" for the home folder of whoever took them.
QString WithoutHome(QString text)
{
    const QString home = QDir::homePath();
    // With "/" as home, a text that is just "/" would turn into "~".
    if (home.isEmpty() || home == "/")
        return text;
    // Replaces the folder only where it ends the text or a slash follows. With home "/home/me",
    // "/home/me/a" becomes "~/a" while "/home/me2" stays. The search goes on one past the match,
    // which is just behind the "~" after a replacement.
    for (qsizetype at = text.indexOf(home); at >= 0; at = text.indexOf(home, at + 1)) {
        const qsizetype end = at + home.size();
        if (end == text.size() || text[end] == '/')
            text.replace(at, home.size(), "~");
    }
    return text;
}

}  // namespace

// Rewrites the texts in the live widgets and does not restore them, so it is meant for a dialog
// about to be captured and closed. findChildren goes down through all levels, hidden children
// included.
void HideHomeFolder(QWidget& dialog)
{
    for (QTreeWidget* tree : dialog.findChildren<QTreeWidget*>())
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            for (int column = 0; column < (*it)->columnCount(); ++column)
                (*it)->setText(column, WithoutHome((*it)->text(column)));
    for (QListWidget* list : dialog.findChildren<QListWidget*>())
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setText(WithoutHome(list->item(i)->text()));
    for (QComboBox* combo : dialog.findChildren<QComboBox*>())
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemText(i, WithoutHome(combo->itemText(i)));
    // An editable combo box has a line edit as its child; it is passed over here, the items of the
    // box having been treated above.
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        if (!edit->parentWidget() || !qobject_cast<QComboBox*>(edit->parentWidget()))
            edit->setText(WithoutHome(edit->text()));
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setText(WithoutHome(label->text()));
}

namespace {

// The off-screen platform says at every dialog that it has no window manager
// to pass size hints to; nothing a writer of the guide can act on.
QtMessageHandler g_previousHandler = nullptr;

void QuietOffscreenHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains("does not support propagateSizeHints()"))
        return;
    // g_previousHandler is still null for a message that arrives between the installation and the
    // assignment in QuietOffscreenSizeHints; such a message goes to stderr.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

// Call it once only: a second call would get QuietOffscreenHandler back as the previous handler,
// which would then call itself without end.
void QuietOffscreenSizeHints()
{
    g_previousHandler = qInstallMessageHandler(QuietOffscreenHandler);
}

// Ends a block: picks the name, writes the picture and releases the dialog. If it throws, the
// dialog stays open in m_open for the caller to deal with.
void CDialogScreenshots::Capture()
{
    const std::string name = m_fileName.empty() ? m_captureName : m_fileName;
    // A name from "filename" was checked already, but one derived from the resource symbol has not
    // been.
    if (!IsValidCaptureName(name))
        throw std::runtime_error("invalid file name " + name + " (letters, digits, _ and - only)");
    QWidget* dialog = m_open.dialog.get();
    // Must come before the events are pumped, so that layout and painting already work with the
    // shortened texts.
    HideHomeFolder(*dialog);
    dialog->update();
    Pump(50);
    const QPixmap picture = dialog->grab();
    const std::string path = m_folder + "/" + name + ".png";
    // Whole or not at all: an older picture of that name stays until the new
    // one is complete.
    QSaveFile file(QString::fromStdString(path));
    // The order matters: the file is opened only for a real picture and committed only after a
    // complete save. Without the commit, QSaveFile discards what was written.
    if (picture.isNull() || !file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit())
        throw std::runtime_error("failed to write picture " + path + "\n" + file.errorString().toStdString());
    // Reached only once the file is in place. Two dialogs with the same name are listed twice,
    // though the later picture has replaced the earlier.
    m_captures.push_back(name);
    // The dialog before what it shows (an assignment would free that first).
    m_open.dialog.reset();
    m_open.keep.reset();
    // The tree items went with the dialog, so the pointer would dangle.
    m_node = nullptr;
}

// Returns null both when no script was given and when the run failed; in the second case the
// message has already been shown. A run ended by the stop request still returns its object.
std::unique_ptr<CDialogScreenshots> TakeDialogScreenshots(const std::string& script, const std::string& folder,
                                                          const std::string& resourceIds,
                                                          const std::function<bool()>& closeAll,
                                                          const std::function<bool()>& stop)
{
    std::unique_ptr<CDialogScreenshots> screenshots;
    if (script.empty())
        return screenshots;
    try {
        if (folder.empty())
            throw std::runtime_error("--dialog-screenshots needs --screenshot-dir <folder>");
        // An output folder: made when missing, as the user expects.
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // The folder itself decides, not the error code: one that already exists is fine, while a
        // plain file of that name fails here. The code only adds detail to the message.
        if (!std::filesystem::is_directory(folder))
            throw std::runtime_error("failed to create screenshot folder " + folder +
                                     (error ? "\n" + error.message() : std::string()));
        // Script and header are read before closeAll is called, so a file that cannot be read ends
        // the run with the documents still open.
        const std::vector<std::string> lines = ReadScriptLines(script);
        ResourceIdList ids = resourceIds.empty() ? ResourceIdList() : LoadResourceIds(resourceIds);
        // A document whose owner keeps it open stays behind the pictures.
        if (closeAll)
            closeAll();
        screenshots = std::make_unique<CDialogScreenshots>(
            DialogRegistry(), folder, std::move(ids),
            [](int id) { return utils::LoadStringResource(static_cast<unsigned>(id)); });
        if (stop)
            screenshots->SetStopRequest(stop);
        screenshots->Run(lines);
    } catch (const std::exception& error) {
        // The half-filled dialog stays on the screen beside the message, then
        // goes: left open it would keep the program running once the main
        // window has closed.
        utils::ShowExceptionMessageText("Dialog Screenshot error:\n{}", error);
        screenshots.reset();
    }
    return screenshots;
}

}  // namespace vexdesk
