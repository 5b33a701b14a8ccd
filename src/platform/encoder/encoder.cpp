#include "platform/encoder/encoder.hpp"

namespace fennick::platform::encoder {

const char* target_triple() {
#if defined(__APPLE__) && defined(__aarch64__)
    return "aarch64-apple-darwin";
#elif defined(__APPLE__)
    return "x86_64-apple-darwin";
#elif defined(__aarch64__)
    return "aarch64-unknown-linux-gnu";
#else
    return "x86_64-unknown-linux-gnu";
#endif
}

#ifdef __APPLE__

std::vector<std::string> hw_decode_args() { return {"-hwaccel", "videotoolbox"}; }

std::vector<std::string> stream_encoder_args() {
    return {"-c:v", "h264_videotoolbox", "-b:v", "15M", "-allow_sw", "1", "-tag:v", "avc1",
            "-profile:v", "high", "-movflags", "+faststart"};
}

#else

// FFmpeg decodes in software here.
std::vector<std::string> hw_decode_args() { return {}; }

// The overlay of the pass-through form hands over RGBA, and libx264 would then
// choose 4:4:4, which the high profile cannot carry: force 4:2:0.
std::vector<std::string> stream_encoder_args() {
    return {"-c:v", "libx264", "-preset", "veryfast", "-b:v", "15M", "-pix_fmt", "yuv420p", "-tag:v", "avc1",
            "-profile:v", "high", "-movflags", "+faststart"};
}

#endif

}  // namespace fennick::platform::encoder
