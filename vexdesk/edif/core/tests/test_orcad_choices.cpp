/*
 * Checks the choice offered for a part type before the user decides, and the mapping text that
 * results from a choice. PreselectMapping turns a part type and its present mapping into a kind of
 * choice with either a line in the list of statement types or a submodel name; MappingTextOf goes
 * the other way, from kind and line or name to the text stored in the table.
 */
#include "vexdesk/edif/core/OrcadChoices.h"

#include <gtest/gtest.h>

namespace {

using namespace vexdesk::edif;

TEST(OrcadChoices, Preselection)
{
    struct Row {
        const char* partType;
        const char* current;
        bool newAllowed;
        MappingChoice choice;
        // Index into the statement types of the chosen kind, or -1 when a submodel is chosen
        // instead.
        int line;
        const char* submodel;
        const char* name;
    } rows[] = {
        // The part after the first "_" is a statement type.
        {"RES_R", "", true, MappingChoice::Element, 0, "", ""},
        {"X_BI", "", true, MappingChoice::Block, 1, "", ""},
        {"SUM", "SU", false, MappingChoice::ExtendedBlock, 0, "", ""},
        {"CAP", "C", false, MappingChoice::Element, 5, "", ""},
        // Types compare ignoring case, as the language's.
        {"res_r", "", true, MappingChoice::Element, 0, "", ""},
        // No statement type: a submodel of the candidate's name, else a new one.
        {"OPAMP", "", true, MappingChoice::NewSubmodel, -1, "OPAMP", "OPAMP"},
        {"U_LM741", "", true, MappingChoice::NewSubmodel, -1, "LM741", "LM741"},
        // From the table: the mapping's submodel, else its name in the edit.
        {"OPAMP", "@AMP", false, MappingChoice::ExistingSubmodel, -1, "AMP", "AMP"},
        {"OPAMP", "@AMP", true, MappingChoice::NewSubmodel, -1, "AMP", "OPAMP"},
        {"ODD", "XYZ", false, MappingChoice::ExistingSubmodel, -1, "", "XYZ"},
    };
    // With "@AMP" as the mapping, newAllowed decides: false selects the existing AMP, true
    // proposes a new submodel named after the part type. "XYZ" is neither a type nor a submodel
    // reference, so no submodel is selected and the text appears as the name.
    for (const Row& row : rows) {
        const MappingPreselection got = PreselectMapping(row.partType, row.current, row.newAllowed);
        EXPECT_EQ(got.choice, row.choice) << row.partType << " " << row.current;
        EXPECT_EQ(got.line, row.line) << row.partType << " " << row.current;
        EXPECT_EQ(got.submodel, row.submodel) << row.partType << " " << row.current;
        // The name matters only for submodels; with a line chosen it is left unchecked.
        if (got.line < 0) {
            EXPECT_EQ(got.name, row.name) << row.partType << " " << row.current;
        }
    }
}

TEST(OrcadChoices, MappingTexts)
{
    EXPECT_EQ(MappingTextOf(MappingChoice::Element, 3, ""), "OA");
    EXPECT_EQ(MappingTextOf(MappingChoice::Block, 6, ""), "BH");
    EXPECT_EQ(MappingTextOf(MappingChoice::ExtendedBlock, 5, ""), "I");
    // There are 10 element types, so 10 is one past the last line and gives an empty text.
    EXPECT_EQ(MappingTextOf(MappingChoice::Element, 10, ""), "");
    EXPECT_EQ(MappingTextOf(MappingChoice::ExistingSubmodel, -1, "AMP"), "@AMP");
    EXPECT_EQ(MappingTextOf(MappingChoice::NewSubmodel, -1, "OPAMP"), "@OPAMP");
    EXPECT_EQ(StatementTypeChoices(MappingChoice::Element).size(), 10u);
    EXPECT_EQ(StatementTypeChoices(MappingChoice::Block).size(), 7u);
    EXPECT_EQ(StatementTypeChoices(MappingChoice::ExtendedBlock).size(), 7u);
    EXPECT_TRUE(StatementTypeChoices(MappingChoice::NewSubmodel).empty());
}

}  // namespace
