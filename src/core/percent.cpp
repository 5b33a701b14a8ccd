/*
 * Encodes and decodes URL text byte by byte. The encoders share encode_keep, whose two flags
 * choose whether "/" stays and whether a space becomes "+"; decode leaves "+" alone, so it does
 * not fully reverse form_encode.
 */
#include "core/percent.hpp"

namespace fennick::percent {

namespace {
constexpr char kHex[] = "0123456789ABCDEF";

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string encode_keep(std::string_view s, bool keep_slash, bool form) {
    std::string out;
    out.reserve(s.size() * 3 / 2);
    for (unsigned char c : s) {
        if (unreserved(c) || (keep_slash && c == '/')) {
            out.push_back(static_cast<char>(c));
        } else if (form && c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            // The high four bits come first: "/" is 0x2F, so it gives "%2F".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string encode(std::string_view s) { return encode_keep(s, false, false); }
std::string encode_path(std::string_view s) { return encode_keep(s, true, false); }

std::string decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both digits must lie inside the text, so a trailing "%4" is copied through unchanged.
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // "%41" gives 4 * 16 + 1 = 65, the letter "A"; the jump of two then skips its
                // digits.
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (const auto& [k, v] : pairs) {
        // A pair adds at least "=", so even after an empty key and value the next one gets its
        // separator.
        if (!out.empty()) out.push_back('&');
        out += encode_keep(k, false, true);
        out.push_back('=');
        out += encode_keep(v, false, true);
    }
    return out;
}

}  // namespace fennick::percent
