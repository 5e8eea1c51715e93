#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"
#include "language/Parser.h"

namespace {

// Ends a result at count 0 like its owner would.
template <class T>
struct Owned {
    explicit Owned(T* object_) : object(object_) {}
    ~Owned()
    {
        if (object)
            object->SafeDelete();
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* operator->() const { return object; }
    T* object;
};

struct FunctionCase {
    const char* text;
    bool is3D;
    std::vector<double> values;
    int rows;
    int rowLength;
    int errors;  // only whether there are any: after a syntax error nothing more counts
};

TEST(FunctionFile, ValuesRowsAndPadding)
{
    const std::vector<FunctionCase> cases = {
        // Plain files: (x, y) pairs.
        {"0, 0, 1, 1, 2, 4", false, {0, 0, 1, 1, 2, 4}, 0, 0, 0},
        {"0, 0, 1", false, {0, 0, 1}, 0, 0, 1},
        {"0 0 1 1", false, {0, 0, 1, 1}, 0, 0, 0},
        {"-1, 2, +3, 4", false, {-1, 2, 3, 4}, 0, 0, 0},
        {"1k, 2MEG", false, {1000, 2e6}, 0, 0, 0},
        {"", false, {}, 0, 0, 0},
        {"0, 0, x", false, {0, 0}, 0, 0, 1},
        {"0, 0, [1, 2]", false, {0, 0}, 0, 0, 1},
        {"0, 0, 1, 1,", false, {0, 0, 1, 1}, 0, 0, 1},
        // 3D files: the x grid, then per row its y value and the row.
        {"[0, 1, 2], 0, [0, 1, 4], 1, [0, 2, 8]", true, {0, 1, 2, 0, 0, 1, 4, 1, 0, 2, 8}, 2, 3, 0},
        {"[0, 1, 2] 0 [0, 1, 4]", true, {0, 1, 2, 0, 0, 1, 4}, 1, 3, 0},
        {"[0, 1, 2]", true, {0, 1, 2}, 0, 3, 0},
        // A long row is cut, a short one padded with 0.
        {"[0, 1, 2], 0, [0, 1, 4, 9]", true, {0, 1, 2, 0, 0, 1, 4}, 1, 3, 1},
        {"[0, 1, 2], 0, [0, 1]", true, {0, 1, 2, 0, 0, 1, 0}, 1, 3, 1},
        // A last y value without its row: padded by one row length.
        {"[0, 1, 2], 0, [0, 1, 4], 1", true, {0, 1, 2, 0, 0, 1, 4, 1, 0, 0, 0}, 1, 3, 1},
        // A number where a row is expected is not taken; nor is a row where a
        // number is expected.
        {"[0, 1], 5, 6, [1, 2]", true, {0, 1, 5, 1, 2}, 1, 2, 1},
        {"[0, 1], [1, 2]", true, {0, 1}, 0, 2, 1},
        // A missing ']' ends the row early; what follows is read on.
        {"[0, 1, 2], 0, [0, 1 4]", true, {0, 1, 2, 0, 0, 1, 0, 4, 0, 0, 0}, 1, 3, 1},
    };
    for (const FunctionCase& c : cases) {
        SCOPED_TRACE(c.text);
        Owned<CFunctionInfo> info(ParseFunctionText(c.text, "data/table.ftn", "table"));
        ASSERT_NE(info.object, nullptr);
        EXPECT_EQ(info->GetRefCount(), 0);
        EXPECT_EQ(info->is3D, c.is3D);
        EXPECT_EQ(info->values, c.values);
        EXPECT_EQ(info->rows, c.rows);
        EXPECT_EQ(info->rowLength, c.rowLength);
        EXPECT_EQ(info->GetErrorCount() > 0, c.errors > 0);
        EXPECT_EQ(info->name, "table");
        EXPECT_EQ(info->path, "data/table.ftn");
    }
}

TEST(FunctionFile, CountsEachErrorWhileReportingIsOn)
{
    // Two row-length errors and an odd y count are all errors, not syntax errors.
    Owned<CFunctionInfo> info(ParseFunctionText("[0, 1], 0, [1], 1, [1, 2, 3], 2", nullptr, "f"));
    EXPECT_EQ(info->GetErrorCount(), 3);
    EXPECT_EQ(info->values, (std::vector<double>{0, 1, 0, 1, 0, 1, 1, 2, 2, 0, 0}));
    EXPECT_EQ(info->rows, 2);
}

struct CatalogParameterRow {
    const char* component;
    const char* parameter;
    double value;
};

TEST(Catalog, ComponentsAndFoldedValues)
{
    struct Case {
        const char* text;
        std::vector<CatalogParameterRow> parameters;  // in order, over all components
        int componentCount;
        bool hasErrors;
    };
    const std::vector<Case> cases = {
        {"Q1 BF = 100, VA = BF * 2;", {{"Q1", "BF", 100}, {"Q1", "VA", 200}}, 1, false},
        {"Q1 BF=1k;\nQ2 BF=2k , IS = 1f;", {{"Q1", "BF", 1000}, {"Q2", "BF", 2000}, {"Q2", "IS", 1e-15}}, 2, false},
        // Each component's values use its own parameters of the same name.
        {"Q1 BF = 100, VA = BF * 2; Q2 BF = 50, VA = BF * 2;",
         {{"Q1", "BF", 100}, {"Q1", "VA", 200}, {"Q2", "BF", 50}, {"Q2", "VA", 100}}, 2, false},
        // Earlier components' parameters stay visible by their own names.
        {"Q0 VT = 25m; Q1 IS = VT * 2;", {{"Q0", "VT", 0.025}, {"Q1", "IS", 0.05}}, 2, false},
        {"Q1 A = SQRT(16) + 2 ** 3;", {{"Q1", "A", 12}}, 1, false},
        // A syntax error drops its component; the following ones are read.
        {"Q1 BF = 100, 5 = 3; Q2 BF = 7;", {{"Q2", "BF", 7}}, 1, true},
        {"Q1 BF = (1; Q2 BF = 7;", {{"Q2", "BF", 7}}, 1, true},
        {"Q1 BF = ; Q2 BF = 7;", {{"Q2", "BF", 7}}, 1, true},
        // A missing ';' keeps the component before it and drops the next.
        {"Q1 BF = 100 Q2 BF = 50; Q3 BF = 1;", {{"Q1", "BF", 100}, {"Q3", "BF", 1}}, 2, true},
        // An unknown name is an error, not a syntax error: the value stays unset.
        {"Q1 VA = XX * 2;", {{"Q1", "VA", UnsetValue}}, 1, true},
        // Something other than a component name ends the catalogue, reported.
        {"Q1 BF = 1; 7 Q2 BF = 2;", {{"Q1", "BF", 1}}, 1, true},
        {"", {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Owned<CCatalog> catalog(ParseCatalogText(c.text, "models/bjt.cat", "bjt"));
        ASSERT_NE(catalog.object, nullptr);
        EXPECT_EQ(catalog->GetRefCount(), 0);
        EXPECT_EQ(catalog->name, "bjt");
        EXPECT_EQ(catalog->path, "models/bjt.cat");
        EXPECT_EQ(static_cast<int>(catalog->components.size()), c.componentCount);
        EXPECT_EQ(catalog->GetErrorCount() > 0, c.hasErrors);
        std::vector<CatalogParameterRow> found;
        for (const CatalogComponent* component : catalog->components)
            for (const CatalogParameter* parameter : component->parameters)
                found.push_back({component->name.c_str(), parameter->name.c_str(), parameter->value});
        ASSERT_EQ(found.size(), c.parameters.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_STREQ(found[i].component, c.parameters[i].component);
            EXPECT_STREQ(found[i].parameter, c.parameters[i].parameter);
            EXPECT_DOUBLE_EQ(found[i].value, c.parameters[i].value);
        }
    }
}

TEST(Catalog, CommentsAndLookup)
{
    Owned<CCatalog> catalog(ParseCatalogText("Q1 BF = 100, :: current gain\n"
                                             "   VA = 200;  :: early voltage\n"
                                             "Q2 BF = 50 :: gain of Q2\n"
                                             "   ;\n",
                                             nullptr, "bjt"));
    ASSERT_EQ(catalog->components.size(), 2u);
    const CatalogComponent* q1 = catalog->FindComponent("q1");
    ASSERT_NE(q1, nullptr);
    ASSERT_EQ(q1->parameters.size(), 2u);
    EXPECT_EQ(q1->parameters[0]->comment, "current gain");
    EXPECT_EQ(q1->parameters[1]->comment, "early voltage");
    const CatalogComponent* q2 = catalog->FindComponent("Q2");
    ASSERT_NE(q2, nullptr);
    EXPECT_EQ(q2->parameters[0]->comment, "gain of Q2");
    EXPECT_EQ(catalog->FindComponent("Q3"), nullptr);
}

class ExternalFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("morvex_catalogs_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Write(const char* name, const char* text)
    {
        const std::filesystem::path path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    std::filesystem::path folder;
};

TEST_F(ExternalFiles, FileEntryPointsReadTheFileOrAnswerNull)
{
    const std::string table = Write("table.ftn", "0, 0,\r\n1, 1\r\n");
    Owned<CFunctionInfo> info(ParseFunctionFile(table.c_str(), "table"));
    ASSERT_NE(info.object, nullptr);
    EXPECT_EQ(info->values, (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(info->path, table);

    const std::string catalogPath = Write("bjt.cat", "Q1 BF = 100;\n");
    Owned<CCatalog> catalog(ParseCatalogFile(catalogPath.c_str(), "bjt"));
    ASSERT_NE(catalog.object, nullptr);
    EXPECT_EQ(catalog->path, catalogPath);
    EXPECT_NE(catalog->FindComponent("Q1"), nullptr);

    const std::string missing = (folder / "missing.ftn").string();
    EXPECT_EQ(ParseFunctionFile(missing.c_str(), "missing"), nullptr);
    EXPECT_EQ(ParseCatalogFile(missing.c_str(), "missing"), nullptr);
    EXPECT_EQ(ParseFunctionFile(nullptr, "none"), nullptr);
}

}  // namespace
