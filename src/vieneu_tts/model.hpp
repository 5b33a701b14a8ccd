#pragma once
// The VieNeu model file, its report, its session slot (separate from
// Kokoro's: both models can run at once) and the download.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/json.hpp"
#include "core/result.hpp"
#include "onnx/model_slot.hpp"
#include "onnx/runtime.hpp"

namespace fennick::vieneu_tts {

namespace fs = std::filesystem;

inline constexpr const char* kModelFileName = "vieneu_v3_turbo.onnx";
inline constexpr std::uint32_t kSampleRate = 48000;
// No VieNeu model is near this.
inline constexpr std::uint64_t kMaxModelBytes = 2ULL << 30;

// <application-data folder>/models/vieneu_v3_turbo.onnx; without one, the
// relative "models/vieneu_v3_turbo.onnx".
fs::path vieneu_model_path(const std::optional<fs::path>& app_data_dir);
fs::path vieneu_model_path();

// The model server setting + "/vieneu_v3_turbo.onnx".
std::string vieneu_model_url();

// VieneuModelInfo: exists, path, size_bytes, url, sample_rate, voice_count.
OrderedJson vieneu_model_info(const fs::path& model, const std::string& url);

using VieneuSlot = onnx::ModelSlot<onnx::Session>;
VieneuSlot& vieneu_slot();

// Makes sure the slot holds a session (loading the file once, under the
// slot's lock); a marked slot is dropped first and loaded afresh.
Status load_vieneu_session(const fs::path& model);

// Loads the session when the file exists; no inference.
Status vieneu_prewarm_task(const fs::path& model);

// Downloads `url` over `model` (always, even when present) and empties the
// slot so the next synthesis loads the new file; answers the model report.
// Blocking: the command runs it as the model's one download (callers that
// come meanwhile share its outcome). The body lands in "<model>.download"
// and is renamed into place only when whole and loadable, so a failed
// download never harms a working install.
Result<OrderedJson> download_vieneu_model(const fs::path& model, const std::string& url);

}  // namespace fennick::vieneu_tts
