#pragma once
// Text helpers shared by every module.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fennick::text {

// Trims Unicode White_Space characters at both ends (UTF-8 input).
std::string_view trim(std::string_view s);

// Valid UTF-8 copy of `bytes`, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// An OS error in the form "<description> (os error <n>)".
std::string os_error(int errnum);
// The same for the current errno.
std::string last_os_error();

bool starts_with_ci(std::string_view s, std::string_view prefix);
std::string to_lower_ascii(std::string_view s);

// Optional "+", then decimal digits only, at most 2^64 - 1 (header values).
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text);

}  // namespace fennick::text
