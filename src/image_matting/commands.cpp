#include "image_matting/commands.hpp"

#include "image_matting/matting.hpp"

namespace fennick::image_matting {

namespace {

void remove_background_local(command::CommandRequest& req) {
    command::Args args(req);
    FENNICK_ARG(input, std::string, args, req, "imageInput");
    auto r = run_matting_in_background(input);
    if (r) req.answer.ok(to_json(*r));
    else req.answer.fail(r.error());
}

void check_matting_model_status_command(command::CommandRequest& req) { req.answer.ok(check_matting_model_status()); }

constexpr command::CommandBinding kBindings[] = {
    {"remove_background_local", remove_background_local},
    {"check_matting_model_status", check_matting_model_status_command},
};

}  // namespace

std::span<const command::CommandBinding> image_matting_commands() { return kBindings; }

}  // namespace fennick::image_matting
