// The diagram window's clipboard, EPS export, part context menu, refresh of
// the libraries and submodel flag, without a display.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CapturedRun.h"
#include "DiagramTestWindow.h"
#include "TempFolderTest.h"
#include "diagram/Diagram.h"
#include "platform/GuiServices.h"
#include "platform/Seams.h"
#include "platform/tests/TestSupport.h"
#include "diagram/Library.h"
#include "utils/MessageSink.h"
#include "utils/Process.h"
#include "vexdesk/diagram/DiagramClipboard.h"
#include "vexdesk/diagram/DiagramCommands.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramView.h"
#include "vexdesk/text/InfoCacheSymbols.h"
#include "vexdesk/text/TextServices.h"

namespace {

using vexdesk::CDiagramView;

// Ends with a slash, so a file name can be appended directly. The macro must expand to a string
// literal, because it is joined to the path by placing the two literals side by side.
const std::string kRcFixture = MORVEX_SOURCE_DIR "/diagram/tests/data/rc_lowpass/";

// Each test works on its own copies of the RC low-pass diagram and its library in a temporary
// folder, so it may rewrite the library or take away write permission without touching the source
// tree. The helpers drive the view as the menu does and look parts up by name. What the tests
// share is the application's clipboard, along with the seams and services that some of them
// replace and put back at their end.
class DiagramClipboardTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // copy_file throws if the target exists or the source is missing, so a broken set-up stops
        // the test here instead of failing later in a confusing place.
        std::filesystem::copy_file(kRcFixture + "rc_lowpass.dia", Path("rc.dia"));
        // The parts of the diagram name their library as "rc", so the library keeps that file
        // name.
        std::filesystem::copy_file(kRcFixture + "rc.lbr", Path("rc.lbr"));
        // The clipboard belongs to the application and outlives a window. Without this, a copy
        // made by an earlier test would break the check that nothing was put there.
        QGuiApplication::clipboard()->clear();
    }

    using Window = diagram_test::CDiagramTestWindow;
    std::unique_ptr<Window> Open(const std::string& path) { return diagram_test::OpenDiagramTestWindow(path); }

    // Asks the view for the state of a command the way a menu does: the view fills in a CmdUI made
    // for that id, and the answer is read back from it.
    static bool Enabled(CDiagramView& view, int id)
    {
        platform::CmdUI ui(id);
        view.UpdateCommand(ui);
        return ui.IsEnabled();
    }
    // Runs the command as the menu would: only when enabled.
    static bool Run(CDiagramView& view, int id)
    {
        // A disabled command gives false without being executed, so ASSERT_TRUE(Run(...)) checks
        // two things at once: that the command was offered and that the view handled it.
        if (!Enabled(view, id))
            return false;
        return view.ExecuteCommand(id);
    }
    // Returns the first part in list order whose name tag has this text, or nullptr. The pointer
    // leads into the diagram's own list, so look the part up again after a command that may remove
    // or replace parts.
    static diagram::CDPart* PartNamed(Window& window, const std::string& name)
    {
        for (diagram::CDPart& part : window.doc.GetDiagram()->GetParts())
            if (part.GetNameTag().GetText() == name)
                return &part;
        return nullptr;
    }
    // Replaces the selection rather than adding to it. The names must exist in the diagram,
    // because a name that is not found would put a nullptr into the selection.
    static void SelectParts(Window& window, std::initializer_list<const char*> names)
    {
        window.doc.ClearSelection();
        for (const char* name : names)
            window.doc.GetSelection().insert(PartNamed(window, name));
    }
    // Compares the positions of the parts, not their outlines or pins. A diagram without parts
    // gives INT_MIN, which lies left of any real position.
    static int RightmostPart(const diagram::CDDiagram& diagram)
    {
        int right = INT_MIN;
        for (const diagram::CDPart& part : diagram.GetParts())
            right = std::max(right, part.GetPosition().x);
        return right;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(DiagramClipboardTest, CopyPutsTheSelectedLinesAndTheirPictureInOneSetting)
{
    auto window = Open(Path("rc.dia"));
    CDiagramView& view = *window->view;
    // Nothing is selected yet, so there is nothing to copy.
    EXPECT_FALSE(Enabled(view, vexdesk::diagramcmd::Copy));
    // A tag selected on its own adds nothing.
    window->doc.GetSelectedTags().insert(&PartNamed(*window, "R1")->GetValueTag());
    EXPECT_FALSE(Enabled(view, vexdesk::diagramcmd::Copy));
    // Called directly, past the disabled command, to show that the method itself leaves the
    // clipboard alone when the selection holds no object to write.
    view.CopySelectionText();
    EXPECT_FALSE(platform::IsClipboardFormatAvailable(vexdesk::DiagramClipboardFormat()));

    // C1 is named first on purpose: the text expected below starts with R1, so the order comes
    // from the diagram's list and not from the order of selecting.
    SelectParts(*window, {"C1", "R1"});
    ASSERT_TRUE(Run(view, vexdesk::diagramcmd::Copy));
    const std::string text = platform::GetClipboardText(vexdesk::DiagramClipboardFormat());
    // List order, one LF-ended line each, no title or submodel line.
    EXPECT_EQ(text, "part \"rc\" Resistor 1000 -1000 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
                    "part \"rc\" Capacitor 2000 0 0 \"C1\" 1 150 0 \"1u\" 1 150 100\n");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The text and the image are offered together, so another program can take the picture while a
    // diagram window takes the lines.
    EXPECT_TRUE(data->hasImage());
    const QImage image = view.GetSelectionImage();
    ASSERT_FALSE(image.isNull());
    // Half size: the resistor alone is 400 units wide with its pins, the
    // two parts span more than 1000 units, at 0.5 units per device unit.
    EXPECT_GT(image.width(), 500);
    EXPECT_LT(image.width(), 1200);
    // Nothing changed in the document.
    EXPECT_FALSE(window->doc.IsModified());
}

TEST_F(DiagramClipboardTest, ThePictureOfAWideSelectionStaysWithinItsLimit)
{
    // Two parts 200000 units apart. At the usual half size the picture would be about 100000
    // pixels wide, far over the limit of 4096.
    std::ofstream(Path("wide.dia")) << "title \"wide\"\n"
                                       "part \"rc\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
                                       "part \"rc\" Resistor 200000 3000 0 \"R2\" 1 0 -120 \"1k\" 1 0 100\n";
    auto window = Open(Path("wide.dia"));
    window->view->Selector().SelectAll();
    const QImage image = window->view->GetSelectionImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_LE(image.width(), 4096);
    // The lower bound shows that the picture is scaled to just fit the limit, not shrunk further
    // than needed.
    EXPECT_GT(image.width(), 4000);
    // The proportions stay: 3000 units down over 200000 across.
    EXPECT_LT(image.height(), 200);
    // Fitting 200000 units into 4096 pixels gives about 0.02 pixels per unit, so 3000 units down
    // become about 61 pixels, and the parts' own height adds a little. An unscaled height would be
    // 1500 or more.
    EXPECT_GT(image.height(), 50);
}

TEST_F(DiagramClipboardTest, CutLeavesOnlyTheTextAndIsOneUndoStep)
{
    auto window = Open(Path("rc.dia"));
    CDiagramView& view = *window->view;
    // An image left by an earlier copy must go too.
    SelectParts(*window, {"R1"});
    ASSERT_TRUE(Run(view, vexdesk::diagramcmd::Copy));
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
    // Taken after the copy, so that the difference below counts the steps of the cut alone.
    const int states = window->doc.GetStateCount();
    ASSERT_TRUE(Run(view, vexdesk::diagramcmd::Cut));
    // Fetched again, since the data object of the earlier copy may be gone once the clipboard's
    // contents have changed.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_FALSE(data->hasImage());
    // Comparing the whole list also shows that neither plain text nor any other format is left
    // beside the diagram's own.
    EXPECT_EQ(data->formats(), QStringList{"application/x-vexdesk-VexdeskDiagram"});
    EXPECT_EQ(PartNamed(*window, "R1"), nullptr);
    EXPECT_EQ(window->doc.GetStateCount(), states + 1);
    window->view->UndoEdit();
    EXPECT_NE(PartNamed(*window, "R1"), nullptr);
}

// Pastes three times, twice by command and once by key, and follows the part count: 5 at first,
// then 7, 9 and 11, and back to 9 and 7 by two undos.
TEST_F(DiagramClipboardTest, PasteIsOneSelectedModifiedStepRightOfTheDiagramAndTwiceFurtherRight)
{
    auto window = Open(Path("rc.dia"));
    CDiagramView& view = *window->view;
    SelectParts(*window, {"R1", "C1"});
    // A connector goes along with the two parts, so the selection after the paste must hold three
    // objects while the part count grows by two.
    window->doc.GetSelection().insert(&*window->doc.GetDiagram()->GetConnectors().begin());
    ASSERT_TRUE(Run(view, vexdesk::diagramcmd::Copy));
    EXPECT_FALSE(window->doc.IsModified());
    const int states = window->doc.GetStateCount();
    // Measured before the paste, because afterwards the new parts would count as well.
    const int rightBefore = RightmostPart(*window->doc.GetDiagram());
    ASSERT_TRUE(Run(view, vexdesk::diagramcmd::Paste));
    diagram::CDDiagram& sheet = *window->doc.GetDiagram();
    EXPECT_EQ(sheet.GetParts().size(), 7u);
    EXPECT_EQ(window->doc.GetSelection().size(), 3u);
    EXPECT_TRUE(window->doc.IsModified());
    EXPECT_EQ(window->doc.GetStateCount(), states + 1);
    // Right of everything, on the grid.
    int leftPasted = INT_MAX;
    // After a paste the selection consists of the new objects, which is how they are told apart
    // from the originals. The cast passes over the pasted connector, since the positions compared
    // here are those of parts.
    for (diagram::CDSelectable* object : window->doc.GetSelection())
        if (auto* part = dynamic_cast<diagram::CDPart*>(object))
            leftPasted = std::min(leftPasted, part->GetPosition().x);
    EXPECT_GT(leftPasted, rightBefore);
    // Parts sit on a grid of 100 units. A shift that is not a multiple of it would leave the
    // pasted pins off the grid.
    EXPECT_EQ(leftPasted % 100, 0);
    // The connectivity is already up to date: a rebuild changes nothing.
    const std::size_t nodes = sheet.GetNodes().size();
    const std::size_t markers = sheet.GetMarkers().size();
    // Connectivity is derived from the objects in the diagram. If the paste had left it stale,
    // this rebuild would change the number of nodes or markers.
    sheet.BuildConnectivity(&window->doc.GetSelection());
    EXPECT_EQ(sheet.GetNodes().size(), nodes);
    EXPECT_EQ(sheet.GetMarkers().size(), markers);

    // The second paste is measured against the first copy, not the original, so copies must not
    // land on top of one another.
    const int rightAfterFirst = RightmostPart(sheet);
    ASSERT_TRUE(Run(view, vexdesk::diagramcmd::Paste));
    int leftSecond = INT_MAX;
    for (diagram::CDSelectable* object : window->doc.GetSelection())
        if (auto* part = dynamic_cast<diagram::CDPart*>(object))
            leftSecond = std::min(leftSecond, part->GetPosition().x);
    EXPECT_GT(leftSecond, rightAfterFirst);
    EXPECT_EQ(window->doc.GetDiagram()->GetParts().size(), 9u);

    // The keys do the same: Ctrl+V pastes a third copy.
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    // sendEvent delivers the key before it returns, so the new count can be checked on the next
    // line without running an event loop.
    QCoreApplication::sendEvent(&view, &paste);
    EXPECT_EQ(window->doc.GetDiagram()->GetParts().size(), 11u);
    // Takes back the paste made by the key, from 11 parts to 9. The undo after it takes back the
    // second command's paste, from 9 to 7.
    window->view->UndoEdit();

    // Undo takes back one whole paste.
    window->view->UndoEdit();
    EXPECT_EQ(window->doc.GetDiagram()->GetParts().size(), 7u);
}

TEST_F(DiagramClipboardTest, PasteIntoAnotherOrAnEmptyDiagramKeepsPlacesThatMeetNothing)
{
    auto source = Open(Path("rc.dia"));
    SelectParts(*source, {"R1"});
    ASSERT_TRUE(Run(*source->view, vexdesk::diagramcmd::Copy));
    // The source window is closed before the paste, so what is pasted can come only from the
    // clipboard and not from the document it was copied from.
    source.reset();

    std::ofstream(Path("other.dia")) << "title \"other\"\n";
    auto empty = Open(Path("other.dia"));
    ASSERT_TRUE(Enabled(*empty->view, vexdesk::diagramcmd::Paste));
    ASSERT_TRUE(Run(*empty->view, vexdesk::diagramcmd::Paste));
    ASSERT_EQ(empty->doc.GetDiagram()->GetParts().size(), 1u);
    // R1 keeps its own place (1000, -1000), because the empty diagram has nothing it could meet.
    // The shift to the right is for a diagram that already has objects in the way.
    EXPECT_EQ(empty->doc.GetDiagram()->GetParts().begin()->GetPosition().x, 1000);
    EXPECT_EQ(empty->doc.GetDiagram()->GetParts().begin()->GetPosition().y, -1000);
    // The copied text has no title line, so the target keeps the title it had.
    EXPECT_EQ(empty->doc.GetDiagram()->GetTitle(), "other");
}

// A taken name loses its trailing digits and gets the lowest number from 1 that is free. Parts and
// labels follow the same rule, and a name that is free in the target is left as it is.
TEST_F(DiagramClipboardTest, APastedPartOrLabelWhoseNameIsTakenGetsTheNextFreeName)
{
    std::ofstream(Path("named.dia")) << "title \"named\"\n"
                                        "part \"rc\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
                                        "part \"rc\" Resistor 0 1000 0 \"Rload7\" 1 0 -120 \"1k\" 1 0 100\n"
                                        "part \"rc\" Capacitor 1000 0 0 \"C2\" 1 150 0 \"1u\" 1 150 100\n"
                                        "part \"rc\" Ground 2000 0 0\n"
                                        "label 3000 0 0 \"in\" 1 0 -160\n";
    auto window = Open(Path("named.dia"));
    window->view->Selector().SelectAll();
    ASSERT_TRUE(Run(*window->view, vexdesk::diagramcmd::Copy));
    // Lists the parts of the last paste, recognised by being selected, in list order. HasType
    // leaves out the ground, whose line carries no name.
    const auto pastedNames = [&window]() {
        std::vector<std::string> names;
        for (const diagram::CDPart& part : window->doc.GetDiagram()->GetParts())
            if (part.GetSymbol().HasType() &&
                window->doc.GetSelection().count(const_cast<diagram::CDPart*>(&part)))
                names.push_back(part.GetName());
        return names;
    };
    // Unlike pastedNames this lists the labels of the whole diagram, old and new, so the expected
    // lists grow with each paste.
    const auto labels = [&window]() {
        std::vector<std::string> names;
        for (const diagram::CDNodeLabel& label : window->doc.GetDiagram()->GetLabels())
            names.push_back(label.GetName());
        return names;
    };
    // The text in what is added to failure messages, so that they tell which of the two pastes
    // went wrong.
    struct Row {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> labels;
    };
    // The clipboard holds R1, Rload7 and C2 both times. First paste: R1 is taken, so R2; Rload1 is
    // free although the original is Rload7; C1 is free. Second paste: R1 and R2 are taken, so R3;
    // Rload1 is taken, so Rload2; C1 and C2 are taken, so C3.
    const Row rows[] = {{"first paste", {"R2", "Rload1", "C1"}, {"in", "in1"}},
                        {"second paste", {"R3", "Rload2", "C3"}, {"in", "in1", "in2"}}};
    // The rows depend on their order, since the second starts from the diagram that the first has
    // left.
    for (const Row& row : rows) {
        ASSERT_TRUE(Run(*window->view, vexdesk::diagramcmd::Paste)) << row.what;
        EXPECT_EQ(pastedNames(), row.names) << row.what;
        EXPECT_EQ(labels(), row.labels) << row.what;
        // No name is marked as used twice.
        for (const diagram::DiagramMarker& marker : window->doc.GetDiagram()->GetMarkers())
            EXPECT_EQ(marker.message.find("more than once"), std::string::npos) << row.what << " " << marker.message;
    }
    // Into a diagram that bears none of the names, they stay.
    std::ofstream(Path("empty.dia")) << "title \"empty\"\n";
    // The same clipboard contents go into a second window while the first stays open. Names are
    // compared within the target diagram, not across windows.
    auto other = Open(Path("empty.dia"));
    ASSERT_TRUE(Run(*other->view, vexdesk::diagramcmd::Paste));
    std::vector<std::string> kept;
    for (const diagram::CDPart& part : other->doc.GetDiagram()->GetParts())
        if (part.GetSymbol().HasType())
            kept.push_back(part.GetName());
    EXPECT_EQ(kept, (std::vector<std::string>{"R1", "Rload7", "C2"}));
    ASSERT_EQ(other->doc.GetDiagram()->GetLabels().size(), 1u);
    EXPECT_EQ(other->doc.GetDiagram()->GetLabels().begin()->GetName(), "in");
}

TEST_F(DiagramClipboardTest, PasteOfNothingUsefulChangesNothing)
{
    auto window = Open(Path("rc.dia"));
    const int states = window->doc.GetStateCount();
    // Three kinds of useless text: none at all, lines that are no diagram lines, and lines a
    // diagram file may have but that describe no object to paste.
    for (const std::string& text : {std::string(), std::string("nonsense line\nmore nonsense\n"),
                                   std::string("title \"stolen\"\nmodel\n")}) {
        SCOPED_TRACE(text);
        platform::SetClipboardText(text, vexdesk::DiagramClipboardFormat());
        // Called directly instead of through Run, which would skip a disabled command and leave
        // the paste itself untested.
        window->view->OnEditPaste();
        EXPECT_EQ(window->doc.GetStateCount(), states);
        EXPECT_FALSE(window->doc.IsModified());
        // The third text brings a title of its own, which must not replace the title of the open
        // diagram.
        EXPECT_EQ(window->doc.GetDiagram()->GetTitle(), "RC low-pass filter driven by a 2 ms pulse");
    }
}

TEST_F(DiagramClipboardTest, PastesTooLargeToSaveAreRefusedAndMissingSymbolsToldOnce)
{
    auto window = Open(Path("rc.dia"));
    const int states = window->doc.GetStateCount();
    const std::size_t parts = window->doc.GetDiagram()->GetParts().size();
    {
        // Another program may offer any amount; more than a file may hold
        // would make a diagram that does not open again.
        platform::test::ScriptedBoxes boxes({utils::MessageResult::Ok});
        // The text starts with a proper part line, so it is the size that causes the refusal. That
        // line is 25 bytes with its line end, and 64 MiB are 67108864 bytes, which gives the
        // 67108889 of the message.
        platform::SetClipboardText("part \"rc\" Resistor 0 0 0\n" + std::string(diagram::MaxFileBytes, ' '),
                                   vexdesk::DiagramClipboardFormat());
        window->view->OnEditPaste();
        EXPECT_EQ(window->doc.GetStateCount(), states);
        EXPECT_FALSE(window->doc.IsModified());
        EXPECT_EQ(window->doc.GetDiagram()->GetParts().size(), parts);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_TRUE(boxes.texts[0].starts_with("Nothing was pasted: the clipboard holds 67108889 bytes, more than the "
                                               "64 MiB a diagram may take."))
            << boxes.texts[0];
    }
    // Symbols found nowhere: one box for all of them, and the parts arrive.
    std::string lines;
    // Gives L0 to L39, 500 units apart, each with a different symbol from a library that does not
    // exist.
    for (int i = 0; i < 40; ++i)
        lines += "part \"gone\" Lost" + std::to_string(i) + " " + std::to_string(i * 500) + " 0 0 \"L" +
                 std::to_string(i) + "\" 1 0 -120\n";
    // A new set of boxes, so that its count starts at zero and covers this paste alone.
    platform::test::ScriptedBoxes boxes({utils::MessageResult::Ok});
    platform::SetClipboardText(lines, vexdesk::DiagramClipboardFormat());
    window->view->OnEditPaste();
    // A part whose symbol is missing is still added, so its line is not lost from the diagram.
    EXPECT_EQ(window->doc.GetDiagram()->GetParts().size(), parts + 40);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("The symbols of 40 parts are missing."), std::string::npos) << boxes.texts[0];
    // The message names five parts, starting with L0, and gives the others as a number: 40 less 5
    // leaves the 35 in its last line.
    EXPECT_NE(boxes.texts[0].find("\nL0: symbol Lost0 of library gone\n"), std::string::npos) << boxes.texts[0];
    EXPECT_TRUE(boxes.texts[0].ends_with("\nand 35 more.")) << boxes.texts[0];
}

