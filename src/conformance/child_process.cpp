/*
 * Starts a program with posix_spawnp in a process group of its own, with three pipes as its
 * standard streams. A single poll loop feeds its standard input without blocking and gathers
 * standard output and error. The loop kills the whole group when the caller's stop flag is set or
 * a deadline passes. The deadline moves forward each time a newline arrives on standard output,
 * but never past the total limit. Once both output pipes close, the child is reaped with wait4,
 * which also yields its CPU time.
 */
#include "conformance/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace conformance {

namespace {

// Owns both ends of one pipe; O_CLOEXEC keeps them out of the child, which gets only the
// duplicated descriptors 0, 1 and 2. If pipe2 fails both ends stay -1.
struct Pipe {
    int read = -1, write = -1;
    Pipe()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    void closeRead()
    {
        if (read >= 0)
            close(read);
        read = -1;
    }
    void closeWrite()
    {
        if (write >= 0)
            close(write);
        write = -1;
    }
};

// For example, 2 s and 250000 µs give 2.25.
double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

}  // namespace

ChildResult runChild(const std::vector<std::string>& command, const std::map<std::string, std::string>& environment,
                     const std::string& input, std::chrono::milliseconds quietLimit, const ChildControl& control,
                     size_t outputLimit)
{
    ChildResult result;
    if (command.empty())
        return result;
    std::vector<std::string> variables;
    // An inherited variable whose name the caller also sets is left out, so the caller's value is
    // the only one; an entry without '=' is compared whole.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!environment.count(entry.substr(0, entry.find('='))))
            variables.push_back(entry);
    }
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    // argv and envp point into command and variables, which stay alive until after the spawn.
    std::vector<char*> argv, envp;
    for (const auto& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& v : variables)
        envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);

    Pipe in, out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets the read end of the input pipe as descriptor 0 and the write ends of the
    // output pipes as 1 and 2.
    posix_spawn_file_actions_adddup2(&actions, in.read, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.write, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // a group of its own: a time limit stops the adapter and whatever it started
    // and the signal state a fresh program expects: the engine's client
    // library in this process blocks and catches signals of its own
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 makes the child's pid its group id, so kill(-pid, ...) reaches the child and
    // whatever it starts in that group.
    posix_spawnattr_setpgroup(&attributes, 0);
    const auto begin = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns its error number instead of setting errno; started stays false and the
    // message goes to err.
    if (spawned != 0) {
        result.err = std::string("cannot run ") + command.front() + ": " + std::strerror(spawned);
        return result;
    }
    result.started = true;
    // Closing this process's copies of the child's ends lets a read see end of file once the child
    // and its descendants close theirs.
    in.closeRead();
    out.closeWrite();
    err.closeWrite();
    // Non-blocking writes keep a child that stops reading its input from stalling the loop that
    // drains its output; blocking writes against two full pipes would wait forever.
    fcntl(in.write, F_SETFL, O_NONBLOCK);
    size_t written = 0;
    if (input.empty())
        in.closeWrite();

    const auto end
        = control.totalLimit.count() > 0 ? begin + control.totalLimit : std::chrono::steady_clock::time_point::max();
    // The first deadline is one quiet period after the start, capped by the total limit when there
    // is one.
    auto deadline = std::min(begin + quietLimit, end);
    char buffer[65536];
    while (out.read >= 0 || err.read >= 0) {
        if (control.stop && control.stop->load()) {
            result.stopped = true;
            kill(-pid, SIGKILL);
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            result.timedOut = true;
            kill(-pid, SIGKILL);
            break;
        }
        pollfd fds[3] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}, {in.write, POLLOUT, 0}};
        // The extra millisecond keeps poll from waking just before the deadline and spinning with
        // a zero timeout.
        const int wait
            = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
        // a caller's stop is looked at often enough for Cancel to feel immediate
        if (poll(fds, 3, std::min(wait, control.stop ? 50 : 1000)) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            Pipe& pipe = i == 0 ? out : err;
            std::string& text = i == 0 ? result.out : result.err;
            if (pipe.read < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // A read of 0 (end of file) or an error closes that pipe; the loop ends when both
            // output pipes are closed.
            const ssize_t n = ::read(pipe.read, buffer, sizeof buffer);
            if (n <= 0) {
                pipe.closeRead();
                continue;
            }
            // Whole chunks are appended while the text is below the limit, so the kept text can
            // run past outputLimit by up to one buffer.
            if (text.size() < outputLimit)
                text.append(buffer, static_cast<size_t>(n));
            // a finished line of the answers: the next value has its own time
            if (i == 0 && std::memchr(buffer, '\n', static_cast<size_t>(n)))
                deadline = std::min(std::chrono::steady_clock::now() + quietLimit, end);
        }
        // POLLERR or POLLHUP also leads to a write attempt, and a failure other than EAGAIN then
        // closes the pipe.
        if (in.write >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::write(in.write, input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<size_t>(n);
            if (n < 0 && errno != EAGAIN)
                in.closeWrite();  // it stopped reading: what it got is what it answers
            if (written == input.size())
                in.closeWrite();
        }
    }
    // Closing standard input here tells a child still waiting for input that no more is coming.
    in.closeWrite();
    int status = 0;
    rusage usage{};
    // its output closed; it may still linger (a hang after its last line)
    useconds_t pause = 500;
    for (;;) {
        const pid_t ended = wait4(pid, &status, WNOHANG, &usage);
        if (ended == pid || (ended < 0 && errno != EINTR))
            break;
        if (ended == 0 && !result.timedOut && !result.stopped) {
            if (control.stop && control.stop->load())
                result.stopped = true;
            else if (std::chrono::steady_clock::now() >= deadline)
                result.timedOut = true;
        }
        if (result.timedOut || result.stopped) {
            kill(-pid, SIGKILL);
            // The blocking wait retries on EINTR so the killed child is always reaped and usage is
            // filled in.
            while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
            }
            break;
        }
        usleep(pause);
        pause = std::min<useconds_t>(pause * 2, 20000);
    }
    // The leader may be gone while others of its group live on, and this second kill reaches them.
    if (result.timedOut || result.stopped)
        kill(-pid, SIGKILL);  // anything of its group still there
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    // Only one of exitCode and signal is set; a child killed at a limit reports SIGKILL as its
    // signal.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

}  // namespace conformance
