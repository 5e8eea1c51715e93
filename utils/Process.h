#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

// Starting programs, temporary files and small system helpers. Programs are
// started from an argument vector, never through a shell, and every child is
// reaped.

namespace utils {

// Bits of RunProcess's flags.
inline constexpr unsigned RunProcessWait = 1;
// Asks for no window; programs here open none by themselves, so it changes
// nothing but is accepted.
inline constexpr unsigned RunProcessHidden = 2;
// The child's standard input, output and error are /dev/null: tools that
// talk on them never read or write the caller's own.
inline constexpr unsigned RunProcessQuiet = 4;

// A started child process. Whoever holds it may wait for it; a child still
// running when its holder lets go is reaped in the background, so no
// finished child is left behind.
class CProcess {
public:
    explicit CProcess(pid_t id) noexcept : m_id(id) {}
    ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    pid_t GetId() const noexcept { return m_id; }
    // Waits without a time limit; the exit status, 128 + the signal number
    // for a child ended by a signal. Later calls answer the same.
    int Wait();
    // False once the child has ended (and it is reaped then).
    bool IsRunning();

private:
    void Reaped(int status);

    pid_t m_id;
    bool m_reaped = false;
    int m_exitCode = -1;
};

// Starts arguments[0] (looked up in PATH when it holds no "/") with the
// arguments, the caller's environment and no inherited descriptors beyond
// the standard ones, in the working folder when one is given. On failure
// null with errno telling why; when errorMessageId is not 0 the message box of that string-table
// text is shown with its "{}" filled with the system's text of the failure.
// With RunProcessWait the call waits for the child and stores its exit code
// through exitCode when given; the returned object then only signals success.
std::unique_ptr<CProcess> RunProcess(const std::vector<std::string>& arguments, unsigned errorMessageId,
                                     unsigned flags, const std::string& workingFolder = {},
                                     int* exitCode = nullptr);

// The folder of the running program's executable; "." when it cannot be told.
std::string GetProgramFolder();
// The first executable file of that name in the folders of $PATH (an empty
// entry is the current folder); empty when there is none.
std::string FindProgramOnPath(const std::string& name);

// The system's temporary folder ($TMPDIR, else /tmp) without a trailing "/".
std::string GetTempFolder();
// A new empty file with a unique name "$" + six characters + ".tmp", readable
// and writable by the owner only, in the folder (empty: the temporary
// folder); its full path.
std::string CreateTempFile(const std::string& folder = {});
// Paths need no short alias on this system: the path of an existing file or
// folder unchanged.
std::string GetShortPathAlias(const std::string& path);

// Writes one "\n" to standard output and answers the value unchanged.
int WriteStdoutNewline(int value);

}  // namespace utils
