#pragma once
// The VieNeu voice table and the text side of synthesis: the model reads
// characters, so the text is normalised and each character becomes one id.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fennick::vieneu_tts {

struct VieneuVoice {
    const char* name;
    const char* region;  // "Bắc", "Trung", "Nam"
    const char* gender;  // "Nam", "Nữ"
    const char* style;   // "tu_nhien", "tin_tuc", "doc_truyen"
    std::uint64_t speaker_id;
};

// The names are the page's Vietnamese voice list, row for row
// (web/src/i18n/vietnamese-voices.json is checked against this table).
inline constexpr std::array<VieneuVoice, 14> kVieneuVoices = {{
    {"Trung Kiên", "Bắc", "Nam", "tu_nhien", 1},
    {"Quang Huy", "Bắc", "Nam", "tin_tuc", 2},
    {"Đức Anh", "Bắc", "Nam", "doc_truyen", 3},
    {"Thu Hà", "Bắc", "Nữ", "tu_nhien", 4},
    {"Ngọc Lan", "Bắc", "Nữ", "tu_nhien", 5},
    {"Mai Anh", "Bắc", "Nữ", "doc_truyen", 6},
    {"Thanh Hương", "Bắc", "Nữ", "tin_tuc", 7},
    {"Quốc Bảo", "Trung", "Nam", "tu_nhien", 8},
    {"Diệu Linh", "Trung", "Nữ", "tu_nhien", 9},
    {"Minh Tuấn", "Nam", "Nam", "tu_nhien", 10},
    {"Hoàng Phúc", "Nam", "Nam", "doc_truyen", 11},
    {"Gia Huy", "Nam", "Nam", "tin_tuc", 12},
    {"Bảo Ngọc", "Nam", "Nữ", "doc_truyen", 13},
    {"Thảo Vy", "Nam", "Nữ", "tin_tuc", 14},
}};

// The first row whose name equals `name`, ASCII letters compared without
// regard to case (other characters exactly); nullptr when none.
const VieneuVoice* find_vieneu_voice(std::string_view name);

// Trims, spells out symbols and a few acronyms, and joins the words with
// single blanks.
std::string normalize_vieneu_text(std::string_view text);

// One id per Unicode scalar value (c + 10 below 128, else c mod 4000 + 150),
// framed by 0 at both ends. Malformed UTF-8 reads as U+FFFD.
std::vector<std::int64_t> vieneu_token_ids(std::string_view text);

// The whitespace-separated words of `text`.
std::size_t word_count(std::string_view text);

}  // namespace fennick::vieneu_tts
