// The property editors of the diagram window off screen: the parameter text
// of submodel parts read and written back, the field checks that keep a
// dialog open, OK as one undo step, Cancel leaving the diagram as it was,
// and the dialog and page a part or a tag opens.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DiagramTestWindow.h"
#include "DiagramTextWindows.h"
#include "TempFolderTest.h"
#include "diagram/Diagram.h"
#include "diagram/Part.h"
#include "diagram/SimpleObjects.h"
#include "platform/Seams.h"
#include "platform/tests/TestSupport.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "vexdesk/diagram/DiagramPropsDlgs.h"
#include "vexdesk/diagram/DiagramSources.h"
#include "vexdesk/diagram/DiagramTextCommands.h"
#include "vexdesk/statements/StatementContext.h"
#include "vexdesk/statements/SupportDlg.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/ProblemView.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/ui/CSDialog.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace {

using vexdesk::SubmodelFormal;
namespace propsid = vexdesk::propsid;

// Each row gives a parameter text, the submodel's formals and the expected outcome. The values
// come back in the order of the formals, and a formal the text doesn't set keeps its default:
// "C=22n" against R = 1k, C = 100n reads as {"1k", "22n"}.
TEST(SubmodelParameterText, ReadsByNameByPositionAndAfterACatalogue)
{
    const std::vector<SubmodelFormal> two = {{"R", "1k"}, {"C", "100n"}};
    const std::vector<SubmodelFormal> one = {{"K", "2"}};
    // The formals are held by pointer, so that rows share the two lists above; those lists must
    // stay alive as long as the table.
    struct Case {
        const char* text;
        const std::vector<SubmodelFormal>* formals;
        const char* catalog;
        std::vector<std::string> values;
    };
    // In "5k,,9,X=1,C=1=2" the 5k goes to R, the empty piece uses up the place of C without
    // setting it, and 9 is the third position of a submodel with two. If the empty piece took no
    // place, 9 would land in C and the row would expect {"5k", "9"}.
    const Case cases[] = {
        {"", &two, "", {"1k", "100n"}},
        {"C=22n", &two, "", {"1k", "22n"}},
        {" C = 22n ,R=\t3k", &two, "", {"3k", "22n"}},
        {"5k,47n", &two, "", {"5k", "47n"}},
        // A positional value past the formals, an empty one and a piece with
        // two '=' are dropped; a name the submodel lacks gives nothing.
        {"5k,,9,X=1,C=1=2", &two, "", {"5k", "100n"}},
        {"7", &one, "", {"7"}},
        {"K=7", &one, "", {"7"}},
        // The catalogue piece in front takes no position.
        {"&parts.amp,7", &one, "parts.amp", {"7"}},
        {"&parts.amp,5k,47n", &two, "parts.amp", {"5k", "47n"}},
        {"&parts.amp", &two, "parts.amp", {"1k", "100n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const vexdesk::SubmodelParameterValues read = vexdesk::ReadSubmodelParameterText(c.text, *c.formals);
        EXPECT_EQ(read.catalog, c.catalog);
        // Comparing the whole vectors also checks their length: one value per formal, whatever
        // number of pieces the text holds.
        EXPECT_EQ(read.values, c.values);
    }
}

// The opposite direction: the catalogue comes first with "&" in front, then the values that differ
// from their defaults as NAME=value. A submodel with a single formal gets the bare value, so {"7"}
// for K = 2 becomes "7" and not "K=7".
TEST(SubmodelParameterText, WritesOnlyChangedValuesAndOneParameterWithoutItsName)
{
    const std::vector<SubmodelFormal> two = {{"R", "1k"}, {"C", "100n"}};
    const std::vector<SubmodelFormal> one = {{"K", "2"}};
    struct Case {
        const char* catalog;
        const std::vector<SubmodelFormal>* formals;
        std::vector<std::string> values;
        const char* text;
    };
    const Case cases[] = {
        {"", &two, {"1k", "100n"}, ""},
        {"cat.c1", &two, {"1k", "100n"}, "&cat.c1"},
        {"", &two, {"2k", "100n"}, "R=2k"},
        {"", &two, {"2k", "22n"}, "R=2k,C=22n"},
        // Compared as written: "1.0k" is not the default "1k".
        {"", &two, {"1.0k", ""}, "R=1.0k"},
        {"", &one, {"7"}, "7"},
        {"", &one, {"2"}, ""},
        {"cat.c1", &one, {"7"}, "&cat.c1,7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An empty value counts as unchanged and is left out, as the row {"1.0k", ""} shows: C is
        // not written although "" differs from "100n".
        EXPECT_EQ(vexdesk::BuildSubmodelParameterText(c.catalog, *c.formals, c.values), c.text);
        // What is written reads back to the same values.
        const vexdesk::SubmodelParameterValues read = vexdesk::ReadSubmodelParameterText(c.text, *c.formals);
        EXPECT_EQ(read.catalog, c.catalog);
        // An empty value can't come back as empty, because the text has no trace of it. {"1.0k",
        // ""} is written as "R=1.0k" and reads back as {"1.0k", "100n"}, so the default is
        // expected in its place.
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(read.values[i], c.values[i].empty() ? (*c.formals)[i].defaultText : c.values[i]);
    }
}

TEST(DiagramPropsText, ControlCharactersAreFound)
{
    // Besides the codes below the blank, DEL (0x7F) counts as a control character. The row with
    // umlauts guards the other side: the bytes of non-ASCII letters are negative where char is
    // signed, and a plain "less than blank" test would report them.
    const std::pair<const char*, bool> cases[] = {
        {"", false}, {"plain text", false}, {"Grüße 'x'", false}, {"a\nb", true},
        {"a\r", true}, {"\tx", true},      {"x\x7F", true},       {"x\x1b", true},
    };
    for (const auto& [text, found] : cases)
        EXPECT_EQ(utils::HasControlCharacter(text), found) << text;
}

// Help in every dialog leads to that dialog's entry on the dialogs page.
TEST(DiagramPropsHelp, EveryDialogHasItsOwnTopic)
{
    const std::string map = utils::ReadWholeFile(MORVEX_SOURCE_DIR "/help/books/context.map");
    const std::string page = utils::ReadWholeFile(MORVEX_SOURCE_DIR "/help/books/guide/dialogs.html");
    // The element dialog stands here with both of its template ids, since each has its own help
    // entry. The list is kept by hand: a new property dialog is checked after its id is added.
    const int dialogs[] = {
        vexdesk::CDiagramTitleDlg::IDD,      vexdesk::CPartPropsElementDlg::IDD,
        vexdesk::CPartPropsElementDlg::IDD_NAME_ONLY, vexdesk::CPartPropsModuleDlg::IDD,
        vexdesk::CPartPropsLabelDlg::IDD,    vexdesk::CBusEntryProperties::IDD,
        vexdesk::CTextNoteDlg::IDD,
    };
    for (const int id : dialogs) {
        SCOPED_TRACE(id);
        const int topic = vexdesk::DialogHelpTopic(id);
        // An assertion rather than an expectation, because the topic number becomes part of the
        // text searched for below; with -1 that search would say nothing useful.
        ASSERT_NE(topic, -1);
        const std::string anchor = "d" + std::to_string(id);
        // The line breaks on both sides make this a match of a whole line. Without them topic 12
        // would also be found inside 112, and anchor d30 inside d307. It also means that the entry
        // can't stand on the first line of the map.
        EXPECT_NE(map.find("\n" + std::to_string(topic) + " guide/dialogs.html#" + anchor + "\n"), std::string::npos);
        EXPECT_NE(page.find("id=\"" + anchor + "\""), std::string::npos);
    }
}

// A symbol for a submodel: type names the submodel, two pins.
const char* const kPropsStageLibrary =
    "symbol Stage\n"
    "shortcut S\n"
    "type RCSTAGE\n"
    "border -100 -100 100 100\n"
    "pin -200 0 -100 0 in generic\n"
    "pin 200 0 100 0 out generic\n"
    "rect -100 -100 100 100\n"
    "\n"
    "symbol Single\n"
    "shortcut O\n"
    "type ONE\n"
    "border -100 -100 100 100\n"
    "pin -200 0 -100 0 a generic\n"
    "pin 200 0 100 0 b generic\n"
    "rect -100 -100 100 100\n"
    "\n"
    "symbol Sum\n"
    "shortcut U\n"
    "type SU\n"
    "border -100 -100 100 100\n"
    "pin -200 0 -100 0 a generic\n"
    "pin 200 0 100 0 y generic\n"
    "rect -100 -100 100 100\n"
    "\n"
    "symbol Lost\n"
    "shortcut L\n"
    "type LOST\n"
    "border -100 -100 100 100\n"
    "pin -200 0 -100 0 a generic\n"
    "rect -100 -100 100 100\n";

// The defaults 1k and 100n are what the expected texts of the submodel tests rest on: a value
// equal to them is left out when the parameters are written. Changing them here changes those
// rows.
const char* const kPropsStageSubmodel =
    ":: One RC section\n"
    "RCSTAGE in, :: input\n"
    "        out / :: output\n"
    "        R = 1k,  :: series resistance\n"
    "        C = 100n; :: capacitance to ground\n"
    "R1 in, out = R;\n"
    "C1 out = C;\n"
    "EO@;\n";

// The submodel with one parameter, for the case where a value is written without its name. Its
// default 2 is what turns an entered "2" into an empty text.
const char* const kPropsSingleSubmodel =
    ":: One gain\n"
    "ONE a, b / K = 2;\n"
    "R1 a, b = K;\n"
    "EO@;\n";

// Opens a diagram in a temporary folder and drives the modal property dialogs from inside their
// own event loops. A test usually opens a diagram, passes an edit function and an action to
// WithDialog, and then compares the document's state index, the part's texts and the collected
// messages. The text services and the message sink are program-wide, so both are replaced for the
// test and put back afterwards.
class DiagramPropsTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        const std::string fixture = MORVEX_SOURCE_DIR "/diagram/tests/data/rc_lowpass/";
        std::filesystem::copy_file(fixture + "rc_lowpass.dia", Path("rc.dia"));
        std::filesystem::copy_file(fixture + "rc.lbr", Path("rc.lbr"));
        // Submodels are found beside the diagram through the caches.
        std::filesystem::create_directories(Path("models"));
        // The caches are built from the environment and the sources from both, which fixes this
        // order; TearDown drops them the other way round.
        m_environment = std::make_unique<diagram_test::CModelFolderEnvironment>(Path("models"));
        m_caches = std::make_unique<vexdesk::CInfoCaches>(*m_environment);
        m_sources = std::make_unique<vexdesk::CDiagramSources>(*m_caches, *m_environment);
        m_services.caches = m_caches.get();
        // The previous services are kept, as TearDown must put them back: the installed pointer
        // leads into this fixture object, which is gone after the test.
        m_previousServices = vexdesk::SetTextServices(&m_services);
        // Messages are collected instead of shown and answered with OK. A real message box would
        // wait for a user and stop the run.
        m_previousSink = utils::SetMessageSink([this](const std::string& text, unsigned int, unsigned int) {
            messages.push_back(text);
            return utils::MessageResult::Ok;
        });
    }
    // The window goes while this fixture's services are still installed, and the caches go after
    // both. The sink is put back first, so a message raised while closing no longer reaches the
    // list.
    void TearDown() override
    {
        utils::SetMessageSink(m_previousSink);
        window.reset();
        vexdesk::SetTextServices(m_previousServices);
        m_sources.reset();
        m_caches.reset();
        TempFolderTest::TearDown();
    }

    // Reads the file afresh, so a loop that calls this for each row starts without the edits of
    // the row before. The new window is opened before the assignment destroys the old one.
    void OpenRc() { window = diagram_test::OpenDiagramTestWindow(Path("rc.dia")); }
    // Both values are put between quotes in the diagram file as they are, so they must not contain
    // a quote themselves. X3 and SU1 get no submodel file: X3 serves the test of a submodel that
    // can't be found, SU1 the one of a part without a value.
    void OpenStages(const std::string& stageValue, const std::string& singleValue)
    {
        // Each stream is a temporary that ends with its statement, so the files are written and
        // closed before the window below reads them.
        std::ofstream(Path("stage.lbr"), std::ios::binary) << kPropsStageLibrary;
        std::ofstream(Path("rcstage.mod"), std::ios::binary) << kPropsStageSubmodel;
        std::ofstream(Path("one.mod"), std::ios::binary) << kPropsSingleSubmodel;
        std::ofstream(Path("stages.dia"), std::ios::binary)
            << "title \"t\"\n"
            << "part \"stage\" Stage 1000 1000 0 \"X1\" 1 0 -200 \"" << stageValue << "\" 1 0 200\n"
            << "part \"stage\" Single 3000 1000 0 \"X2\" 1 0 -200 \"" << singleValue << "\" 1 0 200\n"
            << "part \"stage\" Lost 5000 1000 0 \"X3\" 1 0 -200 \"\" 1 0 200\n"
            << "part \"stage\" Sum 7000 1000 0 \"SU1\" 1 0 -200 \"\" 1 0 200\n";
        window = diagram_test::OpenDiagramTestWindow(Path("stages.dia"));
        // A failed assertion leaves this helper but not the calling test; it tells a badly written
        // diagram text apart from a fault in the dialogs.
        ASSERT_EQ(Doc().GetDiagram()->GetParts().size(), 4u);
    }
    vexdesk::CDiagramDoc& Doc() { return window->doc; }
    vexdesk::CDiagramView& View() { return *window->view; }
    // A reference has to be returned even when the name isn't found, so the failure is recorded
    // and the first part stands in for it. Checks that follow such a failure are about the wrong
    // part.
    diagram::CDPart& PartNamed(const std::string& name)
    {
        for (diagram::CDPart& part : Doc().GetDiagram()->GetParts())
            if (part.GetName() == name)
                return part;
        ADD_FAILURE() << "no part " << name;
        return Doc().GetDiagram()->GetParts().front();
    }

    // Runs edit; act works on the modal dialog it opens, which act must end.
    // opened receives the dialog's template id (0 when none opened).
    bool WithDialog(const std::function<bool()>& edit, const std::function<void(platform::CDialog&)>& act,
                    int& opened)
    {
        opened = 0;
        // Queued before edit is called, because edit doesn't return until its dialog has ended.
        // The timer fires within the dialog's own event loop, waits there for the modal widget and
        // then hands it to act. If no dialog comes up in time, opened keeps its 0.
        QTimer::singleShot(0, [&] {
            if (!platform::test::ProcessUntil([] { return QApplication::activeModalWidget() != nullptr; }))
                return;
            auto* dialog = dynamic_cast<platform::CDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Noted before act runs, since act ends the dialog.
            opened = dialog->TemplateId();
            act(*dialog);
        });
        // The result of the edit function is passed on. In these tests it is true when the edit
        // changed the diagram and false after Cancel or when nothing changed.
        return edit();
    }
    // The edit opens no dialog.
    bool WithoutDialog(const std::function<bool()>& edit)
    {
        // A dialog that opens against expectation is cancelled at once; otherwise edit would wait
        // in it forever and the test would hang instead of failing.
        bool opened = false;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = dynamic_cast<platform::CDialog*>(QApplication::activeModalWidget())) {
                opened = true;
                dialog->EndDialog(platform::IDCANCEL);
            }
        });
        const bool changed = edit();
        // When edit opens no dialog, no event loop has run yet and the timer is still queued. It
        // has to run now, while the local variable it refers to exists.
        QCoreApplication::processEvents();
        EXPECT_FALSE(opened);
        return changed;
    }

    static void SetText(platform::CDialog& dialog, int id, const std::string& text)
    {
        auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(QString::fromStdString(text));
    }
    static void Press(platform::CDialog& dialog, int id)
    {
        // The cast gives null both for an unknown id and for a control of another kind, so the
        // assertion covers the two. A click on a disabled button does nothing, and its handlers
        // have run by the time click returns.
        auto* button = qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    // OK; when the dialog stayed open, notes it and cancels.
    static void OkOrCancel(platform::CDialog& dialog, bool& stayedOpen)
    {
        Press(dialog, platform::IDOK);
        // A dialog that accepted its fields is hidden by now, so one that is still visible has
        // refused them. It must be cancelled then, or the edit function waiting on it would not
        // return.
        stayedOpen = dialog.isVisible();
        if (stayedOpen)
            Press(dialog, platform::IDCANCEL);
    }

    std::unique_ptr<diagram_test::CDiagramTestWindow> window;
    // The texts given to the message sink, in order. Tests with several rows clear it for each
    // row, so that the counts apply to one dialog.
    std::vector<std::string> messages;

private:
    utils::MessageSink m_previousSink;
    std::unique_ptr<diagram_test::CModelFolderEnvironment> m_environment;
    std::unique_ptr<vexdesk::CInfoCaches> m_caches;
    std::unique_ptr<vexdesk::CDiagramSources> m_sources;
    // The related text open in an editor, when a test opens it.
    class CPropsTextServices : public vexdesk::CPlainTextServices {
    public:
        // The path is compared as plain text and the template number is ignored. While no text is
        // set the answer is null, which makes the related text count as closed.
        vexdesk::CInputDoc* FindOpenTextDocument(int, const std::string& path) override
        {
            return text && text->GetPathName() == path ? text : nullptr;
        }
        // Not owned: null until OpenRelatedText points it to the fixture's own document.
        vexdesk::CInputDoc* text = nullptr;
    };

protected:
    // The text has the diagram's folder and base name, rc.prb beside rc.dia. It stays open for the
    // rest of the test, because nothing sets the pointer back to null.
    void OpenRelatedText(const std::string& contents)
    {
        std::ofstream(Path("rc.prb"), std::ios::binary) << contents;
        ASSERT_TRUE(m_text.OnOpenDocument(Path("rc.prb")));
        // The lookup compares this path with the one asked for, so it is set to the same spelling
        // that Path gives.
        m_text.SetPathName(Path("rc.prb"));
        m_services.text = &m_text;
    }

private:
    // Declared before the services that point to it, so it is destroyed after them.
    vexdesk::CProblemDoc m_text;
    CPropsTextServices m_services;
    vexdesk::ITextServices* m_previousServices = nullptr;
};