TEST_F(DiagramClipboardTest, ReadOnlyDiagramRefusesCutAndPasteButCopies)
{
    auto window = Open(Path("rc.dia"));
    SelectParts(*window, {"R1"});
    // Fills the clipboard first, so that Paste being disabled below cannot be put down to an empty
    // clipboard.
    ASSERT_TRUE(Run(*window->view, vexdesk::diagramcmd::Copy));
    window.reset();
    // Replaces the whole mode, leaving the owner the right to read. The diagram is then opened
    // anew with that mode in place.
    std::filesystem::permissions(Path("rc.dia"), std::filesystem::perms::owner_read);
    auto locked = Open(Path("rc.dia"));
    // A user such as root can write despite the mode, and then the document is not read-only and
    // there is nothing to check.
    if (!locked->doc.IsReadOnly())
        GTEST_SKIP() << "running with rights that ignore file modes";
    // With a part selected, Cut and Delete are disabled because of the read-only document and not
    // for want of a selection.
    SelectParts(*locked, {"C1"});
    EXPECT_TRUE(Enabled(*locked->view, vexdesk::diagramcmd::Copy));
    EXPECT_FALSE(Enabled(*locked->view, vexdesk::diagramcmd::Cut));
    EXPECT_FALSE(Enabled(*locked->view, vexdesk::diagramcmd::Paste));
    EXPECT_FALSE(Enabled(*locked->view, vexdesk::diagramcmd::Delete));
}

