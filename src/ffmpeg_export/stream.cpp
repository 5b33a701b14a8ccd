#include "ffmpeg_export/stream.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/process.hpp"
#include "core/random.hpp"
#include "core/text.hpp"
#include "ffmpeg_export/files.hpp"
#include "ffmpeg_export/ingest.hpp"
#include "ffmpeg_export/locator.hpp"
#include "ffmpeg_export/loopback.hpp"
#include "ffmpeg_export/stream_args.hpp"
#include "platform/encoder/encoder.hpp"

namespace fennick::ffmpeg_export {

namespace {

struct StreamSession {
    std::string output_file;
    std::string video_file;
    std::string ffmpeg_path;
    std::optional<std::string> audio_file;
    // Where the finished file is moved once done, so it never has to pass
    // through the page; `keep_existing` forbids replacing a file there.
    std::optional<std::string> final_file;
    bool keep_existing = false;
    process::Child child;
    std::shared_ptr<IngestShared> shared;  // running flag, token, frame checks
    std::uint16_t port = 0;
};

using Registry = std::map<std::string, std::shared_ptr<StreamSession>>;

std::mutex& registry_mutex() {
    static auto* m = new std::mutex;
    return *m;
}
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

bool registered(const std::string& id) {
    std::lock_guard g(registry_mutex());
    return registry().count(id) > 0;
}

std::shared_ptr<StreamSession> take(const std::string& id) {
    std::lock_guard g(registry_mutex());
    auto it = registry().find(id);
    if (it == registry().end()) return nullptr;
    auto s = it->second;
    registry().erase(it);
    return s;
}

void log_line(const std::string& line) {
    std::string l = line + "\n";
    std::fwrite(l.data(), 1, l.size(), stderr);
    std::fflush(stderr);
}

std::string debug_quoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string read_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return "";
    std::stringstream ss;
    ss << f.rdbuf();
    return text::utf8_lossy(ss.str());
}

// Stops the ingest thread: clear its flag, then one connection to wake a
// blocked accept.
void stop_ingest(StreamSession& s) {
    s.shared->running.store(false);
    poke_loopback(s.port);
}

}  // namespace

