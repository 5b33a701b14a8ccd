#pragma once
// Finds the FFmpeg executable. Nothing is cached: every command asks afresh,
// so a copy added or removed while the studio runs is seen at the next ask.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/result.hpp"

namespace fennick::ffmpeg_export {

struct FfmpegLocation {
    std::string path;
    bool is_sidecar = false;
};

// Where the locator looks besides the working directory. The defaults come
// from the running program; tests replace them.
struct LocatorRoots {
    std::optional<std::filesystem::path> resource_dir;
    std::optional<std::filesystem::path> exe_dir;
    std::vector<std::string> system_paths;
    std::string which_program = "which";
};

// "ffmpeg-" + the target name (+ the platform's executable suffix, none here).
std::string sidecar_name();

LocatorRoots default_roots();

Result<FfmpegLocation> locate_ffmpeg(const LocatorRoots& roots);
Result<FfmpegLocation> locate_ffmpeg();

extern const char* const kNotFoundText;

// check_ffmpeg_status's answer for the given location (absent: not found).
Result<OrderedJson> ffmpeg_status(const Result<FfmpegLocation>& location);

}  // namespace fennick::ffmpeg_export
