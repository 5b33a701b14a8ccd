/*
 * Binds the relay functions to commands: each handler passes the resulting RelayStatus through
 * to_json and answers with that object.
 */
#include "mcp_bridge/relay_commands.hpp"

#include "mcp_bridge/relay.hpp"

namespace fennick::mcp_bridge {

// Both arguments are passed on as sent; connect_chatgpt_relay trims them.
void connect_chatgpt_relay_cmd(command::CommandRequest& req) {
    command::Args args(req);
    FENNICK_ARG(relay_url, std::string, args, req, "relayUrl");
    FENNICK_ARG(pair_code, std::string, args, req, "pairCode");
    req.answer.ok(to_json(connect_chatgpt_relay(AppHandle{}, relay_url, pair_code)));
}

void disconnect_chatgpt_relay_cmd(command::CommandRequest& req) { req.answer.ok(to_json(disconnect_chatgpt_relay())); }

void get_relay_status_cmd(command::CommandRequest& req) { req.answer.ok(to_json(get_relay_status())); }

}  // namespace fennick::mcp_bridge
