// A new diagram of a real vexdesk drawn from the libraries the program ships
// in its submodels folder: Place Part lists them, an AC source and a diode
// bound to its submodel file are placed with the mouse, and the drawn
// circuit's AC sweep runs to the response of its filter.

#include "DiagramEndToEnd.h"
#include "utils/tests/ListingRows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace e2e = vexdesk_e2e;
namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kLibraryPause{100};

// The "placePart" object of a state line (it holds no nested object).
std::string PlacePartWindow(const std::string& state)
{
    const std::size_t start = state.find("\"placePart\":{");
    if (start == std::string::npos)
        return {};
    return state.substr(start, state.find('}', start) - start + 1);
}

TEST(ShippedLibrariesEndToEnd, AnAcSourceAndADiodeFromThemAreDrawnAndSwept)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path data = folders.DataFolder();
    fs::create_directories(data);

    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
    std::string diagram = e2e::NewDiagram(program, "ac");
    ASSERT_FALSE(diagram.empty());
    const e2e::DiagramClicks at(program, diagram);

    // Nothing beside the new diagram: the libraries are the program's.
    ASSERT_EQ(program.Ask("cmd 6138"), "ok");
    const struct {
        const char* library;
        const char* first;
        const char* symbols;
    } libraries[] = {
        {"sources", "AC Current Source", "[\"AC Voltage Source\",\"AC Current Source\",\"Step Voltage Source\",\"Pulse Voltage Source\","
                    "\"Sine Voltage Source\"]"},
        {"blocks", "Delay", "[\"Implicit Block\",\"Delay\",\"Sample and Hold\",\"Subtractor\",\"Divider\",\"Scaler\","
                   "\"Operator Differentiator\"]"},
        {"devices", "NPN Transistor", "[\"Diode\",\"NPN Transistor\",\"PNP Transistor\",\"Operational Amplifier\"]"},
    };
    for (const auto& library : libraries) {
        ASSERT_EQ(program.Ask(std::string("place ") + library.library + " " + library.first), "ok")
            << library.library;
        const std::string window = PlacePartWindow(program.Ask("state"));
        EXPECT_TRUE(e2e::Contains(window, std::string("\"symbols\":") + library.symbols)) << window;
    }

    // The AC source between the input and ground, R from the input to the
    // output, C from the output to ground and the diode across C.
    const struct {
        const char* library;
        const char* symbol;
        int x;
        int y;
    } parts[] = {{"sources", "AC Voltage Source", 1000, 1000},
                 {"basic", "Resistor", 1600, 600},
                 {"basic", "Capacitor", 2400, 600},
                 {"devices", "Diode", 2400, 1000},
                 {"basic", "Ground", 1000, 1600}};
    for (const auto& part : parts) {
        ASSERT_EQ(program.Ask(std::string("place ") + part.library + " " + part.symbol), "ok") << part.symbol;
        at(part.x, part.y);
    }
    ASSERT_EQ(program.Ask("cmd 6039"), "ok");
    at.Links({{{1000, 800}, {1000, 600}, {1400, 600}},
              {{1800, 600}, {2200, 600}, {2200, 1000}},
              {{2600, 600}, {2600, 1000}, {2600, 1500}, {1000, 1500}},
              {{1000, 1200}, {1000, 1500}}});
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_TRUE(e2e::Contains(diagram, "\"symbol\":\"Diode\"")) << diagram;
    EXPECT_FALSE(e2e::Contains(diagram, "Cannot find")) << diagram;

    // Synchronize writes the text: the AC source as FE, the diode as its
    // submodel with the anode first.
    ASSERT_EQ(program.Ask("cmd 6042"), "ok");
    e2e::AskUntil([&] { return program.Ask("state"); }, "\"title\":\"Diagram vs. Text Synchronization\"", 50,
                  kLibraryPause);
    ASSERT_EQ(program.Ask("answer 6"), "ok");
    ASSERT_EQ(program.Ask("press 1"), "ok");
    e2e::AskUntil([&] { return program.Ask("state"); }, "{\"title\":\"ac.prb*\",\"kind\":1,\"active\":true}", 50,
                  kLibraryPause);
    ASSERT_EQ(program.Ask("doctext"),
              "\"*: \\r\\n*SYSTEM;\\r\\nFE1 1;\\r\\nR1 1-2;\\r\\nC1 2;\\r\\nD1 > @DIODE 2,0;\\r\\n*END;\\r\\n\"");

    // The values and the sweep typed into the text, which is saved.
    e2e::TypeAt(program, {{"2 5", " = 1 @ 0"},
                          {"3 6", " = 1k"},
                          {"4 4", " = 100n"},
                          {"6 0", "*AC;\\nFREQ 10, 1MEG;\\nPRINT MOD.2, DB.2;\\nRUN;\\n"}});
    ASSERT_EQ(program.Ask("cmd 57603"), "ok");
    e2e::AskUntil([&] { return e2e::ReadText(data / "ac.prb"); }, "FREQ 10", 50, kLibraryPause);

    // Back in the diagram, which takes the values; F5 runs the sweep.
    ASSERT_EQ(program.Ask("answer 6"), "ok");
    std::smatch m;
    const std::string state = program.Ask("state");
    ASSERT_TRUE(std::regex_search(state, m, std::regex("\\{\"title\":\"([^\"]*)\",\"kind\":5,"))) << state;
    ASSERT_EQ(program.Ask("window " + std::string(m[1])), "ok");
    e2e::WaitForDiagram(program, "\"value\":\"100n\"");
    ASSERT_EQ(program.Ask("cmd 6156"), "ok");
    e2e::AskUntil([&] { return program.Ask("state"); }, "{\"title\":\"ac.o\",\"kind\":3,\"active\":true}", 300,
                  kLibraryPause);

    // The first-order low-pass, its capacitance with the diode's 1p beside
    // it: |V.2| = 1 / sqrt(1 + (f/fc)^2); the reverse diode adds no loss.
    const std::string listing = e2e::ReadText(data / "ac.o");
    const double corner = 1 / (2 * M_PI * 1e3 * (100e-9 + 1e-12));
    int checked = 0;
    for (const std::vector<double>& row : ListingRows(listing, 3)) {
        EXPECT_NEAR(row[1], 1 / std::hypot(1.0, row[0] / corner), 1e-6) << row[0];
        ++checked;
    }
    EXPECT_GT(checked, 10) << listing;

    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
}

}  // namespace
