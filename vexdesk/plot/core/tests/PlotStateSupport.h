/*
 * Builds small plots in memory for tests, from given names and values or as straight ramps. Both
 * builders fill variables through Append, so the ranges follow from the values, and the caller
 * owns the returned plot.
 */
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vexdesk/plot/core/Plots.h"

namespace vexdesk::test {

// A plot of named variables with the values given; variable 0 is X.
inline std::unique_ptr<CPlot> MakePlot(const std::string& title,
                                       std::initializer_list<std::pair<std::string, std::vector<double>>> variables)
{
    auto plot = std::make_unique<CPlot>();
    plot->title = title;
    for (const auto& [name, values] : variables) {
        auto variable = std::make_unique<PlotVariable>();
        variable->name = name;
        for (const double value : values)
            variable->Append(value);
        plot->variables.push_back(std::move(variable));
    }
    return plot;
}

// Variables "v0".."v<n-1>", v0 = 0..points-1 and vk = k × v0.
inline std::unique_ptr<CPlot> RampPlot(int n, int points = 11)
{
    auto plot = std::make_unique<CPlot>();
    plot->title = "Ramps";
    for (int k = 0; k < n; ++k) {
        auto variable = std::make_unique<PlotVariable>();
        variable->name = "v" + std::to_string(k);
        // Multiplying by k would leave v0 all zeros, so it takes i itself and equals v1. With the
        // default 11 points, v3 runs from 0 to 30 in steps of 3.
        for (int i = 0; i < points; ++i)
            variable->Append(k == 0 ? i : static_cast<double>(k) * i);
        plot->variables.push_back(std::move(variable));
    }
    return plot;
}

}  // namespace vexdesk::test