// A refused field must keep the dialog open, show one message and leave the document's history
// alone. An accepted pair of name and value must be a single step: one Undo brings back R1 as well
// as its 1k.
TEST_F(DiagramPropsTest, ElementFieldsAreCheckedAndOkIsOneUndoStep)
{
    struct Case {
        const char* name;
        const char* value;
        bool accepted;
        const char* message;  // part of the message shown, "" for none
    };
    // For "2k +" the expected part of the message is a single blank, which any message of more
    // than one word satisfies. That row checks that the statement is refused, not how the refusal
    // is worded.
    const Case cases[] = {
        {"R7", "2k", true, ""},
        {"R1", "\\1 * 2", true, ""},
        {"1R", "1k", false, "Identifier must begin with a letter"},
        {"", "1k", false, "Name is unspecified"},
        {"R1", "2k +", false, " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        OpenRc();
        messages.clear();
        const int before = Doc().GetStateIndex();
        bool stayedOpen = false;
        std::string preview;
        int opened = 0;
        const bool changed = WithDialog(
            [&] { return vexdesk::EditPartProperties(View(), &PartNamed("R1"), vexdesk::PartPageValue); },
            [&](platform::CDialog& dialog) {
                SetText(dialog, propsid::Name, c.name);
                SetText(dialog, propsid::Value, c.value);
                // Read after both fields are set and before OK, while the dialog's controls still
                // exist. It is compared later with the statement of the changed part.
                preview = qobject_cast<QLabel*>(dialog.GetDlgItem(vexdesk::stmtid::Preview))->text().toStdString();
                OkOrCancel(dialog, stayedOpen);
            },
            opened);
        EXPECT_EQ(opened, vexdesk::CPartPropsElementDlg::IDD);
        EXPECT_EQ(changed, c.accepted);
        EXPECT_EQ(stayedOpen, !c.accepted);
        if (c.accepted) {
            // The text after the expectation is evaluated just on failure, when the list has an
            // entry, so front isn't called on an empty list.
            EXPECT_TRUE(messages.empty()) << messages.front();
            EXPECT_EQ(Doc().GetStateIndex(), before + 1);
            EXPECT_TRUE(Doc().IsModified());
            // Looking the part up by its new name checks the renaming as well; with the old name
            // still in place the lookup records a failure.
            EXPECT_EQ(PartNamed(c.name).GetValueTag().GetText(), c.value);
            // The preview is the statement the part now writes.
            EXPECT_EQ(preview, PartNamed(c.name).WriteModelText(nullptr));
            Doc().Undo();
            EXPECT_EQ(PartNamed("R1").GetValueTag().GetText(), "1k");
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages.front().find(c.message), std::string::npos) << messages.front();
            EXPECT_EQ(Doc().GetStateIndex(), before);
            EXPECT_EQ(PartNamed("R1").GetValueTag().GetText(), "1k");
        }
    }
}

