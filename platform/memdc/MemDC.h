#pragma once

#include <QPainter>
#include <QPixmap>
#include <QRect>

#include <memory>

namespace platform {

// Created over the painter of one paint pass: the caller draws through
// Painter() in the target's coordinates and the picture reaches the target in
// one copy when the object goes. Printing targets are drawn on directly, so
// printed output is the same with or without it.
class CMemDC {
public:
    explicit CMemDC(QPainter* target);
    ~CMemDC();
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    QPainter* Painter() { return m_memory ? m_painter.get() : m_target; }
    bool IsMemory() const { return m_memory; }
    // The target's clip box at construction, in its logical coordinates.
    QRect CoveredRect() const { return m_rect; }
    QSize BitmapSize() const { return m_bitmap.size(); }

    // Printers and PDF writers.
    static bool IsPrintingTarget(QPainter* painter);

private:
    QPainter* m_target;
    QRect m_rect;
    bool m_memory;
    QPixmap m_bitmap;
    std::unique_ptr<QPainter> m_painter;
};

}  // namespace platform
