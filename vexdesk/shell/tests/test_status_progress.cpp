/*
 * Checks progress items from the bare table, through their labels, bars and cancel buttons in the
 * status bar, up to a foreground step that holds back input elsewhere. Beginning an item yields a
 * key that names it until it ends, while its slot is only its present place in the row and drops
 * when an earlier item ends. A cancel flag belongs to the caller: beginning clears it, and
 * cancelling and ending both set it. Cancelling removes nothing, so each item still has to be
 * ended, which a foreground step does when it goes out of scope.
 */
#include "vexdesk/shell/StatusProgress.h"

#include "ShellTestSupport.h"
#include "platform/MDIFrame.h"
#include "vexdesk/shell/MainFrameTables.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

namespace vexdesk {
namespace {

// An item's offset is the sum of the widths before it. Slot 3 starts at 10 + 11 + 12 = 33, and
// once the first item has ended at 11 + 12 + 13 = 36.
TEST(ProgressTable, TenItemsAtMostAndKeysAreNeverReused)
{
    CProgressTable table;
    std::vector<int> keys;
    for (int i = 0; i < 11; ++i)
        keys.push_back(table.Begin(10 + i, nullptr, {}));
    // The eleventh Begin finds the table full: it returns -1 and adds nothing.
    EXPECT_EQ(keys[10], -1);
    EXPECT_EQ(table.Count(), 10);
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(keys[i], keys[i - 1] + 1);
    EXPECT_EQ(table.Offset(3), 10 + 11 + 12);

    // End reports the slot and width the item had, which can no longer be looked up once it is
    // gone.
    const std::optional<CProgressTable::Ended> ended = table.End(keys[0]);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->slot, 0);
    EXPECT_EQ(ended->width, 10);
    EXPECT_EQ(table.Find(keys[1]), 0);
    EXPECT_EQ(table.Offset(3), 11 + 12 + 13);
    EXPECT_FALSE(table.End(keys[0]));
    // Find answers Count() for an unknown key, so its result must be compared with that before it
    // is used as a slot.
    EXPECT_EQ(table.Find(keys[0]), table.Count());
    EXPECT_FALSE(table.IsActive(keys[0]));
    EXPECT_FALSE(table.Cancel(keys[0]));

