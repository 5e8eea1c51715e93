#pragma once

#include <QMetaObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace editkit {
class CCrystalTextBuffer;
}

namespace vexdesk {

// The parser's text of a buffer (its lines in UTF-8 joined by CR LF, as
// GetText gives it) kept in pieces of whole lines that never change once
// made: an edit makes new pieces of the lines it touched, at the cost of
// those lines, so that the text a parse on another thread reads is a copy
// of the list of pieces, whatever the text's size. Window thread only,
// except Cut and Join, which work on their arguments alone.
class CParserTextPieces {
public:
    struct Piece {
        std::string bytes;               // whole lines, each with its CR LF
        std::vector<std::uint32_t> ends;  // each line's end in bytes, CR LF included
    };
    using Pieces = std::vector<std::shared_ptr<const Piece>>;

    explicit CParserTextPieces(editkit::CCrystalTextBuffer& buffer);
    ~CParserTextPieces();
    CParserTextPieces(const CParserTextPieces&) = delete;
    CParserTextPieces& operator=(const CParserTextPieces&) = delete;

    // Every change of the buffer's text counts, kept in pieces or not; a
    // text read in counts too, and drops the pieces.
    std::uint64_t GetChanges() const { return m_changes; }
    bool IsKept() const { return !m_pieces.empty(); }
    // The text now; empty when none is kept, or when what is kept has gone
    // out of step with the buffer's lines (then it is dropped).
    Pieces Take();
    // The pieces cut from the buffer's text when its change count was the
    // given one; kept from now on when nothing has changed since.
    void Adopt(Pieces pieces, std::uint64_t changes);

    // The raw text (GetRawText) and its parser's text cut into pieces;
    // empty when the two disagree.
    static Pieces Cut(const QString& raw, const std::string& text);
    static std::string Join(const Pieces& pieces);

private:
    void OnLinesReplaced(int first, int oldCount, int newCount);
    void OnTextReplaced();
    // Lines [line, line + count) become the given ones.
    void ReplaceLines(int line, int count, const std::vector<std::string>& lines);

    editkit::CCrystalTextBuffer& m_buffer;
    QMetaObject::Connection m_linesReplaced;
    QMetaObject::Connection m_textReplaced;
    Pieces m_pieces;
    int m_lines = 0;
    std::int64_t m_bytes = 0;
    std::uint64_t m_changes = 0;
};

}  // namespace vexdesk
