/*
 * Turns one "get_edge_tts_audio" request into a blocking synthesis call and answers with the audio
 * text or the error; the table at the end ties the command name to its handler.
 */
#include "edge_tts/commands.hpp"

#include <array>

#include "edge_tts/read_aloud.hpp"

namespace fennick::edge_tts {

namespace {

void get_edge_tts_audio_cmd(command::CommandRequest& req) {
    command::Args args(req);
    FENNICK_ARG(text, std::string, args, req, "text");
    FENNICK_OPT_ARG(voice, std::string, args, req, "voice");
    FENNICK_OPT_ARG(rate, float, args, req, "rate");
    FENNICK_OPT_ARG(use_macos_say, bool, args, req, "useMacosSay");
    auto audio = synthesize_read_aloud(text, voice, rate, use_macos_say.value_or(false));
    if (audio) req.answer.ok(Json(*audio));
    else req.answer.fail(audio.error());
}

constexpr std::array<command::CommandBinding, 1> kBindings = {{
    {"get_edge_tts_audio", &get_edge_tts_audio_cmd},
}};

}  // namespace

// The span points into kBindings, which must therefore keep static storage.
std::span<const command::CommandBinding> edge_tts_commands() { return kBindings; }

}  // namespace fennick::edge_tts
