/*
 * Turns environment variables into typed settings with built-in fallbacks. Each accessor goes
 * through env, which treats an empty variable like an unset one, and nothing is cached, so a
 * change to the environment shows at the next call. Numeric settings never report bad input: text
 * that does not parse, or a number that is not accepted, gives the same answer as no setting at
 * all.
 */
#include "core/settings.hpp"

#include <cstdlib>
#include <string>

#include "core/text.hpp"

namespace fennick::settings {

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    // Copies the text, because the pointer from getenv belongs to the environment and may go stale
    // when that is changed.
    return std::string(v);
}

std::optional<std::string> mcp_port() { return env("FENNICK_MCP_PORT"); }

std::optional<std::string> xdg_data_home() { return env("XDG_DATA_HOME"); }

std::optional<std::string> webview_test_script() { return env("FENNICK_WEBVIEW_TEST_SCRIPT"); }

std::optional<std::string> ffmpeg_system_paths() { return env("FENNICK_FFMPEG_SYSTEM_PATHS"); }

namespace {
// Text that is not valid UTF-8 counts as absent, which lets first_text move on to its fallback
// variable.
std::optional<std::string> text_env(const char* name) {
    auto v = env(name);
    if (v && !text::is_valid_utf8(*v)) return std::nullopt;
    return v;
}
// The fallback is read only when the primary is unset, empty or not valid UTF-8; with both usable,
// the primary wins.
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
// stoi reads leading digits and ignores what follows, so "30s" gives 30. "abc" and numbers too
// large for an int throw and end in the catch; "0" and "-5" fail the range test. Those all give
// 120.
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

std::string whisper_hub_base() { return env("FENNICK_WHISPER_HUB_BASE").value_or("https://huggingface.co"); }
std::string whisper_mirror_base() { return env("FENNICK_WHISPER_MIRROR_BASE").value_or("https://hf-mirror.com"); }
std::string whisper_model_account() { return env("FENNICK_WHISPER_MODEL_ACCOUNT").value_or("ggerganov"); }
long model_stall_seconds() {
    if (auto v = env("FENNICK_MODEL_STALL_SECONDS")) {
        // A value that is not a number or does not fit a long throws; the empty catch lets control
        // fall through to the default below.
        try {
            long n = std::stol(*v);
            if (n > 0) return n;
        } catch (...) {
        }
    }
    return 60;
}

std::optional<std::uint64_t> model_size_cap_bytes() {
    if (auto v = env("FENNICK_MODEL_SIZE_CAP_BYTES")) {
        try {
            unsigned long long n = std::stoull(*v);
            // Zero is not taken as a cap of no bytes: it falls through and reads as "no override",
            // like an unset variable.
            if (n > 0) return static_cast<std::uint64_t>(n);
        } catch (...) {
        }
    }
    return std::nullopt;
}

std::string matting_model_url() {
    return env("FENNICK_MATTING_MODEL_URL")
        .value_or("https://github.com/danielgatis/rembg/releases/download/v0.0.0/u2netp.onnx");
}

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

namespace fennick::settings {

std::string model_server_url() {
    // Callers add "/" and a file name, so a base ending in slashes would give a doubled one:
    // "a/b//" becomes "a/b". The empty test stops the loop when the value is nothing but slashes.
    std::string base = env("FENNICK_MODEL_SERVER_URL").value_or("https://fennick.orlune.com/models");
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

}  // namespace fennick::settings

namespace fennick::settings {

std::optional<std::string> relay_ca_file() { return env("FENNICK_RELAY_CA_FILE"); }

long relay_idle_ms() {
    if (auto v = env("FENNICK_RELAY_IDLE_MS")) {
        try {
            long n = std::stol(*v);
            if (n > 0) return n;
        } catch (...) {
        }
    }
    return 60000;
}

long media_server_delay_ms() {
    if (auto v = env("FENNICK_MEDIA_SERVER_DELAY_MS")) {
        // Only a positive number sets a delay; "0", negative values and unreadable text all end at
        // the 0 below.
        try {
            long n = std::stol(*v);
            if (n > 0) return n;
        } catch (...) {
        }
    }
    return 0;
}

}  // namespace fennick::settings
