#include "ffmpeg_export/commands.hpp"

#include <array>

#include "ffmpeg_export/oneshot.hpp"

namespace fennick::ffmpeg_export {

std::span<const lib::CommandBinding> ffmpeg_export_commands() {
    static const std::array<lib::CommandBinding, 11> bindings = {{
        {"check_ffmpeg_status", &check_ffmpeg_status},
        {"run_ffmpeg_command", &run_ffmpeg_command},
        {"ffmpeg_transcode_quality", &transcode_quality},
        {"ffmpeg_merge_audio_video", &merge_audio_video},
        {"ffmpeg_extract_cover_frame", &extract_cover_frame},
        {"ffmpeg_crop_video", &crop_video},
        {"ffmpeg_trim_video", &trim_video},
        {"ffmpeg_compress_resize_video", &compress_resize_video},
        {"ffmpeg_merge_videos", &merge_videos},
        {"ffmpeg_convert_to_gif", &convert_to_gif},
        {"ffmpeg_extract_audio", &extract_audio},
    }};
    return bindings;
}

}  // namespace fennick::ffmpeg_export
