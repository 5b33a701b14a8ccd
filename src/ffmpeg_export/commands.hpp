#pragma once
// The media engine's FFmpeg commands: status, the one-shot jobs and the
// streaming render session.
#include <span>

#include "lib/dispatcher.hpp"

namespace fennick::ffmpeg_export {

std::span<const lib::CommandBinding> ffmpeg_export_commands();

}  // namespace fennick::ffmpeg_export
