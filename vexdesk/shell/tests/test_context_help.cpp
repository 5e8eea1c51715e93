/*
 * Follows a request for context help from the numbers of commands, dialogs and controls to a
 * topic, from the topic to a place in the help books, and on to the page shown in the help window.
 * Requests leave through one replaceable seam, so a test that wants to look at them puts a
 * recorder there and restores the earlier seam afterwards. The seam and the help window found by
 * FindHelpWindow outlive a single test, which is why tests clean up both. Some tests write small
 * books into a temporary folder; others read the books in MORVEX_HELP_DIR, so an edit to those
 * books can change their results.
 */
#include "vexdesk/shell/ContextHelp.h"
#include "vexdesk/shell/HelpWindow.h"
#include "vexdesk/shell/StateContext.h"
#include "platform/StandardCommands.h"
#include "platform/tests/TestSupport.h"
#include "platform/View.h"
#include "vexdesk/diagram/DiagramPlacePartDlg.h"
#include "vexdesk/diagram/SynchronizeDlg.h"

#include "ShellTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QMenu>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>

#include <set>

namespace vexdesk {
namespace {

// Records what reaches the help seam.
class HelpRecorder {
public:
    HelpRecorder()
    {
        // The handler keeps a pointer to this object, so the recorder must stay where it was built
        // for as long as the seam is set. The value returned is the seam that was active before.
        m_previous = platform::SetHelpSeam([this](const platform::HelpRequest& request) { shown.push_back(request); });
    }
    // Putting the earlier seam back lets recorders nest and keeps later requests from reaching a
    // destroyed object. Nested recorders have to end in reverse order, as scoped variables do.
    ~HelpRecorder() { platform::SetHelpSeam(m_previous); }
    // Requests in order of arrival; the tests rely on that order when they index into it.
    std::vector<platform::HelpRequest> shown;

private:
    platform::HelpSeam m_previous;
};

TEST(ContextHelp, TablesNumberTheirTopics)
{
    // Dialog number and expected topic. 999 is in no table and must give -1, not 0, because 0 is a
    // request for the guide's front page.
    const std::pair<int, int> dialogs[] = {{321, 1115}, {332, 1120}, {3151, 1132}, {364, 1147}, {338, 1169}, {999, -1}};
    for (const auto& [dialog, topic] : dialogs)
        EXPECT_EQ(DialogHelpTopic(dialog), topic) << dialog;

    // A control's topic depends on the dialog as well as on the control. Control 1024 has topic
    // 50035 in dialog 333, but the same number in dialog 332 gives -1.
    const struct {
        int dialog;
        int control;
        int topic;
    } controls[] = {
        {321, 1378, 50000}, {321, 1362, 50005}, {334, 1328, 50033}, {333, 1024, 50035},
        {373, 1231, 50115}, {303, 1001, 50117}, {338, 1229, 50211}, {321, 9999, -1}, {332, 1024, -1},
    };
    for (const auto& row : controls)
        EXPECT_EQ(ControlHelpTopic(row.dialog, row.control), row.topic) << row.dialog << " " << row.control;

    const std::pair<int, int> commands[] = {{57604, 1000}, {57601, 1008}, {6156, 1076}, {57664, 1108}, {1, -1}};
    for (const auto& [command, topic] : commands)
        EXPECT_EQ(CommandHelpTopic(command), topic) << command;
    // These commands open a whole book instead of a topic. An empty name, as for 6097, marks a
    // number in the same range that opens none.
    EXPECT_EQ(HelpFileOfCommand(6091), "Course");
    EXPECT_EQ(HelpFileOfCommand(6100), "Tutorials");
    EXPECT_EQ(HelpFileOfCommand(6097), "");
}

platform::DialogTemplate GroupTemplate()
{
    // 1404 has a topic; 2000 and 2001 start groups and have none; 2002 has
    // none and starts no group; 1185 has a topic but 2003 starts no group.
    return {321,
            "Insert Equation",
            {
                {1404, platform::ControlKind::Edit, "", 5, 5, 50, 12, true},
                {2000, platform::ControlKind::Edit, "", 5, 20, 50, 12, true},
                {2001, platform::ControlKind::Edit, "", 5, 35, 50, 12, true},
                {1185, platform::ControlKind::Edit, "", 5, 50, 50, 12, true},
                {2003, platform::ControlKind::Edit, "", 5, 65, 50, 12, false},
                {1362, platform::ControlKind::CheckBox, "", 5, 80, 50, 12, true},
            }};
}

// A control without a topic borrows one from the controls before it, as long as the walk passes
// over controls that start a group. From 2001 it steps back over 2000 to 1404 and gives 50002.
// 2003 starts no group, so the walk ends there and the dialog's own topic 1115 answers, although
// 1185 just before it has a topic.
TEST(ContextHelp, ControlHelpWalksBackOverGroupStarts)
{
    test::EnsureApplication();
    CCSDialog dialog(GroupTemplate());
    // The single control has no topic and nothing stands before it, so the walk runs off the front
    // of the list and ends at the dialog's topic 1120.
    CCSDialog other({332, "Interface", {{1024, platform::ControlKind::Edit, "", 5, 5, 50, 12, true}}});
    const struct {
        CCSDialog* dialog;
        int control;
        platform::HelpRequest::Kind kind;
        // For a ControlPopup this is a control topic from 50000 up; for a Topic it is the
        // dialog's. Control 0 stands for no control and goes straight to the dialog's topic.
        unsigned int topic;
    } rows[] = {
        {&dialog, 1362, platform::HelpRequest::Kind::ControlPopup, 50005},
        {&dialog, 2001, platform::HelpRequest::Kind::ControlPopup, 50002},
        {&dialog, 2003, platform::HelpRequest::Kind::Topic, 1115},
        {&dialog, 0, platform::HelpRequest::Kind::Topic, 1115},
        {&other, 1024, platform::HelpRequest::Kind::Topic, 1120},
    };
    for (const auto& row : rows) {
        // A new recorder for each row, so the count of one below belongs to this row alone.
        HelpRecorder help;
        row.dialog->OnHelpInfo(row.control);
        // ASSERT rather than EXPECT, because the next lines index the first element and must not
        // run on an empty list.
        ASSERT_EQ(help.shown.size(), 1u) << row.control;
        EXPECT_EQ(help.shown[0].kind, row.kind) << row.control;
        EXPECT_EQ(help.shown[0].id, row.topic) << row.control;
    }
}

TEST(ContextHelp, F1AndTheHelpButtonReachTheSeam)
{
    test::EnsureApplication();
    HelpRecorder help;
    CCSDialog dialog(GroupTemplate());
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    QWidget* check = dialog.GetDlgItem(1362);
    // The dialog is never shown here, so the key is handed to the check box directly and does not
    // depend on the window system giving it the focus.
    check->setFocus();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // sendEvent delivers before it returns, so the event can live on the stack and the request is
    // already recorded on the next line.
    QCoreApplication::sendEvent(check, &f1);
    // OnHelp asks about the dialog as a whole: the focus is still on control 1362, yet the topic
    // expected is 1115 and not 50005.
    dialog.OnHelp();
    ASSERT_EQ(help.shown.size(), 2u);
    EXPECT_EQ(help.shown[0].id, 50005u);
    EXPECT_EQ(help.shown[0].controlId, 1362u);
    EXPECT_EQ(help.shown[1].id, 1115u);

    // The sheet's Help button answers for the active page.
    CCSPropertySheet sheet("Morvex options");
    sheet.AddPage(new CCSPropertyPage({363, "Folders", {}}));
    sheet.AddPage(new CCSPropertyPage({364, "Editor", {}}));
    // Pages count from 0, so this is the page of dialog 364, whose topic is 1147. Had the sheet
    // answered for its first page, 363, the number would differ.
    sheet.SetActivePage(1);
    sheet.OnHelp();
    ASSERT_EQ(help.shown.size(), 3u);
    EXPECT_EQ(help.shown[2].id, 1147u);

    EXPECT_TRUE(ShowCommandHelp(6156));
    // A command without a topic reports false and sends nothing. The total of 5 below proves it:
    // three earlier requests, one for 6156 and one for the book of 6094.
    EXPECT_FALSE(ShowCommandHelp(1));
    EXPECT_TRUE(OnHelpFile(6094));
    ASSERT_EQ(help.shown.size(), 5u);
    EXPECT_EQ(help.shown[3].id, 1076u);
    EXPECT_EQ(help.shown[4].file, "Guide");
}

TEST(ContextHelp, F1OnAMenuCommandShowsItsTopic)
{
    test::EnsureApplication();
    QObject owner;
    InstallMenuCommandHelp(&owner);
    HelpRecorder help;
    QMenu menu;
    QAction* run = menu.addAction("Run Analysis");
    // The command number reaches the help code through this property; the text of the action
    // carries nothing that could lead to topic 1076.
    run->setProperty("commandId", 6156);
    // Stays false unless F1 also triggers the action, which would start the command the user only
    // asked about.
    bool ran = false;
    QObject::connect(run, &QAction::triggered, [&ran] { ran = true; });
    // F1 asks about the highlighted entry. Setting it by hand makes the test work without opening
    // the menu on the screen.
    menu.setActiveAction(run);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&menu, &f1);
    ASSERT_EQ(help.shown.size(), 1u);
    EXPECT_EQ(help.shown[0].id, 1076u);
    EXPECT_FALSE(ran);
}

// F1 and Help in dialogs that once opened nothing or the guide's front page:
// each opens its own place.
TEST(ContextHelp, SynchronizePlacePartAndPrintOpenTheirOwnPlaces)
{
    test::EnsureApplication();
    QObject owner;
    InstallMenuCommandHelp(&owner);
    HelpRecorder help;
    // The event is built anew for each call, since an event carries its accepted state from one
    // delivery to the next.
    const auto f1 = [](QWidget& target) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &key);
    };
    CSynchronizeDlg synchronize;
    CDiagramPlacePartDlg placePart;
    struct Row {
        const char* what;
        std::function<void()> ask;
        unsigned int topic;
    };
    // A view that prints, as the text, plot and diagram views do.
    class CPrintingView : public platform::CView {
    public:
        CPrintingView() { EnablePrinting(); }
    } view;
    // F1 in the print dialog the Print command opens, which is then closed.
    const auto printDialogF1 = [&view, &f1] {
        // The timer has to be set before the command runs, because the command does not return
        // while its modal dialog is open. It fires inside the dialog's own event loop, waits for
        // the dialog to become the active modal widget, sends F1 and rejects it, which lets
        // ExecuteCommand return.
        QTimer::singleShot(0, [&f1] {
            ASSERT_TRUE(platform::test::ProcessUntil(
                [] { return qobject_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr; }));
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            f1(*dialog);
            dialog->reject();
        });
        view.ExecuteCommand(platform::cmd::FilePrint);
    };
    // The first row takes its topic from the command table instead of a literal, so the test
    // follows a renumbering of the Print command.
    const Row rows[] = {
        {"F1 in the Print command's dialog", printDialogF1,
         static_cast<unsigned int>(CommandHelpTopic(platform::cmd::FilePrint))},
        {"F1 in Synchronize", [&] { f1(*synchronize.GetDlgItem(CSynchronizeDlg::TextFromDiagramRadio)); }, 1173u},
        {"Help in Synchronize", [&] { synchronize.OnHelp(); }, 1173u},
        {"F1 in Place Part", [&] { f1(placePart); }, 1172u},
    };
    for (const Row& row : rows) {
        // One recorder serves all the rows, so the requests of the row before have to go first.
        help.shown.clear();
        row.ask();
        ASSERT_EQ(help.shown.size(), 1u) << row.what;
        EXPECT_EQ(help.shown[0].id, row.topic) << row.what;
        // Topic 0 leads to the guide's front page. As one expected topic is computed, equality
        // alone would also pass if the table gave 0.
        EXPECT_NE(help.shown[0].id, 0u) << row.what;
    }
}

