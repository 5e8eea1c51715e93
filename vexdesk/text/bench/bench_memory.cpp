/*
 * Follows the heap through one life of a large problem, from loading to deletion, and reports each
 * stage as a counter. The counters are cumulative, all measured from the same start, so the cost
 * of one step is its counter less the one before. The steps build on each other and must keep
 * their order.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextCursor>

#include <malloc.h>

#include <fstream>
#include <string>

#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/InputView.h"

#include "utils/testsupport/LargeProblem.h"

namespace {

std::size_t InUse()
{
    // Objects waiting for deleteLater would otherwise still count as in use.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const struct mallinfo2 heap = ::mallinfo2();
    // uordblks leaves out the large blocks that malloc maps directly; hblkhd adds them.
    return heap.uordblks + heap.hblkhd;
}

// Heap bytes in use per byte of text after each step of a large problem's
// life in a view: loaded, coloured, parsed, edited, closed.
void MemoryOfLargeProblem(benchmark::State& state)
{
    const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
    const std::string path = "/tmp/vexdesk-bench-memory.prb";
    std::ofstream(path, std::ios::binary) << qor_testsupport::MakeLargeProblem(size);
    for (auto _ : state) {
        const double before = static_cast<double>(InUse());
        // With a size of 20 MiB, a result of 3 means 60 MiB more in use than at the start.
        const auto per = [&] { return (static_cast<double>(InUse()) - before) / static_cast<double>(size); };
        // On the heap, as the view is, so that both can be gone before "closed" is measured.
        auto* document = new vexdesk::CProblemDoc;
        document->OnOpenDocument(path);
        document->SetPathName(path);
        state.counters["opened"] = per();
        document->GetTextBuffer().FinishLoading();
        state.counters["filled"] = per();
        auto* view = new vexdesk::CInputView;
        document->AddView(view);
        view->OnInitialUpdate();
        state.counters["attached"] = per();
        view->resize(1000, 800);
        view->grab();
        QApplication::processEvents();
        state.counters["shown"] = per();
        view->RecolourAll();
        QApplication::processEvents();
        state.counters["coloured"] = per();
        document->Reparse();
        state.counters["parsed"] = per();
        view->SetCursorPos({0, 5});
        view->GetEditor()->insertPlainText(QStringLiteral(":: an edit\n"));
        QApplication::processEvents();
        document->Reparse();
        state.counters["edited"] = per();
        // The view is detached and deleted while its document still exists.
        document->RemoveView(view);
        delete view;
        delete document;
        state.counters["closed"] = per();
    }
}
BENCHMARK(MemoryOfLargeProblem)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
