/*
 * Splits a line of HTML into coloured stretches in one scan from left to right. Three flags steer
 * the scan: inside a comment, inside a tag, inside a quoted value. Each Add marks the column where
 * a colour begins, and it holds until the next Add. Only the comment flag travels to the next
 * line, as the returned state, so lines must be coloured in order, each with the state the one
 * before it gave. HtmlColourOfIndex then turns the stored indexes into RGB values.
 */
#include "scribant/core/HtmlColouring.h"

#include <string>
#include <unordered_set>

namespace scribant {

namespace {

// The hyphen belongs to a word so that "http-equiv" is looked up whole, and the digits so that
// "h1" is.
bool IsWordCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'-';
}

using NameSet = std::unordered_set<std::string>;

// Names are written in lower case here because Contains lowers the word before the lookup; an
// entry with a capital would never match.
struct KnownNames {
    NameSet tags{"sub",   "sup",   "doctype", "html",     "head",  "body",   "title", "style", "meta",
                 "table", "tr",    "td",      "ul",       "ol",    "li",     "p",     "b",     "i",
                 "strong", "em",   "address", "h1",       "h2",    "h3",     "h4",    "h5",    "h6",
                 "a",     "hr",    "br",      "form",     "input", "textarea", "span", "link", "script",
                 "img",   "pre",   "div",     "font",     "var",   "blockquote", "dl", "dd",   "dt"};
    NameSet attributes{"text",   "vlink",  "alink",       "height",          "face",       "alt",
                       "target", "language", "bordercolor", "bordercolordark", "public",   "bgcolor",
                       "http-equiv", "content", "border",   "align",           "valign",     "href",
                       "src",    "rel",    "method",      "action",          "size",       "value",
                       "name",   "class",  "cellspacing", "cellpadding",     "width",      "colspan",
                       "rowspan", "type",  "cols",        "rows"};
    NameSet entities{"nbsp", "lt", "gt", "amp"};
};

const KnownNames& Names()
{
    // Built at the first call and shared by later ones, so the sets are not filled again for each
    // line.
    static const KnownNames names;
    return names;
}

// Word characters are ASCII, so the lower-case key is exact.
bool Contains(const NameSet& set, std::u16string_view word)
{
    std::string key(word.size(), '\0');
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = static_cast<char>(word[i]);
        key[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return set.contains(key);
}

}  // namespace

std::uint32_t ColourHtmlLine(std::u16string_view line, editkit::CColourBlocks* blocks, std::uint32_t state)
{
    // A blank line inside a comment hands the comment on unchanged.
    if (line.empty())
        return state;
    // With no list from the caller the blocks go into a scratch one, which spares the scan a null
    // test at each Add.
    editkit::CColourBlocks ignored;
    editkit::CColourBlocks& out = blocks ? *blocks : ignored;
    const KnownNames& names = Names();
    const std::size_t n = line.size();
    bool comment = state != 0;
    bool tag = false;
    bool quotes = false;
    bool afterEquals = false;
    if (comment)
        out.Add(0, htmlcolour::Comment);
    const auto wordEnd = [&](std::size_t from) {
        while (from < n && IsWordCharacter(line[from]))
            ++from;
        return from;
    };
    std::size_t i = 0;
    while (i < n) {
        const char16_t c = line[i];
        const int position = static_cast<int>(i);
        if (comment) {
            // Near the end of the line substr yields fewer characters and simply fails to match,
            // so no length test is needed.
            if (line.substr(i, 3) == u"-->") {
                out.Add(position + 3, htmlcolour::Normal);
                comment = false;
                i += 3;
            } else {
                ++i;
            }
            continue;
        }
        if (!tag) {
            // Tested before the plain '<', which would otherwise open a tag. Stepping over all
            // four characters keeps the opener's own dashes from closing the comment in "<!-->".
            if (line.substr(i, 4) == u"<!--") {
                out.Add(position, htmlcolour::Comment);
                comment = true;
                i += 4;
            } else if (c == u'&') {
                const std::size_t end = wordEnd(i + 1);
                // For "&lt;" at column 4 the word ends at 7, where the semicolon stands: Attribute
                // begins at 4 and Normal again at 8. The end < n test comes first because the word
                // may run to the end of the line.
                if (end < n && line[end] == u';' && Contains(names.entities, line.substr(i + 1, end - i - 1))) {
                    out.Add(position, htmlcolour::Attribute);
                    out.Add(static_cast<int>(end + 1), htmlcolour::Normal);
                    i = end + 1;
                } else {
                    // Continues at the character that ended the word, so the '<' in "&<b>" still
                    // opens a tag.
                    i = end;
                }
            } else if (c == u'<') {
                out.Add(position, htmlcolour::Tag);
                tag = true;
                ++i;
            } else {
                ++i;
            }
            continue;
        }
        // Within quotes only the closing quote matters: a '>' there does not end the tag, and
        // words are not looked up.
        if (quotes) {
            if (c == u'"') {
                quotes = false;
                afterEquals = false;
            } else if (c == u'=') {
                afterEquals = true;
            }
            ++i;
            continue;
        }
        if (c == u'>') {
            out.Add(position + 1, htmlcolour::Normal);
            tag = false;
            ++i;
        } else if (IsWordCharacter(c)) {
            const std::size_t end = wordEnd(i);
            // An unquoted value keeps the Tag colour. In "<td width=5>" the blocks are Tag at 0,
            // TagName at 1, Tag at 3, Attribute at 4, Tag at 9 and Normal at 12; the 5 adds none.
            if (afterEquals) {
                afterEquals = false;
            } else {
                const std::u16string_view word = line.substr(i, end - i);
                const int colour = Contains(names.tags, word)         ? htmlcolour::TagName
                                   : Contains(names.attributes, word) ? htmlcolour::Attribute
                                                                      : htmlcolour::Unknown;
                out.Add(position, colour);
                out.Add(static_cast<int>(end), htmlcolour::Tag);
            }
            i = end;
        } else {
            if (c == u'=') {
                afterEquals = true;
            } else if (c == u'"') {
                quotes = true;
                afterEquals = false;
            }
            ++i;
        }
    }
    return comment ? 1 : 0;
}

std::uint32_t HtmlColourOfIndex(int index, std::uint32_t windowColour, std::uint32_t textColour)
{
    // Normal has no case of its own and gets the text colour through the default.
    switch (index) {
    case 0:
        return windowColour;
    case htmlcolour::Comment:
        return 0x008000;
    case htmlcolour::TagName:
        return 0x800080;
    case htmlcolour::Tag:
        return 0x0000FF;
    case htmlcolour::Attribute:
        return 0xFF0000;
    case htmlcolour::Unknown:
        return 0xFF00FF;
    default:
        return textColour;
    }
}

}  // namespace scribant
