#pragma once
// The shell's own small commands: machine capabilities, the default video
// folder, reveal in Finder and the page's debug log. All run inline.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lib/dispatcher.hpp"

namespace fennick::lib {

std::span<const CommandBinding> system_commands();

// `os_version` and `os_major` from what `sw_vers -productVersion` printed.
struct OsVersion {
    std::string text;
    std::uint32_t major = 0;
};
OsVersion parse_os_version(std::string_view sw_vers_output);

}  // namespace fennick::lib
