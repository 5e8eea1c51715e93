#pragma once

#include "platform/Dialog.h"
#include "platform/PropertySheet.h"
#include "platform/Seams.h"

#include <string>
#include <utility>
#include <vector>

namespace platform {
class CMDIFrame;
class CTestHook;
}

// Context help of the environment: topics of dialogs, of their controls and
// of menu commands, the help-file commands, and the dialog bases that send
// F1, What's This and the Help button there. Everything reaches the help
// seam; InstallHelpViewer gives the program a seam that opens pages.

namespace vexdesk {

inline constexpr int FirstCommandTopic = 1000;
inline constexpr int FirstViewTopic = 1109;
inline constexpr int FirstDialogTopic = 1115;
inline constexpr int FirstControlTopic = 50000;
// F1 in the open and save file dialogs explains these commands.
inline constexpr int FileOpenHelpCommand = 57601;
inline constexpr int FileSaveAsHelpCommand = 57604;

// -1 when the id is not in its table.
int DialogHelpTopic(int dialogId);
bool HasControlHelpTable(int dialogId);
int ControlHelpTopic(int dialogId, int controlId);
int CommandHelpTopic(int commandId);
// The dialog whose control has the topic; -1 for a topic of no control.
int DialogOfControlTopic(int topic);
// Every entry of the tables: the command ids, the dialog ids, and each
// dialog's control ids with their topics.
std::vector<int> HelpCommandIds();
std::vector<int> HelpDialogIds();
std::vector<std::pair<int, int>> HelpControlTopics();
// The help file of a Help-menu command ("Course", "Guide" ...); empty for
// other commands.
std::string HelpFileOfCommand(int commandId);

// The user's guide at a topic.
void ShowHelpContext(int topic);
// The dialog's topic; nothing for a dialog not in the table.
void ShowDialogHelp(int dialogId);
// The control's topic, looking back over controls that start a group while
// the control has none; -1 when the search ends without one.
int FindControlHelpTopic(const platform::CDialogForm& form, int dialogId, int controlId);
// A pop-up for the control, else the dialog's topic.
void ShowControlHelp(const platform::CDialogForm& form, int dialogId, int controlId);
// Help on a menu command (Shift+F1, F1 on a menu item): true when the command
// has a topic.
bool ShowCommandHelp(int commandId);
// F1 on a highlighted menu item, and a click on a menu item in What's This
// mode (Shift+F1), show that command's topic instead of running it; F1 in a
// file dialog shows the topic of File Open or Save As. The filter lives as
// long as the owner.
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
// "key <keys>" (e.g. "F1", "Shift+F1" to the focused control of the dialog);
// the field "help" of "state": the help window's place, null while hidden.
void InstallHelpTestVerbs(platform::CTestHook& hook);

// A dialog with the title-bar "?" whose help goes to its template's topics.
class CCSDialog : public platform::CDialog {
    Q_OBJECT
public:
    explicit CCSDialog(platform::DialogTemplate dialogTemplate, QWidget* parent = nullptr);
    void OnHelp() override;
    void OnHelpInfo(int controlId) override;
};

class CCSPropertyPage : public platform::CPropertyPage {
    Q_OBJECT
public:
    explicit CCSPropertyPage(platform::DialogTemplate dialogTemplate, QWidget* parent = nullptr);
    void OnHelpInfo(int controlId) override;
};

// Help goes to the active page.
class CCSPropertySheet : public platform::CPropertySheet {
    Q_OBJECT
public:
    explicit CCSPropertySheet(const std::string& caption, QWidget* parent = nullptr, int selectPage = 0);
    void OnHelp() override;
};

}  // namespace vexdesk
