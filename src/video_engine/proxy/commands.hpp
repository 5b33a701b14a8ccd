#pragma once
// Playback proxies: a light H.264 copy of a source video for the preview.
#include <span>

#include "command/command.hpp"

namespace fennick::video_engine {

std::span<const command::CommandBinding> proxy_commands();

}  // namespace fennick::video_engine
