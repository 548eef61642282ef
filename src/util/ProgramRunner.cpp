/*
 * Starts outside programs with posix_spawnp, either collecting what they write or leaving them to
 * run on their own. RunRedirected connects pipes, spawns, then runs one loop that checks for the
 * exit, polls, reads both outputs and feeds the input in small pieces, so neither side can block
 * the other on a full pipe. The loop ends when the program has exited and both outputs are at end
 * of file, or when the deadline passes. Sto_RedirectedExecute condenses that result, and
 * StartProgram shares the argument and attribute helpers but hands the waiting to a thread.
 */
#include "util/ProgramRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>


extern char** environ;

namespace {

constexpr size_t BlockSize = 4096;

using TClock = std::chrono::steady_clock;

// Owns one descriptor, with -1 for none. Close may be called repeatedly, and an early return still
// releases whatever pipes were opened.
struct TFd {
    int Fd = -1;
    ~TFd() { Close(); }
    void Close() {
        if (Fd >= 0) ::close(Fd);
        Fd = -1;
    }
};

bool MakePipe(TFd& readEnd, TFd& writeEnd) {
    int fds[2];
    // Close-on-exec keeps these ends out of the started program; the copies dup2 makes on 0, 1 and
    // 2 do not carry the flag. A program that inherited the write end of its own input would never
    // see that input end.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd.Fd = fds[0];
    writeEnd.Fd = fds[1];
    return true;
}

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The pointers borrow the strings in argv, so argv must outlive the spawn call and stay unchanged
// until then. The closing null marks the end of the list.
std::vector<char*> ArgvPointers(const std::vector<std::string>& argv) {
    std::vector<char*> p;
    for (const std::string& a : argv) p.push_back(const_cast<char*>(a.c_str()));
    p.push_back(nullptr);
    return p;
}

// The child starts in a process group of its own (so that a time-out stops
// everything it started) with default signal handling and no blocked signals.
struct TSpawnAttributes {
    posix_spawnattr_t Attr;
    TSpawnAttributes() {
        posix_spawnattr_init(&Attr);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigmask(&Attr, &none);
        posix_spawnattr_setsigdefault(&Attr, &defaults);
        // Group 0 means a new group whose id is the child's pid, which is what lets kill(-pid)
        // address the whole group later.
        posix_spawnattr_setpgroup(&Attr, 0);
        posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                            POSIX_SPAWN_SETSIGDEF);
    }
    ~TSpawnAttributes() { posix_spawnattr_destroy(&Attr); }
};

// Reads what is there without blocking; false at end of file or on an error.
bool Drain(int fd, std::string& into) {
    char buffer[BlockSize];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Empty for now but still open, so the caller keeps the descriptor; end of file (n == 0)
        // falls through to false.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;
    }
}

// Writes with SIGPIPE held back, so a program that closes its input early ends
// the writing instead of our process.
bool WriteSome(int fd, const std::string& text, size_t& pos) {
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    // A write to a closed pipe raises SIGPIPE in the writing thread. While blocked it stays
    // pending, and it has to be taken away before the old mask returns, or it would be delivered
    // at that moment.
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    bool open = true;
    // The caller must keep pos at or below text.size(), as the subtraction is unsigned. A partial
    // write advances pos by what the pipe accepted, and the next call goes on from there.
    size_t n = std::min(BlockSize, text.size() - pos);
    ssize_t w = ::write(fd, text.data() + pos, n);
    if (w > 0) {
        pos += static_cast<size_t>(w);
    } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
        open = false;
        if (errno == EPIPE) {
            timespec zero{0, 0};
            // The zero time-out takes the pending signal without waiting for one.
            sigtimedwait(&pipeSet, nullptr, &zero);
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return open;
}

void RecordExit(int status, TRedirectedRun& run) {
    // A program ended by a signal has no exit code, so ExitCode keeps its -1.
    if (WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) run.Signal = WTERMSIG(status);
}

}  // namespace