TEST_F(DiagramPropsTest, WithTheRelatedTextOpenTheStatementIsCheckedInItsPlace)
{
    struct Case {
        bool textOpen;
        const char* value;
        bool accepted;
    };
    // k9 is declared nowhere: only a check against the text finds that out,
    // and offers to declare it.
    const Case cases[] = {{false, "k9 * 2", true}, {true, "k9 * 2", false}, {true, "2k", true}};
    // The row with the text closed has to come first. Opening a new diagram doesn't close the
    // related text again, so each row after the first open one runs with it open.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.textOpen ? "open " : "closed ") + c.value);
        OpenRc();
        if (c.textOpen)
            OpenRelatedText("*: RC\n*SYSTEM;\n*END;\n");
        bool stayedOpen = false;
        bool expressionEnabled = false;
        int offered = 0;
        int opened = 0;
        const bool changed = WithDialog(
            [&] { return vexdesk::EditPartProperties(View(), &PartNamed("R1"), vexdesk::PartPageName); },
            [&](platform::CDialog& dialog) {
                // The Expression button shows whether the dialog has a text to work with; in this
                // fixture that is the case when the text is open in an editor.
                expressionEnabled = dialog.GetDlgItem(vexdesk::stmtid::Expression)->isEnabled();
                SetText(dialog, propsid::Value, c.value);
                // The offer to declare the name is declined.
                QTimer::singleShot(0, [&] {
                    if (auto* asked = dynamic_cast<platform::CDialog*>(QApplication::activeModalWidget());
                        asked && asked != &dialog) {
                        offered = asked->TemplateId();
                        asked->EndDialog(platform::IDCANCEL);
                    }
                });
                OkOrCancel(dialog, stayedOpen);
            },
            opened);
        // If OK made no offer, the timer may still be queued. It runs here, while the variables it
        // refers to are in scope.
        QCoreApplication::processEvents();
        EXPECT_EQ(changed, c.accepted);
        EXPECT_EQ(stayedOpen, !c.accepted);
        EXPECT_EQ(expressionEnabled, c.textOpen);
        EXPECT_EQ(offered, c.accepted ? 0 : vexdesk::CUnknownIdentifierDlg::TemplateId);
        EXPECT_EQ(PartNamed("R1").GetValueTag().GetText(), c.accepted ? c.value : "1k");
    }
}

