// The plot window: decimated curves draw the same pixels, the cached
// picture, zoom drags with the mouse, the zoom commands and the references
// the view takes on the plots.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/CmdUI.h"
#include "platform/gdc/qt/WindowsGDC.h"
#include "vexdesk/plot/PlotDocBase.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/plot/core/PlotRender.h"

namespace vexdesk {
namespace {

// A curve that runs back and forth, with many points per pixel column,
// jumps, spikes off the picture and breaks.
std::vector<gdc::PointD> Wiggle(int count, double width, double height)
{
    // Each x sweeps the width once while a sine of amplitude 30 swings it back and forth, so
    // neighbouring points often go left. For 200000 points, i % 20011 == 5 holds ten times, the
    // first at i = 5, and i % 33331 == 7 holds seven times, the first at i = 7. The shift by 20
    // starts the curve at x = -20, left of the clip rectangle that Draw sets.
    std::vector<gdc::PointD> points;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / count;
        double x = width * t + 30 * std::sin(t * 900);
        double y = height / 2 + height / 3 * std::sin(t * 40) + (i % 13) * 0.7 - (i % 5) * 1.3;
        if (i % 20011 == 5)
            y = 1e7;
        if (i % 33331 == 7)
            x = std::nan("");
        points.push_back({x - 20, y});
    }
    return points;
}

// Runs the callback on a white 400 by 300 image with one fixed clip rectangle and pen, so two
// pictures differ only by what the callbacks draw. Antialiasing is off, which leaves no blended
// edge pixels to upset an exact comparison.
QImage Draw(const std::function<void(gdc::CGDC&)>& draw)
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    {
        // The inner block destroys the DC before painter.end(), since the DC works through a
        // pointer to that painter.
        gdc::CWindowsGDC dc(&painter);
        dc.IntersectClipRect({20, 10, 380, 290});
        dc.SelectPen({gdc::PenStyle::Solid, dc.GetPenWidth(2), gdc::Rgb(0, 0, 160)});
        draw(dc);
    }
    painter.end();
    return image;
}

// Counts the positions whose colours differ. The loops run over the size of a, so b must be at
// least as large; pictures from Draw all have the same size.
int DifferentPixels(const QImage& a, const QImage& b)
{
    int different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            different += a.pixel(x, y) != b.pixel(x, y);
    return different;
}

TEST(CurveDecimation, TheDecimatedCurveDrawsTheSamePixels)
{
    const auto points = Wiggle(200000, 400, 300);
    const QImage whole = Draw([&points](gdc::CGDC& dc) {
        dc.BeginPath();
        // The reference picture passes every point to the DC as it is, with the spikes and the NaN
        // breaks, so the decimator must treat those the same way.
        dc.MoveToClipped(points[0].x, points[0].y);
        for (std::size_t i = 1; i < points.size(); ++i)
            dc.LineToClipped(points[i].x, points[i].y);
        dc.EndPath();
        dc.StrokePath();
    });
    const QImage decimated = Draw([&points](gdc::CGDC& dc) {
        dc.BeginPath();
        {
            // 20 and 380 are the left and right edges of the clip rectangle in Draw. The block
            // ends the decimator's life before EndPath, so whatever it draws on destruction still
            // lands in the open path.
            CurveDecimator line(dc, 20, 380, dc.GetCurrentPen().width + 2);
            for (const gdc::PointD& p : points)
                line.Add(p);
        }
        dc.EndPath();
        dc.StrokePath();
    });
    // The empty callback leaves a blank image, so this counts the inked pixels. Without it, two
    // empty pictures would pass the next check.
    EXPECT_GT(DifferentPixels(whole, Draw([](gdc::CGDC&) {})), 5000);  // a picture worth comparing
    EXPECT_EQ(DifferentPixels(whole, decimated), 0);

    // Stems from a zero line: only the longest up and down of a column.
    const QImage stems = Draw([&points](gdc::CGDC& dc) {
        for (const gdc::PointD& p : points) {
            dc.MoveToClipped(p.x, 150);
            dc.LineToClipped(p.x, p.y);
        }
    });
    const QImage fewStems = Draw([&points](gdc::CGDC& dc) {
        // The last argument is the zero line and has to match the 150 in the stems above. The
        // decimator dies at the end of the lambda, while the DC is still alive.
        StemDecimator line(dc, 20, 380, dc.GetCurrentPen().width + 2, 150);
        for (const gdc::PointD& p : points)
            line.Add(p);
    });
    EXPECT_EQ(DifferentPixels(stems, fewStems), 0);
}

