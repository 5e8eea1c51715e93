/*
 * Keeps a UTF-8 copy of a text buffer in immutable pieces and patches it as the buffer changes.
 * Cut builds pieces from a whole text and Adopt takes them in if the change count still matches;
 * from then on the buffer's signals lead through OnLinesReplaced to ReplaceLines, which rebuilds
 * the touched pieces. Take hands out a copy of the list, whose shared pointers keep replaced
 * pieces alive for a reader, and Join makes one string of such a list. Line and byte totals are
 * carried along so that Take can compare them with the buffer.
 */
#include "vexdesk/text/ParserTextPieces.h"

#include "platform/editkit/CrystalTextBuffer.h"
#include "platform/editkit/Utf8Columns.h"

namespace vexdesk {

namespace {

using Piece = CParserTextPieces::Piece;

// A piece is cut at the first line end past this; an edited one smaller
// than the least takes in the piece after it, so that pieces stay few.
constexpr std::size_t PieceBytes = 64 << 10;
constexpr std::size_t LeastPieceBytes = 16 << 10;

int LineCount(const Piece& piece) { return static_cast<int>(piece.ends.size()); }

std::uint32_t LineStart(const Piece& piece, int line) { return line == 0 ? 0 : piece.ends[line - 1]; }

// Appends lines [from, to) of a piece.
void AppendLines(Piece& to, const Piece& from, int first, int last)
{
    if (first >= last)
        return;
    const std::uint32_t start = LineStart(from, first);
    const auto base = static_cast<std::uint32_t>(to.bytes.size());
    to.bytes.append(from.bytes, start, from.ends[last - 1] - start);
    // Ends move from the source's offsets to the target's: with ends 4, 7 and 12, lines [1, 3) put
    // behind 10 bytes end at 10 + 7 - 4 = 13 and 10 + 12 - 4 = 18.
    for (int line = first; line < last; ++line)
        to.ends.push_back(base + from.ends[line] - start);
}

void AppendLine(Piece& to, const std::string& line)
{
    to.bytes += line;
    to.bytes += "\r\n";
    to.ends.push_back(static_cast<std::uint32_t>(to.bytes.size()));
}

// The lines of one made piece as pieces of about PieceBytes each.
CParserTextPieces::Pieces Split(const Piece& whole)
{
    CParserTextPieces::Pieces pieces;
    int first = 0;
    while (first < LineCount(whole)) {
        int last = first + 1;
        // The lines taken so far are measured, so a piece has at least one line and ends with the
        // line that fills it: lines of 40000, 40000 and 10 bytes give pieces of 80000 and 10.
        while (last < LineCount(whole) && whole.ends[last - 1] - LineStart(whole, first) < PieceBytes)
            ++last;
        auto piece = std::make_shared<Piece>();
        AppendLines(*piece, whole, first, last);
        pieces.push_back(std::move(piece));
        first = last;
    }
    return pieces;
}

std::int64_t ByteCount(CParserTextPieces::Pieces::const_iterator from, CParserTextPieces::Pieces::const_iterator to)
{
    std::int64_t bytes = 0;
    for (; from != to; ++from)
        bytes += static_cast<std::int64_t>((*from)->bytes.size());
    return bytes;
}

}  // namespace

CParserTextPieces::CParserTextPieces(editkit::CCrystalTextBuffer& buffer) : m_buffer(buffer)
{
    // The buffer is the context object, so the connections end with the buffer but not with this
    // object; the lambdas hold this, which is why the destructor has to cut them.
    m_linesReplaced = QObject::connect(&buffer, &editkit::CCrystalTextBuffer::LinesReplaced, &buffer,
                                       [this](int first, int oldCount, int newCount) {
                                           OnLinesReplaced(first, oldCount, newCount);
                                       });
    m_textReplaced = QObject::connect(&buffer, &editkit::CCrystalTextBuffer::TextReplaced, &buffer,
                                      [this] { OnTextReplaced(); });
}

CParserTextPieces::~CParserTextPieces()
{
    QObject::disconnect(m_linesReplaced);
    QObject::disconnect(m_textReplaced);
}

CParserTextPieces::Pieces CParserTextPieces::Take()
{
    // Even an empty text has one piece, a lone CR LF, so an empty list means that nothing is kept.
    if (m_pieces.empty())
        return {};
    // Each line's CR LF is kept, the last one's too.
    if (m_lines != m_buffer.GetLineCount() || m_bytes != m_buffer.GetByteIndex().TextLength() + 2) {
        m_pieces.clear();
        return {};
    }
    return m_pieces;
}

void CParserTextPieces::Adopt(Pieces pieces, std::uint64_t changes)
{
    // Pieces cut from a text that was edited meanwhile are ignored, and those already held stay.
    if (changes != m_changes || pieces.empty())
        return;
    m_pieces = std::move(pieces);
    m_lines = 0;
    for (const std::shared_ptr<const Piece>& piece : m_pieces)
        m_lines += LineCount(*piece);
    m_bytes = ByteCount(m_pieces.begin(), m_pieces.end());
}

// Adds up each raw line's UTF-8 length plus 2 and copies the bytes from text at those offsets. Raw
// lines "ab" and "c" get the ends 4 and 7; 7 is the 5 bytes of the joined text plus the CR LF
// given to the last line.
CParserTextPieces::Pieces CParserTextPieces::Cut(const QString& raw, const std::string& text)
{
    Pieces pieces;
    auto piece = std::make_shared<Piece>();
    std::size_t start = 0;
    std::uint32_t end = 0;
    const QStringView whole(raw);
    for (qsizetype from = 0;;) {
        const qsizetype separator = whole.indexOf(QChar::ParagraphSeparator, from);
        const qsizetype to = separator < 0 ? whole.size() : separator;
        const QStringView line = whole.sliced(from, to - from);
        end += static_cast<std::uint32_t>(editkit::Utf8LengthOfUtf16(
                   std::u16string_view(reinterpret_cast<const char16_t*>(line.utf16()),
                                       static_cast<std::size_t>(line.size())))) +
               2;
        piece->ends.push_back(end);
        const bool last = separator < 0;
        // This keeps start within the text: end is at least 2, so the copy below begins no later
        // than the text's end and its subtraction cannot wrap.
        if (start + end > text.size() + 2)
            return {};
        if (end >= PieceBytes || last) {
            piece->bytes.assign(text, start, std::min<std::size_t>(end, text.size() - start));
            if (last)
                piece->bytes += "\r\n";
            if (piece->bytes.size() != end)
                return {};
            start += end;
            end = 0;
            pieces.push_back(std::exchange(piece, std::make_shared<Piece>()));
        }
        if (last)
            break;
        from = to + 1;
    }
    if (start != text.size() + 2)
        return {};
    return pieces;
}

std::string CParserTextPieces::Join(const Pieces& pieces)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(ByteCount(pieces.begin(), pieces.end())));
    for (const std::shared_ptr<const Piece>& piece : pieces)
        text += piece->bytes;
    // The last line has no line end of its own.
    if (text.size() >= 2)
        text.resize(text.size() - 2);
    return text;
}

