#pragma once

#include "vexdesk/shell/DialogRegistry.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QTreeWidgetItem;
class QWidget;

// The dialog screenshot tool for writers of the user's guide: a script names
// registered dialogs, fills and clicks their controls and captures each as a
// PNG picture. It runs only when vexdesk is started with
// --dialog-screenshots <script> --screenshot-dir <folder>.

namespace vexdesk {

// (symbol, number) pairs of "#define NAME NUMBER" lines, in file order.
using ResourceIdList = std::vector<std::pair<std::string, int>>;
// Throws std::runtime_error when the header cannot be read.
ResourceIdList LoadResourceIds(const std::string& headerPath);

// "IDD_PLOT_EXPORT" -> "plot-export": the symbol after its first "_",
// underscores as hyphens, lower case.
std::string CaptureNameOfSymbol(const std::string& symbol);
// Letters, digits, "_" and "-" only: a name that stays in the folder.
bool IsValidCaptureName(const std::string& name);

class CDialogScreenshots {
public:
    // Pictures go into the folder, which must exist. Texts of the string
    // table come from strings (by number).
    CDialogScreenshots(const std::vector<DialogRegistration>& registry, std::string folder, ResourceIdList ids,
                       std::function<std::string(int)> strings);
    ~CDialogScreenshots();
    CDialogScreenshots(const CDialogScreenshots&) = delete;
    CDialogScreenshots& operator=(const CDialogScreenshots&) = delete;

    // Asked before each dialog of the script opens: true ends the run there,
    // the pictures taken so far kept (the main window was closed meanwhile).
    void SetStopRequest(std::function<bool()> stop) { m_stop = std::move(stop); }
    // Runs the script's lines; throws std::runtime_error with the line's
    // number (from 0) on the first fault. The dialog open then stays open.
    void Run(const std::vector<std::string>& lines);
    // Whether the stop request ended the run before the script's end.
    bool Stopped() const noexcept { return m_stopped; }
    // The capture names taken, in order.
    const std::vector<std::string>& Captures() const noexcept { return m_captures; }
    // The dialog open now; null between blocks.
    QWidget* OpenDialog() const noexcept { return m_open.dialog.get(); }

private:
    void Header(const std::string& line);
    void Command(const std::string& line);
    void Capture();
    int LookupResourceId(const std::string& symbol) const;
    std::string TranslateResourceText(const std::string& text) const;
    QWidget* FindControl(int id) const;
    void Pump(int times) const;

    const std::vector<DialogRegistration>& m_registry;
    std::string m_folder;
    ResourceIdList m_ids;
    std::function<std::string(int)> m_strings;
    std::function<bool()> m_stop;
    bool m_stopped = false;
    DialogInstance m_open;
    std::string m_captureName;
    std::string m_fileName;
    QTreeWidgetItem* m_node = nullptr;
    std::vector<std::string> m_captures;
};

// The script as lines (split at "\n", no trimming); throws when it cannot
// be read.
std::vector<std::string> ReadScriptLines(const std::string& path);

// Start-up's part: with a script, makes the picture folder when it is
// missing, closes the document windows (those whose documents refuse stay
// open) and runs the script over the program's registry; any fault is shown
// as "Dialog Screenshot error:\n{}", the dialog open then is closed and
// start-up goes on. The run pumps events, so the main window can close in
// its middle: stop, when given, is the run's stop request. Answers the
// finished (or stopped) run; null without a script or after a fault.
std::unique_ptr<CDialogScreenshots> TakeDialogScreenshots(const std::string& script, const std::string& folder,
                                                          const std::string& resourceIds,
                                                          const std::function<bool()>& closeAll,
                                                          const std::function<bool()>& stop = {});

// Writes "~" for the home folder wherever the dialog's lists, boxes and
// labels show it: pictures for the guide name no one's folders.
void HideHomeFolder(QWidget& dialog);

// Drops the off-screen platform's warning that it passes no size hints on,
// which every window of a picture run would print.
void QuietOffscreenSizeHints();

}  // namespace vexdesk
