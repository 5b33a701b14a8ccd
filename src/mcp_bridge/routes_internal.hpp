#pragma once
// Pieces of the router that tests check on their own.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fennick::mcp_bridge {

// Seconds of synthesised audio: the probed value when there is one, else an
// estimate from the byte count or the word count; two decimals.
double audio_duration_seconds(std::optional<double> probed, std::size_t audio_bytes, std::string_view text);

// ffprobe's duration of a file, when it runs and answers a number.
std::optional<double> probe_duration(const std::string& path);

// "cutout_" + the stem (one .png/.jpg/.jpeg/.webp dropped) + ".png".
std::string cutout_file_name(std::string_view media_file_name);

// RFC 3339 UTC with +00:00 and 0, 3, 6 or 9 fraction digits, as needed.
std::string rfc3339_now(std::chrono::system_clock::time_point t);

// The base64 part of an audio result text.
std::string_view audio_base64_part(std::string_view audio);

}  // namespace fennick::mcp_bridge
