/*
 * Sends the plot window's picture or data out: to the clipboard, a bitmap file, a PostScript file
 * or a printer. AddOutputCommands binds the commands to the methods below. Those that read the
 * view state keep the plots through OutputPlotsHold, while the picture outputs use the view's own
 * bitmap. Drawing for an output borrows that bitmap or state, so CopyPicture, PrintPage and a
 * PostScript export that was carried out end by rebuilding the bitmap for the window.
 */
#include "platform/CmdUI.h"
#include "platform/GuiServices.h"
#include "platform/Seams.h"
#include "platform/Dialog.h"
#include "platform/StandardCommands.h"
#include "platform/gdc/qt/QtMeasureDC.h"
#include "platform/gdc/qt/WindowsGDC.h"
#include "utils/Convert.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/plot/PlotDocBase.h"
#include "vexdesk/plot/PlotExportDlg.h"
#include "vexdesk/plot/PlotServices.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/plot/core/PlotExport.h"
#include "vexdesk/plot/core/PlotRender.h"
#include "vexdesk/ui/DialogHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>

namespace vexdesk {

namespace {

// The help topic of plot windows.
constexpr unsigned int PlotViewHelpTopic = 1113;

inline constexpr unsigned ReplaceFileText = 3256;

// Settings of the table used here, with the table's defaults for a view
// without a shell.
enum Setting : int {
    ScalingLeft = 10,
    ScalingTop = 11,
    ScalingRight = 12,
    ScalingBottom = 13,
    ExportWidth = 14,
    ExportHeight = 15,
    ExportTitle = 16,
    ExportDescription = 17,
};

// An empty setting counts as unset. The function shares its name with the enum above, and a plain
// Setting means the function.
std::string Setting(int n, const char* fallback)
{
    std::string text = GetPlotServices().GetSetting(n);
    return text.empty() ? std::string(fallback) : text;
}

int SettingInt(int n, int fallback)
{
    const std::string text = GetPlotServices().GetSetting(n);
    // The fallback stands in for an empty text only: with a fallback of 100, "" gives 100 but "0"
    // gives 0.
    return text.empty() ? fallback : utils::StringToInt(text);
}

void RegisterPlotOutputStrings()
{
    static const utils::StringTableEntry kStrings[] = {
        {ReplaceFileText, "{}\nThis file already exists.\nShould it replace the existing file?"},
    };
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kStrings); });
}

// The wait cursor while an output is made.
struct WaitCursor {
    // Qt stacks override cursors, so each one set needs exactly one restore. A copy would restore
    // twice, hence the deleted copying.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The view's plots held for one output.
class OutputPlotsHold {
public:
    // Acquires on construction and releases on destruction, so early returns and exceptions give
    // the plots back too. Copying is deleted because a second release would have no acquire to
    // match.
    explicit OutputPlotsHold(CPlotViewBase& view) : m_view(view), m_plots(view.AcquirePlots()) {}
    ~OutputPlotsHold()
    {
        if (m_plots)
            m_view.ReleasePlots(m_plots);
    }
    OutputPlotsHold(const OutputPlotsHold&) = delete;
    OutputPlotsHold& operator=(const OutputPlotsHold&) = delete;
    // Null without plots and also when the view has no active state; the pointer is meant for use
    // while the hold lives.
    PlotViewState* State() const { return m_plots ? m_view.ActiveState() : nullptr; }

private:
    CPlotViewBase& m_view;
    CPlots* m_plots;
};

}  // namespace

void CPlotView::AddOutputCommands()
{
    // ExportPostScript loads its question from this table, so it is registered before any command
    // can run.
    RegisterPlotOutputStrings();
    OnCommand(platform::cmd::EditCopy, [this] { CopyPicture(); });
    OnCommand(plotcmd::CopyAsText, [this] { CopyAsText(); });
    OnCommand(plotcmd::ExportBitmap, [this] { ExportBitmap(); });
    OnCommand(plotcmd::ExportPostScript, [this] { ExportPostScript(); });
    OnCommand(plotcmd::PrintScaling, [this] { PrintScaling(); });
    OnCommand(platform::cmd::FilePrint, [this] { Print(false); });
    OnCommand(platform::cmd::FilePrintPreview, [this] { Print(true); });
    OnCommand(plotcmd::CustomRange, [this] { CustomRanges(); });
    // F1: the page of plot windows.
    OnCommand(platform::cmd::Help, [] { platform::ShowHelp({platform::HelpRequest::Kind::Topic, PlotViewHelpTopic}); });
    OnCommand(plotcmd::SetVariables, [this] { SelectVariables(); });
    // Choosing variables depends on IsAttached, whereas the outputs below need a document that has
    // plots.
    CCommandTarget::OnUpdate(plotcmd::SetVariables, [this](platform::CmdUI& ui) { ui.Enable(IsAttached()); });
    for (const int id : {platform::cmd::EditCopy, plotcmd::CopyAsText, plotcmd::ExportBitmap, plotcmd::ExportPostScript,
                         platform::cmd::FilePrint, platform::cmd::FilePrintPreview})
        CCommandTarget::OnUpdate(id, [this](platform::CmdUI& ui) {
            const CPlotDocBase* document = GetPlotDoc();
            ui.Enable(document && document->GetPlots());
        });
}

