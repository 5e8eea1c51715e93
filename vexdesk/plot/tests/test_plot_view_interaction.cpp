// The plot window's curve tracing, reference marks and notes with the
// cursor window, the text-properties window and the plot tool bar,
// driven by mouse and key events.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextEdit>

#include <memory>

#include "platform/CmdUI.h"
#include "vexdesk/plot/PlotCursorDlg.h"
#include "vexdesk/plot/PlotDocBase.h"
#include "vexdesk/plot/PlotTextPropertiesDlg.h"
#include "vexdesk/plot/PlotToolbar.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/plot/PlotWindows.h"

namespace vexdesk {
namespace {

// Never reports loading, so the view can draw as soon as it has plots.
class LinesDoc : public CPlotDocBase {
public:
    using CPlotDocBase::SetPlots;
    bool IsLoading() const override { return false; }
};

// t 0..100; "up" = t and "down" = 100 − t, crossing in the middle.
PlotsPtr Lines()
{
    // The first letter picks the formula: t and up get i, down gets 100 - i. With 101 points, t =
    // 30 gives up = 30 and down = 70, numbers the tests below rely on.
    PlotsPtr plots(new CPlots);
    auto* plot = new CPlot;
    plot->title = "Lines";
    for (const char* name : {"t", "up", "down"}) {
        auto variable = std::make_unique<PlotVariable>();
        variable->name = name;
        for (int i = 0; i <= 100; ++i)
            variable->Append(name[0] == 't' || name[0] == 'u' ? i : 100 - i);
        plot->variables.push_back(std::move(variable));
    }
    plots->push_back(plot);
    return plots;
}

// Gives each test a visible view with two drawn curves and a bound tool bar. Helpers turn curve
// values into pixels and send the events straight to the view, so their effects can be read on the
// next line.
class PlotInteraction : public ::testing::Test {
protected:
    LinesDoc document;
    CPlotView* view = nullptr;
    std::unique_ptr<CPlotToolbar> toolbar;

