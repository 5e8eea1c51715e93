/*
 * Measures how fast dense curves are drawn as lines, on an image and as PostScript held in memory
 * or written to a file. The points are made before the timed loop and go through one shared
 * drawing routine. Each iteration builds a new device and finishes its output, so set-up and the
 * final flush are part of the measured time.
 */
#include "platform/gdc/PostscriptGDC.h"
#include "platform/gdc/qt/WindowsGDC.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "utils/Process.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// A noisy sine over the width, leaving the clip square now and then like a
// curve with poles.
std::vector<gdc::PointD> Curve(int count, double width, double height)
{
    std::vector<gdc::PointD> points(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / count;
        // Twenty periods that swing between 10% and 90% of the height, 70 to 630 for a height of
        // 700, plus a ripple of up to 1.8 that makes the line jagged.
        double y = height / 2 * (1 + 0.8 * std::sin(t * 40 * M_PI)) + (i % 7) * 0.3;
        if (i % 5000 == 2500)
            y = 1e9;
        points[static_cast<std::size_t>(i)] = {t * width, y};
    }
    return points;
}

// Needs at least one point, since the first is read without a check.
void Draw(gdc::CGDC& dc, const std::vector<gdc::PointD>& points)
{
    dc.MoveToClipped(points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i)
        dc.LineToClipped(points[i].x, points[i].y);
}

// range(1): the pen width; a one-pixel pen lets dense curves be thinned.
void BM_ScreenLines(benchmark::State& state)
{
    // One point more than the argument, so that the argument counts line segments.
    const auto points = Curve(static_cast<int>(state.range(0)) + 1, 1000, 700);
    const int width = static_cast<int>(state.range(1));
    QImage image(1000, 700, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        {
            // The device must go before the painter ends, since its destructor draws the lines
            // still held back.
            gdc::CWindowsGDC dc(&painter);
            dc.SelectPen({gdc::PenStyle::Solid, width, gdc::Rgb(0, 0, 255)});
            Draw(dc, points);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ScreenLines)->Args({1000000, 1})->Args({1000000, 2})->Unit(benchmark::kMillisecond);

void BM_PostscriptLines(benchmark::State& state)
{
    const auto points = Curve(static_cast<int>(state.range(0)) + 1, 6000, 4000);
    gdc::CFixedMeasureDC measure;
    for (auto _ : state) {
        std::ostringstream out;
        gdc::CPostscriptGDC dc(measure, out, {0, 0, 6000, 4000}, 0);
        dc.SelectPen({gdc::PenStyle::Solid, 3, gdc::Rgb(0, 0, 255)});
        Draw(dc, points);
        dc.Finish();
        benchmark::DoNotOptimize(out.tellp());
    }
}
BENCHMARK(BM_PostscriptLines)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same into a file, synced and moved into place.
void BM_PostscriptFile(benchmark::State& state)
{
    const auto points = Curve(static_cast<int>(state.range(0)) + 1, 6000, 4000);
    const std::string path = utils::GetTempFolder() + "/gdc_bench_" + std::to_string(::getpid()) + ".eps";
    gdc::CFixedMeasureDC measure;
    for (auto _ : state) {
        gdc::CPostscriptGDC dc(measure, path, {0, 0, 6000, 4000}, 0);
        dc.SelectPen({gdc::PenStyle::Solid, 3, gdc::Rgb(0, 0, 255)});
        Draw(dc, points);
        dc.Finish();
    }
    // Every iteration writes to the same path, so one removal after the loop is enough.
    std::remove(path.c_str());
}
BENCHMARK(BM_PostscriptFile)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, which picks its platform plugin when built; the 0
    // keeps a value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
