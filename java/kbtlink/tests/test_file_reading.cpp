// Model files named by the Java caller are read only when they are regular
// files within the front end's limit; anything else is refused at once.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "java/kbtlink/KbtFiles.h"
#include "utils/tests/FifoBound.h"
#include "utils/tests/TempFolderTest.h"

namespace {

class KbtFileReading : public TempFolderTest {};

TEST_F(KbtFileReading, PipesFoldersAndHugeFilesAreRefusedWithTheirReason)
{
    // Nobody writes to this pipe, so a plain blocking open for reading would wait for ever.
    ASSERT_EQ(::mkfifo(Path("pipe.mod").c_str(), 0600), 0);
    std::filesystem::create_directory(Path("folder.mod"));
    std::ofstream(Path("huge.mod")) << ":: H\n";
    // Stretches the file to one byte past the limit without writing 64 MiB of data.
    ASSERT_EQ(::truncate(Path("huge.mod").c_str(), static_cast<off_t>(kbtlink::MaxTextSize) + 1), 0);
    // The braces stand for the full path, which is known only at run time and is put in below.
    const struct {
        std::string name;
        std::string error;  // after the path
    } rows[] = {
        {"pipe.mod", "failed to open {}\nnot a regular file"},
        {"folder.mod", "failed to open {}\nIs a directory"},
        {"huge.mod", "{} is larger than 64 MiB"},
        {"missing.mod", "failed to open {}\nNo such file or directory"},
    };
    for (const auto& row : rows) {
        const std::string path = Path(row.name);
        std::string expected = row.error;
        expected.replace(expected.find("{}"), 2, path);
        std::string error;
        // Both results start with the value a refusal must not leave or give, so a call that does
        // nothing cannot pass the test.
        std::string text = "stale";
        bool read = true;
        // Each row takes both ways in: TryReadFileText has to answer false, while
        // GetDataWithoutDocumentation has to raise the error with its reason. They run inside
        // EndsBesidePipe because a read that waits on the pipe would otherwise hang the test.
        EXPECT_TRUE(EndsBesidePipe(Path("pipe.mod"), [&] {
            read = kbtlink::TryReadFileText(path, text);
            try {
                kbtlink::GetDataWithoutDocumentation(path);
            } catch (const std::runtime_error& failure) {
                error = failure.what();
            }
        })) << row.name;
        EXPECT_FALSE(read) << row.name;
        EXPECT_EQ(error, expected);
    }
}

}  // namespace
