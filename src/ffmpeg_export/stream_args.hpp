#pragma once
// Command lines and file names of the streaming render, as pure functions.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ffmpeg_export/oneshot_args.hpp"

namespace fennick::ffmpeg_export {

// How the frames arrive: RGBA (8 bits a channel), or already as the
// encoder's BT.709 studio-range 4:2:0 planes (Y, then U, then V), which are
// less than half the bytes to carry and need no conversion.
enum class FramePixels { Rgba, Yuv420p };

struct StreamPlan {
    std::uint32_t width = 0, height = 0, fps = 0;
    FramePixels pixels = FramePixels::Rgba;
    bool uses_audio = false;
    // Set only when usable: a source video that exists, a table that exists.
    std::optional<std::string> source_video;
    std::optional<double> trim_start, trim_duration;
    std::optional<std::string> lut_path;
    std::string video_file;
};

// Bytes of one frame of w × h in that form.
std::uint64_t frame_bytes(FramePixels pixels, std::uint32_t width, std::uint32_t height);

// FFmpeg's arguments for the plan; `hw_decode` goes before the source input,
// `encoder` (without output) ends the list before the video file.
ArgList stream_args(const StreamPlan& plan, const ArgList& hw_decode, const ArgList& encoder);

// The second pass that adds the audio track.
ArgList stream_mux_args(const std::string& video, const std::string& audio, const std::string& out);

// A path as a quoted filter option value: escaped for the option parser
// (backslash, apostrophe, colon), then quoted for the graph parser.
std::string filter_quoted_path(const std::string& path);

// Ids become part of file names: letters, digits, "_" and "-" only.
bool valid_session_id(const std::string& id);

std::string intermediate_video_path(const std::string& output, long long start_ms, const std::string& id);
std::string stream_log_path(const std::string& video_file);

}  // namespace fennick::ffmpeg_export
