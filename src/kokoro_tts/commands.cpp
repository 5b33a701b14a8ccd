/*
 * Binds seven speech commands to handlers that read arguments, run the work and answer the page.
 * The model check and voice list answer directly. Prewarming, speech and phonemes go through
 * join_blocking and wait for their result, while the download starts on a shared flight and
 * answers later from a callback. A job's own error and a failure to run it travel in two nested
 * Results, so each gets its own message.
 */
#include "kokoro_tts/commands.hpp"

#include <array>

#include "core/download.hpp"
#include "core/outlet.hpp"
#include "core/runtime.hpp"
#include "kokoro_tts/files.hpp"
#include "kokoro_tts/phonemes.hpp"
#include "kokoro_tts/session.hpp"
#include "kokoro_tts/synthesis.hpp"

namespace fennick::kokoro_tts {

namespace {

using command::Args;
using command::CommandRequest;

// The speed as the page sends it (a 32-bit float), kept as read so that an
// out-of-range value is refused rather than converted.
struct Speed {
    double value = 0;
};

}  // namespace
}  // namespace fennick::kokoro_tts

namespace fennick::command {
template <>
struct ArgCodec<kokoro_tts::Speed> {
    // Accepts any JSON number, integers included, and leaves the range to checked_speed; "f32" is
    // only the type named in the error.
    static Result<kokoro_tts::Speed> read(const Json& v) {
        if (!v.is_number()) return Err(detail::invalid_type(v, "f32"));
        return kokoro_tts::Speed{v.get<double>()};
    }
};
}  // namespace fennick::command

namespace fennick::kokoro_tts {
namespace {

void check_model(CommandRequest& req) { req.answer.ok(kokoro_model_info(kokoro_model_path(), kokoro_model_url())); }

void list_voices_command(CommandRequest& req) {
    Json names = Json::array();
    for (auto& n : list_voices(kokoro_voices_dir())) names.push_back(n);
    req.answer.ok(names);
}

void download(CommandRequest& req) {
    DownloadEvents events;
    events.progress = [](std::uint64_t received, std::uint64_t total) {
        OrderedJson p = OrderedJson::object();
        p["downloaded_bytes"] = received;
        p["total_bytes"] = total;
        outlet::emit("kokoro-download-progress", p);
    };
    const fs::path model = kokoro_model_path();
    // The path is captured by value because the event callbacks outlive this handler.
    events.done = [model](std::uint64_t total) {
        OrderedJson p = OrderedJson::object();
        p["total_bytes"] = total;
        p["path"] = path_text(model);
        outlet::emit("kokoro-download-done", p);
    };
    // One download at a time, on its own thread: the task ends here and
    // callers that come meanwhile get the same answer.
    static auto* flight = new download::Flight<std::string>();
    // The job and the answer callback hold copies of all they use, as they can run after req is
    // gone.
    flight->start([model, events] { return download_model(model, kokoro_model_url(), events); },
                  [answer = req.answer](const Result<std::string>& r) {
                      if (r) answer.ok(Json(*r));
                      else answer.fail(r.error());
                  });
}

// Job results and abnormal ends told apart: the job's own errors are values.
template <class T>
struct JobOutcome {
    Result<T> value;
};

// The outer Result fails when run_blocking itself fails; the inner one is what the job returned. A
// job that returns an error thus gives a successful outer Result with a failed inner one, and
// callers must test the outer first.
template <class T, class F>
Result<Result<T>> join_blocking(F job) {
    auto r = runtime::run_blocking<JobOutcome<T>>([job]() -> Result<JobOutcome<T>> { return JobOutcome<T>{job()}; });
    if (!r) return r.take_error();
    return std::move(r->value);
}

void prewarm(CommandRequest& req) {
    // The model path is looked up here, before the job is handed over, whereas the speech jobs
    // look theirs up while running.
    auto r = join_blocking<void>([model = kokoro_model_path()] { return kokoro_prewarm_task(model); });
    if (!r) return req.answer.fail("Prewarm task panicked: " + r.error());
    req.answer.reply(*r);
}

// Holds the calling thread until the job ends. Only a failure to run the job gets panic_prefix;
// the job's own error is passed on unchanged.
template <class F>
void answer_blocking(CommandRequest& req, const std::string& panic_prefix, F job) {
    auto r = join_blocking<std::string>(std::move(job));
    if (!r) return req.answer.fail(panic_prefix + r.error());
    if (!*r) return req.answer.fail(r->error());
    // "wav:" + base64 and phoneme texts: quoted once, without a JSON tree.
    req.answer.ok_json_text(json_quote(**r));
}

void speak(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(tokens, std::vector<std::int64_t>, args, req, "tokens");
    FENNICK_ARG(voice, std::string, args, req, "voice");
    FENNICK_ARG(speed_arg, Speed, args, req, "speed");
    // Checked before the job is started, so a refused speed costs no model work.
    auto speed = checked_speed(speed_arg.value);
    if (!speed) return req.answer.fail(speed.error());
    answer_blocking(req, "Kokoro speak job panicked: ",
                    [tokens = std::move(tokens), voice = std::move(voice), s = *speed] {
                        return kokoro_infer_one(kokoro_model_path(), kokoro_voices_dir(), tokens, voice, s);
                    });
}

void speak_batch(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(batch, std::vector<std::vector<std::int64_t>>, args, req, "tokensBatch");
    FENNICK_ARG(voice, std::string, args, req, "voice");
    FENNICK_ARG(speed_arg, Speed, args, req, "speed");
    auto speed = checked_speed(speed_arg.value);
    if (!speed) return req.answer.fail(speed.error());
    // One voice and one speed apply to the whole batch, and the answer is a single string, as for
    // speak.
    answer_blocking(req, "Kokoro batch job panicked: ",
                    [batch = std::move(batch), voice = std::move(voice), s = *speed] {
                        return kokoro_infer_batch(kokoro_model_path(), kokoro_voices_dir(), batch, voice, s);
                    });
}

void phonemize(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(text, std::string, args, req, "text");
    FENNICK_OPT_ARG(lang, std::string, args, req, "lang");
    // A request without a language is treated as "en-us".
    answer_blocking(req, "kokoro_phonemize error: ",
                    [text = std::move(text), lang = lang.value_or("en-us")] { return phonemize_with_espeak(text, lang); });
}

}  // namespace

std::span<const command::CommandBinding> kokoro_tts_commands() {
    // Static because the returned span points into it. The count must match the rows: a missing
    // row would leave an empty binding at the end.
    static const std::array<command::CommandBinding, 7> bindings = {{
        {"kokoro_check_model", &check_model},
        {"kokoro_prewarm", &prewarm},
        {"kokoro_download_model", &download},
        {"kokoro_list_voices", &list_voices_command},
        {"kokoro_phonemize", &phonemize},
        {"kokoro_speak", &speak},
        {"kokoro_speak_batch", &speak_batch},
    }};
    return bindings;
}

}  // namespace fennick::kokoro_tts
