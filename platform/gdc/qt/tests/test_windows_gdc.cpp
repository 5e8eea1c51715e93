/*
 * Checks the Qt devices by painting into small images and looking at single pixels, ink counts or
 * the box round the ink, and by reading back extents, state and return values. Drawing tests hand
 * a lambda to a shared helper that sets up image, painter and device and returns the image once
 * the device is gone. Where the exact result depends on Qt, the expected one is made in the same
 * run: from lines drawn one at a time, from the application palette, or from text measured without
 * a cache.
 */
#include "platform/gdc/qt/QtMeasureDC.h"
#include "platform/gdc/qt/WindowsGDC.h"
#include "platform/gdc/RecordingGDC.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace gdc;

// Fully opaque, as are the pixels an RGB32 image returns, so whole pixel values can be compared.
const QRgb White = qRgb(255, 255, 255);

// The inner scope destroys the device before the painter ends: the destructor still draws pending
// lines and needs an active painter for that.
QImage Paint(const std::function<void(CWindowsGDC&)>& draw, int width = 100, int height = 80)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(White);
    QPainter painter(&image);
    {
        CWindowsGDC dc(&painter);
        draw(dc);
    }
    painter.end();
    return image;
}

// Goes through the colour accessors, so the tests do not depend on how a ColorRef packs its
// channels.
QRgb ToRgb(ColorRef color)
{
    return qRgb(RedOf(color), GreenOf(color), BlueOf(color));
}

int CountInk(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != White;
    return count;
}

TEST(WindowsGDC, LinesIncludeTheirEndPoint)
{
    const ColorRef blue = Rgb(0, 0, 255);
    const QImage image = Paint([&](CWindowsGDC& dc) {
        dc.SelectPen({PenStyle::Solid, 1, blue});
        dc.MoveTo(10, 10);
        dc.LineTo(20, 10);
        dc.MoveTo(30, 30);
        // A line of no length still has to mark its one pixel.
        dc.LineTo(30, 30);
    });
    for (int x = 10; x <= 20; ++x)
        EXPECT_EQ(image.pixel(x, 10), ToRgb(blue)) << x;
    EXPECT_EQ(image.pixel(21, 10), White);
    EXPECT_EQ(image.pixel(30, 30), ToRgb(blue));
    // Eleven pixels from x = 10 to 20 and the single dot, with no stray ink elsewhere.
    EXPECT_EQ(CountInk(image), 12);
}

// A dense curve with poles, as a plot draws it.
void Curve(CGDC& dc)
{
    dc.MoveToClipped(0, 40);
    // 20000 points over 190 pixels put about 105 in each column, enough for thinning to matter.
    // The poles fall on i = 2000, 10000 and 18000 at 1e9 and on 6000 and 14000 at -1e9, so the
    // curve leaves the view on both sides.
    for (int i = 1; i <= 20000; ++i) {
        const double t = i / 20000.0;
        const double y = i % 4000 == 2000 ? (i % 8000 == 2000 ? 1e9 : -1e9)
                                          : 40 + 30 * std::sin(t * 30) + (i % 7) * 0.9 - (i % 3) * 1.7;
        dc.LineToClipped(t * 190, y);
    }
    // Slanting lines that leave far below and come back: cutting them to the view must keep their
    // slope. The level line after them is a plain one inside the view.
    dc.LineToClipped(150, 2e6);
    dc.LineToClipped(160, 10);
    dc.LineToClipped(170, 10);
}

