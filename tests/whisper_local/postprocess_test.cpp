/*
 * Checks the steps that turn raw speech-to-text segments into timed, cleaned text with words. The
 * input is built by hand: tokens with times in hundredths of a second, and 16 kHz audio made of
 * silence and a tone. The first tests take cleaning, word building, bound refinement and even
 * spreading one by one. The last two run finished segments through the whole path, over silent
 * audio, so the expected bounds follow from the token and segment times.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "whisper_local/postprocess.hpp"

using namespace fennick::whisper_local;

namespace {

// `seconds` of silence with a 440 Hz tone (amplitude 0.5) from `from` to `to`.
std::vector<float> voice(double seconds, double from, double to) {
    // Equal `from` and `to` leave pure silence, and a `to` past the end is cut off at the buffer
    // size.
    std::vector<float> s(static_cast<std::size_t>(seconds * 16000), 0.0f);
    for (std::size_t i = static_cast<std::size_t>(from * 16000); i < static_cast<std::size_t>(to * 16000) && i < s.size(); ++i)
        s[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * static_cast<double>(i) / 16000));
    return s;
}

// Times are hundredths of a second, so 125 means 1.25 s. The probability comes last here but
// second in RawToken.
RawToken tok(const char* text, std::int64_t t0, std::int64_t t1, float p = 0.5f) { return {text, p, t0, t1}; }

}  // namespace

// Matching is case-sensitive, and blanks are trimmed at the ends only: taking a tag out of the
// middle leaves both of its blanks. Text with nothing left gives nullopt, not an empty string.
TEST(CleanSegmentText, RemovesTheListedTagsOnly) {
    struct Case {
        const char* raw;
        std::optional<std::string> want;
    } cases[] = {
        {"  Hello [Applause] world  ", "Hello  world"},
        {"[Music] ♪", std::nullopt},
        {"(music)[BGM][Laughter]", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"[MUSIC] hi", "[MUSIC] hi"},  // other spellings stay
        {"[Sigh] Xin chào ♪", "Xin chào"},
        {"ok \xFF\xFE", "ok"},  // broken bytes are left out, the text is kept
    };
    for (const auto& c : cases) EXPECT_EQ(clean_segment_text(c.raw), c.want) << c.raw;
}

TEST(TokenWords, JoinsTokensIntoWords) {
    std::vector<RawToken> toks = {tok("[_BEG_]", 0, 0), tok(" Hel", 10, 20, 0.9f), tok("lo", 20, 30, 0.7f),
                                  tok("<|en|>", 30, 30), tok(" world", 30, 50, 0.8f)};
    // The segment start of 0.05 lies before both words, so it clamps nothing. The score is the
    // mean over a word's tokens: (0.9 + 0.7) / 2 = 0.8.
    auto w = build_token_words(toks, 0.05);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].word, "Hello");
    EXPECT_DOUBLE_EQ(w[0].start, 0.1);
    EXPECT_DOUBLE_EQ(w[0].end, 0.3);
    EXPECT_NEAR(w[0].score, 0.8, 1e-6);
    EXPECT_EQ(w[1].word, "world");
    EXPECT_DOUBLE_EQ(w[1].start, 0.3);
    EXPECT_DOUBLE_EQ(w[1].end, 0.5);
}

// Bytes have to be joined before broken ones are dropped, or the letter split over two tokens
// would be lost. In the clamping case the end is 2.00 + 0.08 = 2.08, which lies before the clamped
// start of 2.5, so callers can't rely on end > start at this stage.
TEST(TokenWords, Rules) {
    struct Case {
        const char* name;
        std::vector<RawToken> toks;
        double seg_start;
        std::vector<std::tuple<std::string, double, double>> want;
    } cases[] = {
        {"a letter split over two tokens stays whole",
         {tok(" Vi", 100, 110), tok("\xE1\xBB", 110, 120), tok("\x87t", 120, 130)}, 1.0, {{"Việt", 1.0, 1.3}}},
        {"music tag built from three tokens is dropped",
         {tok(" [", 0, 10), tok("Music", 10, 20), tok("]", 20, 30), tok(" yes", 30, 40)}, 0.0, {{"yes", 0.3, 0.4}}},
        {"a token starting with [ never joins a word", {tok(" a", 0, 10), tok("[Music]", 10, 20)}, 0.0, {{"a", 0.0, 0.1}}},
        {"start clamped to the segment, minimum length from the raw start", {tok(" x", 200, 200)}, 2.5, {{"x", 2.5, 2.08}}},
        {"no leading blank starts a word only when none is open",
         {tok("Hi", 50, 60), tok("!", 60, 70), tok(" there", 70, 90)}, 0.0, {{"Hi!", 0.5, 0.7}, {"there", 0.7, 0.9}}},
        {"broken bytes left at the end are dropped", {tok(" ab\xFF", 0, 10)}, 0.0, {{"ab", 0.0, 0.1}}},
        {"only blanks", {tok(" ", 0, 10), tok(" ", 10, 20)}, 0.0, {}},
    };
    for (const auto& c : cases) {
        auto w = build_token_words(c.toks, c.seg_start);
        // Must be an ASSERT: the loop below indexes `want` by the size of `w`.
        ASSERT_EQ(w.size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < w.size(); ++i) {
            EXPECT_EQ(w[i].word, std::get<0>(c.want[i])) << c.name;
            EXPECT_NEAR(w[i].start, std::get<1>(c.want[i]), 1e-9) << c.name;
            EXPECT_NEAR(w[i].end, std::get<2>(c.want[i]), 1e-9) << c.name;
        }
    }
}

// Windows are 320 samples long and 160 apart. For voice from 2.00 s in bounds from 1.00 s, windows
// 99 to 102 are loud, so the first run of six with four loud ones begins at window 97, or 1.97 s;
// less 0.1 s that gives 1.87. The last such run ends with window 201, which closes at 3.03 s; plus
// 0.15 s that gives 3.18.
TEST(RefineBounds, OnsetAndOffsetWindows) {
    struct Case {
        const char* name;
        std::vector<float> pcm;
        double start, end, want_start, want_end;
    } cases[] = {
        // voice from 11.03 s: the first run of 4 of 6 loud windows is window 100
        {"onset window 100", voice(14, 11.03, 13.5), 10.0, 14.0, 10.9, 10.0 + (351 * 160 + 320) / 16000.0 + 0.15},
        {"voice 2.00-3.00 in 1.00-4.00", voice(4, 2.0, 3.0), 1.0, 4.0, 1.87, 3.18},
        {"a move of 0.25 s or less is not made", voice(4, 1.2, 3.9), 1.0, 4.0, 1.0, 4.0},
        {"silence keeps the bounds without the minimum", voice(3, 0, 0), 1.0, 1.1, 1.0, 1.1},
        {"under 320 samples keeps the bounds", voice(3, 0, 3), 1.0, 1.019, 1.0, 1.019},
        {"end not after start", voice(3, 0, 3), 2.0, 2.0, 2.0, 2.0},
        {"minimum length 0.35 after a correction", voice(4, 2.0, 2.03), 1.0, 4.0, 1.87, 1.87 + 0.35},
        {"fewer than 6 windows, then the minimum length", voice(2, 1.0, 1.06), 1.0, 1.064, 1.0, 1.35},
        {"bounds past the audio", voice(2, 0.5, 1.5), 0.2, 9.0, 0.2, 1.68},
        {"even loudness everywhere: nothing to correct", voice(2, 0, 2), 1.0, 9.0, 1.0, 9.0},
    };
    for (const auto& c : cases) {
        auto [s, e] = refine_segment_bounds(c.pcm, c.start, c.end);
        EXPECT_NEAR(s, c.want_start, 1e-6) << c.name;
        EXPECT_NEAR(e, c.want_end, 1e-6) << c.name;
    }
}

TEST(SpreadWords, EvenShares) {
    // Runs of blanks and tabs count as one separator, so 2.0 s are split into four shares of 0.5
    // s.
    auto w = spread_words("một hai  ba\tbốn", 1.0, 3.0);
    ASSERT_EQ(w.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(w[k].start, 1.0 + 0.5 * k);
        EXPECT_DOUBLE_EQ(w[k].end, 1.0 + 0.5 * (k + 1));
        EXPECT_DOUBLE_EQ(w[k].score, 0.95);
    }
    EXPECT_EQ(w[3].word, "bốn");
    auto tiny = spread_words("a b", 5.0, 5.05);  // at least 0.2 s are shared
    // Each word gets 0.1 s, so the last one ends after the 5.05 s passed in.
    EXPECT_DOUBLE_EQ(tiny[1].end, 5.2);
}

TEST(FinishSegments, IdsBoundsAndWords) {
    std::vector<float> silent(16000 * 10, 0.0f);
    std::vector<RawSegment> segs = {
        {" [Music] ♪", 0, 100, {}},
        {" Hello world", 100, 300, {tok(" Hello", 125, 150), tok(" world", 150, 152)}},
        {" one two three four", 300, 500, {tok("[_TT_150]", 300, 300)}},
        {" early", 0, 10, {tok(" early", 15, 16)}},
        {"", 0, 0, {}},
    };
    // The tag-only and the empty segment are dropped, and ids count the kept ones from 1 without
    // gaps.
    auto out = finish_segments(segs, silent);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].id, 1u);
    EXPECT_EQ(out[1].id, 2u);
    EXPECT_EQ(out[2].id, 3u);
    // first word at 1.25 s (after 0.2 s): the segment starts 0.05 s before it
    EXPECT_DOUBLE_EQ(out[0].start, 1.2);
    // The end stays at the segment's own 3.0 s although the last word ends at 1.58 s.
    EXPECT_DOUBLE_EQ(out[0].end, 3.0);
    EXPECT_EQ(out[0].text, "Hello world");
    EXPECT_DOUBLE_EQ(out[0].words[1].end, 1.58);  // 0.08 s minimum length
    // no token words: four words over 2.0 s
    ASSERT_EQ(out[1].words.size(), 4u);
    EXPECT_DOUBLE_EQ(out[1].words[0].end, 3.5);
    EXPECT_DOUBLE_EQ(out[1].words[3].score, 0.95);
    // a first word at 0.15 s keeps the start; the 0.3 s minimum holds
    EXPECT_DOUBLE_EQ(out[2].start, 0.0);
    // The raw segment is only 0.1 s long.
    EXPECT_DOUBLE_EQ(out[2].end, 0.3);
    for (const auto& s : out) {
        EXPECT_GE(s.end, s.start + 0.3 - 1e-12);
        for (const auto& w : s.words) EXPECT_GE(w.end, w.start + 0.05 - 1e-12);
    }
}

TEST(FinishSegments, FirstWordAfterPointTwoSeconds) {
    std::vector<float> silent(16000 * 2, 0.0f);
    RawSegment seg{" go", 0, 100, {tok(" go", 25, 40)}};
    auto out = finish_segment(seg, silent, 0);
    ASSERT_TRUE(out);
    // 0.25 s is past the 0.2 s limit, so the start moves to 0.25 - 0.05 = 0.2.
    EXPECT_NEAR(out->start, 0.2, 1e-12);
}
