/*
 * Checks the worker pool by giving it tasks and waiting for the promises they fulfil. The waits on
 * futures stop after ten seconds, so a task that never runs shows up as a failed check.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "core/runtime.hpp"

using namespace fennick;

TEST(Runtime, WorkersMatchCoresAndRunTasksConcurrently) {
    EXPECT_EQ(runtime::worker_count(), runtime::available_cores());
    // With a single worker the first task would block it, and the second could never start to
    // release it.
    if (runtime::worker_count() < 2) GTEST_SKIP() << "one core";
    // Two tasks that each wait for the other can only finish when they run at once.
    std::promise<void> a, b;
    auto fa = a.get_future().share();
    auto fb = b.get_future().share();
    std::promise<void> done1, done2;
    // Each task fulfils its own promise before waiting for the other's. The other way round, both
    // would wait forever.
    runtime::spawn([&] { a.set_value(); fb.wait(); done1.set_value(); });
    runtime::spawn([&] { b.set_value(); fa.wait(); done2.set_value(); });
    EXPECT_EQ(done1.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(done2.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(Runtime, ThrowingTaskDoesNotStopThePool) {
    runtime::spawn([] { throw std::runtime_error("boom"); });
    std::promise<std::thread::id> p;
    runtime::spawn_blocking([&] { p.set_value(std::this_thread::get_id()); });
    auto f = p.get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // A different thread id proves that the job was handed over and not run in place by the
    // caller.
    EXPECT_NE(f.get(), std::this_thread::get_id());
    std::promise<void> q;
    runtime::spawn([&] { q.set_value(); });
    EXPECT_EQ(q.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// Three kinds of failure end up as an error text: an error that the job returns is passed on, a
// thrown standard exception gives its what() text, and anything else thrown, such as the number 7,
// gives a fixed one.
TEST(Runtime, RunBlockingAnswersTheJobOrItsAbnormalEnd) {
    auto ok = runtime::run_blocking<int>([]() -> Result<int> { return 42; });
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(*ok, 42);
    auto err = runtime::run_blocking<int>([]() -> Result<int> { return Err("plain failure"); });
    EXPECT_EQ(err.error(), "plain failure");
    auto thrown = runtime::run_blocking<int>([]() -> Result<int> { throw std::runtime_error("index out of range"); });
    EXPECT_EQ(thrown.error(), "index out of range");
    auto odd = runtime::run_blocking<int>([]() -> Result<int> { throw 7; });
    EXPECT_EQ(odd.error(), "unknown panic");
}
