#include "mcp_bridge/commands.hpp"

#include <array>

#include "mcp_bridge/relay_commands.hpp"

namespace fennick::mcp_bridge {

namespace {

constexpr std::array<command::CommandBinding, 3> kBindings = {{
    {"connect_chatgpt_relay", &connect_chatgpt_relay_cmd},
    {"disconnect_chatgpt_relay", &disconnect_chatgpt_relay_cmd},
    {"get_relay_status", &get_relay_status_cmd},
}};

}  // namespace

std::span<const command::CommandBinding> mcp_bridge_commands() { return kBindings; }

}  // namespace fennick::mcp_bridge
