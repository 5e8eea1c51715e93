// The symbol libraries that ship with the program, saved by the library
// editor: their text is what a save writes, and the diagrams that use their
// symbols keep every connection after a save.
#include "vexdesk/library/core/LibraryHistory.h"
#include "vexdesk/library/core/LibrarySaving.h"

#include "diagram/Diagram.h"
#include "diagram/Library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vexdesk::library;
namespace fs = std::filesystem;

std::vector<fs::path> ShippedLibraries()
{
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(MORVEX_SOURCE_DIR) / "vexdesk/submodels"))
        if (entry.path().extension() == ".lbr")
            found.push_back(entry.path());
    return found;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

// The library's symbols as the editor holds them once the file is open.
std::vector<SymbolPointer> TakeSymbols(diagram::CDLibrary& library)
{
    std::vector<SymbolPointer> symbols;
    for (diagram::CDSymbol*& symbol : library.GetSymbols()) {
        symbols.emplace_back(symbol);
        symbol = nullptr;
    }
    library.GetSymbols().touch();
    return symbols;
}

// What the editor writes for the symbols, and the symbols that text reads as.
std::string SavedText(std::vector<SymbolPointer> symbols)
{
    CLibraryHistory history;
    history.Reset(std::move(symbols));
    return ComposeLibraryText(history).text;
}

// A diagram as stored: one part of every symbol, far apart, and a link from
// each pin's connection point one grid step outward.
struct StoredDiagram {
    struct Link {
        diagram::Point from;
        diagram::Point to;
    };
    std::vector<diagram::Point> positions;
    std::vector<Link> links;
};

int Step(int from, int to) { return to > from ? 100 : to < from ? -100 : 0; }

StoredDiagram DrawWithEverySymbol(const diagram::CDLibrary& library)
{
    StoredDiagram stored;
    int x = 0;
    for (const diagram::CDSymbol* symbol : library.GetSymbols()) {
        const diagram::Point at{x, 0};
        stored.positions.push_back(at);
        for (const diagram::CDSymbolPin& pin : symbol->GetPins()) {
            const diagram::Point end{at.x + pin.connection.x, at.y + pin.connection.y};
            diagram::Point out{Step(pin.start.x, pin.connection.x), Step(pin.start.y, pin.connection.y)};
            if (out.x == 0 && out.y == 0)
                out.y = -100;
            stored.links.push_back({end, {end.x + out.x, end.y + out.y}});
        }
        x += 2000;
    }
    return stored;
}

// The names of the pins that no link reaches once the stored diagram is
// read with the library's symbols.
std::vector<std::string> LoosePins(const StoredDiagram& stored, const diagram::CDLibrary& library)
{
    diagram::CDDiagram diagram;
    std::vector<diagram::CDPart*> parts;
    for (std::size_t i = 0; i < stored.positions.size(); ++i) {
        diagram::CDPart part(library.GetSymbols()[i]);
        part.SetPosition(stored.positions[i]);
        part.SetName("P" + std::to_string(i));
        parts.push_back(static_cast<diagram::CDPart*>(diagram.Insert(part)));
    }
    for (const StoredDiagram::Link& link : stored.links)
        diagram.AddConnector(link.from, link.to);
    diagram.BuildConnectivity();
    std::vector<std::string> loose;
    for (diagram::CDPart* part : parts)
        for (int pin = 0; pin < part->GetPinCount(); ++pin) {
            const diagram::CDNode* node = part->GetPinConnection(pin);
            if (!node || node->GetEnds().empty())
                loose.push_back(part->GetSymbol().GetName() + "." +
                                part->GetSymbol().GetPins()[static_cast<std::size_t>(pin)].name);
        }
    return loose;
}

TEST(ShippedLibraries, AreStoredAsASaveWritesThemAndKeepDiagramsConnected)
{
    const std::vector<fs::path> libraries = ShippedLibraries();
    ASSERT_FALSE(libraries.empty());
    for (const fs::path& path : libraries) {
        SCOPED_TRACE(path.string());
        diagram::CDLibrary shipped("shipped", path.string());
        ASSERT_FALSE(shipped.GetSymbols().empty());
        const StoredDiagram stored = DrawWithEverySymbol(shipped);
        EXPECT_EQ(LoosePins(stored, shipped), std::vector<std::string>{});

        // Saved unchanged: the same bytes.
        diagram::CDLibrary copy("shipped", path.string());
        EXPECT_EQ(SavedText(TakeSymbols(copy)), ReadBytes(path));

        // Saved with one symbol added, whose border is one unit high: the
        // diagram keeps every connection, and a second save moves nothing.
        diagram::CDLibrary edited("shipped", path.string());
        std::vector<SymbolPointer> symbols = TakeSymbols(edited);
        SymbolPointer added(new diagram::CDSymbol("shipped"));
        added->SetName("Added");
        added->SetBorder({-100, -50, 100, -49});
        diagram::CDSymbolPin& pin = added->GetPins().emplace_back();
        pin.name = "p";
        pin.connection = {-200, 0};
        pin.start = {-100, 0};
        pin.attributes = {diagram::PinAttribute(std::string(), "generic")};
        symbols.push_back(std::move(added));
        const std::string saved = SavedText(std::move(symbols));
        diagram::CDLibrary reread;
        reread.ReadSymbols(saved);
        ASSERT_EQ(reread.GetSymbols().size(), shipped.GetSymbols().size() + 1);
        EXPECT_EQ(LoosePins(stored, reread), std::vector<std::string>{});
        EXPECT_EQ(SavedText(TakeSymbols(reread)), saved);
    }
}

}  // namespace
