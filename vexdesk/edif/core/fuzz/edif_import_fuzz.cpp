#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "vexdesk/edif/core/EdifImport.h"
#include "vexdesk/edif/core/tests/EdifTestSupport.h"

using namespace vexdesk::edif;

namespace {

// The documents a netlist is imported into: an empty text (written fresh),
// a problem and a submodel that parse (updated in place, with a local
// submodel a cell may rewrite).
struct ImportFuzzDocument {
    const char* text;
    bool submodel;
};
const ImportFuzzDocument ImportFuzzDocuments[] = {
    {"", false},
    {"*: T\r\n*SYSTEM;\r\nDEFMAC SUB\r\nIN, OUT;\r\nR1 > R IN-OUT = 1;\r\nEO@;\r\nR1 > R 1-0 = 1;\r\n*END;\r\n", false},
    {"S\r\nA, B;\r\nDEFMAC SUB\r\nIN, OUT;\r\nR1 > R IN-OUT = 1;\r\nEO@;\r\nX1 > @SUB A,B;\r\nEO@;\r\n", true},
};

EdifImportOutcome ImportFuzzRun(EdifNetlistFormat format, const std::string& netlist, const ImportFuzzDocument& document,
                                std::size_t& messages)
{
    edif_test::CParsedImportContext context;
    context.text = document.text;
    context.submodel = document.submodel;
    context.path = document.submodel ? "sub.mod" : "amp.prb";
    EdifImportOutcome outcome = RunEdifImport(format, netlist, "netlist.edn", context, [](CEdifAnalyser&) {
        // Every part type is known: elements, a block, an extended block and
        // a submodel file.
        return std::make_unique<edif_test::CFixedPartTypeTable>(
            std::map<std::string, std::string, utils::TextLess>{
                {"C", "C"}, {"BLOCK", "BS"}, {"MUX", "MU"}, {"AMP", "@AMP"}},
            "R");
    });
    messages = context.processor.entries.size();
    // The message list is the processor's, in order, and the summary.
    if (outcome.finished && outcome.lines.size() != messages + 1)
        __builtin_trap();
    return outcome;
}

}  // namespace

// Both readers end to end over the input, into each document; a second run
// over the same input must write the same text and the same messages.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t{1} << 20))
        return 0;
    const std::string netlist(reinterpret_cast<const char*>(data), size);
    for (const EdifNetlistFormat format : {EdifNetlistFormat::Edif110, EdifNetlistFormat::Edif200}) {
        for (const ImportFuzzDocument& document : ImportFuzzDocuments) {
            std::size_t firstMessages = 0;
            std::size_t secondMessages = 0;
            const EdifImportOutcome first = ImportFuzzRun(format, netlist, document, firstMessages);
            const EdifImportOutcome second = ImportFuzzRun(format, netlist, document, secondMessages);
            if (first.finished != second.finished || first.text != second.text || first.lines != second.lines ||
                first.error != second.error || firstMessages != secondMessages)
                __builtin_trap();
            // Only a run without errors replaces the text.
            if (first.replaceText != (first.finished && first.errors == 0))
                __builtin_trap();
        }
    }
    return 0;
}
