#pragma once
// The relay's three inline commands, listed in the module's table.
#include "command/command.hpp"

namespace fennick::mcp_bridge {

void connect_chatgpt_relay_cmd(command::CommandRequest& req);
void disconnect_chatgpt_relay_cmd(command::CommandRequest& req);
void get_relay_status_cmd(command::CommandRequest& req);

}  // namespace fennick::mcp_bridge
