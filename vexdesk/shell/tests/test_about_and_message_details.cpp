/*
 * Tests two modal dialogs, the about box and the message details box, by driving them from inside
 * their own event loops. Each test first queues a lambda with OnModal and then makes the call that
 * shows the dialog and blocks until it ends. The lambda reads the widgets into locals of the test
 * and closes the dialog, mostly through Press. The checks on those locals follow once the blocking
 * call has returned.
 */
#include "platform/Seams.h"
#include "vexdesk/shell/AboutDlg.h"
#include "vexdesk/shell/MessageDetailsDlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <functional>
#include <string>

namespace {

using namespace vexdesk;

// Runs the action on the modal dialog as soon as it shows.
void OnModal(std::function<void(QWidget&)> action)
{
    // A zero timer fires only when events are next processed, here in the loop of the dialog that
    // the caller opens afterwards. So OnModal must come before the blocking call, and the locals
    // that the action captures by reference must outlive that call.
    QTimer::singleShot(0, [action = std::move(action)] {
        // With no modal widget up, the action is dropped without a failure, and the caller's
        // locals keep their initial values.
        if (QWidget* modal = QApplication::activeModalWidget())
            action(*modal);
    });
}

void Press(QWidget& dialog, int id)
{
    // The static casts are unchecked: the dialog must be a platform::CDialog, and id must name one
    // of its buttons.
    qobject_cast<QAbstractButton*>(static_cast<platform::CDialog&>(static_cast<QDialog&>(dialog)).GetDlgItem(id))
        ->click();
}

TEST(AboutBox, ShowsVersionReleaseDateAndNotice)
{
    std::vector<std::string> texts;
    std::string title;
    OnModal([&](QWidget& modal) {
        auto& about = dynamic_cast<CAboutDlg&>(modal);
        title = about.windowTitle().toStdString();
        for (const int id : {IDC_ABOUT_VERSION, IDC_ABOUT_RELEASE_DATE, IDC_ABOUT_NOTICE})
            texts.push_back(qobject_cast<QLabel*>(about.GetDlgItem(id))->text().toStdString());
        Press(modal, platform::IDOK);
    });
    OnAppAbout(nullptr);
    EXPECT_EQ(title, "About Morvex Shell");
    // Stops the test before the indexing below if the action never ran and left the list empty.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Morvex Shell v4.0.1");
    EXPECT_EQ(texts[1], "Release date: February 22, 2015");
    EXPECT_FALSE(texts[2].empty());
}

TEST(MessageDetails, ButtonModesAndHowTheDialogEnds)
{
    const struct {
        int mode;
        const char* action;
        int result;
        const char* visible;  // Yes, OK, No
    } rows[] = {
        {0, "ok", platform::IDOK, "010"},        {1, "yes", platform::IDYES, "101"},
        {1, "no", platform::IDNO, "101"},        {1, "escape", platform::IDCANCEL, "101"},
        {1, "close box", platform::IDCANCEL, "101"}, {2, "ok", platform::IDOK, "111"},
        {2, "no", platform::IDNO, "111"},
    };
    for (const auto& row : rows) {
        CMessageDetailsDlg dialog(row.mode);
        dialog.m_caption = "Warning";
        dialog.m_message = "Update the problem text from the diagram?";
        dialog.m_details = "R1 differs\nC2 is new";
        std::string visible;
        std::string title;
        const std::string action = row.action;
        OnModal([&](QWidget& modal) {
            title = modal.windowTitle().toStdString();
            // Builds a string in the order of the table's last column: mode 1 shows Yes and No but
            // not OK, giving "101". It is read while the dialog is up, as isVisible is false for a
            // child of a hidden window.
            for (const int id : {platform::IDYES, platform::IDOK, platform::IDNO})
                visible += dialog.GetDlgItem(id)->isVisible() ? '1' : '0';
            if (action == "escape") {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&modal, &escape);
            } else if (action == "close box") {
                modal.close();
            } else {
                Press(modal, action == "ok" ? platform::IDOK : action == "yes" ? platform::IDYES : platform::IDNO);
            }
        });
        EXPECT_EQ(dialog.DoModal(), row.result) << row.mode << " " << row.action;
        EXPECT_EQ(visible, row.visible) << row.mode;
        EXPECT_EQ(title, "Warning");
    }
}

TEST(MessageDetails, ALongDetailsLineStaysOneLineAndALongMessageWrapsWithinItsArea)
{
    CMessageDetailsDlg dialog(0);
    dialog.m_details = std::string(5000, 'x') + "\nsecond line";
    for (int i = 0; i < 40; ++i)
        dialog.m_message += "A message that is far longer than its area. ";
    bool oneLine = false;
    bool scrollsSideways = false;
    int messageHeight = 0;
    int messageHint = 0;
    OnModal([&](QWidget& modal) {
        auto* details = qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(IDC_DETAILS_TEXT));
        EXPECT_TRUE(details->isReadOnly());
        // 5000 characters, the line break and the 11 of "second line" make 5012.
        EXPECT_EQ(details->toPlainText().size(), 5012);
        const QTextBlock first = details->document()->firstBlock();
        // A block is the text up to a line break, so a layout of one line means that the 5000
        // characters were not wrapped.
        oneLine = first.layout() && first.layout()->lineCount() == 1;
        scrollsSideways = details->horizontalScrollBar()->maximum() > 0;
        auto* message = qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_DETAILS_MESSAGE));
        EXPECT_TRUE(message->wordWrap());
        messageHeight = message->height();
        // The height the wrapped text would need at the label's present width, compared below with
        // the height it really has.
        messageHint = message->heightForWidth(message->width());
        Press(modal, platform::IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), platform::IDOK);
    EXPECT_TRUE(oneLine);
    EXPECT_TRUE(scrollsSideways);
    // The text needs more room than the area has; the area keeps its size.
    EXPECT_GT(messageHint, messageHeight);
    EXPECT_EQ(dialog.size(), dialog.minimumSize());
}

TEST(MessageDetails, TheProgramsBoxesWithDetailsShowTheDialogWithTheCaptionFromTheStringTable)
{
    InstallMessageDetailsDialog();
    std::string title;
    std::string details;
    OnModal([&](QWidget& modal) {
        title = modal.windowTitle().toStdString();
        auto& dialog = dynamic_cast<CMessageDetailsDlg&>(modal);
        details = qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(IDC_DETAILS_TEXT))->toPlainText().toStdString();
        Press(modal, platform::IDYES);
    });
    EXPECT_EQ(ShowMessageDetails(3259, "Update?", "R1 differs", 1), platform::IDYES);
    // Clears the seam so that the dialog does not stay installed for tests that run later in the
    // same process.
    platform::SetMessageDetailsSeam({});
    EXPECT_EQ(title, "Warning");
    EXPECT_EQ(details, "R1 differs");
}

}  // namespace
