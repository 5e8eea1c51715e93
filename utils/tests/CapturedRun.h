/*
 * Starts a program found through PATH, waits for it and reads its log back into memory. The file
 * actions prepared first take effect in the child, in the order they were added, so the caller's
 * own streams and working folder stay as they are.
 */
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

// A program run to its end with standard input from /dev/null and standard
// output and error together in the log file; its exit code and what it wrote.
struct CapturedRun {
    int exitCode = -1;
    std::string output;
};

// The arguments must begin with the program's name. They are taken by value because the argument
// array needs writable pointers into them.
inline CapturedRun RunCaptured(std::vector<std::string> arguments, const std::string& log,
                               const std::string& workingFolder = {})
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the opening of the log as 1, so that both streams share one file position and do
    // not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Added last, so a relative log path is opened in the caller's folder, where it is also read
    // back.
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    CapturedRun run;
    pid_t id = 0;
    const int spawned = posix_spawnp(&id, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed start gives exit code -1 and no output.
    if (spawned != 0)
        return run;
    int status = 0;
    // A signal can interrupt the wait, which is then repeated.
    while (::waitpid(id, &status, 0) < 0) {
    }
    // A program killed by a signal also gives -1, but its output is still read.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    run.output.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}
