/*
 * Checks the frame arithmetic and the pixel work on plain data first, then the widgets by the
 * pixels they really paint. The widget tests share a fixture that provides the application object,
 * which must exist before any widget. Their reference is a freshly drawn strip, with its key
 * colour replaced by the window's background.
 */
#include <QApplication>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "solver/app/progress/AnimationStrip.h"
#include "solver/app/progress/AnimationWidget.h"
#include "solver/app/progress/ProgressDialog.h"

using namespace qor_solver;

// ---- The plain logic, without a display ----------------------------------------------

TEST(AnimationStrip, FramesLoopInOrder)
{
    CAnimationStrip strip(32, 32, 7, 224);
    std::vector<int> shown{strip.GetCurrentFrame()};
    // Eight steps from frame 0 go past the last frame, 6, and one beyond the wrap, so the sequence
    // ends in 0, 1.
    for (int i = 0; i < 8; ++i) {
        strip.Advance();
        shown.push_back(strip.GetCurrentFrame());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 0, 1}));
    EXPECT_EQ(CAnimationStrip::FramePeriodMs, 100);
}

TEST(AnimationStrip, FramesLieLeftToRightThenRowByRow)
{
    const CAnimationStrip row(32, 32, 7, 224);
    EXPECT_EQ(row.FrameRect(0), (AnimationRect{0, 0, 32, 32}));
    EXPECT_EQ(row.FrameRect(6), (AnimationRect{192, 0, 32, 32}));
    // A width of 32 holds two frames of 16, so frame 2 opens the second row.
    const CAnimationStrip square(16, 8, 4, 32);
    EXPECT_EQ(square.FrameRect(1), (AnimationRect{16, 0, 16, 8}));
    EXPECT_EQ(square.FrameRect(2), (AnimationRect{0, 8, 16, 8}));
    EXPECT_EQ(square.FrameRect(3), (AnimationRect{16, 8, 16, 8}));
    EXPECT_EQ(row.PlaceAt(10, 20), (AnimationRect{10, 20, 32, 32}));
}

TEST(AnimationStrip, OurStripHasSevenDistinctFramesOnAKeyColour)
{
    const PixelStrip strip = DrawProgressStrip();
    ASSERT_EQ(strip.width, 224);
    ASSERT_EQ(strip.height, 32);
    // The set merges equal frames, so it reaches seven entries only when no two frames are alike.
    std::set<std::vector<std::uint32_t>> frames;
    for (int frame = 0; frame < 7; ++frame) {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                pixels.push_back(strip.pixels[static_cast<std::size_t>(y) * 224 + frame * 32 + x]);
        // Together these two counts show that a frame has some background but is not all
        // background.
        EXPECT_NE(std::count(pixels.begin(), pixels.end(), strip.pixels[0]), 0) << frame;
        EXPECT_NE(std::count(pixels.begin(), pixels.end(), strip.pixels[0]), 32 * 32) << frame;
        frames.insert(pixels);
    }
    EXPECT_EQ(frames.size(), 7u);
}

TEST(AnimationStrip, TheFirstPixelsColourIsTransparentWhereverItIs)
{
    const std::uint32_t key = 0xFF00FF00u, ink = 0xFF000080u;
    // Four pixels in 16 bytes make 4 bytes per pixel without padding. Key pixels also stand away
    // from the first place, and the ink is already opaque, so it must come out unchanged.
    PixelStrip strip{4, 2, 16, {key, ink, key, ink, ink, key, ink, key}};
    ASSERT_TRUE(MakeTransparent(strip));
    EXPECT_EQ(strip.pixels, (std::vector<std::uint32_t>{0, ink, 0, ink, ink, 0, ink, 0}));

    // Rows padded beyond the pixels: drawn as they are.
    PixelStrip padded{3, 2, 16, {key, ink, key, 0, ink, key, ink, 0}};
    // Here 16 bytes do not divide evenly by 3 pixels. The copy proves that the refusal leaves
    // every pixel alone.
    const std::vector<std::uint32_t> before = padded.pixels;
    EXPECT_FALSE(MakeTransparent(padded));
    EXPECT_EQ(padded.pixels, before);
}

// ---- The widgets, drawn off screen ---------------------------------------------------

namespace {

class AnimationWidget : public ::testing::Test {
protected:
    // The platform is set before the application is created, which reads it then; the last
    // argument 0 keeps a platform already chosen in the environment.
    static void SetUpTestSuite()
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Static, because QApplication keeps referring to the count and the array for as long as
        // it lives.
        static int argc = 1;
        static char name[] = "solverdialog_tests";
        static char* argv[] = {name, nullptr};
        // A process may hold only one application object, so an existing one is used.
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
};

}  // namespace

TEST_F(AnimationWidget, DrawsTheCurrentFrameOverTheBackground)
{
    QWidget placeholder;
    placeholder.resize(40, 40);
    // The placeholder owns the animator and deletes it at the end of the test.
    auto* animator = new CAnimator(32, 32, 7, &placeholder);
    EXPECT_EQ(animator->geometry(), QRect(0, 0, 32, 32));
    ASSERT_NE(animator->GetTimer(), nullptr);
    EXPECT_TRUE(animator->GetTimer()->isActive());
    EXPECT_EQ(animator->GetTimer()->interval(), 100);

    const QColor background = animator->palette().color(QPalette::Window);
    PixelStrip strip = DrawProgressStrip();
    // The eighth pass expects frame 0 again, which checks the wrap on painted pixels.
    for (int frame = 0; frame < 8; ++frame) {
        // Grabbing paints at once, without an event loop. The timer therefore cannot fire in
        // between, and only the call to NextFrame below changes the frame.
        const QImage shown = animator->grab().toImage();
        const int k = frame % 7;
        int checked = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const std::uint32_t source = strip.pixels[static_cast<std::size_t>(y) * 224 + k * 32 + x];
                const QRgb expected = source == strip.pixels[0] ? background.rgb() : source;
                if (shown.pixel(x, y) != expected)
                    ADD_FAILURE() << "frame " << k << " pixel " << x << "," << y;
                ++checked;
            }
        EXPECT_EQ(checked, 32 * 32);
        animator->NextFrame();
    }
}

TEST_F(AnimationWidget, TheDialogShowsItInItsPlaceholder)
{
    CProgressDialog dialog(QStringLiteral("p.prb"));
    // A child counts as visible only once its window is shown.
    dialog.show();
    const auto animators = dialog.findChildren<CAnimator*>();
    ASSERT_EQ(animators.size(), 1);
    EXPECT_TRUE(animators[0]->isVisible());
    EXPECT_EQ(animators[0]->size(), QSize(32, 32));
    EXPECT_EQ(animators[0]->GetStrip().GetFrameCount(), 7);
}
