#pragma once
// IPA phonemes for the page's tokenizer, from espeak-ng or espeak.
#include <string>
#include <vector>

#include "core/result.hpp"

namespace fennick::kokoro_tts {

// The programs tried in order: two names looked up on the search path, then
// fixed locations.
const std::vector<std::string>& espeak_candidates();

// The arguments one candidate is started with. A text that starts with "-"
// comes after "--", so it can never be read as an option.
std::vector<std::string> espeak_args(const std::string& text, const std::string& lang);

// The first candidate that starts, exits with 0 and prints something (trimmed)
// answers; "espeak binary not available" when none does.
Result<std::string> phonemize_with_espeak(const std::string& text, const std::string& lang,
                                          const std::vector<std::string>& candidates = espeak_candidates());

}  // namespace fennick::kokoro_tts
