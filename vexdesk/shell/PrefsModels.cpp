/*
 * Moves the option values between the settings store and OptionsValues, and applies the editing
 * rules of the Tools and Folders pages to their lists. Reading builds one OptionsValues; writing
 * takes one back in independent groups. The two page models work on a CTreeListModel they only
 * refer to, so the rows are the real data and are read back by walking them. The Tools model also
 * keeps a copy of the current row's fields, which has to be kept in step with that row.
 */
#include "vexdesk/shell/PrefsModels.h"

#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"
#include "vexdesk/shell/SettingsTable.h"
#include "vexdesk/ui/TreeListModel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>

namespace vexdesk {

namespace {

constexpr int kRecentTab = 0;
constexpr int kFormatWidth = 3;
constexpr int kHangingIndent = 4;
constexpr int kHtmlViewer = 35;
constexpr int kPsViewer = 36;
constexpr int kPdfViewer = 37;

const std::string& DirsKey()
{
    static const std::string key = std::string(ProgramKey) + "\\Settings\\Dirs";
    return key;
}

// Failures of the store are ignored here, as the sheet has closed.
template <class Write>
void Quietly(Write write)
{
    // Only exceptions derived from std::exception stop here. The rest of the failing group is
    // skipped, but the caller goes on with its next group.
    try {
        write();
    } catch (const std::exception&) {
    }
}

}  // namespace

// Unlike the writing side, nothing is caught here, so a failure of the store reaches the caller.
// The numbers are passed on as stored, without a range check.
OptionsValues ReadOptionsValues(const std::string& programDir)
{
    OptionsValues values;
    values.activePage = GetSettingInt(kRecentTab);
    values.editor.formatWidth = GetSettingInt(kFormatWidth);
    values.editor.hangingIndent = GetSettingInt(kHangingIndent);
    values.editor.autosaveEnabled = GetSettingInt(setting::AutosaveEnabled) != 0;
    values.editor.autosaveFreq = GetSettingInt(setting::AutosaveFreq);
    values.psViewer = GetSetting(kPsViewer);
    values.pdfViewer = GetSetting(kPdfViewer);
    values.htmlViewer = GetSetting(kHtmlViewer);
    values.tools = ReadUserTools();
    values.problemFolder = GetSetting(setting::DataDir);
    values.modelFolders = ReadModelFolders(programDir);
    values.styles = ReadStylePrefs();
    return values;
}

void WriteOptionsValues(const OptionsValues& values)
{
    // Each group has its own Quietly call, so a failure while writing the viewers, for example,
    // does not keep the tools or folders from being written.
    Quietly([&] {
        WriteSettingInt(kRecentTab, values.activePage);
        WriteSettingInt(kFormatWidth, values.editor.formatWidth);
        WriteSettingInt(kHangingIndent, values.editor.hangingIndent);
        WriteSettingInt(setting::AutosaveEnabled, values.editor.autosaveEnabled ? 1 : 0);
        WriteSettingInt(setting::AutosaveFreq, values.editor.autosaveFreq);
    });
    Quietly([&] { WriteStylePrefs(values.styles); });
    Quietly([&] {
        WriteSetting(kPsViewer, values.psViewer);
        WriteSetting(kPdfViewer, values.pdfViewer);
        WriteSetting(kHtmlViewer, values.htmlViewer);
    });
    Quietly([&] { WriteUserTools(values.tools); });
    Quietly([&] { WriteSetting(setting::DataDir, values.problemFolder); });
    // Entry 0 is the program's own folder, which ReadModelFolders works out from programDir each
    // time, so it is left out. The test for an empty vector keeps begin() + 1 from going past the
    // end.
    Quietly([&] {
        WriteModelFolders(std::vector<std::string>(
            values.modelFolders.empty() ? values.modelFolders.end() : values.modelFolders.begin() + 1,
            values.modelFolders.end()));
    });
}

std::vector<std::string> ReadModelFolders(const std::string& programDir)
{
    // The map points into the vector below, which must stay alive and unchanged while the map is
    // used. Names are lowered so that lookups ignore case; if two differ only in case, the later
    // one wins.
    std::unordered_map<std::string, const utils::RegistryValue*> byName;
    const std::vector<utils::RegistryValue> stored = utils::ListRegistryTree(DirsKey());
    for (const utils::RegistryValue& value : stored)
        if (value.section.empty())
            byName[utils::ToLower(value.name)] = &value;
    const auto count = byName.find("modelcount");
    // A missing count, or one stored as text, means folder 0 alone. The count includes folder 0:
    // with 3 stored, Model1 and Model2 are read and three folders are returned.
    const int n = count == byName.end() || !count->second->isNumber ? 1 : ClampStoredCount(count->second->number);
    std::vector<std::string> folders{programDir + "/submodels"};
    for (int i = 1; i < n; ++i) {
        const auto found = byName.find("model" + std::to_string(i));
        // A gap gives an empty string instead of being skipped, so the later folders keep their
        // numbers.
        folders.push_back(found == byName.end() || found->second->isNumber ? std::string() : found->second->text);
    }
    return folders;
}

std::string StoredFolderText(const std::string& row)
{
    std::string text = row;
    // The separator is looked for before the blanks are trimmed, and only one is dropped: "/data/"
    // becomes "/data", and "/" stays as it is.
    if (!text.empty() && (text.back() == '\\' || (text.back() == '/' && text.size() > 1)))
        text.pop_back();
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

void WriteModelFolders(const std::vector<std::string>& rows)
{
    std::vector<utils::RegistryValue> values;
    // n is the number the next stored folder gets, and so ends as the count including folder 0.
    // The rows "a", "" and "b/" give Model1 "a", Model2 "b" and ModelCount 3.
    int n = 1;
    for (const std::string& row : rows) {
        const std::string folder = StoredFolderText(row);
        if (folder.empty())
            continue;
        values.push_back({"", "Model" + std::to_string(n), false, folder, 0});
        ++n;
    }
    values.push_back({"", "ModelCount", true, {}, static_cast<std::uint32_t>(n)});
    utils::WriteRegistryValues(DirsKey(), values);
}

bool IsExecutableFile(const std::string& path)
{
    // The test for a regular file matters because directories usually carry the execute permission
    // too. stat follows symbolic links, and a relative path is taken from the process's current
    // directory.
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Appends to what the list already holds, so filling it twice would double the rows.
void CToolsPageModel::Fill(const std::vector<UserTool>& tools)
{
    for (const UserTool& tool : tools) {
        TreeListItemPtr row =
            TreeListNewItem(tool.title, tool.command.c_str(), tool.argument.c_str(), tool.initial.c_str());
        row->SetColumnText(4, tool.modal);
        m_list.AppendItem(std::move(row));
    }
}

std::vector<UserTool> CToolsPageModel::Tools() const
{
    std::vector<UserTool> tools;
    for (CTreeListItem* row = m_list.FirstRow(); row; row = row->next)
        tools.push_back({row->GetColumnText(0), row->GetColumnText(1), row->GetColumnText(2), row->GetColumnText(3),
                         row->GetColumnText(4)});
    return tools;
}

bool CToolsPageModel::FieldsEnabled() const { return m_list.FirstRow() != nullptr; }

void CToolsPageModel::OnSelChange(CTreeListItem* row)
{
    // With no row the fields keep their last values; DeleteRow clears them itself. Only the exact
    // text "yes" counts as modal, so an empty column reads as false.
    if (!row)
        return;
    m_fields = {row->GetColumnText(1), row->GetColumnText(2), row->GetColumnText(3), row->GetColumnText(4) == "yes"};
}

// This setter and the three after it change both the field copy and the selected row, because
// Tools and FindInvalidTool read the rows and never the copy.
void CToolsPageModel::SetCommand(const std::string& text)
{
    m_fields.command = text;
    if (CTreeListItem* row = m_list.GetSelectedItem())
        row->SetColumnText(1, text);
}

void CToolsPageModel::SetArgument(const std::string& text)
{
    m_fields.argument = text;
    if (CTreeListItem* row = m_list.GetSelectedItem())
        row->SetColumnText(2, text);
}

void CToolsPageModel::SetFolder(const std::string& text)
{
    m_fields.folder = text;
    if (CTreeListItem* row = m_list.GetSelectedItem())
        row->SetColumnText(3, text);
}

void CToolsPageModel::SetModal(bool modal)
{
    m_fields.modal = modal;
    if (CTreeListItem* row = m_list.GetSelectedItem())
        row->SetColumnText(4, modal ? "yes" : "no");
}

void CToolsPageModel::Select(CTreeListItem* row)
{
    m_list.SelectItem(row, 0, false, false);
    // Loads the fields directly, so they match the row whether or not the list reports this
    // selection.
    OnSelChange(row);
}

void CToolsPageModel::NewRow()
{
    TreeListItemPtr row = TreeListNewItem("command", "", "", "");
    row->SetColumnText(4, "");
    // The new row goes below the selected one. With no selection it goes below the first row, and
    // in an empty list it becomes the first.
    CTreeListItem* after = m_list.GetSelectedItem() ? m_list.GetSelectedItem() : m_list.FirstRow();
    CTreeListItem* added = after ? m_list.InsertItemAfter(after, std::move(row)) : m_list.AppendItem(std::move(row));
    Select(added);
    m_list.EnsureVisible(added);
}

void CToolsPageModel::DeleteRow()
{
    CTreeListItem* row = m_list.GetSelectedItem();
    if (!row)
        return;
    m_fields = {};
    // The neighbour has to be taken while the row is still linked. The next row is preferred, then
    // the previous one; if neither exists, the fields stay cleared.
    CTreeListItem* neighbour = row->next ? row->next : row->prev;
    m_list.SelectItem(nullptr, 0, false, false);
    m_list.RemoveItem(row, true);
    if (neighbour)
        Select(neighbour);
}

void CToolsPageModel::MoveRowUp()
{
    if (CTreeListItem* row = m_list.GetSelectedItem()) {
        m_list.MoveItemUp(row);
        Select(row);
    }
}

void CToolsPageModel::MoveRowDown()
{
    if (CTreeListItem* row = m_list.GetSelectedItem()) {
        m_list.MoveItemDown(row);
        Select(row);
    }
}

// A row with an empty command fails as well, so a row fresh from NewRow is reported until it gets
// a command.
CTreeListItem* CToolsPageModel::FindInvalidTool() const
{
    for (CTreeListItem* row = m_list.FirstRow(); row; row = row->next) {
        const std::string command = row->GetColumnText(1);
        const std::string folder = row->GetColumnText(3);
        if (IsExecutableFile(command))
            continue;
        if (!command.empty() && !folder.empty() && IsExecutableFile(folder + "/" + command))
            continue;
        return row;
    }
    return nullptr;
}

std::pair<std::string, int> CToolsPageModel::InsertMacro(const std::string& text, int start, int end,
                                                         const std::string& macro)
{
    const int size = static_cast<int>(text.size());
    // Clamping end against the clamped start keeps the range ordered and inside the text. For "a
    // b" with the range 2 to 3 and "$(FileDir)", the result is "a $(FileDir)" with the caret at 2
    // + 10 = 12.
    start = std::clamp(start, 0, size);
    end = std::clamp(end, start, size);
    std::string result = text.substr(0, static_cast<std::size_t>(start)) + macro + text.substr(static_cast<std::size_t>(end));
    return {std::move(result), start + static_cast<int>(macro.size())};
}

void CDirsPageModel::Fill(const std::vector<std::string>& folders)
{
    if (folders.empty())
        return;
    m_list.AppendItem(TreeListNewHeading(folders.front()));
    for (std::size_t i = 1; i < folders.size(); ++i)
        m_list.AppendItem(TreeListNewItem(folders[i]));
}

std::vector<std::string> CDirsPageModel::Rows() const
{
    std::vector<std::string> rows;
    // The first row holds folder 0 and is skipped; the other methods keep it first by refusing to
    // move or delete a heading.
    CTreeListItem* first = m_list.FirstRow();
    for (CTreeListItem* row = first ? first->next : nullptr; row; row = row->next)
        rows.push_back(row->GetText());
    return rows;
}

void CDirsPageModel::NewRow()
{
    CTreeListItem* after = m_list.GetSelectedItem() ? m_list.GetSelectedItem() : m_list.FirstRow();
    TreeListItemPtr row = TreeListNewItem("");
    CTreeListItem* added = after ? m_list.InsertItemAfter(after, std::move(row)) : m_list.AppendItem(std::move(row));
    m_list.SelectItem(added, 0, false, true);
}

void CDirsPageModel::DeleteRow()
{
    CTreeListItem* row = m_list.GetSelectedItem();
    if (!row || row->kind == CTreeListItem::Heading)
        return;
    // Below a heading there is always a previous row, so deleting the last folder selects the
    // heading.
    CTreeListItem* neighbour = row->next ? row->next : row->prev;
    m_list.SelectItem(nullptr, 0, false, false);
    m_list.RemoveItem(row, true);
    if (neighbour)
        m_list.SelectItem(neighbour, 0, false, true);
}

void CDirsPageModel::MoveRowUp()
{
    CTreeListItem* row = m_list.GetSelectedItem();
    // The row directly under the heading must stay there: moving it up would put it first, where
    // Rows leaves it out.
    if (!row || !row->prev || row->prev->kind == CTreeListItem::Heading || row->kind == CTreeListItem::Heading)
        return;
    m_list.MoveItemUp(row);
    m_list.SelectItem(row, 0, false, true);
}

void CDirsPageModel::MoveRowDown()
{
    CTreeListItem* row = m_list.GetSelectedItem();
    if (!row || row->kind == CTreeListItem::Heading)
        return;
    m_list.MoveItemDown(row);
    m_list.SelectItem(row, 0, false, true);
}

}  // namespace vexdesk
