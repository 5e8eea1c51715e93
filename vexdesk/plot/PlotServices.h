#pragma once

#include <atomic>
#include <string>

// What the plot documents reach in the application: the status bar's
// progress items. The shell installs its own; without one there is no
// progress to show.

namespace vexdesk {

class IPlotServices {
public:
    virtual ~IPlotServices() = default;
    // A progress item with the label whose cancel flag (may be null) the
    // user may set; its key, -1 when none could be made.
    virtual int BeginProgress(const std::string& label, std::atomic<bool>* cancel) = 0;
    // Any thread.
    virtual void SetProgressPos(int key, int percent) = 0;
    // Sets the item's cancel flag and removes the item; nothing for -1.
    virtual void EndProgress(int key) = 0;
    // The hint bubble of the string unless the user turned it off under the
    // value name.
    virtual void ShowHint(unsigned /*stringId*/, const std::string& /*valueName*/) {}
    // The face and point size of the screen's plot font; an empty face and 0
    // leave the choice to the view.
    virtual std::string PlotFontFace() { return {}; }
    virtual int PlotFontSize() { return 0; }

    // Printing, export and the clipboard: a setting of the settings table by
    // number (empty without a table: the caller's default applies), the
    // font of a style section (2 print, 3 export), the save-file dialog
    // (empty on Cancel) and the export page of the plot options.
    virtual std::string GetSetting(int /*n*/) { return {}; }
    virtual void WriteSetting(int /*n*/, const std::string& /*text*/) {}
    virtual std::string StyleFontFace(int /*section*/) { return {}; }
    virtual int StyleFontSize(int /*section*/) { return 0; }
    virtual std::string PromptSaveFile(const std::string& /*filter*/, const std::string& /*initialPath*/) { return {}; }
    virtual std::string PromptOpenFile(const std::string& /*filter*/, const std::string& /*initialFolder*/) { return {}; }
    virtual void ShowPlotExportOptions() {}
    // The guide's topic of a plot dialog, for its Help button.
    virtual void ShowDialogHelp(int /*templateId*/) {}
};

class CNoPlotServices : public IPlotServices {
public:
    int BeginProgress(const std::string&, std::atomic<bool>*) override { return -1; }
    void SetProgressPos(int, int) override {}
    void EndProgress(int) override {}
};

// Returns the previous services; null restores the default.
IPlotServices* SetPlotServices(IPlotServices* services);
IPlotServices& GetPlotServices();

}  // namespace vexdesk
