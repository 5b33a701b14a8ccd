#pragma once
// The user's own chat-model key in the system's credential store: one fixed
// item, read, saved and deleted by the page; no other item is reachable.
#include <span>

#include "lib/dispatcher.hpp"

namespace fennick::lib {

std::span<const CommandBinding> chat_key_commands();

}  // namespace fennick::lib
