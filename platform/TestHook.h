#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QEventLoop;
class QSocketNotifier;

namespace platform {

class CApplication;
class CView;

// A line protocol on standard input for end-to-end tests, present only when
// the environment has VEXDESK_TEST_HOOKS=1. It listens on nothing else.
// Each line gets one answer line on standard output:
//   cmd <id>       "ok" (the command runs next) or "error disabled <id>"
//   throw          a handler that throws; "ok" once the error box is shown
//   answer <code>  the next message box answers the code; "ok"
//   hold           the message boxes from now on stay open, as a shown box
//                  does (its event loop runs), until release; "ok"
//   release        the held boxes close with their default buttons and
//                  boxes are answered at once again; "ok"
//   file <path>    the next file dialog answers the path (several, for a
//                  dialog that takes several, separated by tabs); "ok"
//   state          one JSON line: the main window's title, enabled and
//                  whether it is the active window ("frameActive"); windows,
//                  titles, active view kind, menus
//                  and their items (id, text, enabled), bars, status panes,
//                  boxes shown, dialogs, then the added fields
//   press <id>     clicks the button of the id in the topmost dialog, or
//                  runs the tool-bar command of the id there; "ok" (the
//                  click runs next)
//   set <id> <text>  gives the control of the id in the topmost dialog the
//                  text (an edit, a combo box, a label); "ok"
//   text <id>      the text of the control of the id in the topmost dialog
//                  as a JSON string (a disabled control's too)
//   check <id> 0|1 clicks the check box or radio button of the id in the
//                  topmost dialog when it is not in that state; "ok"
//   select <id> <row>...  selects rows of the tree or list of the id in the
//                  topmost dialog (counted from 0 down the shown items, the
//                  first made current) or the item of its combo box; "ok"
//   cell <id> <row> <col> <text>  gives the cell of the tree list of the id
//                  the text, through its in-place editor when the column is
//                  editable (rows counted from 0 down the shown rows); "ok"
//   tab <n>        shows page n (from 0) of the topmost dialog's property
//                  sheet (the dialog itself or one it embeds) or tab control;
//                  "ok", "error no tab <n>", "error disabled tab <n>",
//                  "error tab refused <n>" (the active page kept the front)
//   popup <text>   chooses the item of the text ('&' ignored) in the open
//                  popup menu; "ok", "error no popup", "error no item <text>"
//   heap           the heap's bytes in use (small and mapped blocks) once
//                  the windows waiting for deletion are gone, in decimal
//   clipboard [<format>|formats]  the clipboard's text as a JSON string;
//                  with a registered format's name the text of that format;
//                  with "formats" the offered MIME types, each ended by LF
//   mouse press|move|release|dblclick|rightclick <x> <y> [ctrl] [shift] [alt] [right]
//                  the left button (with "right" the right one) at (x, y)
//                  in the active view's client pixels, with any of the
//                  modifiers, the view focused first; a move between press
//                  and release drags; dblclick is the second press of a
//                  double click with its release (after a press and a
//                  release); rightclick presses and releases the right
//                  button there; "ok", "error bad mouse arguments", or
//                  "error no view". A program without a frame names its
//                  view (SetViewFinder).
//   shortcut <keys>  where the key press would go in the active window,
//                  without running anything: "action <id> <text>" (the
//                  command id, 0 for an action of no command), "ambiguous
//                  <id> <text>" when several enabled actions share the keys,
//                  "widget" when the focused widget takes the key itself;
//                  "error no window" when no window is active
//   styles         (vexdesk) the palette and the plot and diagram style sets
//                  in memory as one JSON line
//   close          "ok", then the main window (frame or dialog) closes
// A program adds verbs of its own (AddVerb), described where it installs
// them (vexdesk: hint, hintdrag and hintpress in vexdesk/shell/Hints.h; the
// "result" field and find in vexdesk/results/ResultTestVerbs.h; plot in
// vexdesk/plot/PlotTestVerbs.h; the "fileList" field and row in
// vexdesk/files/FileListTestVerbs.h; the "library" field and focuspane in
// vexdesk/library/LibraryTestVerbs.h).
// While the hook is on, message boxes, boxes with details and file dialogs
// are answered from the queues (a box without a queued answer takes its
// default button) and never shown; "boxes" lists each with its text, style
// and answer, a box with details also with its caption and details, a
// held box that is still open with "open":true.
// "dialogs" lists the visible dialogs of the platform layer (dialogs and
// property sheets, their active page's controls) in the order they were
// shown: title, template id, modal, and each visible control's text,
// enabled state and, for check boxes and radio buttons, checked state; a
// tree list adds "rows": its shown rows, each with "texts", "depth", "kind"
// (0 leaf, 1 heading, 2 node), "selected", with check boxes "checked" and
// with item images "image" (-1 none, 0 the marker).
// The verbs that take a control id look in the active page of a property
// sheet that the dialog embeds first, then in the dialog's own controls;
// "d<id>" names the dialog's own control only (and is its key in "dialogs"
// when the page has a control of that id too). Tree lists take part by the
// invokable methods HookRows, HookSetCell and HookSelectRow. The
// topmost dialog is the active modal one, else the last shown; the verbs
// acting on it answer "error no dialog", "error no control <id>" (none
// visible), "error disabled <id>", "error not a button <id>", and for check
// "error cannot uncheck <id>" (a radio button).
class CTestHook : public QObject {
    Q_OBJECT
public:
    struct Box {
        std::string text;
        unsigned int style;
        int answer;
        // Set for a box with details.
        std::string caption;
        std::string details;
        // A held box not yet released.
        bool open = false;
    };
    // A verb gets the rest of its line and returns the answer line.
    using Verb = std::function<std::string(const std::string& arguments)>;

