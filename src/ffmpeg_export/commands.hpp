#pragma once
// The media engine's FFmpeg commands: status, the one-shot jobs and the
// streaming render session.
#include <span>

#include "command/command.hpp"

namespace fennick::ffmpeg_export {

std::span<const command::CommandBinding> ffmpeg_export_commands();

}  // namespace fennick::ffmpeg_export
