/*
 * Lists the problem or submodel files of a folder and completes the rows with what a worker thread
 * reads from the files. SetFolder shows the listing at once and starts a Job on copies of the
 * records; the worker posts each result, the progress and a final call to the list. Posted calls
 * carry the generation of their scan, and those of an older generation are dropped. The item data
 * of a row is an index into m_records, and m_titles maps a title to the same index, so both have
 * to follow each change of m_records.
 */
#include "vexdesk/files/core/FileListBase.h"

#include "utils/DirManager.h"
#include "utils/FileUtils.h"
#include "utils/WrapText.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <list>
#include <unordered_set>

namespace vexdesk::files {

namespace {

// Removes the last extension only: /data/amp.v2.prb gives amp.v2. That equals the title
// ListFolderFiles returns, so it serves both as row text and as key of m_titles.
std::string TitleOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// String comparisons may return any positive or negative number; this reduces them to 1 and -1.
int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

}  // namespace

// What the worker reads: copies taken when it starts, so it shares nothing
// with the records.
struct CFileListBase::Job {
    // Handed on inside the posted calls; the worker itself does not touch the list.
    CFileListBase* list = nullptr;
    IFileListHost* host = nullptr;
    unsigned generation = 0;
    bool extended = false;
    std::vector<Info> records;
    // Set by the list to end the worker early. The host gets its address with BeginProgress, so
    // the Job must stay in place until EndProgress.
    std::atomic<bool> cancel{false};
    // -1 while there is no progress display to close.
    int progressKey = -1;
    // Must be joined before the Job is deleted, because destroying a joinable std::thread ends the
    // program.
    std::thread worker;
};

// Month, day and two-digit year with a 24-hour clock, in local time. A time that cannot be
// converted gives an empty string.
std::string FormatFileTime(std::int64_t time)
{
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm local{};
    if (!localtime_r(&value, &local))
        return {};
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%m/%d/%y %H:%M", &local);
    return std::string(text, length);
}

// The names set, when given, receives each entry of the folder, including hidden files and other
// extensions; only the result is filtered. A folder that cannot be opened gives an empty list.
std::vector<ListedFile> ListFolderFiles(const std::string& folder, const std::string& extension,
                                        std::unordered_set<std::string>* names)
{
    std::vector<ListedFile> files;
    DIR* directory = opendir(folder.c_str());
    if (!directory)
        return files;
    const int fd = dirfd(directory);
    const std::string suffix = "." + extension;
    std::vector<std::string> candidates;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (names)
            names->insert(name);
        if (name.empty() || name[0] == '.' || name.find(".backup.") != std::string::npos)
            continue;
        // Something must stand before the suffix, and case counts: for "prb", amp.PRB is not
        // listed.
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        candidates.push_back(name);
    }
    for (const std::string& name : candidates) {
        struct stat status {};
        // The name is looked up relative to the open directory, so this has to happen before
        // closedir. Links are followed; a broken link or a file deleted since the first loop is
        // left out.
        if (fstatat(fd, name.c_str(), &status, 0) != 0 || S_ISDIR(status.st_mode))
            continue;
        files.push_back({name.substr(0, name.size() - suffix.size()), static_cast<std::uint64_t>(status.st_size),
                         static_cast<std::int64_t>(status.st_mtime)});
    }
    closedir(directory);
    return files;
}

CFileListBase::CFileListBase(bool extended, bool submodelList) : m_submodelList(submodelList), m_extended(extended) {}

CFileListBase::~CFileListBase()
{
    // A derived control has gone already; only the worker is left to end.
    if (m_job) {
        // The worker holds a reference to the Job, which is deleted together with this object, so
        // it has to end first.
        m_job->cancel = true;
        if (m_job->worker.joinable())
            m_job->worker.join();
        if (m_host && m_job->progressKey >= 0)
            m_host->EndProgress(m_job->progressKey);
    }
}

// Positions follow the order of the calls, starting at 0.
void CFileListBase::AddColumn(int id)
{
    m_columns[id] = static_cast<int>(m_columnIds.size());
    m_columnIds.push_back(id);
}

// -1 for a column this list does not have; FillList and UpdateItem test for it and skip the text.
int CFileListBase::ColumnIndex(int id) const
{
    const auto it = m_columns.find(id);
    return it == m_columns.end() ? -1 : it->second;
}

