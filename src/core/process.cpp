/*
 * Starts programs with vfork and execve and collects their output and exit status. spawn prepares
 * pipes, path, arguments and environment in the parent, packs pointers to them into a Launch, and
 * has it started on the Spawner thread, or on the calling thread when the child may outlive the
 * parent. The returned Child owns the pid and the parent's pipe ends until it is waited for,
 * detached or destroyed. The run functions and spawn_detached are built on spawn.
 */
#include "core/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <pthread.h>
#if defined(__linux__)
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/text.hpp"

extern char** environ;

namespace fennick::process {

std::string ExitStatus::rendered() const {
    // Exit code 3 gives "Some(3)"; a child ended by a signal has no code and gives "None".
    return code ? "Some(" + std::to_string(*code) + ")" : "None";
}

namespace {

struct Pipe {
    int r = -1, w = -1;
};

Result<Pipe> make_pipe() {
    int fds[2];
    // Close-on-exec is set as the pipe is made, so a program started by another thread at that
    // moment cannot inherit an end. A stray write end would keep the reader from ever seeing the
    // end of the data.
    if (pipe2(fds, O_CLOEXEC) != 0) return Err(text::last_os_error());
    return Pipe{fds[0], fds[1]};
}

void close_fd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        // The reset makes a second close harmless; the cleanup in spawn and Child's repeated
        // closes depend on it.
        fd = -1;
    }
}

ExitStatus from_wait_status(int st) {
    ExitStatus s;
    if (WIFEXITED(st)) s.code = WEXITSTATUS(st);
    else if (WIFSIGNALED(st)) s.signal = WTERMSIG(st);
    return s;
}

