/*
 * Tests the rewriting of converter pages into the pages a reader gets. Numbered or named markers
 * are replaced by the HTML of a postprocess table, and further steps adjust links, headings,
 * tables, images, encoding, head and footer. The marker step is checked by single cases and
 * against a simple reference on generated pages; a full page is compared byte for byte. File tests
 * then cover pages rewritten in place and the footer placed in the pages of a folder.
 */
#include "scribant/publish/HtmlPostprocess.h"

#include "Fixture.h"

#include <cstdlib>
#include <random>
#include <sstream>

using namespace scribant;

namespace {

// The order of the lines matters, since entries are numbered as they are added.
PostprocessTable Table(const std::vector<std::string>& lines)
{
    PostprocessTable table;
    for (const std::string& line : lines)
        table.AddLine(line);
    return table;
}

// Works on a copy and returns it. The document is named "manual", so links to manual.html are its
// own. Image names are dropped unless the caller passes a list.
std::string Rewrite(std::string page, const PostprocessTable& table, const PageSettings& settings = {},
                std::vector<std::string>* images = nullptr, bool isIndex = false)
{
    std::vector<std::string> ignored;
    PostProcessHtml(page, settings, table, isIndex, "manual", images ? *images : ignored);
    return page;
}

// The marker step as a literal edit in place: slow, but plainly right.
void ReplaceMarkersInPlace(std::string& page, const PostprocessTable& table)
{
    std::size_t p = page.find("8888888");
    while (p != std::string::npos) {
        // With more than seven eights in a row, moves on by one until the last seven are reached.
        // In twelve eights and a 9, the marker starts at position 5 and five eights remain as
        // text.
        if (p + 7 < page.size() && page[p + 7] == '8') {
            p = page.find("8888888", p + 1);
            continue;
        }
        // Skips the seven eights and the digit after them; whether an argument follows is decided
        // by the table entry, not by this digit.
        const std::size_t q = p + 8;
        if (q < page.size() && (std::isalpha(static_cast<unsigned char>(page[q])) || page[q] == '_')) {
            std::size_t e = q;
            while (e < page.size() && (std::isalpha(static_cast<unsigned char>(page[e])) || page[e] == '_'))
                ++e;
            const std::string name = page.substr(q, e - q);
            const PostprocessEntry* found = nullptr;
            for (const auto& [names, entry] : table.byNames)
                if (!found && names[0] == name)
                    found = &entry;
            if (!found) {
                p = page.find("8888888", p + 1);
                continue;
            }
            if (e < page.size() && page[e] == '.')
                ++e;
            // The named form writes just the opening part: "88888889Strong.x" becomes "<b>x",
            // without a closing tag.
            page.replace(p, e - p, found->opening);
            p = page.find("8888888", p);
            continue;
        }
        std::size_t e = q;
        unsigned number = 0;
        // Leading zeros do not matter: "0003" is entry 3. The dot that follows is part of the
        // marker if it is there.
        while (e < page.size() && std::isdigit(static_cast<unsigned char>(page[e])))
            number = number * 10 + static_cast<unsigned>(page[e++] - '0');
        if (e < page.size() && page[e] == '.')
            ++e;
        const auto found = table.byNumber.find(number);
        if (found == table.byNumber.end()) {
            // An unknown number stays in the page as it is, and the search goes on behind it.
            p = page.find("8888888", e);
            continue;
        }
        const PostprocessEntry& entry = *found->second;
        page.replace(p, e - p, entry.opening);
        if (entry.hasArgument) {
            const std::size_t mark1 = p + entry.opening.size();
            // Starts at 1 for the marker being replaced; inner markers raise the depth, so the end
            // that belongs to this one is found.
            int depth = 1;
            std::size_t from = p, c = std::string::npos;
            while (true) {
                const std::size_t o = page.find("88888889", from), x = page.find(".99999999", from);
                // Without a matching end the opening part stays and nothing is closed: "88888889"
                // with "0001.open" gives an open link tag.
                if (x == std::string::npos)
                    break;
                if (o < x) {
                    ++depth;
                    from = o + 8;
                } else if (--depth == 0) {
                    c = x;
                    break;
                } else {
                    from = x + 9;
                }
            }
            if (c != std::string::npos) {
                // The end mark is nine characters long, a dot and eight nines.
                page.replace(c, 9, entry.closing);
                std::size_t mark2 = c;
                // Removes tags from the argument, since it may land inside an attribute:
                // "<tt>intro</tt>" becomes "#intro" in a link.
                while (true) {
                    const std::size_t lt = page.find('<', mark1);
                    const std::size_t gt = lt == std::string::npos ? lt : page.find('>', lt);
                    if (gt == std::string::npos || gt >= mark2)
                        break;
                    page.erase(lt, gt + 1 - lt);
                    // Erasing moves the end of the argument to the left. Without this the loop
                    // would reach into the closing part.
                    mark2 -= gt + 1 - lt;
                }
            }
        }
        // Searches again from the same place, so inner markers are replaced after the outer
        // argument lost its tags. That is why the bold tag of entry 3 survives inside a link.
        p = page.find("8888888", p);
    }
}

// Gives entry 1 for Ref and Link, 2 for Logo and 3 for Strong. The lines with one and four fields
// are ignored and take no number. The repeated "Ref,Link" takes number 4, and "Ref, Link" is a
// different key because of the blank and takes 5.
const std::vector<std::string> lines = {"Ref,Link | <a href=\"# | \">", "Logo | <img src=\"logo.gif\">",
                                        "Strong | <b> | </b>", "one field", "a | b | c | d",
                                        "Ref,Link | <i> | </i>", "Ref, Link | <u> | </u>"};

TEST(PostprocessTable, EntriesNumbersAndDuplicates)
{
    const PostprocessTable table = Table(lines);
    // Four distinct name lists but five numbers, because the duplicate uses up a number without
    // adding an entry.
    EXPECT_EQ(table.byNames.size(), 4u);
    EXPECT_EQ(table.lastNumber, 5u);
    EXPECT_EQ(table.byNumber.at(1)->opening, "<a href=\"#");
    EXPECT_TRUE(table.byNumber.at(1)->hasArgument);
    EXPECT_FALSE(table.byNumber.at(2)->hasArgument);
    EXPECT_EQ(table.byNumber.at(4)->opening, "<a href=\"#");  // the first of equal names stays
    EXPECT_TRUE(table.byNames.count({"Ref", " Link"}));
}

// Besides plain markers, the cases cover nesting, a run of extra eights, unknown numbers and
// names, and a missing end. In the last one the outer entry strips the tags inside the unknown
// inner marker, while that marker itself stays.
TEST(PostProcessHtml, Markers)
{
    const PostprocessTable table = Table(lines);
    struct Case { std::string page; std::string expected; } cases[] = {
        {"88888889" "0001.<tt>intro</tt>.99999999", "<a href=\"#intro\">"},
        {"888888870002.", "<img src=\"logo.gif\">"},
        {"88888889" "0001.a 88888889" "0003.b.99999999 c.99999999", "<a href=\"#a <b>b</b> c\">"},
        {"8888888888889" "0003.x.99999999", "88888<b>x</b>"},
        {"88888889" "0099.x.99999999", "88888889" "0099.x.99999999"},
        {"88888889Strong.x", "<b>x"},
        {"88888887Nobody.", "88888887Nobody."},
        {"88888889" "0001.open", "<a href=\"#open"},
        {"88888889" "0003.<i>a 88888889" "0099.<b>y</b>.99999999 z</i>.99999999", "<b>a 88888889" "0099.y.99999999 z</b>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rewrite(c.page, table), c.expected) << c.page;
    std::vector<std::string> images;
    Rewrite("888888870002. 888888870002.", table, {}, &images);
    // The image occurs twice in the page but is listed once.
    EXPECT_EQ(images, std::vector<std::string>{"logo.gif"});
}

TEST(PostProcessHtml, OneSweepMatchesTheLiteralEditOnGeneratedPages)
{
    // Pages as the converter writes them: '<' only opens a tag, and markers,
    // being text, never stand inside one.
    const PostprocessTable table = Table(lines);
    // The single "8" can lengthen the run of eights before a marker, and entry 42 does not exist.
    // Rewrite performs all page steps but the reference just the marker step, so no piece may
    // contain anything that another step would change.
    const std::vector<std::string> pieces = {"88888889" "0001.", "88888889" "0003.", "888888870002.", "88888889" "0042.",
                                             ".99999999", "<i>", "</i>", "&lt;", "text ", "8", "88888889Strong."};
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        std::string page;
        const int count = static_cast<int>(random() % 30);
        for (int i = 0; i < count; ++i)
            page += pieces[random() % pieces.size()];
        std::string literal = page;
        ReplaceMarkersInPlace(literal, table);
        ASSERT_EQ(Rewrite(page, table), literal) << page;
    }
}

// Uses an empty table and default settings, so the changes come from the page steps alone. Links
// to the document's own page are shortened in the index only. A rule directly before the closing
// body tag is dropped, while one with a paragraph tag in between stays and gets a size. An ALT
// text without its closing quote is left alone.
TEST(PostProcessHtml, PageSteps)
{
    const PostprocessTable table;
    PageSettings settings;
    struct Case { std::string page; bool isIndex; std::string expected; } cases[] = {
        {"<A HREF=\"manual.html#sec1\">", true, "<A HREF=\"#sec1\">"},
        {"<A HREF=\"manual.html#sec1\">", false, "<A HREF=\"manual.html#sec1\">"},
        {"<h1>A<br>B</H1><BR>", false, "<h1>AB</H1><BR>"},
        {"x&#160;</a>", false, "x</A>"},
        {"<TABLE BORDER=\"1\">", false, "<TABLE CELLSPACING=0 BORDERCOLOR=BLACK BORDERCOLORDARK=WHITE BORDER=\"1\">"},
        {"$>$ $<$", false, "&gt; &lt;"},
        {"<IMG ALT=\"$x$\" SRC=\"a.png\"> ALT=\"open", false, "<IMG  SRC=\"a.png\"> ALT=\"open"},
        {"a\r\n<!-- MATH: $x$ -->\r\n b", false, "ab"},
        {"<sup><img src=a.gif><IMG src=b.gif></sup><sub><img x></sub>", false,
         "<sup><img STYLE=\"position=relative; bottom=4\"src=a.gif><IMG STYLE=\"position=relative; bottom=4\"src=b.gif></sup>"
         "<sub><img STYLE=\"position=relative; top=4\"x></sub>"},
        {"<hr>\r\n\r\n</body>", false, "</body>"},
        {"<HR><P></BODY>", false, "<hr size=1><P></BODY>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rewrite(c.page, table, settings, nullptr, c.isIndex), c.expected) << c.page;
}

// For windows-1250 the bytes are converted as well as the charset name: 0xB9 becomes 0x9A, while
// 0xE8 means the same letter in both encodings and stays. For iso-8859-2 only the name changes.
TEST(PostProcessHtml, Encoding)
{
    const PostprocessTable table;
    PageSettings settings;
    settings.encoding = "windows-1250";
    EXPECT_EQ(Rewrite("charset=iso-8859-1 \xB9\xBE\xAE\xA9\xE8", table, settings), "charset=windows-1250 \x9A\x9E\x8E\x8A\xE8");
    settings.encoding = "iso-8859-2";
    EXPECT_EQ(Rewrite("charset=iso-8859-1 \xB9", table, settings), "charset=iso-8859-2 \xB9");
}

// A page as the converter writes it, rewritten to the bytes a reader gets.
TEST(PostProcessHtml, ConverterPageToGoldenBytes)
{
    const PostprocessTable table = Table(lines);
    PageSettings settings;
    // Replaces the converter's own stylesheet link; the command below goes in just before the end
    // of the head.
    settings.stylesheet = "house.css";
    settings.headCommands = {"<meta name=\"robots\" content=\"noindex\">"};
    // Takes the place of the rule and the blank line that precede the closing body tag.
    settings.footer = "<p class=\"footer\">Morvex</p>\r\n";
    // The reference holds a SPAN that must vanish, because its text "setup" ends up in the link's
    // address.
    const std::string page =
        "<!DOCTYPE HTML>\n\n<!--Converted with LaTeX2HTML 2023 (Released January 1, 2023) -->\n<HTML lang=\"en\">\n"
        "<HEAD>\n<TITLE>Introduction</TITLE>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\n"
        "<LINK REL=\"STYLESHEET\" HREF=\"report.css\">\n\n</HEAD>\n\n<BODY >\n"
        "<H1><A ID=\"SECTION00010000000000000000\">\n1 Introduction</A>\n</H1>\n\n"
        "<P>\nSee 88888889" "0001.<SPAN CLASS=\"textit\">setup</SPAN>.99999999here</A> and 888888870002.\n"
        "<!-- MATH\n $x^2$\n -->\n<SPAN CLASS=\"MATH\"><IMG STYLE=\"height: 2.33ex;\" SRC=\"img1.svg\"\n ALT=\"$x^2$\"></SPAN>.\n"
        "<BR><HR>\r\n\r\n</BODY>\n</HTML>\n";
    // The charset stays utf-8 because no encoding is set, and the MATH comment between plain line
    // feeds is kept while the ALT text goes.
    const std::string golden =
        "<!DOCTYPE HTML>\n\n<!--Converted with LaTeX2HTML 2023 (Released January 1, 2023) -->\n<HTML lang=\"en\">\n"
        "<HEAD>\n<TITLE>Introduction</TITLE>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\n"
        "<link rel=\"stylesheet\" href=\"house.css\">\n\n<meta name=\"robots\" content=\"noindex\">\r\n</HEAD>\n\n<BODY >\n"
        "<H1><A ID=\"SECTION00010000000000000000\">\n1 Introduction</A>\n</H1>\n\n"
        "<P>\nSee <a href=\"#setup\">here</A> and <img src=\"logo.gif\">\n"
        "<!-- MATH\n $x^2$\n -->\n<SPAN CLASS=\"MATH\"><IMG STYLE=\"height: 2.33ex;\" SRC=\"img1.svg\"\n ></SPAN>.\n"
        "<BR><p class=\"footer\">Morvex</p>\r\n</BODY>\n</HTML>\n";
    std::vector<std::string> images;
    EXPECT_EQ(Rewrite(page, table, settings, &images), golden);
    EXPECT_EQ(images, std::vector<std::string>{"logo.gif"});
}

class PageFileTest : public FolderTest {};

TEST_F(PageFileTest, IndexPageIsRewrittenInPlaceAndMissingPagesAreLeft)
{
    // The upper-case extension still counts as the index page: the link to manual.html is
    // shortened.
    const std::string path = Write("index.HTML", "<A HREF=\"manual.html#s\">");
    std::vector<std::string> images;
    PostProcessHtmlFile(path, {}, {}, "manual", images);
    std::ifstream stream(path, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    EXPECT_EQ(text.str(), "<A HREF=\"#s\">");
    PostProcessHtmlFile(root + "/missing.html", {}, {}, "manual", images);
    // A missing page must not be created as an empty file.
    EXPECT_FALSE(std::filesystem::exists(root + "/missing.html"));
}

TEST_F(PageFileTest, FooterGoesIntoEveryPageOfTheFolder)
{
    const std::string footer = "<p>Morvex</p>";
    const struct {
        std::string name, before, after;
    } pages[] = {
        {"index.html", "<HTML><BODY>x\n<HR>\r\n\r\n</BODY></HTML>", "<HTML><BODY>x\n<p>Morvex</p></BODY></HTML>"},
        {"node2.html", "<html><body>x\n</body>\n</html>\n", "<html><body>x\n<p>Morvex</p></body>\n</html>\n"},
        {"Part.HTM", "<BODY>y</BODY>", "<BODY>y<p>Morvex</p></BODY>"},
        {"frame.html", "<FRAMESET></FRAMESET>", "<FRAMESET></FRAMESET>"},
        {"notes.txt", "</BODY>", "</BODY>"},
        {"sub/inner.html", "</BODY>", "</BODY>"},
    };
    for (const auto& page : pages)
        Write(page.name, page.before);
    PlaceFooterInPages(root, footer);
    for (const auto& page : pages) {
        std::ifstream stream(root + "/" + page.name, std::ios::binary);
        std::stringstream text;
        text << stream.rdbuf();
        EXPECT_EQ(text.str(), page.after) << page.name;
    }
}

TEST(TemplateFiles, OurTablesLoad)
{
    PostprocessTable table;
    ASSERT_TRUE(LoadPostprocessTable(table, std::string(SCRIBANT_TEMPLATE_DIR) + "/postprocess.txt"));
    // A lower bound, so the template can gain entries without breaking this test.
    EXPECT_GE(table.byNames.size(), 5u);
    EXPECT_FALSE(LoadPostprocessTable(table, "/nonexistent/postprocess.txt"));
}

}  // namespace
