/*
 * Sessions are found by id: start registers one, pushed frames feed it, and finish or abort
 * removes it, so a second finish fails.
 */
#pragma once
// The streaming render session commands.
#include "command/command.hpp"

namespace fennick::ffmpeg_export {

void start_stream_session(command::CommandRequest& req);
void finish_stream_session(command::CommandRequest& req);
void abort_stream_session(command::CommandRequest& req);
void push_stream_frame(command::CommandRequest& req);
void write_stream_chunk(command::CommandRequest& req);
void write_stream_bytes(command::CommandRequest& req);

}  // namespace fennick::ffmpeg_export
