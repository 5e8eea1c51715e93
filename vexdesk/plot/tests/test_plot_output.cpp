// The plot window's printing, export, clipboard copies and plot layout,
// offscreen: the dialogs through their control ids, a page printed to PDF
// and rendered by ghostscript, the bitmap file, the copied text.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "PnmImage.h"
#include "TempFolderTest.h"
#include "platform/GuiServices.h"
#include "platform/Seams.h"
#include "platform/StandardCommands.h"
#include "platform/tests/TestSupport.h"
#include "utils/FileUtils.h"
#include "utils/Process.h"
#include "vexdesk/plot/PlotCustomRangesDlg.h"
#include "vexdesk/plot/PlotDocBase.h"
#include "vexdesk/ui/TreeListCtrl.h"
#include "vexdesk/plot/PlotExportDlg.h"
#include "vexdesk/plot/PlotServices.h"
#include "vexdesk/plot/PlotVariablesDlg.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/plot/core/PlotTableReader.h"

namespace vexdesk {
namespace {

// The tests drive a CPlotView attached to a document whose plots are built in memory, then read
// the outcome from dialogs, message boxes, files, the clipboard or the view's state. TestServices
// answers the view's requests for settings, fonts and a save path from plain members, which a test
// presets or inspects. The fixture installs it before the view exists and restores the previous
// services after the view is gone. Most tests load plots first and then run a command. Commands
// that open a modal dialog block, so a zero timer queued beforehand plays the user inside the
// dialog's event loop.
class TestServices : public CNoPlotServices {
public:
    // The count check keeps a mere read from inserting an empty entry through operator[]. The
    // export test relies on this when it expects the map to be empty after a refused export.
    std::string GetSetting(int n) override { return settings.count(n) ? settings[n] : std::string(); }
    void WriteSetting(int n, const std::string& text) override { settings[n] = text; }
    std::string PromptSaveFile(const std::string&, const std::string&) override { return saveAs; }
    std::string PlotFontFace() override { return face; }
    int PlotFontSize() override { return points; }
    std::string StyleFontFace(int) override { return face; }
    int StyleFontSize(int) override { return points; }
    std::map<int, std::string> settings;
    std::string saveAs;
    std::string face;
    int points = 0;
};

// Publishes SetPlots so that a test can hand the document ready-made plots instead of having it
// read a listing.
class TestPlotDoc : public CPlotDocBase {
public:
    using CPlotDocBase::SetPlots;
};

// Three variables, the dependent ones' values times the scale.
PlotsPtr Plots(double scale = 1.0)
{
    PlotsPtr plots(new CPlots);
    auto* plot = new CPlot;
    plot->title = "Response";
    for (int k = 0; k < 3; ++k) {
        auto variable = std::make_unique<PlotVariable>();
        variable->name = k == 0 ? "time" : "v" + std::to_string(k);
        // Five points each: at scale 1, time runs 0 to 2 in steps of 0.5, v1 runs 0 to 4 and v2
        // runs 0 to 8. Expected ranges and copied text further down are built on these numbers.
        // The time values ignore the scale.
        for (int i = 0; i < 5; ++i)
            variable->Append(k == 0 ? i * 0.5 : i * k * scale);
        plot->variables.push_back(std::move(variable));
    }
    plots->push_back(plot);
    return plots;
}

class PlotOutputTest : public TempFolderTest {
protected:
    // The services go in before the view is created, so that even its constructor sees the test's
    // settings. The path run.o is the one the import and layout tests compare against, and the 400
    // by 300 size is what the picture sizes are checked against.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        previous = SetPlotServices(&services);
        document.SetPathName(Path("run.o"));
        view = new CPlotView(4);
        document.AddView(view);
        view->resize(400, 300);
    }
    // Undoes SetUp in reverse. The document is a member and outlives the view, so it has to let go
    // of the view before the delete; the services are swapped back last, while nothing of the view
    // can still ask for them.
    void TearDown() override
    {
        document.RemoveView(view);
        delete view;
        SetPlotServices(previous);
        TempFolderTest::TearDown();
    }
    // The plots are set first and the view is then told by calling OnUpdate directly with the
    // PlotsLoaded hint, so the view finds the plots in place when it reacts.
    void Load()
    {
        document.SetPlots(Plots());
        view->OnUpdate(nullptr, plothint::PlotsLoaded, nullptr);
    }
    TestServices services;
    IPlotServices* previous = nullptr;
    TestPlotDoc document;
    CPlotView* view = nullptr;
};

// Sets the edits, confirms and answers the focused control's id (0 when the
// values were taken).
int Confirm(platform::CDialog& dialog, const std::map<int, std::string>& texts)
{
    // Only the edits named in the map are written. The others keep what they held, including text
    // that an earlier call left there after being refused.
    for (const auto& [id, text] : texts)
        platform::SetControlText(dialog.GetDlgItem(id), QString::fromStdString(text));
    // Reading the controls back also validates them. A refusal makes UpdateData answer false and
    // leaves the focus on the offending edit, which is how a test learns which value was rejected.
    if (dialog.UpdateData(true))
        return 0;
    return dialog.ControlId(dialog.focusWidget());
}

TEST_F(PlotOutputTest, F1OpensThePageOfPlotWindows)
{
    std::vector<unsigned int> topics;
    const platform::HelpSeam previousHelp =
        platform::SetHelpSeam([&topics](const platform::HelpRequest& request) { topics.push_back(request.id); });
    EXPECT_TRUE(view->ExecuteCommand(platform::cmd::Help));
    // Put back before the function ends, because the installed function holds a reference to the
    // local topics.
    platform::SetHelpSeam(previousHelp);
    EXPECT_EQ(topics, (std::vector<unsigned int>{1113}));
}

TEST_F(PlotOutputTest, PrintScalingRefusesMarginsOutOfOrderOrRange)
{
    using D = CPlotPrintscalingDlg;
    // Focus is the control expected to be refused, 0 for accepted input, and a null message means
    // that no box may appear. The first row shows that equal margins, 50 and 50, are refused too;
    // the next rows cover top above bottom, one past the upper limit and one below the lower.
    const struct {
        const char *left, *top, *right, *bottom;
        int focus;
        const char* message;
    } cases[] = {
        {"50", "0", "50", "100", D::LeftEdit, "Left margin must be smaller than the right one"},
        {"10", "60", "90", "40", D::TopEdit, "Left margin must be smaller than the right one"},
        {"10", "0", "101", "100", D::RightEdit, "Please enter an integer between 0 and 100."},
        {"-1", "0", "90", "100", D::LeftEdit, "Please enter an integer between 0 and 100."},
        {"10", "5", "90", "95", 0, nullptr},
    };
    for (const auto& c : cases) {
        // New boxes and a new dialog for each case, so a message or a margin of the case before
        // cannot influence this one.
        platform::test::ScriptedBoxes boxes;
        D dialog;
        dialog.show();
        dialog.UpdateData(false);
        const int focus = Confirm(dialog, {{D::LeftEdit, c.left}, {D::TopEdit, c.top}, {D::RightEdit, c.right},
                                           {D::BottomEdit, c.bottom}});
        EXPECT_EQ(focus, c.focus) << c.left << " " << c.top;
        // Stops the test on a wrong count, since the first text is read right below.
        ASSERT_EQ(boxes.texts.size(), c.message ? 1u : 0u) << c.left << " " << c.top;
        if (c.message)
            EXPECT_EQ(boxes.texts[0], c.message);
        else
            EXPECT_EQ(std::vector<int>({dialog.left, dialog.top, dialog.right, dialog.bottom}),
                      std::vector<int>({10, 5, 90, 95}));
    }
}

TEST_F(PlotOutputTest, ExportDialogTakesNumbersAndTheFlags)
{
    using D = CPlotExportDlg;
    platform::test::ScriptedBoxes boxes;
    D dialog;
    dialog.fileName = "/w/run.eps";
    dialog.width = 100;
    dialog.height = 75.5;
    dialog.drawTitle = true;
    dialog.show();
    dialog.UpdateData(false);
    EXPECT_EQ(platform::GetWindowTextUtf8(dialog.GetDlgItem(D::HeightEdit)), "75.5");
    // A decimal comma is not taken as a number, and the focus goes to the width although the
    // height is valid.
    EXPECT_EQ(Confirm(dialog, {{D::WidthEdit, "12,5"}}), D::WidthEdit);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Please enter a number."});
    // A picture of no size, or one too large for its coordinates, is refused.
    for (const auto& [id, text] : std::vector<std::pair<int, std::string>>{
             {D::WidthEdit, "0"}, {D::WidthEdit, "-10"}, {D::HeightEdit, "0.5"}, {D::WidthEdit, "1e12"}}) {
        // Collects the message of this pass alone, apart from the one already recorded in the
        // outer boxes.
        platform::test::ScriptedBoxes refused;
        // The other edit is reset to a valid 100 so that only the value under test can be refused.
        // Without that, the third pass would still find the -10 of the second in the width edit
        // and the focus would land there instead of on the height.
        const int other = id == D::WidthEdit ? D::HeightEdit : D::WidthEdit;
        EXPECT_EQ(Confirm(dialog, {{other, "100"}, {id, text}}), id) << text;
        EXPECT_EQ(refused.texts, std::vector<std::string>{"Please enter a number between 1 and 100000."}) << text;
    }
    // Blanks around a number are accepted: " 80.25 " arrives as 80.25.
    EXPECT_EQ(Confirm(dialog, {{D::WidthEdit, " 80.25 "}, {D::HeightEdit, "75.5"}, {D::FileEdit, "/w/other.eps"}}),
              0);
    EXPECT_EQ(dialog.width, 80.25);
    EXPECT_EQ(dialog.fileName, "/w/other.eps");
    // The flags come through the exchange as they were: the title flag set above stays on, and the
    // description flag, which the test never set, stays off.
    EXPECT_TRUE(dialog.drawTitle);
    EXPECT_FALSE(dialog.drawDescription);
}

// The dialog of the command, answered when it shows.
void AnswerExportDialog(const std::string& path, double width)
{
    // Has to be called before the command that opens the dialog, as that command does not return
    // until the dialog closes. The timer fires only once the dialog's event loop runs, when this
    // function has long returned, hence the captures by value.
    QTimer::singleShot(0, [path, width] {
        auto* dialog = dynamic_cast<CPlotExportDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        platform::SetControlText(dialog->GetDlgItem(CPlotExportDlg::FileEdit), QString::fromStdString(path));
        platform::SetControlText(dialog->GetDlgItem(CPlotExportDlg::WidthEdit), QString::number(width));
        qobject_cast<QPushButton*>(dialog->GetDlgItem(platform::IDOK))->click();
    });
}

TEST_F(PlotOutputTest, PostScriptExportAsksBeforeReplacingAndKeepsItsSettings)
{
    Load();
    const std::string eps = Path("run.eps");
    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // the export looks at the file.
    std::ofstream(eps) << "old";
    {
        // Answering No must leave everything alone: the old content stays, and not even the width
        // typed into the dialog is stored.
        platform::test::ScriptedBoxes boxes({utils::MessageResult::No});
        AnswerExportDialog(eps, 60);
        view->ExportPostScript();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], eps + "\nThis file already exists.\nShould it replace the existing file?");
        EXPECT_EQ(utils::ReadWholeFile(eps), "old");
        EXPECT_TRUE(services.settings.empty());
    }
    {
        platform::test::ScriptedBoxes boxes({utils::MessageResult::Yes});
        AnswerExportDialog(eps, 60);
        view->ExportPostScript();
        EXPECT_TRUE(utils::ReadWholeFile(eps).starts_with("%!PS-Adobe-3.0 EPSF-3.0"));
        // Only the width was typed, so 60 comes from the helper, while the 100 and the 1 are what
        // the dialog held without any stored setting.
        EXPECT_EQ(services.settings[14], "60");
        EXPECT_EQ(services.settings[15], "100");
        EXPECT_EQ(services.settings[16], "1");
    }
    // The window draws with its title and legend again.
    EXPECT_TRUE(view->ActiveState()->showTitle);
    EXPECT_TRUE(view->ActiveState()->showLegend);
}

