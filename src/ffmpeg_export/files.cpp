/*
 * Checks paths before an FFmpeg run, moves finished files into place and judges whether a run
 * produced anything. For that last part, a mark_of result from before the run goes to
 * written_since, which compares it with a fresh mark and then looks inside the file through
 * carries_media. Failures come back as a Status, an optional or a bool, while the folder and
 * removal helpers drop them.
 */
#include "ffmpeg_export/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "core/files.hpp"
#include "core/text.hpp"

namespace fennick::ffmpeg_export {

namespace fs = std::filesystem;

bool path_exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool is_regular_file(const std::string& path) {
    int fd = -1;
    struct stat st {};
    if (files::open_regular(path.c_str(), fd, st) != 0) return false;
    ::close(fd);
    return true;
}

void create_parent_dir(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    if (parent.empty()) return;
    std::error_code ec;
    fs::create_directories(parent, ec);
}

std::optional<std::string> new_file_refusal(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    std::error_code ec;
    // A bare name such as "out.mp4" has an empty parent and is refused as well.
    if (parent.empty() || !fs::is_directory(parent, ec))
        return "Thư mục đích không tồn tại: " + parent.string();
    struct stat st{};
    // lstat: a dangling link still names something we must not write through.
    if (::lstat(path.c_str(), &st) == 0) return "Tệp đích đã tồn tại: " + path;
    return std::nullopt;
}

Status place_file(const std::string& from, const std::string& to, bool keep_existing) {
    if (keep_existing) {
        // link() fails on an existing name without a window for a race.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return {};
        }
        // Any other link() failure, such as EXDEV, falls through to the copy below.
        if (errno == EEXIST) return Err("Tệp đích đã tồn tại: " + to);
    } else if (::rename(from.c_str(), to.c_str()) == 0) {
        return {};
    } else if (errno != EXDEV) {
        return Err(text::last_os_error());
    }
    // Another file system (or no hard links there): copy, then drop the source.
    std::error_code ec;
    // With none, copy_file fails if `to` already exists, so nothing is replaced on this path
    // either.
    auto how = keep_existing ? fs::copy_options::none : fs::copy_options::overwrite_existing;
    if (!fs::copy_file(from, to, how, ec)) {
        if (keep_existing && fs::exists(to)) return Err("Tệp đích đã tồn tại: " + to);
        return Err(ec.message());
    }
    // The copy is already in place, so a source that cannot be removed does not fail the move.
    fs::remove(from, ec);
    return {};
}

std::string extension_of(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    auto dot = path.find_last_of('.');
    // Dots in folder names or at the start of the file name do not count: "/a.b/clip" and
    // "/a/.clip" give "", "/a/x.tar.gz" gives "gz".
    if (dot == std::string::npos || dot <= name_start) return "";
    return path.substr(dot + 1);
}

Status write_text_file(const std::string& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Err(text::last_os_error());
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::string e = text::last_os_error();
            ::close(fd);
            return Err(e);
        }
        // write() may take only part of the text, so the next round continues from `done`.
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) return Err(text::last_os_error());
    return {};
}

void remove_quietly(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

bool usable_output_path(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::optional<FileMark> mark_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileMark{st.st_dev, st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, st.st_size};
}

namespace {

// Reads `n` bytes as a big-endian number: 00 00 01 00 gives 256. `n` must not exceed 8.
std::uint64_t be(const unsigned char* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// An ISO media file (MP4, MOV) holds its samples in "mdat" boxes; FFmpeg
// writes one of 8 bytes, header only, when nothing was encoded. Other
// formats count as carrying media when not empty.
bool carries_media(const std::string& path, off_t file_size) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char h[16];
    auto read_at = [&](off_t off, std::size_t n) {
        return ::pread(fd, h, n, off) == static_cast<ssize_t>(n);
    };
    // A box starts with a 4-byte size and a 4-byte type. A file too short for that is not ISO and
    // so counts as media.
    bool iso = read_at(0, 8) && std::memcmp(h + 4, "ftyp", 4) == 0;
    bool media = !iso;
    off_t off = 0;
    while (iso && off + 8 <= file_size && read_at(off, 8)) {
        std::uint64_t size = be(h, 4);
        bool is_mdat = std::memcmp(h + 4, "mdat", 4) == 0;
        std::uint64_t header = 8;
        // Size 1 means the real size is in the 8 bytes after the type, making the header 16 bytes;
        // size 0 means the box runs to the end of the file.
        if (size == 1) {
            if (!read_at(off, 16)) break;
            size = be(h + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = static_cast<std::uint64_t>(file_size - off);
        }
        // A size below the header length is malformed, and following it would land inside this
        // same header.
        if (size < header) break;
        // An empty "mdat" (size 8, header 8) does not end the walk, since a later one may hold
        // samples.
        if (is_mdat && size > header) {
            media = true;
            break;
        }
        off += static_cast<off_t>(size);
    }
    ::close(fd);
    return media;
}

}  // namespace

bool written_since(const std::string& path, const std::optional<FileMark>& before) {
    auto now = mark_of(path);
    if (!now || now->size <= 0) return false;
    // All four fields must match to call the file untouched; a replacement of equal size still
    // differs by inode or time.
    if (before && now->dev == before->dev && now->ino == before->ino && now->mtime_ns == before->mtime_ns &&
        now->size == before->size)
        return false;
    return carries_media(path, now->size);
}

}  // namespace fennick::ffmpeg_export
