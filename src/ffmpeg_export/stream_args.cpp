/*
 * Turns a stream plan into FFmpeg arguments and supplies the names and sizes the session code
 * relies on. Frames arrive as raw pictures on standard input, either as the whole picture or laid
 * over a source video. When separate audio is used, the first pass writes an intermediate file and
 * the mux arguments join the two afterwards.
 */
#include "ffmpeg_export/stream_args.hpp"

#include "core/paths.hpp"

namespace fennick::ffmpeg_export {

ArgList stream_args(const StreamPlan& p, const ArgList& hw_decode, const ArgList& encoder) {
    const std::string W = std::to_string(p.width), H = std::to_string(p.height), F = std::to_string(p.fps);
    const bool planes = p.pixels == FramePixels::Yuv420p;
    const ArgList raw_input = {"-f", "rawvideo", "-pix_fmt", planes ? "yuv420p" : "rgba", "-s", W + "x" + H,
                               "-r", F, "-i", "pipe:0"};
    ArgList a = {"-y", "-nostats", "-loglevel", "error"};
    if (p.source_video) {
        // Decoder and trim options must precede the source's -i to apply to it. The source is
        // input 0 and the pipe input 1, as the graph's labels assume.
        a.insert(a.end(), hw_decode.begin(), hw_decode.end());
        if (p.trim_start && *p.trim_start > 0.001) a.insert(a.end(), {"-ss", three_decimals(*p.trim_start)});
        if (p.trim_duration && *p.trim_duration > 0.001) a.insert(a.end(), {"-t", three_decimals(*p.trim_duration)});
        a.insert(a.end(), {"-i", *p.source_video});
        a.insert(a.end(), raw_input.begin(), raw_input.end());
        std::string graph = "[0:v]fps=" + F + ",setpts=PTS-STARTPTS,scale=" + W + ":" + H +
                            ":force_original_aspect_ratio=decrease,pad=" + W + ":" + H + ":(ow-iw)/2:(oh-ih)/2";
        if (p.lut_path) graph += ",lut3d=file=" + filter_quoted_path(*p.lut_path);
        graph += ",format=yuv420p[base]; [base][1:v]overlay=0:0:shortest=1:format=auto[outv]";
        a.insert(a.end(), {"-filter_complex", graph, "-map", "[outv]"});
        // The question mark lets a source without sound pass. With separate audio the source's own
        // sound is left out.
        if (!p.uses_audio) a.insert(a.end(), {"-map", "0:a?", "-c:a", "aac", "-b:a", "192k"});
    } else {
        a.insert(a.end(), raw_input.begin(), raw_input.end());
        // RGBA must be converted to limited-range BT.709 to match the tags below, which only label
        // the stream; planar frames are passed on as they come.
        if (!planes) a.insert(a.end(), {"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"});
        a.insert(a.end(), {"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-color_range",
                           "tv"});
    }
    a.insert(a.end(), encoder.begin(), encoder.end());
    a.push_back(p.video_file);
    return a;
}

std::uint64_t frame_bytes(FramePixels pixels, std::uint32_t width, std::uint32_t height) {
    // Widening before the multiplication avoids 32-bit overflow. For 1920x1080 the area is
    // 2073600, giving 8294400 bytes as RGBA and 3110400 as YUV 4:2:0.
    const std::uint64_t area = std::uint64_t(width) * height;
    return pixels == FramePixels::Yuv420p ? area + 2 * ((area + 3) / 4) : area * 4;
}

ArgList stream_mux_args(const std::string& video, const std::string& audio, const std::string& out) {
    // Explicit maps take the picture from the first file and the sound from the second, whatever
    // else they hold.
    return {"-y",     "-nostats", "-loglevel", "error", "-i",   video,   "-i",        audio, "-map",
            "0:v:0",  "-map",     "1:a:0",     "-c:v",  "copy", "-c:a",  "aac",       "-b:a", "256k",
            "-shortest", "-movflags", "+faststart", out};
}

// FFmpeg unescapes a filter path twice, so the option level is escaped first and the graph level
// around it: a:b becomes 'a\:b'.
std::string filter_quoted_path(const std::string& path) {
    // Option level: a backslash makes the next character literal.
    std::string option;
    for (char c : path) {
        if (c == '\\' || c == '\'' || c == ':') option += '\\';
        option += c;
    }
    // Graph level: inside quotes only the apostrophe needs leaving the quotes.
    std::string quoted = "'";
    for (char c : option) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

// The id becomes part of a file name, so separators and dots are refused.
bool valid_session_id(const std::string& id) {
    if (id.empty()) return false;
    for (unsigned char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

std::string intermediate_video_path(const std::string& output, long long start_ms, const std::string& id) {
    return paths::with_extension(output, "temp_raw_" + std::to_string(start_ms) + "_" + id + ".mp4");
}

// Depends on the video path alone, so start and finish arrive at the same log file.
std::string stream_log_path(const std::string& video_file) { return paths::with_extension(video_file, "ffmpeg.log"); }

}  // namespace fennick::ffmpeg_export
