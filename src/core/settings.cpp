#include "core/settings.hpp"

#include <cstdlib>
#include <string>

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

std::string whisper_hub_base() { return env("FENNICK_WHISPER_HUB_BASE").value_or("https://huggingface.co"); }
std::string whisper_mirror_base() { return env("FENNICK_WHISPER_MIRROR_BASE").value_or("https://hf-mirror.com"); }
std::string whisper_model_account() { return env("FENNICK_WHISPER_MODEL_ACCOUNT").value_or("ggerganov"); }
long whisper_download_stall_seconds() {
    if (auto v = env("FENNICK_WHISPER_STALL_SECONDS")) {
        try {
            long n = std::stol(*v);
            if (n > 0) return n;
        } catch (...) {
        }
    }
    return 60;
}

}  // namespace fennick::settings
