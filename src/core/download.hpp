#pragma once
// The one model download: the body streams into "<file>.download" beside the
// model and becomes the model only when it is whole (its length matches the
// declared and the known size), the caller's check has loaded it, and the
// rename puts it in place; a working model is replaced only by a good one.
// Transfers that stall fail within the stall limit, bodies stop at a size
// cap, and one download per model runs at a time on a thread of its own, so
// no worker of the pool waits behind a slow server.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace fennick::download {

// Where a download failed; each model words its own texts from it.
enum class Stage {
    Request,  // no usable response head (connection, redirect, deadline)
    Status,   // a response outside 200-299
    Body,     // the chosen response's body broke, stalled, was short or too long
    Create,   // the temporary file could not be created
    Write,    // the temporary file could not be written or flushed
    Rename,   // the finished file could not be put in place
    Check,    // the finished file is not a model the caller can load
};

struct Failure {
    Stage stage = Stage::Request;
    std::string cause;  // the client's or the system's text
    long status = 0;    // Stage::Status
};

struct Job {
    // Tried in order while a failure comes before the body (no response, or
    // a status outside 200-299); the first 2xx response is the one.
    std::vector<std::string> urls;
    std::vector<std::pair<std::string, std::string>> headers;
    long max_redirects = 10;
    std::filesystem::path target;
    // The model's published size when known: the body must have exactly it.
    std::uint64_t expected_bytes = 0;
    // No body above this is taken (a declared length above it is refused
    // before the body). The setting "FENNICK_MODEL_SIZE_CAP_BYTES" replaces it.
    std::uint64_t max_bytes = 0;
    // (received, declared length or 0), once the response is chosen.
    std::function<void(std::uint64_t received, std::uint64_t declared)> progress;
    // Runs on the complete temporary file before the rename; an error keeps
    // the old model and removes the temporary file.
    std::function<Status(const std::filesystem::path& temp)> check;
};

struct Outcome {
    std::optional<Failure> failure;  // empty: the model is in place
    std::uint64_t bytes = 0;
    bool ok() const { return !failure; }
};

inline constexpr std::string_view kTempSuffix = ".download";

// "<target>.download".
std::filesystem::path temp_path(const std::filesystem::path& target);

// Removes the temporary files that downloads cut off (a killed or crashed
// process) left in a models folder; a file a running download holds (its
// lock) stays. Once per folder and process: called where a folder is first
// used.
void clear_stale_temp_files(const std::filesystem::path& dir);

// Runs the whole download, blocking. Connect within 30 s; a transfer slower
// than 1 KiB/s over the stall limit fails. On failure nothing of it stays.
Outcome fetch_model(const Job& job);

// At most one run per model at a time, on its own thread. Callers that come
// while one runs share its outcome (`start`) or are told it runs (`try_start`).
template <class T>
class Flight {
public:
    using Done = std::function<void(const Result<T>&)>;

    // Runs `work` unless a run is going; `done` gets the outcome either way.
    void start(std::function<Result<T>()> work, Done done) { begin(std::move(work), std::move(done), true); }

    // Runs `work` when no run is going (answers true); else answers false and
    // `done` is never called.
    bool try_start(std::function<Result<T>()> work, Done done) {
        return begin(std::move(work), std::move(done), false);
    }

    // The outcome, waited for: for callers that already run off the pool.
    Result<T> run(std::function<Result<T>()> work) {
        std::mutex m;
        std::condition_variable cv;
        std::optional<Result<T>> out;
        start(std::move(work), [&](const Result<T>& r) {
            std::lock_guard g(m);
            out.emplace(r);
            cv.notify_all();
        });
        std::unique_lock lk(m);
        cv.wait(lk, [&] { return out.has_value(); });
        return std::move(*out);
    }

private:
    bool begin(std::function<Result<T>()> work, Done done, bool join) {
        {
            std::lock_guard g(mutex_);
            if (running_ && !join) return false;
            waiters_.push_back(std::move(done));
            if (running_) return true;
            running_ = true;
        }
        std::thread([this, work = std::move(work)] {
            std::optional<Result<T>> r;
            try {
                r.emplace(work());
            } catch (const std::exception& e) {
                r.emplace(Err(std::string("download failed: ") + e.what()));
            } catch (...) {
                r.emplace(Err(std::string("download failed: unknown panic")));
            }
            std::vector<Done> waiting;
            {
                std::lock_guard g(mutex_);
                waiting.swap(waiters_);
                running_ = false;
            }
            for (auto& w : waiting) w(*r);
        }).detach();
        return true;
    }

    std::mutex mutex_;
    bool running_ = false;
    std::vector<Done> waiters_;
};

}  // namespace fennick::download
