// Project documents: atomic saves, reads, the listing and deletion.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "core/random.hpp"
#include "core/runtime.hpp"
#include "project_manager/store.hpp"
#include "project_manager/store_internal.hpp"

namespace fennick::project_manager {

namespace {

// One lock per project folder, so that two saves of a project never run at
// once. Created on first use, never destroyed.
std::mutex& project_lock(const std::string& key) {
    // guard covers just the lookup and is released on return, so a long save of one project does
    // not hold up another. The reference stays valid after that because each mutex is its own heap
    // object that is not freed.
    static std::mutex* guard = new std::mutex;
    static auto* locks = new std::unordered_map<std::string, std::mutex*>;
    std::lock_guard g(*guard);
    auto& slot = (*locks)[key];
    if (!slot) slot = new std::mutex;
    return *slot;
}

// Returns 0 or the errno value itself, so callers can test the result directly. A signal that
// interrupts the sync does not count as a failure; the call is simply repeated.
int flush_to_storage(int fd) {
#ifdef __APPLE__
    // F_FULLFSYNC also empties the drive's own write cache.
    while (::fcntl(fd, F_FULLFSYNC) == -1) {
        if (errno != EINTR) return errno;
    }
    return 0;
#else
    while (::fsync(fd) == -1) {
        if (errno != EINTR) return errno;
    }
    return 0;
#endif
}

// Makes the rename itself durable. File systems that cannot sync a folder
// say so with EINVAL; that is no failure of the save.
int flush_folder(int fd) {
    while (::fsync(fd) == -1) {
        if (errno == EINTR) continue;
        // ENOTSUP is treated like EINVAL: both leave the loop and count as success, while an error
        // such as EIO goes back to the caller.
        if (errno != EINVAL && errno != ENOTSUP) return errno;
        break;
    }
    return 0;
}

// One folder found by the scan. The name keeps the raw bytes of the directory entry, since the
// path is built from it; summary stays empty when project.json cannot be read or summarized, which
// later drops the entry from the listing.
struct Entry {
    std::string name;
    std::optional<ProjectSummary> summary;
};

// Writes to nothing but its own Entry, so several threads may run it at once on different entries
// without a lock. The path uses the raw folder name, while the summary gets a UTF-8 form of it,
// because a folder name may hold other bytes.
void summarize_entry(const fs::path& projects, Entry& e) {
    std::string doc = (projects / e.name / "project.json").native();
    std::string text;
    if (detail::read_whole_file(doc.c_str(), text) != 0) return;
    e.summary = summarize_project_json(text, text::utf8_lossy(e.name));
}

// The type from the directory entry avoids a stat call per folder. File systems that do not fill
// it in report DT_UNKNOWN, and only then is fstatat needed. A symbolic link counts as no folder on
// both paths, so linked projects are not listed.
bool is_real_folder(int dir_fd, const dirent* d) {
    if (d->d_type == DT_DIR) return true;
    if (d->d_type != DT_UNKNOWN) return false;
    struct stat st {};
    if (::fstatat(dir_fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return S_ISDIR(st.st_mode);
}

}  // namespace

OrderedJson to_json(const ProjectSummary& s) {
    // An absent value is written as null instead of leaving the key out, so each object carries
    // the same seven keys.
    auto opt = [](const std::optional<std::string>& v) { return v ? OrderedJson(*v) : OrderedJson(nullptr); };
    OrderedJson o = OrderedJson::object();
    o["project_id"] = s.project_id;
    o["title"] = s.title;
    o["visual_style"] = opt(s.visual_style);
    o["aspect_ratio"] = opt(s.aspect_ratio);
    o["updated_at"] = s.updated_at;
    o["scenes_count"] = s.scenes_count;
    o["thumbnail_url"] = opt(s.thumbnail_url);
    return o;
}

OrderedJson to_json(const std::vector<ProjectSummary>& list) {
    OrderedJson a = OrderedJson::array();
    for (const auto& s : list) a.push_back(to_json(s));
    return a;
}

namespace {

// Drafts left by saves that failed or were killed. Only those older than a
// minute go: a younger one may belong to a save of another studio process.
void remove_stale_drafts(const detail::Folder& dir) {
    // closedir also closes the descriptor it was given, so the stream gets a duplicate and dir
    // keeps its own. Both share one read position, which is why the stream is rewound before
    // reading.
    int fd = ::dup(dir.fd());
    if (fd < 0) return;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return;
    }
    ::rewinddir(d);
    const auto limit = std::chrono::system_clock::now() - std::chrono::minutes(1);
    while (dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        // Must match the draft name built in write_project_json; if one changes without the other,
        // leftover drafts stay in the folder.
        if (!name.starts_with(".project-") || !name.ends_with(".json.tmp")) continue;
        struct stat st {};
        if (::fstatat(dir.fd(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // Whole seconds are enough here. With the clock at 12:05:00 the limit is 12:04:00: a draft
        // written at 12:03:50 goes, one written at 12:04:30 stays.
        const auto written = std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec));
        if (written < limit) ::unlinkat(dir.fd(), e->d_name, 0);
    }
    ::closedir(d);
}

}  // namespace

// Writes a draft beside the target, flushes it, renames it over project.json and then flushes the
// folder. A reader therefore finds either the old document or the complete new one. The project
// folder is created when missing; the text is stored as given, without a check that it is JSON.
Result<std::string> write_project_json(std::string_view project_id, std::string_view text) {
    auto dir = detail::open_project_folder(project_id, false, "Failed to create project dir: ");
    if (!dir) return dir.take_error();

    // The key is the same path that delete_project_dir locks, so within this process the deletion
    // and the steps below do not overlap.
    std::lock_guard g(project_lock(dir->path().native()));
    // The lock does not reach other processes, so the random part keeps two of them from writing
    // into the same draft.
    const std::string draft = ".project-" + random::uuid_text() + ".json.tmp";
    fs::path target = dir->path() / "project.json";
    int fd = detail::open_for_writing(*dir, draft, O_CREAT | O_TRUNC);
    if (fd < 0) return Err("Failed to create project draft: " + detail::write_error_text(errno));
    // The failure returns from here on do not unlink the draft. A later successful save of this
    // project sweeps it away once it is more than a minute old.
    if (int e = detail::write_all(fd, text.data(), text.size())) {
        ::close(fd);
        return Err("Failed to write project draft: " + text::os_error(e));
    }
    // Has to come before the rename: otherwise a power loss could leave the new name in place with
    // content that had not reached the disk.
    if (int e = flush_to_storage(fd)) {
        ::close(fd);
        return Err("Failed to flush project draft: " + text::os_error(e));
    }
    // An interrupted close is accepted, because the data was already flushed above.
    if (::close(fd) != 0 && errno != EINTR) return Err("Failed to flush project draft: " + text::last_os_error());
    // Within the held folder: a link named project.json is replaced, never followed.
    if (::renameat(dir->fd(), draft.c_str(), dir->fd(), "project.json") != 0)
        return Err("Failed to publish project.json: " + text::last_os_error());
    // The rename has already happened here, so this error means the new document is in place but
    // may not survive a crash, not that the old one is still there.
    if (int e = flush_folder(dir->fd())) return Err("Failed to publish project.json: " + text::os_error(e));

    remove_stale_drafts(*dir);
    std::string path = path_text(target);
    detail::log_line("💾 [ProjectManager] Saved project.json (" + std::to_string(text.size()) + " bytes) -> " + path);
    return path;
}

// Takes no lock: a save swaps the whole file by rename, so a read that has opened the file keeps
// seeing one complete version. Text that is not valid UTF-8 is refused, not repaired.
Result<std::string> read_project_json(std::string_view project_id) {
    auto dir = project_dir(project_id);
    if (!dir) return dir.take_error();
    fs::path doc = *dir / "project.json";
    struct stat st {};
    if (::stat(doc.c_str(), &st) != 0) return Err("project.json not found for id: " + std::string(project_id));
    std::string text;
    if (int e = detail::read_whole_file(doc.c_str(), text)) return Err("Failed to read project.json: " + detail::read_error_text(e));
    if (!text::is_valid_utf8(text)) return Err("Failed to read project.json: stream did not contain valid UTF-8");
    return text;
}

// Lists the folder first, then summarizes the entries, then sorts newest first. A projects folder
// that cannot be opened gives an empty list, not an error.
std::vector<ProjectSummary> scan_local_projects() {
    fs::path projects = resolve_app_data_dir() / "projects";
    std::vector<Entry> entries;
    {
        DIR* d = ::opendir(projects.c_str());
        if (!d) return {};
        // This descriptor belongs to the stream, so it is not closed separately and must not be
        // used after closedir.
        int dfd = ::dirfd(d);
        while (dirent* e = ::readdir(d)) {
            std::string_view n = e->d_name;
            if (n == "." || n == "..") continue;
            if (!is_real_folder(dfd, e)) continue;
            entries.push_back(Entry{std::string(n), std::nullopt});
        }
        ::closedir(d);
    }

    // Reading and parsing dominate; spread them over a few threads, each
    // result kept in its entry's slot so the folder's order survives.
    unsigned threads = std::min<unsigned>({runtime::available_cores(), 8u,
                                           static_cast<unsigned>(entries.size() / 32 + 1)});
    // 31 entries give 31 / 32 + 1 = 1 and stay on the calling thread; 100 give 4; from 224 on the
    // cap of 8 applies, or the core count if lower.
    if (threads <= 1) {
        for (auto& e : entries) summarize_entry(projects, e);
    } else {
        // fetch_add hands each index to exactly one worker, so no two threads touch the same
        // entry, and a slow document does not hold up the rest.
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < entries.size();) summarize_entry(projects, entries[i]);
        };
        std::vector<std::thread> pool;
        // Starts at 1 because the calling thread is itself one of the workers.
        for (unsigned t = 1; t < threads; ++t) {
            try {
                pool.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // no more threads: the calling thread does the rest
            }
        }
        work();
        // The entries may be read only after these joins, which also make the workers' results
        // visible to this thread.
        for (auto& t : pool) t.join();
    }

    std::vector<ProjectSummary> out;
    out.reserve(entries.size());
    for (auto& e : entries)
        if (e.summary) out.push_back(std::move(*e.summary));
    // Stable, so projects with equal updated_at keep the order in which the folder listed them.
    std::stable_sort(out.begin(), out.end(),
                     [](const ProjectSummary& a, const ProjectSummary& b) { return a.updated_at > b.updated_at; });
    return out;
}

// Deleting a project whose folder is not there succeeds, so a repeated call does no harm. An
// invalid id is still an error.
Status delete_project_dir(std::string_view project_id) {
    auto dir = project_dir(project_id);
    if (!dir) return dir.take_error();
    std::lock_guard g(project_lock(dir->native()));
    struct stat st {};
    if (::stat(dir->c_str(), &st) != 0) return {};
    std::error_code ec;
    fs::remove_all(*dir, ec);  // a symbolic link is removed itself
    if (ec) return Err("Failed to delete project folder: " + detail::cause(ec));
    detail::log_line("🗑️ [ProjectManager] Deleted project folder -> " + path_text(*dir));
    return {};
}

}  // namespace fennick::project_manager
