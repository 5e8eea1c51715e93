/*
 * Lets tests drive CFileListBase without a window or an event loop. The worker enters
 * ReadFileInfo, waits at a gate, parses the file and posts its results to a queue; the thread that
 * pumps the queue plays the interface thread and so applies them to the rows. One mutex guards the
 * queue and the gate, while the rows and progress records belong to the pumping thread. A test
 * that closes the gate must open it again before the list is stopped or destroyed, because
 * StopScan waits for the worker.
 */
#pragma once

#include "vexdesk/files/core/FileListBase.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// A list control in memory and a host whose parser reads a fixture file's
// first line as its name text, the second as its title text, and the words
// "warning", "error" or "fatal" anywhere as its messages; a file holding
// "unreadable" cannot be parsed. Calls posted by the worker wait in a queue
// until the test pumps them.

namespace vexdesk::files::testing {

class CMemoryFileList : public CFileListBase {
public:
    struct Row {
        std::vector<std::string> cells;
        std::size_t data = 0;
        int image = 0;
    };

    CMemoryFileList(bool extended, bool submodelList, std::vector<int> columns) : CFileListBase(extended, submodelList)
    {
        for (int id : columns)
            AddColumn(id);
    }
    // Stops the worker while the rows and the overrides of this class still exist; in the base
    // destructor they would already be gone.
    ~CMemoryFileList() override { StopScan(); }

    void DeleteAllItems() override
    {
        rows.clear();
        m_indexValid = false;
    }
    void SetRedraw(bool) override {}
    void Invalidate() override {}
    int InsertItem(int index, const std::string& text) override
    {
        Row row;
        // Cells are sized once, at insertion, so the columns must be added before the first row,
        // and there must be at least one.
        row.cells.resize(static_cast<std::size_t>(ColumnCount()));
        row.cells[0] = text;
        // With 3 rows, index 9 becomes 3 and appends; a negative index inserts at the front.
        index = std::clamp(index, 0, static_cast<int>(rows.size()));
        rows.insert(rows.begin() + index, std::move(row));
        m_indexValid = false;
        return index;
    }
    void SetItemText(int row, int columnIndex, const std::string& text) override
    {
        rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(columnIndex)] = text;
    }
    void SetItemData(int row, std::size_t data) override
    {
        rows[static_cast<std::size_t>(row)].data = data;
        m_indexValid = false;
    }
    void SortItems(const std::function<bool(std::size_t, std::size_t)>& less) override
    {
        // Stable as the row interface demands: rows that compare equal keep their previous order.
        std::stable_sort(rows.begin(), rows.end(), [&less](const Row& a, const Row& b) { return less(a.data, b.data); });
        m_indexValid = false;
    }
    int FindItem(std::size_t data) override
    {
        // The map from item data to row is rebuilt on the first lookup after a change, so a run of
        // lookups costs one pass. With 3 records and 2 rows it has 5 slots; a row whose data is 7
        // is left out and looking it up gives -1. If two rows share their data, the later one
        // wins.
        if (!m_indexValid) {
            m_rowOf.assign(RecordCount() + rows.size(), -1);
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (rows[i].data < m_rowOf.size())
                    m_rowOf[rows[i].data] = static_cast<int>(i);
            m_indexValid = true;
        }
        return data < m_rowOf.size() ? m_rowOf[data] : -1;
    }
    int GetItemImage(int row) override { return rows[static_cast<std::size_t>(row)].image; }
    void SetItemImage(int row, int image) override { rows[static_cast<std::size_t>(row)].image = image; }
    int GetItemCount() override { return static_cast<int>(rows.size()); }
    std::string GetItemText(int row, int columnIndex) override
    {
        return rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(columnIndex)];
    }
    void DeleteItem(int row) override
    {
        rows.erase(rows.begin() + row);
        m_indexValid = false;
    }
    void* GetWindowHandle() override { return this; }

    std::vector<std::string> Column(int id)
    {
        std::vector<std::string> texts;
        for (const Row& row : rows)
            texts.push_back(row.cells[static_cast<std::size_t>(ColumnIndex(id))]);
        return texts;
    }
    std::vector<int> Images()
    {
        std::vector<int> images;
        for (const Row& row : rows)
            images.push_back(row.image);
        return images;
    }

    // Changing the order or data here directly leaves the FindItem map stale, since only the
    // methods above reset it.
    std::vector<Row> rows;

private:
    std::vector<int> m_rowOf;
    bool m_indexValid = false;
};

