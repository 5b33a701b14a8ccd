#pragma once
// Playback proxies: a light H.264 copy of a source video for the preview.
#include <span>

#include "lib/dispatcher.hpp"

namespace fennick::video_engine {

std::span<const lib::CommandBinding> proxy_commands();

}  // namespace fennick::video_engine
