#pragma once

#include <string>
#include <vector>

namespace vexdesk {

// A file the diagram uses that the folder it is saved to holds in another
// version, with what the diagram would take from that version there.
struct OtherFileVersion {
    std::string path;
    // Symbols of the diagram's parts that the library there lacks, and those
    // it draws otherwise.
    std::vector<std::string> missingSymbols;
    std::vector<std::string> changedSymbols;
    // Submodels of the diagram's parts that would come from the file there.
    std::vector<std::string> submodels;
};

// Fills the version's missing and changed symbols: the used names looked up
// in the library at ours and in the one at its path. A library there that
// cannot be read lacks them all.
void CompareUsedSymbols(const std::string& ours, const std::vector<std::string>& used, OtherFileVersion& version);

// The question before a save into that folder: the files with what the
// diagram would take from each, and what Yes and No do.
std::string ComposeOtherVersionsQuestion(const std::vector<OtherFileVersion>& versions);

}  // namespace vexdesk
