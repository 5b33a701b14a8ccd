/*
 * Turns the recognizer's raw segments into captions with clean text and timed words. For each
 * segment the text is cleaned first, and an empty result drops the segment. Words are then built
 * from the tokens with the recognizer's own start, the bounds are tightened from the audio's
 * energy, and words are spread evenly if the tokens gave none. Last, bounds and words are fitted
 * to each other, which is why this order matters. Times enter in 10 ms units and are seconds from
 * there on; no state is kept between calls.
 */
#include "whisper_local/postprocess.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/text.hpp"

namespace fennick::whisper_local {

namespace {

// Matched byte for byte, so each spelling and case that should go needs its own entry.
constexpr const char* kSegmentTags[] = {
    "[Music]", "[music]", "(Music)", "(music)", "[Musique]", "[BGM]", "[Applause]",
    "[applause]", "[Laughter]", "[laughter]", "[Sigh]", "[Groan]", "♪",
};
constexpr const char* kWordTags[] = {"[Music]", "[music]", "(Music)", "(music)", "♪"};

// The tag must not be empty: an empty one would be found at the same place forever. After a cut
// the search goes on from the cut, which also catches tags that follow each other directly.
void remove_all(std::string& s, std::string_view tag) {
    for (std::size_t pos = s.find(tag); pos != std::string::npos; pos = s.find(tag, pos)) s.erase(pos, tag.size());
}

bool is_blank_start(std::string_view s) {
    // The recognizer's word tokens start with an ASCII blank; other leading
    // white space counts as well.
    if (s.empty()) return false;
    unsigned char c = static_cast<unsigned char>(s[0]);
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Length of the valid UTF-8 sequence at the start of `s`, 0 when invalid.
std::size_t utf8_seq(std::string_view s) {
    // The caller must pass at least one byte. Lead bytes C0 and C1 are refused because they could
    // only start overlong forms. For C3 A9 the lead leaves 3, and 3 * 64 + 0x29 gives code point
    // E9 with length 2.
    unsigned char c = static_cast<unsigned char>(s[0]);
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
    else return 0;
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        unsigned char d = static_cast<unsigned char>(s[i]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Refuses overlong forms, surrogates and values above 10FFFF. E0 80 80 decodes to 0, below
    // 0x800, and is invalid; ED A0 80 gives D800, a surrogate.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// The word being collected: times in seconds, and the sum and count of its tokens' probabilities,
// from which flush takes the mean as the score.
struct CurrentWord {
    std::string text;
    double raw_start = 0, end = 0;
    double sum = 0;
    int count = 0;
};

void flush(const CurrentWord& w, double segment_start, std::vector<WordTimestamp>& out) {
    // Bytes are checked only here, once the word is whole: a letter split
    // over two tokens is valid again.
    std::string t = valid_utf8_only(w.text);
    for (const char* tag : kWordTags) remove_all(t, tag);
    std::string word(text::trim(t));
    if (word.empty()) return;
    // The start is held inside the segment, while the minimum length of 0.08 s counts from the
    // unclamped start. A word at 1.00 to 1.00 ends at 1.08.
    out.push_back({std::move(word), std::max(w.raw_start, segment_start), std::max(w.end, w.raw_start + 0.08),
                   w.count > 0 ? w.sum / w.count : 1.0});
}

// True when at least four of the six windows from `i` are loud enough, so a single click does not
// count as voice. The caller must ensure that i + 6 does not pass the end.
bool reaches(const std::vector<float>& rms, std::size_t i, float threshold) {
    int n = 0;
    for (std::size_t k = i; k < i + 6; ++k)
        if (rms[k] >= threshold) ++n;
    return n >= 4;
}

}  // namespace

std::string valid_utf8_only(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        std::size_t n = utf8_seq(bytes);
        if (n == 0) {
            // One byte is dropped at a time, so a valid letter right after a broken byte is still
            // kept.
            bytes.remove_prefix(1);
            continue;
        }
        out.append(bytes.substr(0, n));
        bytes.remove_prefix(n);
    }
    return out;
}

std::optional<std::string> clean_segment_text(std::string_view raw) {
    std::string t(text::trim(valid_utf8_only(raw)));
    if (t.empty()) return std::nullopt;
    for (const char* tag : kSegmentTags) remove_all(t, tag);
    // Trimmed again because a removed tag leaves its blank behind: "[Music] hello" becomes "
    // hello" and then "hello".
    std::string out(text::trim(t));
    if (out.empty()) return std::nullopt;
    return out;
}

// A leading blank opens a new word and other tokens extend the current one: " he", "llo", " you"
// give "hello" and "you". The word starts with its first token and ends with its last.
std::vector<WordTimestamp> build_token_words(std::span<const RawToken> tokens, double segment_start) {
    std::vector<WordTimestamp> out;
    CurrentWord cur;
    for (const auto& tok : tokens) {
        const std::string& t = tok.text;
        // Marker tokens are skipped without closing the current word, and their times and
        // probability do not count. A tag that starts with a blank passes here and is removed in
        // flush.
        if (!t.empty() && (t[0] == '[' || t[0] == '<')) continue;
        double s = static_cast<double>(tok.t0) / 100.0;
        if (is_blank_start(t)) {
            if (!cur.text.empty()) flush(cur, segment_start, out);
            cur = CurrentWord{};
            cur.raw_start = s;
        } else if (cur.text.empty()) {
            // Reached for a first token without a blank, and also after tokens with empty text, so
            // the start moves to the token that brings the first bytes.
            cur.raw_start = s;
        }
        cur.text += t;
        cur.end = static_cast<double>(tok.t1) / 100.0;
        cur.sum += tok.probability;
        cur.count += 1;
    }
    if (!text::trim(cur.text).empty()) flush(cur, segment_start, out);
    return out;
}

std::pair<double, double> refine_segment_bounds(std::span<const float> samples, double start, double end) {
    if (!(end > start)) return {start, end};
    const std::size_t n = samples.size();
    const std::size_t s0 = start > 0 ? static_cast<std::size_t>(start * kSampleRate) : 0;
    const std::size_t s1 = std::min(end > 0 ? static_cast<std::size_t>(end * kSampleRate) : std::size_t{0}, n);
    if (!(s1 > s0) || s1 - s0 < 320) return {start, end};

    std::vector<float> rms;
    // Windows are 20 ms long (320 samples) and start every 10 ms, so one second gives 99 of them.
    // Samples left over at the end are not measured.
    for (std::size_t o = 0; o + 320 <= s1 - s0; o += 160) {
        float sum = 0.0f;
        for (std::size_t k = 0; k < 320; ++k) {
            float v = samples[s0 + o + k];
            sum += v * v;
        }
        rms.push_back(std::sqrt(sum / 320.0f));
    }
    if (rms.empty()) return {start, end};
    std::vector<float> sorted = rms;
    std::sort(sorted.begin(), sorted.end());
    const float peak = sorted.back();
    if (peak < 0.005f) return {start, end};
    const std::size_t count = rms.size();
    const float p15 = sorted[std::min(static_cast<std::size_t>(static_cast<double>(count) * 0.15), count - 1)];
    // The highest of three limits wins: a quarter of the peak, 2.5 times the quiet level, and a
    // fixed floor. Peak 0.2 and quiet level 0.01 give 0.05, 0.025 and 0.012, so 0.05. If no window
    // reaches the limit, neither end moves inward.
    const float threshold = std::max({peak * 0.25f, p15 * 2.5f, 0.012f});

    std::optional<std::size_t> onset, offset;
    // Below six windows one loud window is enough. The branch also keeps count - 6 in the other
    // one from wrapping around.
    if (count < 6) {
        for (std::size_t i = 0; i < count && !onset; ++i)
            if (rms[i] >= threshold) onset = i;
        for (std::size_t i = count; i-- > 0 && !offset;)
            if (rms[i] >= threshold) offset = i;
    } else {
        for (std::size_t i = 0; i + 6 <= count && !onset; ++i)
            if (reaches(rms, i, threshold)) onset = i;
        // The decrement in the condition makes count - 6 the first index tried. With 10 windows
        // that is 4, covering 4 to 9, and a hit gives offset 9, the last window of the run.
        for (std::size_t i = count - 6 + 1; i-- > 0 && !offset;)
            if (reaches(rms, i, threshold)) offset = i + 5;
    }

    double new_start = start, new_end = end;
    if (onset) {
        // Keeps 0.1 s before the voice and ignores moves of 0.25 s or less. Onset 50 gives 0.5 -
        // 0.1 = 0.4 s and moves the start; onset 30 gives 0.2 s and does not.
        double c = std::max(start + static_cast<double>(*onset) * 160.0 / kSampleRate - 0.1, start);
        if (c > start + 0.25) new_start = c;
    }
    if (offset) {
        // The end of the last loud window plus 0.15 s. For a segment from 0 to 5 s, offset 199
        // gives 2.01 + 0.15 = 2.16 s.
        double c = std::min(start + (static_cast<double>(*offset) * 160.0 + 320.0) / kSampleRate + 0.15, end);
        if (c < end - 0.25) new_end = c;
    }
    // This may pass the original end: a segment from 1.0 to 1.1 s comes out as 1.0 to 1.35 s.
    new_end = std::max(new_end, new_start + 0.35);
    return {new_start, new_end};
}

std::vector<WordTimestamp> spread_words(const std::string& text, double start, double end) {
    // Split at white space (the text is valid UTF-8; a code point is white
    // space when trimming leaves nothing of it).
    std::vector<std::string> pieces;
    std::string piece;
    for (std::size_t i = 0; i < text.size();) {
        // At least one byte is taken, since a length of 0 for invalid input would stop the loop
        // from advancing.
        std::size_t n = std::max<std::size_t>(utf8_seq(std::string_view(text).substr(i)), 1);
        std::string_view cp = std::string_view(text).substr(i, n);
        if (text::trim(cp).empty()) {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece.append(cp);
        }
        i += n;
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    std::vector<WordTimestamp> out;
    // Three words from 0 to 3 s get 1 s each. At least 0.2 s is shared out, and the divisor is
    // kept at 1 or more for text without words.
    const double share = std::max(end - start, 0.2) / static_cast<double>(std::max<std::size_t>(pieces.size(), 1));
    for (std::size_t k = 0; k < pieces.size(); ++k)
        out.push_back({pieces[k], start + share * static_cast<double>(k), start + share * static_cast<double>(k + 1), 0.95});
    return out;
}

std::optional<CaptionSegment> finish_segment(const RawSegment& seg, std::span<const float> samples,
                                             std::uint32_t kept_so_far) {
    auto text = clean_segment_text(seg.text);
    if (!text) return std::nullopt;
    double start = static_cast<double>(seg.t0) / 100.0;
    double end = static_cast<double>(seg.t1) / 100.0;
    auto words = build_token_words(seg.tokens, start);
    std::tie(start, end) = refine_segment_bounds(samples, start, end);
    if (words.empty()) words = spread_words(*text, start, end);
    if (!words.empty()) {
        // Word times take precedence over the energy: a first word at 2.00 s sets the start to
        // 1.95 s, whatever the refinement found. A first word at 0.2 s or earlier leaves the
        // refined start in place.
        if (words.front().start > 0.2) start = std::max(words.front().start - 0.05, 0.0);
        for (auto& w : words) {
            // Runs after the start is final, so no word begins before its segment, and each lasts
            // at least 0.05 s.
            w.start = std::max(w.start, start);
            w.end = std::max(w.end, w.start + 0.05);
        }
        end = std::max(end, words.back().end);
    }
    return CaptionSegment{kept_so_far + 1, start, std::max(end, start + 0.3), std::move(*text), std::move(words)};
}

std::vector<CaptionSegment> finish_segments(std::span<const RawSegment> segs, std::span<const float> samples) {
    std::vector<CaptionSegment> out;
    // The count of kept captions is read before the push, so ids run 1, 2, 3 without gaps when
    // segments are skipped.
    for (const auto& s : segs)
        if (auto c = finish_segment(s, samples, static_cast<std::uint32_t>(out.size()))) out.push_back(std::move(*c));
    return out;
}

}  // namespace fennick::whisper_local
