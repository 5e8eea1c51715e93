/*
 * Checks the helpers that read parsed function and event records. FakeValues stands in for the
 * solver's parameter store, so a record's parameter indices can be resolved without a database.
 * The catalog test instead builds a real problem object and exercises name lookup together with
 * reference-counted ownership.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "language/Evaluate.h"
#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"
#include "solver/core/FunctionRecords.h"

using namespace qor_solver;

namespace {

// Parameter values by index.
class FakeValues : public IValueInterface {
public:
    explicit FakeValues(std::vector<double> values) : m_values(std::move(values)) {}
    // at() throws on an index outside the list, so a lookup that should have used a default fails
    // visibly instead of reading stray memory.
    double GetParameterValue(int i) override { return m_values.at(static_cast<size_t>(i)); }

private:
    std::vector<double> m_values;
};

TEST(FunctionRecords, ConditionTruth)
{
    // A condition holds when its value differs from zero. -0.0 equals 0.0 and is false, while NaN
    // compares unequal to zero and is true.
    const struct {
        double value;
        bool expected;
    } rows[] = {
        {0.0, false}, {-0.0, false}, {1.0, true}, {-1e-300, true}, {std::numeric_limits<double>::quiet_NaN(), true},
    };
    for (const auto& row : rows) {
        FakeValues values({row.value});
        DbEvent event;
        event.conditionParameter = 0;
        EXPECT_EQ(IsConditionTrue(event, values), row.expected) << row.value;
    }
}

TEST(FunctionRecords, NamedParametersFallBackToTheirDefaults)
{
    // The defaults stand in the order of the parameter codes k, so reordering the codes means
    // reordering this list.
    const double defaults[qor_solver::FunctionParameterCount] = {0, 0, 1, 1, 0, 1, 0, -1e300, 1e300, 1e300, 1e300, 0, 1, 0, 0, 1, 0};
    FakeValues values({7.5, 2.5, -3.0});
    DbFunction record;
    for (int k = 0; k < qor_solver::FunctionParameterCount; ++k)
        EXPECT_EQ(FunctionParameter(record, values, k), defaults[k]) << k;
    // named holds an index into the values, not a value: index 1 yields 2.5. Index 0 on the next
    // line is a valid reference too and must not read as unnamed.
    record.named[fpC] = 1;
    record.named[fpTF] = 0;
    EXPECT_EQ(FunctionParameter(record, values, fpC), 2.5);
    EXPECT_EQ(FunctionParameter(record, values, fpTF), 7.5);
    EXPECT_EQ(FunctionParameter(record, values, fpD), 0.0);

    // Extra parameters are consecutive from firstExtra, so extra 1 is value 1 + 1 = 2, which is
    // -3.0.
    record.firstExtra = 1;
    record.extraCount = 2;
    EXPECT_EQ(ExtraParameterValue(record, values, 0), 2.5);
    EXPECT_EQ(ExtraParameterValue(record, values, 1), -3.0);
}

TEST(FunctionRecords, PolynomialOrderCountsRepetition)
{
    // A polynomial has order (extraCount - 1) * repetition, so 3 coefficients taken twice give 4,
    // and no coefficients give 0. Roots come in pairs after one leading value: (5 - 1) / 2 * 3 =
    // 6.
    const struct {
        int kind;
        int extraCount;
        int repetition;
        int order;
    } rows[] = {
        {FunctionPoly, 3, 1, 2}, {FunctionPoly, 3, 2, 4}, {FunctionPoly, 1, 3, 0}, {FunctionPoly, 0, 1, 0},
        {FunctionRoot, 5, 1, 2}, {FunctionRoot, 5, 3, 6}, {FunctionRoot, 1, 2, 0},
    };
    for (const auto& row : rows) {
        DbFunction record;
        record.kind = row.kind;
        record.extraCount = row.extraCount;
        record.repetition = row.repetition;
        EXPECT_EQ(PolynomialOrder(record), row.order) << row.kind << " " << row.extraCount;
    }
}

TEST(FunctionRecords, Predicates)
{
    DbEntityEntry entry;
    for (int state : {0, 1, 2}) {
        entry.state = state;
        EXPECT_EQ(HasKind2(entry), state == 2);
    }
    // The kind decides, not the index: index 2 gives false for an operation and true for a
    // constant.
    EXPECT_FALSE(IsNotKind1Or2({ikOperation, 2}));
    EXPECT_FALSE(IsNotKind1Or2({ikFunction, 0}));
    EXPECT_TRUE(IsNotKind1Or2({ikConstant, 2}));
    EXPECT_TRUE(IsNotKind1Or2({ikParameter, 1}));
    EXPECT_TRUE(IsConstantOne({ikConstant, ConstantOne}));
    EXPECT_FALSE(IsConstantOne({ikConstant, 9}));  // a 1 elsewhere in the pool is not the constant 1
    EXPECT_FALSE(IsConstantOne({ikParameter, ConstantOne}));
}

TEST(FunctionRecords, CatalogEntryByQualifiedName)
{
    CProblemInfo* problem = new CProblemInfo;
    auto* catalog = new CCatalog("LIB", "lib.cat");
    for (const char* name : {"R1", "R2"}) {
        auto* component = new CatalogComponent;
        component->name = name;
        catalog->components.push_back(component);
    }
    catalog->AddRef();  // the system releases what it holds
    problem->system->catalogs.push_back(catalog);
    catalog->SafeDelete();  // the cache that loaded it lets go first

    // Both parts match without regard to case, the dot is required, and an empty entry name finds
    // nothing.
    const struct {
        const char* text;
        const char* found;  // null: none
    } rows[] = {
        {"lib.R1", "R1"}, {"LIB.r2", "R2"}, {"lib.R3", nullptr}, {"other.R1", nullptr}, {"libR1", nullptr},
        {"lib.", nullptr}, {"", nullptr},
    };
    for (const auto& row : rows) {
        const CatalogComponent* entry = FindCatalogEntry(problem->system, row.text);
        if (row.found == nullptr)
            EXPECT_EQ(entry, nullptr) << row.text;
        else
            EXPECT_TRUE(entry != nullptr && entry->name == row.found) << row.text;
    }
    EXPECT_EQ(FindCatalogEntry(nullptr, "lib.R1"), nullptr);
    problem->SafeDelete();
}

}  // namespace
