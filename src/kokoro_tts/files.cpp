/*
 * Works out where the model and the voice files sit on disk, reports on the model file, lists the
 * voices and downloads the model. The path functions come in pairs: the form with an argument only
 * joins path parts, the form without one asks the platform for the folder and may touch the disk.
 * download_model first tries a file already there through load_kokoro_session. When that file is
 * absent or is no loadable model, it fetches a new one, opens it as a session and offers that
 * session to the shared slot.
 */
#include "kokoro_tts/files.hpp"

#include <algorithm>

#include "core/download.hpp"
#include "core/http_client.hpp"
#include "core/settings.hpp"
#include "core/text.hpp"
#include "kokoro_tts/session.hpp"
#include "platform/folders/folders.hpp"

namespace fennick::kokoro_tts {

fs::path kokoro_model_path(const std::optional<fs::path>& app_data_dir) {
    fs::path base = app_data_dir ? *app_data_dir : fs::path();
    return base / "models" / kModelFileName;
}

fs::path kokoro_model_path() {
    fs::path model = kokoro_model_path(platform::folders::app_data_dir());
    // Each call also has the download module clear stale temporary files beside the model, so this
    // form is more than a path lookup.
    download::clear_stale_temp_files(model.parent_path());
    return model;
}

fs::path kokoro_voices_dir(const std::optional<fs::path>& resource_dir) {
    fs::path base = resource_dir ? *resource_dir : fs::path();
    return base / "resources" / "kokoro" / "voices";
}

// The packaged voices when the program carries them, else the folder under
// the working directory.
fs::path kokoro_voices_dir() {
    if (auto res = platform::folders::resource_dir()) {
        fs::path packaged = kokoro_voices_dir(res);
        std::error_code ec;
        // With an error_code the test does not throw: a folder that cannot be examined counts as
        // absent and the relative path is used.
        if (fs::is_directory(packaged, ec)) return packaged;
    }
    return kokoro_voices_dir(std::nullopt);
}

std::string kokoro_model_url() { return settings::model_server_url() + "/" + kModelFileName; }

std::string path_text(const fs::path& p) { return text::utf8_lossy(p.native()); }

OrderedJson kokoro_model_info(const fs::path& model, const std::string& url) {
    std::error_code ec;
    bool exists = fs::exists(model, ec);
    std::uint64_t size = 0;
    if (exists) {
        auto n = fs::file_size(model, ec);
        // On failure file_size returns the largest value of its type, so the figure is taken only
        // when ec is clear; otherwise the report says 0.
        if (!ec) size = n;
    }
    OrderedJson info = OrderedJson::object();
    info["exists"] = exists;
    info["path"] = path_text(model);
    info["size_bytes"] = size;
    info["url"] = url;
    return info;
}

namespace {

// False means the folder could not be opened at all. An error midway ends the walk, keeps the
// names found so far and still answers true.
bool list_bin_stems(const fs::path& dir, std::vector<std::string>& out) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    if (ec) return false;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::path& p = it->path();
        if (p.extension() != ".bin") continue;
        std::string stem = p.stem().native();
        if (stem.empty() || !text::is_valid_utf8(stem)) continue;
        out.push_back(std::move(stem));
    }
    return true;
}

}  // namespace

std::vector<std::string> list_voices(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    if (!fs::exists(dir, ec)) return names;
    if (!list_bin_stems(dir, names)) {
        names.clear();
        if (!list_bin_stems(".", names)) names.clear();
    }
    // Directory iteration has no defined order; the sort makes the list the same on each call.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

std::string http_status_line(long status) {
    std::string s = http::status_text(status);
    // A status text that is only the number has no reason phrase to show: "599" becomes "HTTP 599
    // <unknown status code>".
    if (s == std::to_string(status)) s += " <unknown status code>";
    return "HTTP " + s;
}

}  // namespace

Result<std::string> download_model(const fs::path& model, const std::string& url, const DownloadEvents& events) {
    std::error_code ec;
    if (fs::exists(model, ec)) {
        auto st = load_kokoro_session(model);
        // Success here may also mean the slot already held a session, and neither event is called.
        // Of the failures, only one whose text starts with the ONNX load prefix leads on to a
        // download; others are returned and the file stays.
        if (st) return path_text(model);
        // A file there that does not load (cut short by an older build, say)
        // would block the model for good: a good download replaces it.
        if (st.error().rfind("Load ONNX failed: ", 0) != 0) return st.take_error();
    }
    if (!model.parent_path().empty()) {
        fs::create_directories(model.parent_path(), ec);
        if (ec) return Err("mkdir: " + text::os_error(ec.value()));
    }

    download::Job job;
    job.urls = {url};
    job.target = model;
    job.max_bytes = kMaxModelBytes;
    std::uint64_t last_reported = 0;
    job.progress = [&](std::uint64_t received, std::uint64_t total) {
        // Reports are at least 2,000,000 bytes apart: calls at 1,500,000 and 2,100,000 give one
        // report, at 2,100,000, and the next comes at 4,100,000 or later. The last stretch may go
        // unreported; done carries the final figure.
        if (received - last_reported < kProgressStep) return;
        last_reported = received;
        if (events.progress) events.progress(received, total);
    };
    // The new file is loaded before it takes the model's name; that session
    // then fills the slot.
    std::optional<onnx::Session> loaded;
    job.check = [&](const fs::path& temp) -> Status {
        auto session = onnx::Session::open(temp);
        if (!session) return session.take_error();
        loaded.emplace(std::move(*session));
        return {};
    };
    auto out = download::fetch_model(job);
    if (!out.ok()) {
        const download::Failure& f = *out.failure;
        switch (f.stage) {
            case download::Stage::Request: return Err("Download failed: " + f.cause);
            case download::Stage::Status: return Err(http_status_line(f.status));
            case download::Stage::Body: return Err("Chunk error: " + f.cause);
            case download::Stage::Create: return Err("Create file: " + f.cause);
            case download::Stage::Write: return Err("Write: " + f.cause);
            case download::Stage::Rename: return Err("Rename: " + f.cause);
            case download::Stage::Check: return Err(f.cause);
        }
    }
    // Done only once the file has loaded and taken its name: a body that
    // turns out bad is never announced as done.
    if (events.done) events.done(out.bytes);
    {
        // The slot was not locked during the download, so another caller may have filled it
        // meanwhile. That session is then kept and the new one dropped.
        auto lock = kokoro_slot().take();
        if (!lock.get()) lock.fill(std::move(*loaded));
    }
    return path_text(model);
}

}  // namespace fennick::kokoro_tts
