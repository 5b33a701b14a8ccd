/*
 * Provides UTF-8 checking, repair and trimming, plus ASCII case folding, number parsing and errno
 * texts. The UTF-8 functions share decode_one, which reports an invalid sequence as length 0:
 * is_valid_utf8 then fails, trim stops there, and utf8_lossy asks invalid_run how many bytes one
 * replacement character stands for. Case folding touches A to Z only, so it does not depend on the
 * locale and leaves other bytes alone.
 */
#include "core/text.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace fennick::text {

namespace {

bool is_white_space(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
        case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when invalid.
std::size_t decode_one(std::string_view s, std::size_t i, char32_t& out) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    unsigned char c0 = b(0);
    if (c0 < 0x80) { out = c0; return 1; }
    std::size_t n;
    char32_t min;
    // min is the smallest code point that needs this length. It exposes overlong forms: C0 80
    // decodes to 0, which is below 0x80, and is refused further down.
    if ((c0 & 0xE0) == 0xC0) { n = 2; out = c0 & 0x1F; min = 0x80; }
    else if ((c0 & 0xF0) == 0xE0) { n = 3; out = c0 & 0x0F; min = 0x800; }
    else if ((c0 & 0xF8) == 0xF0) { n = 4; out = c0 & 0x07; min = 0x10000; }
    else return 0;
    // Must come before the loop, which would otherwise read past the end of a sequence cut short.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        out = (out << 6) | (b(k) & 0x3F);
    }
    // Besides overlong forms, this refuses values beyond Unicode's last code point and the
    // surrogate range, which UTF-8 may not encode.
    if (out < min || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF)) return 0;
    return n;
}

// Length of the longest prefix of an invalid sequence at s[i] that could
// start a valid one (the unit replaced by one U+FFFD), at least 1.
std::size_t invalid_run(std::string_view s, std::size_t i) {
    unsigned char c0 = static_cast<unsigned char>(s[i]);
    std::size_t n = (c0 & 0xE0) == 0xC0 ? 2 : (c0 & 0xF0) == 0xE0 ? 3 : (c0 & 0xF8) == 0xF0 ? 4 : 1;
    // These bytes can start no valid sequence, so each is replaced by itself.
    if (n == 1 || c0 == 0xC0 || c0 == 0xC1 || c0 > 0xF4) return 1;
    std::size_t k = 1;
    for (; k < n && i + k < s.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(s[i + k]);
        unsigned char lo = 0x80, hi = 0xBF;
        // After four lead bytes the second byte has a narrower range, which rules out overlong
        // forms (E0, F0), surrogates (ED) and values above 0x10FFFF (F4). ED A0 80 thus breaks at
        // once and becomes three replacements.
        if (k == 1) {
            if (c0 == 0xE0) lo = 0xA0;
            if (c0 == 0xED) hi = 0x9F;
            if (c0 == 0xF0) lo = 0x90;
            if (c0 == 0xF4) hi = 0x8F;
        }
        if (c < lo || c > hi) break;
    }
    // For E2 82 41 this is 2: one replacement covers E2 82, and 41 is then decoded as "A".
    return k;
}

}  // namespace

std::string_view trim(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size()) {
        char32_t c;
        std::size_t n = decode_one(s, start, c);
        if (n == 0 || !is_white_space(c)) break;
        start += n;
    }
    std::size_t end = s.size();
    while (end > start) {
        // Step back to the start of the last sequence.
        std::size_t k = end - 1;
        while (k > start && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80 && end - k < 4) --k;
        char32_t c;
        std::size_t n = decode_one(s, k, c);
        // The sequence must end exactly at end. In 61 20 80 the step back passes the stray 80 and
        // finds the space, but 1 + 1 is not 3, so nothing is trimmed and the invalid byte stays.
        if (n == 0 || k + n != end || !is_white_space(c)) break;
        end = k;
    }
    return s.substr(start, end - start);
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c;
        std::size_t n = decode_one(bytes, i, c);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c;
        std::size_t n = decode_one(bytes, i, c);
        if (n) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out.append("\xEF\xBF\xBD");
            i += invalid_run(bytes, i);
        }
    }
    return out;
}

std::string os_error(int errnum) {
    char buf[256];
    // This is the GNU form of strerror_r, which returns the text; it need not have been written to
    // buf, so msg is what gets used.
    const char* msg = strerror_r(errnum, buf, sizeof buf);
    return std::string(msg) + " (os error " + std::to_string(errnum) + ")";
}

// Call it directly after the failing operation, since a later library call may change errno.
std::string last_os_error() { return os_error(errno); }

bool starts_with_ci(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

std::string to_lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, as unsigned overflow would wrap silently. With v at
        // 1844674407370955161, a next digit 5 still fits and gives 2^64 - 1, while 6 lowers the
        // bound to 1844674407370955160 and is refused.
        if (v > (UINT64_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

}  // namespace fennick::text
