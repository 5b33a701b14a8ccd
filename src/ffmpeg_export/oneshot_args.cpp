/*
 * Builds FFmpeg command lines as plain vectors of strings; nothing here starts a process or
 * touches a file. Most builders take a shared quiet prefix, then append inputs, filters, codecs
 * and last the output path, an order that matters because FFmpeg applies options to the next file
 * named. Joining has three routes: a stream copy driven by a list file, a plain re-encode, and a
 * re-encode that first brings the clips to one shape. The list file's text is also built here, but
 * the caller has to write it.
 */
#include "ffmpeg_export/oneshot_args.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/text.hpp"

namespace fennick::ffmpeg_export {

namespace {

// Without -y FFmpeg would ask or stop when the output already exists.
const ArgList kPrefix = {"-y", "-nostats", "-loglevel", "error"};

ArgList with_prefix(std::initializer_list<std::string> rest) {
    ArgList a = kPrefix;
    a.insert(a.end(), rest);
    return a;
}

}  // namespace

// to_chars writes no terminator, so the string ends at r.ptr; 0.1 becomes "0.100".
std::string three_decimals(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    return std::string(buf, r.ptr);
}

ArgList extract_audio_args(const std::string& in, const std::string& out, const std::string& format,
                           const std::string& bitrate) {
    ArgList a = with_prefix({"-i", in, "-vn"});
    // Matching ignores case, so "WAV" selects PCM, where the bitrate is ignored. A format not
    // recognised here falls through to MP3.
    std::string f = text::to_lower_ascii(format);
    if (f == "wav") a.insert(a.end(), {"-c:a", "pcm_s16le", "-ar", "44100"});
    else if (f == "aac" || f == "m4a") a.insert(a.end(), {"-c:a", "aac", "-b:a", bitrate});
    else a.insert(a.end(), {"-c:a", "libmp3lame", "-b:a", bitrate});
    a.push_back(out);
    return a;
}

// The frames are split because one copy must build the palette that the other is then drawn with.
// A height of -1 follows from the width and the picture's ratio.
ArgList gif_args(const std::string& in, const std::string& out, std::uint32_t fps, std::uint32_t scale_width) {
    std::string filter = "fps=" + std::to_string(fps) + ",scale=" + std::to_string(scale_width) +
                         ":-1:flags=lanczos,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse";
    return with_prefix({"-i", in, "-vf", filter, out});
}

// Copying streams needs clips with matching codecs and parameters. "-safe 0" lets the list name
// absolute paths, which the concat demuxer otherwise refuses.
ArgList concat_copy_args(const std::string& list_file, const std::string& out) {
    return with_prefix({"-f", "concat", "-safe", "0", "-i", list_file, "-c", "copy", "-movflags", "+faststart", out});
}

ArgList concat_reencode_args(const std::vector<std::string>& inputs, const std::string& out) {
    ArgList a = kPrefix;
    std::string graph;
    // Each input must have both a picture and a sound stream, since both are named; two inputs
    // give [0:v:0][0:a:0][1:v:0][1:a:0]concat=n=2.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        a.insert(a.end(), {"-i", inputs[i]});
        graph += "[" + std::to_string(i) + ":v:0][" + std::to_string(i) + ":a:0]";
    }
    graph += "concat=n=" + std::to_string(inputs.size()) + ":v=1:a=1[outv][outa]";
    a.insert(a.end(), {"-filter_complex", graph, "-map", "[outv]", "-map", "[outa]", "-c:v", "libx264", "-preset",
                       "fast", "-c:a", "aac", out});
    return a;
}

ArgList concat_normalized_args(const std::vector<MergeClip>& clips, const MergeTarget& target,
                               const std::string& out) {
    ArgList a = kPrefix;
    // Settled before the graph is built, because concat needs the same streams from each clip: one
    // clip with sound obliges the silent ones to supply some.
    bool any_audio = false;
    for (const auto& c : clips) {
        a.insert(a.end(), {"-i", c.path});
        any_audio = any_audio || c.has_audio;
    }
    const std::string w = std::to_string(target.width), h = std::to_string(target.height);
    std::string graph, joined;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const std::string n = std::to_string(i);
        // A 640x480 clip in a 1280x720 target scales to 960x720 and gets bars of (1280-960)/2 =
        // 160 pixels left and right. setsar=1 evens out pixel shapes, which concat requires to
        // match.
        graph += "[" + n + ":v:0]scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease,pad=" + w + ":" + h +
                 ":(ow-iw)/2:(oh-ih)/2,setsar=1,fps=" + target.rate + ",format=yuv420p[v" + n + "];";
        joined += "[v" + n + "]";
        if (!any_audio) continue;
        if (clips[i].has_audio)
            graph += "[" + n + ":a:0]aresample=48000,aformat=sample_fmts=fltp:channel_layouts=stereo[a" + n + "];";
        else
            graph += "anullsrc=r=48000:cl=stereo,atrim=duration=" + three_decimals(std::max(clips[i].duration_sec, 0.001)) +
                     "[a" + n + "];";
        // Labels are joined clip by clip, picture before sound, the order concat expects.
        joined += "[a" + n + "]";
    }
    graph += joined + "concat=n=" + std::to_string(clips.size()) + ":v=1:a=" + (any_audio ? "1" : "0") + "[outv]";
    if (any_audio) graph += "[outa]";
    a.insert(a.end(), {"-filter_complex", graph, "-map", "[outv]"});
    if (any_audio) a.insert(a.end(), {"-map", "[outa]"});
    a.insert(a.end(), {"-c:v", "libx264", "-preset", "fast", "-crf", "20", "-pix_fmt", "yuv420p"});
    if (any_audio) a.insert(a.end(), {"-c:a", "aac", "-b:a", "192k"});
    a.insert(a.end(), {"-movflags", "+faststart", out});
    return a;
}

