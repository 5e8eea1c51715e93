#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The logic of a file list: the problem or submodel files of one folder as
// rows, filled at once from the folder's listing and completed by a worker
// that reads each file. It knows the list control only through the row
// interface below; the records belong to the interface thread, the worker
// hands each finished file over by value.

namespace vexdesk::files {

// Column identifiers; the list control decides which exist and where.
namespace column {
inline constexpr int Text = 0;
inline constexpr int Diagram = 1;
inline constexpr int Title = 2;
inline constexpr int Size = 3;
inline constexpr int Modified = 4;
inline constexpr int Notes = 5;
inline constexpr int Animation = 6;
}  // namespace column

// Row images: not read yet, read without messages, warnings, errors.
namespace image {
inline constexpr int Unread = 0;
inline constexpr int Clean = 1;
inline constexpr int Warnings = 2;
inline constexpr int Errors = 3;
}  // namespace image

// One row's file record.
struct Info {
    std::string path;
    // The parsed file's name text and title text; empty until read.
    std::string name;
    std::string title;
    bool fatal = false;
    bool error = false;
    bool warning = false;
    std::uint64_t size = 0;
    std::int64_t time = 0;
    // Empty (unknown), "OK" or "Out-of-date".
    std::string diagramState;
    bool hasAnimation = false;
};

// What a worker learns of one file; the record's listed size, time and
// animation flag stay.
struct ReadResult {
    std::string name;
    std::string title;
    bool fatal = false;
    bool error = false;
    bool warning = false;
    std::string diagramState;
};

// The services a list needs of the application. ReadFileInfo and Post are
// called on the worker thread; everything else on the interface thread.
class IFileListHost {
public:
    virtual ~IFileListHost() = default;
    // Reads the file of the record; false when it cannot be parsed.
    virtual bool ReadFileInfo(const Info& record, bool checkDiagram, ReadResult& result) = 0;
    // Runs the call later on the interface thread, in posting order; a call
    // posted for a list that is gone by then must be dropped.
    virtual void Post(std::function<void()> call) = 0;
    // A status-bar progress item whose cancel request sets the flag; -1 when
    // none can be had.
    virtual int BeginProgress(const std::string& /*text*/, std::atomic<bool>* /*cancel*/) { return -1; }
    virtual void SetProgressPos(int /*key*/, int /*percent*/) {}
    virtual void EndProgress(int /*key*/) {}
    // Called on this thread before a worker starts.
    virtual void PrepareScan() {}
    // Called on the worker before its first and after its last file.
    virtual void BeginScanThread() {}
    virtual void EndScanThread() {}
};

// "%m/%d/%y %H:%M" in local time.
std::string FormatFileTime(std::int64_t time);
// Title (name without extension) of each listed file of the folder with
// that extension: not a folder, not hidden, no ".backup." in the name.
struct ListedFile {
    std::string title;
    std::uint64_t size = 0;
    std::int64_t time = 0;
};
// With names, also every entry name of the folder, in one pass.
std::vector<ListedFile> ListFolderFiles(const std::string& folder, const std::string& extension,
                                        std::unordered_set<std::string>* names = nullptr);

class CFileListBase {
public:
    CFileListBase(bool extended, bool submodelList);
    virtual ~CFileListBase();
    CFileListBase(const CFileListBase&) = delete;
    CFileListBase& operator=(const CFileListBase&) = delete;

    // The row interface. A row's item data is the index of its record.
    virtual void DeleteAllItems() = 0;
    virtual void SetRedraw(bool redraw) = 0;
    virtual void Invalidate() = 0;
    virtual int InsertItem(int index, const std::string& text) = 0;
    virtual void SetItemText(int row, int columnIndex, const std::string& text) = 0;
    virtual void SetItemData(int row, std::size_t data) = 0;
    // Reorders the rows stably by the comparison of their item data.
    virtual void SortItems(const std::function<bool(std::size_t, std::size_t)>& less) = 0;
    // The row of the item data, -1 when none.
    virtual int FindItem(std::size_t data) = 0;
    virtual int GetItemImage(int row) = 0;
    virtual void SetItemImage(int row, int image) = 0;
    virtual int GetItemCount() = 0;
    virtual std::string GetItemText(int row, int columnIndex) = 0;
    virtual void DeleteItem(int row) = 0;
    virtual void* GetWindowHandle() = 0;

