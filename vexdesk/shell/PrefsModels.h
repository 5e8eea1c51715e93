#pragma once

#include "vexdesk/shell/StylePrefs.h"
#include "vexdesk/shell/UserTools.h"

#include <string>
#include <utility>
#include <vector>

// The options sheet without widgets: the values it exchanges with the
// settings, and the rules of its Tools and Folders pages over their lists.

namespace vexdesk {

class CTreeListItem;
class CTreeListModel;

// Page indexes as record 0 stores them.
namespace prefspage {
inline constexpr int Editor = 0;
inline constexpr int Plot = 1;
inline constexpr int Diagram = 2;
inline constexpr int Tools = 3;
inline constexpr int Folders = 4;
}  // namespace prefspage

inline constexpr int MinAutosavePeriod = 20;
inline constexpr int MaxAutosavePeriod = 5000;

struct EditorPrefs {
    int formatWidth = 0;
    int hangingIndent = 0;
    bool autosaveEnabled = false;
    int autosaveFreq = 0;
};

// What the sheet shows and, on OK, writes back.
struct OptionsValues {
    int activePage = prefspage::Editor;
    EditorPrefs editor;
    std::string psViewer;
    std::string pdfViewer;
    std::string htmlViewer;
    std::vector<UserTool> tools;
    std::string problemFolder;
    // Folder 0 (the program's submodels) first; then the stored ones, an
    // unset one as an empty row.
    std::vector<std::string> modelFolders;
    // The Plot and Diagram pages.
    StylePrefs styles;
};

OptionsValues ReadOptionsValues(const std::string& programDir);
// Records 0, 3, 4, 7, 8, 35-37 and 24, the tools and the submodel folders,
// the styles with the palette; a failing write of the store is ignored.
void WriteOptionsValues(const OptionsValues& values);

// The submodel folders 0 .. "ModelCount"-1 (at most MaxStoredCount) in one
// read of the store.
std::vector<std::string> ReadModelFolders(const std::string& programDir);
// How a folder row is stored: one trailing "\" dropped (or "/" when more
// remains), then blanks, tabs and line ends trimmed; empty: not stored.
std::string StoredFolderText(const std::string& row);
// The rows after folder 0 as "Model1".. and "ModelCount" (one more than
// the number stored); empty rows are skipped without using a number.
void WriteModelFolders(const std::vector<std::string>& rows);

// The Tools page: one top-level row per tool (title, command, argument,
// folder, modal) and the fields of the current row.
class CToolsPageModel {
public:
    struct Fields {
        std::string command;
        std::string argument;
        std::string folder;
        bool modal = false;
        bool operator==(const Fields&) const = default;
    };

    explicit CToolsPageModel(CTreeListModel& list) : m_list(list) {}

    void Fill(const std::vector<UserTool>& tools);
    std::vector<UserTool> Tools() const;
    const Fields& GetFields() const noexcept { return m_fields; }
    // The command, argument and folder fields with their labels and buttons.
    bool FieldsEnabled() const;

    // The list reported a new selection: the fields show its row.
    void OnSelChange(CTreeListItem* row);
    void SetCommand(const std::string& text);
    void SetArgument(const std::string& text);
    void SetFolder(const std::string& text);
    void SetModal(bool modal);

    void NewRow();
    void DeleteRow();
    void MoveRowUp();
    void MoveRowDown();

    // The first row whose command is neither an executable file as written
    // nor one in the row's initial folder (taken literally); null when all
    // pass.
    CTreeListItem* FindInvalidTool() const;

    // The text with the selection [start, end) replaced by the macro, and
    // the caret after it.
    static std::pair<std::string, int> InsertMacro(const std::string& text, int start, int end,
                                                   const std::string& macro);

private:
    void Select(CTreeListItem* row);

    CTreeListModel& m_list;
    Fields m_fields;
};

// The Folders page: a heading row for folder 0, then one row per folder.
class CDirsPageModel {
public:
    explicit CDirsPageModel(CTreeListModel& list) : m_list(list) {}

    void Fill(const std::vector<std::string>& folders);
    // The texts of the rows after the heading.
    std::vector<std::string> Rows() const;

    void NewRow();
    void DeleteRow();
    void MoveRowUp();
    void MoveRowDown();

private:
    CTreeListModel& m_list;
};

bool IsExecutableFile(const std::string& path);

}  // namespace vexdesk
