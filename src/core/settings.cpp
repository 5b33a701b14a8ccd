#include "core/settings.hpp"

#include <cstdlib>

namespace fennick::settings {

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

std::optional<std::string> mcp_port() { return env("FENNICK_MCP_PORT"); }

std::optional<std::string> xdg_data_home() { return env("XDG_DATA_HOME"); }

std::optional<std::string> webview_test_script() { return env("FENNICK_WEBVIEW_TEST_SCRIPT"); }

std::optional<std::string> ffmpeg_system_paths() { return env("FENNICK_FFMPEG_SYSTEM_PATHS"); }

}  // namespace fennick::settings

namespace fennick::settings {

std::string model_server_url() {
    std::string base = env("FENNICK_MODEL_SERVER_URL").value_or("https://fennick.orlune.com/models");
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

}  // namespace fennick::settings
