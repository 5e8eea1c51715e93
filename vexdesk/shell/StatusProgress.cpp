/*
 * Shows long operations as items in a status bar, each with a label, a percentage bar and perhaps
 * a Cancel button. CProgressTable keeps the keys, widths, cancel flags and worker threads, and
 * CStatusProgress keeps the widgets in the same slot order; a key stays good while slots shift.
 * Cancelling only sets a flag that the operation has to look at, while ending an item also joins
 * its worker and closes the gap. CForegroundProgress wraps one item for work on the interface
 * thread and filters the application's input for as long as it exists.
 */
#include "vexdesk/shell/StatusProgress.h"

#include "platform/MDIFrame.h"
#include "platform/UiCall.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>

namespace vexdesk {

namespace {

std::atomic<int> g_nextKey{0};

}  // namespace

void SetStatusText(platform::CMDIFrame& frame, const QString& text, int pane)
{
    if (!text.isEmpty() || pane != 0) {
        frame.SetStatusText(pane, text);
        return;
    }
    ResetStatusText(frame);
}

void ResetStatusText(platform::CMDIFrame& frame)
{
    platform::PostToUi(&frame, [frame = &frame] { frame->SetStatusText(0, QString()); });
}

CProgressTable::~CProgressTable()
{
    for (Item& item : m_items) {
        // The flag is set before the join, since a worker that watches it would otherwise run to
        // its natural end first. A std::thread destroyed while joinable terminates the process, so
        // the join cannot be left out.
        if (item.cancel)
            *item.cancel = true;
        if (item.worker.joinable())
            item.worker.join();
    }
}

int CProgressTable::Begin(int width, std::atomic<bool>* cancel, std::thread worker)
{
    std::lock_guard lock(m_lock);
    if (static_cast<int>(m_items.size()) >= MaxItems)
        return -1;
    if (cancel)
        *cancel = false;
    const int key = g_nextKey++;
    m_items.push_back({cancel, width, std::move(worker)});
    // The key is stored before the count rises: a reader looks only at slots below the count, so
    // it does not meet a slot without its key. That is why the version need not change here.
    m_keys[m_items.size() - 1] = key;
    m_count = static_cast<int>(m_items.size());
    return key;
}

std::optional<CProgressTable::Ended> CProgressTable::End(int key)
{
    // The lock stays held through the join, so a worker that takes it, as Cancel does by default,
    // would wait for End while End waits for it.
    std::lock_guard lock(m_lock);
    const int slot = Find(key);
    if (slot >= static_cast<int>(m_items.size()))
        return std::nullopt;
    Item& item = m_items[static_cast<std::size_t>(slot)];
    if (item.cancel)
        *item.cancel = true;
    // The worker may poll Find meanwhile: the keys do not change until it
    // has ended.
    if (item.worker.joinable())
        item.worker.join();
    const Ended ended{slot, item.width};
    // An odd version makes Find wait while keys and count disagree. With keys 4, 5, 6 and End(5),
    // slot 1 takes 6, the slots from 2 on become -1 and the count drops to 2; the second increment
    // makes the version even again.
    ++m_version;
    m_items.erase(m_items.begin() + slot);
    for (std::size_t i = static_cast<std::size_t>(slot); i < MaxItems; ++i)
        m_keys[i] = i < m_items.size() ? m_keys[i + 1].load() : -1;
    m_count = static_cast<int>(m_items.size());
    ++m_version;
    return ended;
}

bool CProgressTable::Cancel(int key, bool takeLock)
{
    // With takeLock false the call does not block while End holds the mutex; the caller must then
    // know that m_items stays unchanged meanwhile.
    std::unique_lock lock(m_lock, std::defer_lock);
    if (takeLock)
        lock.lock();
    const int slot = Find(key);
    if (slot >= Count())
        return false;
    if (std::atomic<bool>* cancel = m_items[static_cast<std::size_t>(slot)].cancel)
        *cancel = true;
    return true;
}

int CProgressTable::Find(int key) const
{
    // The result counts only if the version was even and is the same before and after the search.
    // If End moves the keys in between, the slot found may be stale, so the search starts over.
    for (;;) {
        const unsigned before = m_version.load();
        if (before % 2 != 0) {
            std::this_thread::yield();
            continue;
        }
        const int count = m_count.load();
        int slot = count;
        for (int i = 0; i < count; ++i) {
            if (m_keys[static_cast<std::size_t>(i)].load() == key) {
                slot = i;
                break;
            }
        }
        if (m_version.load() == before)
            return slot;
    }
}

bool CProgressTable::IsActive(int key) const
{
    return key >= 0 && Find(key) < Count();
}

int CProgressTable::Width(int slot) const
{
    return slot >= 0 && slot < static_cast<int>(m_items.size()) ? m_items[static_cast<std::size_t>(slot)].width : 0;
}

int CProgressTable::Offset(int slot) const
{
    int x = 0;
    for (int i = 0; i < slot && i < static_cast<int>(m_items.size()); ++i)
        x += m_items[static_cast<std::size_t>(i)].width;
    return x;
}

CStatusProgress::CStatusProgress(QStatusBar* statusBar, platform::CMDIFrame* frame)
    : QObject(statusBar), m_statusBar(statusBar), m_frame(frame)
{
}

CStatusProgress::~CStatusProgress() = default;

int CStatusProgress::BeginProgress(const QString& text, std::atomic<bool>* cancel, std::thread worker)
{
    return Begin(text, cancel, std::move(worker), false);
}

int CStatusProgress::BeginCancellableProgress(const QString& text, std::atomic<bool>* cancel)
{
    return Begin(text, cancel, {}, cancel != nullptr);
}

int CStatusProgress::Begin(const QString& text, std::atomic<bool>* cancel, std::thread worker, bool cancelButton)
{
    const QFontMetrics metrics(m_statusBar->font());
    const int s = metrics.horizontalAdvance(' ');
    const int t = metrics.horizontalAdvance(text);
    const int w = metrics.horizontalAdvance(QString(12, 'W'));
    const QString cancelText = QStringLiteral("Cancel");
    const int c = cancelButton ? metrics.horizontalAdvance(cancelText) + 4 * s : 0;
    // With a space of 4, a text of 60, a bar of 120 and a button of 56, the item is 60 + 8 + 120 =
    // 188 wide, or 188 + 4 + 56 = 248 with the button. The widgets placed below end exactly there,
    // so both must change together.
    const int key = m_table.Begin(t + 2 * s + w + (cancelButton ? s + c : 0), cancel, std::move(worker));
    if (key < 0)
        return -1;
    if (m_frame)
        SetStatusText(*m_frame, QString(), 0);
    const int x = m_table.Offset(m_table.Count() - 1);
    const QRect client = m_statusBar->rect().adjusted(0, 1, 0, -1);
    auto* label = new QLabel(text, m_statusBar);
    label->setFont(m_statusBar->font());
    // The item covers the message pane: a message shown meanwhile stays under it.
    label->setAutoFillBackground(true);
    label->setGeometry(x + s, client.top(), t, client.height());
    label->show();
    auto* bar = new QProgressBar(m_statusBar);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setGeometry(x + s + t + s, client.top(), w, client.height());
    bar->show();
    QPushButton* button = nullptr;
    if (cancelButton) {
        button = new QPushButton(cancelText, m_statusBar);
        button->setFont(m_statusBar->font());
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(x + s + t + s + w + s, client.top(), c, client.height());
        // The key is captured rather than the slot, which shifts when an item to the left ends.
        connect(button, &QPushButton::clicked, this, [this, key] { m_table.Cancel(key); });
        button->show();
    }
    m_widgets.push_back({label, bar, button});
    return key;
}

void CStatusProgress::SetProgressPos(int key, int position)
{
    // The slot is looked up when the lambda runs, not when it is posted: the item may have ended
    // by then, and Find then returns the count, which is past the last widget.
    const auto apply = [this, key, position] {
        const int slot = m_table.Find(key);
        if (slot < static_cast<int>(m_widgets.size()))
            m_widgets[static_cast<std::size_t>(slot)].bar->setValue(position);
    };
    if (QThread::currentThread() == thread())
        apply();
    else
        platform::PostToUi(this, apply);
}

void CStatusProgress::EndProgress(int key)
{
    const std::optional<CProgressTable::Ended> ended = m_table.End(key);
    if (!ended)
        return;
    const Widgets ending = m_widgets[static_cast<std::size_t>(ended->slot)];
    delete ending.label;
    delete ending.bar;
    delete ending.cancel;
    m_widgets.erase(m_widgets.begin() + ended->slot);
    // The erase moved the next item into this slot, so the shift starts there: when an item 188
    // wide ends, those to its right move 188 to the left.
    for (std::size_t i = static_cast<std::size_t>(ended->slot); i < m_widgets.size(); ++i)
        for (QWidget* widget : {static_cast<QWidget*>(m_widgets[i].label), static_cast<QWidget*>(m_widgets[i].bar),
                                static_cast<QWidget*>(m_widgets[i].cancel)})
            if (widget)
                widget->move(widget->pos() - QPoint(ended->width, 0));
    if (m_frame)
        SetStatusText(*m_frame, "done", 0);
}

const CStatusProgress::Widgets* CStatusProgress::At(int slot) const
{
    return slot >= 0 && slot < static_cast<int>(m_widgets.size()) ? &m_widgets[static_cast<std::size_t>(slot)] : nullptr;
}

QLabel* CStatusProgress::Label(int slot) const { return At(slot) ? At(slot)->label : nullptr; }

QProgressBar* CStatusProgress::Bar(int slot) const { return At(slot) ? At(slot)->bar : nullptr; }

QPushButton* CStatusProgress::CancelButton(int slot) const { return At(slot) ? At(slot)->cancel : nullptr; }

CStatusProgress& GetStatusProgress(platform::CMDIFrame& frame)
{
    // The status bar owns the object as its parent, so it is found again here and callers must not
    // delete it.
    if (auto* existing = frame.statusBar()->findChild<CStatusProgress*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new CStatusProgress(frame.statusBar(), &frame);
}

namespace {

// Input that would start something else while a foreground step runs.
bool IsHeldBackInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close:
    case QEvent::Drop:
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return true;
    default:
        return false;
    }
}

}  // namespace