std::string concat_list_text(const std::vector<std::string>& resolved_paths) {
    std::string text;
    for (const auto& p : resolved_paths) {
        std::string escaped;
        for (char c : p) {
            // Nothing can be escaped inside single quotes, so an apostrophe closes them, adds an
            // escaped one and reopens: it's becomes 'it'\''s'.
            if (c == '\'') escaped += "'\\''";
            else escaped += c;
        }
        text += "file '" + escaped + "'\n";
    }
    return text;
}

ArgList resize_args(const std::string& in, const std::string& out, const std::string& scale_filter,
                    std::uint32_t crf, bool muted) {
    ArgList a = with_prefix({"-i", in, "-vf", scale_filter, "-c:v", "libx264", "-preset", "medium", "-crf",
                             std::to_string(crf)});
    // The sound is either dropped or encoded again, never copied.
    if (muted) a.push_back("-an");
    else a.insert(a.end(), {"-c:a", "aac", "-b:a", "192k"});
    a.insert(a.end(), {"-movflags", "+faststart", out});
    return a;
}

ArgList trim_args(const std::string& in, const std::string& out, double start_sec, double end_sec) {
    double duration = end_sec - start_sec;
    // NaN fails every comparison, hence its own test. An end at or before the start still yields a
    // 0.1 second clip.
    if (std::isnan(duration) || duration < 0.1) duration = 0.1;
    // -ss ahead of -i seeks in the input, and -t takes a length rather than an end time: 5 to 12.5
    // gives "-ss 5.000" and "-t 7.500".
    return with_prefix({"-ss", three_decimals(start_sec), "-i", in, "-t", three_decimals(duration), "-c:v",
                        "libx264", "-preset", "fast", "-crf", "18", "-c:a", "aac", "-b:a", "192k", "-movflags",
                        "+faststart", out});
}

ArgList crop_args(const std::string& in, const std::string& out, std::uint32_t x, std::uint32_t y,
                  std::uint32_t width, std::uint32_t height) {
    // The filter wants the size before the position, the reverse of the parameter order.
    std::string filter = "crop=" + std::to_string(width) + ":" + std::to_string(height) + ":" + std::to_string(x) +
                         ":" + std::to_string(y);
    return with_prefix({"-i", in, "-vf", filter, "-c:v", "libx264", "-preset", "fast", "-crf", "18", "-c:a", "copy",
                        "-movflags", "+faststart", out});
}

ArgList cover_args(const std::string& in, const std::string& out, const double* seek_sec) {
    double seek = 0.1;
    // No seek time means 0.1, while a negative or NaN one means 0. NaN is tested first because
    // std::max would return it unchanged.
    if (seek_sec) seek = std::isnan(*seek_sec) ? 0.0 : std::max(*seek_sec, 0.0);
    return with_prefix(
        {"-ss", three_decimals(seek), "-i", in, "-vframes", "1", "-vf", "scale=720:-2", "-q:v", "2", out});
}

ArgList mux_args(const std::string& video, const std::string& audio, const std::string& out) {
    // This list skips the shared prefix, so FFmpeg keeps its normal log output. -shortest ends the
    // file with the shorter input.
    return {"-y", "-i", video, "-i", audio, "-c:v", "copy", "-c:a", "aac", "-b:a", "320k", "-shortest",
            "-movflags", "+faststart", out};
}

ArgList transcode_args(const std::string& in, const std::string& out, std::uint32_t crf,
                       const std::string& preset) {
    // Also built without the quiet prefix; crf and preset pass through unchecked.
    return {"-y", "-i", in, "-c:v", "libx264", "-crf", std::to_string(crf), "-preset", preset, "-pix_fmt",
            "yuv420p", "-c:a", "aac", "-b:a", "320k", "-movflags", "+faststart", out};
}

}  // namespace fennick::ffmpeg_export
