/*
 * Turns text into a playable data URL, trying the local model first and the online voice second.
 * The local path loads the session, converts the text to ids, runs the graph under the slot's
 * lock, then levels and encodes the samples with the lock released. An error from that path leads
 * to the online voice, but a job that ends abnormally is returned as an error. Both paths fill the
 * same result type, and is_local_model tells them apart.
 */
#include "vieneu_tts/synthesis.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/base64.hpp"
#include "core/runtime.hpp"
#include "core/text.hpp"
#include "edge_tts/read_aloud.hpp"
#include "kokoro_tts/synthesis.hpp"
#include "onnx/runtime.hpp"
#include "vieneu_tts/model.hpp"
#include "vieneu_tts/text.hpp"

namespace fennick::vieneu_tts {

namespace {

// The outer loop walks the graph's inputs, so the graph's order decides and not the order of the
// names: inputs {"text", "token"} give "text". With no match the default is returned without
// checking that the graph has it.
std::string first_named(const std::vector<std::string>& inputs, std::initializer_list<const char*> names,
                        const char* otherwise) {
    for (const auto& in : inputs)
        for (const char* n : names)
            if (in == n) return in;
    return otherwise;
}

}  // namespace

VieneuInputs choose_vieneu_inputs(const std::vector<std::string>& graph_inputs) {
    VieneuInputs c;
    c.tokens = first_named(graph_inputs, {"token", "input_ids", "text"}, "tokens");
    c.voice = first_named(graph_inputs, {"voice", "speaker", "spk"}, "voice_id");
    c.speed = std::find(graph_inputs.begin(), graph_inputs.end(), "speed") != graph_inputs.end();
    return c;
}

void shape_level(std::vector<float>& samples) {
    float peak = 0.0f;
    for (float& s : samples) {
        if (!std::isfinite(s)) s = 0.0f;
        peak = std::max(peak, std::fabs(s));
    }
    // Near-silence is left as it is, since scaling it up would only amplify noise.
    if (peak < 1e-6f) return;
    // The floor of 0.01 limits the gain for quiet clips. A peak of 0.5 gets a gain of 1.782 and
    // reaches 0.891, while a peak of 0.001 gets 89.1 and reaches only 0.0891.
    const float gain = 0.891f / std::max(peak, 0.01f);
    for (float& s : samples) {
        float y = s * gain;
        if (y > 0.95f) y = 0.95f + (y - 0.95f) * 0.2f;
        if (y < -0.95f) y = -0.95f + (y + 0.95f) * 0.2f;
        s = std::clamp(y, -1.0f, 1.0f);
    }
}

float clamp_speed(std::optional<float> speed) {
    float s = speed.value_or(1.0f);
    // NaN has to go before the clamp, because its comparisons are all false and std::clamp would
    // hand it back. Infinity needs no such care and becomes 2.0.
    if (std::isnan(s)) s = 1.0f;
    return std::clamp(s, 0.5f, 2.0f);
}

Result<LocalSpeech> vieneu_local_inference(const std::filesystem::path& model, const std::string& voice_name,
                                           const std::string& text, const std::string& /*style*/, float speed) {
    if (auto st = load_vieneu_session(model); !st) return st.take_error();
    const VieneuVoice* voice = find_vieneu_voice(voice_name);
    // An unknown name does not fail: it speaks with the first row of the table, speaker 1.
    if (!voice) voice = &kVieneuVoices[0];
    // For "Hi" the ids are {0, 82, 115, 0}, so the token tensor below has shape {1, 4}. This
    // array, speaker and speed_value are declared outside the locked block so that they outlive
    // the tensors built over them.
    const std::vector<std::int64_t> ids = vieneu_token_ids(normalize_vieneu_text(text));
    const std::array<std::int64_t, 1> speaker = {static_cast<std::int64_t>(voice->speaker_id)};
    const std::array<float, 1> speed_value = {speed};

    std::vector<float> samples;
    {
        auto lock = vieneu_slot().take();
        // The load above released the lock, so a download may have emptied the slot in between.
        // The session has to be tested again under this lock before it is used.
        if (lock.was_reset() || !lock.get()) return Err("Failed to get VieNeu ONNX session");
        const onnx::Session& session = *lock.get();
        const VieneuInputs names = choose_vieneu_inputs(session.input_names());
        auto tok = onnx::tensor(std::span<const std::int64_t>(ids), {1, static_cast<std::int64_t>(ids.size())});
        if (!tok) return Err("Create token tensor failed: " + tok.error());
        auto spk = onnx::tensor(std::span<const std::int64_t>(speaker), {1});
        if (!spk) return Err("Create voice tensor failed: " + spk.error());
        std::vector<onnx::NamedInput> inputs = {{names.tokens, &*tok}, {names.voice, &*spk}};
        // Declared outside the if because inputs keeps a pointer to the tensor, which must stay
        // valid until run_first returns.
        Result<onnx::Value> spd = onnx::Value();
        if (names.speed) {
            spd = onnx::tensor(std::span<const float>(speed_value), {1});
            if (!spd) return Err("Create speed tensor failed: " + spd.error());
            inputs.push_back({"speed", &*spd});
        }
        auto out = session.run_first(inputs);
        if (!out) return Err("VieNeu inference failed: " + out.error());
        auto floats = onnx::read_floats(*out);
        if (!floats) return Err("Extract VieNeu audio tensor failed: " + floats.error());
        samples = std::move(*floats);
    }
    shape_level(samples);
    LocalSpeech r;
    r.data_url = "data:audio/wav;base64," + base64::encode(kokoro_tts::encode_wav(samples, kSampleRate));
    // Counts one sample per frame: 96000 samples make 2.0 seconds.
    r.duration_sec = static_cast<float>(samples.size()) / static_cast<float>(kSampleRate);
    return r;
}

std::string fallback_data_url(const std::string& audio) {
    if (audio.rfind("mp3:", 0) == 0) return "data:audio/mp3;base64," + audio.substr(4);
    if (audio.rfind("m4a:", 0) == 0) return "data:audio/m4a;base64," + audio.substr(4);
    return "data:audio/mp3;base64," + audio;
}

// The audio_base64 field carries a complete data URL with its media type, not bare base64.
OrderedJson serialize_speech(const VieneuSpeech& s) {
    OrderedJson j = OrderedJson::object();
    j["audio_base64"] = s.audio_base64;
    j["duration_sec"] = s.duration_sec;
    j["sample_rate"] = s.sample_rate;
    j["voice_name"] = s.voice_name;
    j["is_local_model"] = s.is_local_model;
    return j;
}

namespace {

// A job's own error told apart from an abnormal end.
struct JobOutcome {
    Result<LocalSpeech> value;
};

}  // namespace

Result<VieneuSpeech> vieneu_synthesize(const std::string& text, const std::string& voice_name,
                                       const std::optional<std::string>& style, std::optional<float> speed_arg) {
    const std::string trimmed(text::trim(text));
    if (trimmed.empty()) return Err("Text cannot be empty for VieNeu synthesis");
    const float speed = clamp_speed(speed_arg);
    const std::string chosen_style = style.value_or("tu_nhien");

    const std::filesystem::path model = vieneu_model_path();
    std::error_code ec;
    if (std::filesystem::exists(model, ec)) {
        // The job captures locals by reference, which works because this call waits for its
        // outcome. JobOutcome keeps two failures apart: the outer one ends the request below,
        // while an inference error inside it falls through to the online voice.
        auto joined = runtime::run_blocking<JobOutcome>([&]() -> Result<JobOutcome> {
            return JobOutcome{vieneu_local_inference(model, voice_name, trimmed, chosen_style, speed)};
        });
        if (!joined) return Err("VieNeu speak task panicked: " + joined.error());
        if (joined->value) {
            VieneuSpeech s;
            s.audio_base64 = std::move(joined->value->data_url);
            s.duration_sec = joined->value->duration_sec;
            s.sample_rate = kSampleRate;
            s.voice_name = voice_name;
            s.is_local_model = true;
            return s;
        }
    }

    const VieneuVoice* row = find_vieneu_voice(voice_name);
    // The gender column decides, not the region, which also uses "Nam" as a value. An unknown name
    // gets the male voice, in line with the local path, whose first row is male too. The
    // string_view makes this a comparison of text and not of pointers.
    const std::string fallback_voice =
        (!row || std::string_view(row->gender) == "Nam") ? "vi-VN-NamMinhNeural" : "vi-VN-HoaiMyNeural";
    auto audio = edge_tts::synthesize_read_aloud(trimmed, fallback_voice, speed, false);
    if (!audio) return audio.take_error();
    VieneuSpeech s;
    s.audio_base64 = fallback_data_url(*audio);
    const float words = static_cast<float>(std::max<std::size_t>(word_count(trimmed), 1));
    // The length is estimated from the text, not measured from the audio: 13 words at speed 1.0
    // give 5.0 seconds and at 2.0 give 2.5. One word at 1.0 would give about 0.38, so the floor
    // makes it 0.5.
    s.duration_sec = std::max(words / (speed * 2.6f), 0.5f);
    s.sample_rate = 24000;
    s.voice_name = voice_name;
    s.is_local_model = false;
    return s;
}

}  // namespace fennick::vieneu_tts
