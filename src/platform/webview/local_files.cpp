/*
 * Turns an asset URL and an optional Range header into an answer about a local file. open_asset
 * drives the rest: asset_path decodes the URL, the file is opened, answer_range fits the range to
 * its size and content_type_for picks the type from the decoded path. The result then carries
 * either bytes in memory or an open descriptor left for streaming. No state is kept between calls.
 */
#include "local_files.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <unistd.h>

#include <cerrno>

#include "core/files.hpp"
#include "core/percent.hpp"

namespace fennick::webview {

namespace {

// Accepts digits and nothing else: from_chars takes no sign or leading space for an unsigned type,
// a leftover as in "12x" fails the end check, and a value past 64 bits reports an error. Each case
// gives nullopt, which answer_range treats as malformed.
std::optional<std::uint64_t> number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// The result views the caller's characters, so it must not outlive them.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

RangeAnswer answer_range(std::optional<std::string_view> header, std::uint64_t size) {
    RangeAnswer whole{RangeAnswer::Whole, 0, size, {}};
    if (!header) return whole;
    std::string_view h = trim(*header);
    if (h.size() < 6) return whole;
    std::string unit(h.substr(0, 6));
    std::transform(unit.begin(), unit.end(), unit.begin(), [](unsigned char c) { return std::tolower(c); });
    if (unit != "bytes=") return whole;
    h = trim(h.substr(6));
    // Several ranges would need a multipart answer, so the list is ignored and the whole file is
    // sent.
    if (h.find(',') != std::string_view::npos) return whole;
    auto dash = h.find('-');
    if (dash == std::string_view::npos) return whole;
    auto first = trim(h.substr(0, dash));
    auto last = trim(h.substr(dash + 1));
    std::uint64_t start = 0, end = 0;
    if (first.empty()) {  // suffix: the last n bytes
        auto n = number(last);
        if (!n) return whole;
        // With nothing to send there is no last byte to name, and `size - 1` below would wrap
        // round for an empty file.
        if (*n == 0 || size == 0)
            return {RangeAnswer::Unsatisfiable, 0, 0, "bytes */" + std::to_string(size)};
        // For 1000 bytes, "bytes=-300" gives 700 to 999; a suffix longer than the file, such as
        // "bytes=-5000", starts at 0.
        start = size - std::min(*n, size);
        end = size - 1;
    } else {
        auto a = number(first);
        if (!a) return whole;
        std::optional<std::uint64_t> b;
        if (!last.empty()) {
            b = number(last);
            // A reversed range is malformed rather than unsatisfiable. It is tested before the
            // size, so "bytes=9-5" on a 4-byte file answers the whole file, not a 416.
            if (!b || *b < *a) return whole;
        }
        // This also catches an empty file, which keeps `size - 1` below from wrapping.
        if (*a >= size) return {RangeAnswer::Unsatisfiable, 0, 0, "bytes */" + std::to_string(size)};
        start = *a;
        // An end past the file is clamped: "bytes=100-5000" of 1000 bytes becomes 100 to 999,
        // length 900, as both ends are inclusive.
        end = b ? std::min(*b, size - 1) : size - 1;
    }
    return {RangeAnswer::Partial, start, end - start + 1,
            "bytes " + std::to_string(start) + "-" + std::to_string(end) + "/" + std::to_string(size)};
}

std::string content_type_for(std::string_view path) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {".mp4", "video/mp4"},        {".m4v", "video/mp4"},       {".mov", "video/quicktime"},
        {".webm", "video/webm"},      {".mkv", "video/x-matroska"}, {".mp3", "audio/mpeg"},
        {".wav", "audio/wav"},        {".m4a", "audio/mp4"},       {".aac", "audio/aac"},
        {".ogg", "audio/ogg"},        {".flac", "audio/flac"},     {".png", "image/png"},
        {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},     {".gif", "image/gif"},
        {".webp", "image/webp"},      {".svg", "image/svg+xml"},   {".json", "application/json"},
        {".txt", "text/plain"},       {".srt", "text/plain"},      {".vtt", "text/vtt"},
        {".cube", "text/plain"},
    };
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    // A dot before the last slash belongs to a folder, as in "/a.b/clip", and is no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "application/octet-stream";
    std::string ext(path.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (auto& [e, t] : kTypes)
        if (e == ext) return std::string(t);
    return "application/octet-stream";
}

std::optional<std::string> asset_path(std::string_view url_path) {
    // Cut before decoding, so an encoded "%3F" or "%23" inside a file name survives.
    if (auto q = url_path.find_first_of("?#"); q != std::string_view::npos) url_path = url_path.substr(0, q);
    if (!url_path.empty() && url_path.front() == '/') url_path.remove_prefix(1);
    std::string p = percent::decode(url_path);
    // The path is later passed as a C string, which would end early at a NUL and name another
    // file.
    if (p.empty() || p.find('\0') != std::string::npos) return std::nullopt;
    if (p.front() != '/') p.insert(p.begin(), '/');
    return p;
}

AssetAnswer open_asset(std::string_view url_path, std::optional<std::string_view> range_header) {
    // Starts as a 404 with plain text, so the early returns need to fill in just the body.
    AssetAnswer a;
    auto path = asset_path(url_path);
    if (!path) {
        a.body = "Not a file path";
        return a;
    }
    int fd = -1;
    struct stat st {};
    if (int e = files::open_regular(path->c_str(), fd, st)) {
        a.body = *path + ": " + files::open_error_text(e);
        return a;
    }
    auto range = answer_range(range_header, static_cast<std::uint64_t>(st.st_size));
    a.mime = content_type_for(*path);
    a.content_range = range.content_range;
    if (range.kind == RangeAnswer::Unsatisfiable) {
        ::close(fd);
        a.status = 416;
        return a;
    }
    a.status = range.kind == RangeAnswer::Partial ? 206 : 200;
    constexpr std::uint64_t kCap = 64ull << 20;
    std::uint64_t to_end = static_cast<std::uint64_t>(st.st_size) - range.start;
    // A range reaching the last byte is streamed even when its end was given: "bytes=100-999" of
    // 1000 bytes skips this branch.
    if (range.kind == RangeAnswer::Partial && range.length < to_end) {
        std::uint64_t n = std::min(range.length, kCap);
        a.body.assign(n, '\0');
        std::uint64_t got = 0;
        // pread may return less than asked, so it repeats until n bytes are in, the file ends or a
        // read fails.
        while (got < n) {
            ssize_t r = ::pread(fd, a.body.data() + got, n - got, static_cast<off_t>(range.start + got));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += static_cast<std::uint64_t>(r);
        }
        ::close(fd);
        a.body.resize(got);
        a.length = got;
        // Rebuilt from what was read, since the cap may have shortened it: "bytes=0-99999999" of
        // 200000000 bytes is answered as "bytes 0-67108863/200000000".
        a.content_range = "bytes " + std::to_string(range.start) + "-" +
                          std::to_string(range.start + (got ? got - 1 : 0)) + "/" + std::to_string(st.st_size);
        return a;
    }
    ::lseek(fd, static_cast<off_t>(range.start), SEEK_SET);
    // Ownership of the descriptor passes to the caller, who must close it. The other returns leave
    // `a.fd` at -1.
    a.fd = fd;
    a.length = range.length;
    return a;
}

}  // namespace fennick::webview
