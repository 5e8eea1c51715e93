/*
 * Turns a line of model text or result listing into colour blocks, each a start column and an
 * index that holds until the next block; ColourOfIndex maps the index to RGB. Nothing carries over
 * between lines, so the state is handed back as it came. Model lines are scanned once from left to
 * right for colon marks, and documentation lines are also looked up in the keyword lists of the
 * conversion table.
 */
#include "vexdesk/text/SyntaxColouring.h"

#include "platform/editkit/Utf8Columns.h"
#include "utils/StringUtils.h"

namespace vexdesk {

// The first match in list order wins, not the longest: with "ab" listed before "abc", the text
// "abcd" gives 2.
int LookupTexKeyword(const std::string& text, const TexEntryList& commands, const TexEntryList& sections)
{
    for (const TexEntryList* list : {&commands, &sections})
        for (const TexEntry& entry : *list)
            if (TexEntryMatches(entry.first, text))
                return static_cast<int>(entry.first.size());
    return -1;
}

std::uint32_t ColourModelLine(std::u16string_view line, CColourBlocks* blocks, std::uint32_t state,
                              const TexEntryList& commands, const TexEntryList& sections)
{
    if (!blocks || line.empty())
        return state;
    const std::size_t n = line.size();
    bool comment = false;
    bool doubleComment = false;
    bool documentation = false;
    bool percent = false;
    std::size_t i = 0;
    while (i < n) {
        const char16_t c = line[i];
        // The title mark counts until a single-colon comment or documentation has begun, and it
        // ends the scan.
        if (!comment && !documentation && c == u'*' && i + 1 < n && line[i + 1] == u':') {
            blocks->Add(static_cast<int>(i), colour::Title);
            return state;
        }
        if (documentation) {
            if (!percent && c == u'%') {
                percent = true;
                blocks->Add(static_cast<int>(i), colour::Comment);
            }
            ++i;
            continue;
        }
        if (c != u':') {
            ++i;
            continue;
        }
        // Only a line that starts with three colons is searched for a keyword; without one, the
        // scan goes on for a percent sign.
        if (i == 0 && n > 2 && line.substr(0, 3) == u":::") {
            documentation = true;
            blocks->Add(0, colour::Documentation);
            const std::string rest = utils::CStringToUtf8(std::u16string(line.substr(3)));
            const int k = LookupTexKeyword(rest, commands, sections);
            if (k >= 0) {
                // The keyword's bytes measured in the line's units.
                const int units = editkit::ColumnOfByteColumn(rest, k);
                blocks->Add(3, colour::TexKeyword);
                blocks->Add(3 + units, colour::Documentation);
                return state;
            }
            ++i;
        } else if (!doubleComment) {
            // A double colon is also recognised after a single one, so a comment can turn into a
            // double comment: "a: b::" gets blocks at 1 and 4.
            if (i + 1 < n && line[i + 1] == u':') {
                doubleComment = true;
                blocks->Add(static_cast<int>(i), colour::DoubleComment);
                i += 2;
            } else {
                if (!comment) {
                    comment = true;
                    blocks->Add(static_cast<int>(i), colour::Comment);
                }
                ++i;
            }
        } else {
            if (i + 2 < n && line[i + 1] == u':' && line[i + 2] == u':') {
                documentation = true;
                blocks->Add(static_cast<int>(i), colour::Documentation);
            }
            ++i;
        }
    }
    return state;
}

std::uint32_t ColourModelLine(std::u16string_view line, CColourBlocks* blocks, std::uint32_t state)
{
    if (!blocks || line.empty())
        return state;
    return ColourModelLine(line, blocks, state, GetTexCommandList(), GetTexSectionList());
}

std::uint32_t ColourResultLine(std::u16string_view line, CColourBlocks* blocks, std::uint32_t state)
{
    if (!blocks || line.empty())
        return state;
    switch (line[0]) {
    case u'!':
        blocks->Add(0, colour::Error);
        break;
    case u'?':
        blocks->Add(0, colour::Warning);
        break;
    case u'#':
    case u'$':
        // The marker character is drawn in the window's colour and so disappears; the title starts
        // behind it.
        blocks->Add(0, colour::Background);
        blocks->Add(1, colour::Title);
        break;
    default:
        break;
    }
    return state;
}

std::uint32_t ColourOfIndex(int index, std::uint32_t windowColour, std::uint32_t textColour)
{
    switch (index) {
    case 0:
        return windowColour;
    case 6:
    case 20:
        return 0x0000FF;
    case 7:
    case 14:
        return 0x008000;
    case 12:
        return 0xFF0000;
    case 21:
        return 0x008080;
    case 22:
        return 0xC000C0;
    case 23:
        return 0xC00000;
    // Index 2 ends up here, as does any index without a case.
    default:
        return textColour;
    }
}

}  // namespace vexdesk
