#pragma once
// The one async runtime: a multi-threaded worker pool (one thread per usable
// core) running an Asio io_context, plus a separate pool for blocking work.
// Created on first use; lives until the process ends.
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "core/result.hpp"

namespace fennick::runtime {

// The io_context the workers run (sockets, timers, async work).
boost::asio::io_context& io();

// Runs `task` on a worker thread. Exceptions are caught and reported on
// standard error; a task is responsible for answering its own caller.
void spawn(std::function<void()> task);

// Runs `job` on the blocking pool.
void spawn_blocking(std::function<void()> job);

// Runs `job` on the blocking pool and waits for its result. A job that ends
// abnormally (an exception leaves it) is answered as an error carrying the
// exception's text, or "unknown panic" when it has none; callers put their
// own words in front.
template <class T>
Result<T> run_blocking(std::function<Result<T>()> job) {
    auto done = std::make_shared<std::promise<Result<T>>>();
    auto fut = done->get_future();
    spawn_blocking([job = std::move(job), done] {
        try {
            done->set_value(job());
        } catch (const std::exception& e) {
            std::string what = e.what();
            done->set_value(Err(what.empty() ? "unknown panic" : what));
        } catch (...) {
            done->set_value(Err("unknown panic"));
        }
    });
    return fut.get();
}

// Threads in the worker pool.
unsigned worker_count();

// Cores this process may run on (its CPU affinity), at least 1.
unsigned available_cores();

}  // namespace fennick::runtime
