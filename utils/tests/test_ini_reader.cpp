/*
 * Checks INI lookups on a well-formed file, then on paths that cannot be loaded. Both tests put
 * their files into the temporary folder before constructing a reader on them.
 */
#include "utils/IniReader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "FifoBound.h"
#include "TempFolderTest.h"

namespace {

class IniReader : public TempFolderTest {};

TEST_F(IniReader, NamesIgnoreCaseAndValuesAreCutAtTheBuffer)
{
    std::ofstream(Path("t.ini")) << "; comment\r\n[Alpha]\r\nKey =  value one  \r\nquoted=\" x \"\r\n"
                                    "num=42abc\r\nneg=-3\r\nword=abc\r\nkey=second\r\n[beta]\r\nkey=b\r\n";
    const utils::CIniReader ini(Path("t.ini"));
    ASSERT_TRUE(ini.IsLoaded());
    struct Row {
        const char* section;
        const char* key;
        // Counts a terminating null, as a C buffer would: with 6, "value one" comes back as the
        // five characters "value", and with 3 even the default "dflt" is cut to "df".
        std::size_t buffer;
        const char* expected;
    } rows[] = {
        {"alpha", "KEY", 200, "value one"}, {"ALPHA", "quoted", 200, " x "}, {"alpha", "key", 6, "value"},
        {"beta", "key", 200, "b"},          {"gamma", "key", 200, "dflt"},   {"alpha", "missing", 3, "df"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ini.GetString(row.section, row.key, "dflt", row.buffer), row.expected) << row.key;
    EXPECT_EQ(ini.GetInt("alpha", "num", 7), 42);
    EXPECT_EQ(ini.GetInt("alpha", "neg", 7), -3);
    // A key that is present without a leading number reads as 0; the default 7 is only for an
    // absent key.
    EXPECT_EQ(ini.GetInt("alpha", "word", 7), 0);
    EXPECT_EQ(ini.GetInt("alpha", "none", 7), 7);
}

TEST_F(IniReader, MissingOrUnfitFilesReadAsEmpty)
{
    ASSERT_EQ(::mkfifo(Path("pipe.ini").c_str(), 0600), 0);
    std::ofstream(Path("huge.ini")) << "[s]\nk=1\n";
    // Extends the file to one byte past the limit, so its size alone makes it unfit.
    ASSERT_EQ(::truncate(Path("huge.ini").c_str(), utils::CIniReader::MaxFileBytes + 1), 0);
    for (const char* name : {"none.ini", "pipe.ini", "huge.ini"}) {
        // Opening a FIFO for reading normally blocks until a writer comes, so a reader that did
        // not turn it away could hang here.
        EXPECT_TRUE(EndsBesidePipe(Path("pipe.ini"), [&] {
            const utils::CIniReader ini(Path(name));
            EXPECT_FALSE(ini.IsLoaded()) << name;
            EXPECT_EQ(ini.GetInt("s", "k", 5), 5) << name;
        })) << name;
    }
}

}  // namespace
