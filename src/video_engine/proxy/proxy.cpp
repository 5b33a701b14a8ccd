/*
 * Turns a source video into a 720-pixel-high H.264 preview copy by running FFmpeg, first with the
 * VideoToolbox encoder and then with libx264 if that run fails. The command handler normalises
 * both paths, answers at once when a large enough output already exists, and otherwise encodes
 * into a hidden working file beside the output. Only a successful encode is renamed to the final
 * name; the failures after encoding remove the working file before they answer.
 */
#include "video_engine/proxy/proxy.hpp"

#include <sys/stat.h>

#include <filesystem>

#include "core/process.hpp"
#include "core/random.hpp"
#include "core/text.hpp"
#include "ffmpeg_export/files.hpp"
#include "ffmpeg_export/locator.hpp"
#include "video_engine/proxy/commands.hpp"

namespace fennick::video_engine {

namespace fs = std::filesystem;

std::optional<std::string> normalise_proxy_path(const std::string& path) {
    std::string_view p = path;
    if (!p.starts_with("/") || p.find('\0') != std::string_view::npos || p.ends_with("/")) return std::nullopt;
    while (p.starts_with("//")) p.remove_prefix(1);
    // Compares whole components, so "/a/../b.mp4" is refused while "/a/b..c.mp4" passes. A doubled
    // slash inside the path gives an empty component and is kept as it stands.
    for (std::size_t at = 1; at <= p.size();) {
        std::size_t end = p.find('/', at);
        if (end == std::string_view::npos) end = p.size();
        std::string_view part = p.substr(at, end - at);
        if (part == "." || part == "..") return std::nullopt;
        at = end + 1;
    }
    return std::string(p);
}

namespace {

// Only the output's own folder may be made, and only where its parent is:
// a proxy path never plants folders elsewhere.
void create_own_folder(const std::string& out) {
    fs::path dir = fs::path(out).parent_path();
    ::mkdir(dir.c_str(), 0777);  // an existing folder, or a missing parent, shows in the run
}

}  // namespace

// The -2 keeps the aspect ratio with an even width, which yuv420p needs: 1920x1080 becomes
// 1280x720. A keyframe at least every 15 frames and no B-frames keep seeking cheap. Audio is
// copied, so the output's container must accept the source's audio codec.
std::vector<std::string> proxy_hw_args(const std::string& in, const std::string& out) {
    return {"-i", in,   "-vf", "scale=-2:720,format=yuv420p", "-fps_mode", "cfr", "-c:v", "h264_videotoolbox",
            "-b:v", "3500k", "-g", "15", "-bf", "0", "-c:a", "copy", "-y", out};
}

std::vector<std::string> proxy_sw_args(const std::string& in, const std::string& out) {
    return {"-i", in,      "-vf", "scale=-2:720,format=yuv420p", "-fps_mode", "cfr", "-c:v", "libx264",
            "-preset", "ultrafast", "-crf", "23", "-g", "15", "-bf", "0", "-c:a", "copy", "-y", out};
}

// "/m/clip.mp4" with "ab12" gives "/m/.clip.partial-ab12.mp4". Staying in the same folder keeps
// the later rename within one file system.
std::string proxy_work_path(const std::string& out, const std::string& unique) {
    auto slash = out.find_last_of('/');
    std::string dir = out.substr(0, slash + 1);
    std::string name = out.substr(slash + 1);
    std::string ext = ffmpeg_export::extension_of(out);
    std::string stem = ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1);
    return dir + "." + stem + ".partial-" + unique + (ext.empty() ? "" : "." + ext);
}

namespace {

void generate_playback_proxy(command::CommandRequest& req) {
    command::Args args(req);
    FENNICK_ARG(in_arg, std::string, args, req, "inputPath");
    FENNICK_ARG(out_arg, std::string, args, req, "outputProxyPath");
    // FFmpeg is looked up first, so a missing FFmpeg fails the request even when a finished proxy
    // exists.
    auto ff = ffmpeg_export::locate_ffmpeg();
    if (!ff) return req.answer.fail(ff.error());
    const auto in_path = normalise_proxy_path(in_arg);
    if (!in_path) return req.answer.fail("Input video file not found: " + in_arg);
    const auto out_path = normalise_proxy_path(out_arg);
    if (!out_path) return req.answer.fail("Invalid proxy output path: " + out_arg);
    const std::string& in = *in_path;
    const std::string& out = *out_path;
    if (!ffmpeg_export::path_exists(in)) return req.answer.fail("Input video file not found: " + in);
    if (!ffmpeg_export::is_regular_file(in)) return req.answer.fail("Input video file is not a regular file: " + in);

    // A missing output sets `ec` and goes on to the encode. Size alone decides reuse: 1024 bytes
    // or fewer is encoded again.
    std::error_code ec;
    auto size = fs::file_size(out, ec);
    if (!ec && size > 1024) return req.answer.ok(Json(out));
    create_own_folder(out);

    // Encoded under a working name and moved into place only when complete,
    // so an interrupted run never passes for a finished proxy.
    const std::string work = proxy_work_path(out, random::uuid_compact().substr(0, 12));
    auto run = [&](std::vector<std::string> a) {
        return process::run_capture({.program = ff->path, .args = std::move(a), .in = process::Stdio::Null});
    };
    // A hardware failure is not reported, whether FFmpeg did not run or exited with an error. The
    // software run writes to the same working path, where -y lets it overwrite a partial file.
    auto hw = run(proxy_hw_args(in, work));
    if (!hw || !hw->status.success()) {
        auto sw = run(proxy_sw_args(in, work));
        if (!sw) {
            ffmpeg_export::remove_quietly(work);
            return req.answer.fail("Failed to execute FFmpeg fallback: " + sw.error());
        }
        if (!sw->status.success()) {
            ffmpeg_export::remove_quietly(work);
            return req.answer.fail("Proxy generation failed: " + text::utf8_lossy(sw->err));
        }
    }
    // The rename replaces an existing small output in one step. Concurrent requests for one output
    // use different working names, so the last rename wins.
    fs::rename(work, out, ec);
    if (ec) {
        ffmpeg_export::remove_quietly(work);
        return req.answer.fail("Proxy generation failed: " + text::os_error(ec.value()));
    }
    req.answer.ok(Json(out));
}

}  // namespace

std::span<const command::CommandBinding> proxy_commands() {
    static const command::CommandBinding bindings[] = {{"generate_playback_proxy", &generate_playback_proxy}};
    return bindings;
}

}  // namespace fennick::video_engine