// Waits on a thread of its own, so the caller does not block and the ended child does not stay a
// zombie.
void reap_later(pid_t pid) {
    if (pid <= 0) return;
    std::thread([pid] {
        int st;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

std::vector<std::string> child_environment(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view kv(*e);
        auto eq = kv.find('=');
        std::string key(kv.substr(0, eq));
        // An inherited entry is dropped when `extra` has its key, so the child never sees both the
        // old and the new value.
        if (!extra.count(key)) env.emplace_back(kv);
    }
    for (const auto& [k, v] : extra) env.push_back(k + "=" + v);
    return env;
}

}  // namespace

Child::Child(Child&& o) noexcept : pid_(o.pid_), in_(o.in_), out_(o.out_), err_(o.err_) {
    // The source must give up its pid and descriptors, or its destructor would close and reap what
    // now belongs here.
    o.pid_ = -1;
    o.in_ = o.out_ = o.err_ = -1;
}

Child& Child::operator=(Child&& o) noexcept {
    if (this != &o) {
        // Lets go of the child held so far before its pid and descriptors are overwritten.
        detach();
        pid_ = o.pid_;
        in_ = o.in_;
        out_ = o.out_;
        err_ = o.err_;
        o.pid_ = -1;
        o.in_ = o.out_ = o.err_ = -1;
    }
    return *this;
}

Child::~Child() { detach(); }

void Child::close_fds() {
    close_fd(in_);
    close_fd(out_);
    close_fd(err_);
}

void Child::close_stdin() { close_fd(in_); }

// The caller owns the descriptor from here on and must close it; the child sees no end of input
// before that.
int Child::take_stdin() {
    int fd = in_;
    in_ = -1;
    return fd;
}

Result<ExitStatus> Child::wait() {
    if (pid_ <= 0) return Err("child already waited for");
    // A child that reads its input to the end would otherwise never finish, and the waitpid below
    // would block for good.
    close_fd(in_);
    int st = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &st, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Err(text::last_os_error());
    // Once reaped, the pid may be given to another process, so it must be forgotten before kill()
    // could use it.
    pid_ = -1;
    close_fds();
    return from_wait_status(st);
}

void Child::kill() {
    // The check matters beyond an ended child: a pid of -1 would signal every process this one may
    // signal.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
}

void Child::detach() {
    close_fds();
    reap_later(pid_);
    pid_ = -1;
}

namespace {

// Everything the child needs, made before it exists: between vfork and exec
// the child only makes system calls on what is here.
struct Launch {
    const char* path = nullptr;
    char** argv = nullptr;
    char** envp = nullptr;
    const char* cwd = nullptr;
    int source[3] = {-1, -1, -1};  // descriptor for 0, 1, 2; -1 inherits
    bool null[3] = {false, false, false};
    bool dies_with_parent = true;
    pid_t parent = 0;
};

// The child side. Signals are blocked on entry (the parent's handlers must
// never run in the shared memory of a vfork child); handled ones and SIGPIPE
// go back to their defaults before they are unblocked. On failure the errno
// is left in `*failed` and the child ends.
[[noreturn]] void child_failed(volatile int* failed) {
    *failed = errno ? errno : EINVAL;
    // _exit rather than exit, because exit handlers and stream flushing would run in memory still
    // shared with the parent.
    _exit(127);
}

[[noreturn]] void launch_child(const Launch& l, volatile int* failed) {
    auto fail = [failed]() { child_failed(failed); };
#if defined(__linux__)
    if (l.dies_with_parent) {
        // The core's children end with it, however it ends. The parent here
        // is the spawning thread, which lives as long as the process.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
        // The death signal only covers a parent that ends after the prctl call, so one that ended
        // just before it is caught by comparing ids.
        if (::getppid() != l.parent) _exit(127);  // the core is already gone
    }
#endif
    // Sources first moved above 2, so that wiring one never overwrites another.
    int high[3] = {-1, -1, -1};
    for (int t = 0; t < 3; ++t) {
        if (l.null[t]) {
            high[t] = ::open("/dev/null", t == 0 ? O_RDONLY : O_WRONLY);
            if (high[t] < 0) fail();
        } else if (l.source[t] >= 0) {
            // If descriptor 0 were the source for output, wiring input first would replace it; a
            // copy numbered 3 or higher cannot be hit.
            high[t] = ::fcntl(l.source[t], F_DUPFD, 3);
            if (high[t] < 0) fail();
        }
    }
    for (int t = 0; t < 3; ++t)
        if (high[t] >= 0 && ::dup2(high[t], t) < 0) fail();
    // Nothing of ours leaks into the child, whatever a library forgot to mark.
#if defined(SYS_close_range)
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
#endif
    {
        // Runs as the plain fallback too, when the kernel refuses the close_range call.
        for (int fd = 3; fd < 65536; ++fd) ::close(fd);
    }
    // Comes before execve, so a relative program path with a slash is resolved against the new
    // directory, not the parent's.
    if (l.cwd && ::chdir(l.cwd) != 0) fail();
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig == SIGKILL || sig == SIGSTOP) continue;
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0) continue;  // reserved by the C library
        // Ignored signals stay ignored across execve, so SIGPIPE, which ignore_sigpipe turns off
        // in the parent, needs an explicit reset. Other ignored signals are passed on as they are.
        if (sig == SIGPIPE || (old.sa_handler != SIG_IGN && old.sa_handler != SIG_DFL)) {
            struct sigaction dfl {};
            dfl.sa_handler = SIG_DFL;
            ::sigaction(sig, &dfl, nullptr);
        }
    }
    // The signal mask survives execve; without this the new program would start with its signals
    // blocked.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(l.path, l.argv, l.envp);
    // Reached only when execve returns, which it does only on failure.
    child_failed(failed);
}

// The pid, or the errno of a failed start (negated).
pid_t launch(const Launch& l) {
    sigset_t all, old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    // The child writes here through the shared memory. vfork holds the parent until the child has
    // called execve or _exit, so the value is final when read below; volatile makes the compiler
    // really read it.
    volatile int failed = 0;
    pid_t pid = ::vfork();
    if (pid == 0) launch_child(l, &failed);
    // Saved first, since restoring the mask can let a pending signal handler run and change errno.
    const int fork_errno = errno;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (pid < 0) return -fork_errno;
    if (failed) {
        // The child has already exited, so it is reaped here and the caller gets only the error:
        // ENOENT, 2 on Linux, comes back as -2.
        int st;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        return -failed;
    }
    return pid;
}

