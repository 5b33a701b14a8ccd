#pragma once
// FFmpeg argument lists of the one-shot commands, one pure function each.
#include <cstdint>
#include <string>
#include <vector>

namespace fennick::ffmpeg_export {

using ArgList = std::vector<std::string>;

// A number with exactly three decimals, independent of the locale.
std::string three_decimals(double v);

ArgList extract_audio_args(const std::string& in, const std::string& out, const std::string& format,
                           const std::string& bitrate);
ArgList gif_args(const std::string& in, const std::string& out, std::uint32_t fps, std::uint32_t scale_width);
ArgList concat_copy_args(const std::string& list_file, const std::string& out);
ArgList concat_reencode_args(const std::vector<std::string>& inputs, const std::string& out);
// A clip of a join that is re-encoded to one picture size and rate.
struct MergeClip {
    std::string path;
    bool has_audio = false;
    double duration_sec = 0;  // used for the silence of a clip without sound
};
struct MergeTarget {
    int width = 0;   // even
    int height = 0;  // even
    std::string rate;  // FFmpeg's rational, "30000/1001"
};
// Every clip scaled into the target (bars keep its shape), at the target's
// rate, its sound at 48 kHz stereo or silence of its length when it has none;
// no sound at all when no clip has any.
ArgList concat_normalized_args(const std::vector<MergeClip>& clips, const MergeTarget& target, const std::string& out);
// The list file's text for already resolved paths.
std::string concat_list_text(const std::vector<std::string>& resolved_paths);
ArgList resize_args(const std::string& in, const std::string& out, const std::string& scale_filter,
                    std::uint32_t crf, bool muted);
ArgList trim_args(const std::string& in, const std::string& out, double start_sec, double end_sec);
ArgList crop_args(const std::string& in, const std::string& out, std::uint32_t x, std::uint32_t y,
                  std::uint32_t width, std::uint32_t height);
// `seek_sec` as the caller sent it (absent: none).
ArgList cover_args(const std::string& in, const std::string& out, const double* seek_sec);
ArgList mux_args(const std::string& video, const std::string& audio, const std::string& out);
ArgList transcode_args(const std::string& in, const std::string& out, std::uint32_t crf,
                       const std::string& preset);

}  // namespace fennick::ffmpeg_export
