/*
 * Turns token ids and a voice name into a base64 WAV answer. Both entry points call prepare, which
 * loads the session and reads the voice's style rows, then sequence_for, which frames the ids and
 * picks the row that fits their count. The graph runs through guarded_run while the slot's lock is
 * held; levelling and encoding follow after its release. Errors travel back as texts in Result,
 * and exceptions thrown by the run are turned into such texts too.
 */
#include "kokoro_tts/synthesis.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <limits>

#include "core/base64.hpp"
#include "core/files.hpp"
#include "core/text.hpp"
#include "kokoro_tts/files.hpp"
#include "kokoro_tts/session.hpp"

namespace fennick::kokoro_tts {

// The first declared input called "input_ids" or "tokens" takes the ids; failing that, the first
// input of the graph does, and with no inputs at all the name "input_ids" is assumed. For
// {"tokens", "ref_s", "speed"} the choice is "tokens", a 3D "ref_s" and a speed input.
InputChoice choose_inputs(const std::vector<std::string>& graph_inputs) {
    InputChoice c;
    for (const auto& name : graph_inputs) {
        if (name == "input_ids" || name == "tokens") {
            c.tokens = name;
            break;
        }
    }
    if (c.tokens.empty()) c.tokens = graph_inputs.empty() ? "input_ids" : graph_inputs.front();
    bool has_ref_s = std::find(graph_inputs.begin(), graph_inputs.end(), "ref_s") != graph_inputs.end();
    c.style = has_ref_s ? "ref_s" : "style";
    c.style_3d = has_ref_s;
    c.speed = std::find(graph_inputs.begin(), graph_inputs.end(), "speed") != graph_inputs.end();
    return c;
}

Result<std::vector<float>> run_kokoro_inference(const onnx::Session& session, std::span<const std::int64_t> ids,
                                                std::span<const float> style, float speed) {
    const InputChoice c = choose_inputs(session.input_names());
    auto tokens = onnx::tensor(ids, {1, static_cast<std::int64_t>(ids.size())});
    if (!tokens) return Err("Create token tensor failed: " + tokens.error());
    // Both shapes hold the same 256 floats; only the number of dimensions differs, to match what
    // the graph declares.
    auto style_t = c.style_3d ? onnx::tensor(style, {1, 1, static_cast<std::int64_t>(kStyleWidth)})
                              : onnx::tensor(style, {1, static_cast<std::int64_t>(kStyleWidth)});
    if (!style_t)
        return Err(std::string(c.style_3d ? "Create style 3D tensor failed: " : "Create style 2D tensor failed: ") +
                   style_t.error());
    // Only a placeholder: one of the two branches below assigns the real outcome before it is
    // read.
    Result<onnx::Value> out = Err("");
    const float speed_data[1] = {speed};
    if (c.speed) {
        auto speed_t = onnx::tensor(std::span<const float>(speed_data, 1), {1});
        if (!speed_t) return Err("Create speed tensor failed: " + speed_t.error());
        const onnx::NamedInput in[] = {{c.tokens, &*tokens}, {c.style, &*style_t}, {"speed", &*speed_t}};
        out = session.run_first(in);
        if (!out) return Err("Inference failed with speed: " + out.error());
    } else {
        const onnx::NamedInput in[] = {{c.tokens, &*tokens}, {c.style, &*style_t}};
        out = session.run_first(in);
        if (!out) return Err("Inference failed without speed: " + out.error());
    }
    auto samples = onnx::read_floats(*out);
    if (!samples) return Err("Extract output failed: " + samples.error());
    return samples;
}

void normalize_peak(std::vector<float>& samples) {
    float peak = 0.0f;
    for (float& s : samples) {
        // Cleared before the peak is measured: an infinite sample would make the peak infinite and
        // the gain 0, silencing the whole clip.
        if (!std::isfinite(s)) s = 0.0f;
        peak = std::max(peak, std::fabs(s));
    }
    if (peak > 0.001f) {
        // A peak of 0.5 gives a gain of 1.9 and ends at 0.95. A peak of 0.1 would need 9.5, is
        // held to 3.5 and ends at 0.35. A peak of 1.9 is turned down by 0.5. Near-silence is left
        // as it is by the test above, which also keeps a zero peak out of the division.
        const float gain = std::min(0.95f / peak, 3.5f);
        for (float& s : samples) s *= gain;
    }
}

namespace {

void put_u32(std::uint8_t* at, std::uint32_t v) {
    // Lowest byte first, whatever the machine's own order: 36 is stored as the bytes 36, 0, 0, 0.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put_u16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

// Clamped, scaled, truncated toward zero and saturated; NaN gives 0.
std::int16_t to_pcm16(float s) {
    // Tested first because clamp lets NaN through and converting NaN to an integer is undefined.
    // As for ordinary values, 0.5 scales to 16383.5 and becomes 16383, and -1.0 becomes -32767.
    if (std::isnan(s)) return 0;
    const float v = std::clamp(s, -1.0f, 1.0f) * 32767.0f;
    const float t = std::trunc(v);
    if (t >= 32767.0f) return 32767;
    if (t <= -32768.0f) return -32768;
    return static_cast<std::int16_t>(t);
}

}  // namespace

std::vector<std::uint8_t> encode_wav(std::span<const float> samples) { return encode_wav(samples, kSampleRate); }

std::vector<std::uint8_t> encode_wav(std::span<const float> samples, std::uint32_t sample_rate) {
    // Both size fields are 32-bit: a longer buffer saturates them.
    const std::uint64_t data_bytes64 = static_cast<std::uint64_t>(samples.size()) * 2;
    const std::uint32_t max32 = std::numeric_limits<std::uint32_t>::max();
    const std::uint32_t data_bytes = data_bytes64 > max32 ? max32 : static_cast<std::uint32_t>(data_bytes64);
    // The RIFF size counts what follows its own field: 44 header bytes less the first 8, plus the
    // data. One second at 24,000 Hz has 48,000 data bytes and a RIFF size of 48,036. Comparing
    // with max32 - 36 keeps the addition from wrapping.
    const std::uint32_t riff_size = data_bytes > max32 - 36 ? max32 : data_bytes + 36;
    std::vector<std::uint8_t> out(44 + samples.size() * 2);
    std::uint8_t* h = out.data();
    std::memcpy(h, "RIFF", 4);
    put_u32(h + 4, riff_size);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    // A 16-byte format block follows: PCM, one channel, the rate, bytes per second, 2 bytes per
    // frame and 16 bits per sample. A change of channels or sample width has to touch all the
    // dependent fields and the 2s used for sizes above.
    put_u32(h + 16, 16);
    put_u16(h + 20, 1);
    put_u16(h + 22, 1);
    put_u32(h + 24, sample_rate);
    put_u32(h + 28, sample_rate * 2);
    put_u16(h + 32, 2);
    put_u16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put_u32(h + 40, data_bytes);
    for (std::size_t i = 0; i < samples.size(); ++i)
        put_u16(h + 44 + 2 * i, static_cast<std::uint16_t>(to_pcm16(samples[i])));
    return out;
}

// Dots and slashes are outside the set, so a name such as "../x" is refused and cannot lead out of
// the voices folder.
bool is_valid_voice_name(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

Result<fs::path> resolve_voice_file(const fs::path& voices_dir, const std::string& voice) {
    std::string name = voice;
    // These two names are swapped before anything else, so a failed request for "kf_alpha" names
    // jf_alpha.bin in its error.
    if (name == "kf_alpha") name = "jf_alpha";
    else if (name == "km_koutarou") name = "jm_kumo";
    const fs::path requested = voices_dir / (name + ".bin");
    std::error_code ec;
    // Anything but a plain stem is a missing voice, never a path.
    if (is_valid_voice_name(name) && fs::exists(requested, ec)) return requested;
    // The first of these that exists answers instead, so a caller can get another voice than it
    // asked for without being told.
    for (const char* fallback : {"af_bella", "bf_isabella", "am_adam", "bm_george"}) {
        fs::path p = voices_dir / (std::string(fallback) + ".bin");
        if (fs::exists(p, ec)) return p;
    }
    return Err("Voice file not found: " + path_text(requested));
}

Result<float> checked_speed(double speed) {
    if (std::isfinite(speed) && speed > 0.0 && speed <= std::numeric_limits<float>::max())
        return static_cast<float>(speed);
    // Only for the message: converting a finite double beyond float's range, such as 1e300, would
    // be undefined, so it is held to 3.4e38 first. Infinity and NaN convert as they are.
    const double shown = std::isfinite(speed) ? std::clamp(speed, -3.4e38, 3.4e38) : speed;
    return Err("Invalid speed " + float_text(static_cast<float>(shown)) + ": it must be a finite number above 0");
}

std::string float_text(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    // Large enough for fixed notation: the largest float has 39 digits before the point, and the
    // smallest ones take roughly 50 characters.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

namespace {

// Opened like every file the user names (a FIFO or a device is refused, not
// waited on) and read no further than the last row a sequence can use.
Result<std::vector<float>> read_style_file(const fs::path& file) {
    int fd = -1;
    struct stat st {};
    if (int e = files::open_regular(file.c_str(), fd, st)) return Err("Read voice file: " + files::open_error_text(e));
    // Rows 0 to 509 of 256 four-byte floats make 522,240 bytes; anything beyond is not read. The
    // division by 4 below also drops an incomplete float at the end of the file.
    constexpr std::uint64_t kUsable = (kMaxStyleRow + 1) * kStyleWidth * sizeof(float);
    const std::uint64_t size = std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), kUsable);
    std::vector<float> floats(static_cast<std::size_t>(size) / 4);
    // Little-endian floats, as this machine stores them.
    static_assert(std::endian::native == std::endian::little);
    auto* out = reinterpret_cast<char*>(floats.data());
    const std::size_t want = floats.size() * 4;
    std::size_t got = 0;
    while (got < want) {
        // One read may return fewer bytes than asked for, so the loop goes on from got, and an
        // interrupted call is repeated. A return of 0 means the file shrank after its size was
        // taken, which is an error rather than a short result.
        const ssize_t n = ::read(fd, out + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = n < 0 ? text::last_os_error() : std::string("file ended early");
            ::close(fd);
            return Err("Read voice file: " + why);
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return floats;
}

struct Voice {
    std::vector<float> floats;
};

// The session comes first, so a missing model is reported ahead of a missing voice. The slot's
// lock is free again on return, and the voice file is read without holding it.
Result<Voice> prepare(const fs::path& model, const fs::path& voices_dir, const std::string& voice) {
    if (auto st = load_kokoro_session(model); !st) return st.take_error();
    auto file = resolve_voice_file(voices_dir, voice);
    if (!file) return file.take_error();
    auto floats = read_style_file(*file);
    if (!floats) return floats.take_error();
    return Voice{std::move(*floats)};
}

// The ids without zeros, framed by the model's own 0 ids, and the style row
// for their count.
struct Sequence {
    std::vector<std::int64_t> ids;
    // A view into Voice::floats, not a copy: the Voice must outlive the Sequence.
    std::span<const float> style;
};

Result<Sequence> sequence_for(const std::vector<std::int64_t>& tokens, const Voice& v) {
    Sequence s;
    s.ids.reserve(tokens.size() + 2);
    s.ids.push_back(0);
    for (auto t : tokens)
        if (t != 0) s.ids.push_back(t);
    // Counted before the closing 0 is added, so n is the number of non-zero tokens. For {5, 0, 7}
    // the ids are {0, 5, 7} at this point, n is 2 and the row is floats 512 to 767; the run then
    // gets {0, 5, 7, 0}. Sequences longer than 509 tokens share row 509.
    const std::size_t n = std::min(s.ids.size() - 1, kMaxStyleRow);
    if (v.floats.size() < n * kStyleWidth + kStyleWidth)
        return Err("Style index " + std::to_string(n) + " out of bounds (total floats: " +
                   std::to_string(v.floats.size()) + ")");
    s.style = std::span<const float>(v.floats).subspan(n * kStyleWidth, kStyleWidth);
    s.ids.push_back(0);
    return s;
}

// Also true for an empty list, so both callers treat no tokens and nothing but zeros alike.
bool all_zero(const std::vector<std::int64_t>& tokens) {
    return std::all_of(tokens.begin(), tokens.end(), [](std::int64_t t) { return t == 0; });
}

// The run under a guard: a fault inside it is answered, and the lock is
// released normally.
Result<std::vector<float>> guarded_run(const onnx::Session& session, const Sequence& s, float speed) {
    try {
        return run_kokoro_inference(session, s.ids, s.style, speed);
    } catch (const std::exception& e) {
        std::string what = e.what();
        return Err("ORT inference panicked: " + (what.empty() ? std::string("unknown panic") : what));
    } catch (...) {
        return Err("ORT inference panicked: unknown panic");
    }
}

// The lock was free between prepare and the run, so the slot's state is checked again here. Use
// the returned pointer only while that lock is held.
Result<onnx::Session*> session_in(KokoroSlot::Lock& lock) {
    if (lock.was_reset()) return Err("Kokoro session was reset due to a previous panic. Please try again.");
    if (!lock.get()) return Err("Kokoro model not loaded");
    return lock.get();
}

std::string wav_answer(std::vector<float>& samples) {
    normalize_peak(samples);
    return "wav:" + base64::encode(encode_wav(samples));
}

}  // namespace

Result<std::string> kokoro_infer_one(const fs::path& model, const fs::path& voices_dir,
                                     const std::vector<std::int64_t>& tokens, const std::string& voice, float speed) {
    auto v = prepare(model, voices_dir, voice);
    if (!v) return v.take_error();
    // Checked after prepare, so a missing model or voice is reported before an empty sequence.
    if (all_zero(tokens)) return Err("Empty token sequence");
    auto seq = sequence_for(tokens, *v);
    if (!seq) return seq.take_error();
    std::vector<float> samples;
    {
        // The block ends the lock before the WAV is built, so other users of the model do not wait
        // for the encoding.
        auto lock = kokoro_slot().take();
        auto session = session_in(lock);
        if (!session) return session.take_error();
        auto out = guarded_run(**session, *seq, speed);
        if (!out) return out.take_error();
        samples = std::move(*out);
    }
    return wav_answer(samples);
}

Result<std::string> kokoro_infer_batch(const fs::path& model, const fs::path& voices_dir,
                                       const std::vector<std::vector<std::int64_t>>& batch, const std::string& voice,
                                       float speed) {
    auto v = prepare(model, voices_dir, voice);
    if (!v) return v.take_error();
    std::vector<float> samples;
    {
        // One lock covers the whole batch, so no other run comes between its sequences. The first
        // error ends the batch and drops the audio made so far.
        auto lock = kokoro_slot().take();
        auto session = session_in(lock);
        if (!session) return session.take_error();
        for (const auto& tokens : batch) {
            // Skipped without an error, unlike in kokoro_infer_one. A batch with nothing to say
            // therefore answers with a WAV that is just the 44-byte header.
            if (all_zero(tokens)) continue;
            auto seq = sequence_for(tokens, *v);
            if (!seq) return seq.take_error();
            auto out = guarded_run(**session, *seq, speed);
            if (!out) return out.take_error();
            samples.insert(samples.end(), out->begin(), out->end());
        }
    }
    // Levelled once over the joined samples: a single gain keeps the sequences' loudness relative
    // to each other.
    return wav_answer(samples);
}

}  // namespace fennick::kokoro_tts
