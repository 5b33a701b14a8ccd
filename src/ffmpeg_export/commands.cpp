/*
 * Builds the fixed table that ties command names to the handlers of the one-shot FFmpeg jobs and
 * the streaming session, and hands it out as a read-only span.
 */
#include "ffmpeg_export/commands.hpp"

#include <array>

#include "ffmpeg_export/oneshot.hpp"
#include "ffmpeg_export/stream.hpp"

namespace fennick::ffmpeg_export {

std::span<const command::CommandBinding> ffmpeg_export_commands() {
    // Static because the returned span only points at the array; a local one would dangle after
    // the return. The size is spelled out and must follow the rows: an extra row does not compile,
    // a missing one leaves a value-initialized entry at the end.
    static const std::array<command::CommandBinding, 17> bindings = {{
        {"check_ffmpeg_status", &check_ffmpeg_status},
        {"run_ffmpeg_command", &run_ffmpeg_command},
        {"ffmpeg_transcode_quality", &transcode_quality},
        {"ffmpeg_merge_audio_video", &merge_audio_video},
        {"ffmpeg_start_stream_session", &start_stream_session},
        {"ffmpeg_write_stream_chunk", &write_stream_chunk},
        {"ffmpeg_write_stream_bytes", &write_stream_bytes},
        {"ffmpeg_push_stream_frame", &push_stream_frame},
        {"ffmpeg_finish_stream_session", &finish_stream_session},
        {"ffmpeg_abort_stream_session", &abort_stream_session},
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
