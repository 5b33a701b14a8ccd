// Media imports: bytes, base64, raw slices, copies, downloads, and the
// master voice file lookup.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/base64.hpp"
#include "core/http_client.hpp"
#include "core/percent.hpp"
#include "core/random.hpp"
#include "project_manager/store.hpp"
#include "project_manager/store_internal.hpp"

namespace fennick::project_manager {

namespace {

Result<detail::Folder> ensure_media_dir(std::string_view project_id) {
    return detail::open_project_folder(project_id, true, "Failed to create media dir: ");
}

// Creates (or truncates) `name` in the media folder, never through a link,
// and writes all bytes; closes on every path.
Status write_new_file(const detail::Folder& dir, const std::string& name, std::span<const std::uint8_t> bytes) {
    // Truncation happens at the open, so an existing file of this name has lost its content even
    // if the write then fails. download_remote_media avoids this by writing under a draft name.
    int fd = detail::open_for_writing(dir, name, O_CREAT | O_TRUNC);
    if (fd < 0) return Err("Failed to create media file: " + detail::write_error_text(errno));
    int e = detail::write_all(fd, bytes.data(), bytes.size());
    // Some file systems report a failed write-back only at close.
    if (::close(fd) != 0 && !e) e = errno;
    // The first error wins: a failed close is reported only when the write itself succeeded.
    if (e) return Err("Failed to write media file bytes: " + text::os_error(e));
    return {};
}

// A NUL would end the name early at the system's door ("a\0b" writing "a"),
// so such a name is refused as the system refuses a bad name.
Status check_no_nul(std::string_view name, const char* step) {
    // Callers check the raw name, as sanitize_media_file_name leaves a NUL in place. The step text
    // makes the message read like that of a failed open.
    if (name.find('\0') != std::string_view::npos) return Err(std::string(step) + text::os_error(EINVAL));
    return {};
}

void log_saved(const fs::path& path, std::size_t size) {
    detail::log_line("💾 [ProjectManager] Saved media bytes (" + std::to_string(size) + " bytes) -> " +
                     path_text(path));
}

// The source's content and permission bits into `name`, which is created
// or replaced but never written through a link. A source that is not a
// regular file (a FIFO, a device) is refused before anything is read.
Status copy_into(const std::string& source, const detail::Folder& dir, const std::string& name) {
    int in = -1;
    struct stat st {};
    // Errors leave this function without a prefix; copy_file_to_media adds the one its caller
    // sees.
    if (int e = files::open_regular(source.c_str(), in, st)) return Err(files::open_error_text(e));
    int out = detail::open_for_writing(dir, name, O_CREAT | O_TRUNC);
    if (out < 0) {
        // Saved before close can overwrite it.
        int e = errno;
        ::close(in);
        return Err(detail::write_error_text(e));
    }
    int e = 0;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // A read error and the end of the file both leave the loop at the next line; e tells them
        // apart afterwards, as it stays 0 at the end of the file.
        if (n < 0) e = errno;
        if (n <= 0) break;
        if ((e = detail::write_all(out, buf, static_cast<std::size_t>(n)))) break;
    }
    // The mode given at creation is narrowed by the umask and has no effect on a file that already
    // exists, so the source's bits are set explicitly. The mask drops the file type part of
    // st_mode.
    if (!e && ::fchmod(out, st.st_mode & 07777) != 0) e = errno;
    ::close(in);
    if (::close(out) != 0 && !e) e = errno;
    if (e) return Err(text::os_error(e));
    return {};
}

// Compares device and inode, so different spellings of a path and links to one file count as
// equal. If either path cannot be examined the answer is false, which is the usual case for a copy
// target that does not exist yet.
bool same_file(const fs::path& a, const fs::path& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

// Writes straight to the final name and replaces a file already there. The media folder is created
// before the name is checked, so a refused name can still leave an empty folder behind.
Result<std::string> save_media_bytes(std::string_view project_id, std::string_view file_name,
                                     std::span<const std::uint8_t> bytes) {
    auto dir = ensure_media_dir(project_id);
    if (!dir) return dir.take_error();
    if (auto st = check_no_nul(file_name, "Failed to create media file: "); !st) return st.take_error();
    const std::string name = sanitize_media_file_name(file_name);
    fs::path path = dir->path() / name;
    if (auto st = write_new_file(*dir, name, bytes); !st) return st.take_error();
    log_saved(path, bytes.size());
    return path_text(path);
}

Result<std::string> save_media_base64(std::string_view project_id, std::string_view file_name,
                                      std::string_view base64_text) {
    // Decoding comes before any folder is made, so malformed base64 changes nothing on disk.
    auto bytes = base64::decode(base64::strip_data_url_prefix(base64_text));
    if (!bytes) return Err("Base64 decode error: " + bytes.error());
    return save_media_bytes(project_id, file_name, *bytes);
}

// Collects the whole body in memory, writes it to a draft and renames that to the target. The id
// is checked before the request, so a bad one costs no network traffic, and the media folder is
// touched only after a complete successful response.
Result<std::string> download_remote_media(std::string_view project_id, std::string_view url,
                                          std::string_view file_name, std::chrono::milliseconds deadline) {
    auto checked = checked_project_id(project_id);
    if (!checked) return checked.take_error();

    detail::log_line("📥 [ProjectManager] Downloading remote media: " + std::string(url) + " -> " +
                     std::string(file_name));
    http::Request req{.url = std::string(url), .deadline = deadline, .follow_redirects = true, .max_redirects = 10};
    // Filled in as soon as headers arrive, so it is still known when fetch itself ends in an error
    // and returns no response.
    std::optional<long> status;
    req.on_headers = [&](long s) { status = s; };
    std::vector<std::uint8_t> body;
    auto resp = http::fetch(req, [&](const char* data, std::size_t n) {
        if (!status || *status < 200 || *status > 299) return false;  // an error page is not kept
        body.insert(body.end(), data, data + n);
        return true;
    });
    // Tested before resp, so a 404 is reported as an HTTP error even when fetch also failed
    // because its body was turned down.
    if (status && (*status < 200 || *status > 299))
        return Err("HTTP error " + http::status_text(*status) + ": " + std::string(url));
    // A known status means the headers had arrived and the body broke off; without one the request
    // failed earlier.
    if (!resp) return Err((status ? "Bytes read error: " : "Download error: ") + resp.error());
    if (!resp->success()) return Err("HTTP error " + http::status_text(resp->status) + ": " + std::string(url));

    // The bytes go to a hidden draft first, so that no failure leaves a
    // partial file under the target name.
    auto dir = ensure_media_dir(project_id);
    if (!dir) return dir.take_error();
    if (auto st = check_no_nul(file_name, "Failed to create media file: "); !st) return st.take_error();
    const std::string name = sanitize_media_file_name(file_name);
    fs::path path = dir->path() / name;
    // A fresh random name per call keeps two downloads for the same target from writing into one
    // draft.
    const std::string draft = ".download-" + random::uuid_compact() + ".part";
    if (auto st = write_new_file(*dir, draft, body); !st) {
        ::unlinkat(dir->fd(), draft.c_str(), 0);
        return st.take_error();
    }
    // Draft and target are in the same folder, so the rename is a single step that replaces an
    // older file of that name.
    if (::renameat(dir->fd(), draft.c_str(), dir->fd(), name.c_str()) != 0) {
        // The reason is taken before unlinkat, which may change errno.
        std::string why = text::last_os_error();
        ::unlinkat(dir->fd(), draft.c_str(), 0);
        return Err("Failed to create media file: " + why);
    }
    log_saved(path, body.size());
    std::string text = path_text(path);
    detail::log_line("✅ [ProjectManager] Downloaded & persisted media: " + text);
    return text;
}

std::optional<std::uint64_t> parse_chunk_offset(std::string_view text) { return text::parse_unsigned_decimal(text); }

// Decoding comes before sanitizing, so an encoded slash is caught too: "a%2Fb.mp4" becomes
// "a/b.mp4" and then "a_b.mp4". When the decoded bytes are not UTF-8, as with "%FF.mp4", the
// header value is used undecoded.
std::string chunk_file_name(std::string_view header_value) {
    std::string decoded = percent::decode(header_value);
    if (!text::is_valid_utf8(decoded)) decoded = std::string(header_value);
    return sanitize_media_file_name(decoded);
}

// The offset just selects the mode: 0 starts the file over, and other values append at the current
// end without being compared with the file's size. Chunks must therefore arrive in order, one at a
// time. The name is not sanitized here, so it must already have been through chunk_file_name.
Result<std::string> write_media_chunk(std::string_view project_id, const std::string& file_name,
                                      std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    auto dir = ensure_media_dir(project_id);
    if (!dir) return dir.take_error();
    if (auto st = check_no_nul(file_name, offset == 0 ? "Failed to create media file: "
                                                      : "Failed to open media file for append: ");
        !st)
        return st.take_error();
    fs::path path = dir->path() / file_name;
    int fd;
    if (offset == 0) {
        fd = detail::open_for_writing(*dir, file_name, O_CREAT | O_TRUNC);
        if (fd < 0) return Err("Failed to create media file: " + detail::write_error_text(errno));
    } else {
        // Without O_CREAT a later chunk fails when the file is missing, instead of starting one
        // that lacks its beginning.
        fd = detail::open_for_writing(*dir, file_name, O_APPEND);
        if (fd < 0) return Err("Failed to open media file for append: " + detail::write_error_text(errno));
    }
    int e = detail::write_all(fd, bytes.data(), bytes.size());
    if (::close(fd) != 0 && !e) e = errno;
    if (e) return Err("Failed to write media chunk: " + text::os_error(e));
    return path_text(path);
}

// The id and the source are checked before the media folder is opened, so a missing source creates
// nothing. The returned path may differ from the requested name when the source already lies in
// this media folder.
Result<std::string> copy_file_to_media(std::string_view project_id, const std::string& source_path,
                                       std::string_view target_file_name) {
    auto checked = checked_project_id(project_id);
    if (!checked) return checked.take_error();
    struct stat st {};
    if (::stat(source_path.c_str(), &st) != 0) return Err("Source file does not exist: " + source_path);
    auto dir = ensure_media_dir(project_id);
    if (!dir) return dir.take_error();
    if (auto c = check_no_nul(target_file_name, "Failed to copy file to project media: "); !c) return c.take_error();
    const std::string name = sanitize_media_file_name(target_file_name);
    fs::path target = dir->path() / name;
    // Same file by identity (links, "..", repeated separators): copying would
    // truncate the source, so the target is already what was asked for.
    if (same_file(source_path, target)) return path_text(target);
    // A file this project's media folder already holds is that import's one
    // copy: a second one under another name would store it twice.
    const fs::path source_name = fs::path(source_path).filename();
    // Both the parent folder and the file are compared by identity. Copying media/a.mp4 to the
    // name b.mp4 thus returns the path of a.mp4 and writes nothing. A source path ending in "/"
    // has an empty file name and skips this shortcut.
    if (S_ISREG(st.st_mode) && !source_name.empty() && same_file(fs::path(source_path).parent_path(), dir->path()) &&
        same_file(source_path, dir->path() / source_name))
        return path_text(dir->path() / source_name);
    if (auto c = copy_into(source_path, *dir, name); !c) return Err("Failed to copy file to project media: " + c.error());
    std::string text = path_text(target);
    detail::log_line("💾 [ProjectManager] Copied media: " + source_path + " -> " + text);
    return text;
}

// Just looks and creates nothing. A missing media folder and a folder without a match both give an
// empty optional; an invalid project id is an error.
Result<std::optional<std::string>> find_voice_file(std::string_view project_id) {
    auto dir = project_media_dir(project_id);
    if (!dir) return dir.take_error();
    DIR* d = ::opendir(dir->c_str());
    if (!d) return std::optional<std::string>();
    std::vector<std::string> found;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // Lowered for the comparison only, so "Voice_Audio.mp3" matches too. The marker may stand
        // anywhere in the name, and the path below keeps the original spelling.
        std::string lower = text::to_lower_ascii(name);
        if (lower.find("voice_narration") == std::string::npos && lower.find("voice_audio") == std::string::npos &&
            lower.find("project_voice") == std::string::npos)
            continue;
        std::string full = (*dir / name).native();
        struct stat st {};
        // stat follows links, so a link to a regular file counts, while folders and dangling links
        // are skipped.
        if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        found.push_back(std::move(full));
    }
    ::closedir(d);
    if (found.empty()) return std::optional<std::string>();
    // The paths share one folder, so the byte order of the names decides, not the file times or
    // numeric value: "voice_audio_2.mp3" wins over "voice_audio_10.mp3" because '2' is greater
    // than '1'.
    std::string last = *std::max_element(found.begin(), found.end());
    std::string text = path_text(last);
    detail::log_line("🎙️ [ProjectManager] Found master voice file for " + std::string(project_id) + ": " + text);
    return std::optional<std::string>(text);
}

}  // namespace fennick::project_manager
