/*
 * Turns the characters of an input device into tokens with one token of lookahead. ReadToken
 * drives it: FetchChar supplies characters and tracks lines, Transition steps a state machine, and
 * Classify derives the kind and number values from the final state. Two token objects are swapped
 * and reused, the newer one in slot 1. Words stay identifiers until they are compared with the
 * keyword table. Accept consumes a token, reports errors and mutes follow-on messages until a
 * semicolon is accepted.
 */
#include "language/Scanner.h"

#include "utils/Convert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// KeywordIndex returns the position in this table as a token kind, so the order must agree with
// the kind constants and with the first entries of DisplayNames.
const char* const KeywordTable[KeywordCount + 1] = {
    "LIST",   "SYSTEM", "TR",   "AC",       "PZ",     "FRE",   "TRA",    "END",      "SYSVAR", "DEFMAC",
    "EVENT",  "INTERVAL", "DC", "DCTR",     "STEA",   "FOUR",  "PRINT",  "INIT",     "MODIFY", "SAVE",
    "LOAD",   "RESET",  "RUN",  "TRAN",     "OPTIMIZE", "FREQ", "TIME",  "SYMB",     nullptr,
};

namespace {

// Indexed directly by token kind: a new kind needs its text at the matching place.
const char* const DisplayNames[TokInvalid] = {
    "'list' keyword",
    "'system' keyword",
    "'tr' keyword",
    "'ac' keyword",
    "'pz' keyword",
    "'fre' keyword",
    "'tra' keyword",
    "'end' keyword",
    "'sysvar' keyword",
    "'defmac' keyword",
    "'event' keyword",
    "'interval' keyword",
    "'dc' keyword",
    "'dctr' keyword",
    "'stea' keyword",
    "'four' keyword",
    "'print' keyword",
    "'init' keyword",
    "'modify' keyword",
    "'save' keyword",
    "'load' keyword",
    "'reset' keyword",
    "'run' keyword",
    "'tran' keyword",
    "'optimize' keyword",
    "'freq' keyword",
    "'time' keyword",
    "'symb' keyword",
    "'+' (plus)",
    "'-' (minus)",
    "'*' (asterisk)",
    "'/' (slash)",
    "'>' (greater than sign)",
    "'<' (less than sign)",
    "'=' (equality sign)",
    "'%' (percent)",
    "'&' (ampresand)",
    "''' (apostrof)",
    "'(' (left parenthesis)",
    "')' (right parenthesis)",
    "'[' (left brace)",
    "']' (right brace)",
    "'!' (exclamation mark)",
    "'@' (at)",
    "',' (comma)",
    "';' (semicolon)",
    "'**' (power)",
    "'>=' (greater or equal sign)",
    "'<=' (less or equal sign)",
    "'<>' (not equal sign)",
    "'EO@' (end of model mark)",
    "numeric constant",
    "identifier",
    "meta-identifier",
    "title",
};

constexpr int EndOfText = -1;
// A number has a value unless it equals the parse results' UnsetValue.
constexpr double UnsetNumber = -1.2341234e122;

bool IsLetter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

bool IsAlnum(int c)
{
    return IsLetter(c) || IsDigit(c);
}

bool IsLineBreak(int c)
{
    return c == '\r' || c == '\n';
}

int ToUpperAscii(int c)
{
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts keep bytes above 127 from turning negative where char is signed.
        if (ToUpperAscii(static_cast<unsigned char>(a[i])) != ToUpperAscii(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string TrimDocumentation(const std::string& line)
{
    const char* const blanks = " \t\r\n";
    const size_t first = line.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const size_t last = line.find_last_not_of(blanks);
    return line.substr(first, last - first + 1);
}

// Next state of the token machine; -1 ends the token without consuming c.
int Transition(int state, int c)
{
    // States 1-6 build numbers, 7, 8, 12 and 13 names, 9-11 comments, 14 and 15 an asterisk or
    // title. A line break is consumed just in state 0 or when a comment falls back to 0, so no
    // token spans two lines.
    switch (state) {
    case 0:
        if (c == ' ' || c == '\t' || IsLineBreak(c))
            return 0;
        if (IsDigit(c))
            return 1;
        // E has its own path so that EO@ can be recognised: 12, 13, 20. Other names starting with
        // E, such as Ex, fall into state 7.
        if (c == 'E' || c == 'e')
            return 12;
        if (IsLetter(c))
            return 7;
        switch (c) {
        case '.': return 2;
        case ':': return 9;
        case '*': return 14;
        case '>': return 16;
        case '<': return 17;
        case '!': return 18;
        case '+': return 25;
        case '-': return 26;
        case '/': return 27;
        case '=': return 28;
        case '%': return 29;
        case '&': return 30;
        case ';': return 31;
        case ',': return 32;
        case '@': return 33;
        case '(': return 34;
        case ')': return 35;
        case '[': return 36;
        case ']': return 37;
        case '\'':
        case '~': return 38;
        case '|': return 39;
        case EndOfText: return -1;
        default: return 100;
        }
    case 1:
        if (c == 'E' || c == 'e')
            return 4;
        // Letters stay in the number, so a scale suffix as in 10k belongs to its token.
        if (IsAlnum(c))
            return 1;
        return c == '.' ? 2 : -1;
    case 2:
        return IsDigit(c) ? 3 : -1;
    case 3:
        if (c == 'E' || c == 'e')
            return 4;
        if (IsDigit(c))
            return 3;
        return IsLetter(c) ? 6 : -1;
    case 4:
        if (c == '+' || c == '-')
            return 5;
        return IsAlnum(c) ? 6 : -1;
    case 5:
        return IsDigit(c) ? 6 : -1;
    case 6:
        return IsAlnum(c) ? 6 : -1;
    case 7:
        if (IsAlnum(c))
            return 7;
        return c == '.' ? 8 : -1;
    // A dot must be followed by a letter or digit: a.b passes 7, 8, 7, while a name ending in
    // state 8 gets a message code in Classify.
    case 8:
        return IsAlnum(c) ? 7 : -1;
    case 12:
        if (c == '.')
            return 8;
        if (c == 'O' || c == 'o')
            return 13;
        return IsAlnum(c) ? 7 : -1;
    case 13:
        if (c == '.')
            return 8;
        if (c == '@')
            return 20;
        return IsAlnum(c) ? 7 : -1;
    // One colon opens a comment and two in a row open documentation, even in the middle of a
    // comment: ": note :: size" goes through 10 and 9 to 11. The line break ends both.
    case 9:
        if (IsLineBreak(c))
            return 0;
        if (c == ':')
            return 11;
        return c == EndOfText ? -1 : 10;
    case 10:
        if (IsLineBreak(c))
            return 0;
        if (c == ':')
            return 9;
        return c == EndOfText ? -1 : 10;
    case 11:
        if (IsLineBreak(c))
            return 0;
        return c == EndOfText ? -1 : 11;
    case 14:
        if (c == ':')
            return 15;
        return c == '*' ? 21 : -1;
    case 15:
        return (IsLineBreak(c) || c == EndOfText) ? -1 : 15;
    case 16:
        return c == '=' ? 22 : -1;
    case 17:
        if (c == '=')
            return 23;
        return c == '>' ? 24 : -1;
    case 18:
    case 19:
        return IsLetter(c) ? 19 : -1;
    default:
        return -1;
    }
}

// Kind of the token that ends in a state (index = state, 0-39).
constexpr int KindOfState[40] = {
    TokEndOfText,    TokNumber,       TokNumber,     TokNumber,       TokNumber,         // 0-4
    TokNumber,       TokNumber,       TokIdentifier, TokIdentifier,   TokEndOfText,      // 5-9
    TokEndOfText,    TokEndOfText,    TokIdentifier, TokIdentifier,   TokAsterisk,       // 10-14
    TokTitle,        TokGreater,      TokLess,       TokExclamation,  TokMetaIdentifier, // 15-19
    TokEndOfModel,   TokPower,        TokGreaterEqual, TokLessEqual,  TokNotEqual,       // 20-24
    TokPlus,         TokMinus,        TokSlash,      TokEqual,        TokPercent,        // 25-29
    TokAmpersand,    TokSemicolon,    TokComma,      TokAt,           TokLeftParen,      // 30-34
    TokRightParen,   TokLeftBracket,  TokRightBracket, TokApostrophe, TokExclamation,    // 35-39
};

double SuffixMultiplier(const std::string& text, size_t at)
{
    if (at >= text.size())
        return 1.0;
    const int c = ToUpperAscii(static_cast<unsigned char>(text[at]));
    // The exponent part converts as a number of its own: for 2.5E-3 the text is 1E-3, which then
    // scales 2.5.
    if (c == 'E')
        return utils::FromString<double>("1" + text.substr(at));
    // Two-letter suffixes come first, or 2PI would be read as pico and 3ME as milli. Letters after
    // a recognised suffix are ignored, so 10ns scales by 1e-9.
    if (at + 1 < text.size()) {
        const int c2 = ToUpperAscii(static_cast<unsigned char>(text[at + 1]));
        if (c == 'P' && c2 == 'I')
            return 3.14159265359;
        if (c == 'M' && c2 == 'E')
            return 1e6;
    }
    switch (c) {
    case 'F': return 1e-15;
    case 'P': return 1e-12;
    case 'N': return 1e-9;
    case 'U': return 1e-6;
    case 'M': return 1e-3;
    case 'K': return 1e3;
    case 'G': return 1e9;
    case 'T': return 1e12;
    default: return 1.0;
    }
}

double NumberValue(const std::string& text)
{
    double mantissa = 0.0;
    size_t i = 0;
    while (i < text.size() && IsDigit(static_cast<unsigned char>(text[i])))
        mantissa = mantissa * 10 + (text[i++] - '0');
    if (i < text.size() && text[i] == '.') {
        ++i;
        double factor = 1.0;
        while (i < text.size() && IsDigit(static_cast<unsigned char>(text[i]))) {
            factor *= 0.1;
            mantissa += (text[i++] - '0') * factor;
        }
    }
    // For 4.7k the loops stop at the k with 4.7, which is then multiplied by 1e3.
    return mantissa * SuffixMultiplier(text, i);
}

// Truncation toward zero, held inside the int32 range (NaN gives 0).
int32_t TruncateToInt32(double value)
{
    if (!(value == value))
        return 0;
    constexpr double low = std::numeric_limits<int32_t>::min();
    constexpr double high = std::numeric_limits<int32_t>::max();
    // Clamping comes before the cast, since converting an out-of-range double to an integer is
    // undefined; 1e12 gives 2147483647.
    return static_cast<int32_t>(std::clamp(std::trunc(value), low, high));
}

bool HasNoPointOrSign(const std::string& text)
{
    // A sign inside a number can come from its exponent, as in 1E-3; a leading sign is a token of
    // its own. In an identifier the dot is what matters.
    return text.find_first_of(".+-") == std::string::npos;
}

} // namespace

const char* TokenDisplayName(int kind)
{
    if (kind < 0 || kind >= TokInvalid)
        return "";
    return DisplayNames[kind];
}

CScanner::CScanner(IInputDevice* device) : m_device(device)
{
    FetchChar();
    // Some editors begin a UTF-8 file with a byte-order mark: it is no text.
    if (m_charOffset == 0 && m_device->CharAt(0) == 0xEF && m_device->CharAt(1) == 0xBB &&
        m_device->CharAt(2) == 0xBF) {
        // None of the three bytes is a line break, so these calls do not touch m_tokens, which is
        // still empty.
        for (int i = 0; i < 3; ++i)
            FetchChar();
        // Columns on the first line count from the first character after the mark.
        m_lineStart = m_charOffset;
    }
    m_tokens.push_back(std::make_unique<ScanToken>());
    m_tokens.push_back(std::make_unique<ScanToken>());
    // The first read fills slot 1; the second moves that token to slot 0 and fills slot 1 with the
    // one after it.
    ReadToken();
    ReadToken();
    m_reporting = true;
}

int CScanner::KeywordIndex(std::string_view text)
{
    for (int i = 0; i < KeywordCount; ++i) {
        if (EqualsNoCaseAscii(text, KeywordTable[i]))
            return i;
    }
    // The fallback equals the kind of a plain word, so GetEffectiveKind can return the result
    // unchanged.
    return TokIdentifier;
}

std::string CScanner::GetDocumentationLine(int line, int slot) const
{
    const auto& lines = Token(slot).documentation;
    if (line < 0 || static_cast<size_t>(line) >= lines.size())
        return {};
    return lines[static_cast<size_t>(line)];
}

int CScanner::GetEffectiveKind(int slot) const
{
    const ScanToken& token = Token(slot);
    if (token.kind == TokIdentifier)
        return KeywordIndex(token.text);
    return token.kind;
}

bool CScanner::Accept(int kind, bool required)
{
    const ScanToken& token = Current();
    // A word matches both TokIdentifier and its own keyword kind, so LIST is still accepted where
    // an identifier is asked for.
    const bool matches =
        token.kind == kind || (token.kind == TokIdentifier && KeywordIndex(token.text) == kind);
    if (!matches) {
        if (required) {
            // The message points just behind the last accepted token, where the missing one
            // belongs. Reporting then stays off to avoid a chain of follow-on errors, and the
            // unmatched token is not consumed.
            if (m_reporting)
                ReportAt(msg::Expected, m_lastTokenEnd).Arg(TokenDisplayName(kind));
            m_reporting = false;
        }
        return false;
    }
    // A fault noticed while scanning ahead is reported when the token is accepted, not when it is
    // read.
    if (token.messageCode >= 0)
        ReportAt(token.messageCode, token.position);
    else if (kind == TokSemicolon)
        m_reporting = true;
    // Computed before Advance, because ReadToken clears and refills the older token object that p
    // refers into.
    const TextPosition& p = token.position;
    m_lastTokenEnd = TextPosition(p.to, p.to, p.line, p.column + (p.to - p.from));
    Advance();
    return true;
}

void CScanner::Advance()
{
    ReadToken();
}

utils::Formatter CScanner::ReportAt(MessageCode code, const TextPosition& position)
{
    // A muted report still returns a formatter, so callers can chain Arg without checking.
    if (!m_reporting)
        return utils::Formatter();
    std::string* text = nullptr;
    if (auto* processor = dynamic_cast<IMorvexErrorProcessor*>(m_errorProcessor))
        text = processor->ReportError(code, position);
    if (SeverityOfCode(code) == SeverityFatal)
        m_reporting = false;
    return utils::Formatter(text);
}

void CScanner::FetchChar()
{
    // A line break is counted when it is consumed, not when it becomes the lookahead character. A
    // token that ends right before it therefore still gets its own line number.
    const int consumed = m_char;
    m_charOffset = m_device->GetPosition();
    m_char = m_device->NextChar();
    if (!IsLineBreak(consumed))
        return;
    // CR LF and LF CR are one line break each.
    if ((consumed == '\r' && m_char == '\n') || (consumed == '\n' && m_char == '\r')) {
        m_charOffset = m_device->GetPosition();
        m_char = m_device->NextChar();
    }
    ++m_line;
    m_lineStart = m_charOffset;
    ScanToken& token = *m_tokens[1];
    // With several breaks before a token, the first one stands.
    if (!token.lineBreak.IsValid())
        token.lineBreak = TextPosition(m_lineStart, m_lineStart, m_line, 0);
}

void CScanner::ReadToken()
{
    // The former lookahead moves to slot 0, and the older object is reused for the new token.
    std::swap(m_tokens[0], m_tokens[1]);
    ScanToken& token = *m_tokens[1];
    token.Clear();

    int state = 0;
    int32_t start = m_charOffset;
    for (;;) {
        const int next = Transition(state, m_char);
        // A documentation line can end at a line break or at the end of the text; both trim it.
        if (state == 11 && (next == 0 || next == -1))
            token.documentation.back() = TrimDocumentation(token.documentation.back());
        if (next == -1)
            break;
        // The second colon opens a new entry and is not stored itself, so each documentation
        // comment adds one line.
        if (state == 9 && next == 11)
            token.documentation.emplace_back();
        else if (state == 11 && next == 11)
            token.documentation.back().push_back(static_cast<char>(m_char));
        if (state == 0 && next != 0) {
            start = m_charOffset;
            // Skipped comments also append to text, so it is emptied when the real token begins.
            token.text.clear();
        }
        if (next != 0)
            token.text.push_back(static_cast<char>(m_char));
        state = next;
        FetchChar();
    }

    Classify(token, state);
    if (token.kind == TokEndOfText) {
        // A comment or white space before the end belongs to no token.
        token.text.clear();
        start = m_charOffset;
    }
    // The end is exclusive and the column counts from 0: a three-character token at offset 12 on a
    // line starting at 10 spans 12 to 15, column 2.
    const auto length = static_cast<int32_t>(token.text.size());
    token.position = TextPosition(start, start + length, m_line, start - m_lineStart);
    token.valid = true;
}

void CScanner::Classify(ScanToken& token, int state) const
{
    // An unknown character ends in state 100, outside the table, and becomes a one-character
    // TokInvalid.
    token.kind = (state >= 0 && state < 40) ? KindOfState[state] : TokInvalid;
    token.messageCode = state == 8 ? msg::AlphanumericExpected : -1;

    if (token.kind == TokNumber) {
        token.value = NumberValue(token.text);
        token.intValue = TruncateToInt32(token.value);
        token.hasValue = token.value != UnsetNumber;
        // Judged after scaling: 2.5k is integral with value 2500, although noPointOrSign is false
        // for it.
        token.isIntegral = token.value == std::ceil(token.value);
        token.isZero = token.value == 0.0;
        token.noPointOrSign = HasNoPointOrSign(token.text);
        token.isSimple = token.noPointOrSign;
    } else if (token.kind == TokIdentifier) {
        token.isSimple = HasNoPointOrSign(token.text);
    }
}
