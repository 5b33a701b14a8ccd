#pragma once
// Kokoro synthesis: token ids and a voice's style row in, the graph run
// through the session slot, loudness evened out, a 24 kHz mono 16-bit WAV out
// as "wav:" + base64.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "onnx/runtime.hpp"

namespace fennick::kokoro_tts {

namespace fs = std::filesystem;

inline constexpr std::size_t kStyleWidth = 256;
inline constexpr std::size_t kMaxStyleRow = 509;
inline constexpr std::uint32_t kSampleRate = 24000;

// The inputs chosen by the names the graph declares.
struct InputChoice {
    std::string tokens;
    std::string style;
    bool style_3d = false;  // "ref_s" [1, 1, 256], else "style" [1, 256]
    bool speed = false;
};
InputChoice choose_inputs(const std::vector<std::string>& graph_inputs);

// One run of the graph; the caller holds the slot's lock.
Result<std::vector<float>> run_kokoro_inference(const onnx::Session& session, std::span<const std::int64_t> ids,
                                                std::span<const float> style, float speed);

// Non-finite samples become 0; a peak above 0.001 is brought to at most 0.95
// with a gain of at most 3.5.
void normalize_peak(std::vector<float>& samples);

// 16-bit mono PCM WAV at 24,000 Hz (or the given rate).
std::vector<std::uint8_t> encode_wav(std::span<const float> samples);
std::vector<std::uint8_t> encode_wav(std::span<const float> samples, std::uint32_t sample_rate);

// A voice name is a plain file stem: [A-Za-z0-9_-]+.
bool is_valid_voice_name(std::string_view name);

// The style file for a voice after the substitutions and fallbacks; the
// error names the requested voice's file.
Result<fs::path> resolve_voice_file(const fs::path& voices_dir, const std::string& voice);

// Refuses a speed that is not a finite number above 0.
Result<float> checked_speed(double speed);

// Blocking jobs answering "wav:" + base64, or an error text.
Result<std::string> kokoro_infer_one(const fs::path& model, const fs::path& voices_dir,
                                     const std::vector<std::int64_t>& tokens, const std::string& voice, float speed);
Result<std::string> kokoro_infer_batch(const fs::path& model, const fs::path& voices_dir,
                                       const std::vector<std::vector<std::int64_t>>& batch, const std::string& voice,
                                       float speed);

// The shortest text that reads back as the same 32-bit float.
std::string float_text(float v);

}  // namespace fennick::kokoro_tts
