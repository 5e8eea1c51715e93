/*
 * Fixes the exact results of the text helpers: placeholder formatting, number and UTF conversion,
 * string tables, comparison, splitting and file names. Many tests walk a table of inputs and
 * expected results and add the input to the failure message, so a new case usually needs just one
 * more row. Three things reach beyond a single call: the global locale, errno and the registered
 * string tables. The locale is put back by a guard object, whereas registered texts stay for the
 * rest of the process, so their numbers must not clash with those of other tests.
 */
#include <cerrno>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/Convert.h"
#include "utils/StringUtils.h"

using namespace utils;

namespace {

// Builds a text from byte values. In a literal, a hexadecimal escape swallows following hex
// digits: "\x80b" would be one escape, not the byte 0x80 and the letter b.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// Makes the global C++ locale write numbers with a decimal comma and digit
// grouping, as a desktop program's locale taken from its environment may.
class CommaPunct : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The text is one character of value 3, meaning groups of three digits, not the digit "3".
    std::string do_grouping() const override { return "\3"; }
};

// Switches the global locale for its lifetime. The new locale owns the facet and deletes it; the
// previous one is kept and restored, so later tests are not affected.
class CommaLocale {
public:
    CommaLocale() : m_old(std::locale::global(std::locale(std::locale::classic(), new CommaPunct))) {}
    ~CommaLocale() { std::locale::global(m_old); }

private:
    std::locale m_old;
};

}  // namespace

TEST(Formatting, PlaceholdersFillLeftToRight)
{
    std::string text = "a {} b {}";
    FormatPlaceholder(text, 1);
    EXPECT_EQ(text, "a 1 b {}");
    FormatPlaceholder(text, std::string("two"));
    EXPECT_EQ(text, "a 1 b two");
    // With no placeholder left the value is dropped and the text stays as it is.
    FormatPlaceholder(text, "three");
    EXPECT_EQ(text, "a 1 b two");
}

TEST(Formatting, PlaceholderInsideValueIsFilledNext)
{
    std::string text = "x {} y {}";
    // The first value brings in its own placeholder, which is then the leftmost, so 7 lands inside
    // the angle brackets and the one after y stays open.
    Formatter(&text).Arg("<{}>").Arg(7);
    EXPECT_EQ(text, "x <7> y {}");
}

TEST(Formatting, EdgeValues)
{
    std::string empty = "a{}b";
    FormatPlaceholder(empty, "");
    EXPECT_EQ(empty, "ab");

    // Doubled braces are no escape: the inner pair is a placeholder and the outer braces remain.
    std::string braces = "{{}}";
    FormatPlaceholder(braces, "v");
    EXPECT_EQ(braces, "{v}");

    std::string unsignedText = "{}";
    // The largest unsigned value would print as -1 if it passed through a signed int.
    Formatter(&unsignedText).Arg(4294967295u);
    EXPECT_EQ(unsignedText, "4294967295");

    std::string intText = "n={}";
    Formatter(&intText).FillPlaceholderWithInt(-12);
    EXPECT_EQ(intText, "n=-12");

    // A null C string fills the placeholder with nothing; the placeholder itself still goes.
    const char* nullText = nullptr;
    std::string fromNull = "[{}]";
    FormatPlaceholder(fromNull, nullText);
    EXPECT_EQ(fromNull, "[]");
}

TEST(Formatting, NullFormatterIgnoresValues)
{
    // Without a target text every call does nothing but still returns the formatter, so a chain
    // needs no test for null.
    Formatter formatter;
    formatter.Arg(1).Arg("x").Arg(2.5f).FillPlaceholderWithInt(3);
    EXPECT_EQ(formatter.Text(), nullptr);
}

TEST(Formatting, ToStringAsDefaultStream)
{
    EXPECT_EQ(ToString(-5), "-5");
    EXPECT_EQ(ToString(4294967295u), "4294967295");
    EXPECT_EQ(ToString(0.1), "0.1");
    // Floating-point values get six significant digits, so 1234.5678 is rounded to 1234.57.
    EXPECT_EQ(ToString(1234.5678), "1234.57");
    // Only the part before the exponent's digits is compared, since their number can differ
    // between C libraries.
    EXPECT_EQ(ToString(1234567.0).substr(0, 9), "1.23457e+");
    EXPECT_EQ(ToString(0.0001), "0.0001");
    EXPECT_EQ(ToString(0.00001).substr(0, 3), "1e-");
    EXPECT_EQ(ToString(2.5f), "2.5");
    EXPECT_EQ(ToString(-123456789012L), "-123456789012");
}

