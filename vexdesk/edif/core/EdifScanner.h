#pragma once

#include <string>

#include "language/TextPosition.h"

class IInputDevice;

namespace vexdesk::edif {

class IEdifErrorProcessor;

// Token kinds: 0 to 23 are the keywords in table order, then these.
enum EdifTokenKind : int {
    kwEdif = 0, kwEdifVersion, kwStatus, kwComment, kwExternal, kwLibrary, kwCell, kwView,
    kwInterface, kwPort, kwContents, kwInstance, kwViewRef, kwCellRef, kwProperty, kwString,
    kwRename, kwPortInstance, kwNet, kwDefine, kwJoined, kwPortRef, kwQualify, kwInstanceRef,
    tkOpen = 24, tkClose = 25, tkIdentifier = 26, tkText = 27, tkEnd = -1,
};
inline constexpr int EdifKeywordCount = 24;

// Cuts an EDIF text into parentheses, identifiers (any other run of
// characters, numbers included) and quoted texts. Never rewinds; at the end
// of the input every further token is the end kind.
class EdifScanner {
public:
    // Reads the first character and scans the first token.
    explicit EdifScanner(IInputDevice& device);

    void SetErrorProcessor(IEdifErrorProcessor* processor) { m_processor = processor; }

    int NextToken();
    // A token of the kind, or an identifier spelling the wanted keyword, is
    // taken (its attached message reported) and the next one scanned.
    // Anything else is left in place without a message.
    bool Accept(int kind);

    int GetKind() const { return m_kind; }
    const std::string& GetText() const { return m_text; }
    std::string GetTokenText() const { return m_text; }
    // line counts from 1, as every text position does.
    const TextPosition& GetPosition() const { return m_position; }
    // For an identifier its keyword (or identifier), otherwise the kind.
    int CurrentKeyword() const;

    // The keyword of that spelling in any letter case; tkIdentifier for none.
    static int KeywordIndex(const std::string& text);

private:
    IInputDevice& m_device;
    IEdifErrorProcessor* m_processor = nullptr;
    int m_char = -1;
    int m_line = 0;
    int m_lineStart = 0;
    std::string m_text;
    TextPosition m_position;
    int m_messageId = -1;
    int m_kind = tkEnd;
};

// Message ids of the scanner.
inline constexpr unsigned int IDS_EDIF_UNTERMINATED_STRING = 3280;

}  // namespace vexdesk::edif
