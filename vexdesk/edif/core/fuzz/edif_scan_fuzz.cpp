#include <cstddef>
#include <cstdint>
#include <string>

#include "vexdesk/edif/core/EdifAnalyser.h"
#include "utils/StringUtils.h"
#include "vexdesk/edif/core/NodeNames.h"
#include "vexdesk/edif/core/tests/EdifTestSupport.h"

using namespace vexdesk::edif;

// The scanner to the end with every identifier named as a net, then list
// skipping from every "(", and the version check where the text starts
// with its keyword.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t{1} << 20))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        edif_test::ImportRun run(text);
        EdifScanner& scanner = run.analyser.Scanner();
        EdifDesign design("main");
        while (scanner.GetKind() != tkEnd) {
            if (scanner.GetKind() == tkIdentifier) {
                // A node name is a word of the language, whatever the net's
                // name; only a name left empty ("&" alone) stays empty.
                const std::string node = design.NodeOfNet(scanner.GetText(), run.analyser);
                if (node.empty() != scanner.GetText().empty() || MakeNodeName(scanner.GetText()).empty() != node.empty())
                    __builtin_trap();
                for (const char c : node)
                    if (!utils::IsIdentChar(c))
                        __builtin_trap();
            }
            scanner.NextToken();
        }
    }
    {
        edif_test::ImportRun run(text);
        EdifScanner& scanner = run.analyser.Scanner();
        if (scanner.CurrentKeyword() == kwEdifVersion) {
            try {
                run.analyser.CheckVersion(1, 1, 0);
            } catch (const edif_error&) {
            }
        }
        int previous = -1;
        while (scanner.GetKind() != tkEnd) {
            // Every call must move on or stand on a ")" it leaves.
            if (scanner.GetPosition().from < previous)
                __builtin_trap();
            previous = scanner.GetPosition().from;
            if (scanner.Accept(tkOpen))
                run.analyser.SkipList();
            else
                scanner.Accept(scanner.GetKind());
        }
    }
    return 0;
}
