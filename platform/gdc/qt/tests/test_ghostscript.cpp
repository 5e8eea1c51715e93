/*
 * Has Ghostscript render PostScript files and checks the resulting images. One scene is written as
 * EPS, rendered both cropped and on a larger page, and painted again on an image through the
 * screen device, so that the extents of the two outputs can be compared. Stored sample files are
 * rendered as well. The tests are skipped where gs is not on the path.
 */
#include "platform/gdc/PostscriptGDC.h"
#include "platform/gdc/qt/QtMeasureDC.h"
#include "platform/gdc/qt/WindowsGDC.h"

#include "TempFolderTest.h"
#include "utils/Process.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRect>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace gdc;

// In tenths of a point: a 400 x 300 point drawing.
const Rect Bounds{0, 0, 4000, 3000};
const ColorRef Blue = Rgb(0, 0, 255);

// Clipped to the bounds like a plot: a frame, a curve that leaves the drawing
// far off, a dot and labels beyond ASCII.
void Scene(CGDC& dc, int penWidth)
{
    dc.IntersectClipRect(Bounds);
    dc.SelectPen({PenStyle::Solid, penWidth, Blue});
    dc.DrawRectangle({200, 200, 3800, 2800});
    dc.MoveToClipped(200, 1500);
    for (int i = 1; i <= 400; ++i) {
        // x runs up to 4200, past the right bound of 4000, and point 200 lies at -1e12, far
        // outside the range of an int, so it has to be passed as a double.
        const double x = 200 + i * 10;
        dc.LineToClipped(x, i == 200 ? -1e12 : 1500 - 1000 * std::sin(i / 30.0));
    }
    dc.LineToClipped(6000, 1500);
    dc.FillCircle({2000, 1500}, 60, CurrentPenColor);
    dc.SelectFont(dc.CreatePointFont(14));
    dc.SetTextColor(Rgb(200, 0, 0));
    // The literal is split because C is a hex digit and would otherwise be read as part of the
    // escape before it.
    dc.TextOut(600, 600, "t = 5 \xC2\xB5s, 20 \xC2\xB0" "C");
    dc.TextOutRotated(400, 2400, 3, "(volts)");
}

// The smallest box round all pixels that are not pure white, alpha ignored; a blank image gives an
// empty box.
QRect InkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                box |= QRect(x, y, 1, 1);
    return box;
}

bool IsBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 80 && qGreen(pixel) < 80;
}

class Ghostscript : public TempFolderTest {
protected:
    // Renders at a pixel per point; stdout and stderr are kept.
    QImage Render(const QStringList& options, const std::string& eps)
    {
        // Each call overwrites the same file; images returned earlier stay valid because QImage
        // has read theirs into memory.
        const std::string png = Path("out.png");
        QProcess gs;
        QStringList arguments{"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72"};
        arguments << options << QString::fromStdString("-sOutputFile=" + png) << QString::fromStdString(eps);
        gs.start("gs", arguments);
        EXPECT_TRUE(gs.waitForFinished(60000));
        EXPECT_EQ(gs.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(gs.exitCode(), 0);
        EXPECT_EQ(gs.readAllStandardError().toStdString(), "");
        return QImage(QString::fromStdString(png));
    }
};

TEST_F(Ghostscript, EpsRendersLikeTheScreen)
{
    if (utils::FindProgramOnPath("gs").empty())
        GTEST_SKIP() << "ghostscript is not installed";
    const std::string eps = Path("scene.eps");
    CQtMeasureDC measure;
    {
        CPostscriptGDC dc(measure, eps, Bounds, 0);
        Scene(dc, 5);
        dc.Finish();
    }

    const QImage cropped = Render({"-dEPSCrop"}, eps);
    ASSERT_EQ(cropped.size(), QSize(400, 300));
    int blueOnFrame = 0;
    // The left side of the frame is at 200 tenths of a point, so at pixel 20; a neighbouring
    // column may hold it instead, but each of the 240 rows counts once at most.
    for (int y = 30; y < 270; ++y)
        blueOnFrame += IsBlue(cropped.pixel(20, y)) || IsBlue(cropped.pixel(19, y)) || IsBlue(cropped.pixel(21, y));
    EXPECT_EQ(blueOnFrame, 240);
    EXPECT_TRUE(IsBlue(cropped.pixel(200, 150)));  // the dot
    EXPECT_FALSE(IsBlue(cropped.pixel(100, 40)));

    // On a larger page the drawing keeps inside its box at the lower left.
    const QImage page = Render({"-dDEVICEWIDTHPOINTS=600", "-dDEVICEHEIGHTPOINTS=500", "-dFIXEDMEDIA"}, eps);
    ASSERT_EQ(page.size(), QSize(600, 500));
    // A drawing 300 pixels high at the foot of a 500-pixel page takes up rows 200 to 499, as image
    // rows count from the top.
    const QRect printed = InkBox(page);
    EXPECT_TRUE(QRect(0, 200, 400, 300).contains(printed)) << printed.x() << " " << printed.y() << " "
                                                            << printed.width() << " " << printed.height();

    // A pixel per point, as rendered.
    QImage screen(400, 300, QImage::Format_RGB32);
    // 2835 dots per metre are 72 per inch, so a font chosen in points should come out as large as
    // in the rendering at -r72.
    screen.setDotsPerMeterX(2835);
    screen.setDotsPerMeterY(2835);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        painter.scale(0.1, 0.1);
        CWindowsGDC dc(&painter);
        Scene(dc, 10);
    }
    const QRect drawn = InkBox(screen);
    const QRect rendered = InkBox(cropped);
    EXPECT_LE(std::abs(drawn.left() - rendered.left()), 2);
    EXPECT_LE(std::abs(drawn.top() - rendered.top()), 2);
    EXPECT_LE(std::abs(drawn.right() - rendered.right()), 2);
    EXPECT_LE(std::abs(drawn.bottom() - rendered.bottom()), 2);
}

// For the second file the returned image is dropped: the checks inside Render on exit code and
// stderr are the whole test.
TEST_F(Ghostscript, GoldenFilesRender)
{
    if (utils::FindProgramOnPath("gs").empty())
        GTEST_SKIP() << "ghostscript is not installed";
    const QImage drawing = Render({"-dEPSCrop"}, MORVEX_GOLDEN_DIR "/drawing.eps");
    EXPECT_EQ(drawing.size(), QSize(200, 100));
    // Two pages drawn of the three announced.
    Render({}, MORVEX_GOLDEN_DIR "/pages.ps");
}

}  // namespace
