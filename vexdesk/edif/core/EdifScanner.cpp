/*
 * Splits a netlist text into brackets, quoted strings and bare words, some of which are keywords.
 * EdifClassify is a small state machine that tells NextToken, character by character, whether the
 * current token goes on or stops. The scanner holds one unread character in m_char and one
 * finished token, so a reader looks at the token with CurrentKeyword and moves on with Accept,
 * which also delivers any message the token carries.
 */
#include "vexdesk/edif/core/EdifScanner.h"

#include "language/InputDevice.h"
#include "utils/StringUtils.h"
#include "vexdesk/edif/core/ImportContext.h"

namespace vexdesk::edif {

namespace {

// A keyword's place in this table is the number KeywordIndex returns and Accept compares with, so
// the order must stay in step with the kinds that callers pass.
const char* const EdifKeywords[EdifKeywordCount] = {
    "EDIF",     "EDIFVERSION", "STATUS",      "COMMENT",  "EXTERNAL", "LIBRARY", "CELL",     "VIEW",
    "INTERFACE", "PORT",       "CONTENTS",    "INSTANCE", "VIEWREF",  "CELLREF", "PROPERTY", "STRING",
    "RENAME",   "PORTINSTANCE", "NET",        "DEFINE",   "JOINED",   "PORTREF", "QUALIFY",  "INSTANCEREF",
};

// Scanner states, which are also the classes of the characters that lead to them.
enum EdifScanState : int { esBlank = 0, esIdentifier, esString, esStringClosed, esOpen, esClose, esStop };

bool EdifIsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int EdifClassify(int state, int c)
{
    switch (state) {
    case esBlank:
        if (c < 0)
            return esStop;
        if (EdifIsBlank(c))
            return esBlank;
        if (c == '"')
            return esString;
        if (c == '(')
            return esOpen;
        return c == ')' ? esClose : esIdentifier;
    // The character that ends an identifier stays in m_char for the next token, so "NET)" gives
    // NET and then the closing bracket without a blank between them.
    case esIdentifier:
        return c < 0 || EdifIsBlank(c) || c == '"' || c == '(' || c == ')' ? esStop : esIdentifier;
    case esString:
        if (c < 0)
            return esStop;
        return c == '"' ? esStringClosed : esString;
    // A bracket or a closing quote completes its token, whatever follows.
    default:
        return esStop;
    }
}

}  // namespace

EdifScanner::EdifScanner(IInputDevice& device) : m_device(device)
{
    // NextToken starts from m_char, so the first character must be loaded before it runs.
    m_char = m_device.NextChar();
    NextToken();
}

int EdifScanner::NextToken()
{
    m_text.clear();
    m_messageId = -1;
    int start = m_device.GetPosition() - (m_char < 0 ? 0 : 1);
    int tokenLine = m_line;
    int tokenLineStart = m_lineStart;
    bool quoted = false;
    int state = esBlank;
    for (;;) {
        const int c = m_char;
        const int next = EdifClassify(state, c);
        if (next == esStop)
            break;
        if (state == esBlank && next != esBlank) {
            start = m_device.GetPosition() - 1;
            // A string may run over lines: its position is that of its start.
            tokenLine = m_line;
            tokenLineStart = m_lineStart;
        }
        if (c == '"')
            quoted = !quoted;
        // "&" marks an EDIF name that begins with a digit; inside a string it is text.
        if (next != esBlank && c != '"' && (c != '&' || quoted))
            m_text += static_cast<char>(c);
        // Taken before the next character is read, so m_lineStart is the offset of the new line's
        // first character, from which columns count.
        if (c == '\n') {
            ++m_line;
            m_lineStart = m_device.GetPosition();
        }
        m_char = m_device.NextChar();
        state = next;
    }
    if (state == esBlank) {
        start = m_device.GetPosition();
        tokenLine = m_line;
        tokenLineStart = m_lineStart;
    }
    m_position = TextPosition(start, start + static_cast<int>(m_text.size()), tokenLine + 1, start - tokenLineStart);
    switch (state) {
    case esIdentifier:
        m_kind = tkIdentifier;
        break;
    case esString:
        // The input ended inside quotes. What was read still counts as text, and the message waits
        // in m_messageId until Accept takes the token.
        m_kind = tkText;
        m_messageId = static_cast<int>(IDS_EDIF_UNTERMINATED_STRING);
        break;
    case esStringClosed:
        m_kind = tkText;
        break;
    case esOpen:
        m_kind = tkOpen;
        break;
    case esClose:
        m_kind = tkClose;
        break;
    default:
        m_kind = tkEnd;
        break;
    }
    return m_kind;
}

bool EdifScanner::Accept(int kind)
{
    // A keyword also matches a request for a plain identifier, since its m_kind is tkIdentifier as
    // well.
    const bool matches = m_kind == kind || (m_kind == tkIdentifier && kind >= 0 && kind < EdifKeywordCount &&
                                             KeywordIndex(m_text) == kind);
    if (!matches)
        return false;
    if (m_messageId >= 0 && m_processor)
        m_processor->AddMessage(static_cast<unsigned int>(m_messageId), m_position);
    NextToken();
    return true;
}

int EdifScanner::CurrentKeyword() const { return m_kind == tkIdentifier ? KeywordIndex(m_text) : m_kind; }

int EdifScanner::KeywordIndex(const std::string& text)
{
    // Every keyword is 3 to 12 letters long: most identifiers need no comparison.
    if (text.size() < 3 || text.size() > 12)
        return tkIdentifier;
    for (int i = 0; i < EdifKeywordCount; ++i)
        if (utils::EqualsNoCase(text, EdifKeywords[i]))
            return i;
    return tkIdentifier;
}

}  // namespace vexdesk::edif