int CFileListBase::ColumnId(int index) const
{
    return index >= 0 && index < static_cast<int>(m_columnIds.size()) ? m_columnIds[index] : -1;
}

void CFileListBase::SetFolder(const std::string& folder)
{
    // A running scan is only told to stop. Its generation stays valid because OnScanFinished must
    // accept the worker's final call to start the pending scan. When several folders are chosen in
    // quick succession, the last one stored in m_folder is scanned.
    if (m_scanRunning) {
        m_folder = folder;
        if (m_job)
            m_job->cancel = true;
        m_restartPending = true;
        return;
    }
    m_scanRunning = true;
    Scan(folder);
}

// Expects m_scanRunning to be set. A folder without matching files clears it here, since no worker
// is started whose final call could do so.
void CFileListBase::Scan(const std::string& folder)
{
    m_folder = folder;
    m_records.clear();
    std::unordered_set<std::string> names;
    for (const ListedFile& file : ListFolderFiles(folder, Extension(), &names)) {
        auto record = std::make_unique<Info>();
        record->path = folder + "/" + file.title + "." + Extension();
        record->size = file.size;
        record->time = file.time;
        m_records.push_back(std::move(record));
    }
    RebuildTitleIndex();
    // Animations are looked up in the same listing, not one query per file.
    if (!m_submodelList)
        for (auto& record : m_records)
            record->hasAnimation = names.count(TitleOf(record->path) + ".anim") != 0;
    FillList();
    if (m_records.empty()) {
        // A refresh asked for meanwhile has nothing left to do.
        m_refreshPending = false;
        DeleteAllItems();
        m_scanRunning = false;
        return;
    }
    StartWorker();
}

// Shows what the listing alone tells. Image, diagram state and the other results follow when
// OnRowRead updates the row.
void CFileListBase::FillList()
{
    SetRedraw(false);
    DeleteAllItems();
    const int title = ColumnIndex(column::Title);
    const int size = ColumnIndex(column::Size);
    const int modified = ColumnIndex(column::Modified);
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const Info& record = *m_records[i];
        const int row = InsertItem(static_cast<int>(i), TitleOf(record.path));
        if (title >= 0)
            SetItemText(row, title, record.name);
        if (m_extended) {
            if (size >= 0)
                SetItemText(row, size, std::to_string(record.size));
            if (modified >= 0)
                SetItemText(row, modified, FormatFileTime(record.time));
        }
        // Sorting moves rows but leaves the records in place, so the row remembers its record by
        // index. The sort and UpdateItem depend on this value.
        SetItemData(row, i);
    }
    SetRedraw(true);
    Invalidate();
    SortRows(column::Text, false);
}

void CFileListBase::StartWorker()
{
    m_scanRunning = true;
    auto job = std::make_unique<Job>();
    job->list = this;
    job->host = m_host;
    // Makes calls still queued from earlier workers stale.
    job->generation = ++m_generation;
    job->extended = m_extended;
    job->records.reserve(m_records.size());
    for (const auto& record : m_records)
        job->records.push_back(*record);
    if (m_host) {
        m_host->PrepareScan();
        // The Job lives on the heap, so moving its pointer into m_job does not change the address
        // of cancel.
        job->progressKey = m_host->BeginProgress("Scanning files:", &job->cancel);
    }
    Job& running = *job;
    m_job = std::move(job);
    // The thread starts last, so that m_job and its progress key are in place when the first
    // posted call arrives.
    running.worker = std::thread([&running] { RunJob(running); });
}

// Runs on the worker thread and reads its own copies; results reach the records through posted
// calls alone.
void CFileListBase::RunJob(Job& job)
{
    IFileListHost* host = job.host;
    if (!host)
        return;
    host->BeginScanThread();
    const std::size_t count = job.records.size();
    CFileListBase* list = job.list;
    const unsigned generation = job.generation;
    for (std::size_t i = 0; i < count && !job.cancel; ++i) {
        ReadResult result;
        const bool read = host->ReadFileInfo(job.records[i], job.extended, result);
        // Tested again because cancelling may happen during the read; the result is then
        // discarded.
        if (job.cancel)
            break;
        host->Post([list, generation, i, read, result = std::move(result)] {
            list->OnRowRead(generation, i, read, result);
        });
        // Rounded down: with 3 files the steps are 33, 66 and 100.
        const int percent = static_cast<int>(100 * (i + 1) / count);
        host->Post([list, generation, percent] { list->OnProgress(generation, percent); });
    }
    host->EndScanThread();
    // Posted after a cancel too, because OnScanFinished joins the thread and starts a folder
    // chosen meanwhile.
    host->Post([list, generation] { list->OnScanFinished(generation); });
}