void CParserTextPieces::OnLinesReplaced(int first, int oldCount, int newCount)
{
    ++m_changes;
    if (m_pieces.empty())
        return;
    if (first < 0 || oldCount < 0 || newCount < 1 || first + oldCount > m_lines) {
        m_pieces.clear();
        return;
    }
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(newCount));
    // The lines are read at their new positions, so the buffer must already hold the new text when
    // it signals.
    for (int line = first; line < first + newCount; ++line)
        lines.push_back(m_buffer.GetParserLine(line));
    ReplaceLines(first, oldCount, lines);
}

void CParserTextPieces::OnTextReplaced()
{
    // A parse beside of the text before must not hand its pieces in; the
    // next one cuts them from the text read.
    ++m_changes;
    m_pieces.clear();
}

void CParserTextPieces::ReplaceLines(int line, int count, const std::vector<std::string>& lines)
{
    // The piece holding the first line (the last piece for a line past the
    // end) and the one holding the last line replaced.
    std::size_t first = 0;
    int firstBase = 0;
    while (first + 1 < m_pieces.size() && firstBase + LineCount(*m_pieces[first]) <= line)
        firstBase += LineCount(*m_pieces[first++]);
    std::size_t last = first;
    int lastBase = firstBase;
    while (last + 1 < m_pieces.size() && lastBase + LineCount(*m_pieces[last]) < line + count)
        lastBase += LineCount(*m_pieces[last++]);

    Piece made;
    AppendLines(made, *m_pieces[first], 0, line - firstBase);
    for (const std::string& text : lines)
        AppendLine(made, text);
    const Piece& tail = *m_pieces[last];
    AppendLines(made, tail, std::min(line + count - lastBase, LineCount(tail)), LineCount(tail));
    while (made.bytes.size() < LeastPieceBytes && last + 1 < m_pieces.size()) {
        const Piece& next = *m_pieces[++last];
        AppendLines(made, next, 0, LineCount(next));
    }

    const auto from = m_pieces.begin() + static_cast<std::ptrdiff_t>(first);
    const auto to = m_pieces.begin() + static_cast<std::ptrdiff_t>(last) + 1;
    // The byte total is taken before the erase, which invalidates both iterators.
    m_bytes += static_cast<std::int64_t>(made.bytes.size()) - ByteCount(from, to);
    m_lines += static_cast<int>(lines.size()) - count;
    Pieces split = Split(made);
    const auto at = m_pieces.erase(from, to);
    m_pieces.insert(at, std::make_move_iterator(split.begin()), std::make_move_iterator(split.end()));
}

}  // namespace vexdesk
