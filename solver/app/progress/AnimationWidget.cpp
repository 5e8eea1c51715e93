/*
 * Paints the strip's frames in a child widget. The constructor draws the strip once and keeps it
 * as an image; after that a timer advances the frame index and asks for a repaint, which copies
 * one rectangle of the image.
 */
#include "solver/app/progress/AnimationWidget.h"

#include <QPainter>
#include <QTimer>

namespace qor_solver {

namespace {

QImage ToImage(const PixelStrip& strip)
{
    QImage image(strip.width, strip.height, QImage::Format_ARGB32);
    // The stride in pixels, as each element of the vector holds four bytes.
    const int perRow = strip.bytesPerRow / 4;
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x)
            image.setPixel(x, y, strip.pixels[static_cast<std::size_t>(y) * perRow + x]);
    return image;
}

QImage TransparentStrip()
{
    PixelStrip strip = DrawProgressStrip();
    MakeTransparent(strip);
    return ToImage(strip);
}

}  // namespace

// The image must be initialised before the strip, which takes its width; the members are declared
// in that order.
CAnimator::CAnimator(int frameWidth, int frameHeight, int frameCount, QWidget* placeholder)
    : QWidget(placeholder),
      m_image(TransparentStrip()),
      m_strip(frameWidth, frameHeight, frameCount, m_image.width()),
      m_timer(new QTimer(this))
{
    const AnimationRect place = m_strip.PlaceAt(0, 0);
    setGeometry(place.x, place.y, place.width, place.height);
    connect(m_timer, &QTimer::timeout, this, &CAnimator::NextFrame);
    m_timer->start(CAnimationStrip::FramePeriodMs);
}

void CAnimator::NextFrame()
{
    m_strip.Advance();
    update();
}

void CAnimator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Filled first, so that the frame's transparent pixels show this colour.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const AnimationRect frame = m_strip.FrameRect(m_strip.GetCurrentFrame());
    painter.drawImage(QPoint(0, 0), m_image, QRect(frame.x, frame.y, frame.width, frame.height));
}

}  // namespace qor_solver
