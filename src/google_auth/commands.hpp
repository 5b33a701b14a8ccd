#pragma once
// The sign-in's command for the dispatcher.
#include <span>

#include "command/command.hpp"

namespace fennick::google_auth {

std::span<const command::CommandBinding> google_auth_commands();

}  // namespace fennick::google_auth
