#pragma once
// Handlers of the status and one-shot commands.
#include "lib/command.hpp"

namespace fennick::ffmpeg_export {

void check_ffmpeg_status(lib::CommandRequest& req);
void extract_audio(lib::CommandRequest& req);
void convert_to_gif(lib::CommandRequest& req);
void merge_videos(lib::CommandRequest& req);
void compress_resize_video(lib::CommandRequest& req);
void trim_video(lib::CommandRequest& req);
void crop_video(lib::CommandRequest& req);
void extract_cover_frame(lib::CommandRequest& req);
void merge_audio_video(lib::CommandRequest& req);
void transcode_quality(lib::CommandRequest& req);
void run_ffmpeg_command(lib::CommandRequest& req);

}  // namespace fennick::ffmpeg_export
