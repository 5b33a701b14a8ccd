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

// ---- Read-aloud speech service ----
std::string read_aloud_host() { return env("FENNICK_READ_ALOUD_HOST").value_or("speech.platform.bing.com"); }
std::string read_aloud_token() {
    return env("FENNICK_READ_ALOUD_TOKEN").value_or("6A5AA1D4EAFF4E9FB37E23D68491D6F4");
}
std::string read_aloud_origin() {
    return env("FENNICK_READ_ALOUD_ORIGIN").value_or("chrome-extension://jdiccldimpdaibmpdkjnbmckianbfold");
}
std::string read_aloud_user_agent() {
    return env("FENNICK_READ_ALOUD_USER_AGENT")
        .value_or("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                  "Chrome/130.0.0.0 Safari/537.36 Edg/130.0.0.0");
}
std::optional<std::string> read_aloud_ca_file() { return env("FENNICK_READ_ALOUD_CA_FILE"); }

}  // namespace fennick::settings