void CPlotView::CopyPicture()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    {
        WaitCursor wait;
        // The view's own bitmap is redrawn with the clipboard's properties, then copied, so the
        // clipboard has pixels of its own when the bitmap is rebuilt for the window below.
        const PlotProperties clip = gdc::PlotPropertySet[gdc::OutputClip];
        RebuildPlotBitmap(&clip, 2);
        clipboard->setImage(PlotBitmap().copy());
    }
    RebuildPlotBitmap(nullptr, 1);
}

void CPlotView::CopyAsText()
{
    WaitCursor wait;
    OutputPlotsHold hold(*this);
    // Without a state the clipboard keeps what it had.
    if (const PlotViewState* state = hold.State())
        platform::SetClipboardText(PlotDataText(*state));
}

void CPlotView::ExportBitmap()
{
    // A note being edited is finished first, so what goes out holds its text.
    EndNoteEditing();
    FilterList filters;
    AddStringFilter(filters, 3241);
    AddStringFilter(filters, 3239);
    const std::string path = GetPlotServices().PromptSaveFile(JoinFileFilters(filters), {});
    if (path.empty())
        return;
    // A window never drawn yet has no picture to write.
    if (PlotBitmap().isNull() || PlotBitmap().size() != size())
        RebuildPlotBitmap();
    std::optional<DibBlock> dib = BitmapToDIB(PlotBitmap(), BI_RGB, 8);
    std::ostringstream data;
    // Stays in place when the conversion or the writing into memory fails, so that case gets a
    // message too. The file is touched only once its data is complete.
    int error = EINVAL;
    if (dib && WriteDIBFile(*dib, data))
        error = utils::WriteFileAtomically(path, data.str(), path + ".XXXXXX", 0, utils::NewFileMode());
    if (error != 0)
        utils::ShowMessage("Failed to write file\n" + path + "\n" + std::strerror(error), utils::MessageStyle::IconError);
}

void CPlotView::ExportPostScript()
{
    // A note being edited is finished first, so what goes out holds its text.
    EndNoteEditing();
    // Held through the dialog and the export, since state points into what the view keeps for
    // these plots.
    OutputPlotsHold hold(*this);
    PlotViewState* state = hold.State();
    if (!state)
        return;
    CPlotExportDlg dialog(this);
    const CPlotDocBase* document = GetPlotDoc();
    dialog.fileName = utils::ChangeExtension(document->GetPathName(), "eps");
    dialog.width = utils::FromString<double>(Setting(ExportWidth, "100"));
    dialog.height = utils::FromString<double>(Setting(ExportHeight, "100"));
    dialog.drawTitle = SettingInt(ExportTitle, 1) != 0;
    dialog.drawDescription = SettingInt(ExportDescription, 1) != 0;
    if (dialog.DoModal() != platform::IDOK)
        return;
    std::error_code error;
    // The form with an error code does not throw; a path that cannot be examined counts as not
    // existing and raises no question.
    if (std::filesystem::exists(dialog.fileName, error)) {
        std::string question = utils::LoadStringResource(ReplaceFileText);
        utils::FormatPlaceholder(question, dialog.fileName);
        if (utils::ShowMessage(question, utils::MessageStyle::YesNo | utils::MessageStyle::IconQuestion) !=
            utils::MessageResult::Yes)
            return;
    }
    IPlotServices& services = GetPlotServices();
    // Remembered only after the overwrite question, so a No changes no setting, but before the
    // export, so a failed one still keeps the choices.
    services.WriteSetting(ExportWidth, utils::ToString(dialog.width));
    services.WriteSetting(ExportHeight, utils::ToString(dialog.height));
    services.WriteSetting(ExportTitle, dialog.drawTitle ? "1" : "0");
    services.WriteSetting(ExportDescription, dialog.drawDescription ? "1" : "0");
    // The renderer takes these two choices from the view state, so they are set there for the
    // length of the export.
    state->showTitle = dialog.drawTitle;
    state->showLegend = dialog.drawDescription;
    try {
        // Inside the try block, so the normal cursor is back before a failure's message appears.
        WaitCursor wait;
        gdc::CQtMeasureDC measure;
        // Laid out in the pixels of the bitmap, as the window and its bitmap export.
        const double pixelsPerInch = PlotBitmap().isNull() ? 96.0 : PlotBitmap().logicalDpiY();
        // The sizes pass through utils::Round here, while the settings above keep them as entered.
        ExportPlotPostScript(dialog.fileName, static_cast<double>(utils::Round(dialog.width)),
                             static_cast<double>(utils::Round(dialog.height)), *state, services.StyleFontFace(3),
                             services.StyleFontSize(3), measure, pixelsPerInch);
    } catch (const std::exception& failure) {
        utils::ShowMessage(failure.what(), utils::MessageStyle::IconError);
    }
    // Reached after a failed export as well, because the handler above does not leave the method.
    // Both parts are then on for the window, whatever the dialog chose.
    state->showTitle = true;
    state->showLegend = true;
    RebuildPlotBitmap(nullptr, 1);
}

