#pragma once

#include <QPlainTextDocumentLayout>

namespace editkit {

// The plain-text layout of the kit's documents (never wrapped), laying out
// only the lines a view asks for. The base class lays every line out again, and gives each
// line a layout object of a few hundred bytes that lives as long as the
// line, whenever the line that was the widest is laid out narrower (a
// recolour or an edit of it, the first line after a width change): on a
// text of a million lines that is hundreds of megabytes. Here the width of
// the text is the widest line laid out so far; it only narrows when the
// text starts again from one line.
class CLineLayout : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    explicit CLineLayout(QTextDocument* document);

    QRectF blockBoundingRect(const QTextBlock& block) const override;
    QSizeF documentSize() const override;

protected:
    void documentChanged(int from, int removed, int added) override;

private:
    void LayOut(const QTextBlock& block) const;
    // Told after the event, not from inside a view's own scroll bar pass
    // that asked for the line.
    void SizeChangedLater() const;

    mutable qreal m_widest = 0;
    mutable bool m_sizeChangePending = false;
};

}  // namespace editkit