TEST(Formatting, NumbersIgnoreProcessLocale)
{
    // While this object lives, a new stream writes 1234.5 as "1.234,5". Text meant for files or
    // other programs must not change with that, so both directions are checked under it.
    CommaLocale locale;
    std::ostringstream probe;
    probe << 1234.5;
    ASSERT_EQ(probe.str(), "1.234,5");  // the fixture took effect
    EXPECT_EQ(ToString(1234.5), "1234.5");
    EXPECT_EQ(ToString(1234567), "1234567");
    EXPECT_DOUBLE_EQ(FromString<double>("2.5"), 2.5);
    EXPECT_EQ(StringToInt("1234"), 1234);
}

TEST(Conversions, Utf8ToUtf16)
{
    struct Case {
        std::string utf8;
        std::u16string wide;
    };
    // Invalid input gives one U+FFFD for the longest start of a possible sequence: E2 82 before an
    // x is one. A byte that cannot continue the sequence starts anew, so ED A0 80 gives three,
    // because A0 may not follow ED. Characters above U+FFFF take two UTF-16 units. The embedded
    // NUL needs the explicit length 5, or the string would already end there before the call.
    const Case cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {Bytes({0xC3, 0xA4}), u"\u00E4"},
        {Bytes({0xE2, 0x82, 0xAC}), u"\u20AC"},
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), u"\U0001F600"},
        {Bytes({0xFF}), u"\uFFFD"},
        {Bytes({'a', 0xC3}), u"a\uFFFD"},                    // truncated at the end
        {Bytes({0xE2, 0x82, 'x'}), u"\uFFFDx"},               // truncated, one replacement
        {Bytes({0xC0, 0xAF}), u"\uFFFD\uFFFD"},               // overlong
        {Bytes({0xED, 0xA0, 0x80}), u"\uFFFD\uFFFD\uFFFD"},   // encoded surrogate
        {Bytes({0xF4, 0x90, 0x80, 0x80}), u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {Bytes({0x80, 'b'}), u"\uFFFDb"},                     // lone continuation byte
        {std::string("ab\0cd", 5), u"ab"},                    // embedded NUL ends the text
    };
    // The size is printed instead of the text because some inputs are not valid UTF-8.
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToCString(c.utf8), c.wide) << "input size " << c.utf8.size();
}

TEST(Conversions, Utf16ToUtf8)
{
    struct Case {
        std::u16string wide;
        std::string utf8;
    };
    // A surrogate without its partner becomes EF BF BD, the UTF-8 form of U+FFFD. In the last row
    // the first D800 stands alone, while the second pairs with DC00 to U+10000, so an unpaired
    // unit must not swallow the one after it.
    const Case cases[] = {
        {u"", ""},
        {u"abc", "abc"},
        {u"\u20AC", Bytes({0xE2, 0x82, 0xAC})},
        {u"\u00E4", Bytes({0xC3, 0xA4})},
        {u"\U0001F600", Bytes({0xF0, 0x9F, 0x98, 0x80})},
        {std::u16string(1, char16_t(0xD800)), Bytes({0xEF, 0xBF, 0xBD})},
        {std::u16string{char16_t(0xDC00), u'a'}, Bytes({0xEF, 0xBF, 0xBD, 'a'})},
        {std::u16string{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)},
         Bytes({0xEF, 0xBF, 0xBD, 0xF0, 0x90, 0x80, 0x80})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CStringToUtf8(c.wide), c.utf8);
}

TEST(Conversions, RoundTrip)
{
    // Covers characters of one, two, three and four UTF-8 bytes in turn.
    const std::string text = "A\u00E4\u20AC\U0001F600z";
    EXPECT_EQ(CStringToUtf8(Utf8ToCString(text)), text);
}

