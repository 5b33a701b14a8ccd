/*
 * Starts real programs to check output capture, pipes, descriptors and who ends and reaps a child.
 * run and run_capture start a program and wait for it, while spawn hands back a child that the
 * caller waits for, detaches or drops. The tests use common command-line tools and read /proc, so
 * they depend on Linux. The last one forks a process of its own, because what happens to children
 * when their parent is killed can only be watched from outside.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "core/process.hpp"

using namespace fennick;

TEST(Process, CapturesOutputAndExitCode) {
    auto r = process::run_capture({.program = "sh", .args = {"-c", "echo out; echo err >&2; exit 3"}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->out, "out\n");
    EXPECT_EQ(r->err, "err\n");
    EXPECT_EQ(r->status.rendered(), "Some(3)");
    EXPECT_FALSE(r->status.success());
}

TEST(Process, SignalEndIsRenderedAsNone) {
    // `$$` is the shell's own pid, so the shell ends by a signal and has no exit code to show.
    auto r = process::run_capture({.program = "sh", .args = {"-c", "kill -9 $$"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status.rendered(), "None");
    EXPECT_EQ(r->status.signal, SIGKILL);
}

TEST(Process, ArgumentsAreNeverInterpretedByAShell) {
    // printf repeats its format for each remaining argument, so three arguments give three bars. A
    // shell in between would have replaced `$(id)`, split at the semicolon and expanded the star.
    auto r = process::run_capture({.program = "printf", .args = {"%s|", "$(id)", "a;b", "*"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "$(id)|a;b|*|");
}

TEST(Process, MissingProgramIsAnOsError) {
    auto r = process::run_capture({.program = "/nonexistent/prog"});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
    auto r2 = process::run_capture({.program = "fennick-no-such-program"});
    ASSERT_FALSE(r2);
}

TEST(Process, DescriptorsDoNotLeakIntoChildren) {
    // An fd opened without close-on-exec is still closed in the child.
    int fd = ::dup(1);
    ASSERT_GE(fd, 3);
    auto r = process::run_capture({.program = "sh", .args = {"-c", "ls /proc/self/fd | wc -l"}});
    ::close(fd);
    ASSERT_TRUE(r);
    // 0, 1, 2 and the fd ls uses to read the folder.
    EXPECT_LE(std::stoi(r->out), 4);
}

TEST(Process, StdinPipeAndDeadReaderDoNotKillUs) {
    // head leaves after its first read, and the loop below goes on writing into a pipe that nobody
    // reads. A single pipe cannot hold the 64 MiB on offer, so the writes must run into the closed
    // end.
    auto child = process::spawn({.program = "head", .args = {"-c", "1"}, .in = process::Stdio::Pipe,
                                 .out = process::Stdio::Null});
    ASSERT_TRUE(child);
    std::string big(1 << 20, 'x');
    ssize_t total = 0;
    for (int i = 0; i < 64; ++i) {
        ssize_t n = ::write(child->stdin_fd(), big.data(), big.size());
        // By default SIGPIPE would end the whole test program before write could return an error.
        if (n < 0) break;  // EPIPE, not SIGPIPE
        total += n;
    }
    auto st = child->wait();
    ASSERT_TRUE(st);
    EXPECT_TRUE(st->success());
}

TEST(Process, TakenStdinOutlivesWaitAndGivesEofWhenClosed) {
    auto child = process::spawn({.program = "sh", .args = {"-c", "test \"$(cat)\" = hello"},
                                 .in = process::Stdio::Pipe});
    ASSERT_TRUE(child);
    // Ownership passes to the caller: the child object forgets the descriptor, and the caller must
    // close it. Until then `cat` sees no end of input, and the wait below cannot return.
    int in = child->take_stdin();
    ASSERT_GE(in, 0);
    EXPECT_EQ(child->stdin_fd(), -1);
    std::thread writer([in] {
        usleep(50000);  // the waiter below must not close this descriptor
        ASSERT_EQ(::write(in, "hello", 5), 5);
        ::close(in);
    });
    auto st = child->wait();
    writer.join();
    ASSERT_TRUE(st);
    EXPECT_TRUE(st->success());
}

TEST(Process, DroppedChildrenAreReaped) {
    pid_t pid;
    {
        auto child = process::spawn({.program = "true"});
        ASSERT_TRUE(child);
        pid = child->pid();
    }
    // Reaping may happen a little after the handle is dropped, so the test looks again for up to
    // two seconds.
    for (int i = 0; i < 200; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        if (!stat) return;  // gone: reaped
        std::string a, b, state;
        // The state is the third field. Splitting at blanks works here because the command name,
        // "(true)", contains none.
        stat >> a >> b >> state;
        if (state != "Z" && state != "R" && state != "S") return;
        usleep(10000);
    }
    FAIL() << "child " << pid << " was left as a zombie";
}

TEST(Process, ErrFileAndEnvironment) {
    // The pid in the name keeps test programs that run at the same time from sharing the file.
    auto path = std::filesystem::temp_directory_path() / ("fennick-err-" + std::to_string(getpid()));
    auto r = process::run({.program = "sh", .args = {"-c", "echo $FENNICK_T >&2"},
                           .err_file = path.string(), .env = {{"FENNICK_T", "v1"}}});
    ASSERT_TRUE(r);
    std::ifstream f(path);
    std::string line;
    std::getline(f, line);
    EXPECT_EQ(line, "v1");
    std::filesystem::remove(path);
}

namespace {

// "gone" once the process has ended (or only its zombie is left).
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The line reads like "123 (sleep) S ...". The name in brackets may itself contain blanks or
    // brackets, so the last closing one is sought, and the state letter stands two characters
    // after it. A text without a bracket counts as ended.
    auto close = text.rfind(')');
    return close == std::string::npos || text.substr(close + 2, 1) == "Z";
}

bool ends_within_a_minute(pid_t pid) {
    // 6000 rounds of 10 ms make a minute. It returns as soon as the process is gone, so the long
    // limit only costs time on failure.
    for (int i = 0; i < 6000; ++i) {
        if (ended(pid)) return true;
        usleep(10000);
    }
    return false;
}

// A core of its own: starts `sleep` both ways from a worker thread that has
// ended by then, reports both pids, then dies by SIGKILL.
std::pair<pid_t, pid_t> core_that_is_killed() {
    // After the fork the two processes share no memory, so the pids come back through a pipe.
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    pid_t core = ::fork();
    if (core == 0) {
        pid_t pids[2] = {-1, -1};
        // On Linux a parent-death signal is tied to the thread that created the child, not to the
        // whole process. Starting the children from a thread that ends shows that they do not
        // depend on it.
        std::thread([&] {
            auto bound = process::spawn({.program = "sleep", .args = {"600"}});
            if (bound) pids[0] = bound->pid(), bound->detach();
            process::Spec free{.program = "sleep", .args = {"600"}};
            free.outlive_parent = true;
            auto own = process::spawn(free);
            if (own) pids[1] = own->pid(), own->detach();
        }).join();
        // The worker is gone; the bound child must live on while this core does.
        usleep(100000);
        // -2 marks a bound child that ended too early, and -1 one that never started. Both fail
        // the test's check for a positive pid.
        if (ended(pids[0])) pids[0] = -2;
        (void)!::write(fds[1], pids, sizeof pids);
        ::kill(::getpid(), SIGKILL);
    }
    ::close(fds[1]);
    pid_t pids[2] = {-1, -1};
    // The parent has closed its own write end, so a core that dies before reporting gives end of
    // file here instead of blocking, and the pids stay at -1.
    EXPECT_EQ(::read(fds[0], pids, sizeof pids), static_cast<ssize_t>(sizeof pids));
    ::close(fds[0]);
    int st = 0;
    ::waitpid(core, &st, 0);
    // By now the core has been waited for, so it is certainly dead when the caller starts looking
    // at the children.
    return {pids[0], pids[1]};
}

}  // namespace

TEST(Process, ChildrenDieWithTheCoreUnlessStartedToOutliveIt) {
    auto [bound, free] = core_that_is_killed();
    ASSERT_GT(bound, 0) << "a child died with the thread that asked for it";
    ASSERT_GT(free, 0);
    EXPECT_TRUE(ends_within_a_minute(bound)) << "FFmpeg-like child outlived its core";
    // Looked at last, when the core's death has already had time to take its effect. The kill
    // below then keeps the ten-minute sleep from being left behind.
    EXPECT_FALSE(ended(free)) << "a program handed to the desktop died with the core";
    ::kill(free, SIGKILL);
}