void CPlotView::PrintScaling()
{
    CPlotPrintscalingDlg dialog(this);
    dialog.left = SettingInt(ScalingLeft, 0);
    dialog.right = SettingInt(ScalingRight, 100);
    dialog.top = SettingInt(ScalingTop, 0);
    dialog.bottom = SettingInt(ScalingBottom, 100);
    // A Cancel writes nothing. After an OK the dialog has checked that each margin lies in 0 to
    // 100 and that left is below right and top below bottom, which PrintPage relies on when it
    // reads them.
    if (dialog.DoModal() != platform::IDOK)
        return;
    IPlotServices& services = GetPlotServices();
    services.WriteSetting(ScalingLeft, std::to_string(dialog.left));
    services.WriteSetting(ScalingRight, std::to_string(dialog.right));
    services.WriteSetting(ScalingTop, std::to_string(dialog.top));
    services.WriteSetting(ScalingBottom, std::to_string(dialog.bottom));
}

void CPlotView::PrintPage(QPainter& painter, const QRect& page)
{
    {
        OutputPlotsHold hold(*this);
        PlotViewState* state = hold.State();
        if (!state)
            return;
        gdc::CWindowsGDC dc(&painter);
        IPlotServices& services = GetPlotServices();
        const std::string face = services.StyleFontFace(2);
        const int points = services.StyleFontSize(2);
        // Size and face fall back separately: a style with a face but no positive size prints in
        // that face at 10 points.
        dc.SelectFont(dc.CreatePointFont(points > 0 ? points : 10, face.empty() ? std::string("Arial") : face));
        // The state belongs to the window, so its rectangle is put back after the page is drawn.
        const gdc::Rect saved = state->clientRect;
        // The far edges are left plus width and top plus height, because QRect::right() and
        // bottom() are one less: 999 for a width of 1000 starting at 0.
        state->clientRect = PrintRect({page.left(), page.top(), page.left() + page.width(), page.top() + page.height()},
                                      SettingInt(ScalingLeft, 0), SettingInt(ScalingTop, 0),
                                      SettingInt(ScalingRight, 100), SettingInt(ScalingBottom, 100));
        state->properties = gdc::PlotPropertySet[gdc::OutputPrint];
        RenderPlot(dc, *state);
        state->clientRect = saved;
    }
    // Runs after the block, when the hold has been released, and draws the window's picture again.
    RebuildPlotBitmap(nullptr, 1);
}

void CPlotView::Print(bool preview)
{
    // A note being edited is finished first, so what goes out holds its text.
    EndNoteEditing();
    // Checked before any printer dialog opens. No hold is kept across the dialogs; PrintPage takes
    // its own for each painting.
    const CPlotDocBase* document = GetPlotDoc();
    if (!document || !document->GetPlots())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(document->GetTitle()));
    // Shared by preview and printing. The painter ends with the call, which finishes the output on
    // the target.
    const auto paint = [this](QPrinter* target) {
        QPainter painter(target);
        PrintPage(painter, QRect(0, 0, target->width(), target->height()));
    };
    if (preview) {
        QPrintPreviewDialog dialog(&printer, this);
        // The preview asks for the page whenever it needs it, possibly several times, and each
        // request draws it anew.
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, paint);
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, this);
    // F1 there explains the Print command.
    dialog.setProperty(platform::kHelpCommandProperty, platform::cmd::FilePrint);
    if (dialog.exec() == QDialog::Accepted)
        paint(&printer);
}

}  // namespace vexdesk
