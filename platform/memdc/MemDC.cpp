/*
 * Buffers one paint pass in a transparent pixmap and copies it to the target painter on
 * destruction; printers and PDF output bypass the pixmap. The target must therefore outlive the
 * object and still be active then.
 */
#include "platform/memdc/MemDC.h"

#include <QPaintDevice>
#include <QPaintEngine>

namespace platform {

bool CMemDC::IsPrintingTarget(QPainter* painter)
{
    const QPaintDevice* device = painter->device();
    if (device && device->devType() == QInternal::Printer)
        return true;
    const QPaintEngine* engine = painter->paintEngine();
    return engine && engine->type() == QPaintEngine::Pdf;
}

CMemDC::CMemDC(QPainter* target)
    : m_target(target)
    , m_memory(!IsPrintingTarget(target))
{
    QPaintDevice* device = target->device();
    m_rect = target->hasClipping() ? target->clipBoundingRect().toAlignedRect()
                                   : QRect(0, 0, device->width(), device->height());
    if (!m_memory)
        return;
    const qreal ratio = device->devicePixelRatioF();
    // The size is in device pixels: 100 by 50 at ratio 2 needs 200 by 100.
    m_bitmap = QPixmap(m_rect.size() * ratio);
    m_bitmap.setDevicePixelRatio(ratio);
    m_bitmap.fill(Qt::transparent);
    m_painter = std::make_unique<QPainter>(&m_bitmap);
    // The caller draws in the target's coordinates.
    m_painter->translate(-m_rect.topLeft());
    m_painter->setFont(target->font());
    m_painter->setPen(target->pen());
    m_painter->setBrush(target->brush());
    m_painter->setRenderHints(target->renderHints());
}

CMemDC::~CMemDC()
{
    if (!m_memory)
        return;
    // Painting has to end before the pixmap is drawn.
    m_painter->end();
    m_painter.reset();
    m_target->save();
    // Source mode replaces target pixels, so untouched areas arrive transparent rather than
    // blended.
    m_target->setCompositionMode(QPainter::CompositionMode_Source);
    m_target->drawPixmap(m_rect.topLeft(), m_bitmap);
    m_target->restore();
}

}  // namespace platform
