/*
 * Prepares text for the model and looks up voices. Normalising replaces symbols first and
 * collapses blanks afterwards, which removes the extra blanks the replacements bring in. The ids
 * are then made by decoding UTF-8 one scalar value at a time. Normalising and word counting share
 * one splitter, so they agree on what a word is.
 */
#include "vieneu_tts/text.hpp"

#include <utility>

#include "core/text.hpp"

namespace fennick::vieneu_tts {

namespace {

// Only A to Z are folded; other bytes must match exactly. So "gia huy" finds "Gia Huy", but "đức
// anh" does not find "Đức Anh".
bool ascii_ieq(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Applied in this order: "MP4" goes before "4K" so its 4 is not read as 4K.
constexpr std::pair<std::string_view, std::string_view> kReplacements[] = {
    {"%", " phần trăm "}, {"$", " đô la "},     {"₫", " đồng "},        {"VND", " Việt Nam đồng "},
    {"USD", " đô la Mỹ "}, {"AI", " A I "},     {"MP4", " M P bốn "},   {"4K", " bốn K "},
    {"HD", " H D "},       {"&", " và "},       {"+", " cộng "},        {"@", " a còng "},
};

// The search resumes after each hit in the source, so inserted text is not searched again in the
// same pass. The search string must not be empty, or the position would never advance.
void replace_all(std::string& s, std::string_view find, std::string_view with) {
    std::string out;
    out.reserve(s.size());
    std::size_t at = 0;
    while (true) {
        std::size_t hit = s.find(find, at);
        if (hit == std::string::npos) break;
        out.append(s, at, hit - at);
        out.append(with);
        at = hit + find.size();
    }
    out.append(s, at, std::string::npos);
    s = std::move(out);
}

// The views passed to f point into text and are valid only as long as it is. Runs of blanks yield
// no empty words.
template <class F>
void for_each_word(std::string_view text, F f) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !is_space(text[i])) ++i;
        if (i > start) f(text.substr(start, i - start));
    }
}

// Decodes one scalar value at `i` (advancing it); malformed input gives U+FFFD.
std::uint32_t next_scalar(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The high bits of the first byte give the sequence length; 0 marks a byte that cannot start a
    // character.
    int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
    if (len == 1) {
        ++i;
        return b0;
    }
    // Malformed input advances by a single byte, here and below, so a valid character after a
    // broken one is still read: byte C3 followed by "A" gives U+FFFD and then "A".
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the first byte. For "đ" (C4 91) that is 4, and the loop
    // makes 4 * 64 + 17 = 273.
    std::uint32_t c = b0 & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b >> 6) != 2) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Smallest value allowed for each length, indexed by len, which rejects overlong forms such as
    // C0 80.
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return c;
}

}  // namespace

const VieneuVoice* find_vieneu_voice(std::string_view name) {
    for (const auto& v : kVieneuVoices)
        if (ascii_ieq(v.name, name)) return &v;
    return nullptr;
}

std::string normalize_vieneu_text(std::string_view text) {
    std::string s(text::trim(text));
    for (auto [find, with] : kReplacements) replace_all(s, find, with);
    std::string out;
    out.reserve(s.size());
    for_each_word(s, [&](std::string_view w) {
        if (!out.empty()) out += ' ';
        out.append(w);
    });
    return out;
}

std::vector<std::int64_t> vieneu_token_ids(std::string_view text) {
    std::vector<std::int64_t> ids;
    // There are never more scalar values than bytes, so this room plus the two framing zeros is
    // enough.
    ids.reserve(text.size() + 2);
    ids.push_back(0);
    for (std::size_t i = 0; i < text.size();) {
        const std::uint32_t c = next_scalar(text, i);
        // ASCII gives 10 to 137 and the rest 150 to 4149, so the ranges do not overlap. "đ" (273)
        // becomes 423 and U+FFFD becomes 1683. Values 4000 apart above ASCII share an id.
        ids.push_back(c < 128 ? static_cast<std::int64_t>(c) + 10 : static_cast<std::int64_t>(c % 4000) + 150);
    }
    ids.push_back(0);
    return ids;
}

std::size_t word_count(std::string_view text) {
    std::size_t n = 0;
    for_each_word(text, [&](std::string_view) { ++n; });
    return n;
}

}  // namespace fennick::vieneu_tts
