/*
 * Turns a plot list into one line of text, so that a test can compare titles, variable names and
 * values in a single string comparison. A null list and an empty one stay distinct: "null" against
 * an empty string.
 */
#pragma once

#include <cstdio>
#include <string>

#include "vexdesk/plot/core/Plots.h"

namespace vexdesk::test {

// "title{name=v,v;name=v,v} ..." for the plots, "null" for none; values as
// %g prints them.
inline std::string Describe(const CPlots* plots)
{
    if (!plots)
        return "null";
    std::string text;
    for (const CPlot* plot : *plots) {
        if (!text.empty())
            text += ' ';
        text += plot->title + "{";
        for (std::size_t i = 0; i < plot->variables.size(); ++i) {
            const PlotVariable& variable = *plot->variables[i];
            text += (i ? ";" : "") + variable.name + "=";
            for (std::size_t j = 0; j < variable.values.size(); ++j) {
                // %g gives at most six significant digits, so 32 bytes always hold the number.
                char number[32];
                std::snprintf(number, sizeof number, "%g", variable.values[j]);
                text += (j ? "," : "") + std::string(number);
            }
        }
        text += "}";
    }
    return text;
}

}  // namespace vexdesk::test
