/*
 * Tests the hint window: its layout, its buttons, and where it appears and is remembered. A
 * fixture owns the main widget and a fake settings object that records each write, and builds one
 * hint window at a time. Closing the window defers its deletion and may post a command, so the
 * tests flush the event queue before looking at the results. The placement arithmetic is also
 * tested by itself with plain rectangles, independent of the real screens.
 */
#include "platform/Application.h"
#include "vexdesk/ui/HintDlg.h"
#include "vexdesk/ui/TransparentControls.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

#include <optional>
#include <string>
#include <vector>

namespace {

using vexdesk::ui::CHintDlg;

// Keeps the settings in memory and records the calls. An empty stored value stands for no
// remembered position.
class CFakeHintSettings : public vexdesk::ui::IHintSettings {
public:
    std::optional<QPoint> ReadPosition() override { return stored; }
    void ForgetPosition() override { ++forgotten; }
    void WritePosition(QPoint topLeft) override { written.push_back(topLeft); }
    void WriteDoNotShow(const std::string& valueName) override { doNotShow.push_back(valueName); }

    std::optional<QPoint> stored;
    int forgotten = 0;
    std::vector<QPoint> written;
    std::vector<std::string> doNotShow;
};

// Delivers posted events without an event loop. Deferred deletions need the second call, because
// the general one passes over them when no loop is running.
void Flush()
{
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class HintDlgTest : public testing::Test {
protected:
    HintDlgTest() { m_owner.resize(600, 400); }
    ~HintDlgTest() override
    {
        // The pointer is null if the window has already gone, and deleting null does nothing. This
        // body runs before the members are destroyed, so the owner and the settings still exist
        // when the window is deleted.
        delete m_bubble;
        Flush();
    }
    // Sets everything before show(), so the geometry read afterwards already reflects the text and
    // mode. The pointer is overwritten, so a test must get rid of the previous window before
    // calling this again.
    CHintDlg& Show(const std::string& text, int mode = CHintDlg::PlainHint, unsigned int command = 0)
    {
        m_bubble = new CHintDlg(&m_owner, m_settings);
        m_bubble->SetText(text);
        m_bubble->SetMode(mode);
        m_bubble->SetCommand(command);
        m_bubble->SetValueName("DocHintProblem");
        m_bubble->show();
        return *m_bubble;
    }
    QWidget* Item(int id) const { return m_bubble->GetDlgItem(id); }
    void Click(int id) { qobject_cast<QAbstractButton*>(Item(id))->click(); }

    QWidget m_owner;
    CFakeHintSettings m_settings;
    QPointer<CHintDlg> m_bubble;
};

TEST_F(HintDlgTest, TheTextDecidesTheHeightAndTheControlsFollowIt)
{
    struct Shown {
        int textBottom;
        int checkTop;
        int buttonTop;
        int height;
    };
    std::string longText;
    for (int i = 0; i < 12; ++i)
        longText += "A hint that goes on and on. ";
    std::vector<Shown> shown;
    for (const std::string& text : {std::string("Short."), longText}) {
        CHintDlg& bubble = Show(text);
        QWidget* textControl = Item(vexdesk::ui::IDC_HINT_TEXT);
        // QRect::bottom() is the last row inside, so 1 is added to get the edge below the text.
        shown.push_back({textControl->geometry().bottom() + 1, Item(vexdesk::ui::IDC_HINT_DO_NOT_SHOW)->y(),
                         Item(platform::IDOK)->y(), bubble.height()});
        delete m_bubble;
    }
    const Shown& one = shown[0];
    const Shown& many = shown[1];
    EXPECT_GT(many.textBottom, one.textBottom);
    // The gap between the text and the controls below it stays the template's.
    EXPECT_EQ(many.checkTop - many.textBottom, one.checkTop - one.textBottom);
    // The button and the window's height change by exactly as much as the text grew.
    EXPECT_EQ(many.buttonTop - one.buttonTop, many.textBottom - one.textBottom);
    EXPECT_EQ(many.height - one.height, many.textBottom - one.textBottom);
    EXPECT_GT(many.checkTop, many.textBottom);
}

TEST_F(HintDlgTest, ButtonsStoreTheFlagWhenTheBoxIsSetAndYesPostsItsCommand)
{
    constexpr unsigned int kCommand = 6977;
    int routed = 0;
    platform::CApplication::Instance()->OnCommand(kCommand, [&routed] { ++routed; });
    // The flag follows the check box, whichever button is pressed. A command is routed only by Yes
    // with a command other than 0; No with the same command routes nothing.
    const struct {
        int mode;
        int button;
        bool checked;
        unsigned int command;
        bool stored;
        int routed;
    } rows[] = {
        {CHintDlg::PlainHint, platform::IDOK, true, 0, true, 0},
        {CHintDlg::PlainHint, platform::IDOK, false, 0, false, 0},
        {CHintDlg::Question, platform::IDNO, true, kCommand, true, 0},
        {CHintDlg::Question, platform::IDYES, true, 0, true, 0},
        {CHintDlg::Question, platform::IDYES, false, kCommand, false, 1},
    };
    for (const auto& row : rows) {
        m_settings.doNotShow.clear();
        routed = 0;
        Show("Question?", row.mode, row.command);
        EXPECT_EQ(Item(platform::IDOK)->isVisible(), row.mode == CHintDlg::PlainHint);
        EXPECT_EQ(Item(platform::IDYES)->isVisible(), row.mode == CHintDlg::Question);
        EXPECT_EQ(Item(platform::IDNO)->isVisible(), row.mode == CHintDlg::Question);
        static_cast<vexdesk::ui::CTransparentCheck*>(Item(vexdesk::ui::IDC_HINT_DO_NOT_SHOW))->SetChecked(row.checked);
        Click(row.button);
        // Both the posted command and the deletion of the window are still pending after the
        // click.
        Flush();
        EXPECT_TRUE(m_bubble.isNull()) << "the window goes with every button";
        EXPECT_EQ(m_settings.doNotShow, row.stored ? std::vector<std::string>{"DocHintProblem"}
                                                   : std::vector<std::string>{});
        EXPECT_EQ(routed, row.routed);
    }
}

TEST_F(HintDlgTest, PlacedAtTheStoredPlaceOrTheDefaultAndTheDraggedPlaceIsStored)
{
    CHintDlg& first = Show("A hint.");
    // With no stored position the settings are told once to forget it; the later showing at a
    // stored place leaves this count at 1.
    EXPECT_EQ(m_settings.forgotten, 1);
    // The owner's outer size, frame included.
    const QSize outer = m_owner.frameGeometry().size();
    // The default is the owner's lower right corner with margins of 10 and 25. For an outer size
    // of 600 by 400, a window of 300 by 60 would go to (290, 315).
    EXPECT_EQ(first.pos(), QPoint(outer.width() - first.width() - 10, outer.height() - first.height() - 25));

    // A drag on the background moves the window by the mouse's way.
    const QPoint start(2, 2);
    const QPoint way(40, -30);
    const QPoint before = first.pos();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(start), QPointF(first.mapToGlobal(start)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&first, &press);
    // Both positions are worked out before the window moves: inside it the mouse is at (42, -28),
    // which is outside its area.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + way), QPointF(first.mapToGlobal(start + way)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&first, &move);
    // The window has followed the mouse, so the pointer is at the start point inside it again,
    // which now maps to a new global place.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(start), QPointF(first.mapToGlobal(start)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&first, &release);
    EXPECT_EQ(first.pos(), before + way);
    Click(platform::IDOK);
    Flush();
    // Dragging and closing together write the position once, and it is the final one.
    ASSERT_EQ(m_settings.written.size(), 1u);
    EXPECT_EQ(m_settings.written[0], before + way);

    m_settings.stored = QPoint(20, 30);
    EXPECT_EQ(Show("Again.").pos(), QPoint(20, 30));
    EXPECT_EQ(m_settings.forgotten, 1);
}

TEST_F(HintDlgTest, AStoredPlaceOffEveryScreenComesBackOntoTheMainWindowsScreen)
{
    m_settings.stored = QPoint(5000, 4000);
    CHintDlg& bubble = Show("Where am I?");
    const QRect area = m_owner.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(bubble.geometry())) << bubble.x() << "," << bubble.y();
    // The stored place lies beyond the right and bottom edges, so the window is moved back only
    // until its lower right corner meets the screen's.
    EXPECT_EQ(bubble.geometry().bottomRight(), area.bottomRight());
}

TEST(HintPlacement, KeepHintOnScreen)
{
    const QRect left(0, 0, 1280, 1024);
    const QRect right(1280, 0, 1920, 1080);
    // The window is moved no further than needed: 1280 - 300 gives 980 and 1024 - 60 gives 964,
    // while a coordinate that already fits is kept. For a window larger than the area the left and
    // top edges win, since fitting the right one would give 1280 - 2000 = -720.
    const struct {
        QRect window;
        std::vector<QRect> areas;
        QPoint expected;
    } rows[] = {
        // Wholly on one screen, either one: stays.
        {{100, 100, 300, 60}, {left, right}, {100, 100}},
        {{2000, 900, 300, 60}, {left, right}, {2000, 900}},
        // The right screen was removed: into the main window's area.
        {{2000, 900, 300, 60}, {left}, {980, 900}},
        // Half beyond the bottom edge: moved up just enough.
        {{100, 1000, 300, 60}, {left}, {100, 964}},
        // Above and left of everything.
        {{-500, -200, 300, 60}, {left}, {0, 0}},
        // Larger than the area: its top-left corner stays in reach.
        {{-50, -50, 2000, 2000}, {left}, {0, 0}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(vexdesk::ui::KeepHintOnScreen(row.window, row.areas, left), row.expected)
            << row.window.x() << "," << row.window.y();
    // The result can be negative: 8 + 13 - 48 is -27.
    EXPECT_EQ(vexdesk::ui::HintControlShift(8, 13, 48), -27);
}

}  // namespace
