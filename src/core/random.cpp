/*
 * Draws bytes from the kernel with getrandom and shapes them into integers, UUIDs and hex tokens.
 * Whatever random data is made here comes through fill, so a failing source ends the process there
 * and callers have no error to check.
 */
#include "core/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fennick::random {

void fill(std::uint8_t* out, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = getrandom(out + got, n - got, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            std::fputs("entropy source failed\n", stderr);
            std::abort();
        }
        // getrandom may deliver fewer bytes than asked for, so the loop moves on by what came and
        // asks for the rest.
        got += static_cast<std::size_t>(r);
    }
}

std::array<std::uint8_t, 16> bytes16() {
    std::array<std::uint8_t, 16> b{};
    fill(b.data(), b.size());
    return b;
}

std::uint32_t u32() {
    std::uint32_t v;
    fill(reinterpret_cast<std::uint8_t*>(&v), sizeof v);
    return v;
}

namespace {
std::string uuid(bool hyphens) {
    auto b = bytes16();
    // Sets the version and variant bits: 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes
    // 0xBF.
    b[6] = (b[6] & 0x0F) | 0x40;
    b[8] = (b[8] & 0x3F) | 0x80;
    static constexpr char hex[] = "0123456789abcdef";
    std::string s;
    s.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (hyphens && (i == 4 || i == 6 || i == 8 || i == 10)) s.push_back('-');
        s.push_back(hex[b[i] >> 4]);
        s.push_back(hex[b[i] & 15]);
    }
    return s;
}
}  // namespace

std::string hex_token(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    fill(b.data(), n);
    static constexpr char hex[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (auto v : b) {
        s.push_back(hex[v >> 4]);
        s.push_back(hex[v & 15]);
    }
    return s;
}

bool same_secret(std::string_view presented, std::string_view expected) {
    if (presented.size() != expected.size()) return false;
    unsigned char diff = 0;
    // ORs the differences together; returning at the first mismatch would let the time show how
    // many leading characters match.
    for (std::size_t i = 0; i < presented.size(); ++i)
        diff |= static_cast<unsigned char>(presented[i] ^ expected[i]);
    return diff == 0;
}

std::string uuid_text() { return uuid(true); }
std::string uuid_compact() { return uuid(false); }

}  // namespace fennick::random
