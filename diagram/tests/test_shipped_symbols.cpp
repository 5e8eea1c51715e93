// Every symbol of the shipped libraries, placed alone in a small circuit:
// its statement, written from the drawing, runs in the real solver, and the
// way its marks point (a source's + or arrow, a block's output) is the way
// the element drives its circuit.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CapturedRun.h"
#include "ListingRows.h"
#include "TempFolderTest.h"
#include "diagram/Diagram.h"
#include "diagram/DiagramFile.h"
#include "diagram/DrawingPrimitives.h"
#include "diagram/Library.h"
#include "diagram/Part.h"
#include "language/SolverHost.h"

namespace {

using namespace diagram;
namespace fs = std::filesystem;

const std::string ShippedFolder = std::string(MORVEX_SOURCE_DIR) + "/vexdesk/submodels";

const char* const Dc = "*TR;\nDC;\n";
const char* const Transient = "*TR;\nTR 0 1;\n";
const char* const Sweep = "*AC;\nFREQ = 1k;\n";

// The shipped devices' numbers, as their submodel files default them.
const double Is = 10e-15;
const double Vt = 25.9e-3;
const double Br = 1;

// Ebers-Moll collector current of an NPN (into the collector), or of a PNP
// (out of the collector) with the junction voltages reversed.
double CollectorCurrent(double vbe, double vbc)
{
    return Is * (std::exp(vbe / Vt) - std::exp(vbc / Vt)) - Is / Br * (std::exp(vbc / Vt) - 1);
}

// One run of one symbol. Nodes are given by pin name; "@mark" is the pin the
// symbol's mark points to (its "+" text, the tip of its arrow, else its
// output pin), "@other" every pin not named otherwise.
struct SymbolCase {
    std::string library;
    std::string symbol;
    std::string value;
    std::map<std::string, std::string> nodes;
    std::string around;
    std::string analysis;
    std::string printed;
    double expected;
};

std::vector<SymbolCase> Cases()
{
    const double diode = -Is * (std::exp(0.6 / Vt) - 1);
    return {
        {"basic", "Resistor", "2k", {{"a", "x"}, {"b", "0"}}, "E9 x = 4;", Dc, "I.R1", 2e-3},
        {"basic", "Inductor", "1m", {{"a", "x"}, {"b", "0"}}, "E9 s = 1; R9 s, x = 1k;", Dc, "I.L1", 1e-3},
        {"basic", "Capacitor", "1u", {{"a", "x"}, {"b", "0"}}, "E9 s = 1; R9 s, x = 1k;", Dc, "x", 1},
        {"basic", "Conductance", "2m", {{"a", "x"}, {"b", "0"}}, "E9 x = 1;", Dc, "I.G1", 2e-3},
        {"basic", "Voltage Source", "1", {{"@mark", "x"}, {"@other", "0"}}, "R9 x = 1k;", Dc, "x", 1},
        {"basic", "Current Source", "1m", {{"@mark", "x"}, {"@other", "0"}}, "R9 x = 1k;", Dc, "x", 1},
        {"basic", "Switch", "x > 0.5", {{"a", "x"}, {"b", "y"}}, "E9 x = 1; R9 y = 1k;", Dc, "y", 1},
        {"basic", "Ideal Amplifier", "u - y / 2", {{"@mark", "y"}, {"@other", "0"}}, "E9 u = 3; R9 y = 1k;", Dc,
         "y", 6},
        {"basic", "Voltmeter", "", {{"@mark", "x"}, {"@other", "0"}}, "E9 x = 2;", Dc, "V.VM1", 2},
        {"basic", "Ammeter", "", {{"@mark", "x"}, {"@other", "0"}}, "E9 s = 1; R9 s, x = 1k;", Dc, "I.AM1", 1e-3},
        {"basic", "Sum", "2*\\1", {{"@mark", "y"}, {"@other", "u"}}, "E9 u = 3;", Dc, "y", 6},
        {"basic", "Integrator", "\\1", {{"@mark", "y"}, {"@other", "u"}}, "E9 u = 2;", Transient, "y", 2},
        {"basic", "Differentiator", "\\1", {{"@mark", "y"}, {"@other", "u"}}, "E9 u = 3 * time;", Transient, "y", 3},
        {"basic", "Gain", "2", {{"@mark", "y"}, {"@other", "u"}}, "E9 u = 3;", Dc, "y", 6},
        {"basic", "Adder", "", {{"in1", "u"}, {"in2", "w"}, {"out", "y"}}, "E9 u = 3; E8 w = 2;", Dc, "y", 5},
        {"basic", "Multiplier", "", {{"in1", "u"}, {"in2", "w"}, {"out", "y"}}, "E9 u = 3; E8 w = 2;", Dc, "y", 6},
        {"basic", "Operator Integrator", "", {{"@mark", "y"}, {"@other", "u"}}, "E9 u = 2;", Transient, "y", 2},
        {"sources", "AC Voltage Source", "1 @ 0", {{"@mark", "x"}, {"@other", "0"}}, "R9 x = 1k;", Sweep, "RE.x", 1},
        {"sources", "AC Current Source", "1m @ 0", {{"@mark", "x"}, {"@other", "0"}}, "R9 x = 1k;", Sweep, "RE.x",
         1},
        {"sources", "Step Voltage Source", "V1 = 3", {{"@mark", "x"}, {"@other", "0"}}, "R9 x = 1k;", Dc, "x", 3},
        {"sources", "Pulse Voltage Source", "V1 = 2, V2 = 5", {{"@mark", "x"}, {"@other", "0"}}, "R9 x = 1k;", Dc,
         "x", 2},
        {"sources", "Sine Voltage Source", "VO = 2", {{"@mark", "x"}, {"@other", "0"}}, "R9 x = 1k;", Dc, "x", 2},
        {"blocks", "Implicit Block", "2*\\1 - \\0", {{"@mark", "y"}, {"@other", "u"}}, "E9 u = 3;", Dc, "y", 6},
        {"blocks", "Delay", "\\1 AFTER 0.25 DEFAULT 0", {{"@mark", "y"}, {"@other", "u"}}, "E9 u = time;",
         Transient, "y", 0.75},
        {"blocks", "Sample and Hold", "\\1 PERIOD 0.4 SHIFT 0", {{"@mark", "y"}, {"@other", "u"}},
         "E9 u = time;", Transient, "y", 0.8},
        {"blocks", "Subtractor", "", {{"@mark", "u"}, {"in2", "w"}, {"out", "y"}}, "E9 u = 5; E8 w = 2;", Dc, "y",
         3},
        {"blocks", "Divider", "", {{"in1", "u"}, {"in2", "w"}, {"out", "y"}}, "E9 u = 6; E8 w = 2;", Dc, "y", 3},
        {"blocks", "Scaler", "2", {{"@mark", "y"}, {"@other", "u"}}, "E9 u = 3;", Dc, "y", 6},
        {"blocks", "Operator Differentiator", "", {{"@mark", "y"}, {"@other", "u"}}, "E9 u = 3 * time;", Transient,
         "y", 3},
        {"devices", "Diode", "", {{"a", "x"}, {"k", "0"}}, "E9 x = 0.6;", Dc, "I.E9", diode},
        // Forward active, then saturated: the base-collector junction takes
        // the collector current down.
        {"devices", "NPN Transistor", "", {{"c", "c"}, {"b", "b"}, {"e", "0"}}, "Eb b = 0.65; Ec c = 5;", Dc, "I.Ec",
         -CollectorCurrent(0.65, 0.65 - 5)},
        {"devices", "NPN Transistor", "", {{"c", "c"}, {"b", "b"}, {"e", "0"}}, "Eb b = 0.7; Ec c = 0.05;", Dc,
         "I.Ec", -CollectorCurrent(0.7, 0.65)},
        {"devices", "PNP Transistor", "", {{"e", "e"}, {"b", "b"}, {"c", "c"}}, "Ee e = 5; Eb e, b = 0.65; Ec c = 0;",
         Dc, "I.Ec", CollectorCurrent(0.65, -4.35)},
        {"devices", "PNP Transistor", "", {{"e", "e"}, {"b", "b"}, {"c", "c"}},
         "Ee e = 5; Eb e, b = 0.7; Ec c = 4.95;", Dc, "I.Ec", CollectorCurrent(0.7, 0.65)},
        {"devices", "Operational Amplifier", "", {{"@mark", "s"}, {"inn", "m"}, {"out", "y"}},
         "E9 s = 1; R8 m = 1k; R9 m, y = 9k;", Dc, "y", 10},
    };
}

// The point a symbol's mark points to: the anchor of its "+" text, else the
// tip of its arrow (the middle point of an open three-point line).
bool FindMarkPoint(const CDSymbol& symbol, Point& mark)
{
    for (const auto& primitive : symbol.GetPrimitives())
        if (const auto* text = dynamic_cast<const CDPText*>(primitive.get()); text && text->GetText() == "+") {
            mark = text->GetCenter();
            return true;
        }
    for (const auto& primitive : symbol.GetPrimitives())
        if (const auto* line = dynamic_cast<const CDPPolyline*>(primitive.get());
            line && !line->IsClosed() && line->GetPoints().size() == 3) {
            mark = line->GetPoints()[1];
            return true;
        }
    return false;
}

// The first pin of kind "output", else -1.
int OutputPin(const CDSymbol& symbol)
{
    const std::vector<CDSymbolPin>& pins = symbol.GetPins();
    for (std::size_t i = 0; i < pins.size(); ++i)
        for (const PinAttribute& attribute : pins[i].attributes)
            if (attribute.kind == "output")
                return static_cast<int>(i);
    return -1;
}

// The pin the mark points to; without a mark, the output pin; else -1.
int MarkedPin(const CDSymbol& symbol)
{
    const std::vector<CDSymbolPin>& pins = symbol.GetPins();
    Point mark;
    if (FindMarkPoint(symbol, mark)) {
        int nearest = -1;
        double best = 0;
        for (std::size_t i = 0; i < pins.size(); ++i) {
            const double d = std::hypot(pins[i].connection.x - mark.x, pins[i].connection.y - mark.y);
            if (nearest < 0 || d < best) {
                nearest = static_cast<int>(i);
                best = d;
            }
        }
        return nearest;
    }
    return OutputPin(symbol);
}

std::string NodeOfPin(const SymbolCase& c, const CDSymbol& symbol, int pin)
{
    const std::string& name = symbol.GetPins()[static_cast<std::size_t>(pin)].name;
    if (const auto named = c.nodes.find(name); named != c.nodes.end())
        return named->second;
    if (const auto marked = c.nodes.find("@mark"); marked != c.nodes.end() && pin == MarkedPin(symbol))
        return marked->second;
    const auto other = c.nodes.find("@other");
    return other == c.nodes.end() ? "unconnected" : other->second;
}

class ShippedSymbols : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        for (const auto& entry : fs::directory_iterator(ShippedFolder))
            fs::copy_file(entry.path(), Path(entry.path().filename().string()));
    }
};