TEST(Conversions, RecognisesInvalidUtf8)
{
    // EF BF BD is the correct encoding of U+FFFD and therefore valid, so converting a text and
    // looking for that character could not replace this check.
    struct Row {
        const char* text;
        bool valid;
    } rows[] = {
        {"plain", true},           {"\xC3\xA4", true},      {"\xC3", false},        {"\xC0\xAF", false},
        {"\xED\xA0\x80", false},   {"\xF4\x90\x80\x80", false}, {"\xE9t\xE9", false}, {"\xF0\x9D\x84\x9E", true},
        {"\xE2\x82", false},       {"\xF0\x9D\x84", false},   {"\xF5\x80\x80\x80", false}, {"\xEF\xBF\xBD", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsValidUtf8(row.text), row.valid) << row.text;
    // A lead byte whose sequence would run past the end counts as invalid there.
    EXPECT_EQ(Utf8SequenceLength("a\xE2\x82\xAC", 1), 3);
    EXPECT_EQ(Utf8SequenceLength("a\xE2\x82", 1), 0);
}

TEST(StringResources, RegisteredTextsAndErrno)
{
    // Static storage keeps both tables alive beyond this test, as the registration is not undone
    // at its end.
    static const StringTableEntry table[] = {
        {61001, "Failed to delete file\n{}"},
        {61002, "\u00C4rger"},
    };
    RegisterStringTable(table);

    // Loading a message, found or not, must leave errno alone. Error paths can then fetch the text
    // first and still report the reason afterwards.
    errno = ENOENT;
    EXPECT_EQ(LoadStringResource(61001), "Failed to delete file\n{}");
    EXPECT_EQ(errno, ENOENT);
    // An unknown number gives an empty text rather than an error.
    EXPECT_EQ(LoadStringResource(61999), "");
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(LoadCStringResource(61002), u"\u00C4rger");
    EXPECT_EQ(LoadCStringResource(61998), u"");
    EXPECT_EQ(errno, ENOENT);

    static const StringTableEntry replacement[] = {{61001, "other"}};
    // Registering a number again replaces its text.
    RegisterStringTable(replacement);
    EXPECT_EQ(LoadStringResource(61001), "other");
}

TEST(TextHelpers, CopyCharsStaysInsideItsBuffer)
{
    char buffer[8];
    // Filling with X makes every written position visible. The limit counts characters without the
    // terminator, so a limit of 4 needs 5 places.
    std::memset(buffer, 'X', sizeof buffer);
    CopyChars(buffer, "abcdefgh", 4);  // uses buffer[0..4]
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(buffer[5], 'X');

    std::memset(buffer, 'X', sizeof buffer);
    CopyChars(buffer, "ab", 4);
    EXPECT_STREQ(buffer, "ab");
    // A text shorter than the limit still leaves a NUL in the last permitted position.
    EXPECT_EQ(buffer[4], '\0');
    EXPECT_EQ(buffer[5], 'X');

    char16_t wide[6];
    std::fill(std::begin(wide), std::end(wide), u'X');
    // The limit counts 16-bit units here: three and a terminator, which leaves wide[4] untouched.
    CopyWideChars(wide, u"hello", 3);
    EXPECT_EQ(std::u16string(wide), u"hel");
    EXPECT_EQ(wide[4], u'X');
}

TEST(TextHelpers, FindCharInPrefix)
{
    const char* text = "ab\0cd";
    EXPECT_EQ(FindCharInPrefix(text, 'b', 5), text + 1);
    // The b stands at index 1, just outside a prefix of length 1.
    EXPECT_EQ(FindCharInPrefix(text, 'b', 1), nullptr);
    EXPECT_EQ(FindCharInPrefix(text, 'c', 5), nullptr);  // stops at the NUL
}

TEST(TextHelpers, Lists)
{
    // The null pointer ends the list, so the functions take no length.
    const char* const list[] = {"RUN", "TR", "AC", nullptr};
    EXPECT_EQ(FindInList("ac", list), 2);
    EXPECT_EQ(FindInList("A", list), -1);
    // The list entry must be a prefix of the text, here "TR" of "trans", not the other way round.
    // FindInList needs the whole entry, so "A" does not find "AC".
    EXPECT_EQ(FindPrefixInList("trans", list), 1);
    EXPECT_EQ(FindPrefixInList("xyz", list), -1);
    EXPECT_EQ(FindInList("run", nullptr), -1);
}

TEST(TextHelpers, PrefixesAndSuffixes)
{
    EXPECT_FALSE(StartsWithChar("", 'a'));
    EXPECT_FALSE(EndsWithChar("", 'a'));
    EXPECT_TRUE(StartsWithChar("Abc", 'a', false));
    EXPECT_FALSE(StartsWithChar("Abc", 'a', true));
    EXPECT_TRUE(EndsWithChar("abC", 'c', false));
    EXPECT_TRUE(StartsWith("abc", ""));
    EXPECT_TRUE(StartsWith("ABCd", "abc", false));
    EXPECT_FALSE(StartsWith("ab", "abc"));
    EXPECT_TRUE(EndsWith("", ""));
    EXPECT_FALSE(EndsWith("c", "bc"));
    EXPECT_TRUE(EndsWith("file.PRB", ".prb", false));
    EXPECT_FALSE(EndsWith("file.PRB", ".prb", true));
    // The length tells how much of the buffer may be read; two bytes cannot hold a prefix of
    // three, even though the memory continues with a match.
    EXPECT_FALSE(BufferStartsWith("abcdef", "abc", 2));
    EXPECT_TRUE(BufferStartsWith("ABCdef", "abc", 3, false));

    // Removing changes the text only on a match and ensuring adds only what is lacking, so either
    // call can be repeated on "node" or "/path" without further effect.
    EXPECT_EQ(RemovePrefix("V.node", "v.", false), "node");
    EXPECT_EQ(RemovePrefix("V.node", "v.", true), "V.node");
    EXPECT_EQ(RemoveSuffix("name.MOD", ".mod", false), "name");
    EXPECT_EQ(EnsurePrefix("path", "/"), "/path");
    EXPECT_EQ(EnsurePrefix("/path", "/"), "/path");
    EXPECT_EQ(EnsureSuffix("dir\\", "\\"), "dir\\");
    EXPECT_EQ(EnsureSuffix("dir", "\\"), "dir\\");
    EXPECT_EQ(RemoveLastChars("abc", 1), "ab");
    // Asking for more characters than there are empties the text instead of letting the length
    // wrap around.
    EXPECT_EQ(RemoveLastChars("abc", 5), "");
    EXPECT_EQ(RemoveTrailingChar("abc;", ';'), "abc");
    EXPECT_EQ(RemoveTrailingChar("abc", ';'), "abc");
}

TEST(TextHelpers, SetsAndCase)
{
    EXPECT_EQ(Trim("   ", " "), "");
    // The escape here is a tab followed by "ab". The second argument is a set of characters, and
    // those inside the text are kept.
    EXPECT_EQ(Trim(" \tab c\t ", " \t"), "ab c");
    // Besides trimming both ends, each inner run from the set shrinks to one space.
    EXPECT_EQ(NormalizeSpaces("  a \t b ", " \t"), "a b");
    EXPECT_EQ(NormalizeSpaces("", " "), "");
    EXPECT_EQ(RemoveCharacters("a-b_c", "-_"), "abc");
    // The two sets correspond by position: the first character of one becomes the first of the
    // other.
    EXPECT_EQ(TranslateCharacters("a\\b\\c", "\\", "/"), "a/b/c");
    // Only ASCII letters change case. Bytes of a UTF-8 sequence pass through, so folding cannot
    // break a character.
    EXPECT_EQ(ToLower("AbC\xC4"), "abc\xC4");
    EXPECT_EQ(ToUpper("aBc\xE4"), "ABC\xE4");
    EXPECT_EQ(PadRight("ab", 4, '.'), "ab..");
    // The width is exact: a longer text is cut to it, not just a shorter one filled.
    EXPECT_EQ(PadRight("abcdef", 3), "abc");
    EXPECT_TRUE(IsIdentStart('_'));
    EXPECT_FALSE(IsIdentStart('1'));
    EXPECT_TRUE(IsIdentChar('1'));
    EXPECT_FALSE(IsIdentChar('.'));
}

TEST(TextHelpers, ReplaceAll)
{
    // Inserted text is not searched again, otherwise replacing "a" by "aa" would never end.
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceAll("xAbyab", "ab", "-", false), "x-y-");
    EXPECT_EQ(ReplaceAll("xAbyab", "ab", "-", true), "xAby-");
    // An empty pattern would match at every position, so the text is returned unchanged.
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    // The last argument is the start position: from 1 the pair at 0 is kept and the one at 2
    // replaced. A start beyond the end changes nothing.
    EXPECT_EQ(ReplaceAll("abab", "ab", "x", true, 1), "abx");
    EXPECT_EQ(ReplaceAll("ab", "ab", "x", true, 9), "ab");
}