// Opening a tag leads to the dialog of the part that owns it, with the focus on the field for that
// tag, and leaves that part as the sole selection. The later steps depend on this selection.
TEST_F(DiagramPropsTest, APartOrItsTagOpensTheRightDialogOnTheRightField)
{
    OpenRc();
    // The reference is kept through the whole test, which is possible because each dialog in it is
    // cancelled.
    diagram::CDPart& r1 = PartNamed("R1");
    struct Case {
        diagram::CDTag* tag;
        int focused;
    };
    const Case cases[] = {{&r1.GetValueTag(), propsid::Value}, {&r1.GetNameTag(), propsid::Name}};
    std::string htmlTip;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focused);
        int focused = 0;
        bool valueShown = false;
        bool htmlOnly = false;
        int opened = 0;
        WithDialog([&] { return vexdesk::EditDiagramTagOwner(View(), c.tag); },
                   [&](platform::CDialog& dialog) {
                       focused = dialog.ControlId(dialog.focusWidget());
                       valueShown = qobject_cast<QCheckBox*>(dialog.GetDlgItem(propsid::ValueShown))->isChecked();
                       const auto& props = dynamic_cast<vexdesk::CPartPropsElementDlg&>(dialog);
                       const QList<QAction*> actions = props.ToolBar()->actions();
                       // The size is checked first, so that front is not called on an empty tool
                       // bar. An element is to offer the HTML page and no other action.
                       htmlOnly = actions.size() == 1 && actions.front()->data().toInt() == vexdesk::propscmd::ViewHtml;
                       if (!actions.empty())
                           htmlTip = actions.front()->toolTip().toStdString();
                       Press(dialog, platform::IDCANCEL);
                   },
                   opened);
        EXPECT_EQ(opened, vexdesk::CPartPropsElementDlg::IDD);
        EXPECT_EQ(focused, c.focused);
        EXPECT_TRUE(valueShown);
        EXPECT_TRUE(htmlOnly);
        ASSERT_EQ(Doc().GetSelection().size(), 1u);
        EXPECT_EQ(*Doc().GetSelection().begin(), &r1);
    }

    // The element dialog's HTML button opens the element reference.
    std::vector<unsigned int> topics;
    // Help requests are recorded rather than opened, and the previous handler is put back as soon
    // as the dialog is done.
    const platform::HelpSeam previous =
        platform::SetHelpSeam([&topics](const platform::HelpRequest& request) { topics.push_back(request.id); });
    int opened = 0;
    // Works on the selection that the loop above left behind, which is R1.
    WithDialog([&] { return vexdesk::EditSelectedDiagramObject(View()); },
               [&](platform::CDialog& dialog) {
                   dynamic_cast<vexdesk::CPartPropsElementDlg&>(dialog).ToolBar()->actions().front()->trigger();
                   Press(dialog, platform::IDCANCEL);
               },
               opened);
    platform::SetHelpSeam(previous);
    EXPECT_EQ(topics, std::vector<unsigned int>{vexdesk::ElementReferenceHelpTopic});
    // The help names that button as the dialog shows it.
    const std::string page = utils::ReadWholeFile(MORVEX_SOURCE_DIR "/help/books/guide/dialogs.html");
    const std::size_t row = page.find("id=\"d307\"");
    ASSERT_NE(row, std::string::npos);
    // Cuts the table row of dialog 307 out of the page, from its anchor to the end of the row, so
    // that the same words in another dialog's row don't count.
    const std::string text = page.substr(row, page.find("</tr>", row) - row);
    // An empty text is found in any string, so without this check a button without a tool tip
    // would pass the search below.
    ASSERT_FALSE(htmlTip.empty());
    EXPECT_NE(text.find(htmlTip), std::string::npos) << htmlTip;
    EXPECT_EQ(text.find("HTML button"), std::string::npos);
}

