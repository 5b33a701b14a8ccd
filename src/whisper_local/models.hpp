#pragma once
// The three recognition models on disk (base, small, large-v3-turbo): their
// folder and file names, status, deletion, download with progress events,
// and one process-wide slot per model holding its loaded context.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "core/json.hpp"
#include "core/result.hpp"

struct whisper_context;

namespace fennick::whisper_local {

namespace fs = std::filesystem;

enum class ModelKey { Base, Small, LargeTurbo };

const char* key_name(ModelKey k);        // "base", "small", "large_turbo"
const char* key_file_name(ModelKey k);   // "ggml-base.bin", ...
std::string key_upper(ModelKey k);       // "BASE", "SMALL", "LARGE_TURBO"

// Model-type words as each command reads them (lower-cased first).
ModelKey download_key(std::string_view model_type);  // also "large-v3-turbo"
ModelKey command_key(std::string_view model_type);   // deletion and transcription

// The models folder (created when missing) and a model's file in it.
fs::path whisper_models_dir();
fs::path whisper_model_path(std::string_view model_type);
fs::path model_path(ModelKey k);

struct WhisperModelsStatus {
    bool base_exists = false;
    std::uint64_t base_size_bytes = 0;
    bool small_exists = false;
    std::uint64_t small_size_bytes = 0;
    bool large_turbo_exists = false;
    std::uint64_t large_turbo_size_bytes = 0;
    std::string models_dir;
};
OrderedJson to_json(const WhisperModelsStatus& s);
WhisperModelsStatus models_status();

// A model's slot: its lock and the loaded context (null while empty).
struct ModelSlot {
    std::mutex lock;
    whisper_context* context = nullptr;
};
ModelSlot& slot(ModelKey k);

// Loads a model file with GPU use requested; the failure is the answer text.
// A file whose header the library could not hold is removed first and
// answered "Failed to load Whisper context: model file is damaged".
Result<whisper_context*> load_context(const fs::path& path);

// Silences the recognition library's logging (once per process).
void silence_library_logs();

Status delete_model(std::string_view model_type);

// Downloads the model (hub, then mirror), installs the new context in its
// slot and answers the file's path. Emits "whisper-download-progress".
// Blocking; the body must be whole and load before it replaces the file.
Result<std::string> download_model(ModelKey k);

// download_model as the model's one download, on a thread of its own; `done`
// gets the outcome (at once when that model is already downloading).
void start_download(std::string_view model_type, std::function<void(const Result<std::string>&)> done);

}  // namespace fennick::whisper_local
