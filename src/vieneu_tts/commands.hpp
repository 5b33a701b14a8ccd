#pragma once
// The VieNeu voice commands: model check, download, warm-up, speak, batch.
#include <span>

#include "command/command.hpp"

namespace fennick::vieneu_tts {

std::span<const command::CommandBinding> vieneu_tts_commands();

}  // namespace fennick::vieneu_tts
