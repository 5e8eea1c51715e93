// Ten documentation conversions at once: the interface thread keeps its
// 10 ms tick while the converters run, their ends arrive as queued calls.

#include "platform/Application.h"
#include "platform/UiCall.h"
#include "vexdesk/shell/JavaTools.h"
#include "vexdesk/shell/bench/BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A converter that takes half a second and writes the PDF.
fs::path ConversionFolder()
{
    // The static initialiser runs once, so the script and the ten inputs are written on the first
    // call and reused afterwards.
    static const fs::path folder = [] {
        const fs::path path = vexdesk::bench::BenchFolder() / "conversions";
        fs::create_directories(path / "jars");
        std::ofstream(path / "jars" / "kbtCmdl.jar") << "jar";
        // The loop leaves the last argument in last, and ${last%.*} drops its ending: for doc3.prb
        // the script creates an empty doc3.pdf.
        std::ofstream(path / "java") << "#!/bin/sh\nsleep 0.5\nfor a in \"$@\"; do last=\"$a\"; done\n"
                                        ": > \"${last%.*}.pdf\"\n";
        // A file written by ofstream has no execute permission, and the script is started as a
        // program.
        fs::permissions(path / "java", fs::perms::owner_all);
        for (int i = 0; i < 10; ++i)
            std::ofstream(path / ("doc" + std::to_string(i) + ".prb")) << "R1 a = 1;\n";
        return path;
    }();
    return folder;
}

// The result is the longest pause between two ticks, reported as a counter; the iteration time
// itself mostly reflects the converter's sleep of half a second.
void BM_TenConversionsKeepTheTick(benchmark::State& state)
{
    platform::CApplication& application = vexdesk::bench::Application();
    const fs::path folder = ConversionFolder();
    double worstGapMs = 0;
    for (auto _ : state) {
        vexdesk::CJavaTools tools({folder.string(), [folder] { return (folder / "java").string(); },
                                   [folder] { return folder.string(); },
                                   [](const std::string& errorFile) { vexdesk::TakeJavaErrorText(errorFile); }});
        int ended = 0;
        QEventLoop loop;
        vexdesk::CDocumentConversions conversions(
            {&tools,
             [&application](std::function<void()> call) { platform::PostToUi(&application, std::move(call)); },
             [&ended, &loop](const std::string&, int) {
                 // The tenth end leaves the event loop; earlier ones only count.
                 if (++ended == 10)
                     loop.quit();
             },
             {}});
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 gap = 0;
        QTimer tick;
        tick.setInterval(10);
        // Ticks at 10, 20 and 45 ms give gaps of 10, 10 and 25, so gap ends at 25.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            gap = std::max(gap, now - last);
            last = now;
        });
        // Started before the conversions: the first tick can only arrive in loop.exec(), so time
        // spent in the Start calls counts as part of the first gap.
        tick.start();
        for (int i = 0; i < 10; ++i)
            conversions.Start(2, (folder / ("doc" + std::to_string(i) + ".prb")).string());
        // Ends the loop after 30 s if an end never arrives; the count below then reports the
        // failure instead of the benchmark hanging.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        if (ended != 10)
            state.SkipWithError("the conversions did not all end");
        worstGapMs = std::max(worstGapMs, static_cast<double>(gap));
    }
    state.counters["maxTickGapMs"] = worstGapMs;
}
BENCHMARK(BM_TenConversionsKeepTheTick)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