// A document that holds the plots it is given.
class ViewTestPlotDoc : public CPlotDocBase {
public:
    using CPlotDocBase::SetPlots;
    // Lets a test choose which message the view gives when it has no plots.
    bool loading = false;
    bool IsLoading() const override { return loading; }
};

// Builds one plot whose first variable t counts 0, 1, 2 and so on; variable k after it holds
// sin(0.1 * k * i). Ramps(3, 1001) gives t from 0 to 1000 with v1 and v2 over it.
PlotsPtr Ramps(int variables, int points)
{
    PlotsPtr plots(new CPlots);
    auto* plot = new CPlot;
    plot->title = "Ramps";
    for (int k = 0; k < variables; ++k) {
        auto variable = std::make_unique<PlotVariable>();
        variable->name = k == 0 ? "t" : "v" + std::to_string(k);
        for (int i = 0; i < points; ++i)
            variable->Append(k == 0 ? i : std::sin(i * 0.1 * k));
        plot->variables.push_back(std::move(variable));
    }
    plots->push_back(plot);
    return plots;
}

// A view whose OnPlotsChanged throws on demand, to break a rebuild halfway. With fail unset the
// hook does nothing.
class ThrowingView : public CPlotView {
public:
    using CPlotView::CPlotView;
    bool fail = false;

protected:
    void OnPlotsChanged() override
    {
        if (fail)
            throw std::runtime_error("failed");
    }
};

// Shows a view of a fixed size attached to a document without plots; each test loads its own.
class PlotViewTest : public ::testing::Test {
protected:
    ViewTestPlotDoc document;
    ThrowingView* view = nullptr;