TEST_F(PlotOutputTest, BitmapExportWritesAnEightBitFileEvenBeforeTheFirstDrawing)
{
    Load();
    services.saveAs = Path("plot.bmp");
    // Confirms that nothing has been drawn yet; otherwise the export could succeed on a leftover
    // picture and the test would prove nothing.
    ASSERT_TRUE(view->PlotBitmap().isNull());
    view->ExportBitmap();
    const std::string bmp = utils::ReadWholeFile(services.saveAs);
    // A bitmap file opens with a 14 byte file header and a 40 byte info header, 54 together, so a
    // larger file holds more than headers. The bit count per pixel sits at offset 28, of which the
    // low byte is enough for 8.
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(bmp[28])), 8);

    platform::test::ScriptedBoxes boxes;
    // The folder does not exist. The export has to report the failure with the path and must not
    // create the folder on the way.
    services.saveAs = Path("gone/plot.bmp");
    view->ExportBitmap();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.texts[0].starts_with("Failed to write file\n" + services.saveAs)) << boxes.texts[0];
    EXPECT_FALSE(std::filesystem::exists(Path("gone")));
}

TEST_F(PlotOutputTest, CopiesPutTheDataAndThePictureOnTheClipboard)
{
    Load();
    view->CopyAsText();
    // One line of names, then one line per point, separated by tabs. Only v1 appears beside time,
    // because v2 is not among the curves chosen on loading.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "time\tv1\n0\t0\n0.5\t1\n1\t2\n1.5\t3\n2\t4\n");
    view->CopyPicture();
    const QImage picture = QApplication::clipboard()->image();
    // The copied picture is twice the window's 400 by 300 in each direction.
    EXPECT_EQ(picture.size(), QSize(800, 600));
    // The window's own picture is drawn again at its size.
    EXPECT_EQ(view->PlotBitmap().size(), QSize(400, 300));
}