    void SetUp() override
    {
        toolbar = std::make_unique<CPlotToolbar>("Plotting");
        // The actions get their command ids before CreateControls runs, which provides the curve
        // list and the mark field that the tests use.
        for (const int id : {6153, plotcmd::CurveList, plotcmd::MarkEdit})
            toolbar->addAction(QString::number(id))->setProperty("commandId", id);
        toolbar->CreateControls();
        // The bar is registered before the view exists, so the view can find it from its first
        // update on.
        SetPlotToolbar(toolbar.get());
        view = new CPlotView(4);
        document.AddView(view);
        view->resize(800, 600);
        view->show();
        document.SetPlots(Lines());
        view->OnUpdate(nullptr, 0, nullptr);
        view->RebuildPlotBitmap();
        // A fatal failure here skips the test body, which would otherwise dereference a missing
        // state; TearDown still runs.
        ASSERT_TRUE(view->LastDrawOk());
        // Both curves drawn; Common Y on and off again refills the bar.
        State().dependents = {1, 2};
        // Two runs leave Common Y as it was. A toggle also drops the picture, so the rebuild below
        // is needed to get the axes and the curve area back.
        Run(6007);
        Run(6007);
        view->RebuildPlotBitmap();
    }
    void TearDown() override
    {
        // The view goes first, then the shared plot windows. The registered tool bar pointer is
        // cleared last, before the fixture's unique_ptr destroys the bar.
        document.RemoveView(view);
        delete view;
        DestroyPlotWindows();
        SetPlotToolbar(nullptr);
    }
    // Dereferences without a check, so it needs loaded plots and a rebuilt picture.
    PlotViewState& State() { return *view->ActiveState(); }
    // The pixel of curve k at value (x, y).
    gdc::Point At(int k, double x, double y)
    {
        // k counts the drawn curves, not the variables: 0 is up (variable 1) and 1 is down
        // (variable 2). Each curve has its own y axis over the shared x axis. The result is
        // rounded to whole pixels, which is why values read back are compared with a tolerance.
        const PlotViewState& s = State();
        return RoundToPoint(MapToPixels(s.curveAreaRects[0], s.xAxis, s.yAxes[static_cast<std::size_t>(k)], {x, y}));
    }
    // A move is sent with no button held, so it is a hover and not a drag. A release names its
    // button but reports none as held.
    void Mouse(QEvent::Type type, gdc::Point p, Qt::MouseButton button = Qt::LeftButton)
    {
        const bool move = type == QEvent::MouseMove;
        QMouseEvent event(type, QPointF(p.x, p.y), view->mapToGlobal(QPointF(p.x, p.y)), move ? Qt::NoButton : button,
                          type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
    void Click(gdc::Point p, Qt::MouseButton button = Qt::LeftButton)
    {
        Mouse(QEvent::MouseButtonPress, p, button);
        Mouse(QEvent::MouseButtonRelease, p, button);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(view, &event);
    }
    bool Run(int id) { return view->ExecuteCommand(id); }
    // Returns the check the view sets for the command, or -1 if it sets none.
    int Checked(int id)
    {
        platform::CmdUI ui(id);
        view->UpdateCommand(ui);
        return ui.Check().value_or(-1);
    }
    // Reads x back from the text of the cursor window, so it is only as exact as the digits shown
    // there. Everything after the equals sign is parsed; without one, find gives npos, npos + 1
    // wraps to 0 and the whole row is parsed. std::stod throws if no number is found.
    double CursorX()
    {
        const std::string row = PlotCursorWindow().RowText(1);
        return std::stod(row.substr(row.find('=') + 1));
    }
};

TEST_F(PlotInteraction, TracingFollowsTheCurveByKeysAndTheRightButtonLeaves)
{
    // The tracking mode is 1 while tracing waits for a curve, 2 while it follows one and 0 when it
    // is off.
    ASSERT_TRUE(Run(6146));
    EXPECT_EQ(view->TrackingMode(), 1);
    EXPECT_EQ(Checked(6146), 1);
    EXPECT_TRUE(PlotCursorWindow().isVisible());

    // Only a press is sent, which is already enough to catch the curve.
    Mouse(QEvent::MouseButtonPress, At(1, 30, 70));  // on "down"
    EXPECT_EQ(view->TrackingMode(), 2);
    EXPECT_EQ(State().activeCurve, 1);
    EXPECT_EQ(toolbar->CurveList()->currentIndex(), 1);
    // rfind with position 0 can match only at the start, so this tests the prefix; the row is
    // printed on failure.
    EXPECT_EQ(PlotCursorWindow().RowText(2).rfind("down = ", 0), 0u) << PlotCursorWindow().RowText(2);
    const double x0 = CursorX();
    EXPECT_NEAR(x0, 30, 0.5);
    Key(Qt::Key_Right);
    const double x1 = CursorX();
    EXPECT_GT(x1, x0);
    Key(Qt::Key_Right, Qt::ControlModifier);  // a tenth of a pixel
    // The step with Ctrl must be shorter than the plain step from x0 to x1.
    EXPECT_LT(CursorX() - x1, x1 - x0);
    // The window is 800 pixels wide, so 2000 steps are far more than the way from t = 30 back to
    // 0. The cursor has to stop at the end and not run past it or wrap round.
    for (int i = 0; i < 2000; ++i)
        Key(Qt::Key_Left);  // stops at the curve's first point
    EXPECT_NEAR(CursorX(), 0, 0.2);

    // Each right click goes back one stage: from the curve to waiting, then from waiting to off,
    // which also hides the window.
    Click(At(1, 10, 10), Qt::RightButton);
    EXPECT_EQ(view->TrackingMode(), 1);
    Click(At(1, 10, 10), Qt::RightButton);
    EXPECT_EQ(view->TrackingMode(), 0);
    EXPECT_FALSE(PlotCursorWindow().isVisible());
    // A press beside every curve snaps to the one nearest above or below
    // (down at 80, not up at 20), at its point nearest in x.
    Run(6146);
    // At t = 20 and height 60, down is 20 away and up is 40 away, so the press takes curve 1.
    Mouse(QEvent::MouseButtonPress, At(0, 20, 60));
    EXPECT_EQ(view->TrackingMode(), 2);
    EXPECT_EQ(State().activeCurve, 1);
    EXPECT_NEAR(CursorX(), 20, 0.2);
    // The match is exact because the cursor sits on the data point t = 20, where down is 100 - 20,
    // and not on the rounded pixel.
    EXPECT_EQ(PlotCursorWindow().RowText(2), "down = 80.00") << PlotCursorWindow().RowText(2);
}

TEST_F(PlotInteraction, ReferenceMarksFromTheReferenceCursor)
{
    // The reference cursor works on the active curve, so up is chosen first; the click at (40, 40)
    // lies on it.
    State().activeCurve = 0;
    ASSERT_TRUE(Run(6151));
    EXPECT_TRUE(view->ReferenceMode());
    EXPECT_EQ(Checked(6151), 1);
    const gdc::Point p = At(0, 40, 40);
    Click(p);
    ASSERT_EQ(State().referenceMarks.size(), 1u);
    // The mark keeps plot values, not pixels. From now on the cursor window shows differences, so
    // the same spot reads 0 instead of 40.
    EXPECT_NEAR(State().referenceMarks.begin()->second.x, 40, 0.5);
    // The values now count from the mark.
    EXPECT_NEAR(CursorX(), 0, 0.2);
    // Right: the mark goes; again: reference mode ends and the window hides.
    Click(p, Qt::RightButton);
    EXPECT_TRUE(State().referenceMarks.empty());
    EXPECT_TRUE(view->ReferenceMode());
    Click(p, Qt::RightButton);
    EXPECT_FALSE(view->ReferenceMode());
    EXPECT_FALSE(PlotCursorWindow().isVisible());
}

TEST_F(PlotInteraction, MultipleYOffKeepsTheFirstMark)
{
    Run(plotcmd::MultipleY);
    view->RebuildPlotBitmap();
    ASSERT_TRUE(State().multipleY);
    // Key 2 is listed before key 1 on purpose: the mark that survives is the one with the lowest
    // key, not the one given first.
    State().referenceMarks = {{2, {1, 1}}, {1, {2, 2}}};
    Run(plotcmd::MultipleY);
    EXPECT_FALSE(State().multipleY);
    ASSERT_EQ(State().referenceMarks.size(), 1u);
    EXPECT_EQ(State().referenceMarks.begin()->first, 1);
}

TEST_F(PlotInteraction, NotesAreAddedEditedToggledAndBlankOnesGo)
{
    ASSERT_TRUE(Run(6154));
    // Running the command adds the note and opens its window at once. editedNote is an index into
    // notes, with -1 for none.
    ASSERT_EQ(State().notes.size(), 1u);
    EXPECT_EQ(State().editedNote, 0);
    CPlotTextPropertiesDlg& window = PlotTextPropertiesWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.View(), view);
    window.Editor()->setPlainText("a\\b");
    // The typed text is three characters and the stored one four: a backslash starts a format code
    // in a note, so a literal one is doubled. The note changes while typing, before Confirm.
    EXPECT_EQ(State().notes[0]->text, "a\\\\b");
    window.Confirm();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(State().editedNote, -1);
    ASSERT_EQ(State().notes.size(), 1u);

    // Press and release on the note toggles the window.
    view->RebuildPlotBitmap();
    const PlotNote& note = *State().notes[0];
    // A note's place is kept in plot values too, and it is mapped here through the first y axis.
    const gdc::Point on = RoundToPoint(MapToPixels(State().curveAreaRects[0], State().xAxis, State().yAxes[0],
                                                   {note.x, note.y}));
    // Two pixels right and down of the anchor lie within the note's text, where the hit test must
    // answer HitNote.
    const gdc::Point inside{on.x + 2, on.y + 2};
    ASSERT_EQ(view->HitTestAt(inside, false).code, HitNote);
    Click(inside);
    EXPECT_TRUE(window.isVisible());
    // Loading the note into the editor turns the doubled backslash back into one.
    EXPECT_EQ(window.Editor()->toPlainText(), "a\\b");
    Click(inside);
    EXPECT_FALSE(window.isVisible());

    // A drag moves it by the value difference.
    view->EndNoteEditing();
    view->RebuildPlotBitmap();
    // A copy, because note refers to the object that the drag changes.
    const double x = note.x;
    Mouse(QEvent::MouseButtonPress, inside);
    // No move event comes between: the distance from press to release is enough to shift the note.
    Mouse(QEvent::MouseButtonRelease, {inside.x + 40, inside.y});
    EXPECT_GT(State().notes[0]->x, x);

    // A note left blank goes on closing.
    Run(6154);
    ASSERT_EQ(State().notes.size(), 2u);
    // Spaces and tabs count as blank, so Confirm removes this second note and leaves the first.
    window.Editor()->setPlainText("  \t ");
    window.Confirm();
    EXPECT_EQ(State().notes.size(), 1u);
}

TEST_F(PlotInteraction, FormatButtonsShowTheSelection)
{
    Run(6154);
    CPlotTextPropertiesDlg& window = PlotTextPropertiesWindow();
    window.Editor()->setPlainText("ab cd");
    QTextCursor cursor = window.Editor()->textCursor();
    // Selects "ab", positions 0 to 2, and makes only that bold. A button state of 2 means the
    // whole selection has the format, 1 a part of it and 0 none.
    cursor.setPosition(0);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    window.Editor()->setTextCursor(cursor);
    window.ApplyFormat(plottext::Bold);
    EXPECT_EQ(window.ButtonState(plottext::Bold), 2);
    cursor.setPosition(0);
    // All five characters are selected now, but only two are bold, so the state is mixed and the
    // check box shows it as partial.
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    window.Editor()->setTextCursor(cursor);
    EXPECT_EQ(window.ButtonState(plottext::Bold), 1);
    EXPECT_EQ(window.findChild<QCheckBox*>("6084")->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(window.ButtonState(plottext::Italic), 0);
    // Mixed switches on for all.
    window.ApplyFormat(plottext::Bold);
    EXPECT_EQ(window.ButtonState(plottext::Bold), 2);
    window.ApplyFormat(plottext::Bold);
    EXPECT_EQ(window.ButtonState(plottext::Bold), 0);
    // Superscript, then subscript on the word at the caret.
    cursor.setPosition(1);
    window.Editor()->setTextCursor(cursor);
    window.ApplyFormat(plottext::Superscript);
    // Position 4 lies between c and d.
    cursor.setPosition(4);
    window.Editor()->setTextCursor(cursor);
    window.ApplyFormat(plottext::Subscript);
    // The superscript code is written again where the format ends, before the space. The subscript
    // reaches the end of the text and gets no closing code. Applying it a second time removes it
    // and leaves the other word alone.
    EXPECT_EQ(State().notes[0]->text, "\\^ab\\^ \\_cd");
    window.ApplyFormat(plottext::Subscript);
    EXPECT_EQ(State().notes[0]->text, "\\^ab\\^ cd");
}

TEST_F(PlotInteraction, TheToolbarFollowsTheViewAndFeedsBack)
{
    EXPECT_EQ(toolbar->View(), view);
    ASSERT_EQ(toolbar->CurveList()->count(), 2);
    EXPECT_EQ(toolbar->CurveList()->itemText(1).toStdString(), "down");
    toolbar->CurveList()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which QComboBox keeps for a choice by the user, so
    // the test emits it by hand.
    emit toolbar->CurveList()->activated(1);
    EXPECT_EQ(State().activeCurve, 1);

    // Marks on: the field shows the occurrence; 0, negatives and words give 1.
    Run(6150);
    EXPECT_TRUE(toolbar->MarkEdit()->isEnabled());
    EXPECT_EQ(toolbar->MarkEdit()->text().toStdString(), "1");
    // Input below 1 or without a number falls back to 1, and 99999 is cut to the upper limit
    // 32767.
    for (const auto& [text, n] : {std::pair{"7", 7}, {"0", 1}, {"-4", 1}, {"x", 1}, {"99999", 32767}}) {
        toolbar->MarkEdit()->setText(text);
        EXPECT_EQ(State().markOccurrence, n) << text;
    }
    // What the view writes does not come back.
    State().markOccurrence = 5;
    toolbar->SetMarkOccurrence(9);
    EXPECT_EQ(State().markOccurrence, 5);

    // Common Y: no list.
    Run(6007);
    EXPECT_EQ(toolbar->CurveList()->count(), 0);
    EXPECT_FALSE(toolbar->CurveList()->isEnabled());
    // Unbound: everything empty and disabled.
    view->OnActivateView(false);
    EXPECT_EQ(toolbar->View(), nullptr);
    EXPECT_FALSE(toolbar->MarkEdit()->isEnabled());
    EXPECT_TRUE(toolbar->MarkEdit()->text().isEmpty());
}

}  // namespace
}  // namespace vexdesk

namespace vexdesk {
namespace {

// Needs no view: only the geometry of the bar's own controls is measured.
TEST(PlotToolbarLayout, TheMarkArrowsStayBesideTheFieldOnAWideBar)
{
    CPlotToolbar toolbar("Plotting");
    for (const int id : {plotcmd::CurveList, plotcmd::MarkEdit})
        toolbar.addAction(QString::number(id))->setProperty("commandId", id);
    toolbar.CreateControls();
    // Far wider than the controls need, so the layout has spare room that could pull the arrows
    // away from the field.
    toolbar.resize(1200, 40);
    toolbar.show();
    QApplication::processEvents();
    // The arrows are found by object name, which is their command id in decimal.
    const auto* up = toolbar.findChild<QWidget*>(QString::number(plotcmd::MarkSpin));
    ASSERT_NE(up, nullptr);
    const QLineEdit* edit = toolbar.MarkEdit();
    // Both edges are mapped to the bar's coordinates, since the two widgets may have different
    // parents. The arrows may overlap the field by one pixel or leave a gap of up to two.
    const int fieldRight = edit->mapTo(&toolbar, QPoint(edit->width(), 0)).x();
    const int arrowsLeft = up->mapTo(&toolbar, QPoint(0, 0)).x();
    EXPECT_GE(arrowsLeft, fieldRight - 1);
    EXPECT_LE(arrowsLeft, fieldRight + 2);
}

}  // namespace
}  // namespace vexdesk

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/CommandTarget.h"
#include "utils/MessageSink.h"
#include "vexdesk/text/TextServices.h"

namespace vexdesk {
namespace {

// Records the documents the view asks to show and the messages it gives.
class PlotCompanions : public PlotInteraction, public CPlainTextServices {
protected:
    // Adds a scratch folder and two hooks to the base fixture. TearDown undoes them in reverse, so
    // the hooks no longer point at this object when the view is taken down.
    void SetUp() override
    {
        PlotInteraction::SetUp();
        // The process id and the test name keep parallel runs out of each other's folder.
        folder = std::filesystem::temp_directory_path() /
                 ("vexdesk-plot-companions-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        // Returns the services installed before, which TearDown puts back.
        previous = SetTextServices(this);
        utils::SetMessageSink([this](const std::string& text, unsigned int, unsigned int) {
            messages.push_back(text);
            return 1;
        });
    }
    void TearDown() override
    {
        utils::SetMessageSink({});
        SetTextServices(previous);
        // With an error code, remove_all does not throw, so a failed cleanup cannot fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        PlotInteraction::TearDown();
    }
    // Only records the request. Returning null tells the caller that no view was opened.
    platform::CViewBase* ShowDocument(int templateIndex, const std::string& path) override
    {
        shown.emplace_back(templateIndex, path);
        return nullptr;
    }

    std::filesystem::path folder;
    ITextServices* previous = nullptr;
    // Template index and path of each request, in the order they came.
    std::vector<std::pair<int, std::string>> shown;
    std::vector<std::string> messages;
};

constexpr int kDiagramCommand = 6206;
constexpr int kProblemTextCommand = 6207;

TEST_F(PlotCompanions, DiagramOpensTheListingsDiagramOrTellsItIsMissing)
{
    const std::string listing = (folder / "drawn.o").string();
    const std::string diagram = (folder / "drawn.dia").string();
    // The companions are looked up beside the listing: same folder and stem, other extension.
    document.SetPathName(listing);
    platform::CCommandTarget* chain[] = {view};
    platform::CmdUI ui(kDiagramCommand);
    // Routes the update through the chain of command targets. The command is enabled although no
    // diagram exists yet; the file is checked only when the command runs.
    platform::RouteUpdate(chain, ui);
    EXPECT_TRUE(ui.IsEnabled());
    ASSERT_TRUE(Run(kDiagramCommand));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(messages, std::vector<std::string>{"Failed to open document:\n" + diagram + "\nNo such file or directory"});
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // the command runs again.
    std::ofstream(diagram) << "title \"drawn\"\n";
    ASSERT_TRUE(Run(kDiagramCommand));
    EXPECT_EQ(shown, (std::vector<std::pair<int, std::string>>{{doctemplate::Diagram, diagram}}));
    // The problem text opens through its own window, which tells its failures itself.
    ASSERT_TRUE(Run(kProblemTextCommand));
    EXPECT_EQ(shown.back(), std::make_pair(doctemplate::Problem, (folder / "drawn.prb").string()));
    // The .prb file is never created, yet its request is passed on and no message is added to the
    // one about the diagram.
    EXPECT_EQ(messages.size(), 1u);
}

}  // namespace
}  // namespace vexdesk
