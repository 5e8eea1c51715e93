#include "utils/WrapText.h"

#include <algorithm>
#include <cstddef>

namespace utils {

namespace {

constexpr int kBlank = 0;
constexpr int kWord = 1;
constexpr int kOther = 2;

}  // namespace

int WrapCharClass(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (b == '\t' || b == '\n' || b == '\r' || b == ' ')
        return kBlank;
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' || b == '.'
        || b == '-' || b >= 0x80)
        return kWord;
    return kOther;
}

std::string LineBreakWithIndent(int indent)
{
    return "\r\n" + std::string(static_cast<std::size_t>(std::max(indent, 0)), ' ');
}

namespace {

// The text being wrapped: the finished part (out), then a short pending
// text (the indentation of the last break), then the input from pos on.
// Breaks only ever change the text at or after the current line's start,
// so each break appends the lines before it to out instead of copying the
// rest of the text, and wrapping stays linear in the text's length.
class CWrapBuffer {
public:
    explicit CWrapBuffer(const std::string& input) : m_input(input) {}

    std::ptrdiff_t Size() const
    {
        return static_cast<std::ptrdiff_t>(m_out.size() + m_pending.size() + m_input.size() - m_pos);
    }
    char At(std::ptrdiff_t i) const
    {
        const std::size_t offset = static_cast<std::size_t>(i) - m_out.size();
        return offset < m_pending.size() ? m_pending[offset] : m_input[m_pos + offset - m_pending.size()];
    }
    // text[0 .. keepEnd) + separator + text[resumeAt ..]; keepEnd is never
    // before the finished part's end.
    void Splice(std::ptrdiff_t keepEnd, const std::string& separator, std::ptrdiff_t resumeAt)
    {
        const std::size_t keep = static_cast<std::size_t>(keepEnd) - m_out.size();
        const std::size_t resume = static_cast<std::size_t>(resumeAt) - m_out.size();
        const std::size_t fromPending = std::min(keep, m_pending.size());
        m_out.append(m_pending, 0, fromPending);
        m_out.append(m_input, m_pos, keep - fromPending);
        if (resume < m_pending.size()) {
            m_pending = separator + m_pending.substr(resume);
        } else {
            m_pos += resume - m_pending.size();
            m_pending = separator;
        }
    }
    std::string Finish()
    {
        m_out += m_pending;
        m_out.append(m_input, m_pos, std::string::npos);
        return std::move(m_out);
    }

private:
    const std::string& m_input;
    std::string m_out;
    std::string m_pending;
    std::size_t m_pos = 0;
};

}  // namespace

std::string WrapText(const std::string& input, int width, int indent, int firstLineUsed, bool breakAtComma,
                     WrapClassFunction classOf)
{
    if (width < 1 || input.size() <= static_cast<std::size_t>(width))
        return input;
    if (!classOf)
        classOf = WrapCharClass;
    // A continuation line must have room after its indentation and the first
    // line room for one character, or the loop would never shorten the rest.
    const std::ptrdiff_t w = width;
    const std::ptrdiff_t ind = std::clamp(indent, 0, width - 1);
    const std::ptrdiff_t firstUsed = std::clamp(firstLineUsed, 0, width - 1);
    const std::string lineBreak = LineBreakWithIndent(static_cast<int>(ind));

    CWrapBuffer text(input);
    auto size = [&text] { return text.Size(); };
    auto at = [&text](std::ptrdiff_t i) { return text.At(i); };
    auto cls = [&](std::ptrdiff_t i) { return classOf(text.At(i)); };
    auto splice = [&text](std::ptrdiff_t keepEnd, const std::string& separator, std::ptrdiff_t resumeAt) {
        text.Splice(keepEnd, separator, resumeAt);
    };

    std::ptrdiff_t start = 0;
    bool firstLine = true;
    while (size() - start > w) {
        const std::ptrdiff_t used = firstLine ? firstUsed : 0;
        firstLine = false;
        const std::ptrdiff_t last = start + w - 1 - used;

        // An existing line end within the line ends it.
        std::ptrdiff_t lineEnd = -1;
        for (std::ptrdiff_t i = start; i < last; ++i) {
            if (at(i) == '\r' || at(i) == '\n') {
                lineEnd = i;
                break;
            }
        }
        if (lineEnd >= 0) {
            const char c = at(lineEnd);
            const bool pair = lineEnd + 1 < size() && (at(lineEnd + 1) == '\r' || at(lineEnd + 1) == '\n')
                && at(lineEnd + 1) != c;
            start = lineEnd + (pair ? 2 : 1);
            continue;
        }

        const int type = cls(last);
        if (type == kBlank) {
            std::ptrdiff_t j = last;
            while (j > start && cls(j) == kBlank)
                --j;
            std::ptrdiff_t k = last;
            while (k < size() && cls(k) == kBlank)
                ++k;
            splice(j + 1, k < size() ? lineBreak : std::string(), k);
            start = j + 3;
            continue;
        }

        // Break inside a run of non-blank characters.
        const std::ptrdiff_t limit = start + ind;
        std::ptrdiff_t p = -1;
        if (breakAtComma) {
            for (std::ptrdiff_t q = last; q > limit; --q) {
                if (at(q) == ',') {
                    p = q;
                    break;
                }
            }
        }
        if (p < 0) {
            p = last;
            while (p > limit && cls(p) == type)
                --p;
            if (type == kOther)
                while (p > limit && cls(p) == kWord)
                    --p;
        }
        if (p > limit) {
            std::ptrdiff_t i = p;
            if (cls(p) == kBlank)
                while (i > start && cls(i) == kBlank)
                    --i;
            splice(i + 1, lineBreak, p + 1);
            start = i + 3;
            continue;
        }

        // The run alone is longer than a line: it stays whole.
        std::ptrdiff_t end = start + w;
        while (end < size() && cls(end) == type)
            ++end;
        if (type == kWord)
            while (end < size() && cls(end) == kOther)
                ++end;
        std::ptrdiff_t k = end;
        while (k < size() && cls(k) == kBlank)
            ++k;
        splice(end, k < size() ? lineBreak : std::string(), k);
        start = end + 2;
    }
    return text.Finish();
}


}  // namespace utils