// A request is resolved in steps: its own line in the map, then for a control the line of its
// dialog, then the chapter for its range of topics, and last the front page. Topic 50000 has no
// line here, belongs to dialog 321 with topic 1115, and so opens the place ending in d321. Topic
// 50211 belongs to dialog 338 with topic 1169, which has no line either, so the dialogs chapter
// answers.
TEST(ContextHelp, RequestsLeadToTheirPlaceOrTheirChapter)
{
    CHelpMap map;
    map.Add(1120, "guide/dialogs.html#d332");
    map.Add(1115, "guide/dialogs.html#d321");
    map.Add(50005, "guide/insert.html#trimming");
    // The fields of a request are its kind, topic, book name and control number. With topic 0 the
    // book name picks the front page, and an empty name means the guide. Topic 60000 belongs to no
    // dialog but still ends in the dialogs chapter because its kind is ControlPopup.
    const struct {
        platform::HelpRequest request;
        const char* place;
    } rows[] = {
        {{platform::HelpRequest::Kind::Topic, 1120}, "guide/dialogs.html#d332"},
        {{platform::HelpRequest::Kind::Topic, 0}, "guide/index.html"},
        {{platform::HelpRequest::Kind::Topic, 0, "Course"}, "course/index.html"},
        {{platform::HelpRequest::Kind::Topic, 0, "Tutorials"}, "tutorials/index.html"},
        // A control without a line of its own opens its dialog's place.
        {{platform::HelpRequest::Kind::ControlPopup, 50000, {}, 1378}, "guide/dialogs.html#d321"},
        {{platform::HelpRequest::Kind::ControlPopup, 50005, {}, 1362}, "guide/insert.html#trimming"},
        // Without a line: the chapter, never nothing.
        {{platform::HelpRequest::Kind::Topic, 1076}, "guide/commands.html"},
        {{platform::HelpRequest::Kind::Topic, 1110}, "guide/windows.html"},
        {{platform::HelpRequest::Kind::Topic, 1147}, "guide/dialogs.html"},
        {{platform::HelpRequest::Kind::ControlPopup, 50211, {}, 1229}, "guide/dialogs.html"},
        {{platform::HelpRequest::Kind::Topic, 7}, "guide/index.html"},
        {{platform::HelpRequest::Kind::ControlPopup, 60000, {}, 1}, "guide/dialogs.html"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ResolveHelpPlace(map, row.request), row.place) << row.request.id;
    // The reverse of the control table. 50034 lies between two topics in use, 50033 and 50035, and
    // still gives -1, so the lookup must not be replaced by a test of ranges.
    EXPECT_EQ(DialogOfControlTopic(50000), 321);
    EXPECT_EQ(DialogOfControlTopic(50211), 338);
    EXPECT_EQ(DialogOfControlTopic(50034), -1);
}

// True when the page exists and holds the anchor (an id or a name).
testing::AssertionResult PlaceExists(const std::string& helpFolder, const std::string& place)
{
    // A missing file is read as empty text, so a page that exists but is empty fails in the same
    // way.
    const std::string text = test::ReadAll(HelpPlaceFile(helpFolder, place));
    if (text.empty())
        return testing::AssertionFailure() << "no page for " << place;
    const std::size_t hash = place.find('#');
    if (hash == std::string::npos)
        return testing::AssertionSuccess();
    const std::string anchor = place.substr(hash + 1);
    // The search is for the literal attribute with double quotes. An anchor written with single
    // quotes or spaces around the equals sign would count as absent.
    if (text.find("id=\"" + anchor + "\"") == std::string::npos &&
        text.find("name=\"" + anchor + "\"") == std::string::npos)
        return testing::AssertionFailure() << "no anchor " << anchor << " in " << place;
    return testing::AssertionSuccess();
}

// Builds a request for each entry of the help tables and follows it to a real page and anchor. A
// topic added without a line in context.map, or an anchor renamed in a book, shows up here.
TEST(ContextHelp, EveryCommandDialogControlAndWindowHasAPlaceInTheBooks)
{
    const std::string folder = MORVEX_HELP_DIR;
    CHelpMap map;
    ASSERT_TRUE(map.Load(folder + "/context.map"));
    std::vector<platform::HelpRequest> requests;
    for (int command : HelpCommandIds())
        requests.push_back({platform::HelpRequest::Kind::Topic, static_cast<unsigned int>(CommandHelpTopic(command))});
    // The views have no list of their own; their topics fill the gap from FirstViewTopic up to,
    // but not including, FirstDialogTopic.
    for (unsigned int view = FirstViewTopic; view < FirstDialogTopic; ++view)
        requests.push_back({platform::HelpRequest::Kind::Topic, view});
    for (int dialog : HelpDialogIds())
        requests.push_back({platform::HelpRequest::Kind::Topic, static_cast<unsigned int>(DialogHelpTopic(dialog))});
    // The control number is left out, so the way to the dialog has to go through the topic alone.
    for (const auto& [dialog, topic] : HelpControlTopics())
        requests.push_back({platform::HelpRequest::Kind::ControlPopup, static_cast<unsigned int>(topic)});
    // Both ends are included. Numbers in the range without a book, such as 6097, are skipped,
    // which leaves eight of the ten.
    for (int command = 6091; command <= 6100; ++command)
        if (const std::string file = HelpFileOfCommand(command); !file.empty())
            requests.push_back({platform::HelpRequest::Kind::Topic, 0, file});
    // Commands, views, dialogs, controls and books, in the order gathered: 392 in all. The count
    // guards against a list that comes back short and would make the loop below pass on too
    // little, so it changes along with the tables.
    EXPECT_EQ(requests.size(), 109u + 6u + 59u + 210u + 8u);
    for (const platform::HelpRequest& request : requests) {
        // Every topic of the tables has its own line; none falls back.
        if (request.file.empty() && request.kind == platform::HelpRequest::Kind::Topic) {
            // Asked of the map itself, since ResolveHelpPlace would hide a missing line behind its
            // chapter. Control topics are left out because they may fall back to their dialog, and
            // book requests because their topic is 0.
            EXPECT_FALSE(map.Find(static_cast<int>(request.id)).empty()) << request.id;
        }
        EXPECT_TRUE(PlaceExists(folder, ResolveHelpPlace(map, request))) << request.id << " " << request.file;
    }
}

TEST(ContextHelp, PopUpTextIsTheRowOrElementOfThePlace)
{
    const std::string books = MORVEX_HELP_DIR;
    // The text comes from the books in MORVEX_HELP_DIR, so rewording that row there means changing
    // it here too.
    EXPECT_EQ(HelpPopupText(books, "guide/dialogs.html#d321"),
              "Insert Equation: Writes an explicit definition (left-hand side = right-hand side;) or, with the type Implicit, "
              "an equation 0 = expression; into the text.");
    test::TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "guide");
    // Three kinds of anchor. One on a table cell takes the whole row and joins the cells with a
    // colon; one on a paragraph takes that element; one on a heading takes the heading without the
    // paragraph after it. Tags drop out, entities are decoded, and a line break with its
    // indentation shrinks to one space.
    std::ofstream(folder / "guide/p.html") << "<table><tr><td id=\"a\">A</td><td>first &amp; <b>only</b></td></tr></table>\n"
                                              "<p id=\"b\">Plain\n  <i>text</i></p><h2 id=\"c\">Head</h2><p>after</p>";
    const std::pair<const char*, const char*> rows[] = {
        {"guide/p.html#a", "A: first & only"}, {"guide/p.html#b", "Plain text"}, {"guide/p.html#c", "Head"},
        {"guide/p.html#none", ""},             {"guide/p.html", ""},            {"guide/missing.html#a", ""},
    };
    // The last three places lack the anchor, the fragment and the page; each gives empty text
    // instead of an error.
    for (const auto& [place, text] : rows)
        EXPECT_EQ(HelpPopupText(folder.Path().string(), place), text) << place;
}

