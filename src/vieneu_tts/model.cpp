/*
 * Resolves where the model file lives, keeps one loaded session in a process-wide slot, and
 * replaces the file by download. Loading and emptying both happen under the slot's lock, the same
 * lock synthesis holds while it runs the model. A download opens the new file once as a trial, and
 * the session for real use is opened later by the next load.
 */
#include "vieneu_tts/model.hpp"

#include "core/download.hpp"
#include "core/http_client.hpp"
#include "core/settings.hpp"
#include "core/text.hpp"
#include "kokoro_tts/files.hpp"
#include "platform/folders/folders.hpp"
#include "vieneu_tts/text.hpp"

namespace fennick::vieneu_tts {

fs::path vieneu_model_path(const std::optional<fs::path>& app_data_dir) {
    fs::path base = app_data_dir ? *app_data_dir : fs::path();
    return base / "models" / kModelFileName;
}

// Besides building the path, this clears stale temporary files next to the model, so a call
// touches the disk. The overload with a parameter only computes.
fs::path vieneu_model_path() {
    fs::path model = vieneu_model_path(platform::folders::app_data_dir());
    download::clear_stale_temp_files(model.parent_path());
    return model;
}

std::string vieneu_model_url() { return settings::model_server_url() + "/" + kModelFileName; }

OrderedJson vieneu_model_info(const fs::path& model, const std::string& url) {
    OrderedJson info = kokoro_tts::kokoro_model_info(model, url);
    info["sample_rate"] = kSampleRate;
    info["voice_count"] = kVieneuVoices.size();
    return info;
}

VieneuSlot& vieneu_slot() {
    static VieneuSlot slot;
    return slot;
}

Status load_vieneu_session(const fs::path& model) {
    // The lock is held from the test to the fill, so two callers cannot both load: the second
    // waits, finds the session and returns at once.
    auto lock = vieneu_slot().take();
    if (lock.get()) return {};
    std::error_code ec;
    if (!fs::exists(model, ec))
        return Err("VieNeu model not found at " + kokoro_tts::path_text(model) + ". Download first.");
    onnx::OpenTexts texts;
    texts.load = "Load VieNeu ONNX failed: ";
    auto session = onnx::Session::open(model, texts);
    if (!session) return session.take_error();
    lock.fill(std::move(*session));
    return {};
}

// A missing file counts as success here, whereas load_vieneu_session reports it as an error.
Status vieneu_prewarm_task(const fs::path& model) {
    std::error_code ec;
    if (!fs::exists(model, ec)) return {};
    return load_vieneu_session(model);
}

Result<OrderedJson> download_vieneu_model(const fs::path& model, const std::string& url) {
    std::error_code ec;
    // A bare file name has no parent, and there is then no folder to create.
    if (!model.parent_path().empty()) {
        fs::create_directories(model.parent_path(), ec);
        if (ec) return Err("Cannot create models dir: " + text::os_error(ec.value()));
    }
    download::Job job;
    job.urls = {url};
    job.target = model;
    job.max_bytes = kMaxModelBytes;
    // A file that does not load never replaces the working model.
    job.check = [](const fs::path& temp) -> Status {
        onnx::OpenTexts texts;
        texts.load = "Load VieNeu ONNX failed: ";
        auto session = onnx::Session::open(temp, texts);
        if (!session) return session.take_error();
        return {};
    };
    auto out = download::fetch_model(job);
    if (!out.ok()) {
        const download::Failure& f = *out.failure;
        const std::string write = "Failed to write model to " + kokoro_tts::path_text(model) + ": ";
        // Create, Write and Rename share one message naming the target path. Status reports the
        // HTTP status instead of the cause, and Check adds no prefix of its own.
        switch (f.stage) {
            case download::Stage::Request: return Err("Download VieNeu model request failed: " + f.cause);
            case download::Stage::Status: return Err("Download failed with status: " + http::status_text(f.status));
            case download::Stage::Body: return Err("Failed to read VieNeu model bytes: " + f.cause);
            case download::Stage::Create:
            case download::Stage::Write:
            case download::Stage::Rename: return Err(write + f.cause);
            case download::Stage::Check: return Err(f.cause);
        }
    }
    {
        // Reached only after a successful fetch. Without the clear, load_vieneu_session would find
        // the old session and keep using it. Taking the lock waits for a running inference to
        // finish, and the block releases it before the report is built.
        auto lock = vieneu_slot().take();
        lock.clear();
    }
    return vieneu_model_info(model, url);
}

}  // namespace fennick::vieneu_tts