void start_stream_session(command::CommandRequest& req) {
    command::Args args(req);
    FENNICK_ARG(id, std::string, args, req, "sessionId");
    FENNICK_ARG(output, std::string, args, req, "outputFile");
    FENNICK_ARG(width, std::uint32_t, args, req, "width");
    FENNICK_ARG(height, std::uint32_t, args, req, "height");
    FENNICK_ARG(fps, std::uint32_t, args, req, "fps");
    FENNICK_OPT_ARG(crf, std::uint32_t, args, req, "crf");
    FENNICK_OPT_ARG(audio, std::string, args, req, "audioFile");
    FENNICK_OPT_ARG(source, std::string, args, req, "sourceVideo");
    FENNICK_OPT_ARG(trim_start, double, args, req, "videoTrimStart");
    FENNICK_OPT_ARG(trim_duration, double, args, req, "videoTrimDuration");
    FENNICK_OPT_ARG(lut, std::string, args, req, "lutPath");
    FENNICK_OPT_ARG(final_file, std::string, args, req, "finalFile");
    // Set for a file someone asked for by path: its folder must already be
    // there and an existing file is never replaced.
    FENNICK_OPT_ARG(keep_existing, bool, args, req, "keepExistingFile");
    FENNICK_OPT_ARG(pixel_format, std::string, args, req, "pixelFormat");
    (void)crf;  // the encoder runs at a fixed bit rate

    auto ff = locate_ffmpeg();
    if (!ff) return req.answer.fail(ff.error());
    if (!valid_session_id(id)) return req.answer.fail("Session id không hợp lệ: " + id);
    if (!usable_output_path(output)) return req.answer.fail("Đường dẫn đầu ra phải là đường dẫn tuyệt đối: " + output);
    // a frame's byte count must not overflow, and 4:2:0 needs even sides.
    auto side_ok = [](std::uint32_t v) { return v >= 2 && v <= 16384 && v % 2 == 0; };
    if (!side_ok(width) || !side_ok(height))
        return req.answer.fail("Kích thước khung hình không hợp lệ: " + std::to_string(width) + "x" +
                               std::to_string(height) + " (cần số chẵn từ 2 đến 16384)");
    const std::string pixels_name = pixel_format.value_or("rgba");
    if (pixels_name != "rgba" && pixels_name != "yuv420p")
        return req.answer.fail("Định dạng điểm ảnh không hợp lệ: " + pixels_name + " (rgba hoặc yuv420p)");
    const FramePixels pixels = pixels_name == "yuv420p" ? FramePixels::Yuv420p : FramePixels::Rgba;
    const bool has_source = source && !text::trim(*source).empty() && path_exists(*source);
    // the frames are laid over the source by their alpha
    if (has_source && pixels != FramePixels::Rgba)
        return req.answer.fail("Khung hình ghép lên video nguồn phải ở dạng rgba (có kênh alpha)");
    // One record per id: an earlier session must never be left running unreachable.
    if (registered(id)) return req.answer.fail("Session " + id + " đang chạy.");
    if (final_file && !usable_output_path(*final_file))
        return req.answer.fail("Đường dẫn đầu ra phải là đường dẫn tuyệt đối: " + *final_file);
    const bool keep = keep_existing.value_or(false);
    if (keep) {
        if (auto why = new_file_refusal(final_file.value_or(output))) return req.answer.fail(*why);
    }
    if (!keep || final_file) create_parent_dir(output);

    auto session = std::make_shared<StreamSession>();
    session->output_file = output;
    session->final_file = final_file;
    session->keep_existing = keep;
    session->ffmpeg_path = ff->path;
    const bool uses_audio = audio && path_exists(*audio);
    if (uses_audio) session->audio_file = *audio;
    session->video_file = uses_audio ? intermediate_video_path(output, now_ms(), id) : output;

    StreamPlan plan;
    plan.width = width;
    plan.height = height;
    plan.fps = fps;
    plan.uses_audio = uses_audio;
    plan.video_file = session->video_file;
    plan.pixels = pixels;
    if (has_source) {
        plan.source_video = *source;
        plan.trim_start = trim_start;
        plan.trim_duration = trim_duration;
        if (lut && path_exists(*lut)) plan.lut_path = *lut;
        log_line("[Native:FFmpeg] 🚀 Fast-Track Native Video Pass-Through: " + *source);
    }
    ArgList ff_args = stream_args(plan, platform::encoder::hw_decode_args(), platform::encoder::stream_encoder_args());

    process::Spec spec{.program = ff->path, .args = ff_args, .in = process::Stdio::Pipe,
                       .out = process::Stdio::Null, .err = process::Stdio::Null};
    const std::string log_file = stream_log_path(session->video_file);
    if (write_text_file(log_file, "")) spec.err_file = log_file;

    std::string command = debug_quoted(ff->path);
    for (const auto& a : ff_args) command += " " + debug_quoted(a);
    log_line("[Native:FFmpeg] 🚀 Phase 1 Pipeline Command: " + ff->path + " " + command);

    auto child = process::spawn(spec);
    if (!child) return req.answer.fail("Không thể khởi chạy tiến trình FFmpeg stream: " + child.error());
    int ffmpeg_in = child->take_stdin();
    if (ffmpeg_in < 0) return req.answer.fail("Không thể mở FFmpeg stdin pipe");
    auto listener = bind_loopback_listener();
    if (!listener) {
        ::close(ffmpeg_in);
        return req.answer.fail("Không thể bind loopback TCP: " + listener.error());
    }
    auto port = listener_port(*listener);
    if (!port) {
        ::close(*listener);
        ::close(ffmpeg_in);
        return req.answer.fail("Không thể lấy port: " + port.error());
    }
    session->child = std::move(*child);
    session->port = *port;
    session->shared = std::make_shared<IngestShared>();
    session->shared->token = random::uuid_compact();
    session->shared->frame_bytes = frame_bytes(pixels, width, height);

    std::thread(run_ingest, *listener, ffmpeg_in, session->shared).detach();

    bool inserted;
    {
        std::lock_guard g(registry_mutex());
        inserted = registry().emplace(id, session).second;
    }
    if (!inserted) {
        // Lost a race with a start under the same id: undo ours.
        stop_ingest(*session);
        session->child.kill();
        return req.answer.fail("Session " + id + " đang chạy.");
    }
    OrderedJson result;
    result["session_id"] = id;
    result["port"] = *port;
    result["token"] = session->shared->token;
    req.answer.ok(result);
}

