#pragma once
// Secure random bytes and the UUID texts made from them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace fennick::random {

// 16 (or n) bytes from the system's entropy source; aborts the process when
// the source is unusable (nothing sensible can continue without it).
void fill(std::uint8_t* out, std::size_t n);
std::array<std::uint8_t, 16> bytes16();
std::uint32_t u32();

// Version-4 UUID, lower-case, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
std::string uuid_text();
// The same 32 hex digits without hyphens.
std::string uuid_compact();

// `n` random bytes as lower-case hex (per-launch keys, nonces, secrets).
std::string hex_token(std::size_t n = 16);

// Compares a presented secret with the expected one in time that does not
// depend on where they differ.
bool same_secret(std::string_view presented, std::string_view expected);

}  // namespace fennick::random
