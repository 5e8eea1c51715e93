// Runs on a real display (a virtual one): the picker is a pop-up window with its
// own event loop.
#include "vexdesk/statements/DropDownEdit.h"
#include "vexdesk/statements/IdentifierPicker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>

#include "language/Parser.h"
#include "language/ParseResults.h"
#include "platform/Dialog.h"

namespace {

// Control 500 is only a placeholder: it gives the drop-down edit its id and its place when
// CreateFromPlaceholder is called.
class CPickerDialog : public platform::CDialog {
public:
    CPickerDialog()
        : platform::CDialog({910,
                             "Picker",
                             {{500, platform::ControlKind::Placeholder, "", 5, 5, 100, 12, true},
                              {platform::IDOK, platform::ControlKind::DefaultButton, "OK", 5, 20, 50, 14, true}}})
    {
    }
};

// sendEvent returns only when the event has been handled. A key that opens the pop-up therefore
// keeps this call waiting until the pop-up's loop ends.
void SendKey(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

TEST(DropDownEditOnScreen, DownAndEnterWriteThePickedNode)
{
    CProblemInfo* problem = ParseProblemText("*SYSTEM;\r\nR1 in, 3 = 1;\r\nR2 3, 0 = 1;\r\n*END;\r\n", "p.prb");
    problem->AddRef();
    // The typed text decides which row the picker pre-selects, and written is what Enter must
    // leave in the edit. The V.3 row shows that an output variable keeps its prefix on the way
    // back.
    struct Row {
        int mode;
        const char* typed;
        const char* written;
    } rows[] = {
        {vexdesk::picker::Nodes, "3", "3"},
        {vexdesk::picker::OutputVariables, "V.3", "V.3"},
        {vexdesk::picker::Nodes, "in", "in"},
    };
    for (const Row& row : rows) {
        CPickerDialog dialog;
        auto* edit = new vexdesk::CDropDownEdit;
        ASSERT_TRUE(edit->CreateFromPlaceholder(500, dialog, problem->system, row.mode, 1 << 20));
        int picked = 0;
        QObject::connect(edit, &vexdesk::CDropDownEdit::valuePicked, [&picked] { ++picked; });
        dialog.show();
        dialog.activateWindow();
        edit->setFocus();
        QApplication::processEvents();
        // Emptying the edit makes the next setText a real change, since QLineEdit reports only
        // changed text. The counter is reset afterwards so that it counts that change alone.
        edit->setText("");
        picked = 0;
        edit->setText(row.typed);
        EXPECT_EQ(picked, 1);  // typing reaches the dialog at once
        // The pre-selected row is chosen with Enter in the pop-up's loop.
        bool popupSeen = false;
        QTimer enter;
        // Runs inside the pop-up's own loop. A tick that finds no pop-up does nothing and the next
        // one tries again.
        QObject::connect(&enter, &QTimer::timeout, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popupSeen = true;
                SendKey(popup, Qt::Key_Return);
            }
        });
        // Has to be started before the Down key, because SendKey does not return while the pop-up
        // is open and nothing else would close it.
        enter.start(20);
        SendKey(edit, Qt::Key_Down);
        enter.stop();
        EXPECT_TRUE(popupSeen) << row.typed;
        EXPECT_EQ(edit->text().toStdString(), row.written) << row.typed;
        EXPECT_EQ(edit->Button()->property("dialogControlId").toInt(), 500 + vexdesk::DropDownButtonIdOffset);
        // Up does not open it.
        popupSeen = false;
        // The timer runs here too: a pop-up opened by mistake would be closed and recorded instead
        // of blocking the test.
        enter.start(20);
        SendKey(edit, Qt::Key_Up);
        QApplication::processEvents();
        enter.stop();
        EXPECT_FALSE(popupSeen);
    }
    // Disabled or hidden with the edit: the button is a child.
    CPickerDialog dialog;
    auto* edit = new vexdesk::CDropDownEdit;
    ASSERT_TRUE(edit->CreateFromPlaceholder(500, dialog, problem->system, 2, 0));
    dialog.show();
    QApplication::processEvents();
    // Only the edit is switched. Qt passes the disabled and hidden states on to child widgets,
    // which is what the button is checked for.
    edit->setEnabled(false);
    EXPECT_FALSE(edit->Button()->isEnabled());
    edit->hide();
    EXPECT_FALSE(edit->Button()->isVisible());
    problem->SafeDelete();
    problem->Release();
}

}  // namespace