    void SetHost(IFileListHost* host) noexcept { m_host = host; }
    void SetSubmodelList(bool submodelList) noexcept { m_submodelList = submodelList; }
    bool IsSubmodelListFlag() const noexcept { return m_submodelList; }
    bool IsExtended() const noexcept { return m_extended; }

    // Records the identifier of the column at the next index.
    void AddColumn(int id);
    // The control's index of the column identifier, -1 when it has none.
    int ColumnIndex(int id) const;
    // The identifier of the control's column index, -1 when none.
    int ColumnId(int index) const;
    int ColumnCount() const noexcept { return static_cast<int>(m_columns.size()); }

    // Shows the folder's files (restarts a running scan).
    void SetFolder(const std::string& folder);
    // Brings the rows in line with the folder now, or after the running scan.
    void RequestRefresh();
    // Re-lists the folder on this thread and re-reads its files on a worker.
    void Refresh();
    // Cancels a running scan and waits for its worker; processes nothing.
    void StopScan();
    // The same column again reverses the order; another sorts ascending.
    void SortByColumn(int id);
    // A header click: every column but Diagram and Notes sorts.
    void OnColumnClick(int columnIndex);
    void UpdateItem(std::size_t record);
    // A document's new parse of an open file of the folder shown: its record
    // takes the summary (diagram state and animation flag stay).
    void OnDocumentInfoChanged(const Info& summary);

    const std::string& Folder() const noexcept { return m_folder; }
    bool IsScanning() const noexcept { return m_scanRunning; }
    bool IsRestartPending() const noexcept { return m_restartPending; }
    bool IsRefreshPending() const noexcept { return m_refreshPending; }
    int SortColumn() const noexcept { return m_sortColumn; }
    bool SortDescending() const noexcept { return m_sortDescending; }
    std::size_t RecordCount() const noexcept { return m_records.size(); }
    const Info& Record(std::size_t index) const { return *m_records[index]; }
    // The record of a row, null when the row has none.
    const Info* RecordOfRow(int row);
    // The record index of the file title (exact), -1 when none.
    long FindRecordByTitle(const std::string& title) const;
    // The strict weak order of the rows: ties are equal.
    static int CompareRecords(const Info& r1, const Info& r2, int column);
    std::string Extension() const { return m_submodelList ? "mod" : "prb"; }

private:
    struct Job;

    void Scan(const std::string& folder);
    void FillList();
    // Starts a worker over every record; false when there is none.
    void StartWorker();
    void OnRowRead(unsigned generation, std::size_t index, bool read, const ReadResult& result);
    void OnProgress(unsigned generation, int percent);
    void OnScanFinished(unsigned generation);
    void FinishJob();
    void SortRows(int id, bool descending);
    void RebuildTitleIndex();
    static void RunJob(Job& job);

    std::vector<int> m_columnIds;
    std::unordered_map<int, int> m_columns;
    std::vector<std::unique_ptr<Info>> m_records;
    std::unordered_map<std::string, std::size_t> m_titles;
    IFileListHost* m_host = nullptr;
    std::unique_ptr<Job> m_job;
    unsigned m_generation = 0;
    bool m_submodelList;
    bool m_restartPending = false;
    bool m_refreshPending = false;
    bool m_scanRunning = false;
    std::string m_folder;
    bool m_extended;
    bool m_updating = false;
    bool m_sortDescending = false;
    int m_sortColumn = 0;
};

// The strings joined with the separator between neighbours.
std::string JoinStrings(const std::vector<std::string>& strings, const std::string& separator);
// The files of the folder that begin with name + "." (case-sensitive), in
// listing order: a model's text, diagram, listing, layout and the rest.
std::vector<std::string> ModelFiles(const std::string& folder, const std::string& name);
// The question asked before ModelFiles are deleted.
std::string DeleteQuestion(const std::string& folder, const std::vector<std::string>& names);
// Empty when a folder may be renamed to the name in the parent, else why not.
std::string CheckFolderRename(const std::string& parent, const std::string& oldName, const std::string& newName);
// "NewFolder", else "NewFolder2", "NewFolder3"... whichever is free in the parent.
std::string FreeNewFolderName(const std::string& parent);

}  // namespace vexdesk::files