TEST(ContextHelp, HelpWindowFollowsLinksBackAndForthAndSearchesItsBook)
{
    test::EnsureApplication();
    test::TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "guide");
    std::filesystem::create_directories(folder.Path() / "basics");
    std::ofstream(folder / "guide/index.html")
        << "<html><head><title>Guide</title></head><body><a href=\"../basics/index.html#sections\">b</a>"
           "<a href=\"https://example.invalid/\">out</a><p id=\"end\">Fuses and relays</p></body></html>";
    std::ofstream(folder / "guide/other.html") << "<html><head><title>Other</title></head><body>relays only</body></html>";
    std::ofstream(folder / "basics/index.html") << "<html><body><h2 id=\"sections\">Sections</h2>fuses relays</body></html>";

    CHelpWindow window(folder.Path().string());
    // A place without a page is refused with false, which lets the caller tell it apart from one
    // that opened.
    EXPECT_FALSE(window.ShowPlace("guide/missing.html"));
    ASSERT_TRUE(window.ShowPlace("guide/index.html#end"));
    EXPECT_EQ(window.CurrentPlace(), "guide/index.html#end");
    EXPECT_EQ(window.CurrentBook(), "guide");

    // A link into another book, then back and forward.
    emit window.Browser()->anchorClicked(QUrl("../basics/index.html#sections"));
    EXPECT_EQ(window.CurrentPlace(), "basics/index.html#sections");
    window.Browser()->backward();
    EXPECT_EQ(window.CurrentPlace(), "guide/index.html#end");
    window.Browser()->forward();
    EXPECT_EQ(window.CurrentPlace(), "basics/index.html#sections");
    // Links leaving the help folder go nowhere.
    emit window.Browser()->anchorClicked(QUrl("https://example.invalid/"));
    EXPECT_EQ(window.CurrentPlace(), "basics/index.html#sections");

    // The search goes through every book: the page with the words as one
    // phrase first, though it is not in the book last shown.
    ASSERT_TRUE(window.ShowPlace("guide/other.html"));
    // Case does not count. The basics page has the two words side by side, guide/index.html has
    // another word between them and so ranks lower, and guide/other.html lacks the first word and
    // drops out.
    window.Search("FUSES relays");
    const QString found = window.Browser()->toHtml();
    EXPECT_TRUE(found.contains("basics/index.html")) << found.toStdString();
    EXPECT_TRUE(found.contains("guide/index.html")) << found.toStdString();
    EXPECT_LT(found.indexOf("basics/index.html"), found.indexOf("guide/index.html")) << found.toStdString();
    EXPECT_FALSE(found.contains("guide/other.html")) << found.toStdString();
    // Among equals the book last shown comes first.
    window.Search("relays");
    const QString all = window.Browser()->toHtml();
    // A result is labelled with the title of its page, hence the search for the titles as link
    // text.
    EXPECT_TRUE(all.contains(">Guide<") && all.contains(">Other<")) << all.toStdString();
    EXPECT_LT(all.indexOf("guide/index.html"), all.indexOf("basics/index.html")) << all.toStdString();
    // Words are joined by "and": one that no page holds empties the list, and the window says so
    // instead of going blank.
    window.Search("nothing-like-this");
    EXPECT_TRUE(window.Browser()->toPlainText().contains("No page holds every word.")) << window.Browser()->toPlainText().toStdString();
}

