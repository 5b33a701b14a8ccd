#pragma once
// The H.264 encoder of the streaming render. On macOS it is the system's
// hardware encoder (VideoToolbox) with software fallback allowed; elsewhere
// libx264 at the same fixed bit rate.
#include <string>
#include <vector>

namespace fennick::platform::encoder {

// Target name used in the FFmpeg sidecar's file name ("ffmpeg-" + this).
const char* target_triple();

// Input options that ask for hardware decoding of a source video; empty where
// the platform has none FFmpeg can use.
std::vector<std::string> hw_decode_args();

// Encoder options for the streaming render, without the output path.
std::vector<std::string> stream_encoder_args();

}  // namespace fennick::platform::encoder
