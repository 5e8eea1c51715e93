#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "language/ErrorProcessor.h"
#include "language/InputDevice.h"
#include "language/TextPosition.h"
#include "utils/StringUtils.h"

// Token kinds. The scanner never yields the keyword kinds 0-27: keywords are
// identifiers whose text matches (see CScanner::GetEffectiveKind).
enum TokenKind : int32_t {
    KwList = 0,
    KwSystem,
    KwTr,
    KwAc,
    KwPz,
    KwFre,
    KwTra,
    KwEnd,
    KwSysvar,
    KwDefmac,
    KwEvent,
    KwInterval,
    KwDc,
    KwDctr,
    KwStea,
    KwFour,
    KwPrint,
    KwInit,
    KwModify,
    KwSave,
    KwLoad,
    KwReset,
    KwRun,
    KwTran,
    KwOptimize,
    KwFreq,
    KwTime,
    KwSymb,           // 27
    TokPlus,          // 28 +
    TokMinus,         // -
    TokAsterisk,      // *
    TokSlash,         // /
    TokGreater,       // >
    TokLess,          // <
    TokEqual,         // =
    TokPercent,       // %
    TokAmpersand,     // &
    TokApostrophe,    // ' or ~
    TokLeftParen,     // (
    TokRightParen,    // )
    TokLeftBracket,   // [
    TokRightBracket,  // ]
    TokExclamation,   // ! or a lone |
    TokAt,            // @
    TokComma,         // ,
    TokSemicolon,     // ;
    TokPower,         // **
    TokGreaterEqual,  // >=
    TokLessEqual,     // <=
    TokNotEqual,      // <>
    TokEndOfModel,    // EO@
    TokNumber,        // 51
    TokIdentifier,    // 52
    TokMetaIdentifier,// !letters
    TokTitle,         // *: up to the end of the line
    TokInvalid,       // 55: a character that starts no token
    TokEndOfText = -1,
};

inline constexpr int KeywordCount = 28;
// "LIST", "SYSTEM", ... "SYMB" in kind order, then a null entry.
extern const char* const KeywordTable[KeywordCount + 1];

// Display name of a kind for "{} expected"; "" for 55, -1 and unknown kinds.
const char* TokenDisplayName(int kind);

struct ScanToken {
    bool valid = false;
    int32_t intValue = 0;
    double value = 0.0;
    std::string text;
    TextPosition position;
    // {s, s, line, 0} of the first line break crossed before the token.
    TextPosition lineBreak;
    int32_t messageCode = -1;
    int32_t kind = TokEndOfText;
    bool hasValue = false;
    bool isIntegral = false;
    bool isZero = false;
    bool noPointOrSign = false;
    bool isSimple = false;
    std::vector<std::string> documentation;

    void Clear() { *this = ScanToken(); }
};

// Slots of the two-token look-ahead.
inline constexpr int CurrentSlot = 0;
inline constexpr int NextSlot = 1;

class CScanner {
public:
    // Reads the first two tokens; reporting is enabled. The device must
    // outlive the scanner.
    explicit CScanner(IInputDevice* device);
    CScanner(const CScanner&) = delete;
    CScanner& operator=(const CScanner&) = delete;

    // Index of the first keyword equal to the text ignoring case; 52 when none.
    static int KeywordIndex(std::string_view text);

    const ScanToken& Token(int slot = CurrentSlot) const { return *m_tokens[slot == NextSlot ? 1 : 0]; }
    const ScanToken& Current() const { return *m_tokens[0]; }
    const ScanToken& Next() const { return *m_tokens[1]; }
    int GetKind(int slot = CurrentSlot) const { return Token(slot).kind; }
    std::string GetTokenText(int slot = CurrentSlot) const { return Token(slot).text; }
    // "" when the token has no such line.
    std::string GetDocumentationLine(int line, int slot = CurrentSlot) const;

    // The token's kind, or the keyword kind of an identifier spelled as one.
    int GetEffectiveKind(int slot = CurrentSlot) const;

    // Consumes the current token when it matches; a required miss reports
    // "{} expected" at the end of the last accepted token and disables
    // reporting until a ';' is accepted.
    bool Accept(int kind, bool required = true);
    // Moves the look-ahead on by one token without checks.
    void Advance();

    // Zero-length position just past the last accepted token.
    const TextPosition& GetLastTokenEnd() const { return m_lastTokenEnd; }

    bool IsReporting() const { return m_reporting; }
    void SetReporting(bool reporting) { m_reporting = reporting; }

    IErrorProcessor* GetErrorProcessor() const { return m_errorProcessor; }
    void SetErrorProcessor(IErrorProcessor* processor) { m_errorProcessor = processor; }

    // Reports while reporting is enabled and the processor is an
    // IMorvexErrorProcessor; a fatal code disables reporting. The formatter
    // is empty when nothing was reported or no text is kept.
    utils::Formatter ReportAt(MessageCode code, const TextPosition& position);
    utils::Formatter ReportAtToken(MessageCode code) { return ReportAt(code, Current().position); }

    IInputDevice* GetDevice() const { return m_device; }

private:
    void ReadToken();
    void FetchChar();
    void Classify(ScanToken& token, int state) const;

    IInputDevice* m_device;
    IErrorProcessor* m_errorProcessor = nullptr;
    bool m_reporting = true;
    int32_t m_char = -1;
    int32_t m_line = 1;
    int32_t m_lineStart = 0;
    int32_t m_charOffset = 0;  // offset of m_char (the text length at the end)
    std::vector<std::unique_ptr<ScanToken>> m_tokens;
    TextPosition m_lastTokenEnd{0, 0, 1, 0};
};
