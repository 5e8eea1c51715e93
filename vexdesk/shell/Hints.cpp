/*
 * Keeps one pending hint and shows it as a bubble on the main frame. A request stores the hint
 * under g_hintMutex and, if a frame is set, posts a call to that frame; the posted call copies the
 * hint, checks the user's settings and only then builds the bubble. The frame has to be set before
 * a request and released before it is destroyed, because requests from other threads use the same
 * pointer under the same lock. The menu command flips the global switch, and the test verbs drive
 * the same path with a worker thread and synthetic mouse events.
 */
#include "vexdesk/shell/Hints.h"

#include "platform/TestHook.h"
#include "platform/UiCall.h"
#include "utils/Convert.h"
#include "utils/MessageSink.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/MainFrameTables.h"
#include "vexdesk/shell/SettingsTable.h"
#include "vexdesk/ui/HintDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace vexdesk {

namespace {

const utils::StringTableEntry kHintsStrings[] = {
    {3027, "The publishing system has finished processing the document as indicated by the message in the status "
           "bar. Use a command from the Publishing menu to view the results."},
    {3028, "Publishing is being processed. You may watch its progress in the right part of the status line (the "
           "bottom line of the main window.)"},
    {3233, "To get help about this editor, press F1."},
};

void RegisterHintsStrings()
{
    // Runs before each text lookup, but the table is registered once, even if several threads
    // arrive together.
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kHintsStrings); });
}

std::string HintsKeyOf(const char* section)
{
    // The section is appended below the program key: "Layout\DoNotShow" gives ProgramKey, a
    // backslash, then "Layout\DoNotShow".
    return std::string(ProgramKey) + "\\" + section;
}

// Gives the bubble its stored position and "do not show" marks through an interface, so the dialog
// needs to know no registry paths.
class CHintSettings : public ui::IHintSettings {
public:
    // Without a stored position the result is nullopt, not the point 0,0, so the caller can tell
    // the two apart.
    std::optional<QPoint> ReadPosition() override
    {
        WindowPoint point;
        if (!ReadWindowPosition(HintSection, point))
            return std::nullopt;
        return QPoint(point.x, point.y);
    }
    void ForgetPosition() override { utils::DeleteRegistryTree(HintsKeyOf(HintSection) + "\\position"); }
    void WritePosition(QPoint topLeft) override { WriteWindowPosition(HintSection, {topLeft.x(), topLeft.y()}); }
    // Writes under the name that ShowPendingHint tests, so the next request with this name shows
    // nothing.
    void WriteDoNotShow(const std::string& valueName) override
    {
        utils::WriteRegistryDword(HintsKeyOf(DoNotShowSection), valueName, 1);
    }
};

// Bubbles receive this object by reference, so it is a static that outlives them, built on first
// use.
CHintSettings& Settings()
{
    static CHintSettings settings;
    return settings;
}

// A single slot, not a queue: a new request overwrites both fields together.
struct PendingHint {
    unsigned int stringId = 0;
    std::string valueName;
};

// One lock for the pending hint and the frame that shows it.
std::mutex g_hintMutex;
PendingHint g_pending;
CMainFrame* g_frame = nullptr;

// Looks only at direct children of the frame and skips hidden bubbles; null when none is visible.
ui::CHintDlg* ShownBubble(const CMainFrame& frame)
{
    for (ui::CHintDlg* bubble : frame.findChildren<ui::CHintDlg*>(QString(), Qt::FindDirectChildrenOnly))
        if (bubble->isVisible())
            return bubble;
    return nullptr;
}

// The global point is computed at each call, so it stays right when the target has moved since the
// previous event. sendEvent delivers before it returns, which lets the event live on the stack.
void SendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

void ShowHint(unsigned int stringId, const std::string& valueName)
{
    std::lock_guard lock(g_hintMutex);
    // Stored before the frame is tested, so a request without a frame still replaces the pending
    // hint. The lock is held until the call is posted; ShowPendingHint takes the same
    // non-recursive mutex, so the posted call must run later, not inside PostToUi.
    g_pending = {stringId, valueName};
    if (!g_frame)
        return;
    // The frame lets go under this lock before it goes, so it is alive here;
    // a call still queued when it is destroyed is dropped with it.
    platform::PostToUi(g_frame, [frame = QPointer<CMainFrame>(g_frame)] {
        if (frame)
            ShowPendingHint(*frame);
    });
}

void SetHintFrame(CMainFrame* frame)
{
    std::lock_guard lock(g_hintMutex);
    g_frame = frame;
}

void ReleaseHintFrame(const CMainFrame* frame)
{
    std::lock_guard lock(g_hintMutex);
    // Clears the pointer only if it is still this frame's, so a late release by an old frame does
    // not detach a newer one.
    if (g_frame == frame)
        g_frame = nullptr;
}

bool HintsEnabled()
{
    // A missing value counts as 1, so hints are on until the user turns them off.
    return utils::ReadRegistryDword(HintsKeyOf(DoNotShowSection), "ShowHints", 1) != 0;
}

