// The diagram and its related text in step: the text regenerated from the
// diagram with its questions, the diagram updated from the text on a copy
// that enters the history only when kept, and neither side newer after.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolderTest.h"
#include "diagram/Part.h"
#include "platform/Seams.h"
#include "platform/tests/TestSupport.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/TextServices.h"

namespace {

using vexdesk::CDiagramDoc;
using vexdesk::CProblemDoc;

// The open text and diagram of the test, as the shell finds them.
class CSyncServices : public vexdesk::CPlainTextServices {
public:
    // The document type is ignored and the path must match character for character. Null means
    // that no editor has the text open, so callers fall back on the file.
    vexdesk::CInputDoc* FindOpenTextDocument(int, const std::string& path) override
    {
        return text && text->GetPathName() == path ? text : nullptr;
    }
    // Reports the change time held in memory, not the file's. On false the caller's time is left
    // untouched.
    bool GetOpenDiagramTime(const std::string& path, std::int64_t& time) override
    {
        if (!diagram || diagram->GetPathName() != path)
            return false;
        time = diagram->GetChangeTime();
        return true;
    }
    // Both pointers are borrowed from the fixture, which owns the documents; null stands for "not
    // open". A test can thus close the text for the lookups by clearing the pointer while the
    // document itself lives on.
    vexdesk::CInputDoc* text = nullptr;
    CDiagramDoc* diagram = nullptr;
};

// Answers the boxes with details from a list (then No) and keeps them.
class ScriptedDetails {
public:
    // The seam's lambda holds this object's address, so the object must stay where it is until the
    // destructor puts the previous seam back. Two of them may nest only if the inner one ends
    // first.
    explicit ScriptedDetails(std::deque<int> answers) : m_answers(std::move(answers))
    {
        m_previous = platform::SetMessageDetailsSeam([this](const platform::MessageDetailsRequest& request) {
            asked.push_back(request);
            // With {Yes} the first box gets Yes and each later one No, so an unexpected question
            // is refused and still shows up in the count of asked.
            const int answer = m_answers.empty() ? utils::MessageResult::No : m_answers.front();
            if (!m_answers.empty())
                m_answers.pop_front();
            return answer;
        });
    }
    ~ScriptedDetails() { platform::SetMessageDetailsSeam(m_previous); }
    std::vector<platform::MessageDetailsRequest> asked;

private:
    std::deque<int> m_answers;
    platform::MessageDetailsSeam m_previous;
};

class DiagramSyncTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::filesystem::copy_file(MORVEX_SOURCE_DIR "/vexdesk/submodels/basic.lbr", Path("basic.lbr"));
        // R1 lies between the labels in and out with the value 1k; the tests below set this
        // against texts that say 5k or 2k.
        std::ofstream(Path("rc.dia"), std::ios::binary)
            << "title \"RC\"\n"
               "part \"basic\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
               "label -200 0 0 \"in\" 1 0 -160\n"
               "label 200 0 0 \"out\" 1 0 -160\n";
        ASSERT_TRUE(diagram.OnOpenDocument(Path("rc.dia")));
        // The previous services are kept for TearDown. The diagram is registered so that the text
        // document can ask for its change time.
        m_previous = vexdesk::SetTextServices(&services);
        services.diagram = &diagram;
    }
    void TearDown() override
    {
        // Must come before the fixture's members are destroyed, or the program would keep a
        // pointer to a dead services object.
        vexdesk::SetTextServices(m_previous);
        TempFolderTest::TearDown();
    }
    // The related text open in an editor with these contents.
    void OpenText(const std::string& contents)
    {
        std::ofstream(Path("rc.prb"), std::ios::binary) << contents;
        ASSERT_TRUE(text.OnOpenDocument(Path("rc.prb")));
        // FindOpenTextDocument compares this name with the path asked for, so it has to be the
        // very path the diagram derives for its text.
        text.SetPathName(Path("rc.prb"));
        services.text = &text;
    }
    // The text as the diagram generates it, taken into the editor.
    void MakeTextAgree()
    {
        // The starting text has no statement for R1 and so differs from the drawing; the Yes lets
        // it be replaced. The scripted answers end with this method, and a test that follows sets
        // up its own list and count.
        OpenText("*: RC\n*SYSTEM;\n*END;\n");
        ScriptedDetails details({utils::MessageResult::Yes});
        ASSERT_TRUE(diagram.UpdateTextFromDiagram(&text, true));
    }
    void ExpectNeitherNewer()
    {
        EXPECT_FALSE(diagram.IsTextNewer());
        EXPECT_FALSE(text.IsDiagramNewer());
    }
    // The "(none)" matches no value the tests expect, so a lost R1 fails the comparison instead of
    // passing unnoticed.
    std::string PartValue()
    {
        for (diagram::CDPart& part : diagram.GetDiagram()->GetParts())
            if (part.GetName() == "R1")
                return part.GetValueTag().GetText();
        return "(none)";
    }

    CSyncServices services;
    CDiagramDoc diagram;
    CProblemDoc text;

