#pragma once

#include "platform/Seams.h"
#include "vexdesk/ui/CSDialog.h"

#include <string>
#include <utility>
#include <vector>

namespace platform {
class CMDIFrame;
class CTestHook;
}

// Context help of the environment around the tables and dialog bases of
// vexdesk/ui/CSDialog.h: help on menu commands and in file dialogs, the
// help-file commands, and the program's help seam (InstallHelpViewer), which
// opens pages.

namespace vexdesk {

// F1 in the open and save file dialogs explains these commands.
inline constexpr int FileOpenHelpCommand = 57601;
inline constexpr int FileSaveAsHelpCommand = 57604;

// The help file of a Help-menu command ("Course", "Guide" ...); empty for
// other commands.
std::string HelpFileOfCommand(int commandId);

// F1 on a highlighted menu item, and a click on a menu item in What's This
// mode (Shift+F1), show that command's topic instead of running it; F1 in a
// file dialog shows the topic of File Open or Save As, and F1 that no control
// of another dialog took does what its Help button does, else shows the topic
// of its command (platform::kHelpCommandProperty), else the guide's start.
// The filter lives as long as the owner.
void InstallMenuCommandHelp(QObject* owner);
// A Help-menu file at its start page; false for other commands.
bool OnHelpFile(int commandId);
// The frame's Help-menu file commands.
void InstallHelpFileCommands(platform::CMDIFrame& frame);

// The program's help seam: the help window at the request's place (see
// ResolveHelpPlace) when "<program folder>/help" holds its page, else a box
// saying that help is not installed; a control's pop-up shows the text of
// its place beside the pointer instead.
void InstallHelpViewer(const std::string& programDir);

// Under the test hook: help requests are recorded, then reach the seam
// installed before; verbs
// "help" (the recorded requests, then forgotten: "topic 1120", "popup 50005
// 1362", "file Course 0", comma separated), "dialog <id>" (a dialog of that
// template id with OK, Cancel and Help, shown without waiting; "dialog open"
// and "dialog save" a file dialog) and
// "key <keys>" (e.g. "F1", "Shift+F1" to the focused control of the dialog;
// a printable key brings its character, "R" an "r", "Shift+R" an "R"),
// "syskey <keys>" (one key as the window system brings it: to the window
// with the input focus, where modality and shortcuts apply) and "helpclose"
// (the help window's close box); the fields of "state": "help", the help
// window's place, null while hidden, and "activeWindow", the active window's
// title, its focused widget's class and the text of that widget when it is a
// line edit, null while no window of the program is active.
void InstallHelpTestVerbs(platform::CTestHook& hook);

}  // namespace vexdesk