TEST_F(DiagramPropsTest, HidingTheTagsAndCancellingAreKeptApart)
{
    OpenRc();
    const int before = Doc().GetStateIndex();
    // The count is compared as well as the index: a step added and then undone would leave the
    // index as it was but not the count.
    const int count = Doc().GetStateCount();
    int opened = 0;
    // Cancel after changing every field leaves the diagram and its history.
    EXPECT_FALSE(WithDialog(
        [&] { return vexdesk::EditPartProperties(View(), &PartNamed("C1"), vexdesk::PartPageName); },
        [&](platform::CDialog& dialog) {
            SetText(dialog, propsid::Name, "C9");
            SetText(dialog, propsid::Value, "2u");
            qobject_cast<QCheckBox*>(dialog.GetDlgItem(propsid::ValueShown))->setChecked(false);
            Press(dialog, platform::IDCANCEL);
        },
        opened));
    EXPECT_EQ(Doc().GetStateIndex(), before);
    EXPECT_EQ(Doc().GetStateCount(), count);
    EXPECT_EQ(PartNamed("C1").GetValueTag().GetText(), "1u");
    EXPECT_TRUE(PartNamed("C1").GetValueTag().IsVisible());

    EXPECT_TRUE(WithDialog(
        [&] { return vexdesk::EditPartProperties(View(), &PartNamed("C1"), vexdesk::PartPageName); },
        [&](platform::CDialog& dialog) {
            // Two tags change in one dialog, and the state index may rise by one: both belong to
            // the same undo step.
            qobject_cast<QCheckBox*>(dialog.GetDlgItem(propsid::NameShown))->setChecked(false);
            qobject_cast<QCheckBox*>(dialog.GetDlgItem(propsid::ValueShown))->setChecked(false);
            Press(dialog, platform::IDOK);
        },
        opened));
    EXPECT_FALSE(PartNamed("C1").GetNameTag().IsVisible());
    EXPECT_FALSE(PartNamed("C1").GetValueTag().IsVisible());
    EXPECT_EQ(Doc().GetStateIndex(), before + 1);

    // Grounds have no properties; links none either.
    for (diagram::CDPart& part : Doc().GetDiagram()->GetParts()) {
        if (part.IsReference()) {
            // The edit function must return false without opening a window, so a double click on
            // such an object can't add an empty undo step.
            EXPECT_FALSE(WithoutDialog([&] { return vexdesk::EditDiagramObjectProperties(View(), &part, 0); }));
        }
    }
    diagram::CDConnector& link = Doc().GetDiagram()->GetConnectors().front();
    EXPECT_FALSE(WithoutDialog([&] { return vexdesk::EditDiagramObjectProperties(View(), &link, 0); }));
    EXPECT_EQ(Doc().GetStateIndex(), before + 1);
}

// A label names a node, and such names follow looser rules than part names: "5" is accepted here,
// while "1R" is refused for a part. An empty name and one with a blank are refused in both value
// and history: one message, no new state.
TEST_F(DiagramPropsTest, LabelNamesMayBeginWithADigitAndJoinNodesOfTheSameName)
{
    struct Case {
        const char* name;
        bool accepted;
        const char* message;
    };
    const Case cases[] = {
        {"5", true, ""},
        {"out", true, ""},
        {"", false, "Name is unspecified"},
        {"a b", false, "Identifier can contain only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenRc();
        messages.clear();
        diagram::CDNodeLabel* in = nullptr;
        for (diagram::CDNodeLabel& label : Doc().GetDiagram()->GetLabels())
            if (label.GetName() == "in")
                in = &label;
        ASSERT_NE(in, nullptr);
        const int before = Doc().GetStateIndex();
        // Counted before the edit, for the comparison at the end of the loop.
        const std::size_t nodes = Doc().GetDiagram()->GetNodes().size();
        bool stayedOpen = false;
        int opened = 0;
        const bool changed = WithDialog([&] { return vexdesk::EditDiagramObjectProperties(View(), in, 0); },
                                        [&](platform::CDialog& dialog) {
                                            SetText(dialog, propsid::Name, c.name);
                                            OkOrCancel(dialog, stayedOpen);
                                        },
                                        opened);
        EXPECT_EQ(opened, vexdesk::CPartPropsLabelDlg::IDD);
        EXPECT_EQ(changed, c.accepted);
        EXPECT_EQ(stayedOpen, !c.accepted);
        EXPECT_EQ(Doc().GetStateIndex(), before + (c.accepted ? 1 : 0));
        if (!c.accepted) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages.front().find(c.message), std::string::npos) << messages.front();
            continue;
        }
        bool renamed = false;
        for (const diagram::CDNodeLabel& label : Doc().GetDiagram()->GetLabels())
            renamed = renamed || label.GetName() == c.name;
        EXPECT_TRUE(renamed);
        // "in" taking the name "out" ties the two sides of R1 into one node.
        if (std::string(c.name) == "out") {
            int outNodes = 0;
            for (const diagram::CDNode& node : Doc().GetDiagram()->GetNodes())
                outNodes += node.GetName() == "out" ? 1 : 0;
            EXPECT_GE(outNodes, 1);
            // After the renaming the input side of R1 carries the same node name as its output
            // side.
            EXPECT_EQ(PartNamed("R1").GetPins()[0].GetNode()->GetName(), PartNamed("R1").GetPins()[1].GetNode()->GetName());
        }
        // Nodes are joined by their name and not by merging entries: the list keeps its length
        // even when "in" becomes "out" and two sides share one name.
        EXPECT_EQ(Doc().GetDiagram()->GetNodes().size(), nodes);
    }
}

TEST_F(DiagramPropsTest, OneLineTextsRefuseControlCharactersAndStayOpen)
{
    // A factory rather than a dialog, because each text needs a new one: m_text and the result of
    // the run belong to a single use.
    struct Case {
        std::function<std::unique_ptr<vexdesk::CDiagramTextDlg>()> make;
        int edit;
    };
    const Case cases[] = {
        {[] { return std::make_unique<vexdesk::CDiagramTitleDlg>(); }, propsid::Title},
        {[] { return std::make_unique<vexdesk::CBusEntryProperties>(); }, propsid::Name},
        {[] { return std::make_unique<vexdesk::CTextNoteDlg>(); }, propsid::NoteText},
    };
    for (const Case& c : cases) {
        // Two texts with a control character and one with quotes, which has to pass unchanged.
        for (const char* text : {"two\nlines", "tab\there", "ok \"quoted\" text"}) {
            SCOPED_TRACE(text);
            messages.clear();
            std::unique_ptr<vexdesk::CDiagramTextDlg> dialog = c.make();
            bool stayedOpen = false;
            // The dialog object exists already, so the timer needs no search for the modal widget.
            // It must be queued before DoModal, which returns when the dialog has ended.
            QTimer::singleShot(0, [&] {
                SetText(*dialog, c.edit, text);
                // Makes sure that the field itself keeps the line break or tab. If the control
                // dropped it, the dialog would accept the text and the refusal would not be
                // tested.
                EXPECT_EQ(qobject_cast<QLineEdit*>(dialog->GetDlgItem(c.edit))->text().toStdString(), text);
                OkOrCancel(*dialog, stayedOpen);
            });
            const int result = dialog->DoModal();
            const bool refused = utils::HasControlCharacter(text);
            EXPECT_EQ(stayedOpen, refused);
            EXPECT_EQ(result, refused ? platform::IDCANCEL : platform::IDOK);
            if (refused) {
                ASSERT_EQ(messages.size(), 1u);
                EXPECT_EQ(messages.front(), vexdesk::kControlCharacterMessage);
                // The refused text must not have reached the member, even though the field
                // contained it when OK was pressed.
                EXPECT_FALSE(utils::HasControlCharacter(dialog->m_text));
            } else {
                EXPECT_EQ(dialog->m_text, text);
            }
        }
    }
}

