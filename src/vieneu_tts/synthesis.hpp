#pragma once
// VieNeu synthesis: normalised text to character ids, one run of the local
// model under the slot's lock, level shaping, a 48 kHz WAV data URL; when the
// model is missing or fails, the online read-aloud voice instead.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/result.hpp"

namespace fennick::vieneu_tts {

// The graph's input names chosen for tokens and voice; speed only when the
// graph has one.
struct VieneuInputs {
    std::string tokens;
    std::string voice;
    bool speed = false;
};
VieneuInputs choose_vieneu_inputs(const std::vector<std::string>& graph_inputs);

// Non-finite samples become 0 first (one inf must not silence the clip);
// then a peak of at least 1e-6 is brought to 0.891 (gain at most 89.1), the
// top above 0.95 softened by a factor of 5, and all clamped to [-1, 1].
void shape_level(std::vector<float>& samples);

// Speed clamped to [0.5, 2.0]; absent (or not a number) is 1.0.
float clamp_speed(std::optional<float> speed);

struct LocalSpeech {
    std::string data_url;  // "data:audio/wav;base64," + WAV
    float duration_sec = 0;
};
// The blocking job: loads the session, runs the model, answers the WAV.
Result<LocalSpeech> vieneu_local_inference(const std::filesystem::path& model, const std::string& voice_name,
                                           const std::string& text, const std::string& style, float speed);

// The read-aloud audio text ("mp3:…", "m4a:…", else taken whole as MP3) as
// a data URL.
std::string fallback_data_url(const std::string& audio);

struct VieneuSpeech {
    std::string audio_base64;
    float duration_sec = 0;
    std::uint32_t sample_rate = 0;
    std::string voice_name;
    bool is_local_model = false;
};
OrderedJson serialize_speech(const VieneuSpeech& s);

Result<VieneuSpeech> vieneu_synthesize(const std::string& text, const std::string& voice_name,
                                       const std::optional<std::string>& style, std::optional<float> speed);

}  // namespace fennick::vieneu_tts
