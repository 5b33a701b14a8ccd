#pragma once
// Every setting of the native core, read from the environment in this one
// place. Outside service addresses are settings so that tests and other
// builds can point them elsewhere.
#include <optional>
#include <string>

namespace fennick::settings {

// The value of an environment variable, absent when unset or empty.
std::optional<std::string> env(const char* name);

// "FENNICK_MCP_PORT": the automation bridge's port.
std::optional<std::string> mcp_port();

// "FENNICK_FFMPEG_SYSTEM_PATHS": colon-separated paths that replace the fixed
// system locations the FFmpeg locator tries.
std::optional<std::string> ffmpeg_system_paths();

}  // namespace fennick::settings
