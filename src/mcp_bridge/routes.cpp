#include "mcp_bridge/routes.hpp"

namespace fennick::mcp_bridge {

BridgeReply route_bridge_request(const AppHandle&, std::string_view, std::string_view, std::string_view) {
    return {404, R"({"error":"Not found"})"};
}

void show_main_window(const AppHandle&) {}

}  // namespace fennick::mcp_bridge
