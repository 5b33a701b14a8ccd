#include "vieneu_tts/model.hpp"

#include <condition_variable>
#include <mutex>

#include "core/http_client.hpp"
#include "core/runtime.hpp"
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

fs::path vieneu_model_path() { return vieneu_model_path(platform::folders::app_data_dir()); }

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

Status vieneu_prewarm_task(const fs::path& model) {
    std::error_code ec;
    if (!fs::exists(model, ec)) return {};
    return load_vieneu_session(model);
}

namespace {

Result<OrderedJson> download_once(const fs::path& model, const std::string& url) {
    std::error_code ec;
    if (!model.parent_path().empty()) {
        fs::create_directories(model.parent_path(), ec);
        if (ec) return Err("Cannot create models dir: " + text::os_error(ec.value()));
    }
    http::Request req;
    req.url = url;
    long status = 0;
    req.on_headers = [&](long s) { status = s; };
    std::string body;
    auto sink = [&](const char* data, std::size_t n) {
        if (status < 200 || status > 299) return false;
        body.append(data, n);
        return true;
    };
    auto resp = http::fetch(req, sink);
    if (!resp) {
        if (status >= 200 && status <= 299) return Err("Failed to read VieNeu model bytes: " + resp.error());
        return Err("Download VieNeu model request failed: " + resp.error());
    }
    if (!resp->success()) return Err("Download failed with status: " + http::status_text(resp->status));
    // A body cut short must never replace the model.
    auto length = resp->header("content-length");
    auto encoding = resp->header("content-encoding");
    if (length && (!encoding || text::to_lower_ascii(*encoding) == "identity")) {
        std::uint64_t expected = body.size();
        try {
            expected = std::stoull(*length);
        } catch (...) {
        }
        if (expected != body.size())
            return Err("Failed to read VieNeu model bytes: body ended after " + std::to_string(body.size()) +
                       " of " + std::to_string(expected) + " bytes");
    }
    auto written = runtime::run_blocking<bool>([&]() -> Result<bool> {
        auto st = kokoro_tts::write_model_file(model, body);
        if (!st) return Err("Failed to write model to " + kokoro_tts::path_text(model) + ": " + st.error());
        return true;
    });
    if (!written) {
        const std::string& e = written.error();
        if (e.rfind("Failed to write model to ", 0) == 0) return Err(e);
        return Err("Failed to write model to " + kokoro_tts::path_text(model) + ": background task failed");
    }
    std::string().swap(body);
    {
        auto lock = vieneu_slot().take();
        lock.clear();
    }
    return vieneu_model_info(model, url);
}

}  // namespace

Result<OrderedJson> download_vieneu_model(const fs::path& model, const std::string& url) {
    static std::mutex m;
    static std::condition_variable cv;
    static bool running = false;
    static std::uint64_t finished = 0;
    static std::optional<Result<OrderedJson>> last;

    std::unique_lock lk(m);
    if (running) {
        const std::uint64_t seen = finished;
        cv.wait(lk, [&] { return finished != seen; });
        return *last;
    }
    running = true;
    lk.unlock();
    auto r = download_once(model, url);
    lk.lock();
    running = false;
    ++finished;
    last = r;
    cv.notify_all();
    return r;
}

}  // namespace fennick::vieneu_tts
