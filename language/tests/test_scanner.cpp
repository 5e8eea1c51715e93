/*
 * Checks the scanner of a small modelling language, together with the input device that feeds it
 * and the error processors that take its messages. Most tests wrap a literal string in a memory
 * device, build a scanner on it, and then look at the current token and step forward with Advance
 * or Accept. The scanner works through a raw pointer to the device, so the device is created first
 * and outlives it. The Accept tests share a fixture and turn on one piece of scanner state, the
 * reporting flag, which decides whether a miss becomes a message. The last tests read the device
 * directly for bytes, ranges, names and file times.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "language/ErrorProcessor.h"
#include "language/InputDevice.h"
#include "language/Scanner.h"
#include "utils/FileUtils.h"

namespace {

// Keeps every report, like a parse result's message list.
class RecordingProcessor : public IMorvexErrorProcessor {
public:
    int GetErrorCount() const override { return Count(false); }
    int GetWarningCount() const override { return Count(true); }
    std::string GetMessageText(int i) const override { return records.at(i).text; }
    // Severity is derived from the code on each call and not stored, so a record can't disagree
    // with its code.
    int GetSeverity(int i) const override { return SeverityOfCode(records.at(i).code); }
    TextPosition GetMessagePosition(int i) const override { return records.at(i).position; }
    std::string* ReportError(MessageCode code, const TextPosition& position) override
    {
        // The text starts as the raw template. The returned pointer lets the caller fill in the
        // arguments afterwards, in place, so it must be used before the next report: another
        // push_back may move the records and leave it dangling.
        records.push_back({position, code, GetMessageTemplate(code)});
        return &records.back().text;
    }

    std::vector<MessageRecord> records;

private:
    // Splits the records in two: whatever is not of warning severity counts as an error, fatal
    // messages included. The comparison yields 0 or 1, which is added to the sum.
    int Count(bool warnings) const
    {
        int n = 0;
        for (const auto& r : records)
            n += (SeverityOfCode(r.code) == SeverityWarning) == warnings;
        return n;
    }
};

struct Scanned {
    int kind;
    std::string text;
};

// Collects the tokens up to the end of the text; the end token itself is not in the result, so an
// empty or comment-only text gives an empty list.
std::vector<Scanned> ScanAll(const std::string& text)
{
    CMemoryInputDevice device(text);
    CScanner scanner(&device);
    std::vector<Scanned> tokens;
    // The limit of 100 ends the loop if the scanner should stop advancing, so such a failure shows
    // as a wrong token count and not as a hang.
    while (scanner.GetKind() != TokEndOfText && tokens.size() < 100) {
        tokens.push_back({scanner.GetKind(), scanner.GetTokenText()});
        scanner.Advance();
    }
    return tokens;
}

TEST(Scanner, NumberValuesAndFlags)
{
    struct Case {
        const char* text;
        double value;
        bool isIntegral;
        bool noPointOrSign;
    };
    // isIntegral is about the scaled value, noPointOrSign about the spelling: 1.5k is 1500, hence
    // integral, yet has a point. Suffixes ignore case and the longest one wins: M is 1e-3 but MEG
    // is 1e6, P is 1e-12 but PI is the constant. Letters after the suffix, as in 1Mohm, or unknown
    // ones, as in 7x, belong to the token without changing the value. An E without digits, as in
    // 1e, is no exponent.
    const Case cases[] = {
        {"1.5k", 1500, true, false},
        {".5", 0.5, false, false},
        {".", 0, true, false},
        {"5", 5, true, true},
        {"10k", 1e4, true, true},
        {"1MEG", 1e6, true, true},
        {"1meg", 1e6, true, true},
        {"1Mohm", 1e-3, false, true},
        {"3m", 0.003, false, true},
        {"2PI", 6.28318530718, false, true},
        {"2pi", 6.28318530718, false, true},
        {"2P", 2e-12, false, true},
        {"2.5E-3", 0.0025, false, false},
        {"2.5E-3volt", 0.0025, false, false},
        {"2E3", 2000, true, true},
        {"1E-3", 0.001, false, false},
        {"1E12", 1e12, true, true},
        {"1e", 1, true, true},
        {"1f", 1e-15, false, true},
        {"1n", 1e-9, false, true},
        {"1u", 1e-6, false, true},
        {"1G", 1e9, true, true},
        {"1T", 1e12, true, true},
        {"7x", 7, true, true},
        {"0", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CMemoryInputDevice device(c.text);
        CScanner scanner(&device);
        const ScanToken& token = scanner.Current();
        ASSERT_EQ(token.kind, TokNumber);
        EXPECT_EQ(token.text, c.text);
        // The tolerance is absolute up to 1 and relative above it. For 2PI it is about 6.3e-12,
        // which covers the rounding of the constant in the table.
        EXPECT_NEAR(token.value, c.value, 1e-12 * std::max(1.0, c.value));
        EXPECT_EQ(token.isIntegral, c.isIntegral);
        EXPECT_EQ(token.noPointOrSign, c.noPointOrSign);
        EXPECT_EQ(token.isSimple, c.noPointOrSign);
        // A lone point is a number too: it has a value, and that value is zero.
        EXPECT_EQ(token.isZero, c.value == 0);
        EXPECT_TRUE(token.hasValue);
        // The slot after the current token already holds the end of text, which proves that the
        // whole string was taken as one number.
        EXPECT_EQ(scanner.GetKind(NextSlot), TokEndOfText);
    }
}

TEST(Scanner, IntValueTruncatesAndStaysInRange)
{
    // The fraction is cut off, not rounded: 2.7 gives 2, and 3m, which is 0.003, gives 0. The
    // suffix is applied first, so 1.5k gives 1500 and not 1000. A value beyond the int range is
    // held at INT_MAX.
    const std::pair<const char*, int> cases[] = {
        {"2.7", 2}, {"1.5k", 1500}, {"1E12", INT_MAX}, {"3m", 0},
    };
    for (const auto& [text, expected] : cases) {
        CMemoryInputDevice device(text);
        CScanner scanner(&device);
        EXPECT_EQ(scanner.Current().intValue, expected) << text;
    }
}

TEST(Scanner, TokenKinds)
{
    struct Case {
        const char* text;
        std::vector<Scanned> tokens;
    };
    // Several cases differ by one character. EO@ ends a model in either case, while EO alone is a
    // name. A colon directly after the asterisk starts a title that runs to the line break; with a
    // space between them it is an asterisk and a comment. An exclamation mark joins the letters
    // after it but not a digit. The bar shares its kind with the exclamation mark, and the tilde
    // with the apostrophe. In 1.e5 the number stops after the point, so e5 becomes an identifier.
    const Case cases[] = {
        {"E12", {{TokIdentifier, "E12"}}},
        {"1E12", {{TokNumber, "1E12"}}},
        {"EO@", {{TokEndOfModel, "EO@"}}},
        {"eo@", {{TokEndOfModel, "eo@"}}},
        {"EO E", {{TokIdentifier, "EO"}, {TokIdentifier, "E"}}},
        {"EO.x E.x", {{TokIdentifier, "EO.x"}, {TokIdentifier, "E.x"}}},
        {"*:Title text\r\nX", {{TokTitle, "*:Title text"}, {TokIdentifier, "X"}}},
        {"**", {{TokPower, "**"}}},
        {"* :comment", {{TokAsterisk, "*"}}},
        {"!XALL", {{TokMetaIdentifier, "!XALL"}}},
        {"!1", {{TokExclamation, "!"}, {TokNumber, "1"}}},
        {"|", {{TokExclamation, "|"}}},
        {"a|b", {{TokIdentifier, "a"}, {TokExclamation, "|"}, {TokIdentifier, "b"}}},
        {">=<=<>< >", {{TokGreaterEqual, ">="}, {TokLessEqual, "<="}, {TokNotEqual, "<>"}, {TokLess, "<"},
                      {TokGreater, ">"}}},
        {"+-/=%&;,@()[]'~",
         {{TokPlus, "+"}, {TokMinus, "-"}, {TokSlash, "/"}, {TokEqual, "="}, {TokPercent, "%"},
          {TokAmpersand, "&"}, {TokSemicolon, ";"}, {TokComma, ","}, {TokAt, "@"}, {TokLeftParen, "("},
          {TokRightParen, ")"}, {TokLeftBracket, "["}, {TokRightBracket, "]"}, {TokApostrophe, "'"},
          {TokApostrophe, "~"}}},
        {"V.node_1", {{TokIdentifier, "V.node_1"}}},
        {"system", {{TokIdentifier, "system"}}},
        {"#", {{TokInvalid, "#"}}},
        {"1.e5", {{TokNumber, "1."}, {TokIdentifier, "e5"}}},
        {"R1 a, b = 1k;", {{TokIdentifier, "R1"}, {TokIdentifier, "a"}, {TokComma, ","}, {TokIdentifier, "b"},
                           {TokEqual, "="}, {TokNumber, "1k"}, {TokSemicolon, ";"}}},
        // Bytes of UTF-8 text are no letters: each starts a token of its own.
        {"\xC3\xA9", {{TokInvalid, "\xC3"}, {TokInvalid, "\xA9"}}},
        {"", {}},
        {": only a comment", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto tokens = ScanAll(c.text);
        // Must be fatal to the test, since the loop below indexes both lists by the same i.
        ASSERT_EQ(tokens.size(), c.tokens.size());
        for (size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].kind, c.tokens[i].kind) << i;
            EXPECT_EQ(tokens[i].text, c.tokens[i].text) << i;
        }
    }
}

TEST(Scanner, IdentifierFlagsAndDottedEnd)
{
    // The point makes V.x not simple. A name that ends in a point is still an identifier, but
    // carries a message code for later; -1 means that there is none.
    CMemoryInputDevice device("abc V.x a.");
    CScanner scanner(&device);
    EXPECT_TRUE(scanner.Current().isSimple);
    EXPECT_EQ(scanner.Current().messageCode, -1);
    // Next looks one token ahead without consuming, so it still takes two Advance calls to get
    // from abc to the third token.
    EXPECT_FALSE(scanner.Next().isSimple);
    scanner.Advance();
    scanner.Advance();
    EXPECT_EQ(scanner.GetKind(), TokIdentifier);
    EXPECT_EQ(scanner.GetTokenText(), "a.");
    EXPECT_EQ(scanner.Current().messageCode, msg::AlphanumericExpected);
}

TEST(Scanner, DocumentationLines)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;  // of the first token
    };
    // Documentation starts after the first double colon of a comment; later colons are text, so a
    // third one stays in the line. Surrounding blanks and the carriage return are trimmed. A plain
    // comment between documentation lines and their token doesn't discard them, and lines at the
    // end of the text go to the end token.
    const Case cases[] = {
        {": note :: doc text\nX", {"doc text"}},
        {"::: text\nX", {": text"}},
        {"::  spaced\t \r\nX", {"spaced"}},
        {":: first\n:: second : still\n: plain\nX", {"first", "second : still"}},
        {"::a::b\nX", {"a::b"}},
        {": plain comment\nX", {}},
        {"X", {}},
        {":: at the end", {"at the end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CMemoryInputDevice device(c.text);
        CScanner scanner(&device);
        EXPECT_EQ(scanner.Current().documentation, c.lines);
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(scanner.GetDocumentationLine(static_cast<int>(i)), c.lines[i]);
        // One index past the last line gives an empty string and no failure, so a caller can read
        // lines until one is empty.
        EXPECT_EQ(scanner.GetDocumentationLine(static_cast<int>(c.lines.size())), "");
    }
}

TEST(Scanner, DocumentationBelongsToTheFollowingTokenOnly)
{
    // The lines travel with the token: they can be seen on B through Next while A is current, and
    // are gone once C is current.
    CMemoryInputDevice device("A\n:: about B\nB C");
    CScanner scanner(&device);
    EXPECT_TRUE(scanner.Current().documentation.empty());
    EXPECT_EQ(scanner.Next().documentation, std::vector<std::string>{"about B"});
    scanner.Advance();
    EXPECT_EQ(scanner.GetDocumentationLine(0), "about B");
    scanner.Advance();
    EXPECT_EQ(scanner.GetTokenText(), "C");
    EXPECT_TRUE(scanner.Current().documentation.empty());
}

TEST(Scanner, LineBreakForms)
{
    for (const char* lineBreak : {"\r\n", "\n\r", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(lineBreak)));
        // The length of the break, 1 or 2 bytes, enters each expected offset below, while lines
        // and columns stay the same for the four forms.
        const int n = static_cast<int>(std::string(lineBreak).size());
        const std::string text = std::string("ab") + lineBreak + " cd" + lineBreak + lineBreak + "e";
        CMemoryInputDevice device(text);
        CScanner scanner(&device);

        EXPECT_EQ(scanner.Current().position, TextPosition(0, 2, 1, 0));
        // No break comes before the first token, which is marked by an invalid position.
        EXPECT_FALSE(scanner.Current().lineBreak.IsValid());
        scanner.Advance();
        EXPECT_EQ(scanner.GetTokenText(), "cd");
        EXPECT_EQ(scanner.Current().position, TextPosition(2 + n + 1, 2 + n + 3, 2, 1));
        // The recorded place is the start of the new line, just behind the break, and not the
        // break itself.
        EXPECT_EQ(scanner.Current().lineBreak, TextPosition(2 + n, 2 + n, 2, 0));
        scanner.Advance();
        EXPECT_EQ(scanner.GetTokenText(), "e");
        // The end of cd plus two breaks: with two-byte breaks 7 + 4 = 11.
        const int e = 2 + n + 3 + 2 * n;
        EXPECT_EQ(scanner.Current().position, TextPosition(e, e + 1, 4, 0));
        // The first break crossed, not the last.
        EXPECT_EQ(scanner.Current().lineBreak, TextPosition(2 + n + 3 + n, 2 + n + 3 + n, 3, 0));
        scanner.Advance();
        EXPECT_EQ(scanner.GetKind(), TokEndOfText);
        EXPECT_EQ(scanner.Current().position, TextPosition(e + 1, e + 1, 4, 1));
    }
}

TEST(Scanner, BreaksThatAreNotPairs)
{
    // CR CR and LF LF are two breaks; LF CR LF is one pair and one break.
    const std::pair<const char*, int> cases[] = {{"a\r\rb", 3}, {"a\n\nb", 3}, {"a\n\r\nb", 3}, {"a\r\n\rb", 3}};
    for (const auto& [text, line] : cases) {
        CMemoryInputDevice device(text);
        CScanner scanner(&device);
        scanner.Advance();
        EXPECT_EQ(scanner.GetTokenText(), "b");
        EXPECT_EQ(scanner.Current().position.line, line);
        EXPECT_EQ(scanner.Current().position.column, 0);
    }
}

TEST(Scanner, EndOfTextStaysAtTheEnd)
{
    for (const char* text : {"", "a", "a : trailing comment", "a\n", "a ::doc"}) {
        SCOPED_TRACE(text);
        CMemoryInputDevice device(text);
        CScanner scanner(&device);
        const int length = static_cast<int>(std::string(text).size());
        // Four steps are more than these texts have tokens, so Advance is also called on the end
        // token, which must stay where it is.
        for (int i = 0; i < 4; ++i) {
            if (scanner.GetKind() == TokEndOfText) {
                // The end lies behind trailing comments and breaks, at the full length of the
                // text, and not behind the last token.
                EXPECT_EQ(scanner.Current().position.from, length);
                EXPECT_EQ(scanner.Current().position.to, length);
                EXPECT_EQ(scanner.GetTokenText(), "");
                EXPECT_TRUE(scanner.Current().valid);
            }
            scanner.Advance();
        }
        EXPECT_EQ(scanner.GetKind(), TokEndOfText);
    }
}

// A byte-order mark at the start of a file is skipped; the first token keeps
// its byte offset and starts column 0. Elsewhere the bytes are no mark.
TEST(Scanner, ByteOrderMarkAtTheStartIsSkipped)
{
    CMemoryInputDevice device("\xEF\xBB\xBF*SYSTEM;");
    CScanner scanner(&device);
    EXPECT_EQ(scanner.GetTokenText(), "*");
    // Offsets count the three bytes of the mark so that they still fit the device's text; the
    // column doesn't count them.
    EXPECT_EQ(scanner.Current().position.from, 3);
    EXPECT_EQ(scanner.Current().position.column, 0);
    EXPECT_EQ(scanner.Current().position.line, 1);
    const auto tokens = ScanAll("a \xEF\xBB\xBF");
    // Leaves open how many tokens the bytes in the middle give, but they must not vanish as a mark
    // would.
    ASSERT_GE(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].text, "a");
}

TEST(Scanner, KeywordsAndEffectiveKind)
{
    EXPECT_EQ(CScanner::KeywordIndex("system"), KwSystem);
    EXPECT_EQ(CScanner::KeywordIndex("Optimize"), KwOptimize);
    EXPECT_EQ(CScanner::KeywordIndex("SYMB"), KwSymb);
    // Only whole words match, in upper or lower case; TokIdentifier is the answer for no keyword.
    EXPECT_EQ(CScanner::KeywordIndex("SYSTEMS"), TokIdentifier);
    EXPECT_EQ(CScanner::KeywordIndex(""), TokIdentifier);

    CMemoryInputDevice device("system System SYSTEM end.x");
    CScanner scanner(&device);
    EXPECT_EQ(scanner.GetKind(), TokIdentifier);
    // GetKind leaves a keyword as an identifier, and the effective kind resolves it. Accept has to
    // go by the latter, or KwSystem could not match here. A dotted name such as end.x stays an
    // identifier even though it begins with a keyword.
    EXPECT_EQ(scanner.GetEffectiveKind(), KwSystem);
    EXPECT_TRUE(scanner.Accept(KwSystem));
    EXPECT_TRUE(scanner.Accept(KwSystem));
    EXPECT_TRUE(scanner.Accept(KwSystem));
    EXPECT_EQ(scanner.GetEffectiveKind(), TokIdentifier);
}

TEST(Scanner, DisplayNamesFollowTheKeywords)
{
    // Keyword kinds are the indexes of the table, from 0 up to KeywordCount, so the order of the
    // two must stay in step.
    for (int kind = 0; kind < KeywordCount; ++kind) {
        std::string lower = KeywordTable[kind];
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(TokenDisplayName(kind), "'" + lower + "' keyword");
    }
    // The table has a null entry after the last keyword, so it can also be walked without the
    // count.
    EXPECT_EQ(KeywordTable[KeywordCount], nullptr);
    EXPECT_STREQ(TokenDisplayName(TokSemicolon), "';' (semicolon)");
    EXPECT_STREQ(TokenDisplayName(TokAmpersand), "'&' (ampresand)");
    EXPECT_STREQ(TokenDisplayName(TokApostrophe), "''' (apostrof)");
    EXPECT_STREQ(TokenDisplayName(TokTitle), "title");
    EXPECT_STREQ(TokenDisplayName(TokInvalid), "");
    EXPECT_STREQ(TokenDisplayName(TokEndOfText), "");
}

class AcceptTest : public testing::Test {
protected:
    void Open(const std::string& text)
    {
        device = std::make_unique<CMemoryInputDevice>(text);
        scanner = std::make_unique<CScanner>(device.get());
        scanner->SetErrorProcessor(&processor);
    }

    // Members are destroyed in reverse order, so the scanner goes first, while the device and
    // processor it points to still exist.
    RecordingProcessor processor;
    std::unique_ptr<CMemoryInputDevice> device;
    std::unique_ptr<CScanner> scanner;
};

TEST_F(AcceptTest, MissingTokenReportsAtEndOfLastTokenOnce)
{
    Open("ab  cd; x;");
    EXPECT_TRUE(scanner->Accept(TokIdentifier));
    // The place right after ab, although the next token starts at byte 4. A missing token is
    // reported here, where it should have been written.
    EXPECT_EQ(scanner->GetLastTokenEnd(), TextPosition(2, 2, 1, 2));
    EXPECT_FALSE(scanner->Accept(TokSemicolon));
    // The first miss turns reporting off, so one mistake in a statement doesn't bring a chain of
    // messages.
    EXPECT_FALSE(scanner->IsReporting());
    EXPECT_FALSE(scanner->Accept(TokComma));  // suppressed
    EXPECT_FALSE(scanner->Accept(TokComma, false));
    ASSERT_EQ(processor.records.size(), 1u);
    EXPECT_EQ(processor.records[0].code, msg::Expected);
    EXPECT_EQ(processor.records[0].text, "';' (semicolon) expected");
    EXPECT_EQ(processor.records[0].position, TextPosition(2, 2, 1, 2));
    EXPECT_EQ(scanner->GetTokenText(), "cd");  // nothing consumed

    EXPECT_TRUE(scanner->Accept(TokIdentifier));
    EXPECT_TRUE(scanner->Accept(TokSemicolon));
    // Reporting is back on once the semicolon has been accepted, so the next statement gets its
    // own message.
    EXPECT_TRUE(scanner->IsReporting());
    EXPECT_FALSE(scanner->Accept(KwEnd));
    ASSERT_EQ(processor.records.size(), 2u);
    EXPECT_EQ(processor.records[1].text, "'end' keyword expected");
    EXPECT_EQ(processor.records[1].position, TextPosition(7, 7, 1, 7));
}

TEST_F(AcceptTest, OptionalMissKeepsReporting)
{
    Open("a");
    // With false as the second argument a miss is just an answer: no message, and the flag is left
    // alone.
    EXPECT_FALSE(scanner->Accept(TokComma, false));
    EXPECT_TRUE(scanner->IsReporting());
    EXPECT_TRUE(processor.records.empty());
}

TEST_F(AcceptTest, TokenMessageIsReportedOnAcceptAndSilencesTheStatement)
{
    Open("a. b; c");
    // Accept returns true although it reports, since the token is of the right kind; the message
    // it carried covers the whole token, bytes 0 to 2.
    EXPECT_TRUE(scanner->Accept(TokIdentifier));
    ASSERT_EQ(processor.records.size(), 1u);
    EXPECT_EQ(processor.records[0].code, msg::AlphanumericExpected);
    EXPECT_EQ(processor.records[0].text, "Alphanumeric character expected");
    EXPECT_EQ(processor.records[0].position, TextPosition(0, 2, 1, 0));
    EXPECT_FALSE(scanner->IsReporting());
    // Fails without a second record because the flag is already off, and leaves b in place for the
    // next Accept.
    EXPECT_FALSE(scanner->Accept(TokComma));
    EXPECT_EQ(processor.records.size(), 1u);
    EXPECT_TRUE(scanner->Accept(TokIdentifier));
    EXPECT_TRUE(scanner->Accept(TokSemicolon));
    EXPECT_TRUE(scanner->IsReporting());
}

TEST_F(AcceptTest, ReportAtFollowsTheReportingFlag)
{
    Open("x");
    // The returned formatter writes its arguments into the stored record, which is why the
    // complete text can be checked below.
    scanner->ReportAt(msg::IdentifierNotDefined, TextPosition(0, 1, 1, 0)).Arg("x");
    EXPECT_TRUE(scanner->IsReporting());  // errors keep reporting on
    scanner->ReportAtToken(msg::Unexpected).Arg(scanner->GetTokenText());
    EXPECT_FALSE(scanner->IsReporting());  // fatal
    // With reporting off the formatter has no text to write to; Arg must then do nothing, so
    // callers can chain it without a test.
    utils::Formatter dropped = scanner->ReportAt(msg::IdentifierNotDefined, TextPosition(0, 1, 1, 0));
    EXPECT_EQ(dropped.Text(), nullptr);
    dropped.Arg("ignored");
    ASSERT_EQ(processor.records.size(), 2u);
    EXPECT_EQ(processor.records[0].text, "Identifier 'x' has not been defined");
    EXPECT_EQ(processor.records[1].text, "'x' unexpected");
    EXPECT_EQ(processor.GetErrorCount(), 2);
}

TEST_F(AcceptTest, OnlyMorvexProcessorsReceiveReports)
{
    // Implements the reading interface alone and has no ReportError, so the scanner has nowhere to
    // put a message.
    class ReadOnly : public IErrorProcessor {
    public:
        int GetErrorCount() const override { return 0; }
        int GetWarningCount() const override { return 0; }
        std::string GetMessageText(int) const override { return {}; }
        int GetSeverity(int) const override { return 0; }
        TextPosition GetMessagePosition(int) const override { return {}; }
    } readOnly;
    Open("a b");
    scanner->SetErrorProcessor(&readOnly);
    EXPECT_FALSE(scanner->Accept(TokSemicolon));
    // The flag goes off even when nobody received the message, so parsing takes the same course
    // with or without a receiver.
    EXPECT_FALSE(scanner->IsReporting());
    scanner->SetErrorProcessor(nullptr);
    // Needed because the miss above turned the flag off; otherwise the check after the next report
    // would prove nothing.
    scanner->SetReporting(true);
    EXPECT_EQ(scanner->ReportAtToken(msg::Unexpected).Text(), nullptr);
    EXPECT_FALSE(scanner->IsReporting());
    EXPECT_TRUE(processor.records.empty());
}

TEST_F(AcceptTest, CountingProcessorCountsWithoutText)
{
    CCountingErrorProcessor counting;
    Open("a b c");
    scanner->SetErrorProcessor(&counting);
    EXPECT_FALSE(scanner->Accept(TokSemicolon));
    // Without this the second report would be suppressed and the count would stay at 1.
    scanner->SetReporting(true);
    scanner->ReportAtToken(msg::SubmodelWarnings).Arg("ignored");
    EXPECT_EQ(counting.GetErrorCount(), 2);
    EXPECT_EQ(counting.GetWarningCount(), 0);
    // Nothing but the number is kept: texts are empty, positions are the default, and an error is
    // given as fatal.
    EXPECT_EQ(counting.GetMessageText(0), "");
    EXPECT_EQ(counting.GetSeverity(0), SeverityFatal);
    EXPECT_EQ(counting.GetMessagePosition(1), TextPosition());
}

TEST(InputDevice, ReadsBytesAndCopiesRanges)
{
    CMemoryInputDevice device("a\xC3\xA9z", "", 7);
    EXPECT_EQ(device.GetLength(), 4);
    EXPECT_EQ(device.GetTime(), 7);
    // Bytes come back unsigned, 0 to 255, which keeps -1 free to mean the end of the text.
    EXPECT_EQ(device.CharAt(1), 0xC3);
    EXPECT_EQ(device.CharAt(4), -1);
    EXPECT_EQ(device.CopyText(TextPosition(1, 3, 1, 1)), "\xC3\xA9");
    // An end beyond the text is cut to its length, so 2 to 99 gives the two bytes from 2 to 4.
    EXPECT_EQ(device.CopyText(TextPosition(2, 99, 1, 2)), "\xA9z");
    char buffer[3] = {'.', '.', '.'};
    // The last argument limits the bytes copied, and the result is their number. No terminator is
    // written, so the third character keeps its point.
    EXPECT_EQ(device.CopyRange(buffer, TextPosition(0, 4, 1, 0), 2), 2);
    EXPECT_EQ(std::string(buffer, 3), "a\xC3.");
    std::string read;
    // Reading starts at the first byte, which shows that CharAt and the copies above don't move
    // the position.
    for (int c = device.NextChar(); c != -1; c = device.NextChar())
        read.push_back(static_cast<char>(c));
    EXPECT_EQ(read, "a\xC3\xA9z");
    EXPECT_EQ(device.GetPosition(), 4);
    EXPECT_EQ(device.NextChar(), -1);
    // Reading at the end doesn't move the position past the length.
    EXPECT_EQ(device.GetPosition(), 4);
}

TEST(InputDevice, TimeComesFromTheNamedFile)
{
    // Per process: other builds of this test may run at the same time.
    const std::string path = testing::TempDir() + "device_time_" + std::to_string(getpid()) + ".prb";
    { std::ofstream(path) << "*:t"; }
    // The stream above is a temporary, already closed here, so no late write can replace the time
    // that is set.
    ASSERT_TRUE(utils::SetFileModificationTime(path, 1000000000));
    EXPECT_EQ(CMemoryInputDevice("*:t", path.c_str()).GetTime(), 1000000000);
    // A time passed in takes precedence over that of the file.
    EXPECT_EQ(CMemoryInputDevice("*:t", path.c_str(), 5).GetTime(), 5);
    std::remove(path.c_str());
}

TEST(InputDevice, TimeOfAMissingFile)
{
    CMemoryInputDevice named("", "/nonexistent/folder/x.prb");
    // A named file that doesn't exist gives -1, while a device without a name gives 0, so the two
    // can be told apart. The name is kept in either case.
    EXPECT_EQ(named.GetTime(), -1);
    EXPECT_EQ(named.GetName(), "/nonexistent/folder/x.prb");
    CMemoryInputDevice unnamed("");
    EXPECT_EQ(unnamed.GetTime(), 0);
    EXPECT_EQ(unnamed.GetName(), "");
}

} // namespace
