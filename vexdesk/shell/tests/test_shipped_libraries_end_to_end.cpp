// New diagrams of a real vexdesk drawn from the libraries the program ships
// in its submodels folder alone: Place Part lists them; an AC source and a
// diode bound to its submodel file, placed with the mouse, make a filter
// whose sweep has its response; a common-emitter amplifier of the NPN
// transistor, an AC source and a step source has the operating point, the
// gain and the step response of its hand figures.

#include "DiagramEndToEnd.h"
#include "utils/tests/ListingRows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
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

// Synchronize of a new diagram's window, preset to write the text: the
// text window of <name>.prb comes up with the statements.
void SynchronizeIntoNewText(e2e::CChild& program, const std::string& name)
{
    ASSERT_EQ(program.Ask("cmd 6042"), "ok");
    e2e::AskUntil([&] { return program.Ask("state"); }, "\"title\":\"Diagram vs. Text Synchronization\"", 50,
                  kLibraryPause);
    ASSERT_EQ(program.Ask("answer 6"), "ok");
    ASSERT_EQ(program.Ask("press 1"), "ok");
    e2e::AskUntil([&] { return program.Ask("state"); },
                  "{\"title\":\"" + name + ".prb*\",\"kind\":1,\"active\":true}", 50, kLibraryPause);
}

// The text saved with what was typed into it, the diagram window again,
// which takes the values (the value given shows it has), and F5 there: the
// listing <name>.o comes up.
void SaveAndRunFromTheDiagram(e2e::CChild& program, const fs::path& data, const std::string& name,
                              const std::string& saved, const std::string& value)
{
    ASSERT_EQ(program.Ask("cmd 57603"), "ok");
    e2e::AskUntil([&] { return e2e::ReadText(data / (name + ".prb")); }, saved, 50, kLibraryPause);
    ASSERT_EQ(program.Ask("answer 6"), "ok");
    std::smatch m;
    const std::string state = program.Ask("state");
    ASSERT_TRUE(std::regex_search(state, m, std::regex("\\{\"title\":\"([^\"]*)\",\"kind\":5,"))) << state;
    ASSERT_EQ(program.Ask("window " + std::string(m[1])), "ok");
    e2e::WaitForDiagram(program, "\"value\":\"" + value + "\"");
    ASSERT_EQ(program.Ask("cmd 6156"), "ok");
    e2e::AskUntil([&] { return program.Ask("state"); },
                  "{\"title\":\"" + name + ".o\",\"kind\":3,\"active\":true}", 300, kLibraryPause);
}

// A real vexdesk on isolated folders with a new diagram of the test's name
// in the data folder, where nothing else lies: the libraries it draws from
// are the program's. The Place Part window is shown.
class ShippedLibrariesEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::HaveVirtualDisplay())
            GTEST_SKIP() << e2e::kNoVirtualDisplay;
        data = folders.DataFolder();
        fs::create_directories(data);
        ASSERT_TRUE(e2e::StartVexdesk(program));
        ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        ASSERT_EQ(program.Ask("answer 7"), "ok");
        ASSERT_EQ(program.Ask("close"), "ok");
        EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
    }
    void NewDiagram(const std::string& name)
    {
        ASSERT_FALSE(e2e::NewDiagram(program, name).empty());
        ASSERT_EQ(program.Ask("cmd 6138"), "ok");
    }

    e2e::CIsolatedFolders folders;
    fs::path data;
    e2e::CChild program;
    const e2e::DiagramClicks at{program};
};

TEST_F(ShippedLibrariesEndToEnd, AnAcSourceAndADiodeFromThemAreDrawnAndSwept)
{
    NewDiagram("ac");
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
    const std::string diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_TRUE(e2e::Contains(diagram, "\"symbol\":\"Diode\"")) << diagram;
    EXPECT_FALSE(e2e::Contains(diagram, "Cannot find")) << diagram;

    // Synchronize writes the text: the AC source as FE, the diode as its
    // submodel with the anode first.
    SynchronizeIntoNewText(program, "ac");
    ASSERT_EQ(program.Ask("doctext"),
              "\"*: \\r\\n*SYSTEM;\\r\\nFE1 1;\\r\\nR1 1-2;\\r\\nC1 2;\\r\\nD1 > @DIODE 2,0;\\r\\n*END;\\r\\n\"");

    // The values and the sweep typed into the text, which is saved.
    e2e::TypeAt(program, {{"2 5", " = 1 @ 0"},
                          {"3 6", " = 1k"},
                          {"4 4", " = 100n"},
                          {"6 0", "*AC;\\nFREQ 10, 1MEG;\\nPRINT MOD.2, DB.2;\\nRUN;\\n"}});
    SaveAndRunFromTheDiagram(program, data, "ac", "FREQ 10", "100n");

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
}