TEST_F(DiagramPropsTest, TitleAndNoteEditsAreOneUndoStepAndAnUnchangedTitleNone)
{
    OpenRc();
    const int before = Doc().GetStateIndex();
    const std::string title = Doc().GetDiagram()->GetTitle();
    int opened = 0;
    // OK on a title nobody touched returns false and adds no step, so looking at the title doesn't
    // mark the diagram as changed.
    EXPECT_FALSE(WithDialog([&] { return vexdesk::EditDiagramTitle(View()); },
                            [&](platform::CDialog& dialog) { Press(dialog, platform::IDOK); }, opened));
    EXPECT_EQ(opened, vexdesk::CDiagramTitleDlg::IDD);
    EXPECT_EQ(Doc().GetStateIndex(), before);
    EXPECT_TRUE(WithDialog([&] { return vexdesk::EditDiagramTitle(View()); },
                           [&](platform::CDialog& dialog) {
                               SetText(dialog, propsid::Title, "Band-pass");
                               Press(dialog, platform::IDOK);
                           },
                           opened));
    EXPECT_EQ(Doc().GetDiagram()->GetTitle(), "Band-pass");
    EXPECT_EQ(Doc().GetStateIndex(), before + 1);
    Doc().Undo();
    EXPECT_EQ(Doc().GetDiagram()->GetTitle(), title);

    // The object passed in is a temporary; the edit needs the one that the diagram holds, which
    // Insert returns through a more general type.
    diagram::CDTextNote* note = dynamic_cast<diagram::CDTextNote*>(
        Doc().GetDiagram()->Insert(diagram::CDTextNote("Note")));
    ASSERT_NE(note, nullptr);
    // Read after the insertion, so that the difference counts the dialog's own step and nothing
    // from the insertion.
    const int notes = Doc().GetStateIndex();
    EXPECT_TRUE(WithDialog([&] { return vexdesk::EditDiagramObjectProperties(View(), note, 0); },
                           [&](platform::CDialog& dialog) {
                               SetText(dialog, propsid::NoteText, "Input stage");
                               Press(dialog, platform::IDOK);
                           },
                           opened));
    EXPECT_EQ(opened, vexdesk::CTextNoteDlg::IDD);
    EXPECT_EQ(Doc().GetStateIndex(), notes + 1);
    EXPECT_EQ(Doc().GetDiagram()->GetTextNotes().front().GetName(), "Input stage");
}

