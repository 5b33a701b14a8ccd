/*
 * Binds one command name to a handler that starts the sign-in and answers with its opening message
 * or error, without waiting for the sign-in's outcome.
 */
#include "google_auth/commands.hpp"

#include "google_auth/oauth.hpp"

namespace fennick::google_auth {

namespace {

void open_google_auth_command(command::CommandRequest& req) {
    auto r = open_google_auth();
    if (r) req.answer.ok(Json(*r));
    else req.answer.fail(r.error());
}

constexpr command::CommandBinding kBindings[] = {
    {"open_google_auth", open_google_auth_command},
};

}  // namespace

std::span<const command::CommandBinding> google_auth_commands() { return kBindings; }

}  // namespace fennick::google_auth
