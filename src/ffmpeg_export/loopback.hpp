#pragma once
// A TCP listener on the loopback interface, on a port the system chooses.
#include <cstdint>

#include "core/result.hpp"

namespace fennick::ffmpeg_export {

// Listens on 127.0.0.1:0 with address reuse and a backlog of 128. The
// descriptor (close-on-exec, blocking) belongs to the caller.
Result<int> bind_loopback_listener();

// The port a listener was given.
Result<std::uint16_t> listener_port(int fd);

// Opens a connection to 127.0.0.1:port and closes it at once (wakes a
// blocked accept); failures are ignored.
void poke_loopback(std::uint16_t port);

}  // namespace fennick::ffmpeg_export
