// A diagram file changed by another program while its document is open:
// read again as a step Undo takes back, or kept, and then not replaced by a
// save without the user's word.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TempFolderTest.h"
#include "platform/tests/TestSupport.h"
#include "utils/MessageSink.h"
#include "vexdesk/diagram/DiagramDoc.h"

namespace diagram_changed_on_disk {
namespace {

namespace fs = std::filesystem;
using vexdesk::CDiagramDoc;

std::string DrawnFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// As another program writes it, later than anything the document read.
void RewriteOutside(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
}

std::string RectangleLines(int count)
{
    std::string text = "title \"\"\n";
    for (int i = 0; i < count; ++i)
        text += "rectangle " + std::to_string(i * 100) + " 0 " + std::to_string(i * 100 + 50) + " 50 0\n";
    return text;
}

class DiagramChangedOnDiskTest : public TempFolderTest {
protected:
    std::string Open(CDiagramDoc& doc, int rectangles)
    {
        const std::string path = Path("drawn.dia");
        std::ofstream(path, std::ios::binary) << RectangleLines(rectangles);
        EXPECT_TRUE(doc.OnOpenDocument(path));
        doc.SetPathName(path);
        doc.SetModifiedFlag(false);
        return path;
    }
    static std::size_t Count(CDiagramDoc& doc) { return doc.GetDiagram()->GetRectangles().size(); }
    static void Edit(CDiagramDoc& doc)
    {
        doc.PushUndoState();
        doc.GetDiagram()->Insert(diagram::CDRectangle({900, 900, 950, 950}, false));
    }
};

TEST_F(DiagramChangedOnDiskTest, TheFileReadAgainIsAStepThatUndoTakesBack)
{
    CDiagramDoc doc;
    const std::string path = Open(doc, 1);
    ASSERT_EQ(Count(doc), 1u);
    Edit(doc);
    ASSERT_EQ(Count(doc), 2u);
    RewriteOutside(path, RectangleLines(3));
    {
        platform::test::ScriptedBoxes boxes({utils::MessageResult::Yes});
        doc.CheckFileOnDisk();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("Undo brings them back"), std::string::npos);
    }
    EXPECT_EQ(Count(doc), 3u);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetStateCount(), 3);
    // The edits come back, and differ from the file; Redo returns to it.
    doc.Undo();
    EXPECT_EQ(Count(doc), 2u);
    EXPECT_TRUE(doc.IsModified());
    doc.Undo();
    EXPECT_EQ(Count(doc), 1u);
    EXPECT_TRUE(doc.IsModified());
    doc.Redo();
    doc.Redo();
    EXPECT_EQ(Count(doc), 3u);
    EXPECT_FALSE(doc.IsModified());
    // The file is the window's now: the save asks nothing.
    platform::test::ScriptedBoxes none;
    doc.CheckFileOnDisk();
    Edit(doc);
    EXPECT_TRUE(doc.DoFileSave());
    EXPECT_TRUE(none.texts.empty());
}

TEST_F(DiagramChangedOnDiskTest, KeptThenSavedAsksBeforeReplacingTheOtherProgramsFile)
{
    CDiagramDoc doc;
    const std::string path = Open(doc, 1);
    Edit(doc);
    const std::string theirs = RectangleLines(3);
    RewriteOutside(path, theirs);
    {
        platform::test::ScriptedBoxes boxes({utils::MessageResult::No});
        doc.CheckFileOnDisk();
        EXPECT_EQ(boxes.texts.size(), 1u);
        // The same change is not asked for twice.
        doc.CheckFileOnDisk();
        EXPECT_EQ(boxes.texts.size(), 1u);
    }
    EXPECT_EQ(Count(doc), 2u);
    EXPECT_EQ(doc.GetStateCount(), 2);
    {
        platform::test::ScriptedBoxes boxes({utils::MessageResult::No});
        EXPECT_FALSE(doc.DoFileSave());
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("since it was read here"), std::string::npos);
    }
    EXPECT_EQ(DrawnFileText(path), theirs);
    EXPECT_TRUE(doc.IsModified());
    {
        platform::test::ScriptedBoxes boxes({utils::MessageResult::Yes});
        EXPECT_TRUE(doc.DoFileSave());
        EXPECT_EQ(boxes.texts.size(), 1u);
    }
    EXPECT_NE(DrawnFileText(path), theirs);
    EXPECT_FALSE(doc.IsModified());
    // A later change is asked for again.
    RewriteOutside(path, RectangleLines(4));
    platform::test::ScriptedBoxes boxes({utils::MessageResult::No});
    doc.CheckFileOnDisk();
    EXPECT_EQ(boxes.texts.size(), 1u);
}

TEST_F(DiagramChangedOnDiskTest, AFileThatCannotBeReadLeavesTheHistoryAndStillCounts)
{
    CDiagramDoc doc;
    const std::string path = Open(doc, 1);
    Edit(doc);
    // Caught by the other program in the middle of its writing.
    RewriteOutside(path, "title \"\"\nrectangle 0 0 5");
    {
        platform::test::ScriptedBoxes boxes({utils::MessageResult::Yes});
        doc.CheckFileOnDisk();
        // The question, then why the file could not be read.
        EXPECT_EQ(boxes.texts.size(), 2u);
    }
    EXPECT_EQ(Count(doc), 2u);
    EXPECT_EQ(doc.GetStateCount(), 2);
    EXPECT_TRUE(doc.IsModified());
    platform::test::ScriptedBoxes boxes({utils::MessageResult::No});
    // Not asked again for the same file, but not replaced unasked either.
    doc.CheckFileOnDisk();
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_EQ(boxes.texts.size(), 1u);
}

}  // namespace
}  // namespace diagram_changed_on_disk