// One inch wide: a rectangle from 0 to 1000 with nothing else.
TEST_F(DiagramClipboardTest, EpsHasTheTrueSizeAndGhostscriptRendersIt)
{
    std::ofstream(Path("inch.dia")) << "title \"inch\"\nrectangle 0 0 1000 500 solid\ntext 100 200 \"note\"\n";
    auto window = Open(Path("inch.dia"));
    const std::string eps = Path("inch.eps");
    window->view->WriteEps(eps, *window->doc.GetDiagram());
    const std::string text = ReadFile(eps);
    std::smatch box;
    ASSERT_TRUE(std::regex_search(text, box, std::regex("%%BoundingBox: (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)")));
    // The box gives left, bottom, right and top, so the width is the third number less the first.
    // The 1000 units of the rectangle are one inch, which is 72 points.
    const int width = std::stoi(box[3]) - std::stoi(box[1]);
    // 72 points, the pen and the rounding to whole points outward at most.
    EXPECT_GE(width, 72);
    EXPECT_LE(width, 76);
    // rfind with position 0 can match only at the very start, so this tests that the file begins
    // with the EPS header.
    EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
    // The checks of the header and the declared box have already run; without Ghostscript just the
    // drawing part is skipped.
    if (utils::FindProgramOnPath("gs").empty())
        GTEST_SKIP() << "no ghostscript";
    // The bbox device draws nothing to a file but reports the area the marks really cover, so the
    // size declared in the header is compared with the size drawn.
    const CapturedRun run =
        RunCaptured({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bbox", eps}, Path("gs.log"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::smatch drawn;
    // The device also prints a box with fractions under a longer name. The two percent signs
    // directly before BoundingBox pick out the line with whole numbers.
    ASSERT_TRUE(std::regex_search(run.output, drawn, std::regex("%%BoundingBox: (\\d+) (\\d+) (\\d+) (\\d+)")))
        << run.output;
    const int drawnWidth = std::stoi(drawn[3]) - std::stoi(drawn[1]);
    EXPECT_GE(drawnWidth, 71);
    EXPECT_LE(drawnWidth, 74);
}

TEST_F(DiagramClipboardTest, ExportAsksBeforeReplacingAndWritesTheChosenFile)
{
    auto window = Open(Path("rc.dia"));
    std::string asked;
    // Stands in for the file dialog: it records the path the view proposes and answers with
    // out.eps, whatever was proposed.
    const platform::FileDialogSeam previous = platform::SetFileDialogSeam([&](const platform::FileDialogRequest& r) {
        asked = r.initialPath;
        return Path("out.eps");
    });
    std::ofstream(Path("out.eps")) << "old";
    {
        platform::test::ScriptedBoxes boxes({utils::MessageResult::No});
        // Run gives true although the user says no: the result means that the command was handled,
        // not that a file was written.
        ASSERT_TRUE(Run(*window->view, vexdesk::diagramcmd::ExportPostScript));
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("This file already exists."), std::string::npos);
    }
    EXPECT_EQ(ReadFile(Path("out.eps")), "old");
    // The proposed name is the diagram's own path with the extension changed to eps.
    EXPECT_EQ(asked, Path("rc.eps"));
    {
        platform::test::ScriptedBoxes boxes({utils::MessageResult::Yes});
        window->view->ExportPostScript();
    }
    EXPECT_EQ(ReadFile(Path("out.eps")).rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
    // The seam outlives the test, while the function set here refers to the local variable asked,
    // so the previous one has to be back before the test ends.
    platform::SetFileDialogSeam(previous);
}

TEST_F(DiagramClipboardTest, ContextMenuOfAPartSelectsItAloneAndShowsItsRows)
{
    auto window = Open(Path("rc.dia"));
    CDiagramView& view = *window->view;
    // C1 is selected beforehand so that the check further down shows the menu replacing the
    // selection with R1 and not adding to it.
    SelectParts(*window, {"C1"});
    // R1 stands at (1000, -1000); the window shows the diagram from its
    // scroll position at the zoom's scale.
    const diagram::Point device = view.GetContext().ToDevicePoint({1000, -1000});
    std::unique_ptr<QMenu> menu = view.BuildContextMenu(device);
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    // Separators have no text of their own, so they are written as a dash to make the grouping of
    // the rows part of the comparison.
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QString("-") : action->text());
    EXPECT_EQ(texts, (QStringList{"Edit properties of part 'R1'", "-", "Edit symbol 'Resistor' in symbol library 'rc'"}));
    // The default action is the first row, the part's properties.
    EXPECT_EQ(menu->defaultAction(), menu->actions().front());
    ASSERT_EQ(window->doc.GetSelection().size(), 1u);
    EXPECT_EQ(*window->doc.GetSelection().begin(), PartNamed(*window, "R1"));
    // Nowhere near a part: no menu.
    EXPECT_EQ(view.BuildContextMenu(view.GetContext().ToDevicePoint({5000, 5000})), nullptr);
}

TEST_F(DiagramClipboardTest, ContextMenuOfASubmodelPartOffersTheSubmodelsCommands)
{
    std::filesystem::copy_file(MORVEX_SOURCE_DIR "/examples/rcstage.mod", Path("rcstage.mod"));
    // The symbol's type is rcstage, which links the part to the submodel in rcstage.mod. That is
    // what gives X1 the additional rows.
    std::ofstream(Path("sub.lbr")) << "symbol Stage\nshortcut X\ntype rcstage\nborder -100 -50 200 100\n"
                                      "pin -200 0 -100 0 in generic\npin 200 0 100 0 out generic\n"
                                      "rect -100 -50 200 100\n";
    std::ofstream(Path("ladder.dia")) << "title \"ladder\"\npart \"sub\" Stage 0 0 0 \"X1\" 1 0 -120 \"\" 0 0 100\n";
    // An empty diagram is enough: the row for editing the submodel's diagram is enabled because
    // this file exists.
    std::ofstream(Path("rcstage.dia")) << "title \"stage\"\n";
    diagram_test::CModelFolderEnvironment environment(Path("models"));
    vexdesk::CInfoCaches caches(environment);
    vexdesk::CPlainTextServices services;
    // The caches are handed over by address, so they must live as long as these services are in
    // use.
    services.caches = &caches;
    vexdesk::ITextServices* previousServices = vexdesk::SetTextServices(&services);
    auto window = Open(Path("ladder.dia"));
    CDiagramView& view = *window->view;
    std::unique_ptr<QMenu> menu = view.BuildContextMenu(view.GetContext().ToDevicePoint({0, 0}));
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    // Disabled rows are marked "(off)", so one comparison covers the wording, the order and the
    // state of the rows.
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QString("-") : action->text() + (action->isEnabled() ? "" : " (off)"));
    // No PDF or documentation beside the submodel; its diagram exists.
    EXPECT_EQ(texts, (QStringList{"Edit properties of part 'X1'", "-",
                                  "View description of submodel 'rcstage' in PDF (off)",
                                  "View description of submodel 'rcstage' in HTML (off)",
                                  "Edit diagram of submodel 'rcstage'", "Edit text of submodel 'rcstage'", "-",
                                  "Edit symbol 'Stage' in symbol library 'sub'"}))
        << texts.join("|").toStdString();
    EXPECT_EQ(view.GetMenuSubmodel().path, Path("rcstage.mod"));
    // The header: where "RCSTAGE" starts, past the two comment lines.
    EXPECT_EQ(view.GetMenuSubmodel().headerOffset,
              static_cast<std::int64_t>(ReadFile(Path("rcstage.mod")).find("RCSTAGE in")));
    EXPECT_EQ(view.GetMenuSubmodel().range[0], -1);
    // The window is closed first, while the services it was opened with are still set. They are
    // local to this test, so the previous ones are put back before it ends.
    window.reset();
    vexdesk::SetTextServices(previousServices);
}

