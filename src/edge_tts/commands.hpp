#pragma once
// The online read-aloud voice command.
#include <span>

#include "command/command.hpp"

namespace fennick::edge_tts {

std::span<const command::CommandBinding> edge_tts_commands();

}  // namespace fennick::edge_tts
