#pragma once

#include <string>

namespace platform {
class CTestHook;
}

// Hints: a request from any thread becomes the pending hint, which the main
// frame shows in the hint bubble unless hints are off ("ShowHints" of
// "Layout\DoNotShow", default 1) or the user asked not to see this one again
// (its value name there is not 0).

namespace vexdesk {

class CMainFrame;

inline constexpr const char* DoNotShowSection = "Layout\\DoNotShow";
inline constexpr const char* HintSection = "Layout\\Dialogs\\Hint";

// Any thread. A second request before the frame shows the first replaces
// it: both calls show the second.
void ShowHint(unsigned int stringId, const std::string& valueName);

// The frame that shows hints; requests made without one are kept pending
// and shown by nobody. A closing frame lets go, and a request queued to it
// before is dropped.
void SetHintFrame(CMainFrame* frame);
void ReleaseHintFrame(const CMainFrame* frame);
// The pending hint in a new bubble owned by the frame (the interface
// thread); the old bubble goes first.
void ShowPendingHint(CMainFrame& frame);

bool HintsEnabled();
// The Tools menu's "Show Hints": toggles the setting, checked while it is
// not 0.
void InstallHintCommands(CMainFrame& frame);

// Under the test hook: "hint <string id> <name>" asks for the hint from a
// worker thread; "hint" answers the bubble shown ({"text","mode","position"}
// as JSON) or "none"; "hintdrag <dx> <dy>" presses, moves and releases the
// mouse on its background; "hintpress yes|no|close [0|1]" sets the "Do not
// show" box when given and presses the button.
void InstallHintTestVerbs(platform::CTestHook& hook, CMainFrame& frame);

}  // namespace vexdesk
