#include "whisper_local/models.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <whisper.h>

#include "core/http_client.hpp"
#include "core/outlet.hpp"
#include "core/paths.hpp"
#include "core/settings.hpp"
#include "core/text.hpp"
#include "platform/folders/folders.hpp"

namespace fennick::whisper_local {

namespace {

constexpr const char* kAppIdentifier = "com.orlune.fennick";
constexpr const char* kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36";

std::uint64_t assumed_size(ModelKey k) {
    switch (k) {
        case ModelKey::Small: return 465'000'000ULL;
        case ModelKey::LargeTurbo: return 1'620'000'000ULL;
        default: return 142'000'000ULL;
    }
}

std::uint64_t file_size_or_zero(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

// One download per model at a time, apart from the slot lock so that a
// transcription is never held up by a running transfer.
std::mutex& download_lock(ModelKey k) {
    static std::mutex locks[3];
    return locks[static_cast<int>(k)];
}

void quiet_log(enum ggml_log_level, const char*, void*) {}

}  // namespace

const char* key_name(ModelKey k) {
    switch (k) {
        case ModelKey::Small: return "small";
        case ModelKey::LargeTurbo: return "large_turbo";
        default: return "base";
    }
}

const char* key_file_name(ModelKey k) {
    switch (k) {
        case ModelKey::Small: return "ggml-small.bin";
        case ModelKey::LargeTurbo: return "ggml-large-v3-turbo.bin";
        default: return "ggml-base.bin";
    }
}

std::string key_upper(ModelKey k) {
    std::string s = key_name(k);
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

ModelKey download_key(std::string_view model_type) {
    std::string t = text::to_lower_ascii(model_type);
    if (t == "large_turbo" || t == "large" || t == "large-v3-turbo" || t == "turbo") return ModelKey::LargeTurbo;
    if (t == "small") return ModelKey::Small;
    return ModelKey::Base;
}

ModelKey command_key(std::string_view model_type) {
    std::string t = text::to_lower_ascii(model_type);
    if (t == "large_turbo" || t == "large" || t == "turbo") return ModelKey::LargeTurbo;
    if (t == "small") return ModelKey::Small;
    return ModelKey::Base;
}

fs::path whisper_models_dir() {
    fs::path dir;
    if (auto base = platform::folders::user_data_dir()) dir = *base / kAppIdentifier / "models";
    else if (auto home = paths::home_dir()) dir = *home / "Library" / "Application Support" / "fennick" / "models";
    else dir = fs::path("./models");
    std::error_code ec;
    fs::create_directories(dir, ec);  // a failure shows later, where the folder is used
    return dir;
}

fs::path whisper_model_path(std::string_view model_type) {
    // The file name follows the download's words ("large-v3-turbo" included).
    return whisper_models_dir() / key_file_name(download_key(model_type));
}

fs::path model_path(ModelKey k) { return whisper_models_dir() / key_file_name(k); }

OrderedJson to_json(const WhisperModelsStatus& s) {
    OrderedJson j;
    j["base_exists"] = s.base_exists;
    j["base_size_bytes"] = s.base_size_bytes;
    j["small_exists"] = s.small_exists;
    j["small_size_bytes"] = s.small_size_bytes;
    j["large_turbo_exists"] = s.large_turbo_exists;
    j["large_turbo_size_bytes"] = s.large_turbo_size_bytes;
    j["models_dir"] = s.models_dir;
    return j;
}

WhisperModelsStatus models_status() {
    WhisperModelsStatus s;
    s.base_size_bytes = file_size_or_zero(model_path(ModelKey::Base));
    s.small_size_bytes = file_size_or_zero(model_path(ModelKey::Small));
    s.large_turbo_size_bytes = file_size_or_zero(model_path(ModelKey::LargeTurbo));
    s.base_exists = s.base_size_bytes > 50'000'000ULL;
    s.small_exists = s.small_size_bytes > 200'000'000ULL;
    s.large_turbo_exists = s.large_turbo_size_bytes > 800'000'000ULL;
    s.models_dir = text::utf8_lossy(whisper_models_dir().string());
    return s;
}

ModelSlot& slot(ModelKey k) {
    // Never destroyed: a worker may still hold a slot when the process ends.
    static ModelSlot* slots = new ModelSlot[3];
    return slots[static_cast<int>(k)];
}

void silence_library_logs() {
    static std::once_flag once;
    std::call_once(once, [] { whisper_log_set(quiet_log, nullptr); });
}

Result<whisper_context*> load_context(const fs::path& path) {
    silence_library_logs();
    const std::string p = path.string();
    if (!text::is_valid_utf8(p)) return Err("Invalid path");
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = true;
    whisper_context* ctx = nullptr;
    try {
        ctx = whisper_init_from_file_with_params_no_state(p.c_str(), params);
    } catch (...) {
        ctx = nullptr;  // a malformed file can make the loader throw
    }
    if (!ctx) return Err("Failed to load Whisper context: Failed to create a new whisper context.");
    return ctx;
}

Status delete_model(std::string_view model_type) {
    ModelKey k = command_key(model_type);
    fs::path path = model_path(k);
    {
        ModelSlot& s = slot(k);
        std::lock_guard g(s.lock);
        if (s.context) whisper_free(s.context);
        s.context = nullptr;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        std::error_code ec;
        if (!fs::remove(path, ec) && ec) return Err("Failed to delete model: " + text::os_error(ec.value()));
    }
    return {};
}

Result<std::string> download_model(std::string_view model_type) {
    ModelKey k = download_key(model_type);
    std::unique_lock busy(download_lock(k), std::try_to_lock);
    if (!busy.owns_lock()) return Err("Model " + key_upper(k) + " is already being downloaded");

    const std::string file = key_file_name(k);
    const std::string tail = "/" + settings::whisper_model_account() + "/whisper.cpp/resolve/main/" + file;
    const std::string urls[2] = {settings::whisper_hub_base() + tail, settings::whisper_mirror_base() + tail};
    const fs::path path = model_path(k);
    const fs::path temp = fs::path(path.string() + ".download");

    std::string last_failure;
    std::optional<Result<std::string>> outcome;
    for (const auto& url : urls) {
        http::Request req{.url = url, .follow_redirects = true, .max_redirects = 20};
        req.headers.emplace_back("User-Agent", kUserAgent);
        req.stall_limit = std::chrono::seconds(settings::whisper_download_stall_seconds());
        std::optional<long> status;
        int fd = -1;
        std::optional<std::string> local_error;  // file errors end the command
        std::uint64_t downloaded = 0;
        std::uint32_t last_percent = 0;
        req.on_headers = [&](long s) {
            status = s;
            if (s < 200 || s > 299) return;
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) local_error = "Create temp file error: " + text::last_os_error();
        };
        auto sink = [&](const char* data, std::size_t n) {
            if (!status || *status < 200 || *status > 299) return false;  // an error page is not kept
            if (local_error) return false;
            while (n > 0) {
                ssize_t w = ::write(fd, data, n);
                if (w < 0) {
                    if (errno == EINTR) continue;
                    local_error = "File write error: " + text::last_os_error();
                    return false;
                }
                data += w;
                n -= static_cast<std::size_t>(w);
            }
            return true;
        };
        auto progress = [&](std::uint64_t received, std::uint64_t total_from_server) {
            if (local_error) return;
            downloaded = received;
            std::uint64_t total = total_from_server > 0 ? total_from_server : assumed_size(k);
            auto pct = static_cast<std::uint32_t>(total == 0 ? 0 : downloaded * 100 / total);
            if (pct == last_percent) return;
            last_percent = pct;
            OrderedJson ev;
            ev["model"] = key_name(k);
            ev["downloaded_bytes"] = downloaded;
            ev["total_bytes"] = total;
            ev["percentage"] = pct;
            outlet::emit("whisper-download-progress", ev);
        };
        auto resp = http::fetch(req, sink, progress);
        const bool chosen = status && *status >= 200 && *status <= 299;
        if (!chosen) {
            if (fd >= 0) ::close(fd);
            if (!resp) last_failure = resp.error();
            else last_failure = "Server returned status " + http::status_text(status ? *status : resp->status);
            continue;
        }
        // This response is the one: later failures end the command.
        if (local_error) {
            if (fd >= 0) ::close(fd);
            outcome = Err(*local_error);
            break;
        }
        if (!resp) {
            ::close(fd);
            outcome = Err("Stream read error: " + resp.error());
            break;
        }
        if (::close(fd) != 0) {
            outcome = Err("File write error: " + text::last_os_error());
            break;
        }
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            outcome = Err("Rename model file error: " + text::last_os_error());
            break;
        }
        outcome = text::utf8_lossy(path.string());
        break;
    }
    if (!outcome) return Err("Download failed from all mirrors: " + last_failure);
    if (!*outcome) return *outcome;

    // The new context is loaded before the slot is taken, so a running
    // transcription of this model only delays the swap.
    auto ctx = load_context(path);
    if (!ctx) return ctx.take_error();
    {
        ModelSlot& s = slot(k);
        std::lock_guard g(s.lock);
        if (s.context) whisper_free(s.context);
        s.context = *ctx;
    }
    return *outcome;
}

}  // namespace fennick::whisper_local
