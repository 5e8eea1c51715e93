/*
 * Checks the HTML export of the list, first as a string compared byte for byte, then as a file
 * written to a temporary folder. Head and Tail hold the fixed parts of the page, so a case gives
 * only its rows, and an empty list is exactly the two joined.
 */
#include "FakeFileList.h"
#include "TempFolderTest.h"
#include "vexdesk/files/core/ListExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace vexdesk::files {
namespace {

const char* const Head =
    "<html>\r\n<head>\r\n<title>List of files</title>\r\n<style>table{font-size: 7pt; font-family: verdana}</style>\r\n"
    "</head>\r\n<body>\r\n<table cellpadding=1 cellspacing=0 bordercolor=black bordercolordark=white border=\"1\">\r\n"
    "<tr><td><b>Text</b></td><td><b>Diagram</b></td><td><b>Title</b></td><td><b>Size</b></td><td><b>Modified</b></td>"
    "<td><b>Notes</b></td></tr>\r\n";
const char* const Tail = "</table>\r\n</body>\r\n</html>\r\n";

TEST(ListExport, PagesAreByteExact)
{
    // The number before the cells selects the mark: 1 gives a green v, while 0 and 3 give a red x.
    // Empty cells become a non-breaking space, and the markup characters in a title are escaped.
    struct Case {
        std::vector<ExportRow> rows;
        std::string body;
    } cases[] = {
        {{}, ""},
        {{{1, {"rc", "OK", "RC <filter> & \"more\"", "120", "01/02/24 10:00", "notes"}}},
         "<tr><td><font color=green><b>v</b></font> rc</td><td>OK</td><td>RC &lt;filter&gt; &amp; &quot;more&quot;</td>"
         "<td align=right>120</td><td>01/02/24 10:00</td><td>notes\r\n"},
        {{{0, {"new", "", "", "7", "01/02/24 10:00", ""}}, {3, {"bad", "", "Bad", "9", "d", "n"}}},
         "<tr><td><font color=red><b>x</b></font> new</td><td>&nbsp;</td><td>&nbsp;</td><td align=right>7</td>"
         "<td>01/02/24 10:00</td><td>&nbsp;\r\n"
         "<tr><td><font color=red><b>x</b></font> bad</td><td>&nbsp;</td><td>Bad</td><td align=right>9</td>"
         "<td>d</td><td>n\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatListHtml(c.rows), Head + c.body + Tail);
}

class ListExportFile : public TempFolderTest {};

TEST_F(ListExportFile, WritesPrivatelyAndReplacesTheLastExport)
{
    std::string error;
    const std::string path = WriteListHtml(dir, {{1, {"a", "", "", "", "", ""}}}, error);
    ASSERT_EQ(path, Path("list.html")) << error;
    // The second export has no rows, so anything left of the first would show in the comparison
    // below.
    EXPECT_EQ(WriteListHtml(dir, {}, error), path);
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, std::string(Head) + Tail);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // Only the owner may read or write the file, whatever the umask.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // One directory entry means that no temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

TEST_F(ListExportFile, AFailedWriteIsReported)
{
    std::string error;
    // Failure is an empty path plus a message that names the file.
    EXPECT_EQ(WriteListHtml(Path("missing"), {}, error), "");
    EXPECT_NE(error.find("list.html"), std::string::npos);
    EXPECT_EQ(WriteListHtml("", {}, error), "");
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vexdesk::files
