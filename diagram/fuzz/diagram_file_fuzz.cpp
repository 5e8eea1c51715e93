// Any bytes as a diagram file: the reader must keep what it can and never
// crash; once written, what it keeps reads and writes back to the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "DiagramFuzzSupport.h"

namespace {

// A few symbols, every library name giving the same.
const char* const FuzzSymbolsOfEveryLibrary =
    "symbol Resistor\nshortcut R\ntype R\nborder -100 -50 200 100\n"
    "pin -200 0 -100 0 a generic\npin 200 0 100 0 b output\n\n"
    "symbol \"Gain Block\"\ntype BS\nborder 0 0 300 200\n"
    "pin 400 0 300 0 bus x=generic y=output\n\n"
    "symbol Ground\ntype 0\nborder -50 0 50 50\npin 0 -100 0 0 p generic\n\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzLibrarySymbols symbols(FuzzSymbolsOfEveryLibrary);
    FuzzCheckStable(FuzzReadAndWrite(std::string_view(reinterpret_cast<const char*>(data), size), symbols), symbols);
    return 0;
}
