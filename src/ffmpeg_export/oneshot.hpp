/*
 * Each handler here has the same signature and returns nothing, so its result or its failure has
 * to travel back through the request it is given, which is why that request is taken by mutable
 * reference.
 */
#pragma once
// Handlers of the status and one-shot commands.
#include "command/command.hpp"

namespace fennick::ffmpeg_export {

void check_ffmpeg_status(command::CommandRequest& req);
void extract_audio(command::CommandRequest& req);
void convert_to_gif(command::CommandRequest& req);
void merge_videos(command::CommandRequest& req);
void compress_resize_video(command::CommandRequest& req);
void trim_video(command::CommandRequest& req);
void crop_video(command::CommandRequest& req);
void extract_cover_frame(command::CommandRequest& req);
void merge_audio_video(command::CommandRequest& req);
void transcode_quality(command::CommandRequest& req);
void run_ffmpeg_command(command::CommandRequest& req);

}  // namespace fennick::ffmpeg_export
