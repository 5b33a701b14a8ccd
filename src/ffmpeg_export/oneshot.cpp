// The one-shot FFmpeg commands and the status command.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "core/process.hpp"
#include "core/text.hpp"
#include "ffmpeg_export/files.hpp"
#include "ffmpeg_export/locator.hpp"
#include "ffmpeg_export/oneshot.hpp"
#include "ffmpeg_export/oneshot_args.hpp"
#include "core/paths.hpp"

namespace fennick::ffmpeg_export {

namespace fs = std::filesystem;
using command::Args;
using command::CommandRequest;

namespace {

// Both texts end in a colon and a space because the refused path is appended to them.
const char* const kBadOutputVi = "Đường dẫn đầu ra phải là đường dẫn tuyệt đối: ";
const char* const kBadOutputEn = "Output path must be an absolute path: ";

// Runs FFmpeg with the program's own standard output and error; answers the
// exit status or the start error.
Result<process::ExitStatus> run_inherited(const std::string& ffmpeg, ArgList args) {
    // FFmpeg reads key commands from its standard input; a null input keeps it from waiting on, or
    // swallowing, input meant for this program.
    return process::run({.program = ffmpeg, .args = std::move(args), .in = process::Stdio::Null});
}

// For callers that need the text FFmpeg wrote, either to parse it or to pass it on in an error
// message.
Result<process::Output> run_captured(const std::string& ffmpeg, ArgList args) {
    return process::run_capture({.program = ffmpeg, .args = std::move(args), .in = process::Stdio::Null});
}

// Whether a written file holds at least one packet, asked of the container's
// own reader: FFmpeg exits 0 on a cut past the end and leaves a file with
// headers only (MKV, WebM) that it then cannot read. ffprobe beside FFmpeg
// counts the packets; without it, FFmpeg copies the packets to a per-packet
// listing.
bool any_line(const std::string& text, bool (*counts)(std::string_view)) {
    // The last line needs no line break, and a break at the very end adds no empty line. With
    // "0\n12" and the ffprobe test below, "0" is rejected, `at` moves to 2, and "12" ends the
    // search with true.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (counts(text::trim(std::string_view(text).substr(at, end - at)))) return true;
        at = end + 1;
    }
    return false;
}

bool has_media_packets(const std::string& ffmpeg, const std::string& path) {
    // "/usr/bin/ffmpeg" gives "/usr/bin/ffprobe"; only an executable one is used.
    std::string probe = (fs::path(ffmpeg).parent_path() / "ffprobe").string();
    if (::access(probe.c_str(), X_OK) == 0) {
        auto r = process::run_capture({.program = probe,
                                       .args = {"-v", "error", "-count_packets", "-show_entries",
                                                "stream=nb_read_packets", "-of", "csv=p=0", path},
                                       .in = process::Stdio::Null});
        // A reader that cannot start or rejects the file counts as no packets, so the callers
        // report the output as empty instead of handing it on.
        if (!r || !r->status.success()) return false;
        // The csv form prints one bare count per stream, and one stream with packets is enough:
        // "0" for the picture and "120" for the sound still passes.
        return any_line(r->out, [](std::string_view n) { return !n.empty() && n != "0" && n != "N/A"; });
    }
    // -map 0 takes in every stream instead of FFmpeg's default pick, and -c copy avoids decoding.
    // The framecrc listing opens with header lines marked '#', so only a line without that mark
    // stands for a packet.
    auto r = run_captured(ffmpeg, {"-v", "error", "-nostdin", "-i", path, "-map", "0", "-c", "copy", "-f",
                                   "framecrc", "-"});
    if (!r || !r->status.success()) return false;
    return any_line(r->out, [](std::string_view l) { return !l.empty() && l.front() != '#'; });
}

// ffprobe beside FFmpeg, else the one on PATH.
std::optional<std::string> ffprobe_for(const std::string& ffmpeg) {
    // The neighbour is preferred because it most likely belongs to the same build. When neither is
    // found, merge_videos cannot compare clips and goes straight to its plain re-encode.
    std::string beside = (fs::path(ffmpeg).parent_path() / "ffprobe").string();
    if (::access(beside.c_str(), X_OK) == 0) return beside;
    return process::find_on_path("ffprobe");
}

// What a join needs to know of one clip.
struct ClipProbe {
    // The two texts are keys that copy_joinable compares whole; nothing parses them again.
    std::string video;  // codec, size, pixel format, rate and time base of the first picture stream
    std::string audio;  // codec, rate and channels of the first sound stream; empty without one
    int width = 0, height = 0;
    // The fraction as ffprobe prints it, such as "30000/1001"; merge_target checks it before use.
    std::string rate;
    bool has_audio = false;
    // Stays 0 when the container reports no duration, which rules out joining by copy.
    double duration_sec = 0;
};

std::optional<Json> ffprobe_json(const std::string& probe, const std::string& path, const char* entries) {
    auto r = process::run_capture({.program = probe,
                                   .args = {"-v", "error", "-show_entries", entries, "-of", "json", path},
                                   .in = process::Stdio::Null});
    if (!r || !r->status.success()) return std::nullopt;
    // With exceptions switched off, broken JSON comes back as a discarded value. The object test
    // matters as well, since the callers use value() on the result, and that throws on anything
    // but an object.
    Json j = Json::parse(r->out, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

// ffprobe writes some numbers as JSON numbers (width) and others as strings ("duration":
// "12.480000"), so both are read. A missing field, a text such as "N/A" that has no leading
// number, and an infinite or NaN value in a string all give 0, which callers take as unknown.
double number_field(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return 0;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        const std::string& t = it->get_ref<const std::string&>();
        char* end = nullptr;
        double v = std::strtod(t.c_str(), &end);
        if (end != t.c_str() && std::isfinite(v)) return v;
    }
    return 0;
}

// Numbers are turned into text so that the comparison keys can be built from either form: channels
// 2 becomes "2", and sample_rate "48000" stays as it is.
std::string text_field(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return "";
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return "";
}

// Every clip's streams, or none when a clip cannot be read or there is no ffprobe.
std::optional<std::vector<ClipProbe>> probe_clips(const std::string& ffmpeg, const std::vector<std::string>& paths) {
    // All or nothing: one unreadable clip voids the whole result. On success there is exactly one
    // entry per path, in the same order, and merge_videos relies on that when it pairs inputs and
    // probes by index.
    auto probe = ffprobe_for(ffmpeg);
    if (!probe) return std::nullopt;
    std::vector<ClipProbe> out;
    for (const auto& path : paths) {
        auto j = ffprobe_json(*probe, path,
                              "stream=codec_type,codec_name,width,height,pix_fmt,r_frame_rate,time_base,sample_rate,"
                              "channels:format=duration");
        if (!j) return std::nullopt;
        ClipProbe c;
        bool has_video = false;
        // Only the first picture stream and the first sound stream are recorded. A missing
        // "streams" becomes an empty array, which ends in the no-picture return below.
        for (const auto& s : j->value("streams", Json::array())) {
            std::string type = text_field(s, "codec_type");
            if (type == "video" && !has_video) {
                has_video = true;
                c.width = static_cast<int>(number_field(s, "width"));
                c.height = static_cast<int>(number_field(s, "height"));
                c.rate = text_field(s, "r_frame_rate");
                // A typical key is "h264|1920x1080|yuv420p|30/1|1/15360". A difference in any one
                // part makes the clips unfit for a copy.
                c.video = text_field(s, "codec_name") + "|" + std::to_string(c.width) + "x" + std::to_string(c.height) +
                          "|" + text_field(s, "pix_fmt") + "|" + c.rate + "|" + text_field(s, "time_base");
            } else if (type == "audio" && !c.has_audio) {
                c.has_audio = true;
                // For example "aac|48000|2". A clip without sound keeps an empty text, so mixing
                // silent clips with ones that have sound also leads to the re-encode.
                c.audio = text_field(s, "codec_name") + "|" + text_field(s, "sample_rate") + "|" +
                          text_field(s, "channels");
            }
        }
        // A join needs a picture of known size from every clip, and merge_target later works from
        // the first clip's width and height.
        if (!has_video || c.width <= 0 || c.height <= 0) return std::nullopt;
        c.duration_sec = number_field(j->value("format", Json::object()), "duration");
        out.push_back(std::move(c));
    }
    return out;
}

// Every clip is compared with the first. An unknown duration also refuses the copy, because the
// length check afterwards needs a true total. An empty list would pass without touching clips[0],
// but merge_videos turns that away earlier.
bool copy_joinable(const std::vector<ClipProbe>& clips) {
    for (const auto& c : clips)
        if (c.video != clips[0].video || c.audio != clips[0].audio || c.duration_sec <= 0) return false;
    return true;
}

// The joined file plays as long as its clips together (a copy that kept
// only the first clip's packets readable is shorter).
bool joined_length_matches(const std::string& ffmpeg, const std::string& out, double total) {
    auto probe = ffprobe_for(ffmpeg);
    if (!probe) return false;
    auto j = ffprobe_json(*probe, out, "format=duration");
    if (!j) return false;
    double got = number_field(j->value("format", Json::object()), "duration");
    // The allowance is a fixed quarter second plus two percent. Two 30-second clips give a total
    // of 60 and a margin of 1.45 seconds, so a file that plays only the first clip is off by 30
    // and fails.
    return std::abs(got - total) <= 0.25 + 0.02 * total;
}

// The first clip's size (even, as H.264 wants) and rate, 30 when it has none usable.
MergeTarget merge_target(const ClipProbe& first) {
    // Integer halving and doubling rounds down to even: 1921 becomes 1920. A side of 1 would
    // become 0, so max lifts it to 2.
    MergeTarget t{.width = std::max(2, first.width / 2 * 2), .height = std::max(2, first.height / 2 * 2), .rate = "30"};
    auto slash = first.rate.find('/');
    if (slash != std::string::npos) {
        double num = std::strtod(first.rate.c_str(), nullptr);
        double den = std::strtod(first.rate.c_str() + slash + 1, nullptr);
        // The denominator is tested before the division. "30000/1001" is about 29.97 and is passed
        // on as text, so no precision is lost; "0/0" and "90000/1" both leave the rate at 30.
        if (num > 0 && den > 0 && num / den >= 1 && num / den <= 120) t.rate = first.rate;
    }
    return t;
}

// The usual tail of the status-only commands.
void answer_status_run(CommandRequest& req, const std::string& ffmpeg, ArgList args, const std::string& out,
                       const std::string& start_error, const std::string& failure) {
    // Each path answers the request exactly once: start error, bad exit, or the output path.
    // `failure` has to end in a space, since "(exit ..." follows it directly. Only the exit status
    // is judged here, so commands where FFmpeg can exit 0 without useful output do their own
    // checks instead.
    auto st = run_inherited(ffmpeg, std::move(args));
    if (!st) return req.answer.fail(start_error + st.error());
    if (!st->success()) return req.answer.fail(failure + "(exit " + st->rendered() + ")");
    req.answer.ok(Json(out));
}

// Lookup, optional input check, output check, parent folder. Answers and
// returns nothing when the command cannot go on.
std::optional<std::string> prepare(CommandRequest& req, const std::string* in, const std::string& out,
                                   const char* missing_text = "File không tồn tại: ",
                                   const char* irregular_text = "File không phải tệp thường: ") {
    // The first check that fails decides the message, and the request is then already answered, so
    // a caller that gets nothing must simply return. A null `in` skips both input tests.
    auto ff = locate_ffmpeg();
    if (!ff) {
        req.answer.fail(ff.error());
        return std::nullopt;
    }
    if (in && !path_exists(*in)) {
        req.answer.fail(missing_text + *in);
        return std::nullopt;
    }
    if (in && !is_regular_file(*in)) {
        req.answer.fail(irregular_text + *in);
        return std::nullopt;
    }
    if (!usable_output_path(out)) {
        req.answer.fail(kBadOutputVi + out);
        return std::nullopt;
    }
    // Comes last so that a refused command leaves no new folders behind.
    create_parent_dir(out);
    return ff->path;
}

}  // namespace

// A missing FFmpeg still gives a successful reply, with "available" false; the command fails only
// when the program found cannot be started.
void check_ffmpeg_status(CommandRequest& req) { req.answer.reply(ffmpeg_status(locate_ffmpeg())); }

// Without a format or bitrate from the caller this produces mp3 at 320k. The answer is the output
// path once FFmpeg exits 0.
void extract_audio(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(in, std::string, args, req, "inputPath");
    FENNICK_ARG(out, std::string, args, req, "outputPath");
    FENNICK_OPT_ARG(format, std::string, args, req, "format");
    FENNICK_OPT_ARG(bitrate, std::string, args, req, "bitrate");
    auto ff = prepare(req, &in, out);
    if (!ff) return;
    answer_status_run(req, *ff, extract_audio_args(in, out, format.value_or("mp3"), bitrate.value_or("320k")), out,
                      "Lỗi trích xuất audio: ", "FFmpeg extract audio thất bại ");
}

// The defaults are 15 frames a second and a width of 480.
void convert_to_gif(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(in, std::string, args, req, "inputPath");
    FENNICK_ARG(out, std::string, args, req, "outputPath");
    FENNICK_OPT_ARG(fps, std::uint32_t, args, req, "fps");
    FENNICK_OPT_ARG(width, std::uint32_t, args, req, "scaleWidth");
    auto ff = prepare(req, &in, out);
    if (!ff) return;
    answer_status_run(req, *ff, gif_args(in, out, fps.value_or(15), width.value_or(480)), out, "Lỗi tạo GIF: ",
                      "FFmpeg GIF conversion thất bại ");
}

// Joins clips in one of three ways. If they cannot be probed, a plain re-encode is the only
// attempt. If they all match, the packets are copied, and the result is kept only when it passes
// the checks. Otherwise, or when the copy is rejected, every clip is re-encoded to the first
// clip's size and rate.
void merge_videos(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(inputs, std::vector<std::string>, args, req, "inputPaths");
    FENNICK_ARG(out, std::string, args, req, "outputPath");
    auto ff = locate_ffmpeg();
    if (!ff) return req.answer.fail(ff.error());
    // Needed by the code below: with at least one input a successful probe has at least one entry,
    // so (*probes)[0] exists.
    if (inputs.empty()) return req.answer.fail("Danh sách video trống");
    if (!usable_output_path(out)) return req.answer.fail(kBadOutputVi + out);
    create_parent_dir(out);

    std::vector<std::string> resolved;
    for (const auto& p : inputs) {
        std::error_code ec;
        // FFmpeg's concat reader resolves relative names against the list file's folder, not the
        // working directory, so the list needs absolute paths. A path that cannot be resolved is
        // kept as given.
        fs::path canon = fs::canonical(p, ec);
        std::string text = ec ? p : canon.string();
        // One line per clip in the list file: a line break would split it.
        if (text.find_first_of("\r\n") != std::string::npos)
            return req.answer.fail("Đường dẫn video chứa ký tự xuống dòng: " + p);
        resolved.push_back(text);
    }
    auto probes = probe_clips(ff->path, resolved);
    if (!probes) {
        // Nothing to read the clips with (or a clip it cannot read): the
        // plain re-encode joins same-shaped clips and fails loudly otherwise.
        return answer_status_run(req, ff->path, concat_reencode_args(inputs, out), out, "Lỗi fallback ghép video: ",
                                 "FFmpeg merge thất bại ");
    }
    // Used only to judge the copied file's length.
    double total = 0;
    for (const auto& p : *probes) total += p.duration_sec;

    // FFmpeg's concat copy exits 0 on clips of other sizes, rates or codecs
    // and writes a file that does not play: copy only clips that match, and
    // check what it wrote.
    if (copy_joinable(*probes)) {
        std::string list_file = paths::with_extension(out, "concat.txt");
        if (auto w = write_text_file(list_file, concat_list_text(resolved)); !w)
            return req.answer.fail("Lỗi tạo concat file: " + w.error());
        // The output may exist from an earlier run, so its presence proves nothing. The state
        // noted here lets written_since tell whether this run wrote it.
        auto before = mark_of(out);
        auto copy = run_inherited(ff->path, concat_copy_args(list_file, out));
        if (!copy) return req.answer.fail("Lỗi ghép video: " + copy.error());
        // The list is needed only while FFmpeg runs. Removing it before the result is judged
        // covers both the success return and the fall through to the re-encode.
        remove_quietly(list_file);
        // All three must hold. A failure here is not reported to the caller; it leads on to the
        // re-encode below, which writes to the same output path.
        if (copy->success() && written_since(out, before) && joined_length_matches(ff->path, out, total))
            return req.answer.ok(Json(out));
    }

    std::vector<MergeClip> clips;
    // These paths go to FFmpeg as given and not through a list file, so the original inputs are
    // used. Index i fits both vectors because probe_clips keeps the order.
    for (std::size_t i = 0; i < inputs.size(); ++i)
        clips.push_back({.path = inputs[i], .has_audio = (*probes)[i].has_audio,
                         .duration_sec = (*probes)[i].duration_sec});
    // The mark has to be taken again: a rejected copy may already have written the output, and
    // measured against the older mark that leftover would pass as the work of this run.
    auto before = mark_of(out);
    auto st = run_inherited(ff->path, concat_normalized_args(clips, merge_target((*probes)[0]), out));
    if (!st) return req.answer.fail("Lỗi fallback ghép video: " + st.error());
    if (!st->success()) return req.answer.fail("FFmpeg merge thất bại (exit " + st->rendered() + ")");
    // Exit 0 alone is not taken as proof: the file must have been written by this run and must
    // hold packets.
    if (!written_since(out, before) || !has_media_packets(ff->path, out))
        return req.answer.fail("FFmpeg merge thất bại (exit " + st->rendered() + "): không có dữ liệu đầu ra");
    req.answer.ok(Json(out));
}

// The default filter only rounds both sides down to even numbers, so 1281x721 becomes 1280x720.
// The other defaults are a crf of 23 and sound kept.
void compress_resize_video(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(in, std::string, args, req, "inputPath");
    FENNICK_ARG(out, std::string, args, req, "outputPath");
    FENNICK_OPT_ARG(filter, std::string, args, req, "scaleFilter");
    FENNICK_OPT_ARG(crf, std::uint32_t, args, req, "crf");
    FENNICK_OPT_ARG(muted, bool, args, req, "isMuted");
    auto ff = prepare(req, &in, out);
    if (!ff) return;
    answer_status_run(req, *ff,
                      resize_args(in, out, filter.value_or("scale=trunc(iw/2)*2:trunc(ih/2)*2"), crf.value_or(23),
                                  muted.value_or(false)),
                      out, "Lỗi đổi kích thước / nén: ", "FFmpeg resize thất bại ");
}

void trim_video(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(in, std::string, args, req, "inputPath");
    FENNICK_ARG(out, std::string, args, req, "outputPath");
    FENNICK_ARG(start, double, args, req, "startSec");
    FENNICK_ARG(end, double, args, req, "endSec");
    auto ff = prepare(req, &in, out);
    if (!ff) return;
    // Taken before FFmpeg starts, so that an older file at the same path cannot pass for the
    // result of this cut.
    auto before = mark_of(out);
    auto st = run_inherited(*ff, trim_args(in, out, start, end));
    if (!st) return req.answer.fail("Lỗi cắt thời lượng: " + st.error());
    if (!st->success()) return req.answer.fail("FFmpeg trim thất bại (exit " + st->rendered() + ")");
    // A cut past the end exits 0 with nothing encoded.
    if (!written_since(out, before) || !has_media_packets(*ff, out))
        return req.answer.fail("FFmpeg trim thất bại (exit " + st->rendered() + "): không có dữ liệu đầu ra");
    // Reached only when this run wrote the file and it holds packets; has_media_packets catches
    // the file that has headers and nothing else.
    req.answer.ok(Json(out));
}

// None of the four numbers is compared with the picture's size here, so a rectangle that FFmpeg
// refuses comes back as the exit status failure.
void crop_video(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(in, std::string, args, req, "inputPath");
    FENNICK_ARG(out, std::string, args, req, "outputPath");
    FENNICK_ARG(x, std::uint32_t, args, req, "x");
    FENNICK_ARG(y, std::uint32_t, args, req, "y");
    FENNICK_ARG(width, std::uint32_t, args, req, "width");
    FENNICK_ARG(height, std::uint32_t, args, req, "height");
    auto ff = prepare(req, &in, out);
    if (!ff) return;
    answer_status_run(req, *ff, crop_args(in, out, x, y, width, height), out, "Lỗi cắt khung hình: ",
                      "FFmpeg crop thất bại ");
}

// Does its own checks instead of calling prepare, because an input that is already an image is
// answered without FFmpeg, and because its messages are in English.
void extract_cover_frame(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(in, std::string, args, req, "inputPath");
    FENNICK_ARG(out, std::string, args, req, "outputPath");
    FENNICK_OPT_ARG(seek, double, args, req, "seekSec");
    if (!path_exists(in)) return req.answer.fail("Input file does not exist: " + in);
    if (!is_regular_file(in)) return req.answer.fail("Input file is not a regular file: " + in);
    std::string ext = text::to_lower_ascii(extension_of(in));
    // A still image is copied byte for byte. It is not converted, so the output keeps the input's
    // format whatever its own extension says. Lower-casing first lets "JPG" match too.
    if (ext == "jpg" || ext == "jpeg" || ext == "png" || ext == "webp" || ext == "bmp") {
        std::error_code ec;
        fs::copy_file(in, out, fs::copy_options::overwrite_existing, ec);
        if (ec) return req.answer.fail("Failed to copy cover image: " + text::os_error(ec.value()));
        return req.answer.ok(Json(out));
    }
    auto ff = locate_ffmpeg();
    if (!ff) return req.answer.fail(ff.error());
    if (!usable_output_path(out)) return req.answer.fail(kBadOutputEn + out);
    create_parent_dir(out);
    auto before = mark_of(out);
    // A null pointer tells cover_args that no seek time was given, which differs from a seek to 0.
    // The pointer refers to the local `seek`, which outlives the call.
    auto st = run_inherited(ff->path, cover_args(in, out, seek ? &*seek : nullptr));
    if (!st) return req.answer.fail("Failed to execute FFmpeg for cover extraction: " + st.error());
    if (!st->success())
        return req.answer.fail("FFmpeg failed to extract cover (exit code: " + st->rendered() + ")");
    // A seek past the end exits 0 without writing an image.
    if (!written_since(out, before))
        return req.answer.fail("FFmpeg failed to extract cover (exit code: " + st->rendered() +
                               "): no image was written");
    req.answer.ok(Json(out));
}

// Passes no input to prepare, so neither source file is tested beforehand. A missing one shows up
// in FFmpeg's error text, which is why this run is captured and its standard error is put in the
// answer.
void merge_audio_video(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(video, std::string, args, req, "videoFile");
    FENNICK_ARG(audio, std::string, args, req, "audioFile");
    FENNICK_ARG(out, std::string, args, req, "outputFile");
    auto ff = prepare(req, nullptr, out);
    if (!ff) return;
    auto r = run_captured(*ff, mux_args(video, audio, out));
    if (!r) return req.answer.fail("FFmpeg mux error: " + r.error());
    if (!r->status.success()) return req.answer.fail("FFmpeg mux thất bại: " + text::utf8_lossy(r->err));
    req.answer.ok(Json(out));
}

// Uses its own wording for a missing or irregular source. The defaults are crf 18 and the "slow"
// preset, and a failed run answers with FFmpeg's error text rather than its exit status.
void transcode_quality(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(in, std::string, args, req, "inputFile");
    FENNICK_ARG(out, std::string, args, req, "outputFile");
    FENNICK_OPT_ARG(crf, std::uint32_t, args, req, "crf");
    FENNICK_OPT_ARG(preset, std::string, args, req, "preset");
    auto ff = prepare(req, &in, out, "File nguồn không tồn tại: ", "File nguồn không phải tệp thường: ");
    if (!ff) return;
    auto r = run_captured(*ff, transcode_args(in, out, crf.value_or(18), preset.value_or("slow")));
    if (!r) return req.answer.fail("FFmpeg transcode error: " + r.error());
    if (!r->status.success()) return req.answer.fail("FFmpeg transcode thất bại: " + text::utf8_lossy(r->err));
    req.answer.ok(Json(out));
}

// Runs FFmpeg with the caller's own argument list. A non-zero exit is still a successful answer,
// with "success" false and both outputs included; only a failed lookup or a failed start is
// reported as an error.
void run_ffmpeg_command(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(list, std::vector<std::string>, args, req, "args");
    auto ff = locate_ffmpeg();
    if (!ff) return req.answer.fail(ff.error());
    // The list is moved into the call and must not be read after this line.
    auto r = run_captured(ff->path, std::move(list));
    if (!r) return req.answer.fail("Lỗi thực thi lệnh FFmpeg: " + r.error());
    OrderedJson res;
    res["success"] = r->status.success();
    res["stdout"] = text::utf8_lossy(r->out);
    res["stderr"] = text::utf8_lossy(r->err);
    // A process that ended without an exit code, as one killed by a signal does, gives null here,
    // so the caller can tell that from a code of 0.
    res["exit_code"] = r->status.code ? OrderedJson(*r->status.code) : OrderedJson(nullptr);
    req.answer.ok(res);
}

}  // namespace fennick::ffmpeg_export
