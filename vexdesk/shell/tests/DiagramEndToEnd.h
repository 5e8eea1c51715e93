#pragma once

// The "diagram" state field of a vexdesk under test and clicks in the
// diagram window, for the diagram windows' end-to-end tests.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace vexdesk_e2e {

constexpr std::chrono::milliseconds kDiagramPause{50};

// The "diagram" object of a state line, braces balanced; empty without one.
inline std::string DiagramField(const std::string& state)
{
    const std::string key = "\"diagram\":{";
    const std::size_t start = state.find(key);
    if (start == std::string::npos)
        return {};
    int depth = 0;
    for (std::size_t i = start + key.size() - 1; i < state.size(); ++i) {
        if (state[i] == '{')
            ++depth;
        else if (state[i] == '}' && --depth == 0)
            return state.substr(start + key.size() - 1, i - start - key.size() + 2);
    }
    return {};
}

inline int DiagramInt(const std::string& diagram, const std::string& name)
{
    std::smatch m;
    return std::regex_search(diagram, m, std::regex("\"" + name + "\":(-?\\d+)")) ? std::stoi(m[1]) : -999;
}

// The number of segments in the list of the name ("links", ...).
inline int SegmentCount(const std::string& diagram, const std::string& name)
{
    std::smatch m;
    if (!std::regex_search(diagram, m, std::regex("\"" + name + "\":\\[((\\[[-0-9,]*\\],?)*)\\]")))
        return -1;
    const std::string list = m[1];
    return static_cast<int>(std::count(list.begin(), list.end(), '['));
}

inline std::string WaitForDiagram(CChild& program, const std::string& part)
{
    return DiagramField(AskUntil([&] { return program.Ask("state"); }, part, 600, kDiagramPause));
}

inline void Click(CChild& program, int x, int y, const std::string& modifiers = {})
{
    const std::string at = std::to_string(x) + " " + std::to_string(y) + modifiers;
    ASSERT_EQ(program.Ask("mouse press " + at), "ok");
    ASSERT_EQ(program.Ask("mouse release " + at), "ok");
}

// File > New > Diagram of the name in the default folder; the diagram
// field of the new window.
inline std::string NewDiagram(CChild& program, const std::string& name)
{
    if (program.Ask("cmd 57600") != "ok")
        return {};
    AskUntil([&] { return program.Ask("state"); }, "\"title\":\"New File\"", 50, std::chrono::milliseconds(100));
    if (program.Ask("select 1061 2") != "ok" || program.Ask("set 1117 " + name) != "ok" ||
        program.Ask("press 1") != "ok")
        return {};
    return WaitForDiagram(program, "\"diagram\":{");
}

// Clicks at diagram points in the active diagram window at zoom 0, where a
// pixel is 10 units; the view's scroll position is asked before each click,
// as the view scrolls to take in what is placed left of or above it.
class DiagramClicks {
public:
    explicit DiagramClicks(CChild& program) : m_program(program) {}
    void operator()(int x, int y, const std::string& modifiers = {}) const
    {
        const std::string now = DiagramField(m_program.Ask("state"));
        Click(m_program, x / 10 - DiagramInt(now, "scrollX"), y / 10 - DiagramInt(now, "scrollY"), modifiers);
    }

    // Each chain drawn with the link tool, ended by two right clicks.
    void Links(const std::vector<std::vector<std::pair<int, int>>>& chains) const
    {
        for (const auto& chain : chains) {
            ASSERT_EQ(m_program.Ask("cmd 6130"), "ok");
            m_program.Ask("state");
            for (const auto& [x, y] : chain)
                (*this)(x, y);
            (*this)(chain.back().first, chain.back().second, " right");
            (*this)(chain.back().first, chain.back().second, " right");
        }
    }

private:
    CChild& m_program;
};

// Texts typed into the active text window, each at its caret ("line column").
inline void TypeAt(CChild& program, const std::vector<std::pair<std::string, std::string>>& texts)
{
    for (const auto& [caret, text] : texts) {
        ASSERT_NE(program.Ask("caret " + caret).rfind("error", 0), 0u) << caret;
        ASSERT_EQ(program.Ask("type " + text), "ok") << text;
    }
}

// A copy of the RC low-pass diagram as rc.dia with its library, in a new
// folder of the name; returns the folder.
inline std::filesystem::path CopyRcDiagram(const CIsolatedFolders& folders, const std::string& name)
{
    const std::filesystem::path work = folders.Folder(name);
    const std::string fixture = std::string(MORVEX_SOURCE_DIR) + "/diagram/tests/data/rc_lowpass/";
    std::filesystem::copy_file(fixture + "rc_lowpass.dia", work / "rc.dia");
    std::filesystem::copy_file(fixture + "rc.lbr", work / "rc.lbr");
    return work;
}

}  // namespace vexdesk_e2e
