#pragma once

// What the diagram readers' fuzz targets share: the symbols they find (every
// library name gives the symbols of one library text) and a round trip
// through the current form.
#include <string>
#include <string_view>

#include "diagram/Diagram.h"
#include "diagram/DiagramFile.h"

class FuzzLibrarySymbols : public diagram::ILibrarySymbols {
public:
    explicit FuzzLibrarySymbols(std::string_view symbols) { m_library.ReadSymbols(symbols); }
    diagram::CDSymbol* FindLibrarySymbol(const std::string&, const std::string& symbol, const std::string&) override
    {
        diagram::CDSymbol* found = m_library.FindSymbol(symbol);
        if (found)
            found->AddRef();
        return found;
    }
    int GetModelDirCount() const override { return 0; }
    std::string GetModelDir(int) const override { return {}; }

private:
    diagram::CDLibrary m_library{"lib", ""};
};


// The text read in the current form, connected as the editors connect a loaded
// diagram, and written again.
inline std::string FuzzReadAndWrite(std::string_view text, diagram::ILibrarySymbols& symbols)
{
    diagram::CDDiagram diagram;
    diagram.Read(text, "fuzz.dia", symbols, nullptr);
    diagram.BuildConnectivity();
    return diagram.WriteText();
}

// Connecting cuts and merges links, so the first write may still change; from
// the second on the text must stay.
inline void FuzzCheckStable(const std::string& first, diagram::ILibrarySymbols& symbols)
{
    const std::string second = FuzzReadAndWrite(first, symbols);
    const std::string third = FuzzReadAndWrite(second, symbols);
    if (second != third)
        __builtin_trap();
}
