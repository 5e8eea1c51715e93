#pragma once

#include "utils/QueuedCall.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

// Worker threads reach the user interface by calls queued to a receiver that
// lives on the interface thread. The callable carries its values by value:
// when the receiver is gone before the call runs, Qt drops the call and the
// values are freed with it, so nothing leaks.

namespace platform {

// Runs the callable later on the receiver's thread; false when there is no
// receiver.
template <class Function>
bool PostToUi(QObject* receiver, Function&& function)
{
    if (!receiver)
        return false;
    return QMetaObject::invokeMethod(receiver, utils::QueuedCall(std::forward<Function>(function)),
                                     Qt::QueuedConnection);
}

// Runs the callable on the receiver's thread and waits until it has run (at
// once when the caller is on that thread). The receiver must outlive the
// wait or be destroyed on its own thread, which releases the waiting caller.
template <class Function>
bool SendToUi(QObject* receiver, Function&& function)
{
    if (!receiver)
        return false;
    if (receiver->thread() == QThread::currentThread()) {
        std::forward<Function>(function)();
        return true;
    }
    return QMetaObject::invokeMethod(receiver, utils::QueuedCall(std::forward<Function>(function)),
                                     Qt::BlockingQueuedConnection);
}

// The callable's result, computed on the receiver's thread (the caller waits).
// The receiver must exist; without one the callable runs on the caller's
// thread.
template <class Function>
auto CallOnUi(QObject* receiver, Function&& function) -> decltype(function())
{
    using Result = decltype(function());
    if (!receiver || receiver->thread() == QThread::currentThread())
        return std::forward<Function>(function)();
    Result result{};
    QMetaObject::invokeMethod(receiver, utils::QueuedCall([&result, &function] { result = function(); }),
                              Qt::BlockingQueuedConnection);
    return result;
}

}  // namespace platform
