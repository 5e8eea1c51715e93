/*
 * Converts between UTF-8 and UTF-16 and searches, compares, cuts, splits, quotes and rewrites byte
 * strings and file names. Case is folded for the ASCII letters alone, so the bytes of longer UTF-8
 * sequences must match exactly and the locale has no say. The comparing helpers share one
 * upper-casing step, so equality, prefix tests and ordering agree on which letters are the same.
 * Positions and lengths count bytes, not characters.
 */
#include "utils/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>

namespace utils {

namespace {

// Stands in for malformed input in both directions, so neither conversion has to fail.
constexpr char16_t kReplacement = 0xFFFD;

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool SameChar(char a, char b, bool matchCase)
{
    return matchCase ? a == b : UpperAscii(a) == UpperAscii(b);
}

// Both pointers must have n readable bytes; the callers compare the lengths first. With n of 0
// nothing is read and the ranges match.
bool SameRange(const char* a, const char* b, std::size_t n, bool matchCase)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!SameChar(a[i], b[i], matchCase))
            return false;
    return true;
}

std::size_t LastFolderSeparator(const std::string& path)
{
    return path.find_last_of("\\/");
}

// Length of the UTF-8 sequence that lead byte b starts, 0 when b cannot lead.
int SequenceLength(unsigned char b)
{
    if (b < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII; 0x80 to
    // 0xBF are continuation bytes.
    if (b >= 0xC2 && b <= 0xDF)
        return 2;
    if (b >= 0xE0 && b <= 0xEF)
        return 3;
    // A lead of 0xF5 or more would encode a value above U+10FFFF.
    if (b >= 0xF0 && b <= 0xF4)
        return 4;
    return 0;
}

// Allowed range of the second byte after a lead byte; it excludes overlong
// forms, surrogates and code points above U+10FFFF.
bool SecondByteFits(unsigned char lead, unsigned char b)
{
    switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    // ED A0 80, for example, would decode to U+D800, the first surrogate.
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return b >= 0x80 && b <= 0xBF;
    }
}

// Expects a code point up to U+10FFFF that is no surrogate, and checks neither. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// Conversions

