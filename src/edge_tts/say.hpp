#pragma once
// The macOS voice: `say` into AIFF, `afconvert` into M4A (AAC), answered as
// "m4a:" + base64.
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace fennick::edge_tts {

// Speaks `text` with the macOS voice matching the service voice `voice`.
// Blocks the calling thread while the two tools run. Temporary files
// "/tmp/fen_tts_<n>.aiff" and ".m4a" are created by us before the tools
// write them and removed after use.
Result<std::string> synthesize_with_say(std::string_view text, std::string_view voice, float rate);

// "Linh" for "vi-VN-NamMinhNeural", "Samantha" when nothing matches.
std::string macos_voice(std::string_view service_voice);

// Words per minute for `say -r`: rate × 175, truncated toward zero, never
// below 0.
std::string words_per_minute(float rate);

}  // namespace fennick::edge_tts
