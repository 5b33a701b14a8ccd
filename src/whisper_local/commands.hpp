#pragma once
// The speech-recognition commands for the dispatcher.
#include <span>

#include "command/command.hpp"

namespace fennick::whisper_local {

std::span<const command::CommandBinding> whisper_local_commands();

}  // namespace fennick::whisper_local
