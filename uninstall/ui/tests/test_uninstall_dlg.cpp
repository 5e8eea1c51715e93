/*
 * Tests the confirmation dialog with its real widgets on a temporary installation. Press builds a
 * plan, opens the dialog and clicks a button by its id, and the tests then look at the returned
 * result and at the tree. The layout test shows the dialog without running it and measures its
 * parts.
 */
#include "uninstall/ui/UninstallDlg.h"

#include "uninstall/core/tests/UninstallFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTimer>

namespace {

class UninstallDlg : public UninstallFixture {
protected:
    void SetUp() override
    {
        UninstallFixture::SetUp();
        Write(root_ + "/setup.lst", "vexdesk \"\" p 1\nsetup.lst \"\" l 1\n");
        Write(root_ + "/vexdesk");
    }

    // Runs the dialog and presses the button of the id once it shows.
    std::optional<uninstall::Result> Press(int id, std::string* text = nullptr)
    {
        uninstall::Plan plan = uninstall::MakePlan(root_);
        for (const std::string& path : uninstall::PlannedPaths(plan))
            EXPECT_TRUE(Confined(path)) << path;
        // Clicking Yes executes the plan at once, so a path outside the temporary tree must stop
        // the test before the dialog exists.
        if (HasFailure())
            return std::nullopt;
        uninstall::CUninstallDlg dialog(std::move(plan));
        // DoModal blocks until the dialog closes, so the click is queued beforehand and happens
        // once its event loop runs. The captured references stay valid because DoModal returns
        // before they go out of scope.
        QTimer::singleShot(0, [&] {
            if (text)
                *text = qobject_cast<QLabel*>(dialog.GetDlgItem(uninstall::IDC_UNINSTALL_TEXT))->text().toStdString();
            qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id))->click();
        });
        dialog.DoModal();
        return dialog.GetResult();
    }
};

TEST_F(UninstallDlg, NoRemovesNothing)
{
    const auto before = Snapshot();
    std::string text;
    EXPECT_FALSE(Press(platform::IDCANCEL, &text));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_NE(text.find("Remove Morvex program files from the \n    " + root_ + "\n   folder."), std::string::npos)
        << text;
    EXPECT_NE(text.find("Do you want to continue?"), std::string::npos);
}

// The whole text shows, however long the folders it names, and the buttons
// stay below it inside the dialog.
TEST_F(UninstallDlg, TheTextFitsAboveTheButtons)
{
    // A folder name of 150 letters offers no blank to wrap at and forces the dialog to grow, while
    // root_ covers the shorter case.
    const std::string deep = tmp_ + "/" + std::string(150, 'n') + "/install";
    Write(deep + "/setup.lst", "setup.lst \"\" l 1\n");
    Write(tmp_ + "/data/applications/morvex/vexdesk.desktop");
    for (const std::string& root : {root_, deep}) {
        SCOPED_TRACE(root);
        uninstall::CUninstallDlg dialog(uninstall::MakePlan(root));
        // show returns at once, unlike DoModal, so the geometry can be read here.
        dialog.show();
        auto* label = qobject_cast<QLabel*>(dialog.GetDlgItem(uninstall::IDC_UNINSTALL_TEXT));
        ASSERT_TRUE(label);
        EXPECT_NE(label->text().indexOf(QString::fromStdString(root)), -1);
        EXPECT_NE(label->text().indexOf("menu folder"), -1);
        const QSize need = label->sizeHint();
        EXPECT_GE(label->width(), need.width());
        EXPECT_GE(label->height(), need.height());
        EXPECT_TRUE(dialog.rect().contains(label->geometry())) << dialog.width() << "x" << dialog.height();
        for (int id : {platform::IDOK, platform::IDCANCEL}) {
            const QRect button = dialog.GetDlgItem(id)->geometry();
            EXPECT_GE(button.top(), label->geometry().bottom()) << id;
            EXPECT_TRUE(dialog.rect().contains(button)) << id;
        }
        // Closed without pressing Yes, so the plan is not executed.
        dialog.reject();
    }
}

TEST_F(UninstallDlg, YesRemovesTheInstallation)
{
    const auto result = Press(platform::IDOK);
    // Stops here without a result, since the next line dereferences it.
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->notRemoved.empty());
    EXPECT_FALSE(std::filesystem::exists(root_));
}

}  // namespace
