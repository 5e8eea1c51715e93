/*
 * Checks what the program opens at the start. JoinArguments makes one line of the arguments,
 * ChooseDocument turns that line into a document kind and a name, and RecentFileName gives the
 * form of a name kept for later.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scribant/core/StartDocument.h"

using scribant::ChooseDocument;
using scribant::DocumentKind;

TEST(StartDocument, CommandLineChoosesKindAndName)
{
    struct Case {
        const char* line;
        DocumentKind kind;
        const char* text;
    };
    // A lower-case http or ftp scheme makes a web page whatever the extension, as does .htm or
    // .html in any case; the rest is LaTeX. Surrounding quotes are removed, but blanks inside the
    // name stay.
    const Case cases[] = {
        {"", DocumentKind::Latex, ""},
        {"\"/tmp/my doc.tex\"", DocumentKind::Latex, "/tmp/my doc.tex"},
        {"/tmp/PAGE.HTM", DocumentKind::WebPage, "/tmp/PAGE.HTM"},
        {"/tmp/page.html", DocumentKind::WebPage, "/tmp/page.html"},
        {"http://docs/models/", DocumentKind::WebPage, "http://docs/models/"},
        {"ftp://docs/a.txt", DocumentKind::WebPage, "ftp://docs/a.txt"},
        // A scheme in capitals counts only through the extension.
        {"HTTP://docs/models/", DocumentKind::Latex, "HTTP://docs/models/"},
        {"HTTP://docs/a.Html", DocumentKind::WebPage, "HTTP://docs/a.Html"},
        {"/tmp/my notes.tex", DocumentKind::Latex, "/tmp/my notes.tex"},
        // One quote is too short to unquote.
        {"\"", DocumentKind::Latex, "\""},
        {"\"\"", DocumentKind::Latex, ""},
    };
    for (const Case& c : cases) {
        const auto request = ChooseDocument(c.line);
        EXPECT_EQ(request.kind, c.kind) << c.line;
        EXPECT_EQ(request.text, c.text) << c.line;
    }
}

TEST(StartDocument, ArgumentsAreJoinedWithBlanks)
{
    // The program's own name is skipped, and the joining restores an unquoted file name that the
    // shell split at its blank.
    const char* argv[] = {"scribant", "/tmp/my", "notes.tex"};
    EXPECT_EQ(scribant::JoinArguments(3, argv), "/tmp/my notes.tex");
    EXPECT_EQ(scribant::JoinArguments(1, argv), "");
}

TEST(StartDocument, RecentFileNameOpensFromAnyFolder)
{
    const std::string here = std::filesystem::current_path().string();
    const struct {
        std::string path;
        std::string kept;
    } rows[] = {
        {"broken.tex", here + "/broken.tex"},
        {"./doc/../notes.tex", here + "/notes.tex"},
        {"/tmp/my doc.tex", "/tmp/my doc.tex"},
        {"http://docs/models/index.html", "http://docs/models/index.html"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(scribant::RecentFileName(row.path), row.kept) << row.path;
}
