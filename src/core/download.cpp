/*
 * Downloads a model into a temporary file and renames it over the target once it has passed the
 * checks. fetch_model tries the addresses in order; during each http::fetch, the header callback
 * opens the file on a 2xx status, the sink writes to it and the progress callback records the byte
 * count. After the transfer come the length checks, flush, close, caller's check and rename, in
 * that order. An flock on the temporary file links this path with clear_stale_temp_files, which
 * removes only files whose lock it can take.
 */
#include "core/download.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string_view>

#include "core/http_client.hpp"
#include "core/settings.hpp"
#include "core/text.hpp"

namespace fennick::download {

namespace {

constexpr auto kConnectLimit = std::chrono::seconds(30);
constexpr long kStallBytesPerSecond = 1024;

bool is_success(long s) { return s >= 200 && s <= 299; }

// The temporary file of one attempt; removed unless it was renamed away.
// While a download owns it, an exclusive lock on it (held through `lock`
// until the rename) tells other processes and the sweep that it is alive.
struct TempFile {
    std::filesystem::path path;
    // `fd` is for writing and is closed before the caller's check; `lock` is a duplicate of it
    // that stays open until destruction. A `lock` of -1 means this object never gained the file.
    int fd = -1;
    int lock = -1;
    bool keep = false;
    // The name is removed while the lock is still held. Unlocking first would let another download
    // take the file and then lose it to this unlink.
    ~TempFile() {
        if (fd >= 0) ::close(fd);
        if (!keep && lock >= 0) ::unlink(path.c_str());  // never another process's file
        if (lock >= 0) ::close(lock);
    }
};

// Tells whether the path still names the open file. False also when the name is gone.
bool same_inode(int fd, const std::filesystem::path& path) {
    struct stat a {}, b {};
    return ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens and locks the temporary file, then empties it. A file another
// download holds is left alone; one the sweep removed meanwhile is made anew.
std::optional<Failure> open_temp(TempFile& temp) {
    // Between open and flock another process can unlink or rename the file, leaving a lock on
    // something the path no longer names. Such a descriptor is dropped and the open repeated,
    // three times at most.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // There is no O_TRUNC here: it would empty a file that another download is still writing,
        // before the lock could tell.
        int fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return Failure{Stage::Create, text::last_os_error()};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // errno is read before close, which may overwrite it.
            const bool busy = errno == EWOULDBLOCK;
            std::string why = busy ? "another download of this model is writing it" : text::last_os_error();
            ::close(fd);
            return Failure{Stage::Create, why};
        }
        if (!same_inode(fd, temp.path)) {
            ::close(fd);
            continue;
        }
        if (::ftruncate(fd, 0) != 0) {
            std::string why = text::last_os_error();
            ::close(fd);
            return Failure{Stage::Create, why};
        }
        // A duplicate shares the open file and its flock, so closing `fd` later does not release
        // the lock.
        temp.lock = ::dup(fd);
        if (temp.lock < 0) {
            std::string why = text::last_os_error();
            ::close(fd);
            return Failure{Stage::Create, why};
        }
        temp.fd = fd;
        return std::nullopt;
    }
    return Failure{Stage::Create, text::os_error(ENOENT)};
}

// A missing, non-numeric or overflowing header gives no value, and fetch_model then skips that
// comparison.
std::optional<std::uint64_t> declared_length(const http::Response& resp) {
    auto v = resp.header("content-length");
    if (!v) return std::nullopt;
    try {
        return static_cast<std::uint64_t>(std::stoull(*v));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

// Appends to the file name rather than adding a path component: "m.bin" becomes "m.bin.download"
// in the same folder, so the later rename stays within one folder.
std::filesystem::path temp_path(const std::filesystem::path& target) {
    std::filesystem::path p = target;
    p += kTempSuffix;
    return p;
}

Outcome fetch_model(const Job& job) {
    const std::uint64_t cap = settings::model_size_cap_bytes().value_or(job.max_bytes);
    TempFile temp{temp_path(job.target)};
    // This is the answer when `urls` is empty; otherwise each failed address replaces it.
    Failure last{Stage::Request, "no address to download from"};

    for (const auto& url : job.urls) {
        http::Request req;
        req.url = url;
        req.headers = job.headers;
        req.max_redirects = job.max_redirects;
        req.connect_timeout = kConnectLimit;
        req.stall_limit = std::chrono::seconds(settings::model_stall_seconds());
        req.stall_bytes_per_second = kStallBytesPerSecond;
        req.max_body_bytes = cap;
        // With a compressed body the bytes counted here would not match the declared length, which
        // describes the bytes sent.
        req.accept_encoding = false;

        std::optional<long> status;
        std::optional<Failure> local;  // file errors end the download
        req.on_headers = [&](long s) {
            status = s;
            if (!is_success(s) || temp.lock >= 0) return;
            local = open_temp(temp);
        };
        auto sink = [&](const char* data, std::size_t n) {
            if (!status || !is_success(*status) || local) return false;  // an error page is never kept
            // write may take only part of the chunk: of 16384 bytes it may accept 4096, and the
            // loop goes on with the remaining 12288.
            while (n > 0) {
                ssize_t w = ::write(temp.fd, data, n);
                if (w < 0) {
                    if (errno == EINTR) continue;
                    local = Failure{Stage::Write, text::last_os_error()};
                    return false;
                }
                data += w;
                n -= static_cast<std::size_t>(w);
            }
            return true;
        };
        std::uint64_t received = 0;
        auto progress = [&](std::uint64_t got, std::uint64_t declared) {
            if (!status || !is_success(*status) || local) return;
            // Progress is called after the sink has accepted a chunk, so this counts only bytes
            // already written.
            received = got;
            if (job.progress) job.progress(got, declared);
        };
        auto resp = http::fetch(req, sink, progress);
        const bool chosen = status && is_success(*status);
        if (!chosen) {
            if (temp.fd >= 0) {
                ::close(temp.fd);
                temp.fd = -1;
            }
            if (!resp) last = Failure{Stage::Request, resp.error()};
            else last = Failure{Stage::Status, "", status ? *status : resp->status};
            continue;
        }
        // This response is the one: any later failure ends the download.
        if (local) return {local};
        // Comes after the test of `local`: when the sink stops on a file error, fetch still
        // returns a response, so only `local` reveals it.
        if (!resp) return {Failure{Stage::Body, resp.error()}};
        auto declared = declared_length(*resp);
        if (declared && *declared != received)
            return {Failure{Stage::Body, "the body ended after " + std::to_string(received) + " of " +
                                             std::to_string(*declared) + " bytes"}};
        if (job.expected_bytes > 0 && received != job.expected_bytes)
            return {Failure{Stage::Body, "the body has " + std::to_string(received) + " bytes, the model " +
                                             std::to_string(job.expected_bytes)}};
        // Flushed before the rename, so that a crash cannot leave the model's name on data that
        // never reached the disk. close is checked too, since some file systems report a write
        // error only there.
        const bool synced = ::fsync(temp.fd) == 0;
        std::string why = synced ? "" : text::last_os_error();
        const bool closed = ::close(temp.fd) == 0;
        if (closed == false && synced) why = text::last_os_error();
        temp.fd = -1;
        if (!synced || !closed) return {Failure{Stage::Write, why}};
        if (job.check) {
            if (auto st = job.check(temp.path); !st) return {Failure{Stage::Check, st.error()}};
        }
        // rename replaces an existing target in one step, so readers see the old model or the new
        // one.
        if (::rename(temp.path.c_str(), job.target.c_str()) != 0) return {Failure{Stage::Rename, text::last_os_error()}};
        // From here the destructor only releases the lock.
        temp.keep = true;
        return {std::nullopt, received};
    }
    return {last};
}

void clear_stale_temp_files(const std::filesystem::path& dir) {
    // Neither object is ever destroyed, so threads still running at process exit can use them.
    static std::mutex* guard = new std::mutex;
    static auto* swept = new std::set<std::string>;
    {
        std::lock_guard g(*guard);
        // The folder is marked before it is swept: a second caller returns at once, even while the
        // first is still working.
        if (!swept->insert(dir.native()).second) return;
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const int dfd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name.size() <= kTempSuffix.size() || !name.ends_with(kTempSuffix)) continue;
        // O_NONBLOCK keeps a FIFO with this suffix from hanging the sweep, and O_NOFOLLOW skips
        // symbolic links.
        int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // `st` is the opened file, `now` what the name refers to once the lock is held. They must
        // match, or a file newly created under the same name would be deleted.
        struct stat st {}, now {};
        // Unlocked means no download is writing it: it was cut off.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dfd, e->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
            now.st_dev == st.st_dev)
            ::unlinkat(dfd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(d);
}

}  // namespace fennick::download