TEST(TextHelpers, CaseInsensitiveComparison)
{
    EXPECT_TRUE(EqualsNoCase("Node", "nODE"));
    EXPECT_TRUE(EqualsNoCase(std::string("Node"), "NODE"));
    EXPECT_TRUE(DiffersNoCase("Node", "Nodes"));
    EXPECT_FALSE(EqualsNoCase("\xC4", "\xE4"));  // only ASCII letters fold

    EXPECT_TRUE(LessNoCase("alpha", "BETA"));
    EXPECT_FALSE(LessNoCase("BETA", "alpha"));
    // Texts equal without case are not less either way round, as ordered containers require of
    // their comparison.
    EXPECT_FALSE(LessNoCase("Abc", "aBC"));
    EXPECT_TRUE(LessNoCase("ab", "abc"));
    // Folding to upper case decides the order of the characters between the cases: 'Z' is 90 and
    // '_' is 95, but 'z' would be 122. Likewise 0x80 counts as 128, not as -128.
    EXPECT_TRUE(LessNoCase("z", "_"));        // upper-cased: 'Z' < '_'
    EXPECT_TRUE(LessNoCase("z", "\x80"));     // bytes as unsigned
    // True asks for case-sensitive order, where 'B' (66) comes before 'a' (97). The default
    // ignores case and puts a first.
    EXPECT_TRUE(TextLess(true)("B", "a"));
    EXPECT_FALSE(TextLess()("B", "a"));

    EXPECT_EQ(FindNoCase("xxAbC", "abc"), 2);
    // The search starts at position 1, passes over the match at 0, and still returns the index
    // from the start of the text.
    EXPECT_EQ(FindNoCase("abcABC", "ABC", 1), 3);
    EXPECT_EQ(FindNoCase("abc", "d"), -1);
    EXPECT_EQ(FindNoCase("abc", "a", 10), -1);
}