TEST_F(PlotOutputTest, PrintingWithMarginsLeavesInkInTheMiddleOnly)
{
    if (utils::FindProgramOnPath("gs").empty())
        GTEST_SKIP() << "ghostscript is not installed";
    Load();
    // Margins in percent of the printable width: 10 for the left edge and 90 for the right. The
    // vertical ones are left without a stored value, and only the horizontal extent is measured
    // below.
    services.settings = {{10, "10"}, {12, "90"}};
    const std::string pdf = Path("page.pdf");
    {
        // The inner scope ends the painter and then the printer, in reverse order of declaration,
        // so the PDF is complete before ghostscript opens it.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        QPainter painter(&printer);
        view->PrintPage(painter, QRect(0, 0, printer.width(), printer.height()));
    }
    const std::string pgm = Path("page.pgm");
    // Starts at a value that is not success, so the check below passes only if the process really
    // reported 0.
    int exitCode = -1;
    ASSERT_TRUE(utils::RunProcess({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw", "-r36",
                                   "-sOutputFile=" + pgm, pdf},
                                  0, utils::RunProcessWait, {}, &exitCode));
    ASSERT_EQ(exitCode, 0);
    ::test::PnmImage image;
    ASSERT_TRUE(::test::ReadPnm(pgm, image));
    ASSERT_EQ(image.channels, 1);
    const int width = image.width;
    const int height = image.height;
    const std::string& pixels = image.pixels;
    // Start values turned inside out: a blank page leaves left at the width and right at -1, which
    // fails the last two checks instead of passing unnoticed.
    int left = width, right = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (static_cast<unsigned char>(pixels[static_cast<std::size_t>(y * width + x)]) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // The printable area starts at the page margin that the PDF keeps.
    const QPrinter reference(QPrinter::HighResolution);
    const QRectF paint = reference.pageLayout().paintRect(QPageLayout::Point);
    // The page was rendered at 36 pixels per inch and the layout is given in points, 72 per inch,
    // so a margin of 12 points is 6 pixels in the picture.
    const double scale = 36.0 / 72.0;
    const double areaLeft = paint.left() * scale;
    const double areaWidth = paint.width() * scale;
    // Two pairs of bounds. For an area 300 pixels wide the leftmost ink must lie 28 to 60 pixels
    // from the area's edge and the rightmost 240 to 272. The outer bounds, with 2 pixels of slack
    // for rounding, prove that the margins are kept; the inner ones prove that the plot fills the
    // space between them.
    EXPECT_GE(left, areaLeft + 0.1 * areaWidth - 2) << left;
    EXPECT_LE(right, areaLeft + 0.9 * areaWidth + 2) << right;
    EXPECT_LE(left, areaLeft + 0.2 * areaWidth) << left;
    EXPECT_GE(right, areaLeft + 0.8 * areaWidth) << right;
}

// The box of the dark pixels of an 8-bit grey picture inside r; empty when
// there are none.
QRect DarkBox(const QImage& grey, const QRect& r)
{
    // Begins as a null rectangle, and uniting that with a pixel gives just the pixel. The loops
    // clip r to the picture, so a region may reach past its edges, and they run to bottom() and
    // right() inclusive, as those are the last row and column inside a QRect.
    QRect box;
    for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), grey.height() - 1); ++y)
        for (int x = std::max(r.left(), 0); x <= std::min(r.right(), grey.width() - 1); ++x)
            if (grey.constScanLine(y)[x] < 100)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(PlotOutputTest, PostScriptExportMatchesTheBitmapExport)
{
    if (utils::FindProgramOnPath("gs").empty())
        GTEST_SKIP() << "ghostscript is not installed";
    // Values in thousandths put an exponent over the axis; a note of
    // 12 points sits under the curve; no grid, so only text is dark.
    document.SetPlots(Plots(1e-3));
    view->OnUpdate(nullptr, plothint::PlotsLoaded, nullptr);
    // 480 pixels at 96 per inch are 127 mm.
    view->resize(480, 480);
    // A fixed font face and size for both exports, as the comparison is about where the text
    // lands.
    services.face = "Arial";
    services.points = 10;
    // The answering helper types only a width, so the other side of the square picture comes from
    // this stored value.
    services.settings[15] = "127";
    view->RebuildPlotBitmap();
    // A reference into the view, not a copy: the changes to grid and notes below take effect in
    // the next rebuild.
    PlotViewState& state = *view->ActiveState();
    state.grid = false;
    auto note = std::make_unique<PlotNote>();
    note->text = "Note";
    note->size = 12;
    note->curve = static_cast<int>(state.dependents[0]);
    // At time 1.5 the curve v1 stands at 0.003, so a note at 0.0005 is well clear of it.
    note->x = 1.5;
    note->y = 0.5e-3;
    state.notes.push_back(std::move(note));
    // The layout read below has to include the note and the missing grid, so the bitmap is built a
    // second time after changing the state.
    view->RebuildPlotBitmap();
    ASSERT_EQ(view->PlotBitmap().width(), 480);
    ASSERT_FALSE(state.curveAreaRects.empty());
    // The regions from the window's layout: the export draws it again.
    const gdc::Rect area = state.curveAreaRects[0];
    const gdc::Rect labels = state.yLabelRects[0];
    const gdc::Point anchor =
        RoundToPoint(MapToPixels(area, state.xAxis, state.yAxes[0], {1.5, 0.5e-3}));
    // Three strips around the curve area that stop short of it, so that its border stays out of
    // the measured boxes. With area.top at 40, for example, the first strip covers rows 0 to 37.
    const struct {
        const char* name;
        QRect r;
    } regions[] = {
        {"title and exponent", QRect(0, 0, 480, area.top - 2)},
        {"y labels", QRect(0, area.top, labels.right - 3, area.bottom - area.top)},
        {"x labels and legend", QRect(0, area.bottom + 8, 480, 480 - area.bottom - 8)},
    };
    // Starts a little left of and above the note's anchor to catch glyphs that reach over it, and
    // is large enough for the short text at 12 points.
    const QRect noteRegion(anchor.x - 4, anchor.y - 12, 100, 40);

    services.saveAs = Path("plot.bmp");
    view->ExportBitmap();
    const std::string eps = Path("plot.eps");
    AnswerExportDialog(eps, 127);
    view->ExportPostScript();
    const std::string pgm = Path("plot.pgm");
    int exitCode = -1;
    // EPSCrop makes the page the size of the picture's bounding box, and 96 pixels per inch turns
    // 127 mm into 480 pixels, so both pictures can be compared pixel by pixel without scaling.
    ASSERT_TRUE(utils::RunProcess({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=pgmraw",
                                   "-r96", "-sOutputFile=" + pgm, eps},
                                  0, utils::RunProcessWait, {}, &exitCode));
    ASSERT_EQ(exitCode, 0);
    // Both pictures become one byte per pixel, the form in which DarkBox reads a scan line.
    const QImage screen = QImage(QString::fromStdString(services.saveAs)).convertToFormat(QImage::Format_Grayscale8);
    const QImage printed = QImage(QString::fromStdString(pgm)).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(screen.size(), QSize(480, 480));
    ASSERT_EQ(printed.size(), QSize(480, 480));
    for (const auto& region : regions) {
        const QRect a = DarkBox(screen, region.r), b = DarkBox(printed, region.r);
        // Two empty boxes would agree with each other, so text missing from both exports has to be
        // caught before the edges are compared.
        ASSERT_FALSE(a.isEmpty()) << region.name;
        ASSERT_FALSE(b.isEmpty()) << region.name;
        // Laid out in the bitmap's pixels, measured in its font: only the
        // drawing of the glyphs differs.
        EXPECT_NEAR(b.top(), a.top(), 1) << region.name;
        EXPECT_NEAR(b.bottom(), a.bottom(), 1) << region.name;
        EXPECT_NEAR(b.left(), a.left(), 1) << region.name;
        EXPECT_NEAR(b.right(), a.right(), 1) << region.name;
    }
    // The note keeps its size in points and its place on the curve area.
    const QRect a = DarkBox(screen, noteRegion), b = DarkBox(printed, noteRegion);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NEAR(b.left(), a.left(), 1);
    EXPECT_NEAR(b.top(), a.top(), 1);
    EXPECT_NEAR(b.right(), a.right(), 1);
    EXPECT_NEAR(b.bottom(), a.bottom(), 1);
}

