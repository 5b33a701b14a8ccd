/*
 * Connects the speech-recognition commands to the model and transcription functions. Each handler
 * reads its arguments from the request, calls one function and turns the result into an answer.
 * The download answers through a callback, while the other handlers answer before they return.
 */
#include "whisper_local/commands.hpp"

#include <array>

#include "whisper_local/models.hpp"
#include "whisper_local/transcribe.hpp"

namespace fennick::whisper_local {

namespace {

using command::Args;
using command::CommandRequest;

void check_whisper_models_status_cmd(CommandRequest& req) { req.answer.ok(to_json(models_status())); }

void delete_whisper_model_cmd(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(model_type, std::string, args, req, "modelType");
    req.answer.reply(delete_model(model_type));
}

void download_whisper_model_cmd(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(model_type, std::string, args, req, "modelType");
    // The callback holds its own copy of the answer, so it does not depend on req still existing
    // when the outcome arrives.
    start_download(model_type, [answer = req.answer](const Result<std::string>& r) {
        if (r) answer.ok(Json(*r));
        else answer.fail(r.error());
    });
}

void transcribe_whisper_local_cmd(CommandRequest& req) {
    Args args(req);
    // About a million samples a minute: read from the request text straight
    // into floats.
    FENNICK_FLOATS_ARG(pcm, req, "pcm");
    FENNICK_OPT_ARG(language, std::string, args, req, "language");
    FENNICK_OPT_ARG(model_type, std::string, args, req, "modelType");
    // Language and model type are passed on as optionals, so transcribe decides what an absent one
    // means.
    auto r = transcribe(pcm, language, model_type);
    if (r) req.answer.ok(to_json(*r));  // built after the slot is released
    else req.answer.fail(r.error());
}

}  // namespace

std::span<const command::CommandBinding> whisper_local_commands() {
    // Static because the returned span only points at the array. The "pcm" entry declares that
    // field as 32-bit floats, matching the name the handler reads, so the two must change
    // together.
    static const std::array<command::CommandBinding, 4> bindings = {{
        {"check_whisper_models_status", &check_whisper_models_status_cmd},
        {"download_whisper_model", &download_whisper_model_cmd},
        {"delete_whisper_model", &delete_whisper_model_cmd},
        {"transcribe_whisper_local", &transcribe_whisper_local_cmd, {"pcm", command::NumberKind::F32}},
    }};
    return bindings;
}

}  // namespace fennick::whisper_local