private:
    vexdesk::ITextServices* m_previous = nullptr;
};

TEST_F(DiagramSyncTest, TextFromDiagramAsksWithTheDifferenceAndUndoesInOneStep)
{
    OpenText("*: RC\r\n*SYSTEM;\r\nR1 in-out = 5k;\r\n*END;\r\n");
    const std::string old = text.GetText();
    {
        // The inner scope ends this script before the next one is installed, so each seam is
        // restored in turn.
        ScriptedDetails details({utils::MessageResult::No});
        EXPECT_FALSE(diagram.UpdateTextFromDiagram(&text, true));
        ASSERT_EQ(details.asked.size(), 1u);
        EXPECT_EQ(details.asked[0].caption, "Warning");
        EXPECT_EQ(details.asked[0].message.rfind("Problem file 'rc' differs from the related diagram file.", 0), 0u);
        EXPECT_NE(details.asked[0].details.find("  From line 3 on\r\n    -- R1 in-out = 5k;\r\n    + "),
                  std::string::npos)
            << details.asked[0].details;
        EXPECT_EQ(text.GetText(), old);
    }
    ScriptedDetails details({utils::MessageResult::Yes});
    EXPECT_TRUE(diagram.UpdateTextFromDiagram(&text, true));
    EXPECT_NE(text.GetText().find("= 1k;"), std::string::npos) << text.GetText();
    ExpectNeitherNewer();
    // In step now: nothing is asked and the text stays as it is.
    const std::string agreed = text.GetText();
    // The one Yes is used up, so a further question would get No and raise the count to 2; true
    // with a count still at 1 proves that none was put.
    EXPECT_TRUE(diagram.UpdateTextFromDiagram(&text, true));
    EXPECT_EQ(details.asked.size(), 1u);
    EXPECT_EQ(text.GetText(), agreed);
    text.GetTextBuffer().Undo();
    EXPECT_EQ(text.GetText(), old);
}

TEST_F(DiagramSyncTest, TextWithFatalErrorsIsReplacedOnlyAfterYesEvenWithoutAsking)
{
    // The false passed below turns off the question about differences, yet a text that cannot be
    // parsed still needs consent. That question comes through the plain message box, hence one
    // entry in boxes and none in details.
    for (const int answer : {utils::MessageResult::No, utils::MessageResult::Yes}) {
        SCOPED_TRACE(answer);
        OpenText("R1 in-out = ;;;(\r\n");
        const std::string old = text.GetText();
        platform::test::ScriptedBoxes boxes({answer});
        ScriptedDetails details({});
        EXPECT_EQ(diagram.UpdateTextFromDiagram(&text, false), answer == utils::MessageResult::Yes);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("syntax"), std::string::npos) << boxes.texts[0];
        EXPECT_TRUE(details.asked.empty());
        if (answer == utils::MessageResult::Yes) {
            EXPECT_EQ(text.GetText().rfind("*: RC", 0), 0u) << text.GetText();
            ExpectNeitherNewer();
            // A single undo must bring back the broken text whole, so both answers end with the
            // same contents.
            text.GetTextBuffer().Undo();
        }
        EXPECT_EQ(text.GetText(), old);
    }
}

TEST_F(DiagramSyncTest, APartNamedAsNoStatementMayBeIsRefusedAndTheTextStays)
{
    OpenText("*: RC\r\n*SYSTEM;\r\nR1 in-out = 1k;\r\n\r\n*TR;\r\nTR 0 1m;\r\nRUN;\r\n*END;\r\n");
    const std::string old = text.GetText();
    // "1" begins with a digit. The Yes below would let the update through if the difference were
    // asked about, so the empty list shows that the names are checked first.
    for (diagram::CDPart& part : diagram.GetDiagram()->GetParts())
        part.SetName("1");
    platform::test::ScriptedBoxes boxes;
    ScriptedDetails details({utils::MessageResult::Yes});
    EXPECT_FALSE(diagram.UpdateTextFromDiagram(&text, true));
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"The text is not updated: a part's name must begin with a letter or "
                                                    "'_' and hold only letters, digits and '_'. Rename these parts "
                                                    "first: 1"});
    EXPECT_TRUE(details.asked.empty());
    EXPECT_EQ(text.GetText(), old);
}

