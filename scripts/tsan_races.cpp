// Deliberate races that scripts/tsan.sh expects ThreadSanitizer to report
// under its suppressions: each passes through Qt, so a suppression that
// hides Qt's calls or frames wholesale would hide it too.
//   tsan_races queued|freed|blocking|bytes|image

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Relaxed: orders nothing for the sanitizer, only keeps the two accesses
// close in time.
std::atomic<bool> g_written{false};
int g_racyShared = 0;

// The racy accesses are named "racy": the script looks for the word in the
// report, so that no other report stands in for the one meant.
__attribute__((noinline)) void RacyFill(void* data, std::size_t size)
{
    std::memset(data, 0x5a, size);
}

void AwaitWritten()
{
    while (!g_written.load(std::memory_order_relaxed))
        QThread::yieldCurrentThread();
}

// Our thread's write and a queued call's write on the interface thread,
// with Qt's thread start and event delivery below them; the lambda's body
// stands inline on Qt's slot object frames.
int Queued(QCoreApplication& application)
{
    QObject receiver;
    std::unique_ptr<QThread> thread(QThread::create([&receiver] {
        QMetaObject::invokeMethod(
            &receiver,
            [] {
                AwaitWritten();
                g_racyShared = 2;
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
        g_racyShared = 1;
        g_written.store(true, std::memory_order_relaxed);
    }));
    thread->start();
    application.exec();
    thread->wait();
    return g_racyShared;
}

// A value a queued call carries writes when it is freed, while the other
// thread reads what it writes. The interface thread frees a queued call's
// values in Qt's destruction of the delivered event, after our thread's read;
// our thread frees a blocking call's values in Qt's invoking function, after
// the interface thread's read in the call. The freeing stands inline on Qt's
// frames.
struct RacyWhenFreed {
    ~RacyWhenFreed() { g_racyShared += 1; }
};

int Freed(QCoreApplication& application, Qt::ConnectionType type)
{
    QObject receiver;
    std::atomic<int> seen{-1};
    const bool blocking = type == Qt::BlockingQueuedConnection;
    std::unique_ptr<QThread> thread(QThread::create([&receiver, &seen, type, blocking] {
        QMetaObject::invokeMethod(
            &receiver,
            [carried = RacyWhenFreed(), &seen, blocking] {
                if (blocking)
                    seen.store(g_racyShared, std::memory_order_relaxed);
                else
                    AwaitWritten();
                QCoreApplication::quit();
            },
            type);
        if (!blocking)
            seen.store(g_racyShared, std::memory_order_relaxed);
        g_written.store(true, std::memory_order_relaxed);
    }));
    thread->start();
    application.exec();
    thread->wait();
    return seen.load(std::memory_order_relaxed) >= 0 ? 1 : 0;
}

// Our thread posts a queued call that has Qt's core library copy a byte
// array, then writes the array's bytes: the copy on the interface thread
// and our write race.
int Bytes(QCoreApplication& application)
{
    QByteArray shared(4096, '\0');
    char* const bytes = shared.data();
    QObject receiver;
    qsizetype copied = 0;
    std::atomic<bool> finished{false};
    std::unique_ptr<QThread> thread(QThread::create([&receiver, &shared, &copied, &finished, bytes] {
        QMetaObject::invokeMethod(
            &receiver,
            [&shared, &copied] {
                AwaitWritten();
                copied = QByteArray(shared.constData(), shared.size()).count('\x5a');
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
        RacyFill(bytes, static_cast<std::size_t>(shared.size()));
        g_written.store(true, std::memory_order_relaxed);
        finished.store(true, std::memory_order_release);
    }));
    thread->start();
    application.exec();
    // Orders the array's freeing after our write for the sanitizer, so that
    // the copy is the only race it can report.
    while (!finished.load(std::memory_order_acquire))
        QThread::yieldCurrentThread();
    thread->wait();
    return static_cast<int>(copied);
}

// Our thread writes pixels that the interface thread copies with Qt's
// image code.
int Image()
{
    QImage image(512, 512, QImage::Format_ARGB32);
    image.fill(0);
    uchar* const bits = image.bits();
    const qsizetype size = image.sizeInBytes();
    std::unique_ptr<QThread> thread(QThread::create([bits, size] {
        RacyFill(bits, static_cast<std::size_t>(size));
        g_written.store(true, std::memory_order_relaxed);
    }));
    thread->start();
    AwaitWritten();
    const QImage copy = image.copy();
    thread->wait();
    return copy.isNull() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const std::string which = argc > 1 ? argv[1] : "";
    if (which == "queued")
        return Queued(application) == 0 ? 3 : 0;
    if (which == "freed")
        return Freed(application, Qt::QueuedConnection) == 0 ? 3 : 0;
    if (which == "blocking")
        return Freed(application, Qt::BlockingQueuedConnection) == 0 ? 3 : 0;
    if (which == "bytes")
        return Bytes(application) == 0 ? 3 : 0;
    if (which == "image")
        return Image() == 0 ? 3 : 0;
    std::fprintf(stderr, "usage: tsan_races queued|freed|blocking|bytes|image\n");
    return 2;
}
