#pragma once
// Where the Kokoro model and its voice style files live, the model report,
// the voice list and the one-time model download.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/result.hpp"

namespace fennick::kokoro_tts {

namespace fs = std::filesystem;

inline constexpr const char* kAppIdentifier = "com.orlune.fennick";
inline constexpr const char* kModelFileName = "kokoro_v1_fp16.onnx";
inline constexpr std::uint64_t kProgressStep = 2'000'000;
// No Kokoro model is near this (the fp16 graph is under 200 MB).
inline constexpr std::uint64_t kMaxModelBytes = 1ULL << 30;

// <application-data folder>/models/kokoro_v1_fp16.onnx; without one, the
// relative "models/kokoro_v1_fp16.onnx". No file access.
fs::path kokoro_model_path(const std::optional<fs::path>& app_data_dir);
fs::path kokoro_model_path();

// <resource folder>/resources/kokoro/voices; without one, the relative
// "resources/kokoro/voices". No file access.
fs::path kokoro_voices_dir(const std::optional<fs::path>& resource_dir);
fs::path kokoro_voices_dir();

// The model server setting + "/kokoro_v1_fp16.onnx".
std::string kokoro_model_url();

// A path as text (parts that are not UTF-8 replaced).
std::string path_text(const fs::path& p);

// KokoroModelInfo: exists, path, size_bytes, url (in this order).
OrderedJson kokoro_model_info(const fs::path& model, const std::string& url);

// Voice names (stems of the "*.bin" files) in ascending byte order; an
// absent folder gives none; an unreadable one lists the working directory.
std::vector<std::string> list_voices(const fs::path& dir);

// Receives the progress (received, Content-Length or 0) and done (received)
// figures of a download.
struct DownloadEvents {
    std::function<void(std::uint64_t received, std::uint64_t total)> progress;
    std::function<void(std::uint64_t total)> done;
};

// Downloads `url` to `model` unless a file is already there, then loads the
// session; answers the path as text. Blocking: the command runs it as the
// model's one download (callers that come meanwhile share its outcome). The
// body goes to "<model>.download", must be whole, and must load as a model
// before it is renamed into place; a bad one leaves nothing behind.
Result<std::string> download_model(const fs::path& model, const std::string& url, const DownloadEvents& events);

}  // namespace fennick::kokoro_tts
