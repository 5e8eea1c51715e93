/*
 * Lays out lines of text on first request and keeps the largest width seen as the width of the
 * document. An edit inside one line drops its layout, and the next blockBoundingRect for it runs
 * LayOut. LayOut measures the line, updates its line count and m_widest, and queues one size
 * signal if either total changed.
 */
#include "platform/editkit/LineLayout.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace editkit {

CLineLayout::CLineLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

void CLineLayout::documentChanged(int from, int removed, int added)
{
    QTextDocument* text = document();
    // A changed line that keeps its lines would be laid out again by the
    // base at once, through the pass that may touch every line; without
    // them it waits for the next view that asks for it.
    QTextBlock changed = text->findBlock(from);
    if (changed.isValid() && changed == text->findBlock(std::max(0, from + std::max(added, removed) - 1)))
        changed.clearLayout();
    // Reset before the base call, so that a width measured in the course of it is not lost.
    if (text->blockCount() == 1)
        m_widest = 0;
    QPlainTextDocumentLayout::documentChanged(from, removed, added);
}

QRectF CLineLayout::blockBoundingRect(const QTextBlock& block) const
{
    if (!block.isValid())
        return {};
    const QTextLayout* layout = block.layout();
    // This comes before the visibility test because LayOut also sets the line count of a hidden
    // block to 0.
    if (layout->lineCount() == 0)
        LayOut(block);
    if (!block.isVisible())
        return {};
    QRectF bounds(QPointF(0, 0), layout->boundingRect().bottomRight());
    if (layout->lineCount() == 1)
        bounds.setWidth(std::max(bounds.width(), layout->lineAt(0).naturalTextWidth()));
    const qreal margin = document()->documentMargin();
    bounds.adjust(0, 0, margin, block.next().isValid() ? 0 : margin);
    return bounds;
}

// The height is a number of lines, not pixels, as in the base class.
QSizeF CLineLayout::documentSize() const { return QSizeF(m_widest, document()->lineCount()); }

void CLineLayout::LayOut(const QTextBlock& block) const
{
    QTextDocument* text = document();
    const qreal margin = text->documentMargin();
    const QTextOption option = text->defaultTextOption();
    QTextLayout* layout = block.layout();
    layout->setTextOption(option);
    // The kit's views do not wrap: a line is as wide as its text.
    qreal available = qreal(INT_MAX) - 2 * margin;
    if (option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        available -= QFontMetricsF(block.charFormat().font()).horizontalAdvance(QChar(0x21B5));
    qreal height = 0;
    qreal widest = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(available);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        // Only the whole part of a negative leading is taken off: -1.5 moves the next line up by
        // 1.
        if (line.leading() < 0)
            height += std::ceil(line.leading());
        widest = std::max(widest, line.naturalTextWidth() + 2 * margin);
    }
    layout->endLayout();
    const int lineCount = text->lineCount();
    // The copy refers to the same block of the document, so the total read on the next line
    // already includes the change.
    QTextBlock(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
    bool sizeChanged = text->lineCount() != lineCount;
    if (widest > m_widest) {
        m_widest = widest;
        sizeChanged = true;
    }
    if (sizeChanged)
        SizeChangedLater();
}

void CLineLayout::SizeChangedLater() const
{
    if (m_sizeChangePending)
        return;
    m_sizeChangePending = true;
    auto* self = const_cast<CLineLayout*>(this);
    // The layout is the context object, so the queued call is dropped if the layout is destroyed
    // first.
    QMetaObject::invokeMethod(
        self,
        [self] {
            // Cleared before the signal, so that a slot which lays out a wider line can queue
            // another one.
            self->m_sizeChangePending = false;
            emit self->documentSizeChanged(self->documentSize());
        },
        Qt::QueuedConnection);
}

}  // namespace editkit
