#pragma once
// Background removal: the u2netp model (lookup, download, status) and the
// cut-out of a picture into a PNG whose alpha is the model's mask.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/json.hpp"
#include "core/result.hpp"

namespace fennick::image_matting {

namespace fs = std::filesystem;

inline constexpr const char* kModelFile = "u2netp.onnx";
inline constexpr int kModelSide = 320;
inline constexpr std::size_t kMaskValues = 320 * 320;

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

}  // namespace fennick::image_matting