TRedirectedRun RunRedirected(const std::vector<std::string>& argv, const std::string* input,
                             int64_t waitMs) {
    TRedirectedRun run;
    if (argv.empty() || argv[0].empty()) {
        run.StartError = "No program name was given.";
        return run;
    }
    TFd outRead, outWrite, errRead, errWrite, inRead, inWrite;
    if (!MakePipe(outRead, outWrite) || !MakePipe(errRead, errWrite) ||
        (input && !MakePipe(inRead, inWrite))) {
        run.StartError = std::string("Cannot create pipes: ") + std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input) posix_spawn_file_actions_adddup2(&actions, inRead.Fd, 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.Fd, 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite.Fd, 2);
    TSpawnAttributes attributes;
    std::vector<char*> args = ArgvPointers(argv);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, &attributes.Attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        run.StartError = "Cannot start " + argv[0] + ": " + std::strerror(rc);
        return run;
    }
    run.Started = true;
    // Our copies of the child's ends must go: while we held a write end, the reads would never
    // reach end of file, and while we held inRead, writing to a program that closed its input
    // would not fail with EPIPE.
    outWrite.Close();
    errWrite.Close();
    inRead.Close();
    SetNonBlocking(outRead.Fd);
    SetNonBlocking(errRead.Fd);
    size_t inputPos = 0;
    if (inWrite.Fd >= 0) {
        SetNonBlocking(inWrite.Fd);
        // With nothing to send, closing at once gives the program an immediate end of input.
        if (input->empty()) inWrite.Close();
    }

    const auto deadline = TClock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
    // Gives the time left, cut to slices of at most 100 ms: 250 ms left gives 100, 30 ms left
    // gives 30, and a passed deadline gives 0. A negative wait has no deadline and always gives
    // 100.
    auto remainingMs = [&]() -> int {
        if (waitMs < 0) return 100;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
        return left <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left, 100));
    };

    bool exited = false;
    int status = 0;
    while (true) {
        if (!exited) {
            pid_t w = ::waitpid(pid, &status, WNOHANG);
            if (w == pid) exited = true;
        }
        // The exit alone is not enough: unread output may remain in the pipes, and programs it
        // started may still hold them open.
        if (exited && outRead.Fd < 0 && errRead.Fd < 0) break;
        if (waitMs >= 0 && TClock::now() >= deadline) break;
        pollfd fds[3];
        int n = 0;
        if (outRead.Fd >= 0) fds[n++] = {outRead.Fd, POLLIN, 0};
        if (errRead.Fd >= 0) fds[n++] = {errRead.Fd, POLLIN, 0};
        if (inWrite.Fd >= 0) fds[n++] = {inWrite.Fd, POLLOUT, 0};
        // Once the program has ended and its pipes are closed there is nothing to
        // wait for; before that, wake up now and then to see whether it ended.
        int timeout = std::min(remainingMs(), exited ? remainingMs() : 20);
        // What poll reports is not looked at, since the descriptors do not block and each open one
        // is tried after every wake-up. A program that closed both outputs but still runs leaves
        // nothing to poll, hence the sleep.
        if (n > 0) ::poll(fds, static_cast<nfds_t>(n), timeout);
        else std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
        if (outRead.Fd >= 0 && !Drain(outRead.Fd, run.Output)) outRead.Close();
        if (errRead.Fd >= 0 && !Drain(errRead.Fd, run.Error)) errRead.Close();
        if (inWrite.Fd >= 0) {
            if (!WriteSome(inWrite.Fd, *input, inputPos) || inputPos >= input->size())
                inWrite.Close();
        }
    }
    inWrite.Close();
    // A program that ended just as the time ran out has still finished in time.
    if (!exited && ::waitpid(pid, &status, WNOHANG) == pid) exited = true;
    if (exited) {
        if (outRead.Fd >= 0 && !Drain(outRead.Fd, run.Output)) outRead.Close();
        if (errRead.Fd >= 0 && !Drain(errRead.Fd, run.Error)) errRead.Close();
    }
    // This also covers a program that ended itself while something it started kept an output open
    // until the deadline; that counts as a time-out too.
    if (!exited || outRead.Fd >= 0 || errRead.Fd >= 0) {
        // Out of time: stop the program and everything it started, then keep what
        // it wrote so far.
        ::kill(-pid, SIGKILL);
        // SIGKILL cannot be caught, so this wait collects the program instead of leaving a zombie.
        if (!exited) ::waitpid(pid, &status, 0);
        if (outRead.Fd >= 0) Drain(outRead.Fd, run.Output);
        if (errRead.Fd >= 0) Drain(errRead.Fd, run.Error);
        run.TimedOut = true;
        run.ExitCode = RedirectedTimeOutExitCode;
        return run;
    }
    RecordExit(status, run);
    return run;
}

bool Sto_RedirectedExecute(const std::vector<std::string>& argv, std::string& output,
                           std::string& error, int64_t wait, const std::string* input) {
    TRedirectedRun run = RunRedirected(argv, input, wait);
    output = std::move(run.Output);
    // The caller's error text is the program's own error output, or the start reason when it never
    // ran. The exit code plays no part in the return value, so a program that ended with code 3 in
    // time still gives true.
    error = run.Started ? std::move(run.Error) : run.StartError;
    return run.Started && !run.TimedOut;
}

bool TSpawnProgramStarter::StartProgram(const std::vector<std::string>& argv, std::string* error) {
    if (argv.empty() || argv[0].empty()) {
        if (error) *error = "No program name was given.";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    TSpawnAttributes attributes;
    std::vector<char*> args = ArgvPointers(argv);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, &attributes.Attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (error) *error = "Cannot start " + argv[0] + ": " + std::strerror(rc);
        return false;
    }
    // The thread exists to collect the exit status; without it each ended program would stay a
    // zombie while we run. It captures pid by value because it outlives this call, and it repeats
    // the wait when a signal interrupts it.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
