// Every FFmpeg command line, held against the documented lists.
#include <gtest/gtest.h>

#include <cmath>

#include "ffmpeg_export/oneshot_args.hpp"
#include "platform/encoder/encoder.hpp"
#include "video_engine/proxy/proxy.hpp"

using namespace fennick;
using namespace fennick::ffmpeg_export;

namespace {

// The table initialiser runs both sides of a row, so all the builders have been called before the
// first comparison. The name is there to tell the rows apart in a failure message.
struct Case {
    const char* name;
    ArgList actual;
    ArgList expected;
};

// Prepends the options shared by the quiet commands: overwrite without asking, no progress
// statistics, errors only. The mux, transcode and proxy rows below write their lists out in full,
// because mux and transcode start with a bare -y and the proxies put -y just before the output
// path.
ArgList P(std::initializer_list<std::string> rest) {
    ArgList a = {"-y", "-nostats", "-loglevel", "error"};
    a.insert(a.end(), rest);
    return a;
}

}  // namespace

TEST(OneShotArgs, ListsMatchTheDocumentedCommandLines) {
    // The seeks are named variables because cover_args takes a pointer, where null means "no seek
    // chosen" and differs from zero. Null gives 0.100, while -3 and NaN both become 0.000, and
    // 12.34567 is rounded to 12.346.
    const double seek_neg = -3, seek_nan = std::nan(""), seek_12 = 12.34567;
    // Lists are compared element by element, so the order of options is part of the contract. In
    // the trim and cover rows -ss stands before -i, which makes FFmpeg seek in the input instead
    // of decoding and dropping frames. Trim passes a length, not an end: 4.75 - 2.5 gives 2.250,
    // and an end before the start (1 - 3 = -2) is raised to 0.100. Audio format names match in
    // either case, as WAV and M4A show, and an unknown one such as ogg is encoded as mp3.
    const Case cases[] = {
        {"audio mp3 default", extract_audio_args("/i.mp4", "/o.mp3", "mp3", "320k"),
         P({"-i", "/i.mp4", "-vn", "-c:a", "libmp3lame", "-b:a", "320k", "/o.mp3"})},
        {"audio WAV ignores bit rate", extract_audio_args("/i.mp4", "/o.wav", "WAV", "128k"),
         P({"-i", "/i.mp4", "-vn", "-c:a", "pcm_s16le", "-ar", "44100", "/o.wav"})},
        {"audio m4a", extract_audio_args("/i", "/o", "M4A", "96k"),
         P({"-i", "/i", "-vn", "-c:a", "aac", "-b:a", "96k", "/o"})},
        {"audio aac", extract_audio_args("/i", "/o", "aac", "96k"),
         P({"-i", "/i", "-vn", "-c:a", "aac", "-b:a", "96k", "/o"})},
        {"audio ogg falls back to mp3", extract_audio_args("/i", "/o", "ogg", "64k"),
         P({"-i", "/i", "-vn", "-c:a", "libmp3lame", "-b:a", "64k", "/o"})},
        {"gif", gif_args("/i", "/o.gif", 15, 480),
         P({"-i", "/i", "-vf", "fps=15,scale=480:-1:flags=lanczos,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse",
            "/o.gif"})},
        {"concat copy", concat_copy_args("/m/j.concat.txt", "/m/j.mp4"),
         P({"-f", "concat", "-safe", "0", "-i", "/m/j.concat.txt", "-c", "copy", "-movflags", "+faststart",
            "/m/j.mp4"})},
        {"concat re-encode", concat_reencode_args({"a.mp4", "/b.mov"}, "/o.mp4"),
         P({"-i", "a.mp4", "-i", "/b.mov", "-filter_complex", "[0:v:0][0:a:0][1:v:0][1:a:0]concat=n=2:v=1:a=1[outv][outa]",
            "-map", "[outv]", "-map", "[outa]", "-c:v", "libx264", "-preset", "fast", "-c:a", "aac", "/o.mp4"})},
        {"resize default", resize_args("/i", "/o", "scale=trunc(iw/2)*2:trunc(ih/2)*2", 23, false),
         P({"-i", "/i", "-vf", "scale=trunc(iw/2)*2:trunc(ih/2)*2", "-c:v", "libx264", "-preset", "medium", "-crf",
            "23", "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "/o"})},
        {"resize muted", resize_args("/i", "/o", "scale=640:-2", 30, true),
         P({"-i", "/i", "-vf", "scale=640:-2", "-c:v", "libx264", "-preset", "medium", "-crf", "30", "-an",
            "-movflags", "+faststart", "/o"})},
        {"trim", trim_args("/i", "/o", 2.5, 4.75),
         P({"-ss", "2.500", "-i", "/i", "-t", "2.250", "-c:v", "libx264", "-preset", "fast", "-crf", "18", "-c:a",
            "aac", "-b:a", "192k", "-movflags", "+faststart", "/o"})},
        {"trim end before start", trim_args("/i", "/o", 3, 1),
         P({"-ss", "3.000", "-i", "/i", "-t", "0.100", "-c:v", "libx264", "-preset", "fast", "-crf", "18", "-c:a",
            "aac", "-b:a", "192k", "-movflags", "+faststart", "/o"})},
        {"crop", crop_args("/i", "/o", 10, 20, 300, 400),
         P({"-i", "/i", "-vf", "crop=300:400:10:20", "-c:v", "libx264", "-preset", "fast", "-crf", "18", "-c:a",
            "copy", "-movflags", "+faststart", "/o"})},
        {"cover no seek", cover_args("/i", "/o.jpg", nullptr),
         P({"-ss", "0.100", "-i", "/i", "-vframes", "1", "-vf", "scale=720:-2", "-q:v", "2", "/o.jpg"})},
        {"cover negative seek", cover_args("/i", "/o.jpg", &seek_neg),
         P({"-ss", "0.000", "-i", "/i", "-vframes", "1", "-vf", "scale=720:-2", "-q:v", "2", "/o.jpg"})},
        {"cover NaN seek", cover_args("/i", "/o.jpg", &seek_nan),
         P({"-ss", "0.000", "-i", "/i", "-vframes", "1", "-vf", "scale=720:-2", "-q:v", "2", "/o.jpg"})},
        {"cover rounded seek", cover_args("/i", "/o.jpg", &seek_12),
         P({"-ss", "12.346", "-i", "/i", "-vframes", "1", "-vf", "scale=720:-2", "-q:v", "2", "/o.jpg"})},
        {"mux", mux_args("/v.mp4", "/a.wav", "/o.mp4"),
         {"-y", "-i", "/v.mp4", "-i", "/a.wav", "-c:v", "copy", "-c:a", "aac", "-b:a", "320k", "-shortest",
          "-movflags", "+faststart", "/o.mp4"}},
        {"transcode", transcode_args("/i", "/o", 18, "slow"),
         {"-y", "-i", "/i", "-c:v", "libx264", "-crf", "18", "-preset", "slow", "-pix_fmt", "yuv420p", "-c:a", "aac",
          "-b:a", "320k", "-movflags", "+faststart", "/o"}},
        {"proxy hardware", video_engine::proxy_hw_args("/i.mov", "/p.mp4"),
         {"-i", "/i.mov", "-vf", "scale=-2:720,format=yuv420p", "-fps_mode", "cfr", "-c:v", "h264_videotoolbox",
          "-b:v", "3500k", "-g", "15", "-bf", "0", "-c:a", "copy", "-y", "/p.mp4"}},
        {"proxy software", video_engine::proxy_sw_args("/i.mov", "/p.mp4"),
         {"-i", "/i.mov", "-vf", "scale=-2:720,format=yuv420p", "-fps_mode", "cfr", "-c:v", "libx264", "-preset",
          "ultrafast", "-crf", "23", "-g", "15", "-bf", "0", "-c:a", "copy", "-y", "/p.mp4"}},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, so one run shows all
    // the lists that differ.
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(OneShotArgs, ConcatListQuotesApostrophes) {
    // FFmpeg's concat list has no escape inside single quotes, so an apostrophe closes the quote,
    // adds a backslash-escaped apostrophe and opens the quote again. In the file the name reads
    // '/m/it'\''s.mp4'; the doubled backslash is just C++ spelling. Each entry, the last one
    // included, ends in a line break.
    EXPECT_EQ(concat_list_text({"/m/a.mp4", "/m/it's.mp4"}), "file '/m/a.mp4'\nfile '/m/it'\\''s.mp4'\n");
}

// The branch is chosen at compile time, so a build checks just the arguments of the platform it
// was made for. A change to one tail has to be tested on that platform.
TEST(EncoderLayer, StreamTailPerPlatform) {
#ifdef __APPLE__
    EXPECT_EQ(platform::encoder::stream_encoder_args(),
              (ArgList{"-c:v", "h264_videotoolbox", "-b:v", "15M", "-allow_sw", "1", "-tag:v", "avc1", "-profile:v",
                       "high", "-movflags", "+faststart"}));
    EXPECT_EQ(platform::encoder::hw_decode_args(), (ArgList{"-hwaccel", "videotoolbox"}));
    EXPECT_STREQ(platform::encoder::target_triple(), "aarch64-apple-darwin");
#else
    EXPECT_EQ(platform::encoder::stream_encoder_args(),
              (ArgList{"-c:v", "libx264", "-preset", "veryfast", "-b:v", "15M", "-pix_fmt", "yuv420p", "-tag:v",
                       "avc1", "-profile:v", "high", "-movflags", "+faststart"}));
    // No hardware decoding is expressed as an empty list, which a caller can splice into a command
    // line without a special case.
    EXPECT_TRUE(platform::encoder::hw_decode_args().empty());
#endif
}
