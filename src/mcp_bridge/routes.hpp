#pragma once
// The one router behind both ways agents reach the studio: the loopback HTTP
// connections (after their bearer check) and the outbound relay.
#include <cstdint>
#include <string>
#include <string_view>

namespace fennick::mcp_bridge {

// The running studio as the routes reach it. Events to the windows and the
// main window go through the process-wide outlet, so the handle carries
// nothing yet; it is passed along so that every caller names what it serves.
struct AppHandle {};

// Status (200, 400, 404 or 500) and a compact JSON body, except the project
// read, whose body is the stored project.json text unchanged.
struct BridgeReply {
    std::uint16_t status = 200;
    std::string body;
};

// Maps a method, a path (no query) and a JSON body onto the project store,
// the read-aloud voice, background removal and the studio's events. Never
// fails to its caller: every error is a reply. Blocks while it waits for the
// store, speech, background removal or ffprobe: call it on a thread of its
// own or the blocking pool, not on an io worker.
BridgeReply route_bridge_request(const AppHandle& app, std::string_view method, std::string_view path,
                                 std::string_view body);

// Shows, unminimizes and focuses the main window when there is one.
void show_main_window(const AppHandle& app);

}  // namespace fennick::mcp_bridge