void finish_stream_session(command::CommandRequest& req) {
    command::Args args(req);
    FENNICK_ARG(id, std::string, args, req, "sessionId");
    auto s = take(id);
    if (!s) return req.answer.fail("Session " + id + " không tìm thấy.");
    stop_ingest(*s);
    auto st = s->child.wait();
    if (!st) return req.answer.fail("Lỗi chờ FFmpeg hoàn tất: " + st.error());
    const std::string log_file = stream_log_path(s->video_file);
    if (!st->success())
        return req.answer.fail("FFmpeg stream render thất bại (exit " + st->rendered() + "): " + read_text(log_file));
    // A refused or cut frame would have shifted every later one.
    if (auto why = s->shared->failure()) return req.answer.fail("FFmpeg stream render thất bại: " + *why);
    // A frame whose last parts never came would end the file on a torn picture.
    if (auto part = s->shared->partial_bytes.load(); part > 0)
        return req.answer.fail("FFmpeg stream render thất bại: khung hình cuối chưa đủ (nhận " + std::to_string(part) +
                               "/" + std::to_string(s->shared->frame_bytes) + " byte)");
    // A file without a single frame is no video, whatever FFmpeg's status.
    if (s->shared->frames_delivered.load() == 0)
        return req.answer.fail("FFmpeg stream render thất bại: không nhận được khung hình nào");

    if (s->audio_file) {
        // Without the audio there is nothing to mux, and the output was never
        // written: say so rather than answer a missing file.
        if (!path_exists(*s->audio_file))
            return req.answer.fail("Lỗi ghép audio: không tìm thấy file audio " + *s->audio_file);
        auto mux = process::run({.program = s->ffmpeg_path,
                                 .args = stream_mux_args(s->video_file, *s->audio_file, s->output_file),
                                 .in = process::Stdio::Null});
        if (!mux) return req.answer.fail("Lỗi ghép audio: " + mux.error());
        if (!mux->success()) return req.answer.fail("Lỗi ghép audio vào video (exit " + mux->rendered() + ")");
        remove_quietly(s->video_file);
        remove_quietly(*s->audio_file);
    }
    remove_quietly(log_file);
    if (s->final_file) {
        if (auto placed = place_file(s->output_file, *s->final_file, s->keep_existing); !placed)
            return req.answer.fail("Không thể lưu video vào " + *s->final_file + ": " + placed.error());
        return req.answer.ok(Json(*s->final_file));
    }
    req.answer.ok(Json(s->output_file));
}

void abort_stream_session(command::CommandRequest& req) {
    command::Args args(req);
    FENNICK_ARG(id, std::string, args, req, "sessionId");
    if (auto s = take(id)) {
        stop_ingest(*s);
        s->child.kill();
        // Dropping the record hands the killed child to the reaper.
    }
    req.answer.ok_null();
}

// A frame, or a part of one, handed to the running session's ingest inside
// the process: the Linux window's page sends it over the shell's command road,
// which skips the web view's network process. The headers are a frame
// request's (token, part offset) plus the session; the ingest checks it as
// one and answers once its bytes are in FFmpeg's pipe.
void push_stream_frame(command::CommandRequest& req) {
    if (!req.is_raw()) return req.answer.fail("Khung hình phải được gửi dưới dạng byte thô");
    command::RawBody& raw = req.raw();
    const std::string id = raw.header(kSessionHeader).value_or("");
    std::shared_ptr<StreamSession> s;
    {
        std::lock_guard g(registry_mutex());
        if (auto it = registry().find(id); it != registry().end()) s = it->second;
    }
    if (!s) return req.answer.fail("Session " + id + " không tìm thấy.");
    HandedFrame f;
    f.token = raw.header(kTokenHeader).value_or("");
    if (auto at = raw.header(kFramePartHeader)) {
        auto part = read_part_offset(*at);
        f.part_at = part.at;
        f.part_bad = part.bad;
    }
    f.bytes = std::move(raw.bytes);
    f.done = [answer = req.answer](std::optional<std::string> why) {
        if (why) answer.fail("Khung hình bị từ chối: " + *why);
        else answer.ok_null();
    };
    s->shared->hand_over(std::move(f));
}

void write_stream_chunk(command::CommandRequest& req) {
    command::Args args(req);
    FENNICK_ARG(id, std::string, args, req, "sessionId");
    FENNICK_ARG(data, std::string, args, req, "base64Data");
    (void)id;
    (void)data;
    req.answer.ok(Json(0));
}

void write_stream_bytes(command::CommandRequest& req) { req.answer.ok(Json(0)); }

}  // namespace fennick::ffmpeg_export