TEST_F(DiagramPropsTest, SubmodelPartsShowTheirParametersAndWriteOnlyTheChanged)
{
    // The named form "K=5" is chosen on purpose: the dialog reads it and writes it back by
    // position.
    OpenStages("C=22n", "K=5");
    struct Case {
        const char* part;
        int page;
        std::vector<std::string> shownValues;
        std::vector<std::pair<int, std::string>> cells;  // row, new value
        const char* written;
    };
    // The rows run on one diagram and build on each other. X1 starts as "C=22n", and the first row
    // leaves "R=2k,C=22n"; the second therefore shows 2k and 22n, and putting both back to their
    // defaults leaves an empty text. X2 goes from "K=5" to "5" without any cell edited, which
    // still counts as a change, and then to "".
    const Case cases[] = {
        {"X1", vexdesk::PartPageName, {"1k", "22n"}, {{0, "2k"}}, "R=2k,C=22n"},
        {"X1", vexdesk::PartPageValue, {"2k", "22n"}, {{0, "1k"}, {1, "100n"}}, ""},
        // One parameter: named when read, written by position.
        {"X2", vexdesk::PartPageName, {"5"}, {}, "5"},
        {"X2", vexdesk::PartPageValue, {"5"}, {{0, "2"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + std::to_string(c.page));
        const int before = Doc().GetStateIndex();
        std::vector<std::string> shown;
        std::vector<int> bold;
        bool tableFocused = false;
        // Starts with the value the check below rejects, so the test also fails if the PDF action
        // isn't in the tool bar at all.
        bool pdfEnabled = true;
        int opened = 0;
        EXPECT_TRUE(WithDialog(
            [&] { return vexdesk::EditPartProperties(View(), &PartNamed(c.part), c.page); },
            [&](platform::CDialog& dialog) {
                auto& props = dynamic_cast<vexdesk::CPartPropsModuleDlg&>(dialog);
                vexdesk::CTreeListCtrl* table = props.Table();
                // The values are collected before any cell is changed, so they show what the
                // dialog read from the part. Column 1 holds the value.
                for (vexdesk::CTreeListItem* row = table->Model().FirstRow(); row; row = table->Model().NextRow(row)) {
                    shown.push_back(row->GetColumnText(1));
                    bold.push_back(row->boldColumn);
                }
                tableFocused = dialog.focusWidget() == table;
                for (QAction* action : props.ToolBar()->actions())
                    if (action->data().toInt() == vexdesk::propscmd::ViewPdf)
                        pdfEnabled = action->isEnabled();
                // The cells are set through the table's hook instead of by typing into an editor;
                // OK then takes the values from the table.
                for (const auto& [row, value] : c.cells)
                    table->HookSetCell(row, 1, QString::fromStdString(value));
                Press(dialog, platform::IDOK);
            },
            opened));
        EXPECT_EQ(opened, vexdesk::CPartPropsModuleDlg::IDD);
        EXPECT_EQ(shown, c.shownValues);
        EXPECT_EQ(tableFocused, c.page == vexdesk::PartPageValue);
        // No PDF description beside the submodel.
        EXPECT_FALSE(pdfEnabled);
        EXPECT_EQ(PartNamed(c.part).GetValueTag().GetText(), c.written);
        EXPECT_EQ(Doc().GetStateIndex(), before + 1);
        if (std::string(c.part) == "X1" && c.page == vexdesk::PartPageName) {
            // The bold column is 1 for a value that differs from its default and -1 for none. With
            // "C=22n", R still has 1k and stays plain, while C is bold.
            EXPECT_EQ(bold, (std::vector<int>{-1, 1}));
        }
    }
}

TEST_F(DiagramPropsTest, APartWithoutAValueGetsTheNameOnlyDialog)
{
    OpenStages("", "");
    const int before = Doc().GetStateIndex();
    // Starts as true, so the check fails if the dialog never came up to clear it.
    bool hasValueField = true;
    int opened = 0;
    // The value page is asked for, but the part has no value to show, so the dialog with just the
    // name opens instead.
    EXPECT_TRUE(WithDialog(
        [&] { return vexdesk::EditPartProperties(View(), &PartNamed("SU1"), vexdesk::PartPageValue); },
        [&](platform::CDialog& dialog) {
            hasValueField = dialog.GetDlgItem(propsid::Value) != nullptr;
            SetText(dialog, propsid::Name, "Sum2");
            Press(dialog, platform::IDOK);
        },
        opened));
    EXPECT_EQ(opened, vexdesk::CPartPropsElementDlg::IDD_NAME_ONLY);
    EXPECT_FALSE(hasValueField);
    EXPECT_EQ(PartNamed("Sum2").GetValueTag().GetText(), "");
    EXPECT_EQ(Doc().GetStateIndex(), before + 1);
}

TEST_F(DiagramPropsTest, SubmodelCancelKeepsTheTextAndBadCataloguesKeepTheDialogOpen)
{
    OpenStages("C=22n", "");
    // The file stands beside the submodel under the same base name, and its presence is what
    // enables the PDF button; the test of the parameters above has no such file and finds the
    // button disabled.
    std::ofstream(Path("rcstage.pdf")) << "%PDF-1.4\n";
    const int before = Doc().GetStateIndex();
    bool stayedOpen = false;
    bool pdfEnabled = false;
    int opened = 0;
    EXPECT_FALSE(WithDialog(
        [&] { return vexdesk::EditPartProperties(View(), &PartNamed("X1"), vexdesk::PartPageName); },
        [&](platform::CDialog& dialog) {
            auto& props = dynamic_cast<vexdesk::CPartPropsModuleDlg&>(dialog);
            for (QAction* action : props.ToolBar()->actions())
                if (action->data().toInt() == vexdesk::propscmd::ViewPdf)
                    pdfEnabled = action->isEnabled();
            // No file provides this catalogue, so OK must refuse it with a message that names it,
            // and the Cancel that follows must leave the text and the history untouched.
            SetText(dialog, propsid::Catalog, "nowhere.comp");
            OkOrCancel(dialog, stayedOpen);
        },
        opened));
    EXPECT_TRUE(pdfEnabled);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages.front().find("nowhere"), std::string::npos) << messages.front();
    EXPECT_EQ(Doc().GetStateIndex(), before);
    EXPECT_EQ(PartNamed("X1").GetValueTag().GetText(), "C=22n");
    // The poles were bound for the dialog all the same.
    EXPECT_EQ(PartNamed("X1").GetPoleOrder().size(), 2u);

    // A part whose submodel has no file says so and opens nothing.
    messages.clear();
    EXPECT_FALSE(WithoutDialog(
        [&] { return vexdesk::EditPartProperties(View(), &PartNamed("X3"), vexdesk::PartPageName); }));
    // Exactly one message: the lookup reports the submodel once and then gives up without opening
    // a dialog.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front(), "Cannot find a file specifying the submodel 'LOST'");
    EXPECT_EQ(Doc().GetStateIndex(), before);
}

// Every property editor holds the view's modal flag while its dialog runs,
// so that the dialog's focus changes start no update from the text, and
// drops it afterwards, on OK and on Cancel alike.
TEST_F(DiagramPropsTest, EveryDialogHoldsTheModalFlagWhileItRuns)
{
    OpenRc();
    diagram::CDSelectable* label = nullptr;
    // Any label will do; the loop ends with the last one.
    for (diagram::CDNodeLabel& each : Doc().GetDiagram()->GetLabels())
        label = &each;
    ASSERT_NE(label, nullptr);
    struct Case {
        const char* name;
        std::function<bool()> edit;
        int button;
    };
    const Case cases[] = {
        {"title ok", [&] { return vexdesk::EditDiagramTitle(View()); }, platform::IDOK},
        {"part ok", [&] { return vexdesk::EditPartProperties(View(), &PartNamed("R1"), 0); }, platform::IDOK},
        {"part cancel", [&] { return vexdesk::EditPartProperties(View(), &PartNamed("R1"), 0); }, platform::IDCANCEL},
        {"label cancel", [&] { return vexdesk::EditDiagramObjectProperties(View(), label, 0); }, platform::IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag has to be clear at the start, or the check inside the dialog would pass without
        // the editor having set it.
        ASSERT_FALSE(View().IsModal());
        bool modalDuring = false;
        int opened = 0;
        WithDialog(c.edit,
                   [&](platform::CDialog& dialog) {
                       // Read from within the dialog's event loop; after the edit function
                       // returns, the flag is to be clear again.
                       modalDuring = View().IsModal();
                       Press(dialog, c.button);
                   },
                   opened);
        EXPECT_NE(opened, 0);
        EXPECT_TRUE(modalDuring);
        EXPECT_FALSE(View().IsModal());
    }
}

// A part dialog checks its statement against the related text in any case:
// a closed text is read for it without a window (saved after OK when the
// dialog changed it), an open one stays open and unsaved, a missing one is
// written for it and goes again unless the dialog changed it. Either way the
// text ends a second older than the diagram, so the next focus takes nothing
// from it.
class DiagramPropsTextTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_frame = std::make_unique<diagram_test::CTextWindowFrame>();
        // Each text document that is shown gets a real problem view, as the tests below tell an
        // open text by its window.
        services.MakeTemplates([](platform::CDocument&) -> platform::CView* { return new vexdesk::CProblemView; });
        m_previousServices = vexdesk::SetTextServices(&services);
        m_previousSink = utils::SetMessageSink([](const std::string&, unsigned int, unsigned int) {
            return utils::MessageResult::Ok;
        });
        const std::string fixture = MORVEX_SOURCE_DIR "/diagram/tests/data/rc_lowpass/";
        std::filesystem::copy_file(fixture + "rc_lowpass.dia", Path("rc.dia"));
        std::filesystem::copy_file(fixture + "rc.lbr", Path("rc.lbr"));
    }
    // The diagram window goes first, then the text documents, and the frame after both, while the
    // fixture's services are still installed. They are put back at the end.
    void TearDown() override
    {
        window.reset();
        services.CloseAllDocuments();
        m_frame.reset();
        utils::SetMessageSink(m_previousSink);
        vexdesk::SetTextServices(m_previousServices);
        TempFolderTest::TearDown();
    }
    // Gives null when the text isn't open in a window; a text that a dialog reads without a window
    // doesn't count.
    vexdesk::CInputDoc* OpenText()
    {
        return services.FindOpenTextDocument(vexdesk::doctemplate::Problem, Path("rc.prb"));
    }

    // Declared before the window, so it outlives it if the window still exists when the members
    // are destroyed.
    diagram_test::CTextWindowServices services;
    std::unique_ptr<diagram_test::CDiagramTestWindow> window;

private:
    std::unique_ptr<diagram_test::CTextWindowFrame> m_frame;
    vexdesk::ITextServices* m_previousServices = nullptr;
    utils::MessageSink m_previousSink;
};

