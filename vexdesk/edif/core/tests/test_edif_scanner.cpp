/*
 * Checks how text is cut into tokens, how keywords are recognised, which positions tokens carry
 * and when a broken string is reported. The scanner holds one current token: GetKind, GetText and
 * GetPosition look at it, NextToken moves on, and Accept moves on only if the kind matches. Most
 * tests scan a text in memory; the last uses an ImportRun, because it needs the recorded messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EdifTestSupport.h"
#include "vexdesk/edif/core/EdifScanner.h"

using namespace vexdesk::edif;

namespace {

struct ScannedToken {
    int kind;
    std::string text;
    friend bool operator==(const ScannedToken&, const ScannedToken&) = default;
};

std::vector<ScannedToken> ScanAll(const std::string& text)
{
    // A new scanner already stands on its first token, so the loop reads before it advances.
    CMemoryInputDevice device(text);
    EdifScanner scanner(device);
    std::vector<ScannedToken> tokens;
    while (scanner.GetKind() != tkEnd) {
        tokens.push_back({scanner.GetKind(), scanner.GetText()});
        scanner.NextToken();
    }
    return tokens;
}

}  // namespace

TEST(EdifScanner, CutsTextIntoTokens)
{
    struct Case {
        const char* text;
        std::vector<ScannedToken> tokens;
    };
    // An ampersand is dropped from an identifier but kept inside quotes. Numbers are plain
    // identifiers, a quote ends the identifier before it, and an empty quoted text is still a
    // token.
    const Case cases[] = {
        {"", {}},
        {" \t\r\n ", {}},
        {"&1", {{tkIdentifier, "1"}}},
        {"\"&1\"", {{tkText, "&1"}}},
        {"a&b&", {{tkIdentifier, "ab"}}},
        {"(edifVersion 1 1 0)",
         {{tkOpen, "("}, {tkIdentifier, "edifVersion"}, {tkIdentifier, "1"}, {tkIdentifier, "1"},
          {tkIdentifier, "0"}, {tkClose, ")"}}},
        {"x\"y z\"(", {{tkIdentifier, "x"}, {tkText, "y z"}, {tkOpen, "("}}},
        {"\"\"", {{tkText, ""}}},
        {"))((", {{tkClose, ")"}, {tkClose, ")"}, {tkOpen, "("}, {tkOpen, "("}}},
        {"\"open to the end", {{tkText, "open to the end"}}},
        {"N-1/+x", {{tkIdentifier, "N-1/+x"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanAll(c.text), c.tokens) << c.text;
}

TEST(EdifScanner, KeywordsMatchInAnyCase)
{
    struct Case {
        const char* text;
        int kind;
    };
    // A keyword has to match as a whole: EDIFX only begins with one and stays an identifier, as
    // does the empty text.
    const Case cases[] = {
        {"edifVersion", kwEdifVersion}, {"EDIF", kwEdif},        {"instanceref", kwInstanceRef},
        {"PortInstance", kwPortInstance}, {"foo", tkIdentifier}, {"", tkIdentifier},
        {"EDIFX", tkIdentifier},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EdifScanner::KeywordIndex(c.text), c.kind) << c.text;

    CMemoryInputDevice device("edifVersion \"edif\"");
    EdifScanner scanner(device);
    EXPECT_EQ(scanner.CurrentKeyword(), kwEdifVersion);
    EXPECT_TRUE(scanner.Accept(kwEdifVersion));
    // A quoted text is never a keyword.
    EXPECT_EQ(scanner.CurrentKeyword(), tkText);
    // The refused Accept leaves the token in place, so the next line can still take it as text.
    EXPECT_FALSE(scanner.Accept(kwEdif));
    EXPECT_TRUE(scanner.Accept(tkText));
    EXPECT_EQ(scanner.GetKind(), tkEnd);
}

TEST(EdifScanner, EndRepeatsAndAcceptsNothingElse)
{
    CMemoryInputDevice device("(a");
    EdifScanner scanner(device);
    EXPECT_TRUE(scanner.Accept(tkOpen));
    EXPECT_TRUE(scanner.Accept(tkIdentifier));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scanner.GetKind(), tkEnd);
        EXPECT_FALSE(scanner.Accept(tkClose));
        EXPECT_EQ(scanner.NextToken(), tkEnd);
        // The end lies at offset 2, the length of the text, and stays there however often it is
        // asked for.
        EXPECT_EQ(scanner.GetPosition().from, 2);
    }
}

TEST(EdifScanner, PositionsCountLinesFromOneAndColumnsFromTheLineStart)
{
    CMemoryInputDevice device("(a\n  \"two\nlines\" b)");
    EdifScanner scanner(device);
    std::vector<TextPosition> positions;
    while (scanner.GetKind() != tkEnd) {
        positions.push_back(scanner.GetPosition());
        scanner.NextToken();
    }
    const std::vector<TextPosition> expected = {
        {0, 1, 1, 0}, {1, 2, 1, 1}, {5, 14, 2, 2}, {17, 18, 3, 7}, {18, 19, 3, 8},
    };
    EXPECT_EQ(positions, expected);
}

TEST(EdifScanner, UnterminatedStringIsReportedWhenAccepted)
{
    edif_test::ImportRun run("(x \"never closed");
    EdifScanner& scanner = run.analyser.Scanner();
    EXPECT_TRUE(scanner.Accept(tkOpen));
    EXPECT_TRUE(scanner.Accept(tkIdentifier));
    // The string is the current token by now, but scanning it reports nothing, and neither does
    // the refused Accept below. Only taking it as text does, so a string that is looked at several
    // times gives one message.
    EXPECT_TRUE(run.context.processor.entries.empty());
    EXPECT_EQ(scanner.GetKind(), tkText);
    EXPECT_FALSE(scanner.Accept(tkIdentifier));
    EXPECT_TRUE(run.context.processor.entries.empty());
    EXPECT_TRUE(scanner.Accept(tkText));
    ASSERT_EQ(run.context.processor.Ids(), std::vector<unsigned int>{IDS_EDIF_UNTERMINATED_STRING});
    EXPECT_EQ(run.context.processor.entries[0].text, "Unterminated string");
    // The message points at the opening quote, not at the end of the text where the string breaks
    // off.
    EXPECT_EQ(run.context.processor.entries[0].position.from, 3);
    EXPECT_EQ(run.context.processor.GetErrorCount(), 1);
}
