#pragma once

#include "platform/editkit/CrystalTextBuffer.h"
#include "vexdesk/shell/ContextHelp.h"

#include <optional>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// File > New: the dialog that asks for the kind, folder, name, title and
// template of a new file, and the writing of that file from a template text
// of the program's "template" folder.

namespace vexdesk {

class CMainFrame;

inline constexpr int IDD_FILE_NEW = 316;
inline constexpr int IDC_NEW_FOLDERS = 1387;
inline constexpr int IDC_NEW_TITLE = 1144;
inline constexpr int IDC_NEW_STANDARD = 1228;
inline constexpr int IDC_NEW_DOCUMENTATION = 1229;
inline constexpr int IDC_NEW_NAME = 1117;
inline constexpr int IDC_NEW_TYPE = 1061;
inline constexpr int IDC_NEW_SUBMODEL = 1048;
inline constexpr int IDC_NEW_TITLE_LABEL = 1382;
inline constexpr int IDC_NEW_PARENT_LABEL = 1200;
inline constexpr int IDC_NEW_TEMPLATE_GROUP = 1171;

// File types by dialog index.
namespace newfile {
inline constexpr int Problem = 0;
inline constexpr int Submodel = 1;
inline constexpr int Diagram = 2;
inline constexpr int Library = 3;
}  // namespace newfile

// "prb" for a problem, else "mod".
std::string GetInputFileExtension(bool problem);
// The type's extension: "prb", "mod", "dia", "lbr".
std::string NewFileExtension(int type);
// folder/name, with "." and the type's extension appended unless the name
// already ends in it (ignoring case).
std::string MakeNewFilePath(const std::string& folder, const std::string& name, int type);

// A template text made ready: line ends "\n", "#1" the title, "#2" the file
// name, and the first "#0" from the second character on taken out as the
// caret's place (line and column in characters, counted over the filled
// text).
struct FilledTemplate {
    std::string text;
    std::optional<editkit::TextPoint> caret;
};
FilledTemplate FillTemplate(const std::string& templateText, const std::string& title, const std::string& fileName);

// The file of that name in the folder, the name matched ignoring case; empty
// when there is none.
std::string FindFileNoCase(const std::string& folder, const std::string& name);

struct NewFileRequest {
    int type = newfile::Problem;
    // 0 standard, 1 documentation.
    int templateChoice = 0;
    bool submodel = false;
    std::string path;
    std::string title;
    std::string fileName;
    std::string programDir;
};
// The file and, for a diagram from the documentation template, its
// companion text: the files the request writes.
std::vector<std::string> NewFileTargets(const NewFileRequest& request);
// Writes the files of the request, each under a temporary name renamed onto
// its place. Throws when one cannot be created; a missing template shows
// "Failed to open template file" and the file is written without it.
// Answers the caret's place in the main file.
std::optional<editkit::TextPoint> WriteNewFiles(const NewFileRequest& request);

// Dialog 316 "New File".
class CFileNewDlg : public CCSDialog {
    Q_OBJECT
public:
    explicit CFileNewDlg(QWidget* parent = nullptr);
    void DoDataExchange(platform::CDataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;

    // The chosen folder joined with the name and the type's extension.
    std::string GetFilePath() const;
    void UpdateControls();

    std::string m_title;
    int m_template = -1;
    std::string m_fileName;
    int m_fileType = -1;
    bool m_submodel = false;
    std::string m_folder;

private:
    QTreeWidget* m_tree = nullptr;
};

// The folder of a tree item (texts joined by "/").
std::string FolderOfTreeItem(const QTreeWidgetItem* item);

// The dialog's values as File > New gives them before it shows: the file
// type and template choice used last.
void PrepareFileNewDlg(CFileNewDlg& dialog);

// File > New (57600).
void OnFileNew(QWidget* parent);
void InstallFileNewCommand(CMainFrame& frame);

}  // namespace vexdesk
