#include "solver/core/StopRequest.h"

#include <chrono>

namespace qor_solver {

namespace {

// A request is asked at most this often: a poller's request costs a system
// call, and a stop needs to come well within a fifth of a second.
constexpr std::chrono::milliseconds kAskInterval{10};

thread_local IStopRequest* t_request = nullptr;
thread_local std::chrono::steady_clock::time_point t_lastAsked{};

}  // namespace

CStopRequestScope::CStopRequestScope(IStopRequest* request) : m_previous(t_request)
{
    t_request = request;
}

CStopRequestScope::~CStopRequestScope()
{
    t_request = m_previous;
}

void PollStop()
{
    if (t_request == nullptr)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - t_lastAsked < kAskInterval)
        return;
    t_lastAsked = now;
    t_request->CheckStop();
}

}  // namespace qor_solver
