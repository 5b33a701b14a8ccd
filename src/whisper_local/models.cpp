/*
 * Turns a model word into one of three keys, and from the key finds the file, its expected size
 * and the slot holding its loaded context. Downloads and transcriptions share one loader, which
 * checks the file before the library opens it. The slots are the shared state: a context is freed
 * or replaced under its slot's lock, so a run holding that lock keeps its context to the end. A
 * download loads the temporary file first, lets it take the model's name, and swaps the slot last.
 * Key values index the slot and flight arrays, so both must grow with the enum.
 */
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

#include "core/download.hpp"
#include "core/http_client.hpp"
#include "core/outlet.hpp"
#include "core/paths.hpp"
#include "core/settings.hpp"
#include "core/text.hpp"
#include "platform/folders/folders.hpp"
#include "whisper_local/model_file.hpp"

namespace fennick::whisper_local {

namespace {

// Part of the models folder's path: with another value here, models already on disk are no longer
// found.
constexpr const char* kAppIdentifier = "com.orlune.fennick";
constexpr const char* kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36";

// Rough sizes with two uses in download_model: the progress total when the server gives none, and,
// doubled, the upper limit on the body. For the base model that limit is 284,000,000 bytes.
std::uint64_t assumed_size(ModelKey k) {
    switch (k) {
        case ModelKey::Small: return 465'000'000ULL;
        case ModelKey::LargeTurbo: return 1'620'000'000ULL;
        default: return 142'000'000ULL;
    }
}

// A failed stat reads as 0, so a missing file and an unreadable path both fall below the size
// limits in models_status.
std::uint64_t file_size_or_zero(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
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

// Words that match nothing, the empty one included, fall to Base instead of failing. "Turbo" is
// lower-cased first and so gives LargeTurbo.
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

// Path lookups go through here, so even asking for a file name creates the folder and clears stale
// temporary files. The per-user data folder is preferred, then one under the home folder, then the
// working directory.
fs::path whisper_models_dir() {
    fs::path dir;
    if (auto base = platform::folders::user_data_dir()) dir = *base / kAppIdentifier / "models";
    else if (auto home = paths::home_dir()) dir = *home / "Library" / "Application Support" / "fennick" / "models";
    else dir = fs::path("./models");
    std::error_code ec;
    fs::create_directories(dir, ec);  // a failure shows later, where the folder is used
    download::clear_stale_temp_files(dir);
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

// A model counts as present by size alone, with limits well below the assumed sizes, so a fragment
// is not offered as a model. A base file of 30,000,000 bytes reports that size but base_exists
// stays false.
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
    // The enum's values 0 to 2 are the indexes, in the order ModelKey declares them.
    return slots[static_cast<int>(k)];
}

void silence_library_logs() {
    static std::once_flag once;
    std::call_once(once, [] { whisper_log_set(quiet_log, nullptr); });
}

// The caller owns the returned context and must either free it with whisper_free or place it in a
// slot. This function takes no slot lock itself: recognize calls it with the lock held, the
// download's check without it.
Result<whisper_context*> load_context(const fs::path& path) {
    silence_library_logs();
    const std::string p = path.string();
    if (!text::is_valid_utf8(p)) return Err("Invalid path");
    // Taken before the check so that device and inode identify the very file that was examined. If
    // a download renames a new file onto the path meanwhile, the inode differs and the new file
    // stays.
    struct stat checked {};
    const bool seen = ::stat(path.c_str(), &checked) == 0;
    if (auto st = check_model_file(path); !st) {
        // Left in place it would fail every later run: it goes, so the page
        // offers the download again. Only the file that was checked goes.
        struct stat now {};
        if (seen && ::stat(path.c_str(), &now) == 0 && now.st_dev == checked.st_dev && now.st_ino == checked.st_ino)
            ::unlink(path.c_str());
        return Err(std::string("Failed to load Whisper context: ") + kDamagedModel);
    }
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = true;
    whisper_context* ctx = nullptr;
    try {
        // The context comes without a decoding state, because recognize creates a fresh one for
        // its run.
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
        // Taking the lock waits for a running transcription, which still uses the context. The
        // slot is set to null after the free, so the next run loads again instead of using freed
        // memory.
        ModelSlot& s = slot(k);
        std::lock_guard g(s.lock);
        if (s.context) whisper_free(s.context);
        s.context = nullptr;
    }
    struct stat st {};
    // lstat looks at the name itself, so a link whose target is gone is still removed. A file that
    // does not exist counts as deleted, and so does one that vanishes before the remove, since
    // that sets no error code.
    if (::lstat(path.c_str(), &st) == 0) {
        std::error_code ec;
        if (!fs::remove(path, ec) && ec) return Err("Failed to delete model: " + text::os_error(ec.value()));
    }
    return {};
}

Result<std::string> download_model(ModelKey k) {
    const std::string file = key_file_name(k);
    const std::string tail = "/" + settings::whisper_model_account() + "/whisper.cpp/resolve/main/" + file;
    const fs::path path = model_path(k);

    download::Job job;
    // The hub comes first and the mirror second, with the same path after each base address.
    job.urls = {settings::whisper_hub_base() + tail, settings::whisper_mirror_base() + tail};
    job.headers.emplace_back("User-Agent", kUserAgent);
    job.max_redirects = 20;
    job.target = path;
    job.max_bytes = 2 * assumed_size(k);
    // The callbacks below capture locals by reference, which holds because fetch_model runs them
    // before this function returns.
    std::uint32_t last_percent = 0;
    job.progress = [&](std::uint64_t downloaded, std::uint64_t total_from_server) {
        std::uint64_t total = total_from_server > 0 ? total_from_server : assumed_size(k);
        // Events go out when the whole percentage changes, not for each block received. With no
        // size from the server, 71,000,000 bytes of the base model give 71,000,000 * 100 /
        // 142,000,000 = 50. Starting from 0 means that no event is sent for 0 percent.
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
    // The new context is loaded from the finished file before it takes the
    // model's name, so a file the loader refuses never replaces a good one.
    whisper_context* loaded = nullptr;
    job.check = [&](const fs::path& temp) -> Status {
        auto ctx = load_context(temp);
        if (!ctx) return ctx.take_error();
        loaded = *ctx;
        return {};
    };
    auto out = download::fetch_model(job);
    if (!out.ok()) {
        // The check may have succeeded before a later stage failed, such as the rename. The
        // context then belongs to nobody else and is freed here.
        if (loaded) whisper_free(loaded);
        const download::Failure& f = *out.failure;
        switch (f.stage) {
            case download::Stage::Request:
                return Err("Download failed from all mirrors: " + f.cause);
            case download::Stage::Status:
                return Err("Download failed from all mirrors: Server returned status " + http::status_text(f.status));
            case download::Stage::Body: return Err("Stream read error: " + f.cause);
            case download::Stage::Create: return Err("Create temp file error: " + f.cause);
            case download::Stage::Write: return Err("File write error: " + f.cause);
            case download::Stage::Rename: return Err("Rename model file error: " + f.cause);
            // The cause is already the full answer text from load_context, so it gets no prefix.
            case download::Stage::Check: return Err(f.cause);
        }
    }
    // A running transcription of this model only delays the swap.
    {
        // From here the slot owns the new context. The old one can be freed because recognize
        // holds this lock for as long as it uses it.
        ModelSlot& s = slot(k);
        std::lock_guard g(s.lock);
        if (s.context) whisper_free(s.context);
        s.context = loaded;
    }
    return text::utf8_lossy(path.string());
}

// The key is captured by value because the work outlives this call. On refusal `done` runs on the
// caller's own thread, before this function returns, so the caller must not hold a lock that
// `done` needs.
void start_download(std::string_view model_type, std::function<void(const Result<std::string>&)> done) {
    ModelKey k = download_key(model_type);
    // One flight per model, each on its own thread; a second request for a
    // model that is downloading is refused at once.
    static auto* flights = new download::Flight<std::string>[3];
    if (!flights[static_cast<int>(k)].try_start([k] { return download_model(k); }, done))
        done(Err("Model " + key_upper(k) + " is already being downloaded"));
}

}  // namespace fennick::whisper_local
