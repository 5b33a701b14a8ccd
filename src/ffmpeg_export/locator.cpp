/*
 * Finds an FFmpeg executable by testing candidate paths in a fixed order, and describes the one
 * found as a JSON status. default_roots gathers the places that depend on the running program and
 * the settings; locate_ffmpeg walks them, from the working directory down to `which`, and returns
 * the first path that exists. ffmpeg_status takes that result, runs the program with -version and
 * reads its text. Nothing is kept between calls, so every lookup asks the file system again.
 */
#include "ffmpeg_export/locator.hpp"

#include <unistd.h>

#include <mutex>

#include "core/process.hpp"
#include "core/settings.hpp"
#include "core/text.hpp"
#include "platform/encoder/encoder.hpp"
#include "platform/folders/folders.hpp"

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

namespace fennick::ffmpeg_export {

namespace fs = std::filesystem;

const char* const kNotFoundText = "Không tìm thấy bộ thực thi FFmpeg (Sidecar hoặc System PATH).";

namespace {

// Resolves symbolic links; any error means "not there".
bool entry_exists(const fs::path& p) {
    // The error_code overload keeps exists from throwing, for instance on a folder that may not be
    // searched. Links are followed, so a dangling link counts as absent.
    std::error_code ec;
    return fs::exists(p, ec);
}

std::optional<fs::path> executable_dir() {
#ifdef __APPLE__
    // The first call has no buffer and only fills in the size needed; the second writes the path.
    // Building the path from c_str() stops at the first NUL, so buffer padding does not become
    // part of the name.
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string buf(size, '\0');
    if (_NSGetExecutablePath(buf.data(), &size) != 0) return std::nullopt;
    fs::path exe(buf.c_str());
#else
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
#endif
    if (!exe.has_parent_path()) return std::nullopt;
    return exe.parent_path();
}

std::vector<std::string> split_paths(const std::string& list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Empty parts are dropped: "/a::/b" yields "/a", then an empty part between the colons that is
    // skipped, then "/b", where no colon is left and the loop ends.
    while (start <= list.size()) {
        auto colon = list.find(':', start);
        std::string part = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!part.empty()) out.push_back(part);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return out;
}

}  // namespace

std::string sidecar_name() { return std::string("ffmpeg-") + platform::encoder::target_triple(); }

LocatorRoots default_roots() {
    LocatorRoots r;
    r.resource_dir = platform::folders::resource_dir();
    r.exe_dir = executable_dir();
    // A list from the settings replaces the three built-in locations rather than adding to them;
    // an empty one leaves step 4 of the lookup with nothing to try.
    if (auto list = settings::ffmpeg_system_paths()) r.system_paths = split_paths(*list);
    else r.system_paths = {"/usr/local/bin/ffmpeg", "/opt/homebrew/bin/ffmpeg", "/usr/bin/ffmpeg"};
    return r;
}

Result<FfmpegLocation> locate_ffmpeg(const LocatorRoots& roots) {
    const std::string sidecar = sidecar_name();

    // 1. The working directory (a development run).
    const std::string cwd_candidates[] = {"src-vantrel/binaries/" + sidecar, "binaries/" + sidecar,
                                           "../src-vantrel/binaries/" + sidecar, "src-vantrel/binaries/ffmpeg",
                                           "binaries/ffmpeg"};
    // These are relative, so they depend on the directory the program was started in. Names
    // carrying the target come before a plain "ffmpeg".
    for (const auto& c : cwd_candidates) {
        if (!entry_exists(c)) continue;
        std::error_code ec;
        // The canonical form is absolute, so the answer stays valid if the working directory
        // changes later. If it cannot be resolved, the relative candidate is returned as it is.
        fs::path canon = fs::canonical(c, ec);
        return FfmpegLocation{ec ? c : canon.string(), true};
    }

    // 2. The application's resources.
    if (roots.resource_dir) {
        const fs::path& r = *roots.resource_dir;
        for (const fs::path& c : {r / "binaries" / sidecar, r / sidecar, r / "binaries" / "ffmpeg", r / "ffmpeg"})
            if (entry_exists(c)) return FfmpegLocation{c.string(), true};
    }

    // 3. Beside the running program (joined as text, not normalised).
    if (roots.exe_dir) {
        const fs::path& d = *roots.exe_dir;
        for (const fs::path& c : {d / sidecar, d / "ffmpeg", d / "binaries" / sidecar, d / "binaries" / "ffmpeg",
                                  d / "../Resources" / sidecar, d / "../Resources" / "ffmpeg"})
            if (entry_exists(c)) return FfmpegLocation{c.string(), true};
    }

    // 4. Fixed system locations.
    for (const auto& p : roots.system_paths)
        if (entry_exists(p)) return FfmpegLocation{p, false};

    // 5. The search path, through `which`.
    auto w = process::run_capture({.program = roots.which_program, .args = {"ffmpeg"}});
    // `which` failing to start and `which` finding nothing are treated alike: both fall through to
    // the not-found error.
    if (w && w->status.success()) {
        std::string out = text::utf8_lossy(w->out);
        // Without a line break find gives npos, and substr then takes the whole output.
        std::string first = out.substr(0, out.find('\n'));
        std::string path(text::trim(first));
        if (!path.empty() && entry_exists(path)) return FfmpegLocation{path, false};
    }
    return Err(kNotFoundText);
}

Result<FfmpegLocation> locate_ffmpeg() { return locate_ffmpeg(default_roots()); }

Result<OrderedJson> ffmpeg_status(const Result<FfmpegLocation>& location) {
    OrderedJson s;
    // A missing FFmpeg is a normal answer with the same keys as a found one, not an error. Err is
    // kept for a program that was found but could not be started.
    if (!location) {
        s["available"] = false;
        s["version"] = "";
        s["path"] = "";
        s["is_sidecar"] = false;
        s["supports_videotoolbox"] = false;
        s["supports_libx264"] = false;
        return s;
    }
    auto r = process::run_capture({.program = location->path, .args = {"-version"}});
    if (!r) return Err("Không thể chạy FFmpeg: " + r.error());
    std::string out = text::utf8_lossy(r->out);
    std::string version = "ffmpeg unknown";
    // With no output at all the version stays "ffmpeg unknown"; otherwise it is the first line,
    // without a carriage return at its end.
    if (!out.empty()) {
        version = out.substr(0, out.find('\n'));
        if (!version.empty() && version.back() == '\r') version.pop_back();
    }
    s["available"] = true;
    s["version"] = version;
    s["path"] = text::utf8_lossy(location->path);
    s["is_sidecar"] = location->is_sidecar;
    // The -version text includes the build's configure flags, such as --enable-libx264, so a plain
    // search for the name tells whether the encoder was built in.
    s["supports_videotoolbox"] = out.find("videotoolbox") != std::string::npos;
    s["supports_libx264"] = out.find("libx264") != std::string::npos;
    return s;
}

}  // namespace fennick::ffmpeg_export
