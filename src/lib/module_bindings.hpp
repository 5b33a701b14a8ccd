#pragma once
#include <span>
#include <vector>

#include "lib/dispatcher.hpp"

namespace fennick::lib {

// Every feature module's command bindings; one line per module.
const std::vector<std::span<const CommandBinding>>& module_bindings();

}  // namespace fennick::lib
