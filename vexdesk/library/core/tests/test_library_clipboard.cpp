// The symbol editor's clipboard text: what Copy writes and what Paste makes
// of a text.
#include "vexdesk/library/core/LibraryClipboard.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using namespace vexdesk::library;

// A symbol read from library lines.
diagram::CDSymbol* ClipSymbol(const std::string& body)
{
    const std::string text = "symbol S\nborder -200 -200 200 200\n" + body + "\n";
    diagram::CLibraryLineReader reader(text);
    std::string line;
    // Takes the "symbol S" line off the reader, so that Read starts at the border line; the name
    // is therefore set by hand below.
    reader.Next(line);
    auto* symbol = new diagram::CDSymbol("lib");
    symbol->SetName("S");
    symbol->Read(reader);
    return symbol;
}

// Frees the symbol when the test's scope ends, also when an ASSERT returns early; ClipSymbol hands
// over a plain owning pointer.
struct ClipOwnedSymbol {
    explicit ClipOwnedSymbol(const std::string& body) : symbol(ClipSymbol(body)) {}
    ~ClipOwnedSymbol() { delete symbol; }
    diagram::CDSymbol* symbol;
};

TEST(LibraryClipboard, CopyWritesThePinOrThePrimitivesInSymbolOrder)
{
    ClipOwnedSymbol s("pin -200 0 -100 0 \"in 1\" electric\nline 0 0 100 0\nrect 0 0 50 50\ncircle 0 0 20");
    auto& primitives = s.symbol->GetPrimitives();
    ASSERT_EQ(primitives.size(), 3u);
    // The set orders by address, not by position, and holds primitives 2 and 0. The expected text
    // has 0 before 2, so the order must come from the symbol.
    std::set<diagram::CDDrawingPrimitive*> selection{primitives[2].get(), primitives[0].get()};
    std::ostringstream line0, line2;
    primitives[0]->Write(line0);
    primitives[2]->Write(line2);
    EXPECT_EQ(LibraryClipboardText(*s.symbol, selection, nullptr), line0.str() + "\n" + line2.str() + "\n");
    // The same selection is passed together with a pin: the pin alone is written and the
    // primitives are left out.
    EXPECT_EQ(LibraryClipboardText(*s.symbol, selection, &s.symbol->GetPins()[0]),
              "pin -200 0 -100 0 \"in 1\" electric\n");
    EXPECT_EQ(LibraryClipboardText(*s.symbol, {}, nullptr), "");
}

TEST(LibraryClipboard, PasteOfTextsTable)
{
    struct Case {
        const char* what;
        std::string text;
        bool pin;
        std::size_t primitives;
    };
    // The place of a pin line decides its use: as the first line it is the whole paste, after a
    // primitive line it is dropped and the primitive is kept. "pin" with four numbers lacks the
    // name field and counts as neither kind.
    const Case cases[] = {
        {"empty", "", false, 0},
        {"another format's text", "PART R1 100 100\n", false, 0},
        {"two primitive lines and one other", "line 0 0 100 0\nhello world\nrect 0 0 50 50\n", false, 2},
        {"CR LF and no final line end", "line 0 0 100 0\r\nrect 0 0 50 50", false, 2},
        {"a pin line", "pin -200 0 -100 0 A electric\n", true, 0},
        {"a pin line of five fields", "pin -200 0 -100 0\n", false, 0},
        {"a pin line first: the rest is ignored", "pin -200 0 -100 0 A\nline 0 0 100 0\n", true, 0},
        {"a pin line later is not a primitive", "line 0 0 100 0\npin -200 0 -100 0 A\n", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LibraryPaste paste = ParseLibraryPaste(c.text);
        EXPECT_EQ(paste.pin.has_value(), c.pin);
        EXPECT_EQ(paste.primitives.size(), c.primitives);
        EXPECT_EQ(paste.Empty(), !c.pin && c.primitives == 0);
    }
}

TEST(LibraryClipboard, ACopiedPinPastesAtItsPlaceWithItsNameAndNoDomains)
{
    ClipOwnedSymbol s("pin -200 0 -100 0 \"in 1\" p=fluid T=thermal\nline 0 0 100 0");
    // A copy, because the paste adds to the pins and a reference into them might not survive that.
    const diagram::CDSymbolPin original = s.symbol->GetPins()[0];
    const std::string text = LibraryClipboardText(*s.symbol, {}, &s.symbol->GetPins()[0]);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);

    // Starts with a primitive selected, so the empty set below shows that the paste cleared it.
    std::set<diagram::CDDrawingPrimitive*> selection{s.symbol->GetPrimitives()[0].get()};
    diagram::CDSymbolPin* selectedPin = nullptr;
    ApplyLibraryPaste(ParseLibraryPaste(text), *s.symbol, selection, selectedPin);
    ASSERT_EQ(s.symbol->GetPins().size(), 2u);
    const diagram::CDSymbolPin& pasted = s.symbol->GetPins()[1];
    // Compares addresses: the selection has to point at the pin inside the symbol, not at the
    // parsed one.
    EXPECT_EQ(selectedPin, &pasted);
    EXPECT_TRUE(selection.empty());
    EXPECT_EQ(pasted.name, "in 1");
    EXPECT_EQ(pasted.connection, original.connection);
    EXPECT_EQ(pasted.start, original.start);
    EXPECT_TRUE(pasted.attributes.empty());
}

TEST(LibraryClipboard, PastedPrimitivesKeepTheirPlaceAndBecomeTheSelection)
{
    ClipOwnedSymbol source("line 10 20 110 20\ncircle 0 0 30");
    std::set<diagram::CDDrawingPrimitive*> all;
    for (const auto& primitive : source.symbol->GetPrimitives())
        all.insert(primitive.get());
    const std::string text = LibraryClipboardText(*source.symbol, all, nullptr);

    ClipOwnedSymbol target("pin -200 0 -100 0 A electric\nrect 0 0 50 50");
    // Both a primitive and a pin are selected beforehand, so the checks show the old selection
    // being replaced, not extended.
    std::set<diagram::CDDrawingPrimitive*> selection{target.symbol->GetPrimitives()[0].get()};
    diagram::CDSymbolPin* selectedPin = &target.symbol->GetPins()[0];
    ApplyLibraryPaste(ParseLibraryPaste(text), *target.symbol, selection, selectedPin);
    EXPECT_EQ(selectedPin, nullptr);
    ASSERT_EQ(target.symbol->GetPrimitives().size(), 3u);
    // The rectangle keeps index 0 and the two pasted primitives follow it at 1 and 2.
    EXPECT_EQ(selection, (std::set<diagram::CDDrawingPrimitive*>{target.symbol->GetPrimitives()[1].get(),
                                                                  target.symbol->GetPrimitives()[2].get()}));
    // Written again, the pasted lines are the copied ones.
    EXPECT_EQ(LibraryClipboardText(*target.symbol, selection, nullptr), text);
}

}  // namespace
