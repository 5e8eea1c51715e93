// Preloaded by scripts/tsan.sh with scripts/tsan_pool_inline.cpp. Qt keeps
// each thread's posted events in a list that the posting threads and the
// receiving thread grow and move (realloc, memmove) under a Qt mutex the
// sanitizer cannot see. The functions doing it are not exported, so the
// sanitizer names them "<null>" and no suppression line can name them, and
// Qt's frames above them are not on its stack at all. The sanitizer is told
// instead to leave unwatched the accesses made inside the two Qt entry points
// that post: neither runs any code of ours (the event is made before, and a
// queued call's functor is only stored), so a race where either access is
// ours is still reported; only a call that Qt drops there (no receiver, or
// its thread is gone) is freed unwatched. Locks and wake-ups stay watched.
// Calls Qt makes to them from within its core library (a queued signal,
// deleteLater) bind there and stay watched.

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdlib>

#include <dlfcn.h>

extern "C" void __tsan_ignore_thread_begin() __attribute__((weak));
extern "C" void __tsan_ignore_thread_end() __attribute__((weak));

namespace {

class UnwatchedAccesses {
public:
    UnwatchedAccesses()
    {
        if (__tsan_ignore_thread_begin)
            __tsan_ignore_thread_begin();
    }
    ~UnwatchedAccesses()
    {
        if (__tsan_ignore_thread_end)
            __tsan_ignore_thread_end();
    }
    UnwatchedAccesses(const UnwatchedAccesses&) = delete;
    UnwatchedAccesses& operator=(const UnwatchedAccesses&) = delete;
};

// Qt's own definition. Not RTLD_NEXT: a program that opens Qt with a plugin
// of its own (the solver's window) has it outside the global scope.
template <class Function>
Function InQtCore(const char* name)
{
    void* const core = dlopen("libQt6Core.so.6", RTLD_LAZY | RTLD_NOLOAD);
    Function function = core ? reinterpret_cast<Function>(dlsym(core, name)) : nullptr;
    if (!function)
        std::abort();
    return function;
}

}  // namespace

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority)
{
    using Post = void (*)(QObject*, QEvent*, int);
    static const Post next = InQtCore<Post>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    const UnwatchedAccesses unwatched;
    next(receiver, event, priority);
}

// Only a queued call: a direct or automatic one runs the functor here, and a
// blocking one frees it here after the receiver has run it.
bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret)
{
    using Invoke = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
    static const Invoke next = InQtCore<Invoke>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    if (type != Qt::QueuedConnection)
        return next(object, slot, type, ret);
    const UnwatchedAccesses unwatched;
    return next(object, slot, type, ret);
}