TEST_F(DiagramSyncTest, DiagramFromTextEntersTheHistoryOnlyWhenKept)
{
    MakeTextAgree();
    text.ReplaceText(utils::ReplaceAll(text.GetText(), "= 1k;", "= 2k;"), nullptr, 0);
    // A redo step that a refused update must leave in place.
    diagram.PushUndoState();
    // Pushing and undoing at once leaves the drawing as it was but with one step to redo.
    diagram.Undo();
    const int states = diagram.GetStateCount();
    {
        ScriptedDetails details({utils::MessageResult::No});
        diagram.UpdateFromText(text);
        ASSERT_EQ(details.asked.size(), 1u);
        EXPECT_EQ(details.asked[0].message.rfind("diagram file 'rc' differs from the related problem file.", 0), 0u);
        EXPECT_EQ(details.asked[0].details, "Value of 'R1' has changed: '1k' --> '2k'\r\n");
        EXPECT_EQ(diagram.GetStateCount(), states);
        EXPECT_TRUE(diagram.CanRedo());
        EXPECT_EQ(PartValue(), "1k");
        // The text still says 2k and the diagram 1k, but a refusal settles the times as well, so
        // neither side counts as newer.
        ExpectNeitherNewer();
    }
    ScriptedDetails details({utils::MessageResult::Yes});
    diagram.UpdateFromText(text);
    EXPECT_EQ(PartValue(), "2k");
    EXPECT_FALSE(diagram.CanRedo());
    // The kept update takes the place of the dropped redo step: the current index is the last of
    // as many states as before, not one beyond.
    EXPECT_EQ(diagram.GetStateIndex(), states - 1);
    ExpectNeitherNewer();
    diagram.Undo();
    EXPECT_EQ(PartValue(), "1k");
}

TEST_F(DiagramSyncTest, MissingItemsOnlyAreShownAndChangeNothing)
{
    MakeTextAgree();
    // C9 exists in the text alone. The update names it but draws nothing, so no state is added,
    // and the times are settled although the text keeps its extra line.
    text.ReplaceText(utils::ReplaceAll(text.GetText(), "*END;", "C9 out = 1u;\r\n*END;"), nullptr, 0);
    const int states = diagram.GetStateCount();
    ScriptedDetails details({});
    diagram.UpdateFromText(text);
    ASSERT_EQ(details.asked.size(), 1u);
    EXPECT_EQ(details.asked[0].buttonMode, 0);
    EXPECT_EQ(details.asked[0].message,
              "The diagram file 'rc' does not contain some parts defined in the problem text file.");
    EXPECT_EQ(details.asked[0].details, "element 'C9' not found in the diagram\r\n");
    EXPECT_EQ(diagram.GetStateCount(), states);
    ExpectNeitherNewer();
}

TEST_F(DiagramSyncTest, TextWithErrorsDoesNotUpdateTheDiagram)
{
    OpenText("R1 in-out = ;;;(\r\n");
    platform::test::ScriptedBoxes boxes;
    const int states = diagram.GetStateCount();
    diagram.UpdateFromText(text);
    // Comparing the whole list also checks that exactly one box appeared.
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Problem Text file contains errors; it cannot be updated from "
                                                    "the diagram"});
    EXPECT_EQ(diagram.GetStateCount(), states);
}

TEST_F(DiagramSyncTest, TextTimeComesFromTheOpenEditorElseTheFile)
{
    // No rc.prb exists yet, neither open nor on disk: the time is then -1, which never counts as
    // newer.
    EXPECT_EQ(diagram.GetTextTime(), -1);
    EXPECT_FALSE(diagram.IsTextNewer());
    OpenText("*: RC\n*SYSTEM;\n*END;\n");
    // Only the editor's time is moved, by 5, and not the file's, so the value read back must come
    // from the open document.
    text.SetChangeTime(diagram.GetChangeTime() + 5);
    EXPECT_EQ(diagram.GetTextTime(), diagram.GetChangeTime() + 5);
    EXPECT_TRUE(diagram.IsTextNewer());
    EXPECT_EQ(text.GetDiagramTime(), diagram.GetChangeTime());
    // With the editor out of the lookup, the time falls back to the stamp of the rc.prb that
    // OpenText wrote.
    services.text = nullptr;
    EXPECT_EQ(diagram.GetTextTime(), editkit::GetFileStamp(Path("rc.prb")));
}

}  // namespace
