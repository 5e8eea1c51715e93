#pragma once

#include <QImage>
#include <QWidget>

#include "solver/app/progress/AnimationStrip.h"

class QTimer;

namespace qor_solver {

// The progress window's animation: one frame of the strip at a time, over
// the window's background, the next one every 100 ms. Qt draws widgets off
// screen first, so a frame never flickers.
class CAnimator : public QWidget {
    Q_OBJECT
public:
    // Sits in the placeholder, at its top-left corner, one frame in size; it
    // follows the placeholder wherever the layout moves it.
    CAnimator(int frameWidth, int frameHeight, int frameCount, QWidget* placeholder);

    const CAnimationStrip& GetStrip() const { return m_strip; }
    const QTimer* GetTimer() const { return m_timer; }

public slots:
    // What the timer does: the next frame, repainted.
    void NextFrame();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    CAnimationStrip m_strip;
    QTimer* m_timer;
};

}  // namespace qor_solver
