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

}  // namespace vexdesk_e2e
