#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <locale>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace utils {

// Conversions between UTF-8 and UTF-16

// Never fails: malformed sequences become U+FFFD, an embedded NUL ends the text.
std::u16string Utf8ToCString(const std::string& text);
// An unpaired surrogate becomes U+FFFD.
std::string CStringToUtf8(const std::u16string& text);

// The length of the valid UTF-8 sequence starting at text[i] (1 to 4), or 0
// when the bytes there are not valid UTF-8 (overlong forms and surrogates
// included).
int Utf8SequenceLength(std::string_view text, std::size_t i);
bool IsValidUtf8(std::string_view text);
// True when the text holds a byte below 0x20 (line breaks and tabs among
// them) or DEL.
bool HasControlCharacter(std::string_view text);

// String table

struct StringTableEntry {
    unsigned int id;
    const char* text;  // UTF-8
};

// Programs register their message tables at start-up; a later entry with the
// same id replaces an earlier one. Texts are copied.
void RegisterStringTable(std::span<const StringTableEntry> entries);

// Empty when the id is not registered. Both leave errno as it was, so a caller
// can load a message and still describe the failure that came before.
std::string LoadStringResource(unsigned int id);
std::u16string LoadCStringResource(unsigned int id);

// "{}" formatting

// The text of a value as a default output stream writes it, independent of the
// process locale.
template <class T>
std::string ToString(const T& value)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

inline std::string ToString(const std::string& value) { return value; }
inline std::string ToString(const char* value) { return value ? std::string(value) : std::string(); }
inline std::string ToString(char* value) { return ToString(static_cast<const char*>(value)); }

namespace detail {
std::string& FillFirstPlaceholder(std::string& text, std::string_view value);
}

// Replaces the first "{}" of the text by the value's text; the search always
// starts at the beginning, so a "{}" inside the value is the next one filled.
template <class T>
std::string& FormatPlaceholder(std::string& text, const T& value)
{
    return detail::FillFirstPlaceholder(text, ToString(value));
}

// Fills the placeholders of a message owned elsewhere; a null text ignores
// every value.
class Formatter {
public:
    explicit Formatter(std::string* text = nullptr) noexcept : m_text(text) {}

    template <class T>
    Formatter& Arg(const T& value)
    {
        if (m_text)
            FormatPlaceholder(*m_text, value);
        return *this;
    }

    Formatter& FillPlaceholderWithInt(int value) { return Arg(value); }

    std::string* Text() const noexcept { return m_text; }

private:
    std::string* m_text;
};

// Text helpers
// matchCase set: exact comparison; clear: ASCII letters compared upper-cased.

bool IsIdentStart(char c);
bool IsIdentChar(char c);

// Copies at most n characters of source (stopping at its NUL) and fills the
// destination with NUL up to and including index n: the destination must hold
// n + 1 characters. Returns destination.
char* CopyChars(char* destination, const char* source, std::size_t n);
char16_t* CopyWideChars(char16_t* destination, const char16_t* source, std::size_t n);

// First occurrence of c within the first n characters of text (the search
// stops at the NUL); null when absent.
const char* FindCharInPrefix(const char* text, char c, std::size_t n);

// list ends with a null entry; -1 when no entry matches.
int FindInList(const std::string& text, const char* const* list);
int FindPrefixInList(const std::string& text, const char* const* list);

bool StartsWithChar(const std::string& text, char c, bool matchCase = true);
bool EndsWithChar(const std::string& text, char c, bool matchCase = true);
bool StartsWith(const std::string& text, const std::string& prefix, bool matchCase = true);
bool BufferStartsWith(const char* buffer, const std::string& prefix, std::size_t bufferLength,
                      bool matchCase = true);
bool EndsWith(const std::string& text, const std::string& suffix, bool matchCase = true);

std::string RemovePrefix(const std::string& text, const std::string& prefix, bool matchCase = true);
std::string RemoveSuffix(const std::string& text, const std::string& suffix, bool matchCase = true);
std::string EnsurePrefix(const std::string& text, const std::string& prefix, bool matchCase = true);
std::string EnsureSuffix(const std::string& text, const std::string& suffix, bool matchCase = true);
std::string RemoveLastChars(const std::string& text, std::size_t n);
std::string RemoveTrailingChar(const std::string& text, char c, bool matchCase = true);

std::string Trim(const std::string& text, const std::string& set);
std::string RemoveCharacters(const std::string& text, const std::string& set);
// from and to have the same length.
std::string TranslateCharacters(const std::string& text, const std::string& from, const std::string& to);
std::string ToLower(const std::string& text);
std::string ToUpper(const std::string& text);
std::string PadRight(const std::string& text, std::size_t width, char fill = ' ');
std::string NormalizeSpaces(const std::string& text, const std::string& separators);
// The lines of a message that names a few of count items: each named line
// after a "\n", then "\nand <rest> more." when count exceeds them.
std::string NamedLinesAndMore(const std::vector<std::string>& named, std::size_t count);

// Occurrences are replaced left to right from start; a replacement is never
// searched again.
std::string ReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement,
                       bool matchCase = true, std::size_t start = 0);

bool EqualsNoCase(const std::string& a, const std::string& b);
bool EqualsNoCase(const std::string& a, const char* b);
bool DiffersNoCase(const std::string& a, const std::string& b);
bool DiffersNoCase(const std::string& a, const char* b);
// Bytes compared as unsigned values after ASCII upper-casing.
bool LessNoCase(const std::string& a, const std::string& b);

// Ordering of name-keyed containers: case-insensitive (LessNoCase) by default,
// plain unsigned byte order when matchCase is set.
class TextLess {
public:
    explicit TextLess(bool matchCase = false) noexcept : m_matchCase(matchCase) {}
    bool operator()(const std::string& a, const std::string& b) const;

private:
    bool m_matchCase;
};

// Position of the first occurrence at or after start ignoring case; -1 when none.
int FindNoCase(const std::string& text, const char* needle, std::size_t start = 0);

// Nearest integer, halves away from zero; the nearest 64-bit limit outside
// that range, 0 for NaN.
std::int64_t Round(double x);

// One line without its "\n"; every "\r" is dropped.
std::string ReadLine(std::istream& stream);

// Fields separated by separator; double quotes are dropped and protect
// separators inside them; "" stands for an empty field. Returns the count.
int SplitString(std::vector<std::string>& fields, const std::string& text, char separator);
// Field index of SplitString; empty when there are fewer fields.
std::string GetToken(const std::string& text, int index, char separator);

// The text in double quotes, with \\, \", \n and \r escaped by a backslash.
std::string QuoteEscaped(const std::string& text);

// File names ("\" and "/" both separate folders)

std::string GetExtension(const std::string& path);
std::string GetBaseName(const std::string& path, bool keepExtension = false);
std::string GetFolder(const std::string& path);
std::string ChangeExtension(const std::string& path, const std::string& extension);

namespace FileExtensions {
inline constexpr const char* Problem = "prb";
inline constexpr const char* Submodel = "mod";
inline constexpr const char* Diagram = "dia";
inline constexpr const char* SymbolLibrary = "lbr";
inline constexpr const char* Listing = "o";
inline constexpr const char* Layout = "lay";
inline constexpr const char* LaTeX = "tex";
inline constexpr const char* PostScript = "ps";
inline constexpr const char* EncapsulatedPostScript = "eps";
inline constexpr const char* Catalog = "cat";
inline constexpr const char* FunctionSpecification = "ftn";
inline constexpr const char* Pdf = "pdf";
inline constexpr const char* Html = "html";
}  // namespace FileExtensions

}  // namespace utils
