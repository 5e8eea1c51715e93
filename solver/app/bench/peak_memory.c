/* Runs a command and writes its peak resident memory in kB to a file, for
 * the benchmarks: a process started straight from the benchmark script would
 * report the script's own peak, which it inherits when it replaces itself by
 * the command. This launcher's own peak is far below any program measured.
 * Arguments: file command [arguments]; the exit status is the command's.
 */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 125;
    const pid_t pid = fork();
    if (pid < 0)
        return 125;
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid)
        return 125;
    FILE* file = fopen(argv[1], "w");
    if (!file)
        return 125;
    fprintf(file, "%ld\n", usage.ru_maxrss);
    fclose(file);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
