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

std::string matting_model_url() {
    return env("FENNICK_MATTING_MODEL_URL")
        .value_or("https://github.com/danielgatis/rembg/releases/download/v0.0.0/u2netp.onnx");
}

}  // namespace fennick::settings