// The index fits the records as long as the generation matches. After a failed read the record
// keeps its values and the row is written from them. Size, time and the animation flag come from
// the listing and are not changed here.
void CFileListBase::OnRowRead(unsigned generation, std::size_t index, bool read, const ReadResult& result)
{
    if (generation != m_generation || index >= m_records.size())
        return;
    if (read) {
        Info& record = *m_records[index];
        record.name = result.name;
        record.title = result.title;
        record.diagramState = result.diagramState;
        record.fatal = result.fatal;
        record.error = result.error;
        record.warning = result.warning;
    }
    UpdateItem(index);
}

void CFileListBase::OnProgress(unsigned generation, int percent)
{
    if (generation == m_generation && m_job && m_host && m_job->progressKey >= 0)
        m_host->SetProgressPos(m_job->progressKey, percent);
}

// The order matters: the worker and the progress display both refer to the Job, so the thread is
// joined and the display closed before it is deleted. The join may wait for the file being read.
void CFileListBase::FinishJob()
{
    if (!m_job)
        return;
    m_job->cancel = true;
    if (m_job->worker.joinable())
        m_job->worker.join();
    if (m_host && m_job->progressKey >= 0)
        m_host->EndProgress(m_job->progressKey);
    m_job.reset();
}

void CFileListBase::OnScanFinished(unsigned generation)
{
    if (generation != m_generation)
        return;
    FinishJob();
    // m_scanRunning stays set across the restart. A refresh that is also pending waits for the end
    // of the new scan, unless the new folder turns out empty.
    if (m_restartPending) {
        m_restartPending = false;
        Scan(m_folder);
        return;
    }
    // Cleared before Refresh, whose StartWorker sets it again if there are files; for an empty
    // folder it has to stay false.
    m_scanRunning = false;
    if (m_refreshPending) {
        m_refreshPending = false;
        Refresh();
    }
}

// Several requests during one scan become a single refresh at its end.
void CFileListBase::RequestRefresh()
{
    if (!m_scanRunning)
        Refresh();
    else
        m_refreshPending = true;
}

// Must not be called while a worker runs: StartWorker would replace a Job whose thread is still
// joinable, which ends the program. RequestRefresh keeps to this. Rows of files that still exist
// are kept and only renumbered.
void CFileListBase::Refresh()
{
    std::unordered_set<std::string> names;
    const std::vector<ListedFile> listing = ListFolderFiles(m_folder, Extension(), &names);
    std::unordered_map<std::string, std::size_t> listed;
    listed.reserve(listing.size());
    for (std::size_t i = 0; i < listing.size(); ++i)
        listed.emplace(listing[i].title, i);

    SetRedraw(false);
    const int text = ColumnIndex(column::Text);
    // Deleting moves the next row up, so the position advances only for a row that stays. With
    // rows a, b, c and files a, c: a stays at 0, b is deleted at 1, and c is then tested at 1.
    for (int row = 0; row < GetItemCount();) {
        if (listed.count(GetItemText(row, text)) == 0)
            DeleteItem(row);
        else
            ++row;
    }

    // Files still there keep what was read of them until the worker reads
    // them again; a file that cannot be read then keeps it for good.
    std::vector<std::unique_ptr<Info>> records;
    records.reserve(listing.size());
    for (const ListedFile& file : listing) {
        // m_titles still describes the old records here, so it must not be rebuilt before this
        // loop ends. A record moved out leaves a null pointer in m_records until the whole vector
        // is replaced below.
        const auto old = m_titles.find(file.title);
        std::unique_ptr<Info> record =
            old != m_titles.end() ? std::move(m_records[old->second]) : std::make_unique<Info>();
        record->path = m_folder + "/" + file.title + "." + Extension();
        record->size = file.size;
        record->time = file.time;
        record->hasAnimation = !m_submodelList && names.count(file.title + ".anim") != 0;
        records.push_back(std::move(record));
    }
    m_records = std::move(records);
    RebuildTitleIndex();

    std::vector<bool> shown(m_records.size(), false);
    // The kept rows still carry old indices and need the new ones before UpdateItem searches by
    // index. The lookup with at() succeeds because rows without a listed file were deleted above.
    for (int row = 0; row < GetItemCount(); ++row) {
        const std::size_t index = m_titles.at(GetItemText(row, text));
        SetItemData(row, index);
        shown[index] = true;
    }
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        if (!shown[i]) {
            // The place does not matter, as the sort below puts the row in order.
            const int row = InsertItem(GetItemCount(), TitleOf(m_records[i]->path));
            SetItemData(row, i);
        }
        UpdateItem(i);
    }
    SetRedraw(true);
    Invalidate();
    SortRows(column::Text, false);
    if (!m_records.empty())
        StartWorker();
}

