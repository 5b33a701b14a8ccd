/*
 * Binds the speech commands to the model and synthesis functions and turns their results into
 * answers. Checking and speaking run on the calling thread, prewarming waits for a blocking task,
 * and a download answers later from its completion callback. The batch command reads its items
 * through the codec defined here and synthesises them one after another.
 */
#include "vieneu_tts/commands.hpp"

#include <array>

#include "core/download.hpp"
#include "core/runtime.hpp"
#include "vieneu_tts/model.hpp"
#include "vieneu_tts/synthesis.hpp"

namespace fennick::vieneu_tts {
namespace {

// The anonymous namespace is closed after this type so that the codec can be specialised in
// fennick::command, ahead of its use by the batch handler.
struct BatchItem {
    std::uint64_t scene_index = 0;
    std::string text;
    std::string voice_name;
    std::optional<std::string> style;
    std::optional<float> speed;
};

}  // namespace
}  // namespace fennick::vieneu_tts

namespace fennick::command {
// Fields are checked in a fixed order and the first error is returned, so an item with both a bad
// "text" and a bad "speed" reports "text". Item keys are in snake case, unlike the single
// command's "voiceName".
template <>
struct ArgCodec<vieneu_tts::BatchItem> {
    static Result<vieneu_tts::BatchItem> read(const Json& v) {
        if (!v.is_object()) return Err(detail::invalid_type(v, "struct VieneuBatchItemRequest"));
        vieneu_tts::BatchItem item;
        auto scene = record_field<std::uint64_t>(v, "scene_index");
        if (!scene) return scene.take_error();
        auto text = record_field<std::string>(v, "text");
        if (!text) return text.take_error();
        auto voice = record_field<std::string>(v, "voice_name");
        if (!voice) return voice.take_error();
        auto style = record_field<std::optional<std::string>>(v, "style");
        if (!style) return style.take_error();
        auto speed = record_field<std::optional<float>>(v, "speed");
        if (!speed) return speed.take_error();
        item.scene_index = *scene;
        item.text = std::move(*text);
        item.voice_name = std::move(*voice);
        item.style = std::move(*style);
        item.speed = *speed;
        return item;
    }
};
}  // namespace fennick::command

namespace fennick::vieneu_tts {
namespace {

using command::Args;
using command::CommandRequest;

void check_model(CommandRequest& req) { req.answer.ok(vieneu_model_info(vieneu_model_path(), vieneu_model_url())); }

void download(CommandRequest& req) {
    // One download at a time, on its own thread: the task ends here and
    // callers that come meanwhile get the same answer.
    static auto* flight = new download::Flight<OrderedJson>();
    // The flight object is never deleted, so a download still running at exit does not lose it to
    // static destructors. The callback holds its own copy of the answer channel because this
    // handler returns before the download ends.
    flight->start([] { return download_vieneu_model(vieneu_model_path(), vieneu_model_url()); },
                  [answer = req.answer](const Result<OrderedJson>& r) {
                      if (r) answer.ok(*r);
                      else answer.fail(r.error());
                  });
}

// Wraps the prewarm's own status so that it stays apart from a failure of the task that ran it.
struct PrewarmOutcome {
    Status value;
};

void prewarm(CommandRequest& req) {
    auto r = runtime::run_blocking<PrewarmOutcome>(
        [model = vieneu_model_path()]() -> Result<PrewarmOutcome> { return PrewarmOutcome{vieneu_prewarm_task(model)}; });
    if (!r) return req.answer.fail("Prewarm task join error: " + r.error());
    // The task itself finished, but the status passed on here may still be a prewarm failure.
    req.answer.reply(r->value);
}

void speak(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(text, std::string, args, req, "text");
    FENNICK_ARG(voice, std::string, args, req, "voiceName");
    FENNICK_OPT_ARG(style, std::string, args, req, "style");
    FENNICK_OPT_ARG(speed, float, args, req, "speed");
    auto r = vieneu_synthesize(text, voice, style, speed);
    if (!r) return req.answer.fail(r.error());
    req.answer.ok(serialize_speech(*r));
}

void speak_batch(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(items, std::vector<BatchItem>, args, req, "requests");
    OrderedJson results = OrderedJson::array();
    float total = 0.0f;
    // Items run in request order, and the batch is all or nothing: the first failure answers with
    // its error and drops the results gathered so far. An empty list answers with empty results
    // and a total of 0.
    for (const auto& item : items) {
        auto r = vieneu_synthesize(item.text, item.voice_name, item.style, item.speed);
        if (!r) return req.answer.fail(r.error());
        OrderedJson j = OrderedJson::object();
        j["scene_index"] = item.scene_index;
        // The audio text can be large, so it is moved into the answer; the duration and sample
        // rate read afterwards are untouched by that move.
        j["audio_base64"] = std::move(r->audio_base64);
        j["duration_sec"] = r->duration_sec;
        j["sample_rate"] = r->sample_rate;
        j["voice_name"] = std::move(r->voice_name);
        // The total is the plain sum of the clips, with no gaps added: 1.5 and 2.0 seconds give
        // 3.5.
        total += r->duration_sec;
        results.push_back(std::move(j));
    }
    OrderedJson answer = OrderedJson::object();
    answer["results"] = std::move(results);
    answer["total_duration_sec"] = total;
    req.answer.ok(answer);
}

}  // namespace

// The table is static because the returned span only points at it.
std::span<const command::CommandBinding> vieneu_tts_commands() {
    static const std::array<command::CommandBinding, 5> bindings = {{
        {"vieneu_check_model", &check_model},
        {"vieneu_download_model", &download},
        {"vieneu_prewarm", &prewarm},
        {"vieneu_speak", &speak},
        {"vieneu_speak_batch", &speak_batch},
    }};
    return bindings;
}

}  // namespace fennick::vieneu_tts
