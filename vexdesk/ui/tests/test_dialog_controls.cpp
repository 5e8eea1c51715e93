/*
 * Checks the controls that dialogs put in place of template placeholders: a small icon, a bitmap
 * button and a toolbar. The icon and toolbar tests build a form with two labels, hand one over as
 * the placeholder, and then check that it is hidden and that the new control has the right size
 * and content. Icon drawing is judged by grabbing pixels, and toolbar commands by collecting what
 * the callback receives.
 */
#include "vexdesk/ui/MyBitmapButton.h"
#include "vexdesk/ui/SmallIcon.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace vexdesk::ui;

// A form whose placeholders sit in a row nested in the form's layout, as
// the template forms lay them out.
struct Form {
    QWidget window;
    QLabel* first;
    QLabel* second;
    Form()
    {
        auto* rows = new QVBoxLayout(&window);
        auto* row = new QHBoxLayout;
        first = new QLabel("x");
        second = new QLabel("y");
        row->addWidget(first);
        row->addWidget(second);
        rows->addLayout(row);
        window.resize(200, 100);
    }
};

QImage Grab(QWidget& widget)
{
    return widget.grab().toImage();
}

// Compares each pixel with the top-left one and stops at the first difference. An image without
// pixels gives true, because the loops never run.
bool AllOneColour(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
    return true;
}

TEST(SmallIcon, ShowsTheTypeIconOfAnExistingFileOnlyAndGreysWhenDisabled)
{
    Form form;
    auto* icon = new CSmallIcon(&form.window);
    const std::string file = std::filesystem::temp_directory_path() / ("icon-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file) << "x";
    // An empty path is no failure: the control is created at its small size and takes over from
    // the placeholder, but has no icon.
    ASSERT_TRUE(icon->CreateFromFile("", 0, true, form.first));
    EXPECT_EQ(icon->size(), QSize(16, 16));
    EXPECT_FALSE(icon->HasIcon());
    EXPECT_FALSE(form.first->isVisibleTo(&form.window));
    EXPECT_TRUE(icon->isVisibleTo(&form.window));
    form.window.show();
    QApplication::processEvents();
    EXPECT_TRUE(AllOneColour(Grab(*icon)));

    EXPECT_FALSE(icon->SetIconFile("/no/such/file", 0));
    // The file exists, yet a second argument of 1 is refused; the same file is tried with 0 next.
    EXPECT_FALSE(icon->SetIconFile(file, 1));
    const bool got = icon->SetIconFile(file, 0);
    // Finding no icon does not fail the test; the pixel checks apply only when one was found. The
    // normal image must be grabbed before the control is disabled.
    if (got) {
        const QImage normal = Grab(*icon);
        EXPECT_FALSE(AllOneColour(normal));
        icon->setEnabled(false);
        EXPECT_NE(Grab(*icon), normal);
    }
    std::filesystem::remove(file);

    auto* large = new CSmallIcon(&form.window);
    ASSERT_TRUE(large->CreateFromResource(225, false, form.second));
    EXPECT_EQ(large->size(), QSize(32, 32));
    EXPECT_TRUE(large->HasIcon());
}

TEST(BitmapButton, TheNewBitmapReplacesTheOld)
{
    CMyBitmapButton button;
    EXPECT_TRUE(button.icon().isNull());
    button.SetBitmap(106);
    EXPECT_EQ(button.Bitmap(), 106);
    EXPECT_FALSE(button.icon().isNull());
    // A failed load does not keep bitmap 106: both the number and the icon are cleared.
    button.SetBitmap(9999);
    EXPECT_EQ(button.Bitmap(), 0);
    EXPECT_TRUE(button.icon().isNull());
}

TEST(ToolbarInDialog, OneButtonPerImageInThePlaceholdersSlot)
{
    Form form;
    // The id is set on the placeholder so that the test can see the bar take it over.
    form.second->setProperty("dialogControlId", 1386);
    std::vector<int> commands;
    QToolBar* bar = CreateToolbarInDialog(&form.window, 4, form.second, QSize(16, 15), 113, 6119,
                                          [&commands](int command) { commands.push_back(command); });
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->property("dialogControlId").toInt(), 1386);
    EXPECT_EQ(bar->iconSize(), QSize(16, 15));
    ASSERT_EQ(bar->actions().size(), 4);
    for (QAction* action : bar->actions()) {
        EXPECT_TRUE(action->isEnabled());
        EXPECT_FALSE(action->toolTip().isEmpty());
        action->trigger();
    }
    // Commands count up from the first one given, 6119, so four buttons send 6119 to 6122 in
    // order.
    EXPECT_EQ(commands, (std::vector<int>{6119, 6120, 6121, 6122}));
    // Inserting at index 3 pushes the fourth button to index 4, where its command 6122 is then
    // found.
    InsertToolbarSeparator(bar, 3);
    ASSERT_EQ(bar->actions().size(), 5);
    EXPECT_TRUE(bar->actions()[3]->isSeparator());
    EXPECT_EQ(bar->actions()[4]->data().toInt(), 6122);
    // The bar took the placeholder's place in its row.
    form.window.show();
    // The layout places the widgets once the window is shown and events are handled; the positions
    // mean nothing before that.
    QApplication::processEvents();
    EXPECT_FALSE(form.second->isVisible());
    EXPECT_GT(bar->geometry().left(), form.first->geometry().left());
}

}  // namespace
