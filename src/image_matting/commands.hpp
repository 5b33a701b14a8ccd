#pragma once
// Background removal's commands for the dispatcher.
#include <span>

#include "command/command.hpp"

namespace fennick::image_matting {

std::span<const command::CommandBinding> image_matting_commands();

}  // namespace fennick::image_matting
