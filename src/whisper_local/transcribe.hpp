#pragma once
// One recognition run: the model's slot, a fresh decoding state, the full
// run with our parameters, then the finishing rules of postprocess.hpp.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/result.hpp"
#include "whisper_local/postprocess.hpp"

namespace fennick::whisper_local {

inline constexpr const char* kInitialPrompt = "Lyrics, song words, voice transcript, speech:";

struct WhisperTranscribeResult {
    std::string language;
    double duration = 0;
    std::vector<CaptionSegment> segments;
};
OrderedJson to_json(const WhisperTranscribeResult& r);

// The recognizer's own segments and tokens, before any rule of ours.
Result<std::vector<RawSegment>> recognize(std::span<const float> pcm, const std::optional<std::string>& language,
                                          const std::string& model_type);

Result<WhisperTranscribeResult> transcribe(std::span<const float> pcm, const std::optional<std::string>& language,
                                           const std::optional<std::string>& model_type);

}  // namespace fennick::whisper_local
