#include "vexdesk/shell/ContextHelp.h"

#include "ShellTestSupport.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

#include <set>

namespace vexdesk {
namespace {

// Records what reaches the help seam.
class HelpRecorder {
public:
    HelpRecorder()
    {
        m_previous = platform::SetHelpSeam([this](const platform::HelpRequest& request) { shown.push_back(request); });
    }
    ~HelpRecorder() { platform::SetHelpSeam(m_previous); }
    std::vector<platform::HelpRequest> shown;

private:
    platform::HelpSeam m_previous;
};

TEST(ContextHelp, TablesNumberTheirTopics)
{
    const std::pair<int, int> dialogs[] = {{321, 1115}, {332, 1120}, {3151, 1132}, {364, 1147}, {338, 1169}, {999, -1}};
    for (const auto& [dialog, topic] : dialogs)
        EXPECT_EQ(DialogHelpTopic(dialog), topic) << dialog;

    const struct {
        int dialog;
        int control;
        int topic;
    } controls[] = {
        {321, 1378, 50000}, {321, 1362, 50005}, {334, 1328, 50033}, {333, 1024, 50035},
        {373, 1231, 50115}, {303, 1001, 50117}, {338, 1229, 50211}, {321, 9999, -1}, {332, 1024, -1},
    };
    for (const auto& row : controls)
        EXPECT_EQ(ControlHelpTopic(row.dialog, row.control), row.topic) << row.dialog << " " << row.control;

    const std::pair<int, int> commands[] = {{57604, 1000}, {57601, 1008}, {6156, 1076}, {57664, 1108}, {1, -1}};
    for (const auto& [command, topic] : commands)
        EXPECT_EQ(CommandHelpTopic(command), topic) << command;
    EXPECT_EQ(HelpFileOfCommand(6091), "Course");
    EXPECT_EQ(HelpFileOfCommand(6100), "Tutorials");
    EXPECT_EQ(HelpFileOfCommand(6097), "");
}

platform::DialogTemplate GroupTemplate()
{
    // 1404 has a topic; 2000 and 2001 start groups and have none; 2002 has
    // none and starts no group; 1185 has a topic but 2003 starts no group.
    return {321,
            "Insert Equation",
            {
                {1404, platform::ControlKind::Edit, "", 5, 5, 50, 12, true},
                {2000, platform::ControlKind::Edit, "", 5, 20, 50, 12, true},
                {2001, platform::ControlKind::Edit, "", 5, 35, 50, 12, true},
                {1185, platform::ControlKind::Edit, "", 5, 50, 50, 12, true},
                {2003, platform::ControlKind::Edit, "", 5, 65, 50, 12, false},
                {1362, platform::ControlKind::CheckBox, "", 5, 80, 50, 12, true},
            }};
}

TEST(ContextHelp, ControlHelpWalksBackOverGroupStarts)
{
    test::EnsureApplication();
    CCSDialog dialog(GroupTemplate());
    CCSDialog other({332, "Interface", {{1024, platform::ControlKind::Edit, "", 5, 5, 50, 12, true}}});
    const struct {
        CCSDialog* dialog;
        int control;
        platform::HelpRequest::Kind kind;
        unsigned int topic;
    } rows[] = {
        {&dialog, 1362, platform::HelpRequest::Kind::ControlPopup, 50005},
        {&dialog, 2001, platform::HelpRequest::Kind::ControlPopup, 50002},
        {&dialog, 2003, platform::HelpRequest::Kind::Topic, 1115},
        {&dialog, 0, platform::HelpRequest::Kind::Topic, 1115},
        {&other, 1024, platform::HelpRequest::Kind::Topic, 1120},
    };
    for (const auto& row : rows) {
        HelpRecorder help;
        row.dialog->OnHelpInfo(row.control);
        ASSERT_EQ(help.shown.size(), 1u) << row.control;
        EXPECT_EQ(help.shown[0].kind, row.kind) << row.control;
        EXPECT_EQ(help.shown[0].id, row.topic) << row.control;
    }
}

TEST(ContextHelp, F1AndTheHelpButtonReachTheSeam)
{
    test::EnsureApplication();
    HelpRecorder help;
    CCSDialog dialog(GroupTemplate());
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    QWidget* check = dialog.GetDlgItem(1362);
    check->setFocus();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(check, &f1);
    dialog.OnHelp();
    ASSERT_EQ(help.shown.size(), 2u);
    EXPECT_EQ(help.shown[0].id, 50005u);
    EXPECT_EQ(help.shown[0].controlId, 1362u);
    EXPECT_EQ(help.shown[1].id, 1115u);

    // The sheet's Help button answers for the active page.
    CCSPropertySheet sheet("Morvex options");
    sheet.AddPage(new CCSPropertyPage({363, "Folders", {}}));
    sheet.AddPage(new CCSPropertyPage({364, "Editor", {}}));
    sheet.SetActivePage(1);
    sheet.OnHelp();
    ASSERT_EQ(help.shown.size(), 3u);
    EXPECT_EQ(help.shown[2].id, 1147u);

    EXPECT_TRUE(ShowCommandHelp(6156));
    EXPECT_FALSE(ShowCommandHelp(1));
    EXPECT_TRUE(OnHelpFile(6094));
    ASSERT_EQ(help.shown.size(), 5u);
    EXPECT_EQ(help.shown[3].id, 1076u);
    EXPECT_EQ(help.shown[4].file, "Guide");
}

TEST(ContextHelp, F1OnAMenuCommandShowsItsTopic)
{
    test::EnsureApplication();
    QObject owner;
    InstallMenuCommandHelp(&owner);
    HelpRecorder help;
    QMenu menu;
    QAction* run = menu.addAction("Run Analysis");
    run->setProperty("commandId", 6156);
    bool ran = false;
    QObject::connect(run, &QAction::triggered, [&ran] { ran = true; });
    menu.setActiveAction(run);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&menu, &f1);
    ASSERT_EQ(help.shown.size(), 1u);
    EXPECT_EQ(help.shown[0].id, 1076u);
    EXPECT_FALSE(ran);
}

TEST(ContextHelp, ViewerOpensPagesOfTheProgramFolderOrSaysHelpIsMissing)
{
    EXPECT_EQ(HelpPagePath("/opt/v", {platform::HelpRequest::Kind::Topic, 1147}), "/opt/v/help/guide/1147.html");
    EXPECT_EQ(HelpPagePath("/opt/v", {platform::HelpRequest::Kind::ControlPopup, 50005, {}, 1362}),
              "/opt/v/help/guide/50005.html");
    EXPECT_EQ(HelpPagePath("/opt/v", {platform::HelpRequest::Kind::Topic, 0, "Course"}), "/opt/v/help/Course/index.html");

    test::TempFolder folder;
    test::RecordedBoxes boxes;
    const platform::HelpSeam previous = platform::SetHelpSeam({});
    InstallHelpViewer(folder.Path().string());
    ShowHelpContext(1120);
    platform::SetHelpSeam(previous);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Help is not installed."});
}

}  // namespace
}  // namespace vexdesk
