/*
 * Measures how three tree list operations cost as the row count grows: filling a model, stepping
 * the selection at the end of the list, and repainting the last page of the widget. The fill is
 * timed with the model's construction, while the other two prepare their rows before the state
 * loop so that only keys or painting are timed. The paint case creates a widget, so the
 * application object must exist before the benchmarks run.
 */
#include "vexdesk/ui/TreeListCtrl.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace vexdesk;

void FillRows(CTreeListModel& model, int rows)
{
    for (int i = 0; i < rows; ++i)
        model.AppendItem(TreeListNewItem("a" + std::to_string(i), "value"));
}

void BM_FillRows(benchmark::State& state)
{
    for (auto _ : state) {
        CTreeListModel model(TLS_EDITCOLUMN1 | TLS_NUMBEREDROWS);
        FillRows(model, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(model.GetVisibleCount());
    }
}
BENCHMARK(BM_FillRows)->Arg(100000)->Unit(benchmark::kMillisecond);

// Down then Up at the end of the list: the rows above the page are never walked.
void BM_KeyStepAtTheEnd(benchmark::State& state)
{
    CTreeListModel model(TLS_EDITCOLUMN1);
    model.SetRowHeight(16);
    // A height of 320 at 16 per row leaves room for 20 rows.
    model.SetClientSize(300, 320);
    FillRows(model, static_cast<int>(state.range(0)));
    model.SelectItem(model.LastRow(), -1, true, true);
    model.UpdateScrollInfo();
    for (auto _ : state) {
        // Up comes first because the last row is selected; Down then returns to it, so each
        // iteration starts from the same state.
        model.KeyDown(TreeListKey::Up);
        model.KeyDown(TreeListKey::Down);
    }
}
BENCHMARK(BM_KeyStepAtTheEnd)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A full repaint of the last page of the control.
void BM_PaintLastPage(benchmark::State& state)
{
    CTreeListCtrl list(nullptr, TLS_EDITCOLUMN1 | TLS_HEADER);
    list.resize(300, 340);
    list.AddColumn("Name", 120);
    list.AddColumn("Value", 120);
    FillRows(list.Model(), static_cast<int>(state.range(0)));
    list.show();
    list.SelectItem(list.Model().LastRow(), -1, false, false);
    // An error raised before the loop keeps it from running, so no misleading time is reported.
    if (list.Model().RowPosition(list.Model().LastRow()) < 0)
        state.SkipWithError("the last row is not on the page");
    QPixmap target(list.viewport()->size());
    for (auto _ : state) {
        list.viewport()->render(&target);
        benchmark::DoNotOptimize(target.cacheKey());
    }
}
BENCHMARK(BM_PaintLastPage)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // The final 0 keeps a platform already chosen in the environment. Qt reads the variable when
    // QApplication is constructed, so it must be set first.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
