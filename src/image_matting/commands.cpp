/*
 * Binds two background-removal commands: one starts the job and answers from its callback, the
 * other answers at once.
 */
#include "image_matting/commands.hpp"

#include "image_matting/matting.hpp"

namespace fennick::image_matting {

namespace {

void remove_background_local(command::CommandRequest& req) {
    command::Args args(req);
    FENNICK_ARG(input, std::string, args, req, "imageInput");
    // The callback runs after this handler has returned, so it keeps its own copy of the answer
    // instead of referring to req.
    start_matting(std::move(input), [answer = req.answer](const Result<MattingResult>& r) {
        if (r) answer.ok(to_json(*r));
        else answer.fail(r.error());
    });
}

void check_matting_model_status_command(command::CommandRequest& req) { req.answer.ok(check_matting_model_status()); }

constexpr command::CommandBinding kBindings[] = {
    {"remove_background_local", remove_background_local},
    {"check_matting_model_status", check_matting_model_status_command},
};

}  // namespace

std::span<const command::CommandBinding> image_matting_commands() { return kBindings; }

}  // namespace fennick::image_matting
