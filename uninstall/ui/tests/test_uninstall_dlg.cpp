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
        if (HasFailure())
            return std::nullopt;
        uninstall::CUninstallDlg dialog(std::move(plan));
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

TEST_F(UninstallDlg, YesRemovesTheInstallation)
{
    const auto result = Press(platform::IDOK);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->notRemoved.empty());
    EXPECT_FALSE(std::filesystem::exists(root_));
}

}  // namespace
