#include "kokoro_tts/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "core/http_client.hpp"
#include "core/random.hpp"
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
    return kokoro_model_path(platform::folders::app_data_dir());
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
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

std::string http_status_line(long status) {
    std::string s = http::status_text(status);
    if (s == std::to_string(status)) s += " <unknown status code>";
    return "HTTP " + s;
}

}  // namespace

Status write_model_file(const fs::path& model, const std::string& body) {
    fs::path tmp = model.parent_path() / ("." + model.filename().string() + ".part-" + random::hex_token(8));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Err("Create file: " + text::last_os_error());
    auto fail = [&](const std::string& step) {
        std::string cause = text::last_os_error();
        ::close(fd);
        std::error_code ec;
        fs::remove(tmp, ec);
        return Err(step + cause);
    };
    const char* p = body.data();
    std::size_t left = body.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("Write: ");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return fail("Write: ");
    if (::close(fd) != 0) {
        std::string cause = text::last_os_error();
        std::error_code ec;
        fs::remove(tmp, ec);
        return Err("Write: " + cause);
    }
    if (::rename(tmp.c_str(), model.c_str()) != 0) {
        std::string cause = text::last_os_error();
        std::error_code ec;
        fs::remove(tmp, ec);
        return Err("Rename: " + cause);
    }
    return {};
}

Result<std::string> download_model(const fs::path& model, const std::string& url, const DownloadEvents& events) {
    // Single flight: a second download waits here and then finds the file.
    static std::mutex download_mutex;
    std::lock_guard g(download_mutex);

    std::error_code ec;
    if (fs::exists(model, ec)) {
        if (auto st = load_kokoro_session(model); !st) return st.take_error();
        return path_text(model);
    }
    if (!model.parent_path().empty()) {
        fs::create_directories(model.parent_path(), ec);
        if (ec) return Err("mkdir: " + text::os_error(ec.value()));
    }

    http::Request req;
    req.url = url;
    long status = 0;
    bool headers_in = false;
    req.on_headers = [&](long s) {
        headers_in = true;
        status = s;
    };
    std::string body;
    std::uint64_t received = 0, last_reported = 0, total = 0;
    auto sink = [&](const char* data, std::size_t n) {
        if (status < 200 || status > 299) return false;
        body.append(data, n);
        return true;
    };
    auto progress = [&](std::uint64_t got, std::uint64_t expected) {
        if (status < 200 || status > 299) return;
        received = got;
        total = expected;
        if (received - last_reported >= kProgressStep) {
            last_reported = received;
            if (events.progress) events.progress(received, total);
        }
    };
    auto resp = http::fetch(req, sink, progress);
    if (!resp) {
        if (headers_in && status >= 200 && status <= 299) return Err("Chunk error: " + resp.error());
        return Err("Download failed: " + resp.error());
    }
    if (!resp->success()) return Err(http_status_line(resp->status));
    received = body.size();
    // A body cut short must never become a file that passes for the model.
    auto length = resp->header("content-length");
    auto encoding = resp->header("content-encoding");
    if (length && (!encoding || text::to_lower_ascii(*encoding) == "identity")) {
        std::uint64_t expected = 0;
        try {
            expected = std::stoull(*length);
        } catch (...) {
            expected = received;
        }
        if (expected != received)
            return Err("Chunk error: body ended after " + std::to_string(received) + " of " +
                       std::to_string(expected) + " bytes");
    }
    if (auto st = write_model_file(model, body); !st) return st.take_error();
    std::string().swap(body);
    if (events.done) events.done(received);
    if (auto st = load_kokoro_session(model); !st) return st.take_error();
    return path_text(model);
}

}  // namespace fennick::kokoro_tts
