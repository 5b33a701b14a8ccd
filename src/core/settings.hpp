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

// "XDG_DATA_HOME": the per-user data folder on Linux (used only when absolute).
std::optional<std::string> xdg_data_home();

// "FENNICK_WEBVIEW_TEST_SCRIPT": path of a script file the studio window adds
// to its page at document start, after the shell's own scripts (page tests
// read results out through it). Unset in normal use.
std::optional<std::string> webview_test_script();

// "FENNICK_FFMPEG_SYSTEM_PATHS": colon-separated paths that replace the fixed
// system locations the FFmpeg locator tries.
std::optional<std::string> ffmpeg_system_paths();

}  // namespace fennick::settings

namespace fennick::settings {

// "FENNICK_MODEL_SERVER_URL": base address of the maker's model server; a
// model file is fetched from the base + "/" + its file name. Default
// "https://fennick.orlune.com/models"; trailing slashes are dropped.
std::string model_server_url();

}  // namespace fennick::settings
