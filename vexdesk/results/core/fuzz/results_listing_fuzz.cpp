// Any bytes as a result listing: the scan and the line machine must never
// crash, and reading the bytes in pieces must give what reading them whole
// gives (lines, marks, widths, analyses).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vexdesk/results/core/MatlabTexts.h"
#include "vexdesk/results/core/ResultListing.h"

namespace {

bool SameAnalyses(const vexdesk::ResultAnalyses& a, const vexdesk::ResultAnalyses& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].items.size() != b[i].items.size())
            return false;
        for (std::size_t k = 0; k < a[i].items.size(); ++k)
            if (a[i].items[k]->name != b[i].items[k]->name)
                return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the piece size of the second reading.
    const std::size_t piece = 1 + data[0] % 17;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    vexdesk::CResultListing whole;
    whole.Scan(bytes);
    vexdesk::CResultListing pieces;
    pieces.Scan(bytes, piece);
    if (whole.LineCount() != pieces.LineCount() || whole.Marks() != pieces.Marks() ||
        whole.MaxWidth() != pieces.MaxWidth() || whole.Heading() != pieces.Heading() ||
        !SameAnalyses(whole.Analyses(), pieces.Analyses()))
        std::abort();
    std::uint64_t end = 0;
    for (std::int64_t i = 0; i < whole.LineCount(); ++i) {
        if (whole.LineStart(i) != pieces.LineStart(i) || whole.LineLength(i) != pieces.LineLength(i) ||
            whole.LineStart(i) < end || whole.LineStart(i) + whole.LineLength(i) > bytes.size())
            std::abort();
        end = whole.LineStart(i) + whole.LineLength(i);
    }
    // What the dialog would show and copy of every function found.
    for (const vexdesk::ResultAnalysis& analysis : whole.Analyses()) {
        const auto functions = vexdesk::CollectFunctions(analysis);
        for (const vexdesk::COperatorFunction* function : functions) {
            if (function->poles.size() + function->zeros.size() > 64)
                continue;
            vexdesk::RootRows(*function);
            vexdesk::CoefficientRows(*function);
        }
        if (functions.size() <= 16)
            vexdesk::ClipboardAssignments(functions);
    }
    return 0;
}
