#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace platform {
class CMDIFrame;
}

namespace vexdesk {

// The status bar's text: a non-empty text or a pane other than 0 shows at
// once; an empty text for pane 0 posts the idle message "Ready".
void SetStatusText(platform::CMDIFrame& frame, const QString& text, int pane = 0);
void ResetStatusText(platform::CMDIFrame& frame);

// The progress items of long operations: at most ten, left to right in order
// of creation. Keys come from a process-wide counter and are never reused.
//
// Begin, End and Cancel run on the interface thread and take the table's
// lock. Find, IsActive and the key lookup of a position read an atomic copy
// of the keys instead, so a worker may poll its item while End holds the lock
// and waits for that very worker.
class CProgressTable {
public:
    static constexpr int MaxItems = 10;

    struct Ended {
        int slot;
        int width;
    };

    CProgressTable()
    {
        for (std::atomic<int>& key : m_keys)
            key = -1;
    }
    ~CProgressTable();
    CProgressTable(const CProgressTable&) = delete;
    CProgressTable& operator=(const CProgressTable&) = delete;

    // The new item's key, -1 when ten are in use. The cancel flag (may be
    // null) is cleared; the item owns the worker (may be empty). A worker
    // that polls its item must wait until it has been given the key.
    int Begin(int width, std::atomic<bool>* cancel, std::thread worker);
    // Sets the cancel flag, waits for the worker and removes the item; none
    // for a key not in use.
    std::optional<Ended> End(int key);
    // Sets the cancel flag of an item in use; false for others.
    bool Cancel(int key, bool takeLock = true);

    // The slot of the key, or the item count when no item has it.
    int Find(int key) const;
    bool IsActive(int key) const;
    int Count() const noexcept { return m_count.load(); }
    // Interface thread: the width of a slot and the sum of those before it.
    int Width(int slot) const;
    int Offset(int slot) const;

private:
    struct Item {
        std::atomic<bool>* cancel = nullptr;
        int width = 0;
        std::thread worker;
    };

    mutable std::mutex m_lock;
    std::vector<Item> m_items;
    // Readers retry while the version is odd or changes under them.
    std::atomic<unsigned> m_version{0};
    std::array<std::atomic<int>, MaxItems> m_keys;
    std::atomic<int> m_count{0};
};

// The items shown in a status bar: a label with the operation's text and a
// progress bar, placed from the bar's left edge.
class CStatusProgress : public QObject {
    Q_OBJECT
public:
    explicit CStatusProgress(QStatusBar* statusBar, platform::CMDIFrame* frame = nullptr);
    ~CStatusProgress() override;

    int BeginProgress(const QString& text, std::atomic<bool>* cancel = nullptr, std::thread worker = {});
    // An item with a Cancel button after its bar, which sets the flag; the
    // caller sees it and ends the item.
    int BeginCancellableProgress(const QString& text, std::atomic<bool>* cancel);
    // Any thread; the bar moves on the interface thread.
    void SetProgressPos(int key, int position);
    int FindProgress(int key) const { return m_table.Find(key); }
    bool IsProgressActive(int key) const { return m_table.IsActive(key); }
    void CancelProgress(int key, bool takeLock = true) { m_table.Cancel(key, takeLock); }
    void EndProgress(int key);

    int Count() const { return m_table.Count(); }
    QLabel* Label(int slot) const;
    QProgressBar* Bar(int slot) const;
    // Null for an item without one.
    QPushButton* CancelButton(int slot) const;
    const CProgressTable& Table() const noexcept { return m_table; }

private:
    struct Widgets {
        QLabel* label;
        QProgressBar* bar;
        QPushButton* cancel;
    };
    int Begin(const QString& text, std::atomic<bool>* cancel, std::thread worker, bool cancelButton);
    const Widgets* At(int slot) const;

    QStatusBar* m_statusBar;
    platform::CMDIFrame* m_frame;
    CProgressTable m_table;
    std::vector<Widgets> m_widgets;
};

// The frame's progress items, made on first use.
CStatusProgress& GetStatusProgress(platform::CMDIFrame& frame);

// A long step that has to stay on the interface thread (it may ask the user
// on the way) with a progress item and its Cancel button. Step moves the bar
// and now and then lets the windows paint and the Cancel button be pressed;
// meanwhile every other mouse and key input, and closing a window, is held
// back, and socket notifiers wait, so nothing else starts before the step
// ends; a modal question the step asks gets its input as usual. The item
// ends with the object.
class CForegroundProgress : public QObject {
public:
    CForegroundProgress(platform::CMDIFrame& frame, const QString& text);
    ~CForegroundProgress() override;
    CForegroundProgress(const CForegroundProgress&) = delete;
    CForegroundProgress& operator=(const CForegroundProgress&) = delete;

    // False once Cancel has been pressed.
    bool Step(int percent);
    bool IsCancelled() const noexcept { return m_cancel.load(); }
    // Null when the table was full.
    QPushButton* CancelButton() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::CMDIFrame& m_frame;
    std::atomic<bool> m_cancel{false};
    int m_key = -1;
    std::chrono::steady_clock::time_point m_nextPass;
};

}  // namespace vexdesk