// Blocks until the worker has ended. The rows keep what was read so far, and a pending folder or
// refresh is forgotten.
void CFileListBase::StopScan()
{
    if (!m_scanRunning)
        return;
    FinishJob();
    // Calls the worker posted are dropped by their generation.
    ++m_generation;
    m_scanRunning = false;
    m_restartPending = false;
    m_refreshPending = false;
}

int CFileListBase::CompareRecords(const Info& r1, const Info& r2, int column)
{
    switch (column) {
    // The paths share folder and extension, so the name decides, but the dot takes part: amp-1.prb
    // comes before amp.prb because '-' sorts before '.'.
    case column::Text:
        // Names differing in case only are both listed: their byte order
        // decides between them.
        if (const int order = strcasecmp(r1.path.c_str(), r2.path.c_str()))
            return Sign(order);
        return Sign(r1.path.compare(r2.path));
    case column::Title:
        return Sign(r1.name.compare(r2.name));
    case column::Size:
        // Compared instead of subtracted, since a difference of 64-bit sizes need not fit an int.
        return r1.size < r2.size ? -1 : r1.size > r2.size ? 1 : 0;
    case column::Modified:
        return r1.time < r2.time ? -1 : r1.time > r2.time ? 1 : 0;
    default:
        return 0;
    }
}

// Leaves m_sortColumn and m_sortDescending alone; FillList and Refresh use it for plain name
// order.
void CFileListBase::SortRows(int id, bool descending)
{
    const auto& records = m_records;
    SortItems([&records, id, descending](std::size_t a, std::size_t b) {
        const int order = CompareRecords(*records[a], *records[b], id);
        // Equal records give false in both directions, as a sort predicate must; negating the
        // ascending test would break that.
        return descending ? order > 0 : order < 0;
    });
}

void CFileListBase::SortByColumn(int id)
{
    // Uses the previous m_sortColumn, so it has to come before the assignment below. Size, Size,
    // Title sorts ascending, descending and then ascending again, if another column was sorted
    // before.
    m_sortDescending = id == m_sortColumn && !m_sortDescending;
    m_sortColumn = id;
    SortRows(id, m_sortDescending);
}

void CFileListBase::OnColumnClick(int columnIndex)
{
    const int id = ColumnId(columnIndex);
    // A position outside the columns gives -1 and is ignored, as are the Diagram and Notes
    // columns.
    if (id >= 0 && id != column::Diagram && id != column::Notes)
        SortByColumn(id);
}

void CFileListBase::UpdateItem(std::size_t index)
{
    if (index >= m_records.size())
        return;
    m_updating = true;
    // Searched by item data, because the row's position changes with each sort. m_updating is
    // cleared on this early way out as well.
    const int row = FindItem(index);
    if (row < 0) {
        m_updating = false;
        return;
    }
    const Info& record = *m_records[index];
    // Skips columns the list does not have. Note the pairing below: the Title column shows
    // Info::name, and the Notes column shows Info::title.
    auto set = [this, row](int id, const std::string& text) {
        const int columnIndex = ColumnIndex(id);
        if (columnIndex >= 0)
            SetItemText(row, columnIndex, text);
    };
    set(column::Title, record.name);
    if (m_extended) {
        set(column::Diagram, record.diagramState);
        set(column::Animation, record.hasAnimation ? "Yes" : "");
        set(column::Notes, record.title);
        set(column::Size, std::to_string(record.size));
        set(column::Modified, FormatFileTime(record.time));
    }
    // The worst finding decides: a record with both an error and a warning gets the Errors image.
    SetItemImage(row, record.fatal || record.error ? image::Errors : record.warning ? image::Warnings : image::Clean);
    m_updating = false;
}