CForegroundProgress::CForegroundProgress(platform::CMDIFrame& frame, const QString& text) : m_frame(frame)
{
    // The table keeps the address of m_cancel, so the item must end before this object does. With
    // a full table the key is -1 and the step runs without an item.
    m_key = GetStatusProgress(frame).BeginCancellableProgress(text, &m_cancel);
    qApp->installEventFilter(this);
    m_nextPass = std::chrono::steady_clock::now();
}

CForegroundProgress::~CForegroundProgress()
{
    qApp->removeEventFilter(this);
    // Ending the item writes m_cancel, so it happens here while the member still exists.
    if (m_key >= 0)
        GetStatusProgress(m_frame).EndProgress(m_key);
}

QPushButton* CForegroundProgress::CancelButton() const
{
    CStatusProgress& progress = GetStatusProgress(m_frame);
    const int slot = progress.FindProgress(m_key);
    return slot < progress.Count() ? progress.CancelButton(slot) : nullptr;
}

bool CForegroundProgress::Step(int percent)
{
    CStatusProgress& progress = GetStatusProgress(m_frame);
    const int slot = progress.FindProgress(m_key);
    // The bar is drawn again only when its value changes: a step is told
    // far more often than the share moves.
    QProgressBar* bar = slot < progress.Count() ? progress.Bar(slot) : nullptr;
    if (bar && bar->value() != percent) {
        bar->setValue(percent);
        bar->repaint();
    }
    // A pass of the loop costs little next to the step, but not at every call.
    const auto now = std::chrono::steady_clock::now();
    if (now >= m_nextPass) {
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        // The time is taken again after the pass: one that starts at 100 ms and takes 80 puts the
        // next at 230, not 150, so slow passes do not follow each other without a gap.
        m_nextPass = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    }
    // Read after the pass, so a click handled in it counts at once.
    return !m_cancel.load();
}

bool CForegroundProgress::eventFilter(QObject* watched, QEvent* event)
{
    // A window hands its input on to the widget it is for, judged then. A
    // question the step asks is modal: it keeps the rest away by itself.
    if (!IsHeldBackInput(event->type()) || watched->isWindowType() || QApplication::activeModalWidget())
        return false;
    if (event->type() == QEvent::Close) {
        // An accepted close event that no one sees still closes.
        event->ignore();
        return true;
    }
    const QPushButton* cancel = CancelButton();
    // True drops the event. The Cancel button alone gets its input, and without a button all held
    // back input that comes this far is dropped.
    return !cancel || watched != cancel;
}

}  // namespace vexdesk
