#pragma once
// The automation bridge's commands for the dispatcher.
#include <span>

#include "command/command.hpp"

namespace fennick::mcp_bridge {

std::span<const command::CommandBinding> mcp_bridge_commands();

}  // namespace fennick::mcp_bridge
