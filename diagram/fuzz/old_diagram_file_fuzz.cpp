// Any bytes as a diagram file of the old form: the reader must keep what it
// can and never crash; connected and written in the current form, what it
// keeps reads and writes back to the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "DiagramFuzzSupport.h"
#include "platform/gdc/RecordingGDC.h"

namespace {

// Symbols named by the old element types, with and without a value, a
// reference and a block; every library name gives the same.
const char* const FuzzOldFormSymbols =
    "symbol R_ELE\nshortcut R\ntype R\nborder -100 -50 200 100\n"
    "pin -200 0 -100 0 a generic\npin 200 0 100 0 b output\n\n"
    "symbol REF_ELE\ntype 0\nborder -50 0 50 50\npin 0 -100 0 0 p generic\n\n"
    "symbol BS\ntype BS\nborder 0 0 300 200\npin 400 0 300 0 y output\n\n"
    "symbol Pump\ntype @pump\nborder 0 0 100 100\npin -100 0 0 0 in generic\n\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzLibrarySymbols symbols(FuzzOldFormSymbols);
    gdc::CRecordingGDC measure;
    diagram::CDDiagram diagram;
    diagram::ReadOldFormat(diagram, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.dia", symbols,
                           measure);
    diagram.BuildConnectivity();
    FuzzCheckStable(diagram.WriteText(), symbols);
    return 0;
}
