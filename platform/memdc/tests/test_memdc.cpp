#include "platform/memdc/MemDC.h"

#include <QBuffer>
#include <QImage>
#include <QPdfWriter>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Only the clip box is covered: drawing everywhere changes only the update
// region, at the same place, through a bitmap of the clip box's size.
TEST(MemDC, PartialUpdateCopiesClipBoxBack)
{
    struct Row { QRect clip; };
    const Row rows[] = {{QRect(20, 30, 40, 10)}, {QRect(0, 0, 100, 100)}, {QRect(99, 0, 1, 5)}};
    for (const Row& row : rows) {
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter target(&image);
            target.setClipRect(row.clip);
            CMemDC dc(&target);
            EXPECT_TRUE(dc.IsMemory());
            EXPECT_EQ(dc.CoveredRect(), row.clip);
            EXPECT_EQ(dc.BitmapSize(), row.clip.size());
            dc.Painter()->fillRect(QRect(0, 0, 100, 100), Qt::red);
            // A mark at the clip box's corner proves the coordinates are the target's.
            dc.Painter()->fillRect(QRect(row.clip.topLeft(), QSize(1, 1)), Qt::blue);
        }
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                QRgb expected = row.clip.contains(x, y) ? qRgb(255, 0, 0) : qRgb(255, 255, 255);
                if (QPoint(x, y) == row.clip.topLeft())
                    expected = qRgb(0, 0, 255);
                ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
            }
    }
}

TEST(MemDC, WithoutClipCoversTheWholeTarget)
{
    QImage image(30, 20, QImage::Format_ARGB32);
    QPainter target(&image);
    CMemDC dc(&target);
    EXPECT_EQ(dc.CoveredRect(), QRect(0, 0, 30, 20));
}

// A printing target is drawn on directly: the same painter, no bitmap.
TEST(MemDC, PrinterIsDrawnDirectly)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter target(&writer);
    {
        CMemDC dc(&target);
        EXPECT_FALSE(dc.IsMemory());
        EXPECT_EQ(dc.Painter(), &target);
        EXPECT_TRUE(dc.BitmapSize().isEmpty());
    }
    target.end();
    EXPECT_GT(buffer.size(), 0);
}

}  // namespace
}  // namespace platform
