/*
 * Writes and reads files named by the page, either whole or as ordered slices, and answers the
 * page's save and read commands. The command handlers unpack a JSON or raw request, hand the path
 * and bytes to the public functions, and turn a returned error into a failed answer. Slices share
 * no state in memory: the hidden partial file beside the target holds the progress, and its length
 * says which offset may come next. The last slice renames that file onto the target. A separate
 * sweep removes partial and work files left in a folder.
 */
#include "lib/file_helpers.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/base64.hpp"
#include "core/percent.hpp"
#include "core/text.hpp"

namespace fennick::lib {
namespace {
// A text argument read in place: base64 payloads are large, so no copy.
struct TextView {
    // Points into the request's JSON body, so it is valid only until that argument is released or
    // changed.
    const std::string* text = nullptr;
};
}  // namespace
}  // namespace fennick::lib

// Lets `FENNICK_ARG` read a `TextView`. The specialisation must stand outside `fennick::lib`, in a
// scope that encloses `fennick::command`, and before its first use; hence the namespace is closed
// and reopened around it.
template <>
struct fennick::command::ArgCodec<fennick::lib::TextView> {
    static Result<fennick::lib::TextView> read(const Json& v) {
        if (!v.is_string()) return Err(detail::invalid_type(v, "a string"));
        return fennick::lib::TextView{&v.get_ref<const std::string&>()};
    }
};