TEST_F(ShippedSymbols, EverySymbolDrivesItsCircuitTheWayItsMarksPoint)
{
    const std::vector<SymbolCase> cases = Cases();
    std::set<std::string> tested;
    for (const SymbolCase& c : cases)
        tested.insert(c.library + "/" + c.symbol);

    // The devices bind their pins to the submodels beside the drawing.
    qor_solver::CSolverHost host({});
    CParserHostScope hostScope(&host);
    int run = 0;
    for (const auto& entry : fs::directory_iterator(ShippedFolder)) {
        if (entry.path().extension() != ".lbr")
            continue;
        const std::string library = entry.path().stem().string();
        CDLibrary* loaded = new CDLibrary(library, entry.path().string());
        for (const CDSymbol* symbol : loaded->GetSymbols()) {
            if (symbol->GetType() != "0") {
                EXPECT_TRUE(tested.count(library + "/" + symbol->GetName())) << "no case for " << symbol->GetName();
            }
            // The text writes a block's last pin as its output.
            if (symbol->IsBlockElement() || symbol->IsOperatorBlock()) {
                EXPECT_EQ(OutputPin(*symbol), static_cast<int>(symbol->GetPins().size()) - 1) << symbol->GetName();
            }
        }
        loaded->SafeDelete();
    }

    for (const SymbolCase& c : cases) {
        SCOPED_TRACE(c.library + "/" + c.symbol + ": " + c.around);
        CFileLibrarySymbols libraries;
        CDSymbol* symbol = libraries.FindLibrarySymbol(c.library, c.symbol, dir);
        ASSERT_NE(symbol, nullptr);
        // The part, unturned, and a node label on the end of each pin.
        std::string drawing = "part \"" + c.library + "\" \"" + c.symbol + "\" 0 0 0 \"" + symbol->GetShortcut() +
                              "1\" 1 0 -120 \"\" 1 0 100\n";
        for (int i = 0; i < static_cast<int>(symbol->GetPins().size()); ++i) {
            const Point p = symbol->GetPins()[static_cast<std::size_t>(i)].connection;
            drawing += "label " + std::to_string(p.x) + " " + std::to_string(p.y) + " 0 \"" +
                       NodeOfPin(c, *symbol, i) + "\" 1 0 -160\n";
        }
        symbol->Release();
        const std::string name = "case" + std::to_string(run++);
        CDDiagram diagram;
        diagram.Read(drawing, Path(name + ".dia"), libraries, nullptr);
        ASSERT_EQ(diagram.GetParts().size(), 1u);
        CDPart& part = *diagram.GetParts().begin();
        part.GetValueTag().SetText(c.value);
        diagram.BuildConnectivity();
        for (const DiagramMarker& marker : diagram.GetMarkers())
            ADD_FAILURE() << marker.message;
        const std::string statement = part.WriteModelText(nullptr);
        ASSERT_FALSE(statement.empty());

        const std::string problem = Path(name + ".prb");
        std::ofstream(problem) << "*: " << c.symbol << "\n*SYSTEM;\n"
                               << statement << "\n"
                               << c.around << "\n"
                               << c.analysis << "PRINT " << c.printed << ";\nRUN;\n*END;\n";
        const CapturedRun solved =
            RunCaptured({MORVEX_SOLVER_PROGRAM, problem, "-o", Path(name + ".o"), "-m", dir, "--hidden"},
                        Path(name + ".log"));
        std::ifstream in(Path(name + ".o"));
        const std::string listing(std::istreambuf_iterator<char>(in), {});
        ASSERT_EQ(solved.exitCode, 0) << statement << "\n" << listing;
        // The printed value at the end of the run: a DC row holds it alone,
        // a row over time or frequency after the X column.
        const std::vector<std::vector<double>> rows = ListingRows(listing, c.analysis == Dc ? 1 : 2);
        ASSERT_FALSE(rows.empty()) << listing;
        const double value = rows.back().back();
        EXPECT_NEAR(value, c.expected, 1e-6 * std::fabs(c.expected) + 1e-9) << statement << "\n" << listing;
    }
}

