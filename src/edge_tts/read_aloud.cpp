/*
 * Picks a service voice from the hint and the script of the text, wraps the text in SSML and
 * collects MP3 bytes over a web socket. synthesize_read_aloud drives this: it settles voice and
 * rate once, tries the service, and falls back to the local voice with the same two values. Each
 * attempt opens its own connection, sends the config frame before the request frame, and reads
 * until the turn ends or the peer closes. Audio gathered in a failed attempt is dropped.
 */
#include "edge_tts/read_aloud.hpp"

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/base64.hpp"
#include "core/random.hpp"
#include "core/settings.hpp"
#include "core/websocket.hpp"
#include "edge_tts/say.hpp"

namespace fennick::edge_tts {

namespace {

constexpr std::string_view kTimestamp = "Tue Apr 22 2025 12:00:00 GMT+0000 (Coordinated Universal Time)";
constexpr std::string_view kDefaultVoice = "vi-VN-HoaiMyNeural";
// Total tries, not extra ones: 2 means one retry, with a single pause between them.
constexpr int kAttempts = 2;
constexpr std::chrono::milliseconds kRetryPause{800};

// Code points of UTF-8 text; invalid bytes are skipped.
std::vector<char32_t> code_points(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte such as 0x90 matches no case and gives 0.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        // A sequence cut off by the end of the text is skipped bytewise too, which keeps the inner
        // loop from reading past the end.
        if (len == 0 || i + len > s.size()) {
            ++i;
            continue;
        }
        // The mask strips the length bits from the lead byte: for two bytes 0x7F >> 2 is 0x1F. C3
        // A9 gives 3, then (3 << 6) | 0x29 = 0xE9, "é".
        char32_t cp = len == 1 ? b : b & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Only the lead byte is dropped, so a valid character that begins inside the broken
        // sequence is still found.
        if (!ok) {
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

// The reverse of code_points: the size of the value picks one to four bytes. "đ" is 0x111, which
// gives 0xC0 | 4 = 0xC4 and 0x80 | 0x11 = 0x91.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Lower case for the Latin letters voice hints are written in (Vietnamese
// included: "Đức", "BÌNH", "Tuyên").
char32_t lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // In this range the small letter is 32 higher; 0xD7 is the multiplication sign and has no
    // case.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    // From here on capitals and small letters sit side by side, so the step is 1. Which parity is
    // the capital changes between ranges: "Đ" is 0x110, even, while the range from 0x139 has its
    // capitals on odd values.
    if (c >= 0x100 && c <= 0x137 && c % 2 == 0) return c + 1;
    if (c >= 0x139 && c <= 0x148 && c % 2 == 1) return c + 1;
    if (c >= 0x14A && c <= 0x177 && c % 2 == 0) return c + 1;
    if (c == 0x1A0 || c == 0x1AF) return c + 1;  // Ơ, Ư
    if (c >= 0x1E00 && c <= 0x1EFF && c % 2 == 0) return c + 1;
    return c;
}

std::string lower_text(std::string_view s) {
    std::string out;
    for (char32_t c : code_points(s)) append_utf8(out, lower(c));
    return out;
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }
// substr clamps to the length of `s`, so a text shorter than the prefix compares unequal instead
// of throwing.
bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The service voice the text's script calls for, if any.
std::optional<std::string> voice_by_script(std::string_view text) {
    bool kana = false, hangul = false, cjk = false;
    for (char32_t c : code_points(text)) {
        kana |= c >= 0x3040 && c <= 0x30FF;
        hangul |= c >= 0xAC00 && c <= 0xD7AF;
        cjk |= c >= 0x4E00 && c <= 0x9FA5;
    }
    // Kana and Hangul are tested before the shared ideographs, since Japanese and Korean text may
    // contain those as well. "音声です" sets both kana and cjk and must get the Japanese voice; a
    // single kana anywhere in the text is enough.
    if (kana) return "ja-JP-NanamiNeural";
    if (hangul) return "ko-KR-SunHiNeural";
    if (cjk) return "zh-CN-XiaoxiaoNeural";
    return std::nullopt;
}

// Matches substrings of the lower-cased hint, not whole words, and the first hit wins. The parts
// listed below must be lower case themselves, and accents count: "duc" does not match "đức".
std::optional<std::string> voice_by_hint(std::string_view hint) {
    const std::string v = lower_text(hint);
    auto any = [&](std::initializer_list<std::string_view> parts) {
        for (auto p : parts)
            if (contains(v, p)) return true;
        return false;
    };
    // Has to come before the "vi" prefix test: "vi-VN-NamMinh" satisfies both, and would otherwise
    // end up with the HoaiMy voice.
    if (any({"nam", "tuyên", "đức", "hoàng", "quốc", "bình"})) return "vi-VN-NamMinhNeural";
    if (starts(v, "vi") || any({"trang", "ly", "mai", "dung", "linh"})) return "vi-VN-HoaiMyNeural";
    if (starts(v, "zh") || any({"cmn", "chinese", "hsk"})) return "zh-CN-XiaoxiaoNeural";
    if (starts(v, "ja") || any({"japanese"})) return "ja-JP-NanamiNeural";
    if (starts(v, "ko") || any({"korean"})) return "ko-KR-SunHiNeural";
    if (starts(v, "es") || any({"spanish"})) return "es-ES-ElviraNeural";
    if (starts(v, "fr") || any({"french"})) return "fr-FR-DeniseNeural";
    if (starts(v, "de") || any({"german"})) return "de-DE-KatjaNeural";
    return std::nullopt;
}

// A missing, NaN or infinite rate means normal speed; a finite one passes unchanged, zero and
// negatives included.
float effective_rate(std::optional<float> rate) {
    if (!rate || !std::isfinite(*rate)) return 1.0f;
    return *rate;
}

}  // namespace

std::string random_uuid_text() { return random::uuid_text(); }

// A hint containing "Neural" (this exact case) counts as a full service voice name and is used as
// given, except that an English one yields to the script of the text: "en-US-GuyNeural" with
// Korean text becomes ko-KR-SunHiNeural, with "hello" it stays. Other hints go through
// voice_by_hint, then the script, then the default voice.
std::string resolve_voice(const std::optional<std::string>& hint, std::string_view text) {
    if (hint) {
        const std::string& v = *hint;
        if (contains(v, "Neural")) {
            if (starts(v, "en-")) return voice_by_script(text).value_or(v);
            return v;
        }
        if (auto by_hint = voice_by_hint(v)) return *by_hint;
    }
    return voice_by_script(text).value_or(std::string(kDefaultVoice));
}

std::string rate_text(float rate) {
    // Rounding matters because floats are inexact: 0.8f widens to about 0.80000001, so the product
    // is about -19.999999, and plain truncation would say -19%.
    double p = std::round((static_cast<double>(rate) - 1.0) * 100.0);  // halves away from zero
    // Casting a non-finite or too large double to an integer is undefined, so both cases are
    // removed before the cast.
    if (!std::isfinite(p)) p = 0;
    p = std::clamp(p, -1e9, 1e9);
    auto n = static_cast<long long>(p);
    // to_string writes the minus itself, so only the plus is added. The sign is taken from the
    // integer: 0.999 rounds to negative zero, becomes 0 and reads "+0%".
    return (n >= 0 ? "+" : "") + std::to_string(n) + "%";
}

// Both kinds of quote are replaced because ssml puts its values into single-quoted attributes
// while other callers may use double quotes.
std::string escape_xml(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

// A name with fewer than two dashes has no language part to cut out and falls back to "vi-VN".
std::string voice_language(std::string_view voice) {
    auto first = voice.find('-');
    if (first == std::string_view::npos) return "vi-VN";
    auto second = voice.find('-', first + 1);
    if (second == std::string_view::npos) return "vi-VN";
    return std::string(voice.substr(0, second));
}

std::string ssml(std::string_view voice, float rate, std::string_view text) {
    // The voice comes from the caller's hint: escaped so that it stays one
    // attribute value.
    return "<speak version='1.0' xmlns='http://www.w3.org/2001/10/synthesis' xml:lang='" +
           escape_xml(voice_language(voice)) + "'><voice name='" + escape_xml(voice) + "'><prosody rate='" +
           rate_text(rate) + "'>" + escape_xml(text) + "</prosody></voice></speak>";
}

// Header lines, a blank line, then the JSON body. The output format asked for here is what makes
// the "mp3:" prefix in synthesize_read_aloud true, so the two must change together.
std::string config_frame() {
    return "X-Timestamp:" + std::string(kTimestamp) +
           "\r\nContent-Type:application/json; charset=utf-8\r\nPath:speech.config\r\n\r\n"
           R"({"context":{"synthesis":{"audio":{"metadataoptions":{"sentenceBoundaryEnabled":"false",)"
           R"("wordBoundaryEnabled":"true"},"outputFormat":"audio-24khz-48kbitrate-mono-mp3"}}}})";
}

// The SSML goes in as it is, so it must already be escaped. The timestamp carries a trailing "Z"
// here, unlike in config_frame.
std::string request_frame(std::string_view request_id, std::string_view ssml_text) {
    return "X-RequestId:" + std::string(request_id) + "\r\nContent-Type:application/ssml+xml\r\nX-Timestamp:" +
           std::string(kTimestamp) + "Z\r\nPath:ssml\r\n\r\n" + std::string(ssml_text);
}

// The parts are joined without percent-encoding, so they must already be valid in a URL.
std::string service_url(std::string_view host, std::string_view token, std::string_view connection_id) {
    return "wss://" + std::string(host) +
           "/consumer/speech/synthesize/readaloud/edge/v1?TrustedClientToken=" + std::string(token) +
           "&ConnectionId=" + std::string(connection_id);
}

// The first two bytes are the header length h, high byte first, and the audio starts at h + 2:
// with 00 03 the header fills bytes 2 to 4 and audio begins at byte 5. If that length does not fit
// the message, the first blank line marks the start instead; without one, nothing is appended.
void append_audio(std::string_view m, std::string& audio) {
    if (m.size() >= 2) {
        std::size_t h = (static_cast<std::size_t>(static_cast<unsigned char>(m[0])) << 8) |
                        static_cast<unsigned char>(m[1]);
        if (m.size() >= h + 2) {
            audio.append(m.substr(h + 2));
            return;
        }
    }
    auto sep = m.find("\r\n\r\n");
    if (sep != std::string_view::npos) audio.append(m.substr(sep + 4));
}

Result<std::string> fetch_service_audio(std::string_view text, std::string_view voice, float rate,
                                        const ServiceLimits& limits) {
    websocket::Options options;
    options.headers = {{"Origin", settings::read_aloud_origin()}, {"User-Agent", settings::read_aloud_user_agent()}};
    options.connect_timeout = limits.connect;
    options.ca_file = settings::read_aloud_ca_file();
    const std::string url =
        service_url(settings::read_aloud_host(), settings::read_aloud_token(), random_uuid_text());
    auto client = websocket::Client::connect(url, options);
    if (!client) return client.take_error();

    if (auto st = client->send_text(config_frame()); !st) return st.take_error();
    std::string request_id = random::uuid_compact();
    if (auto st = client->send_text(request_frame(request_id, ssml(voice, rate, text))); !st)
        return st.take_error();

    // The clock starts after connecting and sending, which have limits of their own. It is checked
    // only between messages, so a receive begun just before the deadline can still run its full
    // time: with the defaults, up to about 75 seconds.
    const auto deadline = std::chrono::steady_clock::now() + limits.total;
    std::string audio;
    for (;;) {
        if (std::chrono::steady_clock::now() >= deadline) return Err("no end of audio within the time limit");
        auto m = client->receive(limits.per_message);
        if (!m) return m.take_error();
        // A close before the end marker is not an error by itself: audio received so far is still
        // returned.
        if (m->kind == websocket::Kind::Closed) break;
        if (m->kind == websocket::Kind::Text) {
            // The marker ends the turn; other text messages carry no audio and are passed over.
            if (contains(m->data, "Path:turn.end")) break;
            continue;
        }
        append_audio(m->data, audio);
    }
    // An exchange that ended normally but brought no sound counts as a failure, so that the caller
    // retries or falls back.
    if (audio.empty()) return Err("no audio received");
    return audio;
}

Result<std::string> synthesize_read_aloud(std::string_view text, std::optional<std::string> voice_hint,
                                          std::optional<float> rate, bool use_macos_say) {
    const std::string voice = resolve_voice(voice_hint, text);
    const float r = effective_rate(rate);
    if (use_macos_say) return synthesize_with_say(text, voice, r);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(kRetryPause);
        // The error of a failed attempt is not kept: after the last one the caller sees only what
        // the macOS voice returns.
        auto audio = fetch_service_audio(text, voice, r);
        if (audio) return "mp3:" + base64::encode(*audio);
    }
    return synthesize_with_say(text, voice, r);
}

}  // namespace fennick::edge_tts
