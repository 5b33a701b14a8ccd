/*
 * Turns bytes into base64 text and back for two alphabets, one padded and one URL-safe without
 * padding. The public functions only pick an alphabet and a padding rule, and encode_with and
 * decode_with do the work for both. Decoding looks each character up in a table that table_for
 * derives from the same alphabet string the encoder uses, so the two directions agree. Malformed
 * text comes back as an error and never as partial bytes.
 */
#include "core/base64.hpp"

#include <array>

namespace fennick::base64 {

namespace {

constexpr char kStd[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Three bytes form a 24-bit number that is cut into four 6-bit indexes. A short last group is
// filled with zero bits: the single byte 0x4D gives n = 0x4D0000, indexes 19 and 16, so "TQ", then
// "==" when padding is wanted.
std::string encode_with(std::span<const std::uint8_t> in, const char* alphabet, bool pad) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        std::uint32_t n = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out.push_back(alphabet[(n >> 18) & 63]);
        out.push_back(alphabet[(n >> 12) & 63]);
        out.push_back(alphabet[(n >> 6) & 63]);
        out.push_back(alphabet[n & 63]);
    }
    std::size_t rest = in.size() - i;
    if (rest == 1) {
        std::uint32_t n = in[i] << 16;
        out.push_back(alphabet[(n >> 18) & 63]);
        out.push_back(alphabet[(n >> 12) & 63]);
        if (pad) out.append("==");
    } else if (rest == 2) {
        std::uint32_t n = (in[i] << 16) | (in[i + 1] << 8);
        out.push_back(alphabet[(n >> 18) & 63]);
        out.push_back(alphabet[(n >> 12) & 63]);
        out.push_back(alphabet[(n >> 6) & 63]);
        if (pad) out.push_back('=');
    }
    return out;
}

std::array<int, 256> table_for(const char* alphabet) {
    std::array<int, 256> t{};
    // Zero is the value of 'A', so a character outside the alphabet needs -1.
    t.fill(-1);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = i;
    return t;
}

std::string invalid_symbol(unsigned char c, std::size_t at) {
    return "Invalid symbol " + std::to_string(c) + ", offset " + std::to_string(at) + ".";
}

Result<std::vector<std::uint8_t>> decode_with(std::string_view in, const std::array<int, 256>& t,
                                              bool padded) {
    std::size_t data_len = in.size();
    if (padded) {
        if (in.size() % 4 != 0) {
            // Report a bad symbol before a bad length, as a reader would expect.
            for (std::size_t i = 0; i < in.size(); ++i) {
                unsigned char c = in[i];
                if (t[c] < 0 && c != '=') return Err(invalid_symbol(c, i));
            }
            return Err("Invalid input length: " + std::to_string(in.size()));
        }
        std::size_t pads = 0;
        // At most two '=' are taken off. A third stays in the data and fails in the loop: "A==="
        // leaves "A=", which is answered with "Invalid padding".
        while (pads < 2 && data_len > 0 && in[data_len - 1] == '=') {
            --data_len;
            ++pads;
        }
    } else if (in.size() % 4 == 1) {
        return Err("Invalid input length: " + std::to_string(in.size()));
    }
    std::vector<std::uint8_t> out;
    out.reserve(data_len / 4 * 3 + 3);
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < data_len; ++i) {
        unsigned char c = in[i];
        int v = t[c];
        if (v < 0) {
            if (c == '=') return Err("Invalid padding");
            return Err(invalid_symbol(c, i));
        }
        // `bits` counts the low bits of `acc` not yet written out and is below 8 after each step
        // (6, 4, 2, 0). Older bits may run off the top of `acc` because they are already in `out`.
        // For "TQ==" the two symbols give 1232 with 12 bits, and 1232 >> 4 is 0x4D.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    std::size_t tail = data_len % 4;
    if (tail == 1) return Err("Invalid input length: " + std::to_string(in.size()));
    if (padded && in.size() != data_len && tail == 0) return Err("Invalid padding");
    // Leftover bits must be zero (canonical encoding).
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
        unsigned char c = in[data_len - 1];
        return Err("Invalid last symbol " + std::to_string(c) + ", offset " +
                   std::to_string(data_len - 1) + ".");
    }
    return out;
}

}  // namespace

std::string encode(std::span<const std::uint8_t> bytes) { return encode_with(bytes, kStd, true); }
std::string encode(std::string_view bytes) {
    return encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}
std::string encode_url_nopad(std::span<const std::uint8_t> bytes) {
    return encode_with(bytes, kUrl, false);
}

Result<std::vector<std::uint8_t>> decode(std::string_view text) {
    // Built on the first call and then only read, so concurrent callers can share it.
    static const auto t = table_for(kStd);
    return decode_with(text, t, true);
}

Result<std::vector<std::uint8_t>> decode_url_nopad(std::string_view text) {
    static const auto t = table_for(kUrl);
    return decode_with(text, t, false);
}

std::string_view strip_data_url_prefix(std::string_view text) {
    constexpr std::string_view marker = ";base64,";
    // The result is a view into the caller's text, which must outlive it.
    auto at = text.find(marker);
    return at == std::string_view::npos ? text : text.substr(at + marker.size());
}

}  // namespace fennick::base64