class CFakeHost : public IFileListHost {
public:
    bool ReadFileInfo(const Info& record, bool, ReadResult& result) override
    {
        {
            std::unique_lock lock(m_lock);
            // Set before the wait, so that WaitForTheWorker can return while the worker is still
            // held. The wait releases the lock, which lets Open in.
            m_arrived = true;
            m_gateChanged.notify_all();
            m_gateChanged.wait(lock, [this] { return m_open; });
            ++reads;
        }
        std::ifstream file(record.path);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // An existing empty file still leaves the stream good and is read with empty texts; one
        // that cannot be opened fails here.
        if (!file.good() && text.empty())
            return false;
        if (text.find("unreadable") != std::string::npos)
            return false;
        std::istringstream lines(text);
        std::getline(lines, result.name);
        std::getline(lines, result.title);
        // Plain substring tests on the whole text, so a word in the name line counts too and
        // several flags can be set at once.
        result.warning = text.find("warning") != std::string::npos;
        result.error = text.find("error") != std::string::npos;
        result.fatal = text.find("fatal") != std::string::npos;
        return true;
    }
    void Post(std::function<void()> call) override
    {
        std::lock_guard lock(m_lock);
        m_calls.push_back(std::move(call));
        m_posted.notify_all();
    }
    int BeginProgress(const std::string& text, std::atomic<bool>* cancel) override
    {
        if (!progressAvailable)
            return -1;
        progressText = text;
        cancelFlag = cancel;
        // Keys start at 1 and are not reused, so none can be mistaken for the -1 above.
        return ++lastKey;
    }
    void SetProgressPos(int key, int percent) override { positions.emplace_back(key, percent); }
    void EndProgress(int key) override
    {
        ended.push_back(key);
        // A test must check for null before requesting a cancel, as the flag is reachable only
        // while a progress item is open.
        cancelFlag = nullptr;
    }

    // Holds the worker before its next file until opened.
    void Close()
    {
        std::lock_guard lock(m_lock);
        m_open = false;
    }
    void Open()
    {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_gateChanged.notify_all();
    }
    // Waits until the worker has come to a file (bounded so a fault fails,
    // never hangs).
    bool WaitForTheWorker()
    {
        std::unique_lock lock(m_lock);
        return m_gateChanged.wait_for(lock, std::chrono::seconds(30), [this] { return m_arrived; });
    }
    // Runs the waiting calls; returns how many ran.
    int Pump()
    {
        int ran = 0;
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard lock(m_lock);
                if (m_calls.empty())
                    return ran;
                call = std::move(m_calls.front());
                m_calls.pop_front();
            }
            // Run without the lock: the call may stop a scan and wait for a worker that needs the
            // lock to post. Calls queued meanwhile run in this same pump.
            call();
            ++ran;
        }
    }
    // Pumps until the list is idle (bounded so a fault fails, never hangs;
    // the bound is generous for a busy machine).
    bool PumpUntilIdle(CFileListBase& list)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (list.IsScanning() && std::chrono::steady_clock::now() < limit) {
            {
                std::unique_lock lock(m_lock);
                // Wakes on a post or after 5 ms, so the time limit is checked even when nothing
                // arrives.
                m_posted.wait_for(lock, std::chrono::milliseconds(5), [this] { return !m_calls.empty(); });
            }
            Pump();
        }
        return !list.IsScanning();
    }
    // Drops the calls waiting for a list that is gone.
    void Drop()
    {
        std::lock_guard lock(m_lock);
        // Pump runs whatever is queued, so a test calls this after destroying a list and before
        // pumping again.
        m_calls.clear();
    }

    bool progressAvailable = true;
    std::string progressText;
    std::atomic<bool>* cancelFlag = nullptr;
    int lastKey = 0;
    std::vector<std::pair<int, int>> positions;
    std::vector<int> ended;
    // Counts files let through the gate, including those that then fail to parse.
    int reads = 0;

private:
    std::mutex m_lock;
    std::condition_variable m_gateChanged;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_calls;
    bool m_open = true;
    // Never reset, so only the first arrival on a host can be waited for.
    bool m_arrived = false;
};

// Animation (6) sits at control index 2 and moves Title to 3, so identifiers and indexes differ
// here; in the submodel list they coincide.
inline std::vector<int> ProblemColumns() { return {0, 1, 6, 2, 3, 4, 5}; }
inline std::vector<int> SubmodelColumns() { return {0, 1, 2, 3, 4, 5}; }

}  // namespace vexdesk::files::testing
