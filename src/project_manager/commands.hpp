#pragma once
// The project store's commands for the dispatcher.
#include <span>

#include "lib/dispatcher.hpp"

namespace fennick::project_manager {

std::span<const lib::CommandBinding> project_manager_commands();

}  // namespace fennick::project_manager