// One thread starts every child that is to die with the core: the death
// signal follows the thread that made the child, and this one never ends.
class Spawner {
public:
    // Never destroyed: children may start until the end. A process made by
    // fork() has none of its parent's threads, so it gets a spawner of its own.
    static Spawner& get() {
        // The lock is held across fork() so that the new process does not inherit it locked by a
        // thread it lacks. There the pointer is cleared, and the next get() builds a spawner with
        // a live thread.
        static const bool hooked = [] {
            ::pthread_atfork([] { lock().lock(); }, [] { lock().unlock(); },
                             [] {
                                 current() = nullptr;
                                 lock().unlock();
                             });
            return true;
        }();
        (void)hooked;
        std::lock_guard g(lock());
        if (!current()) current() = new Spawner;
        return *current();
    }

    pid_t run(const Launch& l) {
        if (!started_) return launch(l);  // no thread to be had: the caller's own
        std::unique_lock lk(m_);
        // The job lives on this stack and is queued by address. That holds because run() returns
        // only after `done` is set, and loop() does not touch the job once it releases the lock
        // after that.
        Job job{&l};
        queue_.push_back(&job);
        // Callers and the worker wait on the same condition variable, so waking just one could
        // wake the wrong one.
        cv_.notify_all();
        cv_.wait(lk, [&] { return job.done; });
        return job.pid;
    }

private:
    static std::mutex& lock() {
        static auto* m = new std::mutex;
        return *m;
    }
    static Spawner*& current() {
        static Spawner* s = nullptr;
        return s;
    }

    struct Job {
        const Launch* launch;
        pid_t pid = -1;
        bool done = false;
    };

    Spawner() {
        try {
            std::thread([this] { loop(); }).detach();
            started_ = true;
        } catch (const std::system_error&) {
            started_ = false;
        }
    }

    void loop() {
        std::unique_lock lk(m_);
        for (;;) {
            cv_.wait(lk, [&] { return !queue_.empty(); });
            Job* job = queue_.front();
            queue_.pop_front();
            // The lock is released while launching, so other callers can queue jobs while vfork
            // holds this thread.
            lk.unlock();
            const pid_t pid = launch(*job->launch);
            lk.lock();
            job->pid = pid;
            job->done = true;
            cv_.notify_all();
        }
    }

    bool started_ = false;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Job*> queue_;
};

}  // namespace