int Utf8SequenceLength(std::string_view text, std::size_t i)
{
    // The index must lie inside the text. The answer is 0 when the sequence is malformed or cut
    // off by the end of the text.
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = SequenceLength(lead);
    if (length == 0 || text.size() - i < static_cast<std::size_t>(length))
        return 0;
    for (int k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        // The range of the second byte depends on the lead; the later ones need only the top bits
        // 10.
        if (k == 1 ? !SecondByteFits(lead, b) : (b & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// Tab and line breaks count as control characters too. Bytes from 0x80 up do not, so accented
// letters in UTF-8 pass.
bool HasControlCharacter(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

// Empty text is valid, and so is a zero byte, which counts as a sequence of length 1.
bool IsValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const int length = Utf8SequenceLength(text, i);
        if (length == 0)
            return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

std::u16string Utf8ToCString(const std::string& text)
{
    std::u16string out;
    // Enough for the worst case: a byte never yields more than one unit, and a four-byte sequence
    // yields two.
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        // The text ends at its first zero byte, as a C string does, even when the std::string goes
        // on.
        if (lead == 0)
            break;
        const int length = SequenceLength(lead);
        if (length == 1) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        // A malformed sequence is replaced as one unit up to the first byte
        // that cannot continue it (its maximal valid prefix).
        char32_t cp = lead & (0xFF >> (length + 1));
        // Counts the bytes used, the lead included. For E2 82 41 the loop stops with taken at 2,
        // one replacement character is written, and 41 is then read by itself as "A".
        int taken = 1;
        while (taken < length && i + taken < size) {
            const unsigned char b = bytes[i + taken];
            const bool fits = taken == 1 ? SecondByteFits(lead, b) : (b >= 0x80 && b <= 0xBF);
            if (!fits)
                break;
            cp = (cp << 6) | (b & 0x3F);
            ++taken;
        }
        i += taken;
        if (taken < length) {
            out += kReplacement;
        } else if (cp >= 0x10000) {
            // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits give
            // D83D and whose lower ten bits give DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string CStringToUtf8(const std::u16string& text)
{
    std::string out;
    // Three bytes are the most one unit needs; a surrogate pair takes four for its two units.
    out.reserve(text.size() * 3);
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            AppendUtf8(out, cp);
            // The low half was used up with the high one; without this step it would be met again
            // as an unpaired surrogate.
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form.
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

// "{}" formatting

namespace detail {

// Fills one placeholder for each call and returns the same string, so calls can be chained: "{} of
// {}" filled with 3 and then 10 becomes "3 of 10". A value that finds no placeholder left is
// dropped.
std::string& FillFirstPlaceholder(std::string& text, std::string_view value)
{
    const std::size_t at = text.find("{}");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

}  // namespace detail

// Text helpers

bool IsIdentStart(char c)
{
    return IsAsciiLetter(c) || c == '_';
}

bool IsIdentChar(char c)
{
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

namespace {

// The destination needs room for n + 1 characters, because everything behind the copied part is
// zeroed up to and including index n. With n of 5, "ab" is written as two letters and four zeros;
// a null source gives zeros throughout.
template <class Char>
Char* CopyPrefix(Char* destination, const Char* source, std::size_t n)
{
    std::size_t i = 0;
    if (source)
        for (; i < n && source[i] != Char(); ++i)
            destination[i] = source[i];
    for (; i <= n; ++i)
        destination[i] = Char();
    return destination;
}

}  // namespace

char* CopyChars(char* destination, const char* source, std::size_t n)
{
    return CopyPrefix(destination, source, n);
}

char16_t* CopyWideChars(char16_t* destination, const char16_t* source, std::size_t n)
{
    return CopyPrefix(destination, source, n);
}

const char* FindCharInPrefix(const char* text, char c, std::size_t n)
{
    if (!text)
        return nullptr;
    // The terminator ends the search before it is compared, so looking for a zero character gives
    // null.
    for (std::size_t i = 0; i < n && text[i] != '\0'; ++i)
        if (text[i] == c)
            return text + i;
    return nullptr;
}

// The list must end with a null pointer. The answer is the index of the first equal entry, or -1,
// also for a null list.
int FindInList(const std::string& text, const char* const* list)
{
    if (!list)
        return -1;
    for (int i = 0; list[i]; ++i)
        if (EqualsNoCase(text, list[i]))
            return i;
    return -1;
}

// The first entry that fits wins, so a longer entry has to stand before its own prefix: with "in"
// listed before "int", the text "int x" gives the index of "in".
int FindPrefixInList(const std::string& text, const char* const* list)
{
    if (!list)
        return -1;
    for (int i = 0; list[i]; ++i)
        if (StartsWith(text, list[i], false))
            return i;
    return -1;
}

bool StartsWithChar(const std::string& text, char c, bool matchCase)
{
    return !text.empty() && SameChar(text.front(), c, matchCase);
}

bool EndsWithChar(const std::string& text, char c, bool matchCase)
{
    return !text.empty() && SameChar(text.back(), c, matchCase);
}

// The size test comes first so that a short text is never read past its end. An empty prefix fits
// every text.
bool StartsWith(const std::string& text, const std::string& prefix, bool matchCase)
{
    return text.size() >= prefix.size() && SameRange(text.data(), prefix.data(), prefix.size(), matchCase);
}

bool BufferStartsWith(const char* buffer, const std::string& prefix, std::size_t bufferLength, bool matchCase)
{
    // The length is settled before the pointer is looked at, so a null buffer is accepted with an
    // empty prefix and refused with any other.
    if (bufferLength < prefix.size())
        return false;
    if (prefix.empty())
        return true;
    return buffer && SameRange(buffer, prefix.data(), prefix.size(), matchCase);
}

bool EndsWith(const std::string& text, const std::string& suffix, bool matchCase)
{
    return text.size() >= suffix.size()
        && SameRange(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size(), matchCase);
}

// Takes off one occurrence at most; a prefix that stands there twice leaves its second copy.
std::string RemovePrefix(const std::string& text, const std::string& prefix, bool matchCase)
{
    return StartsWith(text, prefix, matchCase) ? text.substr(prefix.size()) : text;
}

std::string RemoveSuffix(const std::string& text, const std::string& suffix, bool matchCase)
{
    return EndsWith(text, suffix, matchCase) ? text.substr(0, text.size() - suffix.size()) : text;
}

// When case is ignored, a prefix already there keeps its own letters instead of getting those of
// the argument.
std::string EnsurePrefix(const std::string& text, const std::string& prefix, bool matchCase)
{
    return StartsWith(text, prefix, matchCase) ? text : prefix + text;
}

std::string EnsureSuffix(const std::string& text, const std::string& suffix, bool matchCase)
{
    return EndsWith(text, suffix, matchCase) ? text : text + suffix;
}

// Counts bytes, so n can cut through a UTF-8 sequence. The test keeps the subtraction from
// wrapping when n exceeds the length.
std::string RemoveLastChars(const std::string& text, std::size_t n)
{
    return n >= text.size() ? std::string() : text.substr(0, text.size() - n);
}

std::string RemoveTrailingChar(const std::string& text, char c, bool matchCase)
{
    return EndsWithChar(text, c, matchCase) ? text.substr(0, text.size() - 1) : text;
}

// The set is a collection of single characters, not a piece of text to match as a whole.
std::string Trim(const std::string& text, const std::string& set)
{
    const std::size_t first = text.find_first_not_of(set);
    if (first == std::string::npos)
        return std::string();
    // Needs no test of its own: a first character outside the set guarantees a last one.
    const std::size_t last = text.find_last_not_of(set);
    return text.substr(first, last - first + 1);
}

std::string RemoveCharacters(const std::string& text, const std::string& set)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (set.find(c) == std::string::npos)
            out += c;
    return out;
}

std::string TranslateCharacters(const std::string& text, const std::string& from, const std::string& to)
{
    std::string out = text;
    for (char& c : out) {
        const std::size_t k = from.find(c);
        // A character of "from" with no partner in "to" stays as it is: from "abc" to "xy", the
        // text "cab" becomes "cxy".
        if (k != std::string::npos && k < to.size())
            c = to[k];
    }
    return out;
}

std::string ToLower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

std::string ToUpper(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = UpperAscii(c);
    return out;
}

// Sets the exact width, so a longer text is cut: "abcd" at width 3 gives "abc".
std::string PadRight(const std::string& text, std::size_t width, char fill)
{
    std::string out = text;
    out.resize(width, fill);
    return out;
}

// Joins the words between separator runs with one space and drops separators at both ends: "a,,
// b," with comma and space as separators gives "a b".
std::string NormalizeSpaces(const std::string& text, const std::string& separators)
{
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t begin = text.find_first_not_of(separators, pos);
        if (begin == std::string::npos)
            break;
        std::size_t end = text.find_first_of(separators, begin);
        if (end == std::string::npos)
            end = text.size();
        if (!out.empty())
            out += ' ';
        out.append(text, begin, end - begin);
        pos = end;
    }
    return out;
}

// The count is the total, named lines included: two names with a count of 5 end in "and 3 more."
// Each line begins with a line break, ready to follow a heading.
std::string NamedLinesAndMore(const std::vector<std::string>& named, std::size_t count)
{
    std::string text;
    for (const std::string& line : named)
        text += "\n" + line;
    if (count > named.size())
        text += "\nand " + std::to_string(count - named.size()) + " more.";
    return text;
}

namespace {

std::size_t FindFrom(const std::string& text, const char* needle, std::size_t needleLength, std::size_t start,
                     bool matchCase)
{
    // The start is tested first, so the subtraction after it cannot wrap. An empty needle is found
    // at the start position itself.
    if (start > text.size() || needleLength > text.size() - start)
        return std::string::npos;
    for (std::size_t p = start; p + needleLength <= text.size(); ++p)
        if (SameRange(text.data() + p, needle, needleLength, matchCase))
            return p;
    return std::string::npos;
}

}  // namespace

std::string ReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement,
                       bool matchCase, std::size_t start)
{
    std::string out = text;
    // An empty pattern would be found at every position, and with a replacement to insert the loop
    // would never end.
    if (pattern.empty())
        return out;
    std::size_t pos = start;
    while (true) {
        const std::size_t p = FindFrom(out, pattern.data(), pattern.size(), pos, matchCase);
        if (p == std::string::npos)
            break;
        out.replace(p, pattern.size(), replacement);
        // Goes on behind the inserted text, so replacing "a" by "aa" doubles each letter once
        // instead of finding its own output again.
        pos = p + replacement.size();
    }
    return out;
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && SameRange(a.data(), b.data(), a.size(), false);
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    // A null text compares as an empty one.
    return EqualsNoCase(a, std::string(b ? b : ""));
}

bool DiffersNoCase(const std::string& a, const std::string& b)
{
    return !EqualsNoCase(a, b);
}

bool DiffersNoCase(const std::string& a, const char* b)
{
    return !EqualsNoCase(a, b);
}

bool LessNoCase(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes of 0x80 and up sort after ASCII even where char is
        // signed.
        const auto ca = static_cast<unsigned char>(UpperAscii(a[i]));
        const auto cb = static_cast<unsigned char>(UpperAscii(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    // When one text is the start of the other, the shorter sorts first; two texts equal but for
    // case are neither less than the other, as an ordered container needs.
    return a.size() < b.size();
}

bool TextLess::operator()(const std::string& a, const std::string& b) const
{
    // std::string compares through char_traits<char>, which orders bytes as unsigned.
    return m_matchCase ? a < b : LessNoCase(a, b);
}

// The position is counted from the beginning of the text, not from start. A null needle is never
// found.
int FindNoCase(const std::string& text, const char* needle, std::size_t start)
{
    if (!needle)
        return -1;
    const std::size_t p = FindFrom(text, needle, std::char_traits<char>::length(needle), start, false);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

std::int64_t Round(double x)
{
    // Converting NaN or a value outside the 64-bit range is undefined, so the
    // nearest representable integer is answered instead (0 for NaN).
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (std::isnan(x))
        return 0;
    // The cast below cuts towards zero, so this rounds halves away from it: 2.5 becomes 3 and -2.5
    // becomes -3.
    const double shifted = x > 0 ? x + 0.5 : x - 0.5;
    // The two limits differ on purpose: 2^63 itself no longer fits into 64 signed bits, while
    // -2^63 still does.
    if (shifted >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (shifted < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(shifted);
}

std::string ReadLine(std::istream& stream)
{
    std::string line;
    std::getline(stream, line);
    // Takes out every carriage return, not just one at the end. At the end of the stream the line
    // is empty, like a blank one, so only the stream's state tells them apart.
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    return line;
}

// Quotes are dropped and shield the separators between them: a,"b,c", split at commas gives "a",
// "b,c" and an empty last field, so 3. A doubled quote inside a quoted part adds no quote
// character.
int SplitString(std::vector<std::string>& fields, const std::string& text, char separator)
{
    fields.clear();
    std::vector<std::string> found(1);
    bool inQuotes = false;
    bool anyContent = false;  // a character, separator or empty "" pair was met
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // Lets a text of just "" count as one empty field, whereas an empty text or a lone
            // quote gives 0 fields.
            if (!inQuotes && i + 1 < text.size() && text[i + 1] == '"')
                anyContent = true;
            inQuotes = !inQuotes;
            continue;
        }
        anyContent = true;
        if (c == separator && !inQuotes)
            found.emplace_back();
        else
            found.back() += c;
    }
    if (!anyContent)
        return 0;
    fields = std::move(found);
    return static_cast<int>(fields.size());
}

// The index starts at 0. One out of range gives empty text, just as an empty field does, and each
// call splits the whole text anew.
std::string GetToken(const std::string& text, int index, char separator)
{
    std::vector<std::string> fields;
    const int count = SplitString(fields, text, separator);
    if (index < 0 || index >= count)
        return std::string();
    return fields[static_cast<std::size_t>(index)];
}

std::string QuoteEscaped(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        switch (c) {
        // The backslash is escaped as well; otherwise a backslash followed by n in the text would
        // look the same as an escaped line break.
        case '\\': quoted += "\\\\"; break;
        case '"': quoted += "\\\""; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        default: quoted += c; break;
        }
    }
    return quoted + "\"";
}

// File names

std::string GetExtension(const std::string& path)
{
    // The last dot decides, and it is not part of the answer: "a.tar.gz" gives "gz".
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string GetBaseName(const std::string& path, bool keepExtension)
{
    const std::size_t separator = LastFolderSeparator(path);
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    if (!keepExtension) {
        // Searched after the folder is cut off, so dots in folder names do not matter. A name
        // whose only dot comes first becomes empty.
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.erase(dot);
    }
    return name;
}

// Either kind of separator counts and the last one is left out: "a/b\c.txt" gives "a/b".
std::string GetFolder(const std::string& path)
{
    const std::size_t separator = LastFolderSeparator(path);
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// The extension is passed without its dot. Only the last one is exchanged, so "a.tar.gz" with
// "txt" gives "a.tar.txt"; a path without a dot has it appended.
std::string ChangeExtension(const std::string& path, const std::string& extension)
{
    const std::size_t dot = path.rfind('.');
    std::string out = dot == std::string::npos ? path : path.substr(0, dot);
    out += '.';
    out += extension;
    return out;
}

}  // namespace utils
