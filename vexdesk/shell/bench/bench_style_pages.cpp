// Plot page timings: the face box filled from 1000 font families, and one
// change of the element selection with all 25 elements selected, the value
// lists and buttons repainted.

#include "platform/gdc/styles/PlotStyles.h"
#include "vexdesk/shell/PrefsStylePages.h"
#include "vexdesk/shell/bench/BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QListWidget>

namespace {

// 1000 families in no order, the last 100 again in capitals.
QStringList Families()
{
    QStringList families;
    for (int i = 0; i < 1000; ++i) {
        // 7 and 900 share no factor, so i from 0 to 899 gives each number below 900 once, out of
        // order: 1 gives 0007, 129 gives 903 % 900 = 0003. From 900 on the sequence starts again,
        // so 900 is 0000 in capitals.
        const QString name = QString("Family %1 Sans").arg((i % 900) * 7 % 900, 4, 10, QChar('0'));
        families.push_back(i >= 900 ? name.toUpper() : name);
    }
    return families;
}

void BM_FaceBoxFrom1000Families(benchmark::State& state)
{
    // Qt needs the application object before the first widget is built.
    vexdesk::bench::Application();
    const QStringList families = Families();
    QComboBox box;
    box.setEditable(true);
    for (auto _ : state) {
        // The same box serves each pass: from the second on, it still holds the previous fill when
        // this one starts.
        vexdesk::FillFaceBox(box, families);
        benchmark::DoNotOptimize(box.count());
    }
    state.counters["items"] = box.count();
}
BENCHMARK(BM_FaceBoxFrom1000Families)->Unit(benchmark::kMillisecond);

void BM_SelectionChangeWith25Selected(benchmark::State& state)
{
    vexdesk::bench::Application();
    vexdesk::CPrefsPlotPage page;
    for (int k = 0; k < gdc::OutputKindCount; ++k)
        page.Model().SetRecord(k, {"Arial", 8, std::vector<int>(gdc::PlotPropertySet[k].begin(),
                                                                gdc::PlotPropertySet[k].end())});
    page.EnsureInitialised();
    page.resize(page.minimumSize());
    page.show();
    // The first layout and paint happen here, outside the timing. The page must be visible, as
    // repaint() does nothing on a hidden widget.
    QApplication::processEvents();
    QListWidget& elements = *page.ElementList();
    QAbstractItemModel& model = *elements.model();
    // All 25, then all but Background: a change with every group enabled in turn.
    const QItemSelection all(model.index(0, 0), model.index(24, 0));
    const QItemSelection allButFirst(model.index(1, 0), model.index(24, 0));
    std::vector<QWidget*> repainted;
    for (const auto group : {vexdesk::StyleGroup::Colour, vexdesk::StyleGroup::Width, vexdesk::StyleGroup::Mark}) {
        // An item view draws its rows on its viewport, so that is the widget to repaint.
        repainted.push_back(page.ValueList(group)->viewport());
        repainted.push_back(page.GetDlgItem(group == vexdesk::StyleGroup::Colour  ? vexdesk::styleid::ColourButton
                                            : group == vexdesk::StyleGroup::Width ? vexdesk::styleid::WidthButton
                                                                                  : vexdesk::styleid::MarkButton));
    }
    bool flip = false;
    for (auto _ : state) {
        // Alternating between rows 0 to 24 and 1 to 24 makes each pass a real change; selecting
        // the same rows again would signal none.
        elements.selectionModel()->select(flip ? allButFirst : all, QItemSelectionModel::ClearAndSelect);
        flip = !flip;
        // repaint() draws at once; update() would only queue a paint event, and no event loop runs
        // here to deliver it within the timing.
        for (QWidget* widget : repainted)
            widget->repaint();
    }
}
BENCHMARK(BM_SelectionChangeWith25Selected)->Unit(benchmark::kMillisecond);

}  // namespace
