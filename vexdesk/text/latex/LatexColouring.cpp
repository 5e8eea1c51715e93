/*
 * Scans a line once with a small state machine and records the positions where the colour changes.
 * Ordinary text leads to a command at a backslash, and a command name may open a brace argument,
 * whose depth is the only thing that survives the end of the line. The caller feeds the returned
 * state into the next line, so a change in one line can recolour those after it.
 */
#include "vexdesk/text/latex/LatexColouring.h"

namespace vexdesk {

namespace {

bool IsAsciiAlnum(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

enum class Mode { Outside, OneCharacter, Named, Braces };

}  // namespace

std::uint32_t ColourLatexLine(std::u16string_view line, editkit::CColourBlocks* blocks, std::uint32_t state)
{
    if (line.empty())
        return state;
    editkit::CColourBlocks ignored;
    editkit::CColourBlocks& out = blocks ? *blocks : ignored;
    const std::size_t n = line.size();
    Mode mode = Mode::Outside;
    std::uint32_t depth = 0;
    bool escape = false;
    // A line that begins inside an argument has the command colour from column 0. With state 2,
    // "a}b} c" drops to depth 1 at column 1 and to 0 at column 3, so the normal colour starts at
    // column 4.
    if (state != 0) {
        mode = Mode::Braces;
        depth = state;
        out.Add(0, latexcolour::Command);
    }
    // After a backslash: a letter or digit starts a named command, anything
    // else is the name of a one-character command.
    const auto startCommand = [&](std::size_t at) {
        mode = at + 1 < n && IsAsciiAlnum(line[at + 1]) ? Mode::Named : Mode::OneCharacter;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = line[i];
        const int position = static_cast<int>(i);
        switch (mode) {
        case Mode::Outside:
            if (c == u'\\') {
                out.Add(position, latexcolour::Command);
                startCommand(i);
            } else if (c == u'%') {
                out.Add(position, latexcolour::Comment);
                return 0;
            }
            break;
        case Mode::OneCharacter:
            // The character after the backslash is consumed without a test, so the percent sign of
            // "\%" starts no comment.
            out.Add(position + 1, latexcolour::Normal);
            mode = Mode::Outside;
            break;
        case Mode::Named:
            if (IsAsciiAlnum(c) || c == u'*')
                break;
            if (c == u'{') {
                mode = Mode::Braces;
                depth = 1;
                escape = false;
            } else if (c == u'\\') {
                startCommand(i);
            } else {
                out.Add(position, latexcolour::Normal);
                mode = Mode::Outside;
            }
            break;
        case Mode::Braces:
            if (c == u'\\') {
                // Toggling makes a pair of backslashes cancel out: the brace in "\{" is not
                // counted, the one in "\\{" is.
                escape = !escape;
                break;
            }
            if (!escape && c == u'{') {
                ++depth;
            } else if (!escape && c == u'}') {
                if (--depth == 0) {
                    out.Add(position + 1, latexcolour::Normal);
                    mode = Mode::Outside;
                }
            }
            escape = false;
            break;
        }
    }
    return mode == Mode::Braces ? depth : 0;
}

std::uint32_t LatexColourOfIndex(int index, std::uint32_t windowColour, std::uint32_t textColour)
{
    switch (index) {
    case 0:
        return windowColour;
    case latexcolour::Command:
        return 0x0000FF;
    case latexcolour::Comment:
        return 0x008000;
    default:
        return textColour;
    }
}

}  // namespace vexdesk
