/*
 * Keeps the windows and settings callbacks that plot views share in function-local statics, each
 * created when first asked for. The host should be set before a window is first requested, because
 * the parent is looked up only when the window is made. Without callbacks, windows get no parent,
 * settings read as empty and writes are dropped.
 */
#include "vexdesk/plot/PlotWindows.h"

#include "vexdesk/plot/PlotCursorDlg.h"
#include "vexdesk/plot/PlotTextPropertiesDlg.h"
#include "vexdesk/plot/PlotToolbar.h"

#include <QPointer>

namespace vexdesk {

namespace {

PlotWindowHost& Host()
{
    static PlotWindowHost host;
    return host;
}

// The QPointer turns null when Qt deletes the window, for instance with its parent, so the next
// PlotCursorWindow call makes a new one.
QPointer<CPlotCursorDlg>& Cursor()
{
    static QPointer<CPlotCursorDlg> window;
    return window;
}

QPointer<CPlotTextPropertiesDlg>& TextProperties()
{
    static QPointer<CPlotTextPropertiesDlg> window;
    return window;
}

QPointer<CPlotToolbar>& Toolbar()
{
    static QPointer<CPlotToolbar> toolbar;
    return toolbar;
}

QWidget* Parent()
{
    return Host().parent ? Host().parent() : nullptr;
}

}  // namespace

void SetPlotWindowHost(PlotWindowHost host)
{
    Host() = std::move(host);
}

std::string PlotSetting(int record)
{
    return Host().setting ? Host().setting(record) : std::string();
}

void WritePlotSetting(int record, const std::string& text)
{
    if (Host().writeSetting)
        Host().writeSetting(record, text);
}

CPlotCursorDlg& PlotCursorWindow()
{
    if (!Cursor())
        Cursor() = new CPlotCursorDlg(Parent());
    return *Cursor();
}

CPlotTextPropertiesDlg& PlotTextPropertiesWindow()
{
    if (!TextProperties())
        TextProperties() = new CPlotTextPropertiesDlg(Parent());
    return *TextProperties();
}

CPlotCursorDlg* PlotCursorWindowIfMade()
{
    return Cursor();
}

CPlotTextPropertiesDlg* PlotTextPropertiesWindowIfMade()
{
    return TextProperties();
}

CPlotToolbar* PlotToolbarOf()
{
    return Toolbar();
}

void SetPlotToolbar(CPlotToolbar* toolbar)
{
    Toolbar() = toolbar;
}

void DestroyPlotWindows()
{
    // Deleting null does nothing, so windows not yet made need no check. The tool bar is left
    // alone.
    delete Cursor().data();
    delete TextProperties().data();
    Cursor() = nullptr;
    TextProperties() = nullptr;
}

}  // namespace vexdesk
