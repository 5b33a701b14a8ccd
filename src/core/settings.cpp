#include "core/settings.hpp"

#include <cstdlib>

#include "core/text.hpp"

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

namespace {
std::optional<std::string> text_env(const char* name) {
    auto v = env(name);
    if (v && !text::is_valid_utf8(*v)) return std::nullopt;
    return v;
}
std::optional<std::string> first_text(const char* primary, const char* fallback) {
    if (auto v = text_env(primary)) return v;
    return text_env(fallback);
}
}  // namespace

std::optional<std::string> google_client_id() {
    return first_text("GOOGLE_OAUTH_CLIENT_ID", "FENNICK_GOOGLE_CLIENT_ID");
}
std::optional<std::string> google_client_secret() {
    return first_text("GOOGLE_CLIENT_SECRET", "FENNICK_GOOGLE_CLIENT_SECRET");
}
std::string google_auth_base() { return env("FENNICK_GOOGLE_AUTH_BASE").value_or("https://accounts.google.com"); }
std::string google_token_base() { return env("FENNICK_GOOGLE_TOKEN_BASE").value_or("https://oauth2.googleapis.com"); }
std::string google_userinfo_base() {
    return env("FENNICK_GOOGLE_USERINFO_BASE").value_or("https://www.googleapis.com");
}
int google_auth_wait_seconds() {
    auto v = env("FENNICK_GOOGLE_AUTH_WAIT_SECONDS");
    if (!v) return 120;
    try {
        int n = std::stoi(*v);
        return n > 0 ? n : 120;
    } catch (...) {
        return 120;
    }
}

}  // namespace fennick::settings
