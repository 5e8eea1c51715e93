/*
 * Checks the PostScript text that CPostscriptGDC writes, mostly by exact comparison. The device
 * writes its header on construction, adds operators as it is drawn on, and completes the output in
 * Finish, so a test reads the result after that call. Coordinates go in as tenths of a point with
 * y downwards and come out in points with y upwards. Memory streams serve most tests; the later
 * ones use real files to check when a file appears, what is left after a failure, and whole
 * drawings against stored copies.
 */
#include "platform/gdc/PostscriptGDC.h"

#include "ScopedEnvironment.h"
#include "TempFolderTest.h"
#include "utils/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <sys/stat.h>

namespace {

using namespace gdc;

// Builds the box line as the device writes it: padded with blanks to 80 characters, plus the
// newline. The fixed length is what lets the numbers be replaced later without moving the text
// behind them.
std::string BoxLine(const std::string& numbers)
{
    std::string line = "%%BoundingBox: " + numbers;
    line.resize(80, ' ');
    return line + "\n";
}

// The device over a memory stream; Body() is what was written after the header.
class PostscriptTest : public ::testing::Test {
protected:
    // Takes the header's length before drawing and cuts that much off the final text. With no
    // pages the closing EndDocument line goes too, so expected strings hold drawing operators
    // alone.
    std::string Draw(const Rect& bounds, const std::function<void(CPostscriptGDC&)>& draw, int pages = 0)
    {
        std::stringstream out;
        CPostscriptGDC dc(measure, out, bounds, pages);
        const std::string header = out.str();
        draw(dc);
        dc.Finish();
        std::string body = out.str().substr(header.size());
        const std::string end = "%%EndDocument\n";
        if (pages == 0 && body.ends_with(end))
            body.resize(body.size() - end.size());
        return body;
    }
    std::string Draw(const std::function<void(CPostscriptGDC&)>& draw) { return Draw({0, 0, 1000, 1000}, draw); }