namespace fennick::lib {

namespace fs = std::filesystem;

namespace {

// Drops the request's copy of a large argument once it has been read.
void release_arg(CommandRequest& req, const char* key) {
    // A raw request has no JSON object to search.
    if (req.is_raw()) return;
    auto& body = std::get<0>(req.body);
    if (auto it = body.find(key); it != body.end()) *it = nullptr;
}

void save_video_file_base64(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(path, std::string, args, req, "filePath");
    FENNICK_ARG(data, TextView, args, req, "base64Data");
    auto bytes = base64::decode(base64::strip_data_url_prefix(*data.text));
    // Decoding comes first because `data.text` points into the argument that the next step sets to
    // null; nothing may read it after that. Releasing it before the write avoids holding both the
    // base64 text and the decoded bytes while the disk works.
    release_arg(req, "base64Data");
    if (!bytes) return req.answer.fail("Base64 decode error: " + bytes.error());
    if (auto s = write_whole_file(path, *bytes); !s) return req.answer.fail(s.error());
    req.answer.ok(Json(path));
}

// A header value that must be there: visible ASCII (tab allowed).
std::optional<std::string> header_text(const command::RawBody& raw, const char* name) {
    // An absent header and one with other characters both give nullopt, so the caller reports both
    // as missing. An empty value passes here and is left to the caller's own parsing.
    auto v = raw.header(name);
    if (!v) return std::nullopt;
    for (unsigned char c : *v)
        if (!(c == '\t' || (c >= 0x20 && c <= 0x7E))) return std::nullopt;
    return v;
}

// The raw form: one slice of the file as the body, the percent-encoded path in
// "x-file-path", where the slice starts in "x-offset" and the whole file's
// length in "x-total-size". A large file never travels as one text.
void save_video_file_slice(CommandRequest& req) {
    const auto& raw = req.raw();
    std::array<std::string, 3> values;
    const std::array<const char*, 3> names = {"x-file-path", "x-offset", "x-total-size"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto v = header_text(raw, names[i]);
        if (!v) return req.answer.fail(std::string("Missing header: ") + names[i]);
        values[i] = std::move(*v);
    }
    // The header check covers the encoded text only, and decoding can yield any byte: "%FF" passes
    // as ASCII but becomes 0xFF, which is not valid UTF-8. Hence the second check.
    std::string path = percent::decode(values[0]);
    if (!text::is_valid_utf8(path)) return req.answer.fail("Invalid x-file-path: not UTF-8 text");
    auto offset = text::parse_unsigned_decimal(values[1]);
    if (!offset) return req.answer.fail("Invalid x-offset: " + values[1]);
    auto total = text::parse_unsigned_decimal(values[2]);
    if (!total) return req.answer.fail("Invalid x-total-size: " + values[2]);
    if (auto s = write_file_slice(path, *offset, *total, raw.bytes); !s) return req.answer.fail(s.error());
    req.answer.ok(Json(path));
}

void save_video_file_bytes(CommandRequest& req) {
    if (req.is_raw()) return save_video_file_slice(req);
    Args args(req);
    FENNICK_ARG(path, std::string, args, req, "filePath");
    FENNICK_BYTES_ARG(bytes, req, "data");
    // Empty data for a work file means the page is done with it. A file that is already gone
    // counts as removed, since `fs::remove` sets no error for it. If removal fails, the normal
    // write below empties the file instead.
    if (bytes.empty() && is_page_work_file(path)) {
        std::error_code ec;
        fs::remove(path, ec);
        if (!ec) return req.answer.ok(Json(path));
    }
    if (auto s = write_whole_file(path, bytes); !s) return req.answer.fail(s.error());
    req.answer.ok(Json(path));
}

void read_file_bytes(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(path, std::string, args, req, "filePath");
    // The array is built directly as text and moved into the answer, which avoids a JSON value per
    // byte.
    auto text = read_file_as_json_array(path);
    if (!text) return req.answer.fail(text.error());
    req.answer.ok_json_text(std::move(*text));
}

// The "data" entry declares the long number array that `declared_array` reports for this command.
constexpr CommandBinding kBindings[] = {
    {"save_video_file_base64", &save_video_file_base64},
    {"save_video_file_bytes", &save_video_file_bytes, {"data", command::NumberKind::U8}},
    {"read_file_bytes", &read_file_bytes},
};

}  // namespace

Status write_whole_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        // Folders that already exist are not an error. A bare file name has an empty parent and
        // skips this step.
        fs::create_directories(parent, ec);
        if (ec) return Err("Create dir error: " + text::os_error(ec.value()));
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Err("File create error: " + text::last_os_error());
    std::size_t done = 0;
    while (done < bytes.size()) {
        // `write` may take fewer bytes than asked, so the loop goes on from `done`; an interrupted
        // call is simply repeated.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The text is taken before `close`, which may overwrite `errno`.
            std::string e = text::last_os_error();
            ::close(fd);
            return Err("File write error: " + e);
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write-back only here.
    if (::close(fd) != 0 && errno != EINTR) return Err("File write error: " + text::last_os_error());
    return {};
}

namespace {

// Returns 0 or the `errno` value, so the caller can close the file before it builds the message.
// `pwrite` takes an explicit position, which moves on by `done` after a short write.
int write_all_at(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

// "/v/clip.mp4" gives "/v/.clip.mp4.partial". Staying in the target's folder lets the final rename
// replace the target without copying data.
fs::path partial_copy_path(const std::string& path) {
    fs::path p(path);
    return p.parent_path() / ("." + p.filename().string() + ".partial");
}

namespace {

// `substr` clamps the length, so a string shorter than the prefix compares unequal instead of
// throwing.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

// Looks at the last path component alone; the folder plays no part.
bool is_page_work_file(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    return starts_with(name, ".fen_temp_") || starts_with(name, ".fen_extracted_audio_");
}

// Must not run while a slice copy into `folder` is in progress, because it would remove that
// copy's partial file. A folder that cannot be opened sets `ec` and ends the loop at once.
void clear_abandoned_work_files(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // ".partial" has 8 characters, and a leading dot plus at least one name character makes
        // 10: ".a.partial" matches, while ".partial" and "..partial" do not.
        const bool partial = name.size() > 9 && name.front() == '.' && ends_with(name, ".partial");
        if (!partial && !is_page_work_file(it->path().string())) continue;
        std::error_code type_ec;
        // only plain files: a folder or a link of that name is not ours to remove
        if (!fs::is_regular_file(fs::symlink_status(it->path(), type_ec))) continue;
        std::error_code rm_ec;
        fs::remove(it->path(), rm_ec);
    }
}

Status write_file_slice(const std::string& path, std::uint64_t offset, std::uint64_t total,
                        std::span<const std::uint8_t> bytes) {
    // These three checks return directly instead of through `fail`, because such a path gives no
    // usable partial name to clean up. A NUL would cut the path short at `c_str()`, and a path
    // ending in "/" has no file name.
    if (path.find('\0') != std::string::npos) return Err("File create error: " + text::os_error(EINVAL));
    if (path.empty()) return Err("File create error: " + text::os_error(ENOENT));
    if (fs::path(path).filename().empty()) return Err("File create error: " + text::os_error(EISDIR));
    const fs::path partial = partial_copy_path(path);
    // Any failure abandons the copy: the partial file goes, the final file is untouched.
    auto fail = [&](std::string text) -> Status {
        std::error_code ec;
        fs::remove(partial, ec);
        return Err(std::move(text));
    };
    // Written as a subtraction because `offset + bytes.size()` could wrap around; testing `offset
    // > total` first keeps the subtraction from wrapping too. With offset 90 and total 100, 20
    // bytes exceed the remaining 10 and fail.
    if (offset > total || bytes.size() > total - offset)
        return fail("File write error: the slice of " + std::to_string(bytes.size()) + " bytes at offset " +
                    std::to_string(offset) + " ends past the file's " + std::to_string(total) + " bytes");
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) return fail("Create dir error: " + text::os_error(ec.value()));
    }
    struct stat st {};
    // Found out now rather than by the rename after the last slice has been copied.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail("File create error: " + text::os_error(EISDIR));
    // Offset 0 creates or empties the partial file, so a copy can be restarted at any time. Later
    // slices leave out `O_CREAT`, so a missing partial file shows up as ENOENT.
    int fd = offset == 0 ? ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)
                         : ::open(partial.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        if (offset != 0 && errno == ENOENT)
            return fail("File write error: no copy of this file is in progress (a slice at offset " +
                        std::to_string(offset) + " needs the slices before it)");
        return fail("File create error: " + text::last_os_error());
    }
    // Slices come in order: each starts where the bytes written so far end.
    if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) != offset) {
        auto written = std::to_string(st.st_size);
        ::close(fd);
        return fail("File write error: the slice at offset " + std::to_string(offset) + " does not follow the " +
                    written + " bytes written");
    }
    int e = write_all_at(fd, bytes.data(), bytes.size(), offset);
    // An earlier write error is kept, as it is the first cause; a close error counts only if the
    // writes succeeded.
    if (::close(fd) != 0 && !e && errno != EINTR) e = errno;
    if (e) return fail("File write error: " + text::os_error(e));
    // The sum cannot wrap after the range check above. The rename waits for a successful close, so
    // the target is replaced only by a complete copy. An empty file (offset 0, total 0, no bytes)
    // is renamed on its first slice.
    if (offset + bytes.size() == total && ::rename(partial.c_str(), path.c_str()) != 0)
        return fail("File create error: " + text::last_os_error());
    return {};
}

