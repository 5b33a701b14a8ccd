#pragma once
// The one async runtime: a multi-threaded worker pool (one thread per usable
// core) running an Asio io_context, plus a separate pool for blocking work.
// Created on first use; lives until the process ends.
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <functional>

namespace fennick::runtime {

// The io_context the workers run (sockets, timers, async work).
boost::asio::io_context& io();

// Runs `task` on a worker thread. Exceptions are caught and reported on
// standard error; a task is responsible for answering its own caller.
void spawn(std::function<void()> task);

// Runs `job` on the blocking pool.
void spawn_blocking(std::function<void()> job);

// Threads in the worker pool.
unsigned worker_count();

// Cores this process may run on (its CPU affinity), at least 1.
unsigned available_cores();
// The count from the affinity mask (0: unknown), else the hardware's (0:
// unknown), else 4.
unsigned cores_or_fallback(int affinity_count, unsigned hardware_count);

}  // namespace fennick::runtime