void ShowPendingHint(CMainFrame& frame)
{
    PendingHint hint;
    {
        std::lock_guard lock(g_hintMutex);
        // A frame that is closing shows nothing more.
        if (g_frame != &frame)
            return;
        // Copied so that the lock is free before the registry reads and the widget work below.
        hint = g_pending;
    }
    // Tested when the hint is due, not when it was requested, so a setting changed in between
    // already counts.
    if (!HintsEnabled() || utils::ReadRegistryDword(HintsKeyOf(DoNotShowSection), hint.valueName, 0) != 0)
        return;
    RegisterHintsStrings();
    const std::string text = utils::LoadStringResource(hint.stringId);
    // Leaving here, before the loop below, keeps the old bubble in place when the new hint has no
    // text.
    if (text.empty())
        return;
    // Hidden bubbles go too, unlike in ShownBubble. findChildren returns a list of its own, so
    // deleting children does not disturb the loop.
    for (ui::CHintDlg* old : frame.findChildren<ui::CHintDlg*>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    auto* bubble = new ui::CHintDlg(&frame, Settings());
    bubble->SetText(text);
    bubble->SetValueName(hint.valueName);
    bubble->show();
}

void InstallHintCommands(CMainFrame& frame)
{
    frame.OnCommand(cmd::ShowHints, [] {
        try {
            // Any value other than 0 counts as on: a stored 5 becomes 0, and the next use writes
            // 1. A failed write is reported here instead of leaving the command handler as an
            // exception.
            utils::WriteRegistryDword(HintsKeyOf(DoNotShowSection), "ShowHints", HintsEnabled() ? 0 : 1);
        } catch (const std::exception& error) {
            utils::ShowExceptionMessage(error);
        }
    });
    frame.OnUpdate(cmd::ShowHints, [](platform::CmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(HintsEnabled() ? 1 : 0);
    });
}

void InstallHintTestVerbs(platform::CTestHook& hook, CMainFrame& frame)
{
    // The verbs may be called after the frame is gone; the QPointer is null by then and they
    // answer with an error.
    QPointer<CMainFrame> owner(&frame);
    hook.AddVerb("hint", [owner](const std::string& arguments) {
        if (!owner)
            return std::string("error no frame");
        if (arguments.empty()) {
            const ui::CHintDlg* bubble = ShownBubble(*owner);
            if (!bubble)
                return std::string("none");
            return "{\"text\":" + platform::JsonQuote(bubble->Text()) + ",\"mode\":" + std::to_string(bubble->Mode()) +
                   ",\"position\":[" + std::to_string(bubble->x()) + "," + std::to_string(bubble->y()) + "]}";
        }
        // Splits at the first space only: "3233 editor tips" gives id 3233 and the name "editor
        // tips". Without a space the id stays 0 and the request is refused below.
        const std::size_t space = arguments.find(' ');
        const int id = space == std::string::npos ? 0 : utils::StringToInt(arguments.substr(0, space));
        const std::string name = space == std::string::npos ? std::string() : arguments.substr(space + 1);
        if (id <= 0 || name.empty())
            return std::string("error bad hint");
        std::thread worker([id, name] { ShowHint(static_cast<unsigned int>(id), name); });
        // The join covers only the request. The bubble comes with a posted call, so a "hint" query
        // sent straight after "ok" can still answer "none".
        worker.join();
        return std::string("ok");
    });
    hook.AddVerb("hintdrag", [owner](const std::string& arguments) {
        ui::CHintDlg* bubble = owner ? ShownBubble(*owner) : nullptr;
        if (!bubble)
            return std::string("error no hint");
        int dx = 0;
        int dy = 0;
        if (std::sscanf(arguments.c_str(), "%d %d", &dx, &dy) != 2)
            return std::string("error bad offset");
        // A corner of the background, left of the text and above it.
        const QPoint start(2, 2);
        SendMouse(bubble, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        SendMouse(bubble, QEvent::MouseMove, start + QPoint(dx, dy), Qt::NoButton, Qt::LeftButton);
        // The release repeats the starting point because local coordinates belong to the bubble:
        // once it has followed the move, the pointer is back over the same spot.
        SendMouse(bubble, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
        return std::string("ok");
    });
    hook.AddVerb("hintpress", [owner](const std::string& arguments) {
        ui::CHintDlg* bubble = owner ? ShownBubble(*owner) : nullptr;
        if (!bubble)
            return std::string("error no hint");
        std::vector<std::string> words;
        utils::SplitString(words, arguments, ' ');
        const std::pair<const char*, int> buttons[] = {
            {"yes", platform::IDYES}, {"no", platform::IDNO}, {"close", platform::IDOK}};
        // 0 means that no button word matched, which also covers empty arguments.
        int id = 0;
        for (const auto& [name, buttonId] : buttons)
            if (!words.empty() && words[0] == name)
                id = buttonId;
        auto* button = id ? qobject_cast<QAbstractButton*>(bubble->GetDlgItem(id)) : nullptr;
        // All words are checked before anything changes, so a bad request leaves the check box as
        // it was.
        if (!button || words.size() > 2 || (words.size() == 2 && words[1] != "0" && words[1] != "1"))
            return std::string("error bad button");
        if (!button->isVisible())
            return "error no button " + words[0];
        // Set before the click, so the button's handler finds the box in the requested state.
        if (words.size() == 2)
            qobject_cast<QAbstractButton*>(bubble->GetDlgItem(ui::IDC_HINT_DO_NOT_SHOW))->setChecked(words[1] == "1");
        button->click();
        return std::string("ok");
    });
}

}  // namespace vexdesk