TEST_F(PlotOutputTest, ALayoutRestoredBeforeThePlotsArriveIsAppliedOnce)
{
    CPlotLayoutSection empty;
    // With no plots and nothing restored, the section states only that there are zero plots.
    view->SavePlotLayout(empty);
    EXPECT_EQ(empty.Values(), (std::vector<std::pair<std::string, std::string>>{{"Plots", "0"}}));

    // Path comes first on purpose: it is the window's own key, and the comparison below skips
    // exactly this first entry. The imported plot is stored as a quoted path and the plot's index
    // in that file, here the document's own listing.
    const std::vector<std::pair<std::string, std::string>> stored = {
        {"Path", "./run.o"},   {"Dependents0", "2,1"}, {"LogX0", "1"},
        {"ImportedPlots0", "1"}, {"ImportedPlot0_0", "\"" + Path("run.o") + "\",0"}};
    view->RestoreState(std::make_unique<CPlotLayoutSection>(stored));
    EXPECT_TRUE(view->HasSavedLayout());
    // Saved again before the plots arrive: the section waiting is kept, but
    // for the window's own keys, which the layout writes itself.
    CPlotLayoutSection waiting;
    view->SavePlotLayout(waiting);
    EXPECT_EQ(waiting.Values(), (std::vector<std::pair<std::string, std::string>>(stored.begin() + 1, stored.end())));
    Load();
    EXPECT_FALSE(view->HasSavedLayout());
    view->RebuildPlotBitmap();
    const PlotViewState* s = view->ActiveState();
    ASSERT_NE(s, nullptr);
    // The stored order 2,1 is kept, not sorted.
    EXPECT_EQ(s->dependents, (std::vector<unsigned>{2, 1}));
    EXPECT_TRUE(s->logX);
    EXPECT_EQ(s->VariableCount(), 6);  // the plot imported into itself
    EXPECT_EQ(s->activeCurve, -1);

    CPlotLayoutSection saved;
    // Saving after the layout was applied gives back the values it was restored from, now written
    // from the live state.
    view->SavePlotLayout(saved);
    EXPECT_EQ(saved.GetString("Dependents0"), "2,1");
    EXPECT_EQ(saved.GetString("ImportedPlots0"), "1");
    EXPECT_EQ(saved.GetString("LogX0"), "1");
}

}  // namespace
}  // namespace vexdesk

