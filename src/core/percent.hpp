#pragma once
// Percent- and form-URL coding.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fennick::percent {

// Every byte outside A-Z a-z 0-9 and "-._~" becomes %XX (upper-case hex).
std::string encode(std::string_view s);
// Like encode, but "/" is kept (for paths inside URLs).
std::string encode_path(std::string_view s);
// %XX sequences decoded; malformed ones kept as they are. May yield bytes
// that are not UTF-8.
std::string decode(std::string_view s);
// application/x-www-form-urlencoded: spaces as "+", pairs joined by "&".
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace fennick::percent
