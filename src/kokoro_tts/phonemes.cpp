/*
 * Turns text into IPA phonemes by running an external espeak program and reading what it prints.
 * phonemize_with_espeak goes through the candidates in order, starts each with the arguments from
 * espeak_args and returns the first output that is not blank.
 */
#include "kokoro_tts/phonemes.hpp"

#include "core/process.hpp"
#include "core/text.hpp"

namespace fennick::kokoro_tts {

const std::vector<std::string>& espeak_candidates() {
    static const std::vector<std::string> c = {
        "espeak-ng",           "espeak",
        "/opt/homebrew/bin/espeak-ng", "/usr/local/bin/espeak-ng",
        "/opt/homebrew/bin/espeak",    "/usr/local/bin/espeak",
        "/usr/bin/espeak-ng",  "/usr/bin/espeak",
    };
    return c;
}

std::vector<std::string> espeak_args(const std::string& text, const std::string& lang) {
    std::vector<std::string> args = {"-v", lang, "-q", "--ipa=3"};
    // For the text "-5" and the language "en" the list is -v en -q --ipa=3 -- -5.
    if (!text.empty() && text.front() == '-') args.push_back("--");
    args.push_back(text);
    return args;
}

Result<std::string> phonemize_with_espeak(const std::string& text, const std::string& lang,
                                          const std::vector<std::string>& candidates) {
    // A program argument ends at a NUL: the rest would be dropped unsaid.
    if (text.find('\0') != std::string::npos) return Err(std::string("Text to phonemize contains a NUL character"));
    if (lang.find('\0') != std::string::npos) return Err(std::string("Language contains a NUL character"));
    for (const auto& program : candidates) {
        process::Spec spec;
        spec.program = program;
        spec.args = espeak_args(text, lang);
        auto out = process::run_capture(spec);
        // A program that cannot start and one that fails are treated alike: the next candidate
        // gets its turn and the cause is not kept.
        if (!out || !out->status.success()) continue;
        std::string phonemes(text::trim(text::utf8_lossy(out->out)));
        if (!phonemes.empty()) return phonemes;
    }
    return Err("espeak binary not available");
}

}  // namespace fennick::kokoro_tts
