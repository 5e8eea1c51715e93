// A diagram built through the interface, drawn into Encapsulated PostScript
// and rendered by ghostscript: it renders without a word on either output,
// the junction carries a dot and every part has ink where the recording
// device drew it.
#include <gtest/gtest.h>

#include "DiagramTestSupport.h"
#include "PnmImage.h"
#include "TempFolderTest.h"
#include "platform/gdc/MeasureDC.h"
#include "platform/gdc/PostscriptGDC.h"
#include "utils/Process.h"
#include "utils/tests/CapturedRun.h"

namespace {

using namespace diagram;
using namespace diagram_test;

// 144 pixels per inch: a pixel is half a point, 5 device units.
constexpr int DiagramUnitsPerPixel = 5;

class DiagramEps : public TempFolderTest {};

// Dark pixels in the device rectangle.
int InkIn(const test::PnmImage& image, const Rect& device)
{
    int ink = 0;
    for (int y = device.top / DiagramUnitsPerPixel; y <= device.bottom / DiagramUnitsPerPixel; ++y)
        for (int x = device.left / DiagramUnitsPerPixel; x <= device.right / DiagramUnitsPerPixel; ++x)
            if (x >= 0 && y >= 0 && x < image.width && y < image.height &&
                static_cast<unsigned char>(image.pixels[static_cast<std::size_t>(y * image.width + x)]) < 128)
                ++ink;
    return ink;
}

TEST_F(DiagramEps, DiagramRendersWithJunctionDotsAndParts)
{
    if (utils::FindProgramOnPath("gs").empty())
        GTEST_SKIP() << "ghostscript is not installed";
    gdc::ResetStyleSets();
    const CDLibrary library("Electric", FixturePath("Electric.lbr"));
    CDDiagram diagram;
    for (const Point at : {Point{1000, 1000}, Point{1000, 2000}}) {
        CDPart part(library.FindSymbol("Resistor"));
        part.SetPosition(at);
        part.ResetTagPositions();
        diagram.Insert(part);
    }
    CDPart motor(library.FindSymbol("Motor"));
    motor.SetPosition({2000, 1400});
    diagram.Insert(motor);
    diagram.AddConnector({800, 1000}, {800, 2000});
    diagram.AddConnector({1200, 1000}, {1200, 2000});
    diagram.AddConnector({400, 1500}, {800, 1500});  // cuts the first link: a junction
    diagram.NumberPlaceholderNames();
    ASSERT_TRUE(diagram.FindNodeExact({800, 1500})->IsMultiJunction(nullptr));

    const CDContext::CDVisualMapper& mapper = GetDiagramMapper(gdc::OutputExport);
    const CDContext context(1, 0, 0, &mapper);
    const gdc::Rect bounds{0, 0, 2800, 2600};
    const std::string eps = Path("diagram.eps");
    gdc::CFixedMeasureDC measure;
    {
        gdc::CPostscriptGDC dc(measure, eps, bounds, 0);
        dc.SelectFont(dc.CreatePointFont(8));
        diagram.Draw(dc, context, nullptr, nullptr, false);
        dc.Finish();
    }
    const std::string pgm = Path("diagram.pgm");
    const CapturedRun run = RunCaptured({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=pgmraw",
                                         "-r144", "-sOutputFile=" + pgm, eps},
                                        Path("gs.log"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "");
    test::PnmImage image;
    ASSERT_TRUE(test::ReadPnm(pgm, image) && image.channels == 1);

    // The dot: more ink around the junction than around a plain point of the
    // same link.
    const auto around = [&](Point p) {
        const Point d = context.ToDevicePoint(p);
        return InkIn(image, {d.x - 15, d.y - 15, d.x + 15, d.y + 15});
    };
    EXPECT_GT(around({800, 1500}), around({800, 1250}) + 4);

    // Each part: ink inside every rectangle the recording device drew its
    // body lines in.
    for (const CDPart& part : diagram.GetParts()) {
        gdc::CRecordingGDC recording(gdc::RecordingOptions{true, 720, 1.0});
        part.Draw(recording, context, false, nullptr);
        int lines = 0;
        Point from;
        for (const gdc::RecordedOp& op : recording.Ops()) {
            const Point to{static_cast<int>(op.args.empty() ? 0 : op.args[0]),
                           static_cast<int>(op.args.size() < 2 ? 0 : op.args[1])};
            if (op.name == "LineTo") {
                const Point mid{(from.x + to.x) / 2, (from.y + to.y) / 2};
                EXPECT_GT(InkIn(image, {mid.x - 5, mid.y - 5, mid.x + 5, mid.y + 5}), 0)
                    << part.GetName() << " line to " << to.x << "," << to.y;
                ++lines;
            }
            if (op.name == "MoveTo" || op.name == "LineTo")
                from = to;
        }
        EXPECT_GE(lines, 2) << part.GetName();  // at least the pins
    }
}

}  // namespace
