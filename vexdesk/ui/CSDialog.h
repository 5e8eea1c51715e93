#pragma once

#include "platform/Dialog.h"
#include "platform/PropertySheet.h"

#include <utility>
#include <vector>

// Context help of dialogs: the topic tables of dialogs, of their controls and
// of menu commands, and the dialog bases that send F1, What's This and the
// Help button there. Requests reach the platform's help seam, which the
// program fills with its viewer.

namespace vexdesk {

inline constexpr int FirstCommandTopic = 1000;
inline constexpr int FirstViewTopic = 1109;
inline constexpr int FirstDialogTopic = 1115;
inline constexpr int FirstControlTopic = 50000;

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
    CCSPropertySheet(const std::string& caption, QTabWidget* tabs, QWidget* parent = nullptr, int selectPage = 0);
    void OnHelp() override;
};

}  // namespace vexdesk
