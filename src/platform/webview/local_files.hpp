#pragma once
// Local files as the asset layer serves them: single byte ranges, content
// types and the path carried by an asset URL. No toolkit here, so the rules
// are testable without a display.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fennick::webview {

struct RangeAnswer {
    enum Kind { Whole, Partial, Unsatisfiable } kind = Whole;
    std::uint64_t start = 0;   // first byte sent
    std::uint64_t length = 0;  // bytes sent
    // "bytes a-b/size" for Partial, "bytes */size" for Unsatisfiable.
    std::string content_range;
};

// One "bytes=a-b", "bytes=a-" or "bytes=-n" range against a file of `size`
// bytes. Anything else (no header, another unit, several ranges, a malformed
// value) answers the whole file, as a server may.
RangeAnswer answer_range(std::optional<std::string_view> header, std::uint64_t size);

// Content type by file extension (media, images, text), else octet-stream.
std::string content_type_for(std::string_view path);

// The absolute path of an asset URL's path part ("/%2Ftmp%2Fa.mp4" or
// "/tmp/a.mp4"), percent-decoded; nothing when empty or holding a NUL byte.
std::optional<std::string> asset_path(std::string_view url_path);

// What the asset layer answers for one request: the blocking file work
// (open, type check, reading a bounded range), done off the UI thread.
struct AssetAnswer {
    int status = 404;  // 200, 206, 404 or 416
    std::string mime = "text/plain";
    std::string content_range;  // for 206 and 416
    std::string body;           // the bytes of a bounded range, or the refusal text
    int fd = -1;                // otherwise: the file, positioned at the range start, to stream
    std::uint64_t length = 0;   // bytes answered (body or stream)
};

// Opens the file of an asset URL path without blocking; anything but a
// regular file is refused with 404 and a text naming the cause. A bounded
// range is read into memory (at most 64 MiB: a shorter answer is allowed and
// the reader asks again); a range to the end is left to stream from `fd`.
AssetAnswer open_asset(std::string_view url_path, std::optional<std::string_view> range_header);

}  // namespace fennick::webview
