/*
 * Checks that edits to an INI file change only the line they are meant to change, and that a
 * refused or failed edit leaves the file as it was. The tests follow one path: put a file in the
 * temporary folder, construct a writer on it, queue changes with SetString, then call Save. The
 * result is compared as raw bytes, so line endings and blank lines count, and the first test also
 * reads each value back through the reader.
 */
#include "utils/IniWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "utils/IniReader.h"
#include "utils/RegularFile.h"
#include "TempFolderTest.h"

namespace {

class IniWriter : public TempFolderTest {
protected:
    // Goes around the INI parser and returns the raw text, so differences the parser would hide
    // still show up.
    std::string Read(const std::string& name) const
    {
        std::string text;
        utils::ReadRegularFile(Path(name), utils::CIniReader::MaxFileBytes, text);
        return text;
    }
};

TEST_F(IniWriter, ChangesKeysAndKeepsEveryOtherLine)
{
    struct Row {
        // Null means that no file exists before the save, which differs from an existing empty
        // file.
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } rows[] = {
        // A new file is written with LF.
        {nullptr, "Mapping", "EntryCount", "1", "[Mapping]\nEntryCount=1\n"},
        // The first of equal keys changes; comments and the other sections stay.
        {"; c\r\n[mapping]\r\nentry1=A,R\r\nEntry1=B,C\r\n\r\n[Other]\r\nx=1\r\n", "Mapping", "Entry1", "X,L",
         "; c\r\n[mapping]\r\nentry1=X,L\r\nEntry1=B,C\r\n\r\n[Other]\r\nx=1\r\n"},
        // A missing key joins the first block of its section, before blank lines.
        {"[Mapping]\nEntryCount=1\n\n[Other]\nx=1\n[Mapping]\ny=2\n", "Mapping", "Entry2", "OPAMP,@OPAMP",
         "[Mapping]\nEntryCount=1\nEntry2=OPAMP,@OPAMP\n\n[Other]\nx=1\n[Mapping]\ny=2\n"},
        // A missing section goes to the end; a missing final line break is added.
        {"[Other]\nx=1", "Mapping", "EntryCount", "0", "[Other]\nx=1\n[Mapping]\nEntryCount=0\n"},
        // Values the reader would change are quoted.
        {nullptr, "S", "k", " padded ", "[S]\nk=\" padded \"\n"},
        {nullptr, "S", "k", "\"q\"", "[S]\nk=\"\"q\"\"\n"},
        {nullptr, "S", "k", "", "[S]\nk=\n"},
    };
    int n = 0;
    for (const Row& row : rows) {
        // Gives each row a file of its own, so no row starts from what an earlier one saved.
        const std::string name = "t" + std::to_string(n++) + ".ini";
        if (row.before)
            std::ofstream(Path(name), std::ios::binary) << row.before;
        utils::CIniWriter writer(Path(name));
        ASSERT_TRUE(writer.SetString(row.section, row.key, row.value)) << name;
        writer.Save();
        EXPECT_EQ(Read(name), row.after) << name;
        // Closes the round trip: the quotes put around " padded " or "\"q\"" must come off again,
        // so that the reader returns exactly the value that was set.
        EXPECT_EQ(utils::CIniReader(Path(name)).GetString(row.section, row.key, "?", 1000), row.value) << name;
    }
}

TEST_F(IniWriter, AKeyAddedTwiceIsOneLine)
{
    utils::CIniWriter writer(Path("t.ini"));
    ASSERT_TRUE(writer.SetString("Mapping", "Entry1", "A,R"));
    ASSERT_TRUE(writer.SetString("Mapping", "EntryCount", "1"));
    // Matches the pending Entry1 despite the different case. The value is replaced in place, so
    // the line keeps its first spelling and its position before EntryCount.
    ASSERT_TRUE(writer.SetString("mapping", "ENTRY1", "A,C"));
    writer.Save();
    EXPECT_EQ(Read("t.ini"), "[Mapping]\nEntry1=A,C\nEntryCount=1\n");
}

TEST_F(IniWriter, WhatOneLineCannotHoldIsRefused)
{
    std::ofstream(Path("t.ini")) << "[S]\nk=1\n";
    utils::CIniWriter writer(Path("t.ini"));
    // Each row would break the line structure: an empty key, a key that would parse as something
    // else, a line break inside a value, or a section name that is empty or cannot stand between
    // brackets.
    struct Row {
        const char* section;
        const char* key;
        const char* value;
    } rows[] = {
        {"S", "", "v"},   {"S", "a=b", "v"}, {"S", "[k", "v"}, {"S", ";k", "v"}, {"S", " k", "v"},
        {"S", "k", "a\nb"}, {"S", "k", "a\rb"}, {"S\n", "k", "v"}, {"a]b", "k", "v"}, {"", "k", "v"},
    };
    for (const Row& row : rows)
        EXPECT_FALSE(writer.SetString(row.section, row.key, row.value)) << row.key << "|" << row.value;
    // Refused changes must leave nothing queued, so this save reproduces the original content.
    writer.Save();
    EXPECT_EQ(Read("t.ini"), "[S]\nk=1\n");
}

TEST_F(IniWriter, FailuresThrowAndLoseNothing)
{
    // A file the reader refuses is never written over.
    std::ofstream(Path("huge.ini")) << "[s]\nk=1\n";
    ASSERT_EQ(::truncate(Path("huge.ini").c_str(), utils::CIniReader::MaxFileBytes + 1), 0);
    {
        utils::CIniWriter writer(Path("huge.ini"));
        ASSERT_TRUE(writer.SetString("s", "k", "2"));
        EXPECT_THROW(writer.Save(), std::runtime_error);
    }
    struct stat status;
    ASSERT_EQ(::stat(Path("huge.ini").c_str(), &status), 0);
    // An unchanged size shows that the refused file was neither truncated nor replaced by a short
    // new one.
    EXPECT_EQ(static_cast<std::uint64_t>(status.st_size), utils::CIniReader::MaxFileBytes + 1);

    // A folder that does not exist, and a folder without write permission.
    try {
        utils::CIniWriter writer(Path("missing/t.ini"));
        writer.SetString("s", "k", "1");
        writer.Save();
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const std::runtime_error& error) {
        // The message has to name the full path, so that a user can tell which file could not be
        // saved.
        EXPECT_NE(std::string(error.what()).find(Path("missing/t.ini")), std::string::npos) << error.what();
    }
    // Root bypasses permission bits, so the locked folder would not stop the save and the check
    // would fail.
    if (::geteuid() != 0) {
        ASSERT_EQ(::mkdir(Path("locked").c_str(), 0700), 0);
        std::ofstream(Path("locked/t.ini")) << "[s]\nk=1\n";
        // Mode 0500 still allows entering the folder and reading the file, but not creating or
        // renaming entries. The file itself stays writable, so the expected failure comes from the
        // folder.
        ASSERT_EQ(::chmod(Path("locked").c_str(), 0500), 0);
        utils::CIniWriter writer(Path("locked/t.ini"));
        writer.SetString("s", "k", "2");
        EXPECT_THROW(writer.Save(), std::runtime_error);
        EXPECT_EQ(Read("locked/t.ini"), "[s]\nk=1\n");
    }
}

TEST_F(IniWriter, AnExistingFileKeepsItsPermissions)
{
    std::ofstream(Path("t.ini")) << "[s]\nk=1\n";
    // The mode is set explicitly, so the result does not depend on the umask in force when the
    // file was created.
    ASSERT_EQ(::chmod(Path("t.ini").c_str(), 0640), 0);
    utils::CIniWriter writer(Path("t.ini"));
    writer.SetString("s", "k", "2");
    writer.Save();
    struct stat status;
    ASSERT_EQ(::stat(Path("t.ini").c_str(), &status), 0);
    // The mask drops the file type bits of st_mode and keeps the permission, set-id and sticky
    // bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

}  // namespace
