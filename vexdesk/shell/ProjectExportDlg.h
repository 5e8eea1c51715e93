#pragma once

#include "vexdesk/cabinet/ProjectExport.h"
#include "vexdesk/ui/CSDialog.h"

#include <string>

class CSystemInfo;
class QWidget;

// Export File: a model text with every file it needs, copied into a folder
// or packed into one cabinet archive.

namespace vexdesk {

inline constexpr int IDD_PROJECT_EXPORT = 391;
inline constexpr int IDC_EXPORT_TO_FOLDER = 1228;
inline constexpr int IDC_EXPORT_TO_ARCHIVE = 1229;
inline constexpr int IDC_EXPORT_DESTINATION = 1092;
inline constexpr int IDC_EXPORT_RESULTS = 1243;
inline constexpr int IDC_EXPORT_BROWSE = 1023;

// The profile section of the dialog: "ExportType" and "Results".
inline constexpr const char* kModelExportKey = "Layout\\Dialogs\\ModelExport";

class CProjectExportDlg : public CCSDialog {
    Q_OBJECT
public:
    explicit CProjectExportDlg(QWidget* parent = nullptr);

    int exportType = 0;  // 0 a folder, 1 a packed file
    std::string destination;
    bool results = false;

protected:
    void DoDataExchange(platform::CDataExchange& dx) override;
    void OnButton(int id) override;

private:
    void OnBrowse();
};

// The files of the system's submodels (each system once, however many
// instances use it; an instance whose submodel the parse did not load is
// passed over), of its external submodels, catalogues and function files.
// False with the conflict's text when two files share a name.
bool CollectSystemFiles(CExportSet& set, const CSystemInfo& system, std::string& error);
// The diagram of the path (its extension changed to "dia") and the file of
// every symbol library its parts name, looked up as the diagram window looks
// them up: in the diagram's folder, then in each model folder. A library
// found nowhere is passed over; reading the diagram asks nothing.
bool CollectDiagramFiles(CExportSet& set, const std::string& path, std::string& error);
// The listing when results is set and it exists, the document, the files of
// its system (parsed from the file when none is given) and its diagram.
bool CollectDocumentFiles(CExportSet& set, const std::string& path, bool results, const CSystemInfo* system,
                          std::string& error);

// The command: saves modified documents, asks for the destination and
// exports; every failure is told in a box.
void ExportFile(QWidget* parent, const std::string& documentPath);

}  // namespace vexdesk