// A placed part's name and value stand beside its border, and the Place Part
// list sizes its preview by it: lines that leave the border run into those
// texts. (A text may mark a pin outside the body.)
TEST_F(ShippedSymbols, EverySymbolIsDrawnInsideItsBorder)
{
    for (const auto& entry : fs::directory_iterator(ShippedFolder)) {
        if (entry.path().extension() != ".lbr")
            continue;
        CDLibrary* loaded = new CDLibrary(entry.path().stem().string(), entry.path().string());
        for (const CDSymbol* symbol : loaded->GetSymbols()) {
            // The border's right and bottom edges belong to it.
            Rect border = symbol->GetBorder();
            ++border.right;
            ++border.bottom;
            for (std::size_t i = 0; i < symbol->GetPrimitives().size(); ++i) {
                const CDDrawingPrimitive& primitive = *symbol->GetPrimitives()[i];
                if (dynamic_cast<const CDPText*>(&primitive))
                    continue;
                EXPECT_TRUE(primitive.IsInsideRect(border))
                    << entry.path().filename().string() << " " << symbol->GetName() << ", primitive " << i;
            }
        }
        loaded->SafeDelete();
    }
}

// A ground writes nothing and names the node at its pin "0".
TEST_F(ShippedSymbols, TheGroundNamesItsNodeZero)
{
    CFileLibrarySymbols libraries;
    CDDiagram diagram;
    diagram.Read("part \"basic\" Ground 0 0 0\n", Path("ground.dia"), libraries, nullptr);
    ASSERT_EQ(diagram.GetParts().size(), 1u);
    diagram.BuildConnectivity();
    const CDPart& ground = *diagram.GetParts().begin();
    EXPECT_FALSE(ground.HasType());
    ASSERT_NE(ground.GetPins().at(0).GetNode(), nullptr);
    EXPECT_EQ(ground.GetPins()[0].GetNode()->GetName(), "0");
}

}  // namespace
