#pragma once
// What happens to the recognizer's output before it is answered: tag
// cleaning, words from tokens, segment bounds from the audio's energy, even
// spreading of words, and the per-segment finishing rules. Pure functions
// over plain records, so each rule can be checked with a table.
#include <cstdint>
#include <optional>
#include <string>
#include <span>
#include <utility>
#include <vector>

namespace fennick::whisper_local {

inline constexpr double kSampleRate = 16000.0;

// One recognizer token as read from the decoding state. `text` holds the
// token's raw bytes: a multi-byte letter may be split over two tokens.
struct RawToken {
    std::string text;
    float probability = 0.0f;
    std::int64_t t0 = 0;  // 10 ms units
    std::int64_t t1 = 0;
};

struct RawSegment {
    std::string text;  // raw bytes; empty when the recognizer gave none
    std::int64_t t0 = 0;  // 10 ms units
    std::int64_t t1 = 0;
    std::vector<RawToken> tokens;
};

struct WordTimestamp {
    std::string word;
    double start = 0, end = 0;
    double score = 0;
};

struct CaptionSegment {
    std::uint32_t id = 0;
    double start = 0, end = 0;
    std::string text;
    std::vector<WordTimestamp> words;
};

// The text with invalid UTF-8 sequences left out.
std::string valid_utf8_only(std::string_view bytes);

// Segment text with the non-speech tags removed and trimmed; nullopt when
// nothing is left (the segment is skipped).
std::optional<std::string> clean_segment_text(std::string_view raw);

// Words of one segment from its tokens; `segment_start` in seconds.
std::vector<WordTimestamp> build_token_words(std::span<const RawToken> tokens, double segment_start);

// Segment bounds moved to where the voice really starts and stops.
std::pair<double, double> refine_segment_bounds(std::span<const float> samples, double start, double end);

// The cleaned text's words spread evenly over the segment.
std::vector<WordTimestamp> spread_words(const std::string& text, double start, double end);

// All rules for one recognizer segment; nullopt when it is skipped.
// `kept_so_far` numbers the result.
std::optional<CaptionSegment> finish_segment(const RawSegment& seg, std::span<const float> samples,
                                             std::uint32_t kept_so_far);

// Every segment in order, skipped ones taking no id.
std::vector<CaptionSegment> finish_segments(std::span<const RawSegment> segs, std::span<const float> samples);

}  // namespace fennick::whisper_local