// The lines of a "doctext" answer: a JSON string of CR LF lines.
std::vector<std::string> DocLines(const std::string& answer)
{
    std::vector<std::string> lines;
    const std::string text = answer.size() >= 2 ? answer.substr(1, answer.size() - 2) : std::string();
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\\r\\n", start)) != std::string::npos; start = end + 4)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST_F(ShippedLibrariesEndToEnd, ACommonEmitterStageDrawnFromPlacePartHasItsHandFigures)
{
    NewDiagram("ce");
    // Each part chosen in Place Part, turned upright by R where it stands
    // vertical, and placed by a click.
    const struct {
        const char* library;
        const char* symbol;
        int x;
        int y;
        bool upright;
    } parts[] = {
        {"basic", "Voltage Source", -600, 1000, false},      // E1, supply
        {"basic", "Resistor", 1000, 1000, true},             // R1, upper divider
        {"basic", "Resistor", 1000, 2000, true},             // R2, lower divider
        {"devices", "NPN Transistor", 1800, 1500, false},    // Q1
        {"basic", "Resistor", 1900, 800, true},              // R3, collector
        {"basic", "Resistor", 1900, 2200, true},             // R4, emitter
        {"basic", "Capacitor", 2400, 2200, true},            // C1, emitter bypass
        {"basic", "Capacitor", 2600, 1100, false},           // C2, output coupling
        {"basic", "Resistor", 3200, 1500, true},             // R5, load
        {"basic", "Capacitor", 600, 1500, false},            // C3, input coupling
        {"sources", "AC Voltage Source", 400, 2000, false},  // FE1
        {"sources", "Step Voltage Source", 400, 2800, false},  // Step1
        {"basic", "Ground", -600, 1600, false},
        {"basic", "Ground", 1000, 2600, false},
        {"basic", "Ground", 1900, 2600, false},
        {"basic", "Ground", 2400, 2600, false},
        {"basic", "Ground", 3200, 2600, false},
        {"basic", "Ground", 400, 3200, false},
    };
    for (const auto& part : parts) {
        ASSERT_EQ(program.Ask(std::string("place ") + part.library + " " + part.symbol), "ok") << part.symbol;
        if (part.upright) {
            ASSERT_EQ(program.Ask("syskey R"), "ok");
        }
        at(part.x, part.y);
    }
    ASSERT_EQ(program.Ask("cmd 6039"), "ok");
    at.Links({{{-600, 800}, {-600, 0}, {1000, 0}, {1900, 0}, {1900, 600}},
              {{1000, 800}, {1000, 0}},
              {{1000, 1200}, {1000, 1500}, {1000, 1800}},
              {{1000, 1500}, {1600, 1500}},
              {{800, 1500}, {1000, 1500}},
              {{400, 1500}, {400, 1800}},
              {{400, 2200}, {400, 2600}},
              {{400, 3000}, {400, 3100}},
              {{-600, 1200}, {-600, 1500}},
              {{1000, 2200}, {1000, 2500}},
              {{1900, 1000}, {1900, 1100}, {1900, 1300}},
              {{1900, 1100}, {2400, 1100}},
              {{2800, 1100}, {3200, 1100}, {3200, 1300}},
              {{3200, 1700}, {3200, 2500}},
              {{1900, 1700}, {1900, 1800}, {1900, 2000}},
              {{1900, 1800}, {2400, 1800}, {2400, 2000}},
              {{1900, 2400}, {1900, 2500}},
              {{2400, 2400}, {2400, 2500}}});

    // Synchronize writes the statements; the nodes are numbered.
    SynchronizeIntoNewText(program, "ce");
    const std::vector<std::string> lines = DocLines(program.Ask("doctext"));
    const char* const names[] = {"E1", "R1", "R2", "Q1", "R3", "R4", "C1", "C2", "R5", "C3", "FE1", "Step1"};
    ASSERT_EQ(lines.size(), std::size(names) + 3) << program.Ask("doctext");
    std::map<std::string, std::size_t> lineOf;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        ASSERT_EQ(lines[i + 2].rfind(std::string(names[i]) + " ", 0), 0u) << lines[i + 2];
        lineOf[names[i]] = i + 2;
    }
    // The transistor's nodes, collector, base and emitter, and the load's.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[lineOf["Q1"]], m, std::regex("Q1 > @QNPN (\\w+),(\\w+),(\\w+);")))
        << lines[lineOf["Q1"]];
    const std::string collector = "V." + std::string(m[1]);
    const std::string base = "V." + std::string(m[2]);
    const std::string emitter = "V." + std::string(m[3]);
    ASSERT_TRUE(std::regex_match(lines[lineOf["R5"]], m, std::regex("R5 (\\w+);"))) << lines[lineOf["R5"]];
    // The load's node: MOD. takes it in the sweep, V. over time (a number alone
    // is no node).
    const std::string out = m[1];

    // The values, each at the end of its statement; then the analyses: the
    // operating point from starting values near it, the sweep about it, and
    // a 1 mV step at 1 ms.
    std::vector<std::pair<std::string, std::string>> typed;
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"E1", " = 12"}, {"R1", " = 56k"}, {"R2", " = 12k"}, {"R3", " = 4.7k"}, {"R4", " = 1k"},
             {"C1", " = 100u"}, {"C2", " = 10u"}, {"R5", " = 10k"}, {"C3", " = 10u"}, {"FE1", " = 1 @ 0"},
             {"Step1", " / V1 = 1m, T0 = 1m"}}) {
        const std::size_t line = lineOf[name];
        typed.emplace_back(std::to_string(line) + " " + std::to_string(lines[line].size() - 1), value);
    }
    typed.emplace_back(std::to_string(lines.size() - 1) + " 0",
                       "*TR;\\nINIT " + base + " = 2.1, " + emitter + " = 1.4, " + collector +
                           " = 5.5;\\nDC;\\nPRINT " + collector + ";\\nRUN;\\n*AC;\\nFREQ = 1k;\\nPRINT MOD." + out +
                           ";\\nRUN;\\n*TR;\\nTR 0 2m;\\nPRINT (200) V." + out + ";\\nRUN;\\n");
    e2e::TypeAt(program, typed);
    SaveAndRunFromTheDiagram(program, data, "ce", "TR 0 2m", "4.7k");
    const std::string listing = e2e::ReadText(data / "ce.o");
    ASSERT_TRUE(e2e::Contains(listing, "Number of errors: 0")) << listing;

    // By hand: the 56k/12k divider from 12 V as its Thevenin source, the
    // forward gain 100 of the device's defaults and the junction voltage of
    // its law, 1k in the emitter and 4.7k in the collector; the gain in the
    // sweep is gm (Rc || RL), the step's answer that gain times 1 mV, bent
    // by the exponential by up to 2 %.
    const double thevenin = 12.0 * 12e3 / 68e3;
    const double source = 56e3 * 12e3 / 68e3;
    double current = 1e-3;
    for (int i = 0; i < 50; ++i) {
        const double junction = 25.9e-3 * std::log(current / 10e-15);
        current = 100 * (thevenin - junction) / (source + 101 * 1e3);
    }
    const double gain = current / 25.9e-3 * (4.7e3 * 10e3 / 14.7e3);

    const std::vector<std::vector<double>> point = ListingRows(listing, 1);
    ASSERT_EQ(point.size(), 1u) << listing;
    EXPECT_NEAR(point[0][0], 12 - 4.7e3 * current, 0.01 * (12 - 4.7e3 * current)) << listing;
    const std::vector<std::vector<double>> rows = ListingRows(listing, 2);
    ASSERT_GT(rows.size(), 100u) << listing;
    EXPECT_NEAR(rows[0][0], 1e3, 1e-6) << listing;
    EXPECT_NEAR(rows[0][1], gain, 0.01 * gain) << listing;
    double before = 0;
    double after = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (rows[i][0] < 1e-3)
            before = rows[i][1];
        else if (after == 0)
            after = rows[i][1];
    }
    EXPECT_NEAR(before - after, gain * 1e-3, 0.03 * gain * 1e-3) << listing;
}

}  // namespace
