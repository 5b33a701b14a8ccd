#pragma once
// The Kokoro voice commands: model check, voice list, download, warm-up,
// speak, batch and phonemes.
#include <span>

#include "command/command.hpp"

namespace fennick::kokoro_tts {

std::span<const command::CommandBinding> kokoro_tts_commands();

}  // namespace fennick::kokoro_tts