    void SetUp() override
    {
        view = new ThrowingView(4);
        document.AddView(view);
        view->resize(800, 600);
        view->show();
        // Lets the pending show and resize events run, so the view has its final size before a
        // test lays out a plot.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The view leaves the document before it is deleted; otherwise the document, which lives
        // until the fixture is destroyed, would keep a dangling pointer.
        document.RemoveView(view);
        delete view;
    }
    void Mouse(QEvent::Type type, int x, int y)
    {
        // True for a release as well: both name the button that changed, while a move names none.
        // The held buttons are the left one for press and move and none for release, which makes a
        // move count as part of a drag. sendEvent delivers at once, so the result can be checked
        // on return.
        const bool press = type != QEvent::MouseMove;
        QMouseEvent event(type, QPointF(x, y), view->mapToGlobal(QPointF(x, y)), press ? Qt::LeftButton : Qt::NoButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
    // Asks the view for the command's state as a menu would. The check value is -1 when the view
    // set none, which keeps that apart from an unchecked 0.
    bool Enabled(int id, int* check = nullptr)
    {
        platform::CmdUI ui(id);
        view->UpdateCommand(ui);
        if (check)
            *check = ui.Check().value_or(-1);
        return ui.IsEnabled();
    }
};

TEST_F(PlotViewTest, WithoutPlotsTheWindowSaysWhy)
{
    document.loading = true;
    view->RebuildPlotBitmap();
    EXPECT_EQ(view->LastMessage(), PlotLoadingText);
    document.loading = false;
    view->RebuildPlotBitmap();
    EXPECT_EQ(view->LastMessage(), NothingToPlotText);
    EXPECT_FALSE(view->LastDrawOk());
    EXPECT_FALSE(Enabled(plotcmd::FullView));
}

TEST_F(PlotViewTest, ADragZoomsUndoRestoresFullViewPushes)
{
    document.SetPlots(Ramps(3, 1001));
    view->OnUpdate(nullptr, plothint::PlotsLoaded, nullptr);
    view->RebuildPlotBitmap();
    ASSERT_TRUE(view->LastDrawOk());
    const PlotViewState& s = *view->ActiveState();
    // The count covers references taken by views, not the document's own hold: it is 0 here
    // although the document still has the plots.
    EXPECT_EQ(document.GetPlots()->GetRefCount(), 0);  // given back after drawing
    const gdc::Rect area = s.curveAreaRects[0];
    const PlotRange before = s.XRange();
    EXPECT_EQ(before.min, 0);
    EXPECT_EQ(before.max, 1000);
    EXPECT_FALSE(Enabled(plotcmd::UndoZoom));

    view->setFocus();
    // The drag spans the second quarter of the curve area, roughly 250 to 500 of the 0 to 1000
    // range. Both ends lie inside, so both limits must move.
    const int left = area.left + area.Width() / 4;
    const int right = area.left + area.Width() / 2;
    Mouse(QEvent::MouseButtonPress, left, area.top + 10);
    Mouse(QEvent::MouseMove, right, area.bottom - 10);
    Mouse(QEvent::MouseButtonRelease, right, area.bottom - 10);
    view->RebuildPlotBitmap();
    const PlotRange zoomed = view->ActiveState()->XRange();
    EXPECT_GT(zoomed.min, before.min);
    EXPECT_LT(zoomed.max, before.max);
    // Index 0 is the full range and the drag added level 1.
    EXPECT_EQ(view->ActiveState()->zoomIndex, 1);

    ASSERT_TRUE(Enabled(plotcmd::UndoZoom));
    view->ExecuteCommand(plotcmd::UndoZoom);
    EXPECT_EQ(view->ActiveState()->XRange().max, 1000);
    EXPECT_TRUE(Enabled(plotcmd::RedoZoom));
    // Undo left index 0 with the dragged level still there for redo. Full view replaces that level
    // with its own, so the index is 1, the size stays 2 and nothing is left to redo.
    view->ExecuteCommand(plotcmd::FullView);
    EXPECT_EQ(view->ActiveState()->zoomIndex, 1);
    EXPECT_EQ(view->ActiveState()->zoomLevels.size(), 2u);
    EXPECT_FALSE(Enabled(plotcmd::RedoZoom));

    // A click without a drag zooms nothing.
    view->RebuildPlotBitmap();
    Mouse(QEvent::MouseButtonPress, left, area.top + 10);
    Mouse(QEvent::MouseButtonRelease, left, area.top + 10);
    EXPECT_EQ(view->ActiveState()->zoomLevels.size(), 2u);
}

TEST_F(PlotViewTest, TogglesFollowTheirRules)
{
    document.SetPlots(Ramps(3, 11));
    view->OnUpdate(nullptr, plothint::PlotsLoaded, nullptr);
    view->RebuildPlotBitmap();
    int check = -1;
    EXPECT_TRUE(Enabled(plotcmd::Grid, &check));
    EXPECT_EQ(check, 1);
    // Separate y axes rule out both a common axis and a zero offset. The second run of the command
    // turns them off again, so that Common Y can be tried.
    view->ExecuteCommand(plotcmd::MultipleY);
    EXPECT_FALSE(Enabled(plotcmd::CommonY));
    EXPECT_FALSE(Enabled(plotcmd::ZeroYOffset));
    view->ExecuteCommand(plotcmd::MultipleY);
    view->ExecuteCommand(plotcmd::CommonY);
    EXPECT_TRUE(Enabled(plotcmd::CommonY, &check));
    EXPECT_EQ(check, 1);
    EXPECT_FALSE(Enabled(plotcmd::ZeroYOffset));
    // A toggle drops the picture.
    EXPECT_TRUE(view->PlotBitmap().isNull());
}

TEST_F(PlotViewTest, AFailureWhileAttachingGivesTheReferenceBack)
{
    document.SetPlots(Ramps(2, 11));
    view->OnUpdate(nullptr, plothint::PlotsLoaded, nullptr);
    view->fail = true;
    // The exception leaves the rebuild through OnPlotsChanged, and the reference taken for drawing
    // must be returned on that path too. The rebuild after it shows that the view can recover.
    EXPECT_THROW(view->RebuildPlotBitmap(), std::runtime_error);
    EXPECT_EQ(document.GetPlots()->GetRefCount(), 0);
    view->fail = false;
    view->RebuildPlotBitmap();
    EXPECT_TRUE(view->LastDrawOk());
}

TEST_F(PlotViewTest, TheChosenCurvesStayWhileARunListsNoTable)
{
    document.SetPlots(Ramps(4, 11));
    view->OnUpdate(nullptr, plothint::PlotsLoaded, nullptr);
    view->RebuildPlotBitmap();
    ASSERT_TRUE(view->ActiveState());
    // Dependents are variable indexes, with t at 0, so this picks v1 and v3.
    view->ActiveState()->dependents = {1, 3};
    view->ExecuteCommand(plotcmd::CommonY);

    // A failed run: its listing holds no table.
    document.SetPlots(nullptr);
    view->OnUpdate(nullptr, plothint::PlotsLoaded, nullptr);
    view->RebuildPlotBitmap();
    EXPECT_EQ(view->LastMessage(), NothingToPlotText);
    // Without a table there is no active state, so code that calls ActiveState() has to expect
    // null.
    EXPECT_FALSE(view->ActiveState());

    // The run after it brings the plot back as the user had it.
    document.SetPlots(Ramps(4, 11));
    view->OnUpdate(nullptr, plothint::PlotsLoaded, nullptr);
    view->RebuildPlotBitmap();
    ASSERT_TRUE(view->LastDrawOk());
    const PlotViewState& s = *view->ActiveState();
    EXPECT_EQ(s.dependents, (std::vector<unsigned>{1, 3}));
    EXPECT_TRUE(s.commonY);
    // The new listing holds new plot objects. The restored state must point at the new one, not at
    // the plot it was saved from.
    EXPECT_EQ(s.plot, (*document.GetPlots())[0]);

    // A listing with fewer variables keeps those that are still there.
    document.SetPlots(nullptr);
    view->OnUpdate(nullptr, plothint::PlotsLoaded, nullptr);
    view->RebuildPlotBitmap();
    document.SetPlots(Ramps(3, 11));
    view->OnUpdate(nullptr, plothint::PlotsLoaded, nullptr);
    view->RebuildPlotBitmap();
    ASSERT_TRUE(view->ActiveState());
    // Three variables have indexes 0 to 2, so 3 is dropped and 1 stays.
    EXPECT_EQ(view->ActiveState()->dependents, (std::vector<unsigned>{1}));
}

TEST_F(PlotViewTest, PlotsHeldByTheViewOutliveTheirDocument)
{
    document.SetPlots(Ramps(2, 11));
    view->OnUpdate(nullptr, plothint::PlotsLoaded, nullptr);
    CPlots* plots = view->AcquirePlots();
    ASSERT_TRUE(plots);
    document.SetPlots(nullptr);  // the owner gives them up while the view holds them
    EXPECT_EQ(plots->size(), 1u);
    // The document has already let go, so the view's reference is the last hold; the pointer must
    // not be used after this call.
    EXPECT_TRUE(view->ReleasePlots(plots));
}

}  // namespace
}  // namespace vexdesk
