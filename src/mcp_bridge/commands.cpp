#include "mcp_bridge/commands.hpp"

namespace fennick::mcp_bridge {

namespace {

constexpr command::CommandBinding kBindings[] = {
    {"", nullptr},
};

}  // namespace

std::span<const command::CommandBinding> mcp_bridge_commands() { return std::span(kBindings).first(0); }

}  // namespace fennick::mcp_bridge