namespace vexdesk {
namespace {

TEST_F(PlotOutputTest, CustomRangesAreEditedInPlaceAndWrittenIntoTheCurrentLevel)
{
    Load();
    view->RebuildPlotBitmap();
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<CPlotCustomRangesDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        CTreeListItem* row = dialog->List()->GetRootItem()->firstChild;
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetText(), "time");
        EXPECT_EQ(row->GetColumnText(1), "0");
        EXPECT_EQ(row->GetColumnText(2), "2");
        row = row->next;  // v1: 0..4
        // Setting the cells only changes their text; OnRowEdited takes the values over and writes
        // them back formatted. The cell then shows 1.5E+03, while the stored range ends at exactly
        // 1500.
        row->SetColumnText(1, "3");
        row->SetColumnText(2, "1500");
        dialog->OnRowEdited(row);
        EXPECT_EQ(row->GetColumnText(2), "1.5E+03");
        row = row->next;  // v2: a maximum below the minimum
        // The maximum 1 lies below the minimum 5 and is raised to it, which leaves a range without
        // extent for the view to widen.
        row->SetColumnText(1, "5");
        row->SetColumnText(2, "1");
        dialog->OnRowEdited(row);
        EXPECT_EQ(row->GetColumnText(2), "5");
        qobject_cast<QPushButton*>(dialog->GetDlgItem(CPlotCustomRangesDlg::CloseButton))->click();
    });
    view->CustomRanges();
    const PlotViewState& s = *view->ActiveState();
    // The edits go into the existing level; no further zoom level is added. The row for time was
    // not edited, so the last member of its range stays false.
    EXPECT_EQ(s.zoomLevels.size(), 1u);
    EXPECT_EQ(s.RangeOf(0), (RangeEntry{0, 2, false}));
    EXPECT_EQ(s.RangeOf(1), (RangeEntry{3, 1500, true}));
    // 5..5 opens to 0..10.
    EXPECT_EQ(s.RangeOf(2), (RangeEntry{0, 10, true}));
}

}  // namespace
}  // namespace vexdesk

