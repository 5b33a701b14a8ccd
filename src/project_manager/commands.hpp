#pragma once
// The project store's commands for the dispatcher.
#include <span>

#include "command/command.hpp"

namespace fennick::project_manager {

std::span<const command::CommandBinding> project_manager_commands();

}  // namespace fennick::project_manager