// Updates a listed file without a scan; a file not in the list yet is ignored. The diagram state
// and the animation flag keep their values, as they are not taken from the summary.
void CFileListBase::OnDocumentInfoChanged(const Info& summary)
{
    if (FolderOf(summary.path) != m_folder)
        return;
    const long index = FindRecordByTitle(TitleOf(summary.path));
    if (index < 0)
        return;
    Info& record = *m_records[static_cast<std::size_t>(index)];
    record.path = summary.path;
    record.name = summary.name;
    record.title = summary.title;
    record.fatal = summary.fatal;
    record.error = summary.error;
    record.warning = summary.warning;
    record.size = summary.size;
    record.time = summary.time;
    UpdateItem(static_cast<std::size_t>(index));
}

// Finds the record by the row's text. The pointer belongs to m_records and must not be kept over a
// change of folder or a refresh.
const Info* CFileListBase::RecordOfRow(int row)
{
    if (row < 0 || row >= GetItemCount())
        return nullptr;
    const long index = FindRecordByTitle(GetItemText(row, ColumnIndex(column::Text)));
    return index < 0 ? nullptr : m_records[static_cast<std::size_t>(index)].get();
}

long CFileListBase::FindRecordByTitle(const std::string& title) const
{
    const auto it = m_titles.find(title);
    return it == m_titles.end() ? -1 : static_cast<long>(it->second);
}

// Has to run after each replacement of m_records, because the stored indices refer to its order.
void CFileListBase::RebuildTitleIndex()
{
    m_titles.clear();
    m_titles.reserve(m_records.size());
    for (std::size_t i = 0; i < m_records.size(); ++i)
        m_titles.emplace(TitleOf(m_records[i]->path), i);
}

std::string JoinStrings(const std::vector<std::string>& strings, const std::string& separator)
{
    std::string joined;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (i)
            joined += separator;
        joined += strings[i];
    }
    return joined;
}

std::vector<std::string> ModelFiles(const std::string& folder, const std::string& name)
{
    std::list<std::string> all;
    utils::DirManager::ListFiles(all, folder, false);
    std::vector<std::string> files;
    // The dot ends the name, so "amp" matches amp.prb and amp.o but not amp2.prb.
    const std::string prefix = name + ".";
    for (const std::string& file : all)
        if (file.compare(0, prefix.size(), prefix) == 0)
            files.push_back(file);
    return files;
}

std::string DeleteQuestion(const std::string& folder, const std::vector<std::string>& names)
{
    return "The following files will be deleted.\r\n\r\n" + folder + "/\r\n  " +
           utils::WrapText(JoinStrings(names, "\r\n  "), 60, 0, 0, true) + "\r\n\r\nDo you want to continue?";
}

// Returns an empty string when the name can be used, otherwise the message for the user. A slash
// would point into another folder, and a null character would cut the path short in lstat.
std::string CheckFolderRename(const std::string& parent, const std::string& /*oldName*/, const std::string& newName)
{
    if (newName.empty() || newName == "." || newName == ".." || newName.find('/') != std::string::npos ||
        newName.find('\0') != std::string::npos)
        return "\"" + newName + "\" cannot be the name of a folder.";
    // lstat does not follow links, so a broken link also counts as an existing name.
    struct stat status {};
    if (lstat((parent + "/" + newName).c_str(), &status) == 0)
        return "\"" + newName + "\" exists already in " + parent + ".";
    return {};
}

// Files block a name just as folders do: with NewFolder and NewFolder2 taken, the result is
// NewFolder3. Nothing is created here, so the name is not reserved.
std::string FreeNewFolderName(const std::string& parent)
{
    std::string name = "NewFolder";
    for (int n = 2; utils::FileExists(parent + "/" + name) || utils::DirectoryExists(parent + "/" + name); ++n)
        name = "NewFolder" + std::to_string(n);
    return name;
}

}  // namespace vexdesk::files