namespace vexdesk {
namespace {

// Renders the list as text for comparison: headings start with #, other rows show their check
// mark, and (X) follows a name whose bold column is 0, which marks the X variable of its plot.
std::vector<std::string> Rows(CTreeListCtrl& list)
{
    std::vector<std::string> rows;
    for (CTreeListItem* row = list.GetRootItem()->firstChild; row; row = row->next)
        rows.push_back((row->kind == CTreeListItem::Heading ? "# " : (row->checked ? "[x] " : "[ ] ")) +
                       row->GetText() + (row->boldColumn == 0 ? " (X)" : ""));
    return rows;
}

// Counts from 0 and includes heading rows, so row numbers and variable indices drift apart after
// the first heading. Answers null when the list is shorter.
CTreeListItem* Row(CTreeListCtrl& list, int n)
{
    CTreeListItem* row = list.GetRootItem()->firstChild;
    while (row && n-- > 0)
        row = row->next;
    return row;
}

TEST_F(PlotOutputTest, SelectVariablesChoosesCurvesImportsAndRemovesPlots)
{
    Load();
    view->RebuildPlotBitmap();
    QTimer::singleShot(0, [this] {
        auto* dialog = dynamic_cast<CPlotSelectvarsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        CTreeListCtrl& list = *dialog->List();
        EXPECT_EQ(Rows(list), (std::vector<std::string>{"[ ] time (X)", "[x] v1", "[ ] v2"}));
        // The listing's own plot, imported into itself: not read again.
        CPlotSelectImportDlg import(document.GetPlots(), Path("run.o"), Path("RUN.o"), dialog);
        QTimer::singleShot(0, [&import] {
            import.Variables()->SelectItem(Row(*import.Variables(), 1), 0, false, false);
            import.OnOK();
        });
        // Runs nested inside the outer dialog's timer callback. The import dialog is a local
        // captured by reference, which holds because the inner timer fires while DoModal is still
        // running.
        ASSERT_EQ(import.DoModal(), platform::IDOK);
        ASSERT_NE(import.result, nullptr);
        EXPECT_FALSE(import.result->owned);
        // The same plot object as the document's, not a copy, which is why the result does not own
        // it. RUN.o counts as run.o here despite the different case.
        EXPECT_EQ(import.result->plot, (*document.GetPlots())[0]);
        EXPECT_EQ(import.independentIndex, 1);
        // Hands the result over to the dialog, so import.result must not be read after this.
        dialog->Import(std::move(import.result), import.independentIndex);
        EXPECT_EQ(Rows(list), (std::vector<std::string>{"[ ] time (X)", "[x] v1", "[ ] v2", "# RUN.o: Response",
                                                        "[ ] time", "[ ] v1 (X)", "[ ] v2"}));
        // The test sets the mark itself and then calls the handler, as a click would. Row 6 is
        // variable 5, one less because of the heading in row 3; the curve list comes out ascending
        // although 5 was checked before 2.
        Row(list, 6)->checked = true;
        dialog->OnRowChecked(Row(list, 6));
        Row(list, 2)->checked = true;
        dialog->OnRowChecked(Row(list, 2));
        EXPECT_EQ(dialog->dependents[0], (std::vector<unsigned>{1, 2, 5}));
        EXPECT_TRUE(dialog->OnRowCommand(Row(list, 4), CPlotSelectvarsDlg::IndependentCommand));
        // One entry per plot, each counted within its own plot: the imported time is 0 here, not
        // 3.
        EXPECT_EQ(dialog->independents[0], (std::vector<unsigned>{0, 0}));
        // Refused for a row of the listing's own plot. The next call accepts a row of the imported
        // plot, and its curve, variable 5, leaves the list together with it.
        EXPECT_FALSE(dialog->OnRowCommand(Row(list, 1), CPlotSelectvarsDlg::RemovePlotCommand));
        EXPECT_TRUE(dialog->OnRowCommand(Row(list, 5), CPlotSelectvarsDlg::RemovePlotCommand));
        EXPECT_EQ(dialog->dependents[0], (std::vector<unsigned>{1, 2}));
        EXPECT_EQ(Rows(list), (std::vector<std::string>{"[ ] time (X)", "[x] v1", "[x] v2"}));
        // The command toggles: v1 was a curve and stops being one, which leaves only v2.
        EXPECT_TRUE(dialog->OnRowCommand(Row(list, 1), CPlotSelectvarsDlg::DependentCommand));
        qobject_cast<QPushButton*>(dialog->GetDlgItem(platform::IDOK))->click();
    });
    view->SelectVariables();
    view->RebuildPlotBitmap();
    const PlotViewState& s = *view->ActiveState();
    EXPECT_EQ(s.dependents, std::vector<unsigned>{2});
    EXPECT_EQ(s.activeCurve, 0);
}

// A problem's transient and AC analyses list their tables under its one
// title, as the solver writes them: the lists of result tables tell them
// apart by their analyses.
TEST_F(PlotOutputTest, ResultTablesAreNamedByTheirAnalyses)
{
    // Builds one listing table whose title is the same each time, so the independent variable's
    // name and unit are all that can tell the analyses apart.
    const auto table = [](const char* independent) {
        return std::string("\n#  CE amplifier\n\n  X ...    ") + independent +
               "\n  1 ...    out \n\n       X               1      \n"
               "  1.000000e+000  2.000000e+000\n  3.000000e+000  4.000000e+000\n\n";
    };
    std::ofstream(Path("amp.o"), std::ios::binary) << table("time [s]") + table("freq [Hz]");
    PlotsPtr plots = LoadPlotsFromFile(Path("amp.o"));
    ASSERT_NE(plots, nullptr);
    ASSERT_EQ(plots->size(), 2u);
    std::vector<std::unique_ptr<PlotViewState>> states;
    CPlotSelectvarsDlg dialog(plots.get(), Path("amp.o"), &states);
    dialog.selectedPlot = 0;
    std::vector<std::string> tables;
    std::vector<std::string> imports;
    QTimer::singleShot(0, [&] {
        auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(CPlotSelectvarsDlg::TableCombo));
        // A missing combo box skips the loop and shows up as a failed comparison at the end, not
        // as a crash inside the callback.
        for (int i = 0; combo && i < combo->count(); ++i)
            tables.push_back(combo->itemText(i).toStdString());
        CPlotSelectImportDlg import(plots.get(), Path("amp.o"), Path("amp.o"), &dialog);
        QTimer::singleShot(0, [&] {
            for (CTreeListItem* row = import.Plots()->GetRootItem()->firstChild; row; row = row->next)
                imports.push_back(row->GetText());
            import.EndDialog(platform::IDCANCEL);
        });
        import.DoModal();
        // Reached only after the nested import dialog has closed, so the dialogs end from the
        // inside out.
        dialog.EndDialog(platform::IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(tables, (std::vector<std::string>{"1. CE amplifier (transient analysis)", "2. CE amplifier (AC analysis)"}));
    EXPECT_EQ(imports, (std::vector<std::string>{"CE amplifier (transient analysis)", "CE amplifier (AC analysis)"}));
}

// The listing's own plot imported into the dialog's plot, X variable 0.
void ImportOwnPlot(CPlotSelectvarsDlg& dialog, CPlots* plots, const std::string& path)
{
    CPlotSelectImportDlg import(plots, path, path, &dialog);
    // Accepts without selecting anything, so the dialog's initial choice of plot and X variable is
    // what gets imported.
    QTimer::singleShot(0, [&import] { import.OnOK(); });
    ASSERT_EQ(import.DoModal(), platform::IDOK);
    dialog.Import(std::move(import.result), import.independentIndex);
}

TEST_F(PlotOutputTest, RemovingAnImportedPlotKeepsTheOtherCurvesOnTheirVariablesEvenOnCancel)
{
    Load();
    view->RebuildPlotBitmap();
    // Own variables 0..2, imported plot A 3..5, imported plot B 6..8; the
    // curves are the own v1 and B's v2.
    QTimer::singleShot(0, [this] {
        auto* dialog = dynamic_cast<CPlotSelectvarsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ImportOwnPlot(*dialog, document.GetPlots(), Path("run.o"));
        ImportOwnPlot(*dialog, document.GetPlots(), Path("run.o"));
        CTreeListCtrl& list = *dialog->List();
        // Two headings precede this row, at 3 and 7, so row 10 is variable 8, the v2 of plot B.
        Row(list, 10)->checked = true;
        dialog->OnRowChecked(Row(list, 10));
        EXPECT_EQ(dialog->dependents[0], (std::vector<unsigned>{1, 8}));
        qobject_cast<QPushButton*>(dialog->GetDlgItem(platform::IDOK))->click();
    });
    view->SelectVariables();
    view->RebuildPlotBitmap();
    ASSERT_EQ(view->ActiveState()->dependents, (std::vector<unsigned>{1, 8}));
    // A recognisable range on variable 8, to see whether it follows the variable when the indices
    // shift.
    view->ActiveState()->CurrentLevel()[8] = {-5, 50, true};

    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<CPlotSelectvarsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Row 4 is the first variable of plot A. The removal changes the plot at once, so the
        // Cancel that follows does not bring A back.
        EXPECT_TRUE(dialog->OnRowCommand(Row(*dialog->List(), 4), CPlotSelectvarsDlg::RemovePlotCommand));
        qobject_cast<QPushButton*>(dialog->GetDlgItem(platform::IDCANCEL))->click();
    });
    view->SelectVariables();
    view->RebuildPlotBitmap();
    const PlotViewState& s = *view->ActiveState();
    ASSERT_EQ(s.plot->imported.size(), 1u);
    // Plot A held three variables, so B's v2 moves from 8 to 5, while the own v1, below the
    // removed ones, stays at 1.
    EXPECT_EQ(s.dependents, (std::vector<unsigned>{1, 5}));
    ASSERT_NE(s.Variable(5), nullptr);
    EXPECT_EQ(s.GroupOf(5), 1);
    EXPECT_EQ(s.Variable(5)->name, "v2");
    // B's custom range went with it.
    EXPECT_EQ(s.RangeOf(5), (RangeEntry{-5, 50, true}));
    // The level loses A's entries as well, 9 ranges becoming 6. Erasing them at A's position is
    // what keeps the later ranges matched to their variables.
    EXPECT_EQ(s.CurrentLevel().size(), 6u);
}

TEST_F(PlotOutputTest, ImportingAFileWithoutTablesSaysSoAndCancels)
{
    Load();
    const std::string empty = Path("empty.o");
    std::ofstream(empty) << "no tables\n";
    platform::test::ScriptedBoxes boxes;
    CPlotSelectImportDlg import(document.GetPlots(), Path("run.o"), empty);
    // No timer answers this dialog: without tables it has to end on its own, or the test would
    // hang here. The result stays null and the index stays -1.
    EXPECT_EQ(import.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"There are no tables to be plotted in\n" + empty});
    EXPECT_EQ(import.result, nullptr);
    EXPECT_EQ(import.independentIndex, -1);
}

TEST_F(PlotOutputTest, ImportingAnotherListingOwnsTheChosenPlot)
{
    Load();
    const std::string other = Path("other.o");
    // Two tables of different width, so that the chosen plot and variable cannot be mistaken for
    // the defaults: Second has three variables, and c is its index 2.
    std::ofstream(other) << "#  First\n\n  X ...    t\n  1 ...    a\n\n       X               1\n 0.0 1.0\n 1.0 2.0\n\n"
                         << "#  Second\n\n  X ...    s\n  1 ...    b\n  2 ...    c\n\n       X      1      2\n"
                         << " 0.0 5.0 6.0\n 1.0 7.0 8.0\n\n";
    CPlotSelectImportDlg import(document.GetPlots(), Path("run.o"), other);
    QTimer::singleShot(0, [&import] {
        EXPECT_EQ(Rows(*import.Plots()), (std::vector<std::string>{"[ ] First", "[ ] Second"}));
        import.Plots()->SelectItem(Row(*import.Plots(), 1), 0, false, false);
        import.ShowPlot(1);
        EXPECT_EQ(Rows(*import.Variables()), (std::vector<std::string>{"[ ] s", "[ ] b", "[ ] c"}));
        import.Variables()->SelectItem(Row(*import.Variables(), 2), 0, false, false);
        import.OnOK();
    });
    ASSERT_EQ(import.DoModal(), platform::IDOK);
    ASSERT_NE(import.result, nullptr);
    // The plot was read from another file and the document does not hold it, so the result has to
    // own it, unlike a plot imported from the document's own listing.
    EXPECT_TRUE(import.result->owned);
    EXPECT_EQ(import.result->index, 1);
    EXPECT_EQ(import.result->plot->title, "Second");
    EXPECT_EQ(import.independentIndex, 2);
}

}  // namespace
}  // namespace vexdesk
