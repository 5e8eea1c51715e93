// Any bytes as a plot window's section of a screen layout ("key=value"
// lines): reading it must leave states that hold together, never crash nor
// stall, and writing them back must work.
#include <cstddef>
#include <cstdint>
#include <string>

#include "vexdesk/plot/core/PlotLayout.h"

namespace {

std::unique_ptr<vexdesk::CPlot> Plot(const std::string& title, int variables)
{
    auto plot = std::make_unique<vexdesk::CPlot>();
    plot->title = title;
    for (int k = 0; k < variables; ++k) {
        auto variable = std::make_unique<vexdesk::PlotVariable>();
        variable->name = "v" + std::to_string(k);
        // Variable k holds 0, k and 2k: v3 is 0, 3, 6, while v0 is 0 throughout, which gives the X
        // variable a range of no width.
        for (int i = 0; i < 3; ++i)
            variable->Append(k * i);
        plot->variables.push_back(std::move(variable));
    }
    return plot;
}

}  // namespace

// Splits the input into keys and values, applies them to fresh states of two plots, checks the
// states and writes them back. A broken rule traps, so the fuzzer keeps the input that caused it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vexdesk::CPlotLayoutSection store;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline ends with the text; start then moves past the size and the
        // loop stops.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const std::size_t equals = line.find('=');
        // The first equals sign splits the line, so "a=b=c" stores "b=c" under "a"; a line without
        // one is dropped.
        if (equals != std::string::npos)
            store.WriteString(line.substr(0, equals), line.substr(equals + 1));
        start = end + 1;
    }
    vexdesk::PlotsPtr plots(new vexdesk::CPlots);
    plots->push_back(Plot("A", 4).release());
    plots->push_back(Plot("B", 2).release());
    std::vector<std::unique_ptr<vexdesk::PlotViewState>> states;
    int active = 0;
    vexdesk::SynchronizeStates(states, *plots, active);
    // Another listing: one plot of three variables.
    const auto load = [](const std::string& path) -> vexdesk::PlotsPtr {
        // An empty path or one starting with x acts as a listing that can't be loaded, so the
        // input can reach both outcomes.
        if (path.empty() || path[0] == 'x')
            return nullptr;
        vexdesk::PlotsPtr other(new vexdesk::CPlots);
        other->push_back(Plot("C", 3).release());
        return other;
    };
    vexdesk::ReadPlotLayout(store, states, active, *plots, "/a.o", load);
    // The checks below apply to the states after this second pass, not to what ReadPlotLayout
    // leaves by itself.
    vexdesk::SynchronizeStates(states, *plots, active);
    if (active < 0 || active >= static_cast<int>(plots->size()))
        __builtin_trap();
    for (const auto& state : states) {
        const int total = state->VariableCount();
        // One zoom level must remain, with an entry for each global variable, imported ones
        // included.
        if (state->zoomLevels.size() != 1 || state->CurrentLevel().size() != static_cast<std::size_t>(total))
            __builtin_trap();
        // The indices are unsigned, so a negative number converted to one would be huge and fail
        // this single comparison.
        for (const unsigned d : state->dependents)
            if (d >= static_cast<unsigned>(total))
                __builtin_trap();
        for (const auto& note : state->notes)
            if (note->curve < 0 || note->curve >= total || note->anchor < 0 || note->anchor > 8)
                __builtin_trap();
        (void)vexdesk::PlotDataText(*state);
    }
    vexdesk::CPlotLayoutSection written;
    vexdesk::WritePlotLayout(written, states, active);
    return 0;
}
