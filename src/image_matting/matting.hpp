#pragma once
// Background removal: the u2netp model (lookup, download, status) and the
// cut-out of a picture into a PNG whose alpha is the model's mask.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/json.hpp"
#include "core/result.hpp"

namespace fennick::image_matting {

namespace fs = std::filesystem;

inline constexpr const char* kModelFile = "u2netp.onnx";
inline constexpr int kModelSide = 320;
inline constexpr std::size_t kMaskValues = 320 * 320;
// u2netp is under 5 MB; this leaves room for a larger cut-out graph.
inline constexpr std::uint64_t kMaxModelBytes = 256ULL << 20;

struct MattingResult {
    std::string cutout_url;  // "data:image/png;base64,…"
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t duration_ms = 0;
    bool is_local = true;
};
OrderedJson to_json(const MattingResult& r);

// The packaged copy, else "resources/models/u2netp.onnx" under the working
// folder, else the application-data folder's "models/u2netp.onnx" (where a
// download goes), whether or not it exists.
fs::path matting_model_path();

// MattingModelStatus {model_exists, model_path, model_size_bytes}; reads only
// the file system.
OrderedJson check_matting_model_status();

// The whole job, blocking. `input`: a data URL, a file path or bare base64.
Result<MattingResult> run_matting(const std::string& input);

// run_matting on the blocking pool, waited for.
Result<MattingResult> run_matting_in_background(const std::string& input);

// run_matting on the blocking pool; `done` gets the outcome there, so the
// caller's thread (a worker of the pool) is free while a first job waits
// for the model's download.
void start_matting(std::string input, std::function<void(const Result<MattingResult>&)> done);

}  // namespace fennick::image_matting