TEST(TextHelpers, Round)
{
    // Halves go away from zero, so -2.5 becomes -3. Values outside the 64-bit range stop at its
    // limits and NaN gives 0; both must be sorted out before the cast, because converting such a
    // double to an integer is undefined in C++.
    const std::pair<double, std::int64_t> cases[] = {
        {2.5, 3}, {-2.5, -3}, {0.0, 0}, {-0.4, 0}, {0.4, 0}, {1e12 + 0.5, 1000000000001LL},
        {1e300, std::numeric_limits<std::int64_t>::max()}, {-1e300, std::numeric_limits<std::int64_t>::min()},
        {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& [x, expected] : cases)
        EXPECT_EQ(Round(x), expected) << x;
}

TEST(TextHelpers, ReadLine)
{
    std::istringstream stream("ab\r\ncd");
    EXPECT_EQ(ReadLine(stream), "ab");
    EXPECT_EQ(ReadLine(stream), "cd");
    std::istringstream inner("a\rb\nc");
    // Every carriage return is dropped, even one in the middle of a line, unlike the socket's
    // ReadLine.
    EXPECT_EQ(ReadLine(inner), "ab");
    EXPECT_EQ(ReadLine(inner), "c");
    // The end of the stream also gives an empty text, so a caller must ask the stream to tell it
    // from an empty line.
    EXPECT_EQ(ReadLine(inner), "");
}

TEST(TextHelpers, SplitString)
{
    struct Case {
        std::string text;
        char separator;
        std::vector<std::string> fields;
    };
    // An empty text has no fields, but a separator always has one on each side, so "a," gives two.
    // Quotes hide separators and are dropped, and an empty pair still makes a field, while a lone
    // quote gives none. The literal before the b is split so that its escape does not take in the
    // letter.
    const Case cases[] = {
        {"", ',', {}},
        {"a", ',', {"a"}},
        {"a,", ',', {"a", ""}},
        {",,", ',', {"", "", ""}},
        {"a,\"b,c\",,\"d\"", ',', {"a", "b,c", "", "d"}},
        {"\"x y\" z", ' ', {"x y", "z"}},
        {"\"\"", ' ', {""}},
        {"a\"\"b", ' ', {"ab"}},
        {"\"\",\"\"", ',', {"", ""}},
        {"\"", ',', {}},
        // Any byte may appear in a narrow text, including 0xFE and 0xFF.
        {"\xFE,\"\xFF,x\"", ',', {"\xFE", "\xFF,x"}},
        {"a\xFF" "b", '\xFF', {"a", "b"}},
    };
    for (const Case& c : cases) {
        // The old entry shows that the function clears the vector instead of adding to it.
        std::vector<std::string> fields{"stale"};
        const int count = SplitString(fields, c.text, c.separator);
        EXPECT_EQ(count, static_cast<int>(c.fields.size())) << c.text;
        EXPECT_EQ(fields, c.fields) << c.text;
    }
}

TEST(TextHelpers, GetToken)
{
    EXPECT_EQ(GetToken("a;b;c", 1, ';'), "b");
    // A position past the last field or below zero gives an empty text, so it looks the same as an
    // empty field.
    EXPECT_EQ(GetToken("a;b;c", 3, ';'), "");
    EXPECT_EQ(GetToken("a;b;c", -1, ';'), "");
    EXPECT_EQ(GetToken("\"a;b\";c", 0, ';'), "a;b");
}

TEST(FileNames, Helpers)
{
    const std::string path = "C:\\dir.x\\file";
    // The extension is whatever follows the last dot, even a dot in a folder name, and
    // ChangeExtension cuts at that same place. GetBaseName looks at the separators first.
    EXPECT_EQ(GetExtension(path), "x\\file");
    EXPECT_EQ(ChangeExtension(path, "prb"), "C:\\dir.prb");
    EXPECT_EQ(GetExtension("a/b.prb"), "prb");
    EXPECT_EQ(GetExtension("a/b"), "");
    EXPECT_EQ(ChangeExtension("a/b", "mod"), "a/b.mod");
    EXPECT_EQ(ChangeExtension("a/b.prb", "o"), "a/b.o");

    EXPECT_EQ(GetBaseName("C:\\dir.x\\file.mod"), "file");
    EXPECT_EQ(GetBaseName("C:\\dir.x\\file.mod", true), "file.mod");
    EXPECT_EQ(GetBaseName("/home/u/dir.x/file"), "file");
    // Only the last extension goes, so ".tar" remains part of the name.
    EXPECT_EQ(GetBaseName("plain.tar.gz"), "plain.tar");

    EXPECT_EQ(GetFolder("file.mod"), "");
    EXPECT_EQ(GetFolder("C:\\dir.x\\file.mod"), "C:\\dir.x");
    // Both kinds of slash count as separators, and the last one decides whichever kind it is.
    EXPECT_EQ(GetFolder("a\\b/c"), "a\\b");
}

TEST(FileNames, Extensions)
{
    // Both lists are compared by position, so a new extension has to go to the same place in each.
    const std::vector<std::string> all = {FileExtensions::Problem, FileExtensions::Submodel,
                                          FileExtensions::Diagram, FileExtensions::SymbolLibrary,
                                          FileExtensions::Listing, FileExtensions::Layout,
                                          FileExtensions::LaTeX, FileExtensions::PostScript,
                                          FileExtensions::EncapsulatedPostScript, FileExtensions::Catalog,
                                          FileExtensions::FunctionSpecification, FileExtensions::Pdf,
                                          FileExtensions::Html};
    const std::vector<std::string> expected = {"prb", "mod", "dia", "lbr", "o",   "lay", "tex",
                                               "ps",  "eps", "cat", "ftn", "pdf", "html"};
    EXPECT_EQ(all, expected);
}

TEST(Convert, StringToInt)
{
    // Leading blanks and one sign are accepted, then digits up to the first other character;
    // without digits the result is 0. Numbers outside the range of int stop at its limits. The
    // smallest int is written as a subtraction because 2147483648 does not fit an int.
    const std::pair<std::string, int> cases[] = {
        {"12", 12},         {"  -7", -7},   {"+3", 3},           {"42abc", 42},
        {"", 0},            {"x1", 0},      {"+-5", 0},          {"- 5", 0},
        {"99999999999", 2147483647},        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(StringToInt(text), expected) << text;
}

TEST(Convert, FromStringDouble)
{
    // The longest usable start counts: an exponent without digits is ignored, so "5E" is 5 and
    // "1E+" is 1. "0x10" stops after its zero and "3,5" at the comma. Words such as "inf" are not
    // numbers here and give 0, as does a value too small to represent.
    const std::pair<std::string, double> cases[] = {
        {"5E", 5.0},     {"1e3x", 1000.0}, {"2.5", 2.5},    {" -1.5e-2", -0.015}, {"+.5", 0.5},
        {"1E+", 1.0},    {"7.", 7.0},      {"abc", 0.0},    {"", 0.0},            {"inf", 0.0},
        {"-", 0.0},      {"1e-400", 0.0},  {"0x10", 0.0},   {"3,5", 3.0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_DOUBLE_EQ(FromString<double>(text), expected) << text;
    // Overflow gives the largest finite value, never infinity. The comparison must be exact,
    // because EXPECT_DOUBLE_EQ tolerates a few steps and infinity is only one step above that
    // maximum.
    EXPECT_EQ(FromString<double>("1e400"), std::numeric_limits<double>::max());
    EXPECT_EQ(FromString<double>("-1e400"), -std::numeric_limits<double>::max());
    EXPECT_EQ(FromString<double>("0.0001e-400"), 0.0);
}
