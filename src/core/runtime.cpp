/*
 * Holds one lazily built pair of pools: workers that all run a shared io_context, and an Asio
 * thread_pool for jobs that block. The first call to io, spawn, spawn_blocking or worker_count
 * builds both through instance. Posted tasks are wrapped by guarded, so an exception is printed
 * and goes no further.
 */
#include "core/runtime.hpp"

#include <sched.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/process.hpp"

namespace fennick::runtime {

namespace {

struct Runtime {
    // Declared before guard, which is built from it; members are initialised in declaration order.
    boost::asio::io_context io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard;
    boost::asio::thread_pool blocking;
    std::vector<std::thread> workers;

    // The work guard keeps io.run from returning while nothing is queued. The blocking pool has
    // twice the workers, but at least 4 threads: 1 core gives 4, 8 cores give 16.
    explicit Runtime(unsigned n)
        : guard(boost::asio::make_work_guard(io)), blocking(std::max(4u, n * 2)) {
        for (unsigned i = 0; i < n; ++i) {
            workers.emplace_back([this] {
                for (;;) {
                    // A throwing handler makes io.run exit by that exception. Catching it and
                    // running again keeps this worker; uncaught, it would terminate the process.
                    try {
                        io.run();
                        return;
                    } catch (const std::exception& e) {
                        std::fprintf(stderr, "async task failed: %s\n", e.what());
                    } catch (...) {
                        std::fputs("async task failed\n", stderr);
                    }
                }
            });
        }
    }
};

Runtime& instance() {
    // Never destroyed: worker threads may still run when static destructors
    // would otherwise tear the runtime down under them.
    static Runtime* rt = [] {
        process::ignore_sigpipe();
        return new Runtime(available_cores());
    }();
    return *rt;
}

template <class F>
auto guarded(F f) {
    return [f = std::move(f)]() mutable {
        try {
            f();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "async task failed: %s\n", e.what());
        } catch (...) {
            std::fputs("async task failed\n", stderr);
        }
    };
}

}  // namespace

boost::asio::io_context& io() { return instance().io; }

void spawn(std::function<void()> task) { boost::asio::post(instance().io, guarded(std::move(task))); }

void spawn_blocking(std::function<void()> job) {
    boost::asio::post(instance().blocking, guarded(std::move(job)));
}

unsigned worker_count() { return static_cast<unsigned>(instance().workers.size()); }

// A process pinned to 2 of 8 cores gets 2; when both counts are 0 the answer is 4.
unsigned cores_or_fallback(int affinity_count, unsigned hardware_count) {
    if (affinity_count > 0) return static_cast<unsigned>(affinity_count);
    return hardware_count ? hardware_count : 4;
}

unsigned available_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int n = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    return cores_or_fallback(n, std::thread::hardware_concurrency());
}

}  // namespace fennick::runtime
