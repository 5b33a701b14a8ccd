#pragma once
#include <optional>
#include <string>
#include <vector>

namespace fennick::video_engine {

// The page sends absolute paths and collapses their leading slashes to one:
// that is the one form taken. Anything else (relative, a URL such as
// "asset://...", a ".." or "." component, a NUL, no file name) is nothing.
std::optional<std::string> normalise_proxy_path(const std::string& path);

// The hardware and software encodes of a proxy into `out`.
std::vector<std::string> proxy_hw_args(const std::string& in, const std::string& out);
std::vector<std::string> proxy_sw_args(const std::string& in, const std::string& out);

// Where a proxy is encoded before it is moved into place: beside the final
// name, hidden, with the same extension so FFmpeg picks the same format.
std::string proxy_work_path(const std::string& out, const std::string& unique);

}  // namespace fennick::video_engine
