/*
 * Checks the tray's pixel conversion, icon table and text cutting without a display. The
 * conversion tests feed hand-made mask and colour arrays to ConvertIcon and compare whole pixels,
 * then vary the sides and lengths it must refuse. The table tests add icons from several threads
 * and look them up by number. The table outlives a single call, so its numbers are compared with
 * the first one handed out here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "java/deskhook/TrayIcons.h"

using namespace deskhook;

namespace {

// Colour bytes of w x h pixels, each blue, green, red, alpha.
std::vector<std::uint8_t> Colour(int w, int h, std::uint8_t alpha)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < w * h; ++i)
        bytes.insert(bytes.end(), {0x10, 0x20, 0x30, alpha});
    return bytes;
}

}  // namespace

TEST(TrayIcons, ConvertsPixelsAndMask)
{
    struct Row {
        const char* what;
        int width;
        std::vector<std::uint8_t> mask;  // rows of two bytes
        std::uint8_t alpha;              // of every pixel
        std::vector<std::uint32_t> argb;
    };
    // A set mask bit makes its pixel transparent but keeps its colour. 0xA0 is 1010 0000, so
    // pixels 0 and 2 lose their alpha; 0x1F sets only bits from pixel 3 on, which a width of 3
    // never reaches. With 10 pixels, 0x40 in the second byte is pixel 9. Colour bytes that are all
    // without alpha count as opaque where unmasked.
    const std::vector<Row> rows = {
        {"no alpha: unmasked pixels opaque", 3, {0x00, 0x00}, 0, {0xFF302010, 0xFF302010, 0xFF302010}},
        {"mask bits from the most significant", 3, {0xA0, 0x00}, 0, {0x00302010, 0xFF302010, 0x00302010}},
        {"alpha kept where unmasked", 3, {0x40, 0x00}, 0x80, {0x80302010, 0x00302010, 0x80302010}},
        {"bits past the width ignored", 3, {0x1F, 0xFF}, 0, {0xFF302010, 0xFF302010, 0xFF302010}},
        {"second mask byte", 10, {0x00, 0x40}, 0, {0xFF302010, 0xFF302010, 0xFF302010, 0xFF302010, 0xFF302010,
                                                  0xFF302010, 0xFF302010, 0xFF302010, 0xFF302010, 0x00302010}},
    };
    for (const Row& row : rows) {
        const std::vector<std::uint8_t> colour = Colour(row.width, 1, row.alpha);
        const auto image = ConvertIcon(row.width, 1, row.mask.data(), row.mask.size(), colour.data(), colour.size());
        ASSERT_TRUE(image) << row.what;
        EXPECT_EQ(image->width, row.width) << row.what;
        EXPECT_EQ(image->height, 1) << row.what;
        EXPECT_EQ(image->argb, row.argb) << row.what;
    }
}

TEST(TrayIcons, ReadsRowsFromTheTopWithPaddedMaskRows)
{
    // Two rows of 17 pixels: mask rows of four bytes; the second row's first
    // pixel is masked, and its colour differs from the first row's.
    std::vector<std::uint8_t> colour = Colour(17, 2, 0);
    // Byte 68 is the blue byte of pixel 17, the first of the second row, which is why that pixel
    // is expected to end in 99.
    colour[17 * 4] = 0x99;
    // Seventeen bits need three bytes, and rows are padded to an even count, hence four. Reading
    // the mask without padding would look for the second row one byte early.
    const std::vector<std::uint8_t> mask = {0, 0, 0, 0, 0x80, 0, 0, 0};
    const auto image = ConvertIcon(17, 2, mask.data(), mask.size(), colour.data(), colour.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->argb[0], 0xFF302010u);
    EXPECT_EQ(image->argb[17], 0x00302099u);
    EXPECT_EQ(image->argb[18], 0xFF302010u);
}

TEST(TrayIcons, RefusesSidesTheArraysDoNotHold)
{
    struct Row {
        int width, height;
        std::size_t maskLength, colourLength;
        bool made;
    };
    // The lengths are exact minimums: 16x16 needs 16 mask rows of 2 bytes (32) and 16 * 16 * 4
    // colour bytes (1024), and one byte less is refused. The rows with a side of 257 have arrays
    // long enough, so it is the side itself that is refused.
    const std::vector<Row> rows = {
        {16, 16, 32, 1024, true},     {16, 16, 31, 1024, false}, {16, 16, 32, 1023, false},
        {17, 1, 4, 68, true},         {17, 1, 3, 68, false},     {256, 256, 8192, 262144, true},
        {257, 1, 34, 1028, false},    {0, 1, 2, 4, false},       {1, 0, 2, 4, false},
        {-1, -1, 2, 4, false},        {1, 257, 514, 1028, false},
    };
    // As large as the biggest colour array claimed below, so no row claims more bytes than exist.
    const std::vector<std::uint8_t> bytes(262144);
    for (const Row& row : rows)
        EXPECT_EQ(ConvertIcon(row.width, row.height, bytes.data(), row.maskLength, bytes.data(), row.colourLength)
                      .has_value(),
                  row.made)
            << row.width << "x" << row.height << " mask " << row.maskLength << " colour " << row.colourLength;
    EXPECT_FALSE(ConvertIcon(1, 1, nullptr, 2, bytes.data(), 4));
}

TEST(TrayIcons, TableNumbersIconsFromOneAcrossThreads)
{
    const int first = AddIcon({1, 1, {0xFF000000}});
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            for (int j = 0; j < 100; ++j)
                AddIcon({1, 1, {0}});
        });
    for (auto& thread : threads)
        thread.join();
    const int last = AddIcon({2, 1, {0, 0}});
    // The four threads add 400 icons and the last call one more; a number lost or given twice
    // under contention would change the difference.
    EXPECT_EQ(last, first + 401);
    ASSERT_TRUE(FindIcon(first));
    EXPECT_EQ(FindIcon(first)->argb[0], 0xFF000000u);
    EXPECT_EQ(FindIcon(last)->width, 2);
    EXPECT_FALSE(FindIcon(0));
    EXPECT_FALSE(FindIcon(-1));
    EXPECT_FALSE(FindIcon(last + 1));
}

TEST(TrayIcons, CutsTextsOutsideSurrogatePairs)
{
    // One character outside the basic plane, so two UTF-16 units. After "ab" only one unit of room
    // is left, and the cut drops the whole pair instead of keeping half.
    const std::u16string clef = u"\U0001D11E";
    struct Row {
        std::u16string text;
        std::size_t room;
        std::u16string cut;
    };
    const std::vector<Row> rows = {
        {u"abc", 3, u"abc"},
        {u"abcd", 3, u"abc"},
        {u"", 3, u""},
        {u"ab" + clef, 3, u"ab"},
        {u"a" + clef + u"b", 3, u"a" + clef},
        {clef + clef, 3, clef},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CutText(row.text, row.room), row.cut) << row.text.size() << " " << row.room;
}