    // A place is free again, but the key is new. Were keys reused, a late call for the ended item
    // would reach this one. The new item joins at the end, in slot 9.
    const int next = table.Begin(5, nullptr, {});
    EXPECT_GT(next, keys[9]);
    EXPECT_EQ(table.Find(next), 9);
}

TEST(ProgressTable, CancelSetsTheFlagAndTheItemStaysUntilItEnds)
{
    CProgressTable table;
    // Starts as true to show that Begin clears it.
    std::atomic<bool> cancel{true};
    const int key = table.Begin(10, &cancel, {});
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(table.Cancel(key, false));
    EXPECT_TRUE(cancel);
    EXPECT_TRUE(table.IsActive(key));
    // Cleared by hand to show that End sets the flag itself; a worker that runs until it sees the
    // flag could otherwise never be joined.
    cancel = false;
    ASSERT_TRUE(table.End(key));
    EXPECT_TRUE(cancel);
}

TEST(ProgressTable, AWorkerPollsItsItemWhileTheItemEnds)
{
    // End joins the worker while it holds the table's lock; the worker keeps
    // polling until it sees the cancel flag, and must neither block nor lose
    // sight of its item before then.
    for (int round = 0; round < 20; ++round) {
        CProgressTable table;
        const int other = table.Begin(7, nullptr, {});
        std::atomic<bool> cancel{false};
        // The thread must exist before Begin can take it over, so it starts without knowing its
        // key and waits until this is no longer -1.
        std::atomic<int> key{-1};
        std::atomic<bool> lostEarly{false};
        std::atomic<long> polls{0};
        std::thread worker([&] {
            while (key < 0)
                std::this_thread::yield();
            while (!cancel) {
                // The flag is read again after the lookup, because End may set it in between. Only
                // an item missing while the flag is still clear counts as lost.
                if (!table.IsActive(key) && !cancel)
                    lostEarly = true;
                ++polls;
            }
            // Still there: End removes the item only after this thread ends.
            if (table.Find(key) >= table.Count())
                lostEarly = true;
        });
        // The table takes the thread over and End joins it, so the test never joins it itself.
        key = table.Begin(9, &cancel, std::move(worker));
        // Ten polls show that the worker is really in its loop before End is called.
        while (polls < 10)
            std::this_thread::yield();
        const int third = table.Begin(11, nullptr, {});
        ASSERT_TRUE(table.End(key));
        // End has joined the worker, so whatever it noted is final by now.
        EXPECT_FALSE(lostEarly);
        EXPECT_EQ(table.Find(key), table.Count());
        EXPECT_EQ(table.Find(other), 0);
        // The item after the ended one closes up from slot 2 to slot 1, and the one before it
        // keeps slot 0.
        EXPECT_EQ(table.Find(third), 1);
    }
}

TEST(StatusProgress, ItemsStandSideBySideAndCloseUpWhenOneEnds)
{
    test::EnsureApplication();
    platform::CMDIFrame frame;
    frame.BuildFromTables(MainFrameTables());
    frame.resize(800, 600);
    CStatusProgress& progress = GetStatusProgress(frame);
    EXPECT_EQ(&GetStatusProgress(frame), &progress);

    const QFontMetrics metrics(frame.statusBar()->font());
    // An item is a space, the label, another space and then the bar, whose width is that of twelve
    // W. Its full width is t + 2 * s + w, and x below runs along the starts of the items.
    const int s = metrics.horizontalAdvance(' ');
    const int w = metrics.horizontalAdvance("WWWWWWWWWWWW");
    const QString texts[] = {"Loading plot", "Scanning", "Publishing"};
    std::vector<int> keys;
    for (const QString& text : texts)
        keys.push_back(progress.BeginProgress(text));
    int x = 0;
    for (int slot = 0; slot < 3; ++slot) {
        const int t = metrics.horizontalAdvance(texts[slot]);
        EXPECT_EQ(progress.Table().Width(slot), t + 2 * s + w);
        EXPECT_EQ(progress.Label(slot)->x(), x + s);
        EXPECT_EQ(progress.Bar(slot)->x(), x + s + t + s);
        EXPECT_EQ(progress.Bar(slot)->width(), w);
        x += t + 2 * s + w;
    }
    // Taken before the end, since slots are renumbered afterwards: what is label 1 now becomes
    // label 0, further left by the width of the ended item.
    const int firstWidth = progress.Table().Width(0);
    const int secondLabel = progress.Label(1)->x();
    const int thirdBar = progress.Bar(2)->x();
    progress.EndProgress(keys[0]);
    EXPECT_EQ(progress.Count(), 2);
    EXPECT_EQ(progress.Label(0)->x(), secondLabel - firstWidth);
    EXPECT_EQ(progress.Bar(1)->x(), thirdBar - firstWidth);
    EXPECT_EQ(frame.StatusText(0).toStdString(), "done");
    // Ending the same key twice must not take away the item that moved into its slot.
    progress.EndProgress(keys[0]);
    EXPECT_EQ(progress.Count(), 2);

    progress.SetProgressPos(keys[2], 40);
    // A late position for an ended item goes nowhere. Going by its old slot it would set the bar
    // of "Scanning", which must stay at 0.
    progress.SetProgressPos(keys[0], 70);
    QCoreApplication::processEvents();
    EXPECT_EQ(progress.Bar(1)->value(), 40);
    EXPECT_EQ(progress.Bar(0)->value(), 0);
}

TEST(StatusProgress, TheCancelButtonSetsTheFlagAndGoesWithItsItem)
{
    test::EnsureApplication();
    QStatusBar statusBar;
    statusBar.resize(800, 24);
    // Owned by the bar, without a frame to show status texts in.
    auto& progress = *new CStatusProgress(&statusBar);
    std::atomic<bool> cancel{true};
    const int first = progress.BeginCancellableProgress("Netlister", &cancel);
    const int second = progress.BeginProgress("Scanning");
    EXPECT_FALSE(cancel.load());
    // An item begun without a flag has no button.
    EXPECT_EQ(progress.CancelButton(1), nullptr);
    QPushButton* button = progress.CancelButton(0);
    ASSERT_NE(button, nullptr);
    // The button stands inside its own item, so the next one starts after it.
    EXPECT_LE(button->x() + button->width(), progress.Label(1)->x());
    button->click();
    EXPECT_TRUE(cancel.load());
    EXPECT_TRUE(progress.IsProgressActive(first));

    const int secondLabel = progress.Label(1)->x();
    const int firstWidth = progress.Table().Width(0);
    progress.EndProgress(first);
    EXPECT_EQ(progress.CancelButton(0), nullptr);
    EXPECT_EQ(progress.Label(0)->x(), secondLabel - firstWidth);
    // Checked without running events: the button must have left the bar by the time EndProgress
    // returns.
    EXPECT_EQ(statusBar.findChildren<QPushButton*>().size(), 0);
    progress.EndProgress(second);
}

TEST(StatusProgress, StatusTextAndTheIdleMessage)
{
    test::EnsureApplication();
    platform::CMDIFrame frame;
    frame.BuildFromTables(MainFrameTables());
    ASSERT_GE(frame.StatusPaneCount(), 3);
    SetStatusText(frame, "working", 0);
    SetStatusText(frame, "NUM", 2);
    EXPECT_EQ(frame.StatusText(0).toStdString(), "working");
    EXPECT_EQ(frame.StatusText(2).toStdString(), "NUM");
    // An empty text just clears this pane, while in pane 0 it brings back the idle message, seen
    // once events have run.
    SetStatusText(frame, "", 2);
    EXPECT_EQ(frame.StatusText(2).toStdString(), "");
    SetStatusText(frame, "", 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.StatusText(0).toStdString(), "Ready");
    SetStatusText(frame, "again", 0);
    ResetStatusText(frame);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.StatusText(0).toStdString(), "Ready");
}

}  // namespace
}  // namespace vexdesk

