#include "lib/module_bindings.hpp"

namespace fennick::lib {

const std::vector<std::span<const CommandBinding>>& module_bindings() {
    static const std::vector<std::span<const CommandBinding>> all = {
    };
    return all;
}

}  // namespace fennick::lib
