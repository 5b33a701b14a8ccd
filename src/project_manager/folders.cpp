/*
 * Turns project ids and media names into places on disk and supplies the low-level file helpers
 * that the other project store code builds on. An id is trimmed and checked first, then joined
 * below the app data folder; the plain path functions stop there, while the ensure functions go on
 * to create the folders. Creation goes through open_project_folder, which returns an open Folder,
 * and later writes name their files relative to that descriptor instead of walking the path again.
 * The helpers report errors as errno values, which the callers turn into messages with their own
 * prefix.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/files.hpp"
#include "core/json.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "platform/folders/folders.hpp"
#include "project_manager/store.hpp"
#include "project_manager/store_internal.hpp"

namespace fennick::project_manager {

namespace detail {

// Holding the stream lock over both writes keeps lines from different threads from mixing. The
// flush makes the line appear at once even when stdout is a pipe or a file.
void log_line(const std::string& line) {
    flockfile(stdout);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    funlockfile(stdout);
}

// Returns 0 or an errno value. Content is appended to out, so callers pass an empty string; after
// a failed read it may hold part of the file.
int read_whole_file(const char* path, std::string& out) {
    int fd = -1;
    struct stat st {};
    if (int e = files::open_regular(path, fd, st)) return e;
    // The size is just a hint to save reallocations. Reading goes on until read returns 0, so a
    // file that grows or reports size 0 is still read to its end.
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close may overwrite errno.
            int e = errno;
            ::close(fd);
            return e;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return 0;
}

std::string read_error_text(int e) { return files::open_error_text(e); }

Folder::~Folder() {
    if (fd_ >= 0) ::close(fd_);
}

// With O_NOFOLLOW a link at the end of the path makes the open fail with ELOOP, whose system
// wording would not tell the user that a link was refused.
std::string write_error_text(int e) { return e == ELOOP ? std::string(kLinkRefused) : text::os_error(e); }

int open_for_writing(const Folder& dir, const std::string& name, int flags) {
    // An empty name is the folder itself, as a path ending in "/" would be.
    const char* at = name.empty() ? "." : name.c_str();
    return ::openat(dir.fd(), at, flags | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0644);
}

namespace {

// Creates `name` in `parent` when missing and opens it as a folder, never
// through a link. -1 with errno set on failure (ELOOP for a link).
int open_child_folder(int parent, const char* name) {
    // An existing name is fine at this point; the open below decides whether it is a real folder.
    if (::mkdirat(parent, name, 0777) != 0 && errno != EEXIST) return -1;
    int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // O_DIRECTORY together with O_NOFOLLOW can report a link as ENOTDIR, the same as a plain file.
    // Looking at the entry itself tells them apart, so a link gets ELOOP and with it the message
    // from write_error_text.
    if (fd < 0 && errno == ENOTDIR) {
        struct stat st {};
        if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) errno = ELOOP;
    }
    return fd;
}

}  // namespace

// Opens the project folder, or its media folder when media is set, creating what is missing on the
// way. The failure text is put before file system errors; an invalid id returns its own message
// without it, before anything is created.
Result<Folder> open_project_folder(std::string_view project_id, bool media, const std::string& failure) {
    auto id = checked_project_id(project_id);
    if (!id) return id.take_error();
    // The data folder and `projects` are the user's to place (a link to
    // another disk included); links start to count below them.
    const fs::path projects = resolve_app_data_dir() / "projects";
    std::error_code ec;
    fs::create_directories(projects, ec);
    if (ec) return Err(failure + cause(ec));
    int top = ::open(projects.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) return Err(failure + text::last_os_error());
    int dir = open_child_folder(top, id->c_str());
    // Kept before top is closed, since that close could change errno.
    int e = errno;
    ::close(top);
    if (dir < 0) return Err(failure + write_error_text(e));
    // From here the Folder owns the descriptor, so the returns below need no close of their own.
    // The media descriptor stays usable after the project's is closed.
    Folder project(dir, projects / *id);
    if (!media) return project;
    int m = open_child_folder(project.fd(), "media");
    if (m < 0) return Err(failure + write_error_text(errno));
    return Folder(m, project.path() / "media");
}

// One write may take fewer bytes than asked. If 60 of 100 are taken, p moves on by 60 and the loop
// repeats with 40. A size of 0 returns success without calling write.
int write_all(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace detail

// Falls back from the platform's data folder to the home folder and last to a path relative to the
// working directory. It just builds the path and creates nothing.
fs::path resolve_app_data_dir() {
    if (auto base = platform::folders::user_data_dir()) return *base / kAppIdentifier;
    if (auto home = paths::home_dir()) return *home / ".fennick";
    return fs::path(".fennick");
}

// Returns the trimmed id, which callers must use in place of the raw one: " abc " becomes "abc",
// while "a/b" and ".." are refused. The set of forbidden characters is given with its length of 3,
// since otherwise it would end at the NUL it contains.
Result<std::string> checked_project_id(std::string_view project_id) {
    std::string_view id = text::trim(project_id);
    // Longer than a file name can be, it could never name its folder.
    bool bad = id.empty() || id == "." || id == ".." || id.size() > kMaxProjectIdBytes ||
               id.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos;
    if (bad) return Err("Invalid project id: " + json_quote(project_id));
    return std::string(id);
}

// Computes the path without creating the folder, so reading and deleting do not bring a project
// into being.
Result<fs::path> project_dir(std::string_view project_id) {
    auto id = checked_project_id(project_id);
    if (!id) return id.take_error();
    return resolve_app_data_dir() / "projects" / *id;
}

Result<fs::path> project_media_dir(std::string_view project_id) {
    auto dir = project_dir(project_id);
    if (!dir) return dir.take_error();
    return *dir / "media";
}

// Swaps characters one for one, so "a:b?.png" becomes "a_b_.png" and two different names can end
// up the same. An empty name and a NUL pass through unchanged; open_for_writing and check_no_nul
// deal with those.
std::string sanitize_media_file_name(std::string_view name) {
    std::string out(text::trim(name));
    for (char& c : out) {
        switch (c) {
            case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
                c = '_';
                break;
            default:
                break;
        }
    }
    return out;
}

// For messages and results. Bytes that are not UTF-8 are replaced, so such a text may no longer
// name the file; file calls use the path itself.
std::string path_text(const fs::path& p) { return text::utf8_lossy(p.native()); }

namespace {

Result<std::string> ensure_dir(std::string_view project_id, bool media, const char* failure) {
    auto dir = detail::open_project_folder(project_id, media, failure);
    if (!dir) return dir.take_error();
    return path_text(dir->path());
}

}  // namespace

Result<std::string> ensure_project_dir(std::string_view project_id) {
    return ensure_dir(project_id, false, "Failed to create project dir: ");
}

Result<std::string> ensure_project_media_dir(std::string_view project_id) {
    return ensure_dir(project_id, true, "Failed to create project media dir: ");
}

}  // namespace fennick::project_manager
