#pragma once
// The streaming render session commands.
#include "lib/command.hpp"

namespace fennick::ffmpeg_export {

void start_stream_session(lib::CommandRequest& req);
void finish_stream_session(lib::CommandRequest& req);
void abort_stream_session(lib::CommandRequest& req);
void write_stream_chunk(lib::CommandRequest& req);
void write_stream_bytes(lib::CommandRequest& req);

}  // namespace fennick::ffmpeg_export