    // Null unless VEXDESK_TEST_HOOKS is "1".
    static CTestHook* InstallIfRequested(CApplication& application);

    // Reads lines from the descriptor; answers go to the writer.
    CTestHook(CApplication& application, int inputFd, std::function<void(const std::string&)> writer);
    ~CTestHook() override;

    void AddVerb(const std::string& name, Verb verb);
    // The view the mouse verb acts on in a program whose main window is no
    // frame (a dialog that holds a view); null when it shows none.
    void SetViewFinder(std::function<CView*()> finder) { m_viewFinder = std::move(finder); }
    // An extra field of "state": the name and a function giving its JSON.
    void AddStateField(const std::string& name, std::function<std::string()> json);
    void HandleLine(const std::string& line);
    std::string StateJson() const;
    const std::vector<Box>& Boxes() const noexcept { return m_boxes; }
    void SetFirstPaintMs(long long ms) noexcept { m_firstPaintMs = ms; }
    // The dialog the verbs act on; null when none is shown.
    QWidget* TopmostDialog() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnReadable();
    // Starts the next waiting line once the previous one has its answer, so
    // answers come in the order of the lines.
    void HandleNextLine();
    void Reply(const std::string& line);
    int AnswerBox(Box box);
    void ReleaseHeldBoxes();
    std::vector<QWidget*> VisibleDialogs() const;
    std::string DialogsJson() const;
    // The control of the id in the topmost dialog, or the error answer.
    QWidget* TopmostControl(const std::string& idText, std::string& error) const;
    std::string SelectRows(const std::string& arguments) const;

    CApplication& m_application;
    int m_inputFd;
    QSocketNotifier* m_notifier = nullptr;
    std::string m_pending;
    std::deque<std::string> m_lines;
    bool m_busy = false;
    bool m_mouseDown = false;
    // While a "shortcut" probe runs: what the key reached, in order.
    bool m_probing = false;
    std::vector<std::string> m_reached;
    std::function<void(const std::string&)> m_writer;
    std::function<CView*()> m_viewFinder;
    std::map<std::string, Verb> m_verbs;
    std::vector<std::pair<std::string, std::function<std::string()>>> m_stateFields;
    std::deque<int> m_answers;
    std::deque<std::string> m_files;
    std::vector<Box> m_boxes;
    // While set, boxes stay open in these loops until release.
    bool m_holding = false;
    std::vector<QEventLoop*> m_heldLoops;
    // Top-level windows, the most recently shown last.
    std::vector<QPointer<QWidget>> m_shown;
    long long m_firstPaintMs = -1;
};

// Text as a JSON string literal, quotes included.
std::string JsonQuote(const std::string& text);

// For the verbs that type a key: the first key of the sequence's text and
// the widget it goes to, the focus widget of the active modal widget, else
// of the active window (the window itself when nothing in it has focus).
// Answers the error answer ("error bad key", "error no window"), else empty.
std::string FindKeyTarget(const std::string& keys, QKeyCombination& key, QWidget*& target);
// The text a keyboard gives the key: a printable key without Ctrl, Alt or
// Meta gives its character (lower case without Shift), other keys none.
QString KeyText(QKeyCombination key);
// Sends the key's press and then its release, with the text, to the widget.
void SendKeyPressAndRelease(QWidget* target, QKeyCombination key, const QString& text = {});

}  // namespace platform
