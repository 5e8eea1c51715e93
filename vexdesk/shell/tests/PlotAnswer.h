#pragma once

#include <regex>
#include <string>

namespace vexdesk_e2e {

// The numbers of the test hook's "plot" answer.
struct PlotAnswer {
    double xMin = 0;
    double xMax = 0;
    int zoom = -1;
    int levels = -1;
    int left = 0, top = 0, right = 0, bottom = 0;
};

// False when the answer has no X range or no curve area.
inline bool ParsePlot(const std::string& json, PlotAnswer& answer)
{
    std::smatch m;
    if (!std::regex_search(json, m, std::regex(R"("x":\[([^,\]]+),([^\]]+)\],"zoom":(\d+),"levels":(\d+))")))
        return false;
    answer.xMin = std::stod(m[1]);
    answer.xMax = std::stod(m[2]);
    answer.zoom = std::stoi(m[3]);
    answer.levels = std::stoi(m[4]);
    if (!std::regex_search(json, m, std::regex(R"("areas":\[\[(-?\d+),(-?\d+),(-?\d+),(-?\d+)\])")))
        return false;
    answer.left = std::stoi(m[1]);
    answer.top = std::stoi(m[2]);
    answer.right = std::stoi(m[3]);
    answer.bottom = std::stoi(m[4]);
    return true;
}

// Drags a rectangle through the mouse verbs over the middle half of the
// first curve area in X and all but 5 pixels at either end in Y; the plot
// verb's answer after it, zoom -1 when a verb was refused or the answer
// could not be read.
template <class Program>
PlotAnswer DragOverMiddleHalf(Program& program, const PlotAnswer& full)
{
    const int x0 = full.left + (full.right - full.left) / 4;
    const int x1 = full.left + (full.right - full.left) * 3 / 4;
    const auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    const std::string from = at(x0, full.top + 5);
    const std::string to = at(x1, full.bottom - 5);
    PlotAnswer zoomed;
    if (program.Ask("mouse move " + from) == "ok" && program.Ask("mouse press " + from) == "ok" &&
        program.Ask("mouse move " + to) == "ok" && program.Ask("mouse release " + to) == "ok" &&
        !ParsePlot(program.Ask("plot"), zoomed))
        zoomed.zoom = -1;
    return zoomed;
}

}  // namespace vexdesk_e2e
