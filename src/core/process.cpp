#include "core/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/text.hpp"

extern char** environ;

namespace fennick::process {

std::string ExitStatus::rendered() const {
    return code ? "Some(" + std::to_string(*code) + ")" : "None";
}

namespace {

struct Pipe {
    int r = -1, w = -1;
};

Result<Pipe> make_pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return Err(text::last_os_error());
    return Pipe{fds[0], fds[1]};
}

void close_fd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

ExitStatus from_wait_status(int st) {
    ExitStatus s;
    if (WIFEXITED(st)) s.code = WEXITSTATUS(st);
    else if (WIFSIGNALED(st)) s.signal = WTERMSIG(st);
    return s;
}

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
        if (!extra.count(key)) env.emplace_back(kv);
    }
    for (const auto& [k, v] : extra) env.push_back(k + "=" + v);
    return env;
}

}  // namespace

Child::Child(Child&& o) noexcept : pid_(o.pid_), in_(o.in_), out_(o.out_), err_(o.err_) {
    o.pid_ = -1;
    o.in_ = o.out_ = o.err_ = -1;
}

Child& Child::operator=(Child&& o) noexcept {
    if (this != &o) {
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

int Child::take_stdin() {
    int fd = in_;
    in_ = -1;
    return fd;
}

Result<ExitStatus> Child::wait() {
    if (pid_ <= 0) return Err("child already waited for");
    close_fd(in_);
    int st = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &st, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Err(text::last_os_error());
    pid_ = -1;
    close_fds();
    return from_wait_status(st);
}

void Child::kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
}

void Child::detach() {
    close_fds();
    reap_later(pid_);
    pid_ = -1;
}

Result<Child> spawn(const Spec& spec) {
    ignore_sigpipe();
    Pipe pin, pout, perr;
    auto open_pipe = [](Stdio s, Pipe& p) -> Status {
        if (s != Stdio::Pipe) return {};
        auto r = make_pipe();
        if (!r) return r.take_error();
        p = *r;
        return {};
    };
    auto cleanup = [&] {
        for (Pipe* p : {&pin, &pout, &perr}) {
            close_fd(p->r);
            close_fd(p->w);
        }
    };
    for (auto [s, p] : {std::pair{spec.in, &pin}, {spec.out, &pout}, {spec.err, &perr}}) {
        if (auto st = open_pipe(s, *p); !st) {
            cleanup();
            return st.take_error();
        }
    }
    int err_file_fd = -1;
    if (spec.err_file) {
        err_file_fd = ::open(spec.err_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (err_file_fd < 0) {
            std::string e = text::last_os_error();
            cleanup();
            return Err(e);
        }
    }

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    auto wire = [&](Stdio s, int target, int pipe_end, int flags) {
        if (s == Stdio::Pipe) posix_spawn_file_actions_adddup2(&fa, pipe_end, target);
        else if (s == Stdio::Null) posix_spawn_file_actions_addopen(&fa, target, "/dev/null", flags, 0);
    };
    wire(spec.in, 0, pin.r, O_RDONLY);
    wire(spec.out, 1, pout.w, O_WRONLY);
    if (err_file_fd >= 0) posix_spawn_file_actions_adddup2(&fa, err_file_fd, 2);
    else wire(spec.err, 2, perr.w, O_WRONLY);
    // Nothing of ours leaks into the child, whatever a library forgot to mark.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    if (spec.cwd) posix_spawn_file_actions_addchdir_np(&fa, spec.cwd->c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling (SIGPIPE included) and no
    // blocked signals.
    sigset_t def, none;
    sigemptyset(&def);
    sigaddset(&def, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &def);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> argv_s;
    argv_s.reserve(spec.args.size() + 1);
    argv_s.push_back(spec.program);
    argv_s.insert(argv_s.end(), spec.args.begin(), spec.args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_s;
    std::vector<char*> envp;
    char** env = environ;
    if (!spec.env.empty()) {
        env_s = child_environment(spec.env);
        for (auto& e : env_s) envp.push_back(e.data());
        envp.push_back(nullptr);
        env = envp.data();
    }

    pid_t pid = -1;
    int rc;
    if (spec.program.find('/') != std::string::npos)
        rc = posix_spawn(&pid, spec.program.c_str(), &fa, &attr, argv.data(), env);
    else
        rc = posix_spawnp(&pid, spec.program.c_str(), &fa, &attr, argv.data(), env);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (err_file_fd >= 0) ::close(err_file_fd);
    close_fd(pin.r);
    close_fd(pout.w);
    close_fd(perr.w);
    if (rc != 0) {
        cleanup();
        return Err(text::os_error(rc));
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
    int open_count = (fds[0].fd >= 0) + (fds[1].fd >= 0);
    char buf[65536];
    while (open_count > 0) {
        int r = ::poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    auto st = child->wait();
    if (!st) return st.take_error();
    o.status = *st;
    return o;
}

Status spawn_detached(const Spec& spec) {
    auto child = spawn(spec);
    if (!child) return child.take_error();
    child->detach();
    return {};
}

void ignore_sigpipe() {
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
        if (dir.empty()) dir = ".";
        std::string full = dir + "/" + name;
        struct stat st {};
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0)
            return full;
        if (colon == std::string_view::npos) break;
        p.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

}  // namespace fennick::process
