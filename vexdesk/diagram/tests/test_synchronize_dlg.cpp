// The synchronisation dialog off screen: the preset direction is checked,
// and OK answers the one the user took.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "platform/tests/TestSupport.h"
#include "vexdesk/diagram/SynchronizeDlg.h"

namespace {

using vexdesk::CSynchronizeDlg;

TEST(SynchronizeDialog, PresetIsCheckedAndOkAnswersTheChoice)
{
    struct Case {
        int preset;
        int clicked;  // radio id clicked before OK, 0 for none
        int choice;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{1, CSynchronizeDlg::DiagramFromTextRadio, 0},
                          Case{0, CSynchronizeDlg::TextFromDiagramRadio, 1}}) {
        SCOPED_TRACE(c.preset * 10000 + c.clicked);
        CSynchronizeDlg dialog;
        EXPECT_EQ(dialog.m_choice, -1);
        dialog.m_choice = c.preset;
        bool presetShown = false;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(platform::test::ProcessUntil([] { return QApplication::activeModalWidget() != nullptr; }));
            auto* open = dynamic_cast<CSynchronizeDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(open, nullptr);
            const int presetId =
                c.preset == 1 ? CSynchronizeDlg::TextFromDiagramRadio : CSynchronizeDlg::DiagramFromTextRadio;
            presetShown = qobject_cast<QRadioButton*>(open->GetDlgItem(presetId))->isChecked();
            if (c.clicked)
                qobject_cast<QRadioButton*>(open->GetDlgItem(c.clicked))->click();
            qobject_cast<QPushButton*>(open->GetDlgItem(platform::IDOK))->click();
        });
        ASSERT_EQ(dialog.DoModal(), platform::IDOK);
        EXPECT_TRUE(presetShown);
        EXPECT_EQ(dialog.m_choice, c.choice);
    }
}

// Every text shows whole in the font of the day: none ends cut off, as
// "... Submodel Te" did, and none reaches past the dialog.
TEST(SynchronizeDialog, NoTextIsCut)
{
    CSynchronizeDlg dialog;
    int texts = 0;
    for (QWidget* control : dialog.findChildren<QWidget*>()) {
        const bool text = qobject_cast<QLabel*>(control) || qobject_cast<QRadioButton*>(control);
        if (!text)
            continue;
        ++texts;
        EXPECT_GE(control->width(), control->sizeHint().width()) << control->metaObject()->className();
        EXPECT_LE(control->geometry().right(), dialog.minimumWidth()) << control->metaObject()->className();
    }
    EXPECT_EQ(texts, 3);
}

}  // namespace