Result<std::string> read_file_as_json_array(const std::string& path, std::uint64_t max_bytes) {
    auto too_large = [&](const std::string& size) {
        return Err("File read error: file too large to read whole (" + size + " bytes; at most " +
                   std::to_string(max_bytes) + ")");
    };
    // Non-blocking open and a type check after it: a FIFO must not hold the
    // worker, a device must not be read without end.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Err("File read error: " + text::last_os_error());
    // Zeroed so that a failed `fstat` does not read as a folder below.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        bool dir = S_ISDIR(st.st_mode);
        ::close(fd);
        return Err(std::string("File read error: ") + (dir ? text::os_error(EISDIR) : "not a regular file"));
    }
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
        ::close(fd);
        return too_large(std::to_string(st.st_size));
    }

    // The decimal texts of all 256 byte values, built once, so the loop below formats no numbers.
    static const auto digits = [] {
        std::array<std::string, 256> d;
        for (int i = 0; i < 256; ++i) d[i] = std::to_string(i);
        return d;
    }();
    std::string out;
    // The longest element is "255,", four characters, plus two brackets: three such bytes give
    // "[255,255,255]", 13 characters within the 14 reserved.
    if (S_ISREG(st.st_mode)) out.reserve(static_cast<std::size_t>(st.st_size) * 4 + 2);
    out.push_back('[');
    // Converted chunk by chunk: the bytes themselves are never held whole.
    std::vector<std::uint8_t> buf(1 << 20);
    std::uint64_t total = 0;
    while (true) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::string e = text::last_os_error();
            ::close(fd);
            return Err("File read error: " + e);
        }
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        // The size check above saw one moment; a file that grows while it is read is stopped here.
        if (total > max_bytes) {
            ::close(fd);
            return too_large("more than " + std::to_string(max_bytes));
        }
        for (ssize_t i = 0; i < n; ++i) {
            // Anything beyond the opening bracket means an element came before, also across
            // chunks. An empty file gives "[]".
            if (out.size() > 1) out.push_back(',');
            out += digits[buf[static_cast<std::size_t>(i)]];
        }
    }
    ::close(fd);
    out.push_back(']');
    return out;
}

std::span<const CommandBinding> file_helper_commands() { return kBindings; }

}  // namespace fennick::lib
