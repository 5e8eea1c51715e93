// The embedding's defined outcomes where the parse cannot lead the way: no
// place for the definitions, and a text that would outgrow the front end.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "java/kbtlink/KbtFiles.h"
#include "java/kbtlink/KbtHost.h"
#include "language/ParseResults.h"
#include "language/ParserHost.h"

namespace {

// Gives each test a folder of its own and a parser host that is in place for the whole test, so
// the submodels a text names can be found beside it.
class EmbeddingLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the folder name, so tests run side by side do not remove each
        // other's files.
        m_folder = std::filesystem::temp_directory_path() /
                   ("kbtlink-embed-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = (m_folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path m_folder;
    kbtlink::CKbtHost m_host;
    // Declared after the host whose address it takes: members are destroyed in reverse order, so
    // the scope ends while the host still exists.
    CParserHostScope m_scope{&m_host};
};

TEST_F(EmbeddingLimits, ASystemSectionWithoutAStartRaisesAndLeavesTheTextAlone)
{
    Write("sub.mod", ":: S\nSUB p;\nR1 p = 1;\nEO@;\n");
    const std::string text = "*: P\n*SYSTEM;\nX1 > @ SUB n;\n*END;\n";
    const std::string path = Write("p.prb", text);
    kbtlink::SystemHandle system(kbtlink::ParseFileText(path, text));
    ASSERT_EQ(system->externalSubmodels.size(), 1u);
    // The parse itself succeeds and finds its one submodel; the start is then unset by hand, since
    // -1 is what marks a missing position.
    system->bodyPosition.from = -1;
    std::string embedded = text;
    try {
        kbtlink::EmbedSubmodels(embedded, *system);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), path + " has no system section to take its submodels");
    }
    // The error must come before any change to the text, so a caller that catches it still holds
    // the original.
    EXPECT_EQ(embedded, text);
}

TEST_F(EmbeddingLimits, ATextGrowingBeyond64MiBRaises)
{
    // Two submodels of 33 MiB each, mostly comment lines.
    const std::string filler(1023, ':');
    // Each line is 2 + 1021 + 1 = 1024 bytes, so 33 * 1024 of them make 33 MiB. One such submodel
    // stays below the limit of 64 MiB, and only both together, 66 MiB, go beyond it.
    std::string padding;
    for (int i = 0; i < 33 * 1024; ++i)
        padding += ": " + filler.substr(2) + "\n";
    Write("big1.mod", ":: B1\nBIG1 p;\n" + padding + "R1 p = 1;\nEO@;\n");
    Write("big2.mod", ":: B2\nBIG2 p;\n" + padding + "R1 p = 1;\nEO@;\n");
    const std::string path = Write("p.prb", "*: P\n*SYSTEM;\nX1 > @ BIG1 n;\nX2 > @ BIG2 n;\n*END;\n");
    try {
        kbtlink::GetDataWithEmbeddedSubmodels(path);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), path + " with its submodels is larger than 64 MiB");
    }
}

}  // namespace
