#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTextCursor>

#include <cstdlib>
#include <fstream>
#include <string>

#include "language/ParseResults.h"
#include "utils/testsupport/LargeProblem.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/InputView.h"
#include "vexdesk/text/SyntaxColouring.h"

namespace {

// A problem of the given number of lines: statements, comments,
// documentation and a syntax error near the end, about 50 bytes a line.
std::string MakeProblem(int lines)
{
    std::string text = "*: generated problem\r\n*SYSTEM;\r\nE1 n0 = 1;\r\n";
    for (int i = 1; i < lines - 6; ++i) {
        const std::string a = "n" + std::to_string(i - 1);
        const std::string b = "n" + std::to_string(i);
        switch (i % 4) {
        case 0:
            text += "::: \\section documentation line number " + std::to_string(i) + "\r\n";
            break;
        case 1:
            text += "R" + std::to_string(i) + " " + a + " " + b + " = 1k; : series part " + std::to_string(i) + "\r\n";
            break;
        default:
            text += "C" + std::to_string(i) + " " + b + " = 1u; :: shunt capacitor of stage\r\n";
        }
    }
    text += "R0 n1 = ;\r\n*TR;\r\nTR 0 1m;\r\nRUN;\r\n*END;\r\n";
    return text;
}

std::string WriteProblem(int lines)
{
    const std::string path = "/tmp/vexdesk-bench-" + std::to_string(lines) + ".prb";
    std::ofstream(path, std::ios::binary) << MakeProblem(lines);
    return path;
}

void ColourLines(benchmark::State& state)
{
    const vexdesk::TexEntryList commands = {{"\\sub", ""}, {"\\rm", ""}};
    const vexdesk::TexEntryList sections = {{"\\section", ""}, {"\\subsection", ""}};
    const std::string text = MakeProblem(static_cast<int>(state.range(0)));
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.emplace_back(text.begin() + static_cast<std::ptrdiff_t>(start), text.begin() + static_cast<std::ptrdiff_t>(end));
    for (auto _ : state) {
        vexdesk::CColourBlocks blocks;
        for (const std::u16string& line : lines) {
            blocks.Clear();
            vexdesk::ColourModelLine(line, &blocks, 0, commands, sections);
        }
        benchmark::DoNotOptimize(blocks);
    }
}
BENCHMARK(ColourLines)->Arg(100000)->Unit(benchmark::kMillisecond);

// Opening a large problem in a view until its first paint, colours included.
void OpenAndPaint(benchmark::State& state)
{
    const std::string path = WriteProblem(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        vexdesk::CProblemDoc document;
        document.OnOpenDocument(path);
        document.SetPathName(path);
        auto* view = new vexdesk::CInputView;
        document.AddView(view);
        view->OnInitialUpdate();
        view->resize(1000, 800);
        view->RecolourAll();
        view->grab();
        document.RemoveView(view);
        delete view;
    }
}
BENCHMARK(OpenAndPaint)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(2);

void LoadOnly(benchmark::State& state)
{
    const std::string path = WriteProblem(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        vexdesk::CProblemDoc document;
        document.OnOpenDocument(path);
    }
}
BENCHMARK(LoadOnly)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(2);

void ColourAllInView(benchmark::State& state)
{
    const std::string path = WriteProblem(static_cast<int>(state.range(0)));
    vexdesk::CProblemDoc document;
    document.OnOpenDocument(path);
    auto* view = new vexdesk::CInputView;
    document.AddView(view);
    view->OnInitialUpdate();
    for (auto _ : state)
        view->RecolourAll();
    document.RemoveView(view);
    delete view;
}
BENCHMARK(ColourAllInView)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The document, its view and parse result shared by the edit timings.
struct LargeProblem {
    explicit LargeProblem(int lines) : LargeProblem(WriteProblem(lines)) {}
    explicit LargeProblem(const std::string& path)
    {
        document.OnOpenDocument(path);
        document.SetPathName(path);
        view = new vexdesk::CInputView;
        document.AddView(view);
        view->OnInitialUpdate();
        view->resize(1000, 800);
        view->RecolourAll();
    }
    ~LargeProblem()
    {
        document.RemoveView(view);
        delete view;
    }
    vexdesk::CProblemDoc document;
    vexdesk::CInputView* view;
};

void RecolourOneEdit(benchmark::State& state)
{
    LargeProblem problem(static_cast<int>(state.range(0)));
    QTextCursor cursor(problem.document.GetTextBuffer().GetDocument());
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 5000);
    for (auto _ : state) {
        cursor.insertText(QStringLiteral(":"));
        QApplication::processEvents();
    }
}
BENCHMARK(RecolourOneEdit)->Arg(100000)->Unit(benchmark::kMicrosecond);

