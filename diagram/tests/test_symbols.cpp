/*
 * Checks the symbols of a library by themselves: how the type string sorts a symbol into classes,
 * what Validate does to its pins, its geometry, the copy made for an editor and the drawing.
 * Symbols are either built by hand with MakeSymbol or read from a short library text through
 * CDLibrary. Those built by hand or copied belong to the test and are given up with SafeDelete,
 * while those read belong to the CDLibrary. The drawing tests send a symbol to a recording device
 * and compare the calls it received, with a palette and a style table whose values reveal which
 * entry was used.
 */
#include "diagram/Library.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/gdc/RecordingGDC.h"

namespace {

using namespace diagram;

// The caller owns the result and ends its life with SafeDelete. Pins are named p0, p1 and so on,
// and their positions are left as they are by default.
CDSymbol* MakeSymbol(const std::string& type, int pins)
{
    auto* symbol = new CDSymbol("lib");
    symbol->SetName("s");
    symbol->SetType(type);
    for (int i = 0; i < pins; ++i)
        symbol->GetPins().emplace_back().name = "p" + std::to_string(i);
    return symbol;
}

TEST(Symbols, TypeClasses)
{
    // One row for each way of reading a type string. "0" means no type and yet no submodel, while
    // the empty string is a submodel without a type. One leading @ is taken off the submodel's
    // name, so "@@Motor" gives "@Motor"; an @ further inside, as in "Mo@tor", stays.
    const struct {
        const char* type;
        bool basic, block, op, method, hasType, submodel, hasValue;
        const char* submodelName;
    } cases[] = {
        {"R", true, false, false, false, true, false, true, "R"},
        {"fj", true, false, false, false, true, false, true, "fj"},
        {"BH", false, true, false, false, true, false, true, "BH"},
        {"su", false, false, true, false, true, false, false, "su"},
        {"SC", false, false, true, false, true, false, true, "SC"},
        {"thr_met", false, false, false, true, true, false, false, "thr_met"},
        {"0", false, false, false, false, false, false, false, "0"},
        {"", false, false, false, false, false, true, false, ""},
        {"@Motor", false, false, false, false, true, true, true, "Motor"},
        {"@@Motor", false, false, false, false, true, true, true, "@Motor"},
        {"Mo@tor", false, false, false, false, true, true, true, "Mo@tor"},
    };
    // The type is streamed into each check because a failure would otherwise not tell which row it
    // came from.
    for (const auto& c : cases) {
        CDSymbol* symbol = MakeSymbol(c.type, 0);
        EXPECT_EQ(symbol->IsBasicElement(), c.basic) << c.type;
        EXPECT_EQ(symbol->IsBlockElement(), c.block) << c.type;
        EXPECT_EQ(symbol->IsOperatorBlock(), c.op) << c.type;
        EXPECT_EQ(symbol->IsMethodElement(), c.method) << c.type;
        EXPECT_EQ(symbol->HasType(), c.hasType) << c.type;
        EXPECT_EQ(symbol->IsSubmodel(), c.submodel) << c.type;
        EXPECT_EQ(symbol->HasValue(), c.hasValue) << c.type;
        EXPECT_EQ(symbol->GetSubmodelName(), c.submodelName) << c.type;
        symbol->SafeDelete();
    }
}

TEST(Symbols, OperatorBlocksCheckTheirPinCount)
{
    // Case matters in the type: "I" wants two pins exactly, one in and one out, but "i" wants
    // three or more. The row for "R" shows that a symbol which is no operator gets no message,
    // even with no pins.
    const struct {
        const char* type;
        int pins;
        const char* message;
    } cases[] = {
        {"su", 2, "Two or more inputs and one output required"},
        {"su", 3, ""},
        {"I", 3, "One input and one output required"},
        {"I", 2, ""},
        {"SC", 1, "One input and one output required"},
        {"i", 2, "Two or more inputs and one output required"},
        {"i", 3, ""},
        {"R", 0, ""},
    };
    for (const auto& c : cases) {
        CDSymbol* symbol = MakeSymbol(c.type, c.pins);
        symbol->Validate();
        EXPECT_EQ(symbol->GetValidationMessage(), c.message) << c.type << " " << c.pins;
        // A wrong pin count leaves a message but does not make the symbol invalid, so this holds
        // for the rows with and without one.
        EXPECT_TRUE(symbol->IsValid());
        symbol->SafeDelete();
    }
}

TEST(Symbols, PinsSortByNameKeepingFileOrderAmongEqualNames)
{
    CDSymbol* symbol = MakeSymbol("R", 0);
    for (const char* name : {"b", "A", "a", "B", "c", "a"})
        symbol->GetPins().emplace_back().name = name;
    // The place in the original order is stored in start.x, which sorting carries along, so that
    // equal names can be told apart afterwards.
    for (std::size_t i = 0; i < symbol->GetPins().size(); ++i)
        symbol->GetPins()[i].start.x = static_cast<int>(i);
    symbol->Validate();
    std::string order;
    for (const CDSymbolPin& pin : symbol->GetPins())
        order += pin.name + std::to_string(pin.start.x) + " ";
    // Names compare without regard to case and the sort is stable: A, a and a came in at places 1,
    // 2 and 5 and stay in that order, then b and B from 0 and 3. An unstable sort could swap them.
    EXPECT_EQ(order, "A1 a2 a5 b0 B3 c4 ");
    symbol->SafeDelete();
}

TEST(Symbols, BoundingRectFollowsThePins)
{
    CDSymbol* symbol = MakeSymbol("R", 0);
    symbol->SetBorder({0, 0, 200, 100});
    symbol->GetPins().emplace_back().connection = {200, 50};  // on the right edge
    // A pin lying on the border does not count as being on a side beyond it.
    EXPECT_EQ(symbol->GetPinSides(), 0);
    EXPECT_EQ(symbol->GetBoundingRect(false), (Rect{0, 0, 200, 100}));
    // With the argument true the pin on the right edge gets room, and the right side moves from
    // 200 to 300.
    EXPECT_EQ(symbol->GetBoundingRect(true), (Rect{0, 0, 300, 100}));
    symbol->GetPins().emplace_back().connection = {-100, 150};
    // The second pin lies beyond the left and the bottom value of the border, and the two bits are
    // combined in one number, 9.
    EXPECT_EQ(symbol->GetPinSides(), 1 | 8);
    // The left side follows the pin to -100. The bottom goes to 200, although the pin is at 150.
    EXPECT_EQ(symbol->GetBoundingRect(false), (Rect{-100, 0, 200, 200}));

    CDSymbolPin pin;
    pin.connection = {0, 0};
    pin.start = {150, 0};
    // Lengths count whole hundreds and drop the rest: 150 gives 1 and 250 gives 2.
    EXPECT_EQ(pin.GetLength(), 1);
    pin.start = {0, 250};
    EXPECT_EQ(pin.GetLength(), 2);
    // Measured to the line of the pin, not to its ends: the pin runs from (0, 0) to (0, 250), so
    // the point (10, 100) is 10 away, while the nearer end is about 100 away.
    EXPECT_EQ(pin.DistanceTo({10, 100}), 10);
    symbol->SafeDelete();
}

TEST(Symbols, EditorCopyCarriesSelectionAndPin)
{
    CDLibrary library;
    library.ReadSymbols(std::string_view("symbol S\ndimension \"V\"\npin 0 0 1 1 a\npin 0 0 1 1 b\nrect 0 0 5 5\n"
                                         "circle 1 1 1\n\n"));
    const CDSymbol& source = *library.GetSymbols()[0];
    std::set<CDDrawingPrimitive*> outSelected;
    CDSymbolPin* outPin = nullptr;
    // The selection and the pin are given as pointers into the source. The copy has its own
    // objects, so the constructor hands back their counterparts, here the circle and pin "b".
    CDSymbol* copy = new CDSymbol(source, {source.GetPrimitives()[1].get()}, outSelected, &source.GetPins()[1], outPin);
    ASSERT_EQ(outSelected.size(), 1u);
    // Compared by address: a pointer still leading into the source would let an editor change the
    // wrong symbol.
    EXPECT_EQ(*outSelected.begin(), copy->GetPrimitives()[1].get());
    ASSERT_NE(outPin, nullptr);
    EXPECT_EQ(outPin->name, "b");
    EXPECT_EQ(copy->GetDimension(), "V");  // written back by the library editor
    EXPECT_EQ(copy->GetRefCount(), 0);
    std::ostringstream a, b;
    source.Write(a);
    copy->Write(b);
    // Both written texts must agree, which covers whatever Write puts out without naming it here.
    EXPECT_EQ(a.str(), b.str());
    copy->SafeDelete();
}

// Palette colour i is i + 1, table entry k colour k and width step k % 4.
class Drawing : public ::testing::Test {
protected:
    Drawing()
    {
        for (int i = 0; i < 16; ++i)
            palette[i] = static_cast<gdc::ColorRef>(i + 1);
        // The colour index sits in the low bits and the width step from bit 8 up. For k = 5 this
        // is 5 | (1 << 8) = 261: palette[5], which is colour 6, and width step 1.
        for (int k = 0; k < gdc::DiagramElementCount; ++k)
            table[k] = k | ((k % 4) << 8);
    }
    gdc::ColorRef palette[16];
    int table[gdc::DiagramElementCount];
    // Members are initialized in the order of their declaration, so the mapper stands after the
    // arrays it is given and before the context that takes its address. The arrays get their
    // values later, in the constructor's body.
    CDContext::CDTableVisualMapper mapper{table, palette};
    CDContext context{1, 0, 0, &mapper};
    gdc::CRecordingGDC g;
};

TEST_F(Drawing, OneSymbolAtFourOrientationsMirroredAndNot)
{
    CDLibrary library;
    library.ReadSymbols(std::string_view(
        "symbol S\npin -100 0 0 0 a\nline 0 0 100 50\narc 0 0 50 30 60\ntext 50 0 0 0 ab\n"));
    const CDSymbol& symbol = *library.GetSymbols()[0];
    // Mirroring turns x to -x first, then each orientation step turns (x, y) to (-y, x). The
    // line's end (100, 50) becomes (-50, 100) at orientation 1, so 950 2100 from the origin 1000
    // 2000; mirrored it becomes (-50, -100), so 950 1900. The arc starts at 30 and loses 90 with
    // each step; mirrored it starts at 180 - 30 - 60 = 90. The text's shift of 5 is turned but not
    // mirrored. The pin comes last although the library text names it first.
    const struct {
        int orientation;
        bool mirrored;
        std::vector<std::string> trace;
    } cases[] = {
        {0, false, {"MoveTo 1000 2000", "LineTo 1100 2050", "DrawArc 950 1950 1051 2051 30 60 -1 -1",
                    "TextOutRotated 1045 1995 0 \"ab\"", "MoveTo 900 2000", "LineTo 1000 2000"}},
        {1, false, {"MoveTo 1000 2000", "LineTo 950 2100", "DrawArc 950 1950 1051 2051 -60 60 -1 -1",
                    "TextOutRotated 1005 2045 1 \"ab\"", "MoveTo 1000 1900", "LineTo 1000 2000"}},
        {2, false, {"MoveTo 1000 2000", "LineTo 900 1950", "DrawArc 950 1950 1051 2051 -150 60 -1 -1",
                    "TextOutRotated 955 2005 2 \"ab\"", "MoveTo 1100 2000", "LineTo 1000 2000"}},
        {3, false, {"MoveTo 1000 2000", "LineTo 1050 1900", "DrawArc 950 1950 1051 2051 -240 60 -1 -1",
                    "TextOutRotated 995 1955 3 \"ab\"", "MoveTo 1000 2100", "LineTo 1000 2000"}},
        {0, true, {"MoveTo 1000 2000", "LineTo 900 2050", "DrawArc 950 1950 1051 2051 90 60 -1 -1",
                   "TextOutRotated 945 1995 0 \"ab\"", "MoveTo 1100 2000", "LineTo 1000 2000"}},
        {1, true, {"MoveTo 1000 2000", "LineTo 950 1900", "DrawArc 950 1950 1051 2051 0 60 -1 -1",
                   "TextOutRotated 1005 1945 1 \"ab\"", "MoveTo 1000 2100", "LineTo 1000 2000"}},
        {2, true, {"MoveTo 1000 2000", "LineTo 1100 1950", "DrawArc 950 1950 1051 2051 -90 60 -1 -1",
                   "TextOutRotated 1055 2005 2 \"ab\"", "MoveTo 900 2000", "LineTo 1000 2000"}},
        {3, true, {"MoveTo 1000 2000", "LineTo 1050 2100", "DrawArc 950 1950 1051 2051 -180 60 -1 -1",
                   "TextOutRotated 995 2055 3 \"ab\"", "MoveTo 1000 1900", "LineTo 1000 2000"}},
    };
    for (const auto& c : cases) {
        // Without this the trace would also hold the calls of the rows before.
        g.Clear();
        symbol.Draw(g, context, {1000, 2000}, c.orientation, c.mirrored, false);
        EXPECT_EQ(g.DrawTrace(), c.trace) << c.orientation << (c.mirrored ? " mirrored" : "");
    }
}

TEST_F(Drawing, StylesOfBodyAndPins)
{
    CDLibrary library;
    library.ReadSymbols(std::string_view("symbol S\npin 0 0 10 0 single\npin 0 10 10 10 bus a=generic b=output\n"
                                         "rect 0 0 10 10\n"));
    const CDSymbol& symbol = *library.GetSymbols()[0];
    // An unusual colour is set first, so the check at the end can tell a restored colour from a
    // default one.
    const gdc::ColorRef textBefore = g.SetTextColor(77);
    const gdc::Pen penBefore = g.GetCurrentPen();
    (void)textBefore;
    // The colour and width of each line drawn: body, then the pins.
    auto styles = [&] {
        std::vector<std::pair<gdc::ColorRef, int>> lines;
        for (const gdc::RecordedOp& op : g.OpsNamed("LineTo"))
            lines.emplace_back(op.pen.color, op.pen.width);
        return lines;
    };
    // The same k % 4 as in the fixture's table, turned into the width that the device uses for
    // that step.
    const int submodelWidth = g.GetPenWidth(gdc::DiagramSubmodel % 4);
    const int pinWidth = g.GetPenWidth(gdc::DiagramPin % 4);
    const int busWidth = g.GetPenWidth(gdc::DiagramMultilinkPin % 4);
    const int selectedWidth = g.GetPenWidth(gdc::DiagramSelected % 4);
    g.Clear();
    symbol.Draw(g, context, {0, 0}, 0, false, false);
    using Style = std::pair<gdc::ColorRef, int>;
    // The + 1 follows from the palette, in which colour i has the value i + 1.
    const Style body{gdc::DiagramSubmodel + 1, submodelWidth};
    // Pins sorted: "bus" before "single".
    EXPECT_EQ(styles(), (std::vector<Style>{body, body, body, body, {gdc::DiagramMultilinkPin + 1, busWidth},
                                            {gdc::DiagramPin + 1, pinWidth}}));
    // The pins have names, but drawing the symbol must not write them.
    EXPECT_EQ(g.OpsNamed("TextOutRotated").size(), 0u);
    g.Clear();
    symbol.Draw(g, context, {0, 0}, 0, false, true);
    const Style selected{gdc::DiagramSelected + 1, selectedWidth};
    // The rectangle gives four lines and the pins two, and selection overrides the separate styles
    // of all six.
    EXPECT_EQ(styles(), std::vector<Style>(6, selected));
    // The device's pen and text colour are given back.
    EXPECT_EQ(g.GetCurrentPen(), penBefore);
    // SetTextColor returns the colour that was set before, which makes this call a way to read it.
    EXPECT_EQ(g.SetTextColor(0), 77u);
}

}  // namespace