namespace vexdesk {
namespace {

TEST(StatusProgress, AForegroundStepHearsOnlyItsCancelButton)
{
    test::EnsureApplication();
    platform::CMDIFrame frame;
    frame.BuildFromTables(MainFrameTables());
    frame.show();
    QLineEdit other;
    other.show();
    // Sent to the line edit with sendEvent, which delivers at once but still passes the
    // application's event filters.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    {
        CForegroundProgress step(frame, "Opening big.dia");
        EXPECT_TRUE(step.Step(10));
        EXPECT_EQ(GetStatusProgress(frame).Bar(0)->value(), 10);
        // Typing, clicking and closing elsewhere wait for the step.
        QCoreApplication::sendEvent(&other, &key);
        EXPECT_EQ(other.text().toStdString(), "");
        QCloseEvent close;
        QCoreApplication::sendEvent(&other, &close);
        EXPECT_FALSE(close.isAccepted());
        EXPECT_TRUE(other.isVisible());

        QPushButton* cancel = step.CancelButton();
        ASSERT_NE(cancel, nullptr);
        // A real press and release, not click(), because the mouse events themselves must get
        // through to this button while input elsewhere is held back.
        const QPointF inside(2, 2);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, inside, cancel->mapToGlobal(inside), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(cancel, &click);
        }
        EXPECT_TRUE(step.IsCancelled());
        // From the cancel on, Step returns false, which tells the caller to stop.
        EXPECT_FALSE(step.Step(20));
    }
    // The item went with the step, and input flows again.
    EXPECT_EQ(GetStatusProgress(frame).Count(), 0);
    QCoreApplication::sendEvent(&other, &key);
    EXPECT_EQ(other.text().toStdString(), "a");
}

// A step told the share it last showed does not draw the bar again.
TEST(StatusProgress, AForegroundStepDrawsItsBarOnlyWhenTheShareMoves)
{
    test::EnsureApplication();
    platform::CMDIFrame frame;
    frame.BuildFromTables(MainFrameTables());
    frame.show();
    CForegroundProgress step(frame, "Opening big.dia");
    QProgressBar* bar = GetStatusProgress(frame).Bar(0);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(step.Step(10));
    // Paints still pending from Step(10) are let out before counting begins.
    QCoreApplication::processEvents();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Counts and lets the event pass: returning true would keep the bar from painting.
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    bar->installEventFilter(&counter);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(step.Step(10));
    EXPECT_EQ(counter.paints, 0);
    // No events are run here, so the paint counted next has to happen inside Step itself.
    EXPECT_TRUE(step.Step(11));
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(bar->value(), 11);
    bar->removeEventFilter(&counter);
}

}  // namespace
}  // namespace vexdesk