TEST(ContextHelp, SearchFindsEveryWordAcrossBooksPhrasesAndIndexTermsFirst)
{
    // Each page gives its place, title, index terms and text. The texts are chosen so that phrase,
    // index term and book pull in different directions.
    const std::vector<HelpSearchPage> pages = {
        {"basics/elements.html", "Nodes, elements and sources", "step source, rise time",
         "A step of the source value at 1 ms. Give it a rise time."},
        {"basics/functions.html", "Expressions and functions", "", "PULSE: trapezoidal pulses with a rise time TR."},
        {"guide/diagrams.html", "Diagrams", "", "Each step of an edit; the source of a part."},
        {"solver/nonlinear.html", "*TR: nonlinear analysis", "",
         "No solution found at t = ... Give such a step source a rise time."},
        {"guide/index.html", "User's Guide", "", "Nothing of that here."},
    };
    // For "step source" the guide page comes last although guide is the current book, because its
    // two words stand apart. For "step" alone there is no phrase to weigh, so the page with the
    // index term leads and the guide page moves ahead of the solver's. Extra spaces, case and
    // quotation marks make no difference, and an empty query finds nothing.
    const struct {
        const char* query;
        const char* book;
        std::vector<std::string> expected;
    } rows[] = {
        // The phrase, then the index terms, then the book last shown.
        {"step source", "guide", {"basics/elements.html", "solver/nonlinear.html", "guide/diagrams.html"}},
        {"  Rise   TIME ", "guide", {"basics/elements.html", "basics/functions.html", "solver/nonlinear.html"}},
        {"pulse", "solver", {"basics/functions.html"}},
        {"\"no solution found\"", "basics", {"solver/nonlinear.html"}},
        {"step", "guide", {"basics/elements.html", "guide/diagrams.html", "solver/nonlinear.html"}},
        {"step nothing-like-this", "guide", {}},
        {"", "guide", {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SearchHelpPages(pages, row.query, row.book), row.expected) << row.query;
}

// What a new user typed into the search of the shipped help, as keys: each
// finds the pages about it, the page naming it in its index first.
TEST(ContextHelp, TheShippedHelpFindsStepSourcesPulsesAndRiseTimes)
{
    test::EnsureApplication();
    CHelpWindow window(MORVEX_HELP_DIR);
    ASSERT_TRUE(window.ShowPlace("guide/index.html"));
    // The keys go to the window's own search field, so this also covers the path from Return to
    // the search, which a direct call of Search would skip.
    auto* search = window.findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    const struct {
        const char* typed;
        const char* first;
        std::vector<const char*> also;
    } rows[] = {
        {"step source", "basics/elements.html", {"solver/nonlinear.html"}},
        {"pulse", "basics/elements.html", {"basics/functions.html", "basics/events.html"}},
        {"rise time", "basics/elements.html",
         {"basics/functions.html", "solver/nonlinear.html", "solver/messages.html"}},
        {"No solution found", "solver/messages.html", {"solver/nonlinear.html", "basics/elements.html"}},
    };
    for (const auto& row : rows) {
        // Without this the next query would be typed after the one before.
        search->clear();
        QTest::keyClicks(search, row.typed);
        QTest::keyClick(search, Qt::Key_Return);
        const QString html = window.Browser()->toHtml();
        const qsizetype first = html.indexOf("<a href=");
        ASSERT_GE(first, 0) << row.typed << ": " << html.toStdString();
        // The first link of the list leads to the page.
        const qsizetype at = html.indexOf(row.first);
        // The page's name must lie between the start of the first link and that link's closing
        // tag. If it is absent, indexOf gives -1, which is not greater than first, so the check
        // fails as it should.
        EXPECT_TRUE(at > first && at < html.indexOf("</a>", first)) << row.typed << ": " << html.toStdString();
        for (const char* place : row.also)
            EXPECT_TRUE(html.contains(place)) << row.typed << ": " << place;
    }
}

TEST(ContextHelp, HelpWindowShowsALinkedProblemFileAsItWasWritten)
{
    test::EnsureApplication();
    test::TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "tutorials");
    std::ofstream(folder / "tutorials/index.html") << "<html><body><a href=\"heater.prb\">heater.prb</a></body></html>";
    // As HTML, everything from the "<" before 300 to the ">" on the next line would pass for a tag
    // and vanish. The text therefore shows whether the file is displayed as plain text.
    const std::string problem = "*:Heater\nJ1 0, block = P * (time < 300);\nEVENT hot = block > 50;\n*END;\n";
    std::ofstream(folder / "tutorials/heater.prb") << problem;

    CHelpWindow window(folder.Path().string());
    ASSERT_TRUE(window.ShowPlace("tutorials/index.html"));
    emit window.Browser()->anchorClicked(QUrl("heater.prb"));
    EXPECT_EQ(window.CurrentPlace(), "tutorials/heater.prb");
    // Every line, and what stands between '<' and '>', as in the file.
    EXPECT_EQ(window.Browser()->toPlainText().toStdString() + "\n", problem);
    // Going back must also switch from plain text to HTML again; otherwise the markup of the index
    // page would show up in the text compared below.
    window.Browser()->backward();
    EXPECT_EQ(window.CurrentPlace(), "tutorials/index.html");
    EXPECT_EQ(window.Browser()->toPlainText().toStdString(), "heater.prb");
}

TEST(ContextHelp, ViewerOpensTheHelpWindowOrSaysHelpIsMissing)
{
    test::EnsureApplication();
    test::TempFolder folder;
    test::RecordedBoxes boxes;
    // An empty seam clears the way for the viewer, and the earlier one is kept to be put back
    // later.
    const platform::HelpSeam previous = platform::SetHelpSeam({});
    InstallHelpViewer(folder.Path().string());
    // The folder has no help subfolder yet, so the request must end in a message box and not in
    // silence.
    ShowHelpContext(1120);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Help is not installed."});

    std::filesystem::create_directories(folder.Path() / "help/guide");
    // The format of the map: a topic number, a space and a place on each line, with "#" at the
    // start of a comment line.
    std::ofstream(folder / "help/context.map") << "# comment\n1120 guide/dialogs.html#d332\n";
    std::ofstream(folder / "help/guide/dialogs.html") << "<html><body><p id=\"d332\">Interface</p></body></html>";
    InstallHelpViewer(folder.Path().string());
    ShowHelpContext(1120);
    // Restored before the first ASSERT, which returns from the test on failure and would leave the
    // viewer installed for the tests that follow.
    platform::SetHelpSeam(previous);
    ASSERT_NE(FindHelpWindow(), nullptr);
    EXPECT_TRUE(FindHelpWindow()->isVisible());
    EXPECT_EQ(FindHelpWindow()->CurrentPlace(), "guide/dialogs.html#d332");
    // Still the one box from the first request, so the second opened the page without a complaint.
    EXPECT_EQ(boxes.texts.size(), 1u);
    delete FindHelpWindow();
}

// Help asked for in a modal dialog takes keys through the window system
// while the dialog is open, and the windows the dialog blocks stay blocked;
// so for a dialog run to its end and for one opened without waiting.
TEST(ContextHelp, HelpFromAModalDialogTakesInputWhileTheDialogIsOpen)
{
    test::EnsureApplication();
    // Removes a window left by an earlier test; deleting a null pointer does nothing.
    delete FindHelpWindow();
    test::TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "guide");
    std::ofstream(folder / "guide/index.html") << "<html><body><p id=\"d1\">Interface</p></body></html>";
    for (const bool waits : {true, false}) {
        SCOPED_TRACE(waits ? "run to its end" : "opened without waiting");
        QWidget frame;
        auto* frameEdit = new QLineEdit(&frame);
        frame.show();
        platform::DialogTemplate dialogTemplate{332, "Dialog", {}};
        dialogTemplate.items = {{platform::IDOK, platform::ControlKind::DefaultButton, "OK", 0, 0, 50, 14, true}};
        platform::CDialog dialog(dialogTemplate, &frame);
        std::string typedInHelp;
        std::string typedInFrame;
        bool dialogStillModal = false;
        // Shared by both ways of opening the dialog. If an ASSERT inside fails, only the lambda
        // returns, and the values left at their defaults then fail the checks after it.
        const auto typeWhileOpen = [&] {
            ASSERT_TRUE(OpenHelpPlace(folder.Path().string(), "guide/index.html#d1", &frame));
            CHelpWindow* help = FindHelpWindow();
            ASSERT_NE(help, nullptr);
            auto* search = help->findChild<QLineEdit*>();
            ASSERT_NE(search, nullptr);
            search->setFocus();
            // The keys are sent to the QWindow, not to the widget, because there Qt applies its
            // modal blocking. Sent straight to the widget they would arrive even in a blocked
            // window and the test would prove nothing.
            QTest::keyClick(help->windowHandle(), Qt::Key_A);
            QTest::keyClick(help->windowHandle(), Qt::Key_B);
            typedInHelp = search->text().toStdString();
            frameEdit->setFocus();
            // The counterpart: the frame is behind the modal dialog, so this key must be dropped
            // even though its field was given the focus.
            QTest::keyClick(frame.windowHandle(), Qt::Key_X);
            typedInFrame = frameEdit->text().toStdString();
            // Opening help must neither close the dialog nor take its place as the active modal
            // widget.
            dialogStillModal = QApplication::activeModalWidget() == &dialog;
        };
        if (waits) {
            // DoModal does not return until the dialog ends, so the typing is queued first and
            // runs inside its event loop, where EndDialog then releases it.
            QTimer::singleShot(0, &dialog, [&] {
                typeWhileOpen();
                dialog.EndDialog(platform::IDCANCEL);
            });
            dialog.DoModal();
        } else {
            // open returns at once, so the typing can follow directly and the dialog is closed by
            // hand.
            dialog.open();
            typeWhileOpen();
            dialog.reject();
        }
        EXPECT_EQ(typedInHelp, "ab");
        EXPECT_EQ(typedInFrame, "");
        EXPECT_TRUE(dialogStillModal);
        // Once the dialog is gone the help window is the frame's again.
        QCoreApplication::processEvents();
        ASSERT_NE(FindHelpWindow(), nullptr);
        EXPECT_EQ(FindHelpWindow()->windowHandle()->transientParent(), frame.windowHandle());
        // Deleted while the frame still exists, so that the second pass opens a new help window
        // over its own frame.
        delete FindHelpWindow();
    }
}

