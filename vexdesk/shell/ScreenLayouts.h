#pragma once

#include <string>

// The open document windows with their placement and view state, kept in a
// ".lay" file or as the "Global" layout of the settings store, and reopened
// from there. Text, LaTeX and result windows are kept, file lists in the
// global layout only; the other kinds arrive with their views.

namespace vexdesk {

class CMainFrame;

// Replaces the whole layout; with toFile the name is the file path, else the
// layout name below "Layout\".
bool SaveScreenLayout(CMainFrame& frame, bool toFile, const std::string& name);
// False when the layout does not exist or a document refused to close. A
// missing listing is solved first with solveMissingResults, else its window
// is left out.
bool RestoreScreenLayout(CMainFrame& frame, bool fromFile, const std::string& name, bool solveMissingResults);
void SaveGlobalScreenLayout(CMainFrame& frame);
bool RestoreGlobalLayout(CMainFrame& frame);

// What the layout file dialogs propose: the data folder and no name, or for
// an active problem, submodel, result or plot window (when saving, also a
// diagram) its document's folder and base name followed by ".lay".
struct LayoutFileDefaults {
    std::string folder;
    std::string fileName;
    friend bool operator==(const LayoutFileDefaults&, const LayoutFileDefaults&) = default;
};
LayoutFileDefaults DefaultLayoutFile(bool saving, int viewKind, const std::string& documentPath,
                                     const std::string& dataFolder);

// Whether the layout file can be read; when not, the user is told why. A
// pipe would hold vexdesk for ever, a device would never end, and restoring
// what cannot be read would close every window for nothing.
bool LayoutFileReadable(const std::string& path);

// The main frame's Load and Save Screen Layout commands: a file dialog, and
// before saving over an existing file a question.
void OnLoadScreenLayout(CMainFrame& frame);
void OnSaveScreenLayout(CMainFrame& frame);

}  // namespace vexdesk
