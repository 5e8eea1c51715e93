// The word a part dropped into a drawing (placed, or copied with a Ctrl
// drag) gets when it lies on another part's place or across a link.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "GeneratorTestSupport.h"
#include "diagram/Library.h"
#include "vexdesk/diagram/core/DroppedParts.h"

namespace {

using namespace generator_test;

// R9 at (0, 0): its body spans -100..100 by -50..50, its pins end at -200
// and 200 on the line y = 0.
TEST(DroppedParts, APartOnAnotherOrAcrossALinkIsTold)
{
    const std::string across =
        "R9 was dropped across a link: the link runs through its body, and its pins on the link are joined to it. "
        "Move it off, or undo the copy.";
    struct Case {
        const char* what;
        const char* there;
        std::string warning;
    };
    const Case cases[] = {
        {"a rail through both pins", "connector -500 0 500 0\n", across},
        {"a link across the body", "connector 0 -500 0 500\n", across},
        {"a slanted link through the body", "connector -300 -300 300 300\n", across},
        {"a link ending at a pin", "connector -500 0 -200 0\n", ""},
        {"a link along the body's edge", "connector -500 50 500 50\n", ""},
        {"a link ending on the body's edge", "connector 0 -500 0 -50\n", ""},
        {"another part's place",
         "part \"gen\" Capacitor 100 0 0 \"C1\" 1 0 -120 \"1u\" 1 0 100\nconnector -500 0 500 0\n",
         "R9 was dropped onto the place of C1: the two overlap, and their pins that meet are joined. Move it off, "
         "or undo the copy."},
        {"parts and links elsewhere",
         "part \"gen\" Capacitor 0 1000 0 \"C1\" 1 0 -120 \"1u\" 1 0 100\nconnector -500 200 500 200\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        diagram::CFileLibrarySymbols libraries;
        const std::string path = DiagramPath("gen.dia");
        diagram::CDDiagram drawing;
        drawing.Read(c.there, path, libraries, nullptr);
        diagram::Selection copies;
        const diagram::Point none{0, 0};
        drawing.Read("part \"gen\" Resistor 0 0 0 \"R9\" 1 0 -120 \"1k\" 1 0 100\n", path, libraries, nullptr, &none,
                     &copies);
        drawing.BuildConnectivity(nullptr);
        ASSERT_EQ(copies.size(), 1u);
        const auto* dropped = static_cast<const diagram::CDPart*>(*copies.begin());
        EXPECT_EQ(vexdesk::DroppedPartsWarning(drawing, {dropped}, "copy"), c.warning);
    }
}

// Copies dropped side by side do not count as lying on each other's place.
TEST(DroppedParts, CopiesTogetherAreNotToldOfEachOther)
{
    diagram::CFileLibrarySymbols libraries;
    const std::string path = DiagramPath("gen.dia");
    diagram::CDDiagram drawing;
    diagram::Selection copies;
    const diagram::Point none{0, 0};
    drawing.Read("part \"gen\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
                 "part \"gen\" Resistor 100 0 0 \"R2\" 1 0 -120 \"1k\" 1 0 100\n",
                 path, libraries, nullptr, &none, &copies);
    std::vector<const diagram::CDPart*> dropped;
    for (const diagram::CDPart& part : drawing.GetParts())
        dropped.push_back(&part);
    EXPECT_EQ(vexdesk::DroppedPartsWarning(drawing, dropped, "copy"), "");
    EXPECT_EQ(vexdesk::DroppedPartsWarning(drawing, {dropped[1]}, "placing"),
              "R2 was dropped onto the place of R1: the two overlap, and their pins that meet are joined. Move it "
              "off, or undo the placing.");
}

// A copy of parts with their link: the copied link runs through a part that
// was there, and a copied part lies across a link. The word names both, and
// a part the caller found joined to another net too.
TEST(DroppedParts, EveryPartTheDropCrossesOrJoinsIsNamed)
{
    diagram::CFileLibrarySymbols libraries;
    const std::string path = DiagramPath("gen.dia");
    diagram::CDDiagram drawing;
    drawing.Read("part \"gen\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
                 "part \"gen\" Resistor 0 2000 0 \"R2\" 1 0 -120 \"1k\" 1 0 100\n"
                 "part \"gen\" Resistor 3000 0 0 \"R3\" 1 0 -120 \"1k\" 1 0 100\n"
                 "connector 2000 -500 2000 500\n",
                 path, libraries, nullptr);
    diagram::Selection copies;
    const diagram::Point none{0, 0};
    drawing.Read("part \"gen\" Resistor 2000 0 0 \"R9\" 1 0 -120 \"1k\" 1 0 100\n"
                 "connector -500 0 500 0\n",
                 path, libraries, nullptr, &none, &copies);
    drawing.BuildConnectivity(&copies);
    std::vector<const diagram::CDPart*> parts;
    std::vector<const diagram::CDConnector*> links;
    for (const diagram::CDPart& part : drawing.GetParts())
        if (copies.count(const_cast<diagram::CDPart*>(&part)))
            parts.push_back(&part);
    for (const diagram::CDConnector& link : drawing.GetConnectors())
        if (copies.count(const_cast<diagram::CDConnector*>(&link)))
            links.push_back(&link);
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_FALSE(links.empty());
    const diagram::CDPart* r3 = &*std::next(drawing.GetParts().begin(), 2);
    EXPECT_EQ(vexdesk::DroppedPartsWarning(drawing, parts, "copy", links, {r3}),
              "R9 was dropped across a link: the link runs through its body, and its pins on the link are joined to "
              "it. A link of the copy runs through the body of R1, and the pins of R1 on the link are joined to "
              "it. The pins of R3 are joined to another net by what was dropped. Move them off, or undo the copy.");
    // Without the links the copy brought, R1 is not named.
    EXPECT_EQ(vexdesk::DroppedPartsWarning(drawing, parts, "copy"),
              "R9 was dropped across a link: the link runs through its body, and its pins on the link are joined to "
              "it. Move it off, or undo the copy.");
}

}  // namespace
