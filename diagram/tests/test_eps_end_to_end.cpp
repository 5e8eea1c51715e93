// Every symbol of the fixture libraries drawn into Encapsulated PostScript
// and rendered by ghostscript: the file must render without error and put
// ink only inside the symbol's bounding rectangle.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "PnmImage.h"
#include "TempFolderTest.h"
#include "diagram/Library.h"
#include "platform/gdc/MeasureDC.h"
#include "platform/gdc/PostscriptGDC.h"
#include "utils/Process.h"

namespace {

using namespace diagram;

// Device units (tenths of a point) around the bounding rectangle, and how far
// a pen of the export's widest pin step (7, 2.25 pt) and a pixel's rounding
// may reach past it.
constexpr int Margin = 300;
constexpr int Reach = 20;
// 144 pixels per inch: a pixel is half a point, 5 device units.
constexpr int UnitsPerPixel = 5;

class EpsEndToEnd : public TempFolderTest {};

TEST_F(EpsEndToEnd, SymbolsRenderWithInkInsideTheirBoundingRectangles)
{
    if (utils::FindProgramOnPath("gs").empty())
        GTEST_SKIP() << "ghostscript is not installed";
    gdc::ResetStyleSets();
    const CDContext::CDVisualMapper& mapper = GetDiagramMapper(gdc::OutputExport);
    int drawn = 0;
    for (const char* file : {"Electric.lbr", "reader.lbr"}) {
        const CDLibrary library("fixture", std::string(MORVEX_TEST_DATA_DIR) + "/" + file);
        ASSERT_FALSE(library.GetSymbols().empty()) << file;
        for (const CDSymbol* symbol : library.GetSymbols()) {
            const Rect box = symbol->GetBoundingRect(true);
            const std::string eps = Path(std::to_string(drawn) + ".eps");
            const gdc::Rect bounds{0, 0, box.Width() + 2 * Margin, box.Height() + 2 * Margin};
            gdc::CFixedMeasureDC measure;
            {
                gdc::CPostscriptGDC dc(measure, eps, bounds, 0);
                dc.SelectFont(dc.CreatePointFont(8));
                const CDContext context(1, Margin - box.left, Margin - box.top, &mapper);
                symbol->Draw(dc, context, {0, 0}, 0, false, false);
                dc.Finish();
            }
            const std::string pgm = Path(std::to_string(drawn) + ".pgm");
            int exitCode = -1;
            ASSERT_TRUE(utils::RunProcess({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop",
                                           "-sDEVICE=pgmraw", "-r144", "-sOutputFile=" + pgm, eps},
                                          0, utils::RunProcessWait, {}, &exitCode));
            ASSERT_EQ(exitCode, 0) << symbol->GetName();
            test::PnmImage image;
            ASSERT_TRUE(test::ReadPnm(pgm, image) && image.channels == 1) << symbol->GetName();
            EXPECT_EQ(image.width, bounds.Width() / UnitsPerPixel) << symbol->GetName();
            EXPECT_EQ(image.height, bounds.Height() / UnitsPerPixel) << symbol->GetName();
            const int left = (Margin - Reach) / UnitsPerPixel;
            const int top = (Margin - Reach) / UnitsPerPixel;
            const int right = (Margin + box.Width() + Reach) / UnitsPerPixel;
            const int bottom = (Margin + box.Height() + Reach) / UnitsPerPixel;
            int ink = 0;
            int outside = 0;
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x)
                    if (static_cast<unsigned char>(image.pixels[static_cast<std::size_t>(y * image.width + x)]) < 128) {
                        ++ink;
                        outside += x < left || x > right || y < top || y > bottom;
                    }
            EXPECT_EQ(outside, 0) << symbol->GetName();
            // Symbols without pins or primitives draw nothing (the border is no ink).
            EXPECT_EQ(ink > 0, !symbol->GetPins().empty() || !symbol->GetPrimitives().empty()) << symbol->GetName();
            ++drawn;
        }
    }
    EXPECT_EQ(drawn, 7);
}

}  // namespace
