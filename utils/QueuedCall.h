#pragma once

#include <type_traits>
#include <utility>

// A callable that one thread hands to another through a queue whose lock
// ThreadSanitizer cannot see (Qt's event queue: Qt is not built with it).
// Under the sanitizer the wrapper tells it what the lock makes true: what the
// posting thread did before the hand-over, the callable's making included,
// happens before the receiver calls or frees it, and for a blocking call the
// receiver's call happens before the poster frees it and goes on. Elsewhere
// QueuedCall returns the callable itself.
//   QMetaObject::invokeMethod(receiver, utils::QueuedCall([..] {..}), Qt::QueuedConnection);

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace utils {

#if defined(__SANITIZE_THREAD__)

template <class Function>
class HandedOverCall {
public:
    explicit HandedOverCall(Function function) : m_function(std::move(function)) { __tsan_release(this); }
    HandedOverCall(HandedOverCall&& other) : m_function(std::move(other.m_function)) { __tsan_release(this); }
    HandedOverCall(const HandedOverCall& other) : m_function(other.m_function) { __tsan_release(this); }
    HandedOverCall& operator=(const HandedOverCall&) = delete;
    HandedOverCall& operator=(HandedOverCall&&) = delete;
    // Before the members go.
    ~HandedOverCall() { __tsan_acquire(this); }

    decltype(auto) operator()()
    {
        __tsan_acquire(this);
        const Released released{this};
        return m_function();
    }

private:
    struct Released {
        void* address;
        ~Released() { __tsan_release(address); }
    };
    Function m_function;
};

template <class Function>
HandedOverCall<std::decay_t<Function>> QueuedCall(Function&& function)
{
    return HandedOverCall<std::decay_t<Function>>(std::forward<Function>(function));
}

#else

template <class Function>
Function&& QueuedCall(Function&& function)
{
    return std::forward<Function>(function);
}

#endif

}  // namespace utils
