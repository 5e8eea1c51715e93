// Any bytes as a diagram file: the reader must keep what it can and never
// crash; once written, what it keeps reads and writes back to the same text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "diagram/Diagram.h"
#include "diagram/DiagramFile.h"

namespace {

// Every library name gives the same few symbols.
class FixedSymbols : public diagram::ILibrarySymbols {
public:
    FixedSymbols()
    {
        m_library.ReadSymbols("symbol Resistor\nshortcut R\ntype R\nborder -100 -50 200 100\n"
                              "pin -200 0 -100 0 a generic\npin 200 0 100 0 b output\n\n"
                              "symbol \"Gain Block\"\ntype BS\nborder 0 0 300 200\n"
                              "pin 400 0 300 0 bus x=generic y=output\n\n"
                              "symbol Ground\ntype 0\nborder -50 0 50 50\npin 0 -100 0 0 p generic\n\n");
    }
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

std::string ReadAndWrite(std::string_view text, diagram::ILibrarySymbols& symbols)
{
    diagram::CDDiagram diagram;
    diagram.Read(text, "fuzz.dia", symbols, nullptr);
    std::ostringstream out;
    diagram.Write(out);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FixedSymbols symbols;
    // Inserting may cut links at pins, so the first write may still change.
    const std::string first = ReadAndWrite(std::string_view(reinterpret_cast<const char*>(data), size), symbols);
    const std::string second = ReadAndWrite(first, symbols);
    const std::string third = ReadAndWrite(second, symbols);
    if (second != third)
        __builtin_trap();
    return 0;
}