void Reparse(benchmark::State& state)
{
    LargeProblem problem(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        problem.document.SetStale();
        problem.document.Reparse();
    }
}
BENCHMARK(Reparse)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The text every parse reads: the document's lines joined by CR LF in UTF-8.
void ParserText(benchmark::State& state)
{
    LargeProblem problem(static_cast<int>(state.range(0)));
    problem.document.GetTextBuffer().FinishLoading();
    for (auto _ : state)
        benchmark::DoNotOptimize(problem.document.GetText());
}
BENCHMARK(ParserText)->Arg(100000)->Unit(benchmark::kMillisecond);

void CaretContextRefresh(benchmark::State& state)
{
    LargeProblem problem(static_cast<int>(state.range(0)));
    problem.document.Reparse();
    int line = 1000;
    for (auto _ : state) {
        problem.view->SetCursorPos({3, line});
        problem.document.SetContextRefresh();
        problem.document.UpdateContextDisplay(problem.view);
        line = (line + 7919) % 90000;
    }
}
BENCHMARK(CaretContextRefresh)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The RC ladder of the given size in megabytes, shown in a view that has the
// focus and parsed, the caret half way down, as the user edits it.
std::string WriteLadder(std::int64_t megabytes)
{
    const std::string path = "/tmp/vexdesk-bench-ladder-" + std::to_string(megabytes) + ".prb";
    std::ofstream(path, std::ios::binary) << qor_testsupport::MakeLargeProblem(static_cast<std::size_t>(megabytes) << 20);
    return path;
}

struct ShownProblem : LargeProblem {
    explicit ShownProblem(std::int64_t megabytes) : LargeProblem(WriteLadder(megabytes))
    {
        view->show();
        view->GetEditor()->setFocus();
        QApplication::processEvents();
        document.GetTextBuffer().FinishLoading();
        // The first check after opening copies the characters once, for
        // its pieces that the checks after edits read; it is not timed.
        document.SetStale();
        document.ReparseBeside();
        WaitForParse();
        view->SetCursorPos({0, document.GetTextBuffer().GetLineCount() / 2});
        QApplication::processEvents();
    }
    void WaitForParse()
    {
        while (document.IsParsingBeside())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

// The window thread's time from a typed character to its window drawn again:
// the key's events, the buffer's and the views' handling and the paint.
void TypeOneCharacter(benchmark::State& state)
{
    ShownProblem problem(state.range(0));
    QWidget* editor = problem.view->GetEditor();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(editor, &release);
        QApplication::processEvents();
    }
}
BENCHMARK(TypeOneCharacter)->Arg(4)->Arg(20)->Unit(benchmark::kMillisecond);

// The window thread's time in the focus loss of an edited large problem, up
// to where the window answers again; the parse it starts beside is waited
// for outside the timing.
void LoseFocusAfterAnEdit(benchmark::State& state)
{
    ShownProblem problem(state.range(0));
    QWidget* editor = problem.view->GetEditor();
    for (auto _ : state) {
        state.PauseTiming();
        problem.WaitForParse();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(editor, &press);
        QApplication::processEvents();
        state.ResumeTiming();
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(editor, &out);
        QApplication::processEvents();
    }
    problem.WaitForParse();
}
BENCHMARK(LoseFocusAfterAnEdit)->Arg(4)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(5);

// A typed character and the check it sets off, as the checking cycle's ticks
// run it: the parse beside the window thread is waited for, which costs the
// window thread nothing; the CPU column is the window thread's share.
void TypeOneCharacterAndCheck(benchmark::State& state)
{
    ShownProblem problem(state.range(0));
    QWidget* editor = problem.view->GetEditor();
    vexdesk::CCheckingCycle& cycle = problem.view->GetCheckingCycle();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(editor, &press);
        QApplication::processEvents();
        for (int tick = 0; tick < 3; ++tick)
            cycle.Tick();
        problem.WaitForParse();
        for (int tick = 0; tick < 3; ++tick)
            cycle.Tick();
        QApplication::processEvents();
    }
}
BENCHMARK(TypeOneCharacterAndCheck)->Arg(4)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(5);

// The window thread's time for a caret move by one line in a checked large
// problem and the search of the check's parse for the item at the caret that
// the statement commands' state makes after it.
void MoveCaretInACheckedText(benchmark::State& state)
{
    ShownProblem problem(state.range(0));
    QWidget* editor = problem.view->GetEditor();
    CSystemInfo* info = problem.document.GetInfo(false);
    int step = 0;
    for (auto _ : state) {
        const Qt::Key key = (step++ / 50) % 2 ? Qt::Key_Up : Qt::Key_Down;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(editor, &release);
        QApplication::processEvents();
        const auto caret = problem.document.GetTextBuffer().PositionToOffset(problem.view->GetCursorPos());
        if (info)
            benchmark::DoNotOptimize(info->FindItemAt(static_cast<int>(caret)));
    }
    if (info)
        info->Release();
}
BENCHMARK(MoveCaretInACheckedText)->Arg(4)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
