/*
 * Runs the recognizer over PCM samples and turns its segments into the answer. Language and model
 * file are checked before the slot's lock is taken, then the context is loaded if the slot is
 * empty, and a fresh decoding state serves this one run. The results are copied out of that state
 * as raw records, because it is freed on return. The finishing rules work on those copies after
 * the lock is released. Failures come back as answer texts.
 */
#include "whisper_local/transcribe.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <whisper.h>

#include "core/text.hpp"
#include "whisper_local/models.hpp"

namespace fennick::whisper_local {

namespace {

// Translates the return code of the full run; codes without a text of their own keep their number
// in the message.
std::string inference_cause(int code) {
    switch (code) {
        case -1: return "Failed to calculate the spectrogram for some reason.";
        case 7: return "Failed to run the encoder.";
        case 8: return "Failed to run the decoder.";
        default:
            return "Generic whisper error. Varies depending on the function. Error code: " + std::to_string(code);
    }
}

// Lets unique_ptr free the state on each way out of recognize, including errors and exceptions.
struct StateFree {
    void operator()(whisper_state* s) const { whisper_free_state(s); }
};

// A null pointer from the library becomes an empty text, since building a string from null is
// undefined.
std::string text_or_empty(const char* t) { return t ? std::string(t) : std::string(); }

}  // namespace

OrderedJson to_json(const WhisperTranscribeResult& r) {
    OrderedJson j;
    j["language"] = r.language;
    j["duration"] = r.duration;
    // Created as an array up front, so a result without segments is written as [] and not as null.
    // The word lists do the same.
    OrderedJson segs = OrderedJson::array();
    for (const auto& s : r.segments) {
        OrderedJson o;
        o["id"] = s.id;
        o["start"] = s.start;
        o["end"] = s.end;
        o["text"] = s.text;
        OrderedJson words = OrderedJson::array();
        for (const auto& w : s.words) {
            OrderedJson wj;
            wj["word"] = w.word;
            wj["start"] = w.start;
            wj["end"] = w.end;
            wj["score"] = w.score;
            words.push_back(std::move(wj));
        }
        o["words"] = std::move(words);
        segs.push_back(std::move(o));
    }
    j["segments"] = std::move(segs);
    return j;
}

Result<std::vector<RawSegment>> recognize(std::span<const float> pcm, const std::optional<std::string>& language,
                                          const std::string& model_type) {
    if (pcm.empty()) return Err("PCM audio sample buffer is empty");
    // Absent, "" and "auto" ask for detection; anything else must be a code
    // the recognizer knows, or it would decode on a broken prompt.
    const bool detect = !language || language->empty() || *language == "auto";
    // The library gets a C string, which would end at the null byte: "en" followed by a null and
    // more bytes would pass as "en".
    if (language && language->find('\0') != std::string::npos) return Err("Language contains null byte");
    silence_library_logs();
    if (!detect && whisper_lang_id(language->c_str()) < 0) return Err("Unknown language code: " + *language);

    const ModelKey k = command_key(model_type);
    const fs::path path = model_path(k);
    std::error_code ec;
    // Asked even when the context is already loaded, so a model whose file is gone is refused.
    // This path loads nothing and does not wait for the lock.
    if (!fs::exists(path, ec))
        return Err("Model " + key_upper(k) + " chưa được tải về máy. Vui lòng bấm Tải Model trước.");

    ModelSlot& s = slot(k);
    // Held until the function returns, so runs on the same model queue up, while different models
    // can run side by side. Deletion and the swap after a download wait here too.
    std::lock_guard g(s.lock);
    // The first run pays for loading and later ones reuse the context. If loading fails the slot
    // stays null, and the next run tries again.
    if (!s.context) {
        auto ctx = load_context(path);
        if (!ctx) return ctx.take_error();
        s.context = *ctx;
    }
    whisper_context* ctx = s.context;
    // Declared after the lock guard and therefore destroyed before it: the state is freed while
    // the context is still protected.
    std::unique_ptr<whisper_state, StateFree> state(whisper_init_state(ctx));
    if (!state) return Err("Failed to create Whisper state: Failed to create a new whisper context.");

    whisper_full_params p = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    p.greedy.best_of = 1;
    p.print_special = false;
    p.print_progress = false;
    p.print_realtime = false;
    p.print_timestamps = false;
    // The token times t0 and t1 read below depend on this; build_token_words takes its word times
    // from them.
    p.token_timestamps = true;
    p.split_on_word = true;
    p.initial_prompt = kInitialPrompt;
    // Null asks the library to detect the language. Otherwise the pointer refers to the caller's
    // string, which outlives the run.
    p.language = detect ? nullptr : language->c_str();
    p.suppress_blank = true;
    p.suppress_nst = true;

    int rc = 0;
    try {
        rc = whisper_full_with_state(ctx, state.get(), p, pcm.data(), static_cast<int>(pcm.size()));
    } catch (const std::exception& e) {
        return Err(std::string("Whisper inference error: ") + e.what());
    }
    if (rc != 0) return Err("Whisper inference error: " + inference_cause(rc));

    std::vector<RawSegment> out;
    // Held at 0 or more because a negative count would become a huge size in the reserve below.
    const int n = std::max(whisper_full_n_segments_from_state(state.get()), 0);
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        RawSegment seg;
        seg.text = text_or_empty(whisper_full_get_segment_text_from_state(state.get(), i));
        seg.t0 = whisper_full_get_segment_t0_from_state(state.get(), i);
        seg.t1 = whisper_full_get_segment_t1_from_state(state.get(), i);
        const int nt = std::max(whisper_full_n_tokens_from_state(state.get(), i), 0);
        for (int t = 0; t < nt; ++t) {
            whisper_token_data d = whisper_full_get_token_data_from_state(state.get(), i, t);
            // Token texts are copied as raw bytes and not checked here, since a letter may be
            // split over two tokens.
            seg.tokens.push_back({text_or_empty(whisper_full_get_token_text_from_state(ctx, state.get(), i, t)), d.p,
                                  d.t0, d.t1});
        }
        out.push_back(std::move(seg));
    }
    return out;
}

Result<WhisperTranscribeResult> transcribe(std::span<const float> pcm, const std::optional<std::string>& language,
                                           const std::optional<std::string>& model_type) {
    auto raw = recognize(pcm, language, model_type.value_or("base"));
    if (!raw) return raw.take_error();
    WhisperTranscribeResult r;
    // The answer repeats the language asked for, or "auto" when none was given; it does not report
    // the detected one.
    r.language = language.value_or("auto");
    // Comes from the sample count at 16,000 per second: 48,000 samples give 3.0 s.
    r.duration = static_cast<double>(pcm.size()) / kSampleRate;
    r.segments = finish_segments(*raw, pcm);
    return r;
}

}  // namespace fennick::whisper_local
