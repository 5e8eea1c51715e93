/*
 * Checks how read-only pages are opened and saved after a question to the user. The fixture holds
 * a real read-only file, and its m_ask records the question and returns m_answer. Opening goes
 * ahead on either answer, whereas saving stops on a no; in both cases the page is read-only again
 * afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "scribant/core/LocalPages.h"
#include "utils/FileUtils.h"

namespace fs = std::filesystem;

namespace {

class LocalPages : public testing::Test {
protected:
    void SetUp() override
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the file turns read-only.
        std::ofstream(m_path) << "<p>old</p>";
        utils::SetFileReadOnly(m_path, true);
    }
    void TearDown() override
    {
        utils::SetFileReadOnly(m_path, false);
        fs::remove(m_path);
    }
    bool Write()
    {
        std::ofstream out(m_path, std::ios::trunc);
        out << "<p>new</p>";
        return static_cast<bool>(out);
    }
    std::string m_path = (fs::temp_directory_path() / ("scribant_local_" + std::to_string(::getpid()) + ".html")).string();
    std::string m_question;
    bool m_answer = false;
    // Reads m_answer at the time of the call, so a test can change the answer between calls.
    std::function<bool(const std::string&)> m_ask = [this](const std::string& question) {
        m_question = question;
        return m_answer;
    };
};

}  // namespace

TEST_F(LocalPages, OpeningAsksAndOpensEitherWay)
{
    int opened = 0;
    for (const bool answer : {false, true}) {
        m_answer = answer;
        bool writableMeanwhile = false;
        EXPECT_TRUE(scribant::OpenLocalPage(m_path, m_ask, [&] {
            ++opened;
            // Sampled inside the callback, because the page is writable only during the open, and
            // only after a yes.
            writableMeanwhile = !utils::IsFileReadOnly(m_path);
            return true;
        }));
        EXPECT_EQ(m_question, "File " + m_path + "\n is read only, edit anyway?");
        EXPECT_EQ(writableMeanwhile, answer);
        EXPECT_TRUE(utils::IsFileReadOnly(m_path));
    }
    EXPECT_EQ(opened, 2);
    // A failed open leaves the page read-only too.
    m_answer = true;
    EXPECT_FALSE(scribant::OpenLocalPage(m_path, m_ask, [] { return false; }));
    EXPECT_TRUE(utils::IsFileReadOnly(m_path));
}

TEST_F(LocalPages, SavingAsksAndNoSavesNothing)
{
    m_answer = false;
    // Write would truncate the page, so the old text found below shows that the callback did not
    // run.
    EXPECT_FALSE(scribant::SaveLocalPage(m_path, m_ask, [&] { return Write(); }));
    EXPECT_EQ(m_question, "File " + m_path + "\nis read only, save anyway?");
    std::ifstream before(m_path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), {}), "<p>old</p>");

    m_answer = true;
    EXPECT_TRUE(scribant::SaveLocalPage(m_path, m_ask, [&] { return Write(); }));
    std::ifstream after(m_path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), "<p>new</p>");
    EXPECT_TRUE(utils::IsFileReadOnly(m_path));

    // A page that may be written is saved without a question.
    utils::SetFileReadOnly(m_path, false);
    // Cleared so that a question left over from the save above cannot be taken for a new one.
    m_question.clear();
    EXPECT_TRUE(scribant::SaveLocalPage(m_path, m_ask, [] { return true; }));
    EXPECT_EQ(m_question, "");
}
