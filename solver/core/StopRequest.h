#pragma once

namespace qor_solver {

// Whether the solve is to stop: the user's Cancel or a poller's stop
// request, as the thread that solves sees them. The program above the core
// ends the solve its own way: CheckStop throws the program's stop exception
// when a stop was requested, and returns otherwise.
class IStopRequest {
public:
    virtual ~IStopRequest() = default;
    virtual void CheckStop() = 0;
};

// Makes a stop request the one that PollStop asks on the calling thread
// while the scope lives; the one it replaced comes back afterwards.
class CStopRequestScope {
public:
    explicit CStopRequestScope(IStopRequest* request);
    ~CStopRequestScope();
    CStopRequestScope(const CStopRequestScope&) = delete;
    CStopRequestScope& operator=(const CStopRequestScope&) = delete;

private:
    IStopRequest* m_previous;
};

// Called from long loops that report no progress of their own (the
// database build, differentiation, the pencil reduction, eigenvalues,
// synthesis), each call after a piece of work of a microsecond or more: it
// reads the clock and asks the thread's stop request at most every few
// milliseconds, which throws when it answers stop.
void PollStop();

}  // namespace qor_solver
