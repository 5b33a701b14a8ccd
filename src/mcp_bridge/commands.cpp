/*
 * Ties the bridge's command names to their handlers: the info command is wrapped here to turn its
 * result into JSON, the relay handlers go in as they are, and mcp_bridge_commands returns a view
 * of the static table.
 */
#include "mcp_bridge/commands.hpp"

#include "mcp_bridge/relay_commands.hpp"
#include "mcp_bridge/server.hpp"

namespace fennick::mcp_bridge {

namespace {

void get_mcp_bridge_info_command(command::CommandRequest& req) { req.answer.ok(to_json(get_mcp_bridge_info())); }

constexpr command::CommandBinding kBindings[] = {
    {"get_mcp_bridge_info", get_mcp_bridge_info_command},
    {"connect_chatgpt_relay", &connect_chatgpt_relay_cmd},
    {"disconnect_chatgpt_relay", &disconnect_chatgpt_relay_cmd},
    {"get_relay_status", &get_relay_status_cmd},
};

}  // namespace

std::span<const command::CommandBinding> mcp_bridge_commands() { return kBindings; }

}  // namespace fennick::mcp_bridge
