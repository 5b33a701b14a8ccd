#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace fennick::time_text {

// Local time as "%Y-%m-%d %H:%M:%S" plus "." and three digits of milliseconds.
std::string local_millis(std::chrono::system_clock::time_point t = std::chrono::system_clock::now());

// UTC time as RFC 3339 with a numeric zero offset: "2026-01-02T03:04:05.123456789+00:00".
std::string utc_rfc3339(std::chrono::system_clock::time_point t = std::chrono::system_clock::now());

// Milliseconds since the Unix epoch.
std::int64_t unix_millis();

}  // namespace fennick::time_text
