/*
 * Supplies the statement types offered for a part, works out which choice to start on, and turns a
 * finished choice back into mapping text. The tables are the shared ground: PreselectMapping
 * answers with a position in one of them, and MappingTextOf reads the type back from the same
 * position. A choice without a table stands for a submodel.
 */
#include "vexdesk/edif/core/OrcadChoices.h"

#include "utils/StringUtils.h"

namespace vexdesk::edif {

namespace {

// The position in a table is the line number exchanged with callers, so reordering entries changes
// what a given line means.
constexpr StatementTypeChoice kOrcadElementChoices[] = {
    {"R", "resistor"},
    {"L", "inductor or spring"},
    {"E", "across variable source"},
    {"OA", "operational amplifier"},
    {"S", "ideal switch"},
    {"C", "capacitor or inertor"},
    {"G", "conductor or damper"},
    {"J", "through variable source"},
    {"FE", "AC across variable source"},
    {"FJ", "AC through variable source"},
};

constexpr StatementTypeChoice kOrcadBlockChoices[] = {
    {"BS", "explicit block"},  {"BI", "integrator"},   {"BD", "differentiator"},   {"BO", "implicit block"},
    {"BT", "transfer block"},  {"BX", "delay block"},  {"BH", "sample&hold block"},
};

constexpr StatementTypeChoice kOrcadExtendedBlockChoices[] = {
    {"SU", "summator"}, {"DF", "difference"}, {"MU", "multiplier"},     {"DV", "divider"},
    {"SC", "scalor"},   {"I", "integrator"},  {"D", "differentiator"},
};

}  // namespace

std::span<const StatementTypeChoice> StatementTypeChoices(MappingChoice choice)
{
    switch (choice) {
    case MappingChoice::Element: return kOrcadElementChoices;
    case MappingChoice::Block: return kOrcadBlockChoices;
    case MappingChoice::ExtendedBlock: return kOrcadExtendedBlockChoices;
    default: return {};
    }
}

MappingPreselection PreselectMapping(const std::string& partType, const std::string& current,
                                     bool newSubmodelAllowed)
{
    std::string candidate = current;
    if (candidate.empty()) {
        const std::size_t underscore = partType.find('_');
        candidate = underscore == std::string::npos ? partType : partType.substr(underscore + 1);
    }
    MappingPreselection preselection;
    for (const MappingChoice choice : {MappingChoice::Element, MappingChoice::Block, MappingChoice::ExtendedBlock}) {
        const std::span<const StatementTypeChoice> types = StatementTypeChoices(choice);
        for (std::size_t line = 0; line < types.size(); ++line)
            if (utils::EqualsNoCase(candidate, types[line].type)) {
                preselection.choice = choice;
                preselection.line = static_cast<int>(line);
                return preselection;
            }
    }
    // A part type is looked up under its own name; only a mapping carries the "@".
    const bool mapped = !current.empty();
    // With the mapping "@amp" the name looked up is "amp". A mapping that is neither a listed type
    // nor marked with "@" gives no name to look up. Reading candidate[0] needs the mapped test
    // first, as an unmapped candidate can be empty, for instance from "X_".
    preselection.submodel = mapped ? (candidate[0] == '@' ? candidate.substr(1) : std::string()) : candidate;
    if (newSubmodelAllowed) {
        preselection.choice = MappingChoice::NewSubmodel;
        preselection.name = mapped ? partType : candidate;
    } else {
        preselection.choice = MappingChoice::ExistingSubmodel;
        preselection.name = mapped && candidate[0] == '@' ? candidate.substr(1) : candidate;
    }
    return preselection;
}

std::string MappingTextOf(MappingChoice choice, int line, const std::string& submodel)
{
    const std::span<const StatementTypeChoice> types = StatementTypeChoices(choice);
    if (!types.empty())
        return line >= 0 && static_cast<std::size_t>(line) < types.size() ? types[static_cast<std::size_t>(line)].type
                                                                          : std::string();
    return "@" + submodel;
}

}  // namespace vexdesk::edif