    // Handed to the device for its text measurements. The expected values follow from it: a
    // character is half the font height wide, and the baseline lies 0.75 of the height below the
    // top.
    CFixedMeasureDC measure;
};

// A page count of 0 selects the encapsulated form, which Finish closes with EndDocument. With 3
// pages the header differs and Finish adds nothing.
TEST_F(PostscriptTest, HeaderAndEndForPageCounts)
{
    struct Case {
        int pages;
        std::string expected;
    };
    // Tenths are cut, not rounded, to whole points: 5999 gives 599 and 4001 gives 400.
    const std::string box = BoxLine("0 0 599 400");
    const Case cases[] = {
        {0, "%!PS-Adobe-3.0 EPSF-3.0\n" + box +
                "%%Creator: VEXDESK 4.0.1\n%%Pages: 1\n%%Page: 1 1\n%%EndComments\n%%BeginDocument\n%%EndDocument\n"},
        {3, "%!PS-Adobe-3.0\n" + box + "%%Creator: VEXDESK 4.0.1\n%%Pages: 3\n%%Page: 1 1\n%%EndComments\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        CPostscriptGDC dc(measure, out, {0, 0, 5999, 4001}, c.pages);
        dc.Finish();
        EXPECT_EQ(out.str(), c.expected) << c.pages;
    }
}

TEST_F(PostscriptTest, BoundingBoxIsRewrittenInPlace)
{
    std::stringstream out;
    // Text ahead of the header moves the box line away from the start of the stream, so a rewrite
    // at a fixed offset would hit the wrong place.
    out << "before\n";
    // Negative values are cut towards zero as well: -15 gives -1, not -2.
    CPostscriptGDC dc(measure, out, {-15, 20, 1234, 5678}, 0);
    dc.LineTo(5, 5);
    const std::string drawn = out.str();
    const std::size_t at = drawn.find("%%BoundingBox");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(drawn.substr(at, 81), BoxLine("-1 2 123 567"));

    dc.WriteBoundingBox({100, 200, 123456789, 999999999});
    std::string expected = drawn;
    expected.replace(at, 81, BoxLine("10 20 12345678 99999999"));
    EXPECT_EQ(out.str(), expected);
    // The widest numbers tried here make 56 characters with the keyword, still inside the 80 that
    // are padded, so the size of the stream must not change.
    dc.WriteBoundingBox({-2147483647, -2147483647, 2147483647, 2147483647});
    EXPECT_EQ(out.str().substr(at, 81), BoxLine("-214748364 -214748364 214748364 214748364"));
    EXPECT_EQ(out.str().size(), drawn.size());
    // Drawing has to continue at the end after a rewrite. If the write position stayed behind the
    // box line, this line would overwrite the header and the stream would not grow.
    dc.LineTo(6, 6);
    EXPECT_TRUE(out.str().starts_with(out.str().substr(0, drawn.size())));
    EXPECT_GT(out.str().size(), drawn.size());
}

// Numbers start in general notation, such as 12.5, and change for good to six decimals, such as
// 12.500000, once a line or a path's moveto is written. The order of calls therefore changes the
// text of later fonts, and a case has to be read from its first call.
TEST_F(PostscriptTest, LinesAndTheSwitchToFixedNotation)
{
    struct Case {
        const char* what;
        std::function<void(CPostscriptGDC&)> draw;
        std::string expected;
    };
    const Case cases[] = {
        {"y turned inside the bounds",
         [](CPostscriptGDC& dc) {
             // The bounds are 1000 high, so y 100 becomes (1000 - 100) / 10 = 90.
             dc.MoveTo(10, 100);
             dc.LineTo(20, 900);
         },
         "1.000000 90.000000 moveto\n2.000000 10.000000 lineto\n stroke\n"},
        {"two independent lines",
         [](CPostscriptGDC& dc) {
             // With no move before it, a line starts at the origin, written as 0 100. Outside a
             // path a line is stroked on its own, and the next one repeats its end point as a new
             // start.
             dc.LineTo(10, 100);
             dc.LineTo(10, 110);
         },
         "0.000000 100.000000 moveto\n1.000000 90.000000 lineto\n stroke\n"
         "1.000000 90.000000 moveto\n1.000000 89.000000 lineto\n stroke\n"},
        {"general notation until the first line",
         [](CPostscriptGDC& dc) {
             dc.SelectFont({"Arial", -125});
             // A move outside a path writes nothing until a line needs it, so the pen selected
             // next still comes out in general notation.
             dc.MoveTo(5, 5);
             dc.SelectPen({PenStyle::Solid, 2, Rgb(255, 0, 0)});
             dc.LineTo(15, 100);
             dc.SelectFont({"Arial", -125});
         },
         "/Helvetica findfont 12.5 scalefont setfont\n0.25 setlinewidth 1 setlinecap\n1 0 0 setrgbcolor [] 0 setdash\n"
         "0.500000 99.500000 moveto\n1.500000 90.000000 lineto\n stroke\n"
         "/Helvetica findfont 12.500000 scalefont setfont\n"},
        {"a path",
         [](CPostscriptGDC& dc) {
             // This move leaves no trace, because a path does not take over the point from before
             // BeginPath. Inside the path the lines have no stroke of their own; the closing call
             // paints them together.
             dc.MoveTo(1, 1);
             dc.BeginPath();
             dc.MoveTo(0, 0);
             dc.LineTo(10, 0);
             dc.LineTo(10, 10);
             dc.EndPath();
             dc.StrokeAndFillPath();
             dc.BeginPath();
             dc.LineTo(0, 0);
             dc.EndPath();
             dc.StrokePath();
         },
         " newpath 0.000000 100.000000 moveto\n1.000000 100.000000 lineto\n\n1.000000 99.000000 lineto\n\n fill "
         " newpath 0.000000 100.000000 lineto\n\n stroke "},
        {"the first moveto inside a path switches",
         [](CPostscriptGDC& dc) {
             dc.BeginPath();
             dc.MoveTo(5, 0);
             dc.EndPath();
             dc.SelectFont({"Arial", -100});
         },
         " newpath 0.500000 100.000000 moveto\n/Helvetica findfont 10.000000 scalefont setfont\n"},
        {"pens",
         [](CPostscriptGDC& dc) {
             // Widths do not follow the factor of ten: 13 and 99 both come out as 12.5, and 0
             // stays 0. DashDot gets an empty dash array, which PostScript draws as a solid line.
             dc.SelectPen({PenStyle::Dash, 13, Rgb(0, 128, 255)});
             dc.SelectPen({PenStyle::Dot, 0, 0});
             dc.SelectPen({PenStyle::DashDot, 99, 0});
         },
         "12.5 setlinewidth 1 setlinecap\n0 0.501961 1 setrgbcolor [5 6] 0 setdash\n"
         "0 setlinewidth 1 setlinecap\n0 0 0 setrgbcolor [2 3] 0 setdash\n"
         "12.5 setlinewidth 1 setlinecap\n0 0 0 setrgbcolor [] 0 setdash\n"},
        {"ellipses, arcs and rectangles",
         [](CPostscriptGDC& dc) {
             dc.DrawEllipse({100, 200, 301, 250});
             // The angles 90 and 180 come out as 90 and 90 + 180 = 270. The moveto goes to the
             // arc's first point, 79.95 + 10.05 = 90 high, because arc would otherwise join the
             // current point to it with a line.
             dc.DrawArc({100, 100, 301, 301}, 90, 180);
             // The gsave and grestore around the fill keep its colour from becoming the colour of
             // later strokes.
             dc.FillRect({10, 20, 30, 40}, Rgb(255, 255, 255));
             dc.FillEllipse({100, 200, 301, 250}, CurrentPenColor);
         },
         "30.1 77.5 moveto 20 77.5 10.05 0 360 arc stroke\n"
         "20.05 90 moveto 20.05 79.95 10.05 90 270 arc stroke\n"
         "gsave\n1 1 1 setrgbcolor\n1 98 moveto 3 98 lineto 3 96 lineto 1 96 lineto closepath fill\ngrestore\n"
         "30.1 77.5 moveto 20 77.5 10.05 0 360 arc closepath fill\n"},
        {"clip and graphics state",
         [](CPostscriptGDC& dc) {
             // SaveDC answers 0 even though it writes gsave, so the result is no sign of failure;
             // RestoreDC(-1) undoes it. The newpath after clip is needed because clip leaves its
             // path current. ExcludeClipRect writes nothing.
             EXPECT_EQ(dc.SaveDC(), 0);
             dc.IntersectClipRect({10, 20, 30, 40});
             EXPECT_EQ(dc.ExcludeClipRect({1, 1, 2, 2}), 0);
             EXPECT_TRUE(dc.RestoreDC(-1));
         },
         "gsave\nnewpath\n1 98 moveto\n3 98 lineto\n3 96 lineto\n1 96 lineto\n1 98 lineto\nclip newpath\ngrestore\n"},
        {"text escaped, placed and turned",
         [](CPostscriptGDC& dc) {
             // Text at y 200 in a font 100 high has its baseline at 200 + 75, so (1000 - 275) / 10
             // = 72.5. Brackets become octal escapes and the backslash is doubled, as they would
             // otherwise end or alter the string.
             dc.SelectFont({"Times New Roman", -100, 700, true});
             dc.SetTextColor(Rgb(255, 0, 0));
             dc.TextOut(100, 200, "f(x)\\y");
             // One quarter turn is written as 270 degrees. Moving to the text's point, rotating
             // and moving back lets the show line use the same coordinates as unturned text.
             dc.TextOutRotated(100, 200, 1, "up");
         },
         "/Times-New-Roman-NormalBoldItalic findfont 10 scalefont setfont\n"
         "gsave\n1 0 0 setrgbcolor\n10 72.5 moveto (f\\050x\\051\\\\y) show\ngrestore\n"
         "gsave 10 80 translate 270 rotate -10 -80 translate\n1 0 0 setrgbcolor\n10 72.5 moveto (up) show\ngrestore\n"},
        {"nothing for the screen-only operations",
         [](CPostscriptGDC& dc) {
             Rect r{0, 0, 10, 10};
             // EdgeAdjust would have the rectangle shrunk, but here it stays as it was and the
             // answer is false.
             EXPECT_FALSE(dc.DrawEdge(r, EdgeSunken, EdgeRect | EdgeAdjust));
             EXPECT_EQ(r, (Rect{0, 0, 10, 10}));
             EXPECT_EQ(dc.SetBkColor(Rgb(1, 2, 3)), 0u);
             EXPECT_EQ(dc.GetBkColor(), 0u);
             dc.SelectBrush({BrushStyle::Solid, Rgb(1, 2, 3)});
             dc.MoveTo(3, 3);
         },
         ""},
    };
    // Draw makes a new device for a case, so pen, font and number notation do not carry over.
    for (const Case& c : cases)
        EXPECT_EQ(Draw(c.draw), c.expected) << c.what;
}

// Arial is matched in any case of letters and becomes Helvetica, while another face keeps its name
// with hyphens for blanks. Bold begins above weight 500, and the sign of the height is dropped, so
// 80 gives size 8.
TEST_F(PostscriptTest, FontNames)
{
    struct Case {
        const char* face;
        int height;
        int weight;
        bool italic;
        const char* expected;
    };
    const Case cases[] = {
        {"Arial", -150, 700, true, "/Helvetica-NormalBoldItalic findfont 15 scalefont setfont\n"},
        {"ARIAL", -150, 501, false, "/Helvetica-NormalBold findfont 15 scalefont setfont\n"},
        {"arial", -150, 500, true, "/Helvetica-NormalItalic findfont 15 scalefont setfont\n"},
        {"Courier New", 80, 500, false, "/Courier-New findfont 8 scalefont setfont\n"},
    };
    for (const Case& c : cases) {
        const Font font{c.face, c.height, c.weight, c.italic};
        EXPECT_EQ(Draw([&](CPostscriptGDC& dc) { dc.SelectFont(font); }), c.expected) << c.expected;
    }
}

TEST_F(PostscriptTest, QueriesOfTheDevice)
{
    std::ostringstream out;
    CPostscriptGDC dc(measure, out, {0, 0, 100, 100}, 0);
    EXPECT_TRUE(dc.IsPostscript());
    EXPECT_TRUE(dc.IsPrinting());
    EXPECT_EQ(dc.GetFontScale(), 10);
    EXPECT_EQ(dc.GetPenWidth(7), 7);
    EXPECT_EQ(dc.CreatePointFont(12).height, -120);
    dc.SelectFont({"Arial", -120});
    // |int(-120 * 1.1 + 0.5)|, as on the screen
    EXPECT_EQ(dc.GetTextLineHeight(), 131);
    // Three characters at half of 120 make 180.
    EXPECT_EQ(dc.GetTextExtent("abc"), (Size{180, 120}));
    // The answer is the new position, not the one that was left.
    EXPECT_EQ(dc.MoveTo(4, 5), (Point{4, 5}));
}

// Units of a pixel at 96 per inch: fonts made and lines drawn in them come out
// at their size in points.
TEST_F(PostscriptTest, DrawingUnitsOfAScreenPixel)
{
    const std::string drawn = Draw([](CPostscriptGDC& dc) {
        // A unit of 7.5 tenths is 0.75 point, or 72 / 96. It has to be set before the font is
        // made: 10 points are 100 / 7.5 = 13.3 units, hence the height -13, which is written as 13
        // * 0.75 = 9.75.
        dc.SetUnitSize(7.5);
        const Font font = dc.CreatePointFont(10);
        EXPECT_EQ(font.height, -13);
        EXPECT_EQ(dc.GetFontScale(), 1);
        dc.SelectFont(font);
        EXPECT_EQ(dc.GetTextLineHeight(), 13);
        dc.MoveTo(0, 0);
        // The point (8, 4) lies 6 points right and 3 down. The top stays at 100, since the bounds
        // were given in tenths at construction.
        dc.LineTo(8, 4);
        dc.TextOut(8, 4, "a");
    });
    EXPECT_NE(drawn.find("/Helvetica findfont 9.75 scalefont setfont\n"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("0.000000 100.000000 moveto\n6.000000 97.000000 lineto\n"), std::string::npos) << drawn;
    // The baseline 0.75 times the 13-unit height below the top.
    EXPECT_NE(drawn.find("6.000000 89.687500 moveto (a) show"), std::string::npos) << drawn;
}

// The pen's colour is answered and fills take the colour they are given.
TEST_F(PostscriptTest, PenColourAndFillColours)
{
    const std::string drawn = Draw([](CPostscriptGDC& dc) {
        dc.SelectPen({PenStyle::Solid, 5, Rgb(255, 0, 0)});
        EXPECT_EQ(dc.GetPenColor(), Rgb(255, 0, 0));
        // A rectangle in the pen's colour still sets that colour inside a gsave pair, while the
        // circle below relies on the colour already in force and writes no pair.
        dc.FillRect({0, 0, 10, 10}, CurrentPenColor);
        dc.FillCircle({50, 50}, 10, CurrentPenColor);
        dc.FillCircle({50, 50}, 10, Rgb(0, 0, 255));
    });
    EXPECT_EQ(drawn, "1 setlinewidth 1 setlinecap\n1 0 0 setrgbcolor [] 0 setdash\n"
                     "gsave\n1 0 0 setrgbcolor\n0 100 moveto 1 100 lineto 1 99 lineto 0 99 lineto closepath fill\ngrestore\n"
                     "6 95 moveto 5 95 1 0 360 arc closepath fill\n"
                     "gsave\n0 0 1 setrgbcolor\n6 95 moveto 5 95 1 0 360 arc closepath fill\ngrestore\n");
}

// The fourth pen field turns the line cap from 1, round, to 0, which ends the line flat at its
// last point.
TEST_F(PostscriptTest, FlatEndedPensEndSquare)
{
    const std::string drawn = Draw([](CPostscriptGDC& dc) { dc.SelectPen({PenStyle::Solid, 5, 0, true}); });
    EXPECT_EQ(drawn, "1 setlinewidth 0 setlinecap\n0 0 0 setrgbcolor [] 0 setdash\n");
}

TEST_F(PostscriptTest, TextBeyondAsciiShowsInLatin1)
{
    const std::string drawn = Draw([](CPostscriptGDC& dc) {
        dc.SelectFont({"Arial", -100});
        // The literal is split before the C because a hex escape would take that letter as another
        // digit. The euro sign, absent from Latin-1, turns its three bytes into one question mark,
        // and the stray FF byte gives another.
        dc.TextOut(0, 0, "5 \xC2\xB5s, 20 \xC2\xB0" "C \xE2\x82\xAC \xFF(");
        dc.TextOutRotated(0, 0, 2, "\xC3\xA9");
        // Plain ASCII needs no re-encoded font. The grestore after the earlier texts has already
        // brought the first font back, so no font is selected here.
        dc.TextOut(0, 0, "ascii");
    });
    // Copies the font without its FID entry, gives the copy the Latin-1 encoding and registers it
    // under a new name. It is written once; the second text with such characters just looks the
    // name up.
    const std::string define =
        "/Helvetica findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall"
        " /Encoding ISOLatin1Encoding def currentdict end /Helvetica-ISOLatin1 exch definefont pop\n";
    EXPECT_EQ(drawn, "/Helvetica findfont 10 scalefont setfont\n"
                     "gsave\n" + define + "/Helvetica-ISOLatin1 findfont 10 scalefont setfont\n"
                     "0 0 0 setrgbcolor\n0 92.5 moveto (5 \\265s, 20 \\260C ? ?\\050) show\ngrestore\n"
                     "gsave 0 100 translate 180 rotate -0 -100 translate\n"
                     "/Helvetica-ISOLatin1 findfont 10 scalefont setfont\n"
                     "0 0 0 setrgbcolor\n0 92.5 moveto (\\351) show\ngrestore\n"
                     "gsave\n0 0 0 setrgbcolor\n0 92.5 moveto (ascii) show\ngrestore\n");
}

// A stream that refuses every byte, like a full disk.
class FullBuffer : public std::streambuf {
protected:
    // Single characters and blocks reach a stream buffer by different functions, so both have to
    // refuse.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST_F(PostscriptTest, FinishReportsAFailedWrite)
{
    FullBuffer full;
    std::ostream out(&full);
    CPostscriptGDC dc(measure, out, {0, 0, 100, 100}, 0);
    // Construction and drawing stand outside the try block: the stream has failed by now, but the
    // error must not be thrown before Finish.
    dc.LineTo(1, 1);
    try {
        dc.Finish();
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("failed to write file\n")) << error.what();
    }
}

class PostscriptFileTest : public TempFolderTest {
protected:
    // Counts whatever is in the folder, so a leftover temporary file shows up as an extra entry.
    std::size_t Entries() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
    }
    CFixedMeasureDC measure;
};

// A drawing reaches its path in Finish and not before. A device destroyed without that call leaves
// the folder as it found it, which protects an older file of the same name.
TEST_F(PostscriptFileTest, FileAppearsOnlyWhenFinished)
{
    const std::string path = Path("plot.eps");
    // Fixes the process-wide mask so that the mode is known: 0666 without the bits of 022 is 0644.
    // The former mask is put back before the mode is checked.
    const mode_t mask = ::umask(022);
    {
        CPostscriptGDC dc(measure, path, {0, 0, 100, 100}, 0);
        dc.LineTo(1, 1);
        dc.WriteBoundingBox({0, 0, 50, 50});
        EXPECT_FALSE(std::filesystem::exists(path));
        dc.Finish();
        EXPECT_EQ(dc.GetPath(), path);
    }
    const std::string text = utils::ReadWholeFile(path);
    EXPECT_TRUE(text.starts_with("%!PS-Adobe-3.0 EPSF-3.0\n"));
    EXPECT_TRUE(text.ends_with(" stroke\n%%EndDocument\n"));
    EXPECT_NE(text.find("\n" + BoxLine("0 0 5 5") + "%%Creator"), std::string::npos);
    EXPECT_EQ(Entries(), 1u);
    ::umask(mask);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u) << "an export gets the user's umask";

    // Dropped while drawing: the old file stays as it was, nothing else is left.
    try {
        CPostscriptGDC dc(measure, path, {0, 0, 100, 100}, 0);
        dc.LineTo(2, 2);
        // Unwinding destroys the device without Finish, as when real drawing code throws.
        throw std::runtime_error("drawing failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(utils::ReadWholeFile(path), text);
    EXPECT_EQ(Entries(), 1u);
}

// The error comes from the constructor, with the path on its second line, and the missing folder
// is not created.
TEST_F(PostscriptFileTest, UncreatableFileThrows)
{
    try {
        CPostscriptGDC dc(measure, Path("missing/plot.eps"), {0, 0, 100, 100}, 0);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("failed to create file\n" + Path("missing/plot.eps") + "\n"))
            << error.what();
    }
    EXPECT_EQ(Entries(), 0u);
}

TEST_F(PostscriptFileTest, EmptyPathWritesATemporaryFile)
{
    // Sends the temporary file into the test's folder, where Entries can count it.
    ScopedEnvironment tmp("TMPDIR", dir.c_str());
    std::string path;
    {
        CPostscriptGDC dc(measure, std::string(), {0, 0, 100, 100}, 2);
        path = dc.GetPath();
        dc.Finish();
    }
    EXPECT_TRUE(path.starts_with(dir + "/"));
    EXPECT_TRUE(utils::ReadWholeFile(path).starts_with("%!PS-Adobe-3.0\n"));
    EXPECT_EQ(Entries(), 1u);
    {
        // An unfinished temporary file is removed on destruction, so the finished one remains the
        // sole entry.
        CPostscriptGDC dropped(measure, std::string(), {0, 0, 100, 100}, 2);
    }
    EXPECT_EQ(Entries(), 1u);
}

// Small drawings of every kind of line against files checked by eye and by
// ghostscript.
TEST_F(PostscriptTest, GoldenFiles)
{
    struct Case {
        const char* file;
        int pages;
        std::function<void(CPostscriptGDC&)> draw;
    };
    const Case cases[] = {
        {"drawing.eps", 0,
         [](CPostscriptGDC& dc) {
             dc.SelectPen({PenStyle::Solid, 5, Rgb(0, 0, 255)});
             dc.SelectFont(dc.CreatePointFont(12));
             dc.SetTextColor(Rgb(255, 0, 0));
             dc.TextOut(100, 100, "Plot (a)\\b");
             dc.TextOutRotated(50, 800, 3, "y(t)");
             dc.DrawRectangle({10, 10, 1990, 990});
             dc.SelectPen({PenStyle::Dash, 3, Rgb(0, 128, 0)});
             dc.MoveToClipped(200, 900);
             dc.LineToClipped(400, 300);
             // A y this far out forces clipping on the segments both to and from the point.
             dc.LineToClipped(500, -1e7);
             dc.LineToClipped(600, 700);
             dc.SelectPen({PenStyle::Solid, 2, Rgb(128, 0, 128)});
             dc.BeginPath();
             dc.MoveTo(1200, 200);
             dc.LineTo(1400, 200);
             dc.LineTo(1300, 400);
             dc.LineTo(1200, 200);
             dc.EndPath();
             dc.StrokeAndFillPath();
             dc.BeginPath();
             dc.MoveTo(1500, 200);
             dc.LineTo(1700, 400);
             dc.EndPath();
             dc.StrokePath();
             dc.DrawArcAround({1000, 500}, 200, 0, 90);
             dc.DrawCircle({1000, 500}, 100);
             dc.FillCircle({1000, 500}, 20, CurrentPenColor);
             dc.SaveDC();
             // Of the fill that follows, the part from (1500, 600) to (1700, 800) remains visible.
             // SaveDC comes first so that RestoreDC can lift the clip again before the rich text.
             dc.IntersectClipRect({1500, 600, 1800, 900});
             dc.FillRect({1400, 500, 1700, 800}, Rgb(255, 200, 0));
             dc.RestoreDC(-1);
             dc.SelectFont(dc.CreatePointFont(10, "Times New Roman"));
             dc.DrawRichText(300, 600, "H\\_2\\_O \\bbold\\b x\\^2\\^");
             dc.WriteBoundingBox({0, 0, 2000, 1000});
         }},
        {"pages.ps", 3,
         [](CPostscriptGDC& dc) {
             dc.SelectPen({PenStyle::Dot, 4, Rgb(0, 0, 0)});
             dc.MoveTo(100, 100);
             dc.LineTo(1900, 900);
             dc.SelectFont(dc.CreatePointFont(9, "Courier New", 700));
             dc.TextOut(100, 500, "page 1");
             // The device writes the header of the first page; the caller puts later page breaks
             // into the stream itself.
             dc.Stream() << "showpage\n%%Page: 2 2\n";
             dc.TextOut(100, 500, "page 2");
             dc.Stream() << "showpage\n";
         }},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        CPostscriptGDC dc(measure, out, {0, 0, 2000, 1000}, c.pages);
        c.draw(dc);
        dc.Finish();
        const std::string golden = std::string(MORVEX_TEST_DATA_DIR) + "/" + c.file;
        // With this variable set the stored file is replaced first, so the comparison below then
        // checks the output against itself. The temporary stream closes at the end of its
        // statement, before the file is read back.
        if (std::getenv("MORVEX_WRITE_GOLDEN"))
            std::ofstream(golden, std::ios::binary) << out.str();
        EXPECT_EQ(out.str(), utils::ReadWholeFile(golden)) << c.file;
    }
}

}  // namespace
