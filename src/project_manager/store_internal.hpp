#pragma once
// Helpers shared by the store's source files.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/files.hpp"
#include "core/result.hpp"
#include "core/text.hpp"

namespace fennick::project_manager::detail {

// One informational line on standard output, whole even when other threads
// print at the same moment.
void log_line(const std::string& line);

inline std::string cause(const std::error_code& ec) { return text::os_error(ec.value()); }

// The whole file into `out`; 0 or the errno of the failure.
// A FIFO, device or socket is refused (kNotRegularFile) after opening, so
// nothing blocks on a FIFO and /dev/zero cannot grow without end.
int read_whole_file(const char* path, std::string& out);
inline constexpr int kNotRegularFile = files::kNotRegularFile;
// The system's text for a read_whole_file failure.
std::string read_error_text(int e);
// Writes all of `size` bytes to `fd`; 0 or the errno.
int write_all(int fd, const void* data, std::size_t size);

// A project (or media) folder, created when missing and held open. Writes
// go through its descriptor with O_NOFOLLOW, so that a symbolic link planted
// as the project folder, the media folder or a media name never carries a
// write out of the data folder: such a link is refused, as the listing and
// the deletion already treat links.
class Folder {
public:
    Folder() = default;
    Folder(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    Folder(Folder&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)) { o.fd_ = -1; }
    Folder& operator=(Folder&&) = delete;
    Folder(const Folder&) = delete;
    ~Folder();
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

// The project folder (`media` false) or its media folder, created with what
// is missing. Failures answer `failure` followed by the cause.
Result<Folder> open_project_folder(std::string_view project_id, bool media, const std::string& failure);

// The cause of a write refused because a symbolic link is in its way.
inline constexpr const char* kLinkRefused = "a symbolic link is in the way";
// The system's text for an open/create errno; a link met by O_NOFOLLOW
// (ELOOP) gets kLinkRefused.
std::string write_error_text(int e);
// Opens `name` in `dir` for writing without following a link.
int open_for_writing(const Folder& dir, const std::string& name, int flags);

}  // namespace fennick::project_manager::detail
