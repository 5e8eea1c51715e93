// Preloaded by scripts/tsan.sh into the sanitized tests only. Qt's image
// conversions, smooth scaling and large fills split their pixels over the
// global thread pool and wait for the pieces on a futex the sanitizer cannot
// see, so every piece looked like a race with the thread that waited, and
// with whatever later freed or read the image. The Qt graphics library is
// the only caller of this overload (our code starts no pooled work), and it
// waits for each piece before going on: run at once on the asking thread,
// as Qt does itself when that thread is a pool thread, the work is the same
// and the sanitizer watches it like any other call from Qt.

#include <QThreadPool>

#include <functional>
#include <utility>

void QThreadPool::start(std::function<void()> functionToRun, int /*priority*/)
{
    if (functionToRun)
        std::move(functionToRun)();
}
