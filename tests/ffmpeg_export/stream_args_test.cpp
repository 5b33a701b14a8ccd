// The streaming render's command lines and names, held against the documented forms.
#include <gtest/gtest.h>

#include "ffmpeg_export/stream_args.hpp"

using namespace fennick::ffmpeg_export;

namespace {

// The encoder tail and decode options are passed to stream_args as plain lists, so these fixed
// macOS values give the same expectations on any build platform. They repeat what the EncoderLayer
// test expects under __APPLE__.
const ArgList kMacTail = {"-c:v", "h264_videotoolbox", "-b:v", "15M", "-allow_sw", "1", "-tag:v", "avc1",
                          "-profile:v", "high", "-movflags", "+faststart"};
const ArgList kMacDecode = {"-hwaccel", "videotoolbox"};
// Raw video carries no header, so pixel format, size and rate must be stated, and they must come
// before the -i they describe. Frames arrive on standard input.
const ArgList kRaw = {"-f", "rawvideo", "-pix_fmt", "rgba", "-s", "1080x1920", "-r", "30", "-i", "pipe:0"};

// Joins argument groups in the order given, so that an expected command line can be read as
// prefix, inputs, filters, encoder tail and output.
ArgList cat(std::initializer_list<ArgList> parts) {
    ArgList out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The base plan sets just size, rate and output and leaves the rest at its defaults, which yields
// the RGBA form with no source clip. Tests change single fields from here.
StreamPlan plan() {
    StreamPlan p;
    p.width = 1080;
    p.height = 1920;
    p.fps = 30;
    p.video_file = "/m/out.mp4";
    return p;
}

}  // namespace

TEST(StreamArgs, PlainAndPassThroughForms) {
    const ArgList prefix = {"-y", "-nostats", "-loglevel", "error"};
    // The source clip is brought to the output rate, its timestamps restart at zero, and it is
    // shrunk or grown to fit inside 1080x1920, then padded equally on both sides.
    const std::string graph =
        "[0:v]fps=30,setpts=PTS-STARTPTS,scale=1080:1920:force_original_aspect_ratio=decrease,pad=1080:1920:(ow-iw)/"
        "2:(oh-ih)/2";
    // Input 1 is the piped frame stream, laid over the clip, which is input 0. The colour table
    // filter, when there is one, goes between graph and this tail, so it changes the clip but not
    // the overlay.
    const std::string tail_graph = ",format=yuv420p[base]; [base][1:v]overlay=0:0:shortest=1:format=auto[outv]";

    StreamPlan plain = plan();
    StreamPlan planes = plan();
    planes.pixels = FramePixels::Yuv420p;
    StreamPlan pass = plan();
    pass.source_video = "/s/clip.mov";
    pass.trim_start = 12.34567;
    pass.trim_duration = 0.001;
    // Copied after the source and trims are set, then changed. Each plan has one trim value of
    // 0.001, which yields no option: pass loses its -t and pass_audio its -ss. With uses_audio
    // set, the clip's own sound is not mapped, as the "0:a?" and audio encoder options disappear.
    StreamPlan pass_audio = pass;
    pass_audio.uses_audio = true;
    pass_audio.trim_start = 0.001;
    pass_audio.trim_duration = 2.5;
    pass_audio.lut_path = "/l/look.cube";

    // The plain and planes rows are handed decode options too, yet expect none in the result,
    // since raw frames need no decoder. Yuv420p frames skip the -vf conversion but keep the colour
    // tags.
    struct Case {
        const char* name;
        ArgList actual, expected;
    } cases[] = {
        {"plain", stream_args(plain, kMacDecode, kMacTail),
         cat({prefix, kRaw,
              {"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-color_primaries", "bt709",
               "-color_trc", "bt709", "-colorspace", "bt709", "-color_range", "tv"},
              kMacTail, {"/m/out.mp4"}})},
        {"planes: no conversion, the same tags",
         stream_args(planes, kMacDecode, kMacTail),
         cat({prefix, {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "1080x1920", "-r", "30", "-i", "pipe:0"},
              {"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-color_range", "tv"},
              kMacTail, {"/m/out.mp4"}})},
        {"pass-through, own audio", stream_args(pass, kMacDecode, kMacTail),
         cat({prefix, kMacDecode, {"-ss", "12.346", "-i", "/s/clip.mov"}, kRaw,
              {"-filter_complex", graph + tail_graph, "-map", "[outv]", "-map", "0:a?", "-c:a", "aac", "-b:a", "192k"},
              kMacTail, {"/m/out.mp4"}})},
        {"pass-through, mixed audio, table", stream_args(pass_audio, kMacDecode, kMacTail),
         cat({prefix, kMacDecode, {"-t", "2.500", "-i", "/s/clip.mov"}, kRaw,
              {"-filter_complex", graph + ",lut3d=file='/l/look.cube'" + tail_graph, "-map", "[outv]"}, kMacTail,
              {"/m/out.mp4"}})},
        {"pass-through without hardware decode", stream_args(pass, {}, {"-c:v", "libx264"}),
         cat({prefix, {"-ss", "12.346", "-i", "/s/clip.mov"}, kRaw,
              {"-filter_complex", graph + tail_graph, "-map", "[outv]", "-map", "0:a?", "-c:a", "aac", "-b:a", "192k",
               "-c:v", "libx264", "/m/out.mp4"}})},
        {"mux", stream_mux_args("/m/v.mp4", "/m/a.wav", "/m/o.mp4"),
         {"-y", "-nostats", "-loglevel", "error", "-i", "/m/v.mp4", "-i", "/m/a.wav", "-map", "0:v:0", "-map", "1:a:0",
          "-c:v", "copy", "-c:a", "aac", "-b:a", "256k", "-shortest", "-movflags", "+faststart", "/m/o.mp4"}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(StreamArgs, FrameBytesPerForm) {
    // RGBA takes 4 bytes a pixel: 1080 * 1920 * 4 = 8294400. Planar 4:2:0 takes one and a half, a
    // full luma plane plus two quarter-size chroma planes, so a 2x2 frame is 4 + 1 + 1 = 6.
    EXPECT_EQ(frame_bytes(FramePixels::Rgba, 1080, 1920), 8294400u);
    EXPECT_EQ(frame_bytes(FramePixels::Yuv420p, 1080, 1920), 3110400u);
    EXPECT_EQ(frame_bytes(FramePixels::Yuv420p, 2, 2), 6u);
    // the largest sides the session takes do not overflow
    EXPECT_EQ(frame_bytes(FramePixels::Rgba, 16384, 16384), 1073741824u);
}

TEST(StreamArgs, TablePathSurvivesBothFilterParsers) {
    // The path is unescaped twice by FFmpeg, first as part of the filter graph and then as an
    // option value. The outer quotes serve the first pass; a backslash before a colon or backslash
    // serves the second.
    EXPECT_EQ(filter_quoted_path("/l/look.cube"), "'/l/look.cube'");
    EXPECT_EQ(filter_quoted_path("/a:b/c.cube"), "'/a\\:b/c.cube'");
    EXPECT_EQ(filter_quoted_path("/a\\b.cube"), "'/a\\\\b.cube'");
    // Without the C++ escapes the result is '/it\'\''s.cube'. The first pass keeps the quoted
    // backslash, takes the escaped apostrophe and joins the rest into /it\'s.cube, which the
    // second pass reads as /it's.cube.
    EXPECT_EQ(filter_quoted_path("/it's.cube"), "'/it\\'\\''s.cube'");
}

TEST(StreamArgs, SessionIdsAndDerivedNames) {
    // An id becomes part of a file name, so just ASCII letters, digits, hyphen and underscore
    // pass. Separators, dots, spaces, a trailing line break and the empty id are refused.
    for (const char* ok : {"fen_stream_1718000000000", "A-z_09", "x"}) EXPECT_TRUE(valid_session_id(ok)) << ok;
    for (const char* bad : {"", "../x", "a b", "a/b", "a.b", "é", "a\n"}) EXPECT_FALSE(valid_session_id(bad)) << bad;
    // The intermediate file stays in the output's folder: the extension is cut off, then
    // .temp_raw_, the time, the id and .mp4 are appended.
    const std::string v = intermediate_video_path("/Users/a/Movies/.fen_temp_stream_opt_1718000000000.mp4",
                                                  1718000000456, "fen_stream_1718000000000");
    EXPECT_EQ(v, "/Users/a/Movies/.fen_temp_stream_opt_1718000000000.temp_raw_1718000000456_fen_stream_"
                 "1718000000000.mp4");
    // Only the last extension is replaced, so the earlier dots in the name survive.
    EXPECT_EQ(stream_log_path(v), "/Users/a/Movies/.fen_temp_stream_opt_1718000000000.temp_raw_1718000000456_fen_"
                                  "stream_1718000000000.ffmpeg.log");
    EXPECT_EQ(stream_log_path("/Users/a/Movies/.fen_temp_stream_opt_1718000000000.mp4"),
              "/Users/a/Movies/.fen_temp_stream_opt_1718000000000.ffmpeg.log");
    // A leading dot marks a hidden file, not an extension, so nothing is cut here.
    EXPECT_EQ(stream_log_path("/m/.hidden"), "/m/.hidden.ffmpeg.log");
}
