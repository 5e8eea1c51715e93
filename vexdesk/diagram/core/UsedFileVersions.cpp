/*
 * Compares the symbols a diagram uses between two library files and words the question shown
 * before saving beside the other versions. CompareUsedSymbols fills the missing and changed lists
 * of an OtherFileVersion, and ComposeOtherVersionsQuestion prints them, so the comparison has to
 * come first. The submodel list is only read here.
 */
#include "vexdesk/diagram/core/UsedFileVersions.h"

#include <sstream>

#include "diagram/Library.h"

namespace vexdesk {

namespace {

// Symbols are compared by their written form, so whatever Write emits decides what counts as a
// change.
std::string SymbolText(const diagram::CDSymbol& symbol)
{
    std::ostringstream text;
    symbol.Write(text);
    return text.str();
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

}  // namespace

// Appends to version's lists without clearing them, so a second call with the same version would
// repeat names.
void CompareUsedSymbols(const std::string& ours, const std::vector<std::string>& used, OtherFileVersion& version)
{
    diagram::CDLibrary mine;
    mine.Load(ours);
    diagram::CDLibrary theirs;
    theirs.Load(version.path);
    for (const std::string& name : used) {
        const diagram::CDSymbol* there = theirs.FindSymbol(name);
        if (!there) {
            version.missingSymbols.push_back(name);
            continue;
        }
        const diagram::CDSymbol* here = mine.FindSymbol(name);
        // A name found there but not in ours enters neither list, having nothing to be compared
        // with.
        if (here && SymbolText(*here) != SymbolText(*there))
            version.changedSymbols.push_back(name);
    }
}

std::string ComposeOtherVersionsQuestion(const std::vector<OtherFileVersion>& versions)
{
    std::string question = "The folder the diagram is saved to holds other versions of files it uses:";
    bool missing = false;
    for (const OtherFileVersion& version : versions) {
        question += "\n" + version.path;
        if (!version.missingSymbols.empty())
            question += "\n    symbols missing there: " + Joined(version.missingSymbols);
        if (!version.changedSymbols.empty())
            question += "\n    symbols drawn otherwise there: " + Joined(version.changedSymbols);
        if (!version.submodels.empty())
            question += "\n    submodels taken from it there: " + Joined(version.submodels);
        // One file lacking a symbol is enough to keep this true for the closing warning.
        missing = missing || !version.missingSymbols.empty();
    }
    question += "\n\nYes saves the diagram there and leaves those files as they are: the diagram saved there takes "
                "its symbols and submodels from them";
    question += missing ? ", and the parts whose symbols are missing lose them, so that it cannot be run." : ".";
    question += "\nNo saves nothing, and the diagram stays whole where it is.";
    return question;
}

}  // namespace vexdesk