// The help window's place from a screen layout: one written on a larger
// screen or edited by hand comes back on the screen and no larger than it.
TEST(ContextHelp, ARestoredHelpWindowStaysOnTheScreen)
{
    test::EnsureApplication();
    delete FindHelpWindow();
    test::TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "guide");
    std::ofstream(folder / "guide/index.html") << "<html><body><p>Interface</p></body></html>";
    // Keeps the saved state in memory, so the test can hand over any text, including values the
    // program itself would hardly write.
    class CMemoryContext : public CStateContext {
    public:
        // Numbers are kept as decimal text, so the "1" set as a string below can be read through
        // GetInt.
        std::map<std::string, std::string> values;
        bool IsValid() override { return true; }
        void WriteString(const std::string& key, const std::string& value) override { values[key] = value; }
        void WriteInt(const std::string& key, int value) override { values[key] = std::to_string(value); }
        std::string GetString(const std::string& key) override { return values.count(key) ? values[key] : ""; }
        int GetInt(const std::string& key, int defaultValue) override
        {
            // The default stands in for a missing key alone; text that is no number makes stoi
            // throw.
            return values.count(key) ? std::stoi(values[key]) : defaultValue;
        }
        // The copy gets its own map, so later writes to one do not show in the other.
        std::unique_ptr<CStateContext> Clone() override { return std::make_unique<CMemoryContext>(*this); }
        std::vector<std::pair<std::string, std::string>> ReadSection() override
        {
            return {values.begin(), values.end()};
        }
    };
    // The part of the screen that is free of panels and docks, which is smaller than the full
    // screen on many desktops.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The place is written as x, y, width and height. In the second and last rows position or size
    // is 2000000000, and adding two such numbers exceeds 2147483647, the limit of a 32-bit int, so
    // the far edge cannot simply be computed in int.
    const struct {
        const char* place;
        bool kept;  // as written, when it fits
    } rows[] = {{"40,30,300,200", true},
                {"0,0,2000000000,2000000000", false},
                {"-2147483647,5,300,200", false},
                {"2000000000,2000000000,300,200", false}};
    for (const auto& row : rows) {
        CMemoryContext context;
        context.values = {{"Help", "1"}, {"HelpPage", "guide/index.html"}, {"HelpPlace", row.place}};
        RestoreHelpWindowState(context, folder.Path().string(), nullptr);
        ASSERT_NE(FindHelpWindow(), nullptr) << row.place;
        const QRect shown = FindHelpWindow()->geometry();
        EXPECT_LE(shown.width(), screen.width()) << row.place;
        EXPECT_LE(shown.height(), screen.height()) << row.place;
        // Overlap is enough: the window need not lie wholly within the free area, but some of it
        // must be within reach.
        EXPECT_TRUE(shown.intersects(screen)) << row.place;
        if (row.kept) {
            EXPECT_EQ(shown, QRect(40, 30, 300, 200));
        }
        // The next row must build its window from its own state and not find this one still open.
        delete FindHelpWindow();
    }
}

}  // namespace
}  // namespace vexdesk
