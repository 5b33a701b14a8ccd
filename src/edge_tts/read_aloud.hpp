#pragma once
// The online read-aloud voice: SSML over a secure web socket, MP3 back in
// binary frames, two attempts, then the macOS voice.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace fennick::edge_tts {

// Speaks `text` and answers an audio result text: "mp3:" + base64 from the
// service, or "m4a:" + base64 from the macOS voice (when `use_macos_say` is
// set, or after both service attempts failed). Blocks the calling thread
// until done; safe to call from any thread, including runtime tasks.
Result<std::string> synthesize_read_aloud(std::string_view text, std::optional<std::string> voice_hint,
                                          std::optional<float> rate, bool use_macos_say);

// A version-4 UUID text, lower-case, hyphenated.
std::string random_uuid_text();

// ---- The pieces of the protocol ---------------------------------------------

// The service voice for a hint and a text.
std::string resolve_voice(const std::optional<std::string>& hint, std::string_view text);

// "+25%" for 1.25, "-20%" for 0.8, "+0%" for 1.0.
std::string rate_text(float rate);

// XML escaping for text and single- or double-quoted attribute values.
std::string escape_xml(std::string_view text);

// "vi-VN" for "vi-VN-HoaiMyNeural": the voice up to its second "-".
std::string voice_language(std::string_view voice);

std::string ssml(std::string_view voice, float rate, std::string_view text);
std::string config_frame();
std::string request_frame(std::string_view request_id, std::string_view ssml_text);
std::string service_url(std::string_view host, std::string_view token, std::string_view connection_id);

// Appends the audio of one binary message (after its header) to `audio`.
void append_audio(std::string_view message, std::string& audio);

struct ServiceLimits {
    std::chrono::milliseconds connect{10000};
    std::chrono::milliseconds per_message{15000};
    std::chrono::milliseconds total{60000};
};

// One attempt of the service protocol: the MP3 bytes, or why it failed.
Result<std::string> fetch_service_audio(std::string_view text, std::string_view voice, float rate,
                                        const ServiceLimits& limits = {});

}  // namespace fennick::edge_tts
