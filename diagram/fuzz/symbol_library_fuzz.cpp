// Any bytes as a symbol-library file: the reader must keep what it can and
// never crash; what it keeps writes and reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "diagram/Library.h"
#include "platform/gdc/RecordingGDC.h"

// Reads the input as a symbol library, writes it, reads that text into a second library and writes
// again; a difference between the two texts traps. The symbols kept from the first read are then
// drawn and measured, so that odd geometry reaches the drawing and distance code too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    diagram::CDLibrary library;
    library.ReadSymbols(std::string_view(reinterpret_cast<const char*>(data), size));

    std::ostringstream first;
    library.WriteSymbols(first);
    diagram::CDLibrary again;
    again.ReadSymbols(first.str());
    std::ostringstream second;
    again.WriteSymbols(second);
    if (first.str() != second.str())
        __builtin_trap();

    // Every symbol draws, finds itself and answers its geometry.
    gdc::CRecordingGDC g;
    const int table[gdc::DiagramElementCount] = {};
    const gdc::ColorRef palette[16] = {};
    const diagram::CDContext::CDTableVisualMapper mapper(table, palette);
    // At scale 8 a coordinate of 1000000000 gives 8000000000, past the range of a 32-bit int, so
    // drawing has to cope with results that do not fit.
    const diagram::CDContext far(8, 1000000000, -7, &mapper);
    const diagram::CDContext near(0.25, 7, -3, &mapper);
    for (const diagram::CDSymbol* symbol : library.GetSymbols()) {
        // Only some symbol of that name is asked for, as the input may use one name twice.
        if (library.FindSymbol(symbol->GetName()) == nullptr)
            __builtin_trap();
        for (int orientation = 0; orientation < 4; ++orientation) {
            symbol->Draw(g, near, {100, -200}, orientation, orientation % 2 == 1, false);
            symbol->Draw(g, far, {-1000000000, 1000000000}, orientation, orientation % 2 == 0, true);
        }
        (void)symbol->GetBoundingRect(true);
        for (const auto& primitive : symbol->GetPrimitives()) {
            (void)primitive->GetDistance({50, 50});
            (void)primitive->IsInsideRect(symbol->GetBorder());
            for (int i = 0; i < primitive->GetHandleCount(); ++i)
                (void)primitive->GetHandle(i);
        }
        for (const auto& pin : symbol->GetPins())
            (void)pin.DistanceTo({0, 0}), (void)pin.GetLength();
        // Empties the recording, so it does not grow with the number of symbols.
        g.Clear();
    }
    return 0;
}