// Lines that follow each other are drawn in one stroke, thinned to what each
// pixel column shows and cut to the view; they must look like the same lines
// drawn one by one.
TEST(WindowsGDC, DenseCurvesLookLikeTheirSegments)
{
    // Records the calls that the same curve leads to, so the reference below is drawn from the
    // same integer end points as the device gets.
    CRecordingGDC recording;
    Curve(recording);
    // An odd wide pen puts the edges of an upright line on pixel centres, where
    // a far end moved by a pixel flips whole columns; an even one does not.
    for (const int width : {1, 4}) {
        const Pen pen{PenStyle::Solid, width, Rgb(200, 0, 0)};
        const QImage together = Paint(
            [&](CWindowsGDC& dc) {
                dc.SelectPen(pen);
                Curve(dc);
            },
            200, 80);

        QImage alone(200, 80, QImage::Format_RGB32);
        alone.fill(White);
        QPainter painter(&alone);
        // Width 0 is Qt's cosmetic pen, one pixel wide whatever the transform.
        painter.setPen(QPen(QColor(200, 0, 0), width > 1 ? width : 0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPoint at;
        for (const RecordedOp& op : recording.Ops()) {
            const QPoint to(static_cast<int>(op.args.at(0)), static_cast<int>(op.args.at(1)));
            if (op.name == "LineTo") {
                painter.drawLine(at, to);
                // Marks the end point by itself, so that a line of no length leaves its pixel here
                // too.
                painter.fillRect(QRect(to, QSize(1, 1)), QColor(200, 0, 0));
            }
            // Runs for moves as well as lines, so a move only changes where the next line starts.
            at = to;
        }
        painter.end();

        // The painter's own joins of a stroke add a pixel here and there at
        // sharp turns; a column thinned or a line cut wrongly loses whole runs.
        int differ = 0;
        for (int y = 0; y < together.height(); ++y)
            for (int x = 0; x < together.width(); ++x)
                differ += together.pixel(x, y) != alone.pixel(x, y);
        // Keeps the comparison from passing on two nearly blank images.
        EXPECT_GT(CountInk(alone), 1000) << width;
        // At most one pixel may differ for every hundred inked ones, for example 20 where the
        // reference has 2000.
        EXPECT_LE(differ, CountInk(alone) / 100) << width;
    }
}

// Flat-ended wide lines stop at their end points; round ones reach past them.
TEST(WindowsGDC, FlatEndsStopAtTheEndPoints)
{
    const ColorRef black = Rgb(0, 0, 0);
    for (const bool flat : {true, false}) {
        const QImage image = Paint([&](CWindowsGDC& dc) {
            dc.SelectPen({PenStyle::Solid, 8, black, flat});
            dc.MoveTo(20, 40);
            dc.LineTo(60, 40);
        });
        EXPECT_EQ(image.pixel(40, 40), ToRgb(black)) << flat;
        // Half the pen width is 4, so a round end reaches from 20 back to about 16 and covers
        // pixel 17, while a flat one leaves it white. Pixel 63 is the mirror case at the other
        // end.
        EXPECT_EQ(image.pixel(17, 40) == White, flat) << flat;
        EXPECT_EQ(image.pixel(63, 40) == White, flat) << flat;
    }
}

TEST(WindowsGDC, FillRectOfZeroHeightIsALine)
{
    const ColorRef green = Rgb(0, 160, 0);
    const QImage image = Paint([&](CWindowsGDC& dc) {
        // The width of 3 must not show in the zero-height fill: rows 19 and 21 are checked to stay
        // white.
        dc.SelectPen({PenStyle::Solid, 3, Rgb(0, 0, 255)});
        dc.FillRect({10, 20, 40, 20}, green);
        dc.FillRect({10, 50, 20, 60}, CurrentPenColor);
        // Left lies right of right here, and such a rectangle must draw nothing: pixel (25, 55)
        // stays white.
        dc.FillRect({30, 50, 20, 60}, green);
    });
    EXPECT_EQ(image.pixel(10, 20), ToRgb(green));
    // The right edge is exclusive, so 39 is the last pixel of a rectangle that ends at 40.
    EXPECT_EQ(image.pixel(39, 20), ToRgb(green));
    EXPECT_EQ(image.pixel(25, 19), White);
    EXPECT_EQ(image.pixel(25, 21), White);
    EXPECT_EQ(image.pixel(10, 50), ToRgb(Rgb(0, 0, 255)));
    EXPECT_EQ(image.pixel(19, 59), ToRgb(Rgb(0, 0, 255)));
    EXPECT_EQ(image.pixel(20, 55), White);
    EXPECT_EQ(image.pixel(25, 55), White);
}

TEST(WindowsGDC, TextTurnedByNoQuarterIsPlainText)
{
    const auto text = [](bool turned) {
        return Paint([&](CWindowsGDC& dc) {
            dc.SelectFont(dc.CreatePointFont(12));
            dc.SetTextColor(Rgb(0, 0, 200));
            if (turned)
                dc.TextOutRotated(10, 10, 0, "Hx(0)");
            else
                dc.TextOut(10, 10, "Hx(0)");
        });
    };
    const QImage plain = text(false);
    EXPECT_GT(CountInk(plain), 20);
    // No turn has to give the same image as the plain call, pixel for pixel.
    EXPECT_TRUE(plain == text(true));
    const QImage down = Paint([&](CWindowsGDC& dc) {
        dc.SelectFont(dc.CreatePointFont(12));
        dc.TextOutRotated(50, 5, 1, "Hx(0)");
    });
    // Turned clockwise about (50, 5): the text runs downwards left of x = 50.
    int minX = 100, maxX = 0, minY = 100, maxY = 0;
    // The limits start crossed over, so the first ink found sets all four. With no ink both
    // spreads would be -100 and the last check would fail, so a blank image cannot pass.
    for (int y = 0; y < down.height(); ++y)
        for (int x = 0; x < down.width(); ++x)
            if (down.pixel(x, y) != White) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    EXPECT_LE(maxX, 50);
    EXPECT_GE(minY, 5);
    EXPECT_GT(maxY - minY, maxX - minX);
}

TEST(WindowsGDC, MeasuresAndScales)
{
    QImage image(10, 10, QImage::Format_RGB32);
    // 3780 dots per metre are 96 per inch, which makes 12 points 16 pixels; the height is
    // negative, as in Windows fonts.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    QPainter painter(&image);
    CWindowsGDC dc(&painter);
    EXPECT_FALSE(dc.IsPostscript());
    EXPECT_FALSE(dc.IsPrinting());
    EXPECT_EQ(dc.GetPenWidth(0), 1);
    EXPECT_EQ(dc.GetPenWidth(13), 12);
    dc.zoom = 2;
    // The zoom multiplies the width found before, 12 to 24.
    EXPECT_EQ(dc.GetPenWidth(13), 24);
    const Font font = dc.CreatePointFont(12);
    EXPECT_EQ(font.height, -16);
    dc.SelectFont(font);
    EXPECT_EQ(dc.GetTextLineHeight(), 17);
    const Size one = dc.GetTextExtent("M");
    const Size two = dc.GetTextExtent("MM");
    EXPECT_GT(one.cx, 0);
    EXPECT_GE(one.cy, 16);
    EXPECT_NEAR(two.cx, 2 * one.cx, 1);
    // A closing \^ with nothing after it adds no width, so the extent is that of the plain M and
    // the \^M part.
    EXPECT_EQ(dc.GetRichTextExtent("M\\^M\\^").cx, one.cx + dc.GetRichTextExtent("\\^M").cx);
    const Pen red{PenStyle::Dash, 2, Rgb(255, 0, 0)};
    // Selecting hands back the pen that was in force, here the default one.
    EXPECT_EQ(dc.SelectPen(red), Pen{});
    EXPECT_EQ(dc.GetPenColor(), Rgb(255, 0, 0));
    EXPECT_EQ(dc.GetCurrentPen(), red);
    // Fonts keep their size on the target when the caller draws in other units.
    painter.scale(0.5, 0.5);
    // At half scale a logical unit covers half a pixel, so 32 units are needed for the same 16
    // pixels.
    EXPECT_EQ(dc.CreatePointFont(12).height, -32);
}

TEST(WindowsGDC, ClipAndSavedState)
{
    const ColorRef ink = Rgb(10, 20, 30);
    const QImage image = Paint([&](CWindowsGDC& dc) {
        const int saved = dc.SaveDC();
        // The results follow the Windows region kinds: 2 for a single rectangle, 3 for a region of
        // more complex shape, as left by the hole cut next.
        EXPECT_EQ(dc.IntersectClipRect({10, 10, 50, 50}), 2);
        EXPECT_EQ(dc.ExcludeClipRect({20, 20, 30, 30}), 3);
        dc.SelectPen({PenStyle::Solid, 1, ink});
        // Covers the whole image, so the ink that remains shows exactly the clip: 10 to 49 each
        // way without the hole.
        dc.FillRect({0, 0, 100, 80}, CurrentPenColor);
        EXPECT_TRUE(dc.RestoreDC(saved));
        EXPECT_EQ(dc.GetPenColor(), 0u);
        // Lies outside the clip set above, so it shows only if restoring brought back the old clip
        // along with the pen.
        dc.FillRect({60, 60, 70, 70}, Rgb(0, 0, 255));
    });
    EXPECT_EQ(image.pixel(10, 10), ToRgb(ink));
    EXPECT_EQ(image.pixel(49, 49), ToRgb(ink));
    EXPECT_EQ(image.pixel(9, 10), White);
    EXPECT_EQ(image.pixel(50, 49), White);
    EXPECT_EQ(image.pixel(25, 25), White);
    EXPECT_EQ(image.pixel(65, 65), qRgb(0, 0, 255));
}

TEST(WindowsGDC, ShapesInTheirColours)
{
    const ColorRef pen = Rgb(0, 0, 255);
    const ColorRef red = Rgb(255, 0, 0);
    const QImage image = Paint([&](CWindowsGDC& dc) {
        dc.SelectPen({PenStyle::Solid, 1, pen});
        dc.FillCircle({20, 20}, 10, red);
        dc.DrawCircle({60, 20}, 10, 1, red);
        dc.DrawCircle({60, 60}, 10);
        // No brush is selected, and the inside of the triangle is expected in the pen colour: (20,
        // 60) lies well within it.
        dc.BeginPath();
        dc.MoveTo(5, 50);
        dc.LineTo(35, 50);
        dc.LineTo(20, 75);
        dc.LineTo(5, 50);
        dc.EndPath();
        dc.StrokeAndFillPath();
    });
    EXPECT_EQ(image.pixel(20, 20), ToRgb(red));
    // A drawn circle is an outline only, so its centre stays white.
    EXPECT_EQ(image.pixel(60, 20), White);
    EXPECT_EQ(image.pixel(50, 20), ToRgb(red));
    EXPECT_EQ(image.pixel(50, 60), ToRgb(pen));
    EXPECT_EQ(image.pixel(20, 60), ToRgb(pen));
}

TEST(WindowsGDC, SunkenEdge)
{
    // The colours are read from the running application, so the test holds under whichever palette
    // is in use.
    const QPalette palette = QGuiApplication::palette();
    Rect r{10, 10, 50, 40};
    const QImage image = Paint([&](CWindowsGDC& dc) { dc.DrawEdge(r, EdgeSunken, EdgeRect | EdgeMiddle | EdgeAdjust); });
    // The edge is two pixels thick on each side, and EdgeAdjust shrinks the caller's rectangle to
    // what is left inside.
    EXPECT_EQ(r, (Rect{12, 12, 48, 38}));
    EXPECT_EQ(image.pixel(10, 20), palette.color(QPalette::Dark).rgb());
    EXPECT_EQ(image.pixel(11, 20), palette.color(QPalette::Shadow).rgb());
    // The right edge is exclusive: the outer ring is at x = 49, the inner one at 48, and 50 is
    // untouched.
    EXPECT_EQ(image.pixel(49, 20), palette.color(QPalette::Light).rgb());
    EXPECT_EQ(image.pixel(48, 20), palette.color(QPalette::Midlight).rgb());
    EXPECT_EQ(image.pixel(30, 25), palette.color(QPalette::Button).rgb());
    EXPECT_EQ(image.pixel(50, 20), White);
}

TEST(QtMeasureDC, MeasuresAtAPixelPerPoint)
{
    CQtMeasureDC measure;
    // Heights are in tenths of a point: 120 stands for 12 points, just as -150 gives 15.0 below.
    measure.SelectFont({"Arial", -120});
    const Size x = measure.GetTextExtent("x");
    const Size xx = measure.GetTextExtent("xxxxxxxxxx");
    EXPECT_GE(x.cy, 120);
    EXPECT_LE(x.cy, 200);
    // Ten letters may differ from ten times one letter by a few units, since each extent is
    // rounded to whole numbers.
    EXPECT_NEAR(xx.cx, 10 * x.cx, 5);
    measure.SelectFont({"Arial", -240});
    EXPECT_NEAR(measure.GetTextExtent("xxxxxxxxxx").cx, 2 * xx.cx, 10);
    EXPECT_EQ(measure.GetFontSize(-150), 15.0f);
}

}  // namespace

namespace {

// A kept extent is the measured one, for its own font only: another font, or
// the same texts on a device of another resolution, measures afresh.
TEST(WindowsGDC, ExtentCacheAnswersAsMeasuringDoes)
{
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    gdc::CTextExtentCache cache;
    // Each call makes a new device, so nothing but the cache can carry an extent from one call to
    // the next.
    const auto measure = [&painter](gdc::CTextExtentCache* kept, int points, const std::string& text) {
        gdc::CWindowsGDC g(&painter);
        g.SetExtentCache(kept);
        g.SelectFont(g.CreatePointFont(points));
        return g.GetTextExtent(text);
    };
    // Coming back to 8 after 20 shows that extents kept for another font are not handed out.
    for (const int points : {8, 20, 8}) {
        SCOPED_TRACE(points);
        // The second R1 can be answered from the cache, and the empty text must agree with plain
        // measuring too.
        for (const std::string text : {"R1", "Wide text", "R1", ""}) {
            EXPECT_EQ(measure(&cache, points, text), measure(nullptr, points, text)) << text;
        }
    }
    EXPECT_NE(measure(&cache, 8, "Wide text"), measure(&cache, 20, "Wide text"));

    QImage sharper(10, 10, QImage::Format_RGB32);
    // Twice the resolution makes the same point size about twice as large in pixels.
    sharper.setDotsPerMeterX(sharper.dotsPerMeterX() * 2);
    sharper.setDotsPerMeterY(sharper.dotsPerMeterY() * 2);
    const gdc::Size onScreen = measure(&cache, 8, "Wide text");
    painter.end();
    // The lambda holds this painter by reference, so later calls measure on the sharper image with
    // the same cache. No device is alive at this point, as each one ends with its call.
    painter.begin(&sharper);
    EXPECT_EQ(measure(&cache, 8, "Wide text"), measure(nullptr, 8, "Wide text"));
    // Shows that the extent kept from the first image was not reused.
    EXPECT_NE(measure(&cache, 8, "Wide text"), onScreen);
    painter.end();
}

}  // namespace
