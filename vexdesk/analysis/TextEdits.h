#pragma once

#include <string>
#include <string_view>
#include <vector>

// Edits recorded against an unchanging original text and applied in one pass,
// so that rewriting an analysis costs the length of the text once, however
// many commands it touches. Positions are those of the original text. Two
// marks decide where commands without a place of their own go: a mark with
// flag 1 moves past each text inserted at it, one with flag 0 stays in front,
// so texts inserted at a flag-0 mark come out in the reverse order.

namespace vexdesk {

class CTextEdits {
public:
    explicit CTextEdits(std::string_view original);

    std::string_view Original() const { return m_original; }

    // False for a position or range outside the original text; nothing is
    // recorded then.
    bool Insert(int position, std::string_view text);
    bool Replace(int from, int to, std::string_view text);
    bool Erase(int from, int to) { return Replace(from, to, {}); }

    void SetMark(int index, int position, int flags);
    int GetMark(int index) const { return m_marks[index].position; }
    bool InsertAtMark(int index, std::string_view text);

    // The text with every edit applied; false when memory runs out or two
    // removals overlap.
    bool Build(std::string& out) const;
    std::size_t EditCount() const { return m_edits.size(); }

private:
    // Texts inserted at one position form a sequence: each goes in front of
    // it (after == -1) or right behind an earlier one; a replacement follows
    // them all.
    struct Edit {
        int position;
        int removed;
        int after;
        std::string text;
    };
    struct Mark {
        int position = 0;
        int flags = 0;
        int after = -1;  // the last text a flag-1 mark moved past
    };
    bool Record(int position, int removed, int after, std::string_view text);

    std::string_view m_original;
    std::vector<Edit> m_edits;
    Mark m_marks[2];
};

}  // namespace vexdesk