TEST_F(DiagramClipboardTest, RefreshLibrariesNamesThePartsItRemovesAndUndoBringsThemBack)
{
    // The library loses its capacitor.
    std::string library = ReadFile(Path("rc.lbr"));
    const std::size_t from = library.find("symbol Capacitor");
    // The text from the capacitor's symbol up to the ground's is what gets cut out, so the ground
    // has to follow the capacitor in the library file.
    const std::size_t to = library.find("symbol Ground");
    ASSERT_NE(from, std::string::npos);
    // The program's library cache, which the refresh empties.
    diagram_test::CModelFolderEnvironment environment(Path("models"));
    vexdesk::CInfoCaches caches(environment);
    vexdesk::CInfoCacheSymbols symbols(caches, environment);
    vexdesk::CPlainTextServices services;
    services.caches = &caches;
    vexdesk::ITextServices* previousServices = vexdesk::SetTextServices(&services);
    diagram::ILibrarySymbols* previousSymbols = vexdesk::SetDiagramSymbols(&symbols);
    // Opened before the library is rewritten, so the diagram starts with the full set of symbols
    // and C1 is there to be removed.
    auto window = Open(Path("rc.dia"));
    // The resistor gains a third pin as well.
    std::string changed = library.substr(0, from) + library.substr(to);
    const std::string pinB = "pin 200 0 100 0 b generic\n";
    // Inserted straight after the line of pin b, so the new pin joins the same symbol and the
    // resistor goes from two pins to three.
    changed.insert(changed.find(pinB) + pinB.size(), "pin 0 -200 0 -50 c generic\n");
    // The temporary stream is closed at the end of this statement, so the new library is complete
    // on disk before the refresh reads it.
    std::ofstream(Path("rc.lbr"), std::ios::trunc) << changed;
    platform::test::ScriptedBoxes boxes({utils::MessageResult::Ok});
    ASSERT_TRUE(Run(*window->view, vexdesk::diagramcmd::RefreshLibraries));
    EXPECT_EQ(PartNamed(*window, "C1"), nullptr);
    ASSERT_NE(PartNamed(*window, "R1"), nullptr);
    // Pins follow the new symbol; the diagram still draws and writes.
    EXPECT_EQ(PartNamed(*window, "R1")->GetPins().size(), 3u);
    // Drawing and writing after the refresh would show up a part that still relied on its old
    // symbol.
    window->view->RenderDiagram();
    EXPECT_NE(window->doc.GetDiagram()->WriteText().find("Resistor 1000 -1000"), std::string::npos);
    ASSERT_EQ(boxes.texts.size(), 1u);
    // The user is told by name which part was removed, in a single box.
    EXPECT_NE(boxes.texts[0].find("C1"), std::string::npos);
    // The removal is a step in the history, so C1 returns although the library file no longer has
    // its symbol.
    window->view->UndoEdit();
    EXPECT_NE(PartNamed(*window, "C1"), nullptr);
    // Closed before the symbols and services are put back, since the local ones it was opened with
    // end with this test.
    window.reset();
    vexdesk::SetDiagramSymbols(previousSymbols);
    vexdesk::SetTextServices(previousServices);
}

TEST_F(DiagramClipboardTest, SubmodelFlagIsCheckedAndOneUndoStep)
{
    auto window = Open(Path("rc.dia"));
    platform::CmdUI before(vexdesk::diagramcmd::SubmodelFlag);
    window->view->UpdateCommand(before);
    EXPECT_EQ(before.Check(), 0);
    ASSERT_TRUE(Run(*window->view, vexdesk::diagramcmd::SubmodelFlag));
    // A fresh CmdUI, so that the check mark comes from this update and is not left over from the
    // earlier one.
    platform::CmdUI after(vexdesk::diagramcmd::SubmodelFlag);
    window->view->UpdateCommand(after);
    EXPECT_EQ(after.Check(), 1);
    EXPECT_TRUE(window->doc.GetDiagram()->IsSubmodel());
    // A submodel diagram is not run.
    EXPECT_FALSE(Enabled(*window->view, 6156));
    // A single undo clears the flag again, so setting it took one step.
    window->view->UndoEdit();
    EXPECT_FALSE(window->doc.GetDiagram()->IsSubmodel());
}

}  // namespace
