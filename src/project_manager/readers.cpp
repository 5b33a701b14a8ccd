// Local files and remote URLs read back to the page as data URLs.
#include <sys/stat.h>

#include "core/base64.hpp"
#include "core/http_client.hpp"
#include "core/percent.hpp"
#include "project_manager/store.hpp"
#include "project_manager/store_internal.hpp"

namespace fennick::project_manager {

namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement is not searched again and the
    // loop ends even if to contained from.
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
}

bool visible_ascii(std::string_view v) {
    for (unsigned char c : v)
        if (!(c == '\t' || (c >= 0x20 && c <= 0x7E))) return false;
    return true;
}

}  // namespace

std::string DataUrl::text() const { return "data:" + mime + ";base64," + base64; }

// Gives the same data URL as text(), but as a quoted JSON string. Only the short prefix goes
// through json_quote; the possibly very long base64 part is appended as it is.
std::string DataUrl::json_text() const {
    std::string out = json_quote("data:" + mime + ";base64,");
    out.pop_back();  // the closing quote; base64 needs no escaping
    out.reserve(out.size() + base64.size() + 1);
    out += base64;
    out += '"';
    return out;
}

std::string mime_type_for_path(std::string_view path) {
    std::string_view name = path;
    if (auto slash = name.find_last_of('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    auto dot = name.find_last_of('.');
    // A leading dot marks a hidden file, not an extension, so ".png" gets the generic type, while
    // "a/b.PNG" gives image/png. A dot in a folder name has no effect, since the folders were cut
    // off above.
    if (dot == std::string_view::npos || dot == 0 || name == "..") return "application/octet-stream";
    std::string_view ext = name.substr(dot + 1);
    if (!text::is_valid_utf8(ext)) return "application/octet-stream";
    std::string e = text::to_lower_ascii(ext);
    if (e == "png") return "image/png";
    if (e == "jpg" || e == "jpeg") return "image/jpeg";
    if (e == "webp") return "image/webp";
    if (e == "gif") return "image/gif";
    if (e == "svg") return "image/svg+xml";
    if (e == "mp4") return "video/mp4";
    if (e == "mov") return "video/quicktime";
    if (e == "mp3") return "audio/mpeg";
    if (e == "wav") return "audio/wav";
    return "application/octet-stream";
}

std::string local_path_from_argument(std::string_view argument) {
    std::string s = percent::decode(argument);
    if (!text::is_valid_utf8(s)) s = std::string(argument);
    replace_all(s, "asset://localhost/", "/");
    replace_all(s, "http://asset.localhost/", "/");
    replace_all(s, "asset://", "/");
    replace_all(s, "file://", "");
    return s;
}

Result<DataUrl> read_file_as_data_url(std::string_view file_path) {
    std::string mapped = local_path_from_argument(file_path);
    // The trimmed path is used for file access and for the type; the error message shows the
    // mapped text before trimming.
    std::string path(text::trim(mapped));
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Err("File does not exist: " + mapped);
    std::string bytes;
    if (int e = detail::read_whole_file(path.c_str(), bytes)) return Err("Failed to read file bytes: " + detail::read_error_text(e));
    return DataUrl{mime_type_for_path(path), base64::encode(bytes)};
}

// Follows the same steps as download_remote_media, but the body stays in memory and nothing is
// written to disk.
Result<DataUrl> fetch_url_as_data_url(std::string_view url, std::chrono::milliseconds deadline) {
    http::Request req{.url = std::string(url), .deadline = deadline, .follow_redirects = true, .max_redirects = 10};
    std::optional<long> status;
    req.on_headers = [&](long s) { status = s; };
    std::string body;
    auto resp = http::fetch(req, [&](const char* data, std::size_t n) {
        if (!status || *status < 200 || *status > 299) return false;
        body.append(data, n);
        return true;
    });
    // The status goes first, so a refused page is reported by its HTTP code and not as a broken
    // transfer.
    if (status && (*status < 200 || *status > 299)) return Err("HTTP error " + http::status_text(*status));
    if (!resp) return Err((status ? "Bytes error: " : "Fetch error: ") + resp.error());
    if (!resp->success()) return Err("HTTP error " + http::status_text(resp->status));
    std::string mime = "image/jpeg";
    // The header is taken whole, parameters included. If it is missing or contains control
    // characters or bytes above 0x7E, the JPEG default stands, whatever the body holds.
    if (auto ct = resp->header("content-type"); ct && visible_ascii(*ct)) mime = *ct;
    return DataUrl{std::move(mime), base64::encode(body)};
}

}  // namespace fennick::project_manager