TEST_F(DiagramPropsTextTest, TheRelatedTextIsReachedAndPutBackAsItWas)
{
    enum class Text { Closed, Open, Missing };
    struct Case {
        const char* name;
        Text text;
        bool edited;  // the text changed while the dialog ran
        int button;
        // Whether rc.prb exists after the dialog, and in the next field whether the line added
        // meanwhile is in it. For an open text that line stays in the editor, so the file is
        // expected without it.
        bool fileAfter;
        bool editInFile;
        bool newer = false;  // the text was changed after the diagram
    };
    const Case cases[] = {
        {"closed ok", Text::Closed, false, platform::IDOK, true, false},
        {"closed, edited, ok", Text::Closed, true, platform::IDOK, true, true},
        {"closed, edited, cancel", Text::Closed, true, platform::IDCANCEL, true, false},
        {"open, edited, ok", Text::Open, true, platform::IDOK, true, false},
        {"missing ok", Text::Missing, false, platform::IDOK, false, false},
        {"missing cancel", Text::Missing, false, platform::IDCANCEL, false, false},
        {"missing, edited, ok", Text::Missing, true, platform::IDOK, true, true},
        // A text newer than the diagram stays newer, for the next focus.
        {"closed newer, cancel", Text::Closed, false, platform::IDCANCEL, true, false, true},
        {"open newer, cancel", Text::Open, false, platform::IDCANCEL, true, false, true},
    };
    const std::string original = "*: RC\n*SYSTEM;\n*END;\n";
    const std::string edit = ":: noted while the dialog ran";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the file into the row's starting state, whatever the row before left. Removing a
        // file that doesn't exist is not an error here.
        if (c.text == Text::Missing)
            std::filesystem::remove(Path("rc.prb"));
        else
            std::ofstream(Path("rc.prb"), std::ios::binary) << original;
        if (c.text != Text::Missing) {
            const utils::FileTime diagramTime = utils::GetFileModificationTime(Path("rc.dia"));
            // File times are in whole seconds, so this puts the text ten seconds before or after
            // the diagram. It is done before the window opens, and ten seconds is well clear of
            // the one second the dialog itself sets.
            ASSERT_TRUE(utils::SetFileModificationTime(Path("rc.prb"), diagramTime + (c.newer ? 10 : -10)));
        }
        window = diagram_test::OpenDiagramTestWindow(Path("rc.dia"));
        vexdesk::CInputDoc* open = nullptr;
        if (c.text == Text::Open) {
            open = dynamic_cast<vexdesk::CInputDoc*>(
                services.ShowDocument(vexdesk::doctemplate::Problem, Path("rc.prb"))->GetDocument());
            ASSERT_NE(open, nullptr);
            // Marked as changed from the start, so that a dialog that saved or reloaded the text
            // would show by clearing the flag.
            open->SetModifiedFlag(true);
            // Change times of documents are finer than file times, hence the factor: ten seconds
            // here is ten times the unit for one second.
            open->SetChangeTime(window->doc.GetChangeTime() + (c.newer ? 10 : -10) * vexdesk::kDiagramSecond);
        }
        bool textDuring = false;
        bool checked = false;
        bool modalDuring = false;
        QTimer::singleShot(0, [&] {
            if (!platform::test::ProcessUntil([] { return QApplication::activeModalWidget() != nullptr; }))
                return;
            auto* dialog = dynamic_cast<platform::CDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // No window comes up for a text that was not open.
            textDuring = OpenText() != nullptr;
            // The Expression button works only with a statement context.
            checked = dialog->GetDlgItem(vexdesk::stmtid::Expression)->isEnabled();
            modalDuring = window->view->IsModal();
            auto* statement = dynamic_cast<vexdesk::CSupportDlg*>(dialog);
            // The document in the statement context is the text the dialog checks against, whether
            // it has a window or was read for the purpose. Editing it here stands for a change the
            // dialog makes, such as a new declaration.
            vexdesk::IStatementDocument* text = statement ? statement->Helper().Context().document : nullptr;
            if (text && c.edited) {
                const int end = static_cast<int>(text->GetText().size());
                // An empty range at the end of the text, so the line is appended and nothing is
                // replaced.
                text->ReplaceRange(end, end, edit + "\r\n");
                text->SetModified();
            }
            // Ended with the result code directly, so that the fields play no part: these rows are
            // about the text and not about what was entered.
            dialog->EndDialog(c.button);
        });
        diagram::CDPart* r1 = nullptr;
        for (diagram::CDPart& part : window->doc.GetDiagram()->GetParts())
            if (part.GetName() == "R1")
                r1 = &part;
        ASSERT_NE(r1, nullptr);
        vexdesk::EditPartProperties(*window->view, r1, vexdesk::PartPageName);
        // Pending deletions are carried out first, so that a text closed by the dialog is really
        // gone when the checks look for it.
        platform::test::FlushDeletes();

        EXPECT_EQ(textDuring, c.text == Text::Open);
        EXPECT_TRUE(checked);
        EXPECT_TRUE(modalDuring);
        EXPECT_FALSE(window->view->IsModal());
        EXPECT_EQ(utils::FileExists(Path("rc.prb")), c.fileAfter);
        if (c.fileAfter) {
            EXPECT_EQ(utils::ReadWholeFile(Path("rc.prb")).find(edit) != std::string::npos, c.editInFile);
        }
        // In these rows the dialog is cancelled and the newer text must keep its lead, so that its
        // changes are still taken at the next focus. The checks for a text one second older don't
        // apply, which is why the row cleans up and ends here.
        if (c.newer) {
            EXPECT_TRUE(window->doc.IsTextNewer());
            if (c.text == Text::Closed) {
                EXPECT_EQ(OpenText(), nullptr);
            }
            window.reset();
            services.CloseAllDocuments();
            platform::test::FlushDeletes();
            continue;
        }
        const std::int64_t textTime = window->doc.GetChangeTime() - vexdesk::kDiagramSecond;
        if (c.text == Text::Open) {
            // The same document object as before the dialog, not a second one opened from the
            // file, and still unsaved.
            ASSERT_EQ(OpenText(), open);
            EXPECT_TRUE(open->IsModified());
            EXPECT_EQ(utils::ReadWholeFile(Path("rc.prb")), original);
            EXPECT_EQ(open->GetChangeTime(), textTime);
        } else {
            EXPECT_EQ(OpenText(), nullptr);
            if (c.fileAfter) {
                // The document's time is divided down to whole seconds, the unit in which the
                // file's time is given.
                EXPECT_EQ(utils::GetFileModificationTime(Path("rc.prb")), textTime / vexdesk::kDiagramSecond);
            }
        }
        EXPECT_FALSE(window->doc.IsTextNewer());
        // The window and the texts are closed before the next row writes rc.prb again; a text
        // still open would make a "closed" row start as an open one.
        window.reset();
        services.CloseAllDocuments();
        platform::test::FlushDeletes();
    }
}

}  // namespace
