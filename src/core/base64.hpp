#pragma once
// The one base64: the standard alphabet with padding (strict: canonical
// padding, no white space, no stray trailing bits) and URL-safe without
// padding.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace fennick::base64 {

std::string encode(std::span<const std::uint8_t> bytes);
std::string encode(std::string_view bytes);
std::string encode_url_nopad(std::span<const std::uint8_t> bytes);

// Failure texts: "Invalid symbol <byte>, offset <n>.", "Invalid input length: <n>",
// "Invalid last symbol <byte>, offset <n>.", "Invalid padding".
Result<std::vector<std::uint8_t>> decode(std::string_view text);
Result<std::vector<std::uint8_t>> decode_url_nopad(std::string_view text);

// The text after the first ";base64," when present, else the whole text.
std::string_view strip_data_url_prefix(std::string_view text);

}  // namespace fennick::base64
