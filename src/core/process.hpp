#pragma once
// The one process runner: argv only (never a shell), close-on-exec for every
// descriptor but the three standard ones, exit status rendered as Some(n) or
// None (ended by a signal). A child dies with the process that started it
// (SIGKILL as soon as the core ends, however it ends) unless it is started
// to outlive it (spawn_detached, `outlive_parent`).
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace fennick::process {

enum class Stdio { Inherit, Null, Pipe };

struct Spec {
    std::string program;  // a path, or a name looked up on PATH
    std::vector<std::string> args;
    Stdio in = Stdio::Inherit;
    Stdio out = Stdio::Inherit;
    Stdio err = Stdio::Inherit;
    // When set, the child's standard error goes to this file (created/truncated).
    std::optional<std::string> err_file;
    std::optional<std::string> cwd;
    // Extra or replaced environment variables for the child.
    std::map<std::string, std::string> env;
    // Keep running after the core ends (programs handed to the desktop:
    // a browser, a file manager). Every other child is killed with the core.
    bool outlive_parent = false;
};

struct ExitStatus {
    std::optional<int> code;  // absent when ended by a signal
    int signal = 0;
    bool success() const { return code && *code == 0; }
    // "Some(n)" or "None".
    std::string rendered() const;
};

struct Output {
    ExitStatus status;
    std::string out;
    std::string err;
};

// A started child. Move-only; destroying it without wait() hands the child to
// the reaper so it never lingers as a zombie.
class Child {
public:
    Child() = default;
    Child(Child&&) noexcept;
    Child& operator=(Child&&) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    pid_t pid() const { return pid_; }
    int stdin_fd() const { return in_; }
    int stdout_fd() const { return out_; }
    int stderr_fd() const { return err_; }
    // Closes our end of the child's standard input (EOF for the child).
    void close_stdin();
    // Hands our end of the child's standard input to the caller, who closes
    // it; -1 when there is none.
    int take_stdin();
    // Waits for the child to end (retries on EINTR).
    Result<ExitStatus> wait();
    // SIGKILL; the child still has to be waited for (or dropped).
    void kill();
    // Gives the child up: the reaper waits for it.
    void detach();

private:
    friend Result<Child> spawn(const Spec&);
    void close_fds();
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
};

// Starts the child. Failure text is the OS error, e.g.
// "No such file or directory (os error 2)".
Result<Child> spawn(const Spec& spec);

// Starts and waits; output inherited or as `Spec` sets it (a pipe becomes /dev/null).
Result<ExitStatus> run(const Spec& spec);

// Starts with standard output and error captured (standard input from
// /dev/null unless set otherwise) and waits.
Result<Output> run_capture(Spec spec);

// Starts and never waits; the reaper collects it. It outlives the core.
// Failures are returned so the caller may ignore them.
Status spawn_detached(const Spec& spec);

// Ignores SIGPIPE process-wide (a dead reader must never end the program).
// Called by every entry point; safe to call more than once.
void ignore_sigpipe();

// Full path of `name` on PATH (executable regular file), if any.
std::optional<std::string> find_on_path(const std::string& name);

}  // namespace fennick::process