Result<Child> spawn(const Spec& spec) {
    // Writing to a child that has closed its input then fails with EPIPE instead of ending this
    // process.
    ignore_sigpipe();
    Pipe pin, pout, perr;
    auto open_pipe = [](Stdio s, Pipe& p) -> Status {
        if (s != Stdio::Pipe) return {};
        auto r = make_pipe();
        if (!r) return r.take_error();
        p = *r;
        return {};
    };
    int err_file_fd = -1;
    auto cleanup = [&] {
        for (Pipe* p : {&pin, &pout, &perr}) {
            close_fd(p->r);
            close_fd(p->w);
        }
        close_fd(err_file_fd);
    };
    for (auto [s, p] : {std::pair{spec.in, &pin}, {spec.out, &pout}, {spec.err, &perr}}) {
        if (auto st = open_pipe(s, *p); !st) {
            cleanup();
            return st.take_error();
        }
    }
    if (spec.err_file) {
        err_file_fd = ::open(spec.err_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (err_file_fd < 0) {
            std::string e = text::last_os_error();
            cleanup();
            return Err(e);
        }
    }

    // A bare name is looked up on PATH here, as posix_spawnp would.
    std::string path = spec.program;
    // The search uses this process's PATH, even when `spec.env` gives the child another.
    if (path.find('/') == std::string::npos) {
        auto found = find_on_path(path);
        if (!found) {
            cleanup();
            return Err(text::os_error(ENOENT));
        }
        path = *found;
    }

    std::vector<std::string> argv_s;
    argv_s.reserve(spec.args.size() + 1);
    argv_s.push_back(spec.program);
    argv_s.insert(argv_s.end(), spec.args.begin(), spec.args.end());
    std::vector<char*> argv;
    // Pointers are taken only once argv_s is complete, since a growing vector would move its
    // strings and leave them dangling.
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_s;
    std::vector<char*> envp;
    char** env = environ;
    // With no extra variables the child gets the parent's environment array directly, without a
    // copy.
    if (!spec.env.empty()) {
        env_s = child_environment(spec.env);
        for (auto& e : env_s) envp.push_back(e.data());
        envp.push_back(nullptr);
        env = envp.data();
    }

    Launch l;
    l.path = path.c_str();
    l.argv = argv.data();
    l.envp = env;
    l.cwd = spec.cwd ? spec.cwd->c_str() : nullptr;
    const Stdio modes[3] = {spec.in, spec.out, spec.err};
    const int ends[3] = {pin.r, pout.w, perr.w};
    for (int t = 0; t < 3; ++t) {
        l.null[t] = modes[t] == Stdio::Null;
        if (modes[t] == Stdio::Pipe) l.source[t] = ends[t];
    }
    // The file wins over the mode chosen for stderr. If that mode is Pipe, the pipe's write end
    // goes unused and is closed below, so its reader sees the end at once.
    if (err_file_fd >= 0) {
        l.null[2] = false;
        l.source[2] = err_file_fd;
    }
    l.dies_with_parent = !spec.outlive_parent;
    l.parent = ::getpid();
    const pid_t pid = l.dies_with_parent ? Spawner::get().run(l) : launch(l);

    close_fd(err_file_fd);
    // The parent drops the child's ends. If it kept a write end open, reading the child's output
    // would never reach the end.
    close_fd(pin.r);
    close_fd(pout.w);
    close_fd(perr.w);
    if (pid < 0) {
        cleanup();
        return Err(text::os_error(-pid));
    }
    Child c;
    c.pid_ = pid;
    c.in_ = pin.w;
    c.out_ = pout.r;
    c.err_ = perr.r;
    return c;
}

Result<ExitStatus> run(const Spec& spec) {
    Spec s = spec;
    // Nobody here would serve the other end of a pipe, and a child could block on a full one, so
    // pipes become /dev/null.
    if (s.in == Stdio::Pipe) s.in = Stdio::Null;
    if (s.out == Stdio::Pipe) s.out = Stdio::Null;
    if (s.err == Stdio::Pipe) s.err = Stdio::Null;
    auto child = spawn(s);
    if (!child) return child.take_error();
    return child->wait();
}

Result<Output> run_capture(Spec spec) {
    spec.out = Stdio::Pipe;
    if (!spec.err_file) spec.err = Stdio::Pipe;
    if (spec.in == Stdio::Pipe) spec.in = Stdio::Null;
    auto child = spawn(spec);
    if (!child) return child.take_error();
    Output o;
    // Read both pipes together so a chatty child never blocks on a full one.
    pollfd fds[2] = {{child->stdout_fd(), POLLIN, 0}, {child->stderr_fd(), POLLIN, 0}};
    std::string* sinks[2] = {&o.out, &o.err};
    // A stream without a pipe has descriptor -1; poll skips negative descriptors, and it is not
    // counted.
    int open_count = (fds[0].fd >= 0) + (fds[1].fd >= 0);
    char buf[65536];
    while (open_count > 0) {
        int r = ::poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed pipe may report only POLLHUP, so that must lead to a read as well, whose
            // result of 0 marks the end.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // An interrupted read keeps the pipe in the set for another round; the end of data
                // or a real error takes it out.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    // Waiting comes after the reading: in the other order, a child blocked on a full pipe would
    // never exit.
    auto st = child->wait();
    if (!st) return st.take_error();
    o.status = *st;
    return o;
}

Status spawn_detached(const Spec& spec) {
    Spec s = spec;
    s.outlive_parent = true;
    auto child = spawn(s);
    if (!child) return child.take_error();
    // Closes the parent's pipe ends and leaves the reaping to a background thread.
    child->detach();
    return {};
}

void ignore_sigpipe() {
    // The static's initializer runs once even with several threads, so calling this for each spawn
    // costs little.
    static const bool done = [] {
        struct sigaction sa {};
        sa.sa_handler = SIG_IGN;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGPIPE, &sa, nullptr);
        return true;
    }();
    (void)done;
}

std::optional<std::string> find_on_path(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        return ::access(name.c_str(), X_OK) == 0 ? std::optional(name) : std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::string_view p = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        auto colon = p.find(':');
        std::string dir(p.substr(0, colon));
        // An empty entry means the current directory: "/bin::/usr/bin" tries /bin, then ".", then
        // /usr/bin.
        if (dir.empty()) dir = ".";
        std::string full = dir + "/" + name;
        struct stat st {};
        // Directories can pass the X_OK test too, so the entry must also be a regular file.
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0)
            return full;
        if (colon == std::string_view::npos) break;
        p.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

}  // namespace fennick::process
