#pragma once
// The bridge server: port, bind, bearer token, discovery file, the
// published record and the accept loop; and the per-connection handler.
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "mcp_bridge/routes.hpp"

namespace fennick::mcp_bridge {

inline constexpr std::uint16_t kDefaultPort = 43115;

struct McpBridgeInfo {
    std::uint16_t port = kDefaultPort;
    std::string token;
    std::uint32_t pid = 0;
    bool running = false;
    std::string bridge_file;
};
OrderedJson to_json(const McpBridgeInfo& info);

// The port "FENNICK_MCP_PORT" asks for (its value given here): optional "+",
// digits, at most 65535; anything else gives the default. 0 asks the system.
std::uint16_t configured_port(const std::optional<std::string>& value);

// ".fennick" in the home folder, else the per-user data folder itself.
std::filesystem::path bridge_dir();
std::filesystem::path bridge_file_path();

// The discovery file's token when it holds a non-blank one, else a fresh
// "fk_" + 32 hex digits. Never writes.
std::string load_or_create_bridge_token();

// The published record, or the placeholder (default port, running false).
McpBridgeInfo get_mcp_bridge_info();

// Binds (the configured port, else a free one), writes the discovery file,
// publishes, and keeps accepting on the async runtime for the life of the
// process. Returns once the accept loop runs, or after logging a failed bind.
void serve_mcp_bridge(const AppHandle& app);
// The setup hook's entry: serve_mcp_bridge as a task of the runtime.
void start_mcp_bridge(const AppHandle& app);

// Serves one request on `socket` and closes it.
void handle_bridge_connection(boost::asio::ip::tcp::socket socket, std::string token, AppHandle app);

// Live connections at most; past it the oldest one still waiting for its
// request is let go (or, when every one is being served, the newcomer), so
// idle clients can neither use up descriptors nor keep a real client out.
inline constexpr std::size_t kMaxConnections = 256;

// Requests routed at once; the others wait in order for a route thread.
inline constexpr std::size_t kRouteThreads = 32;

}  // namespace fennick::mcp_bridge
