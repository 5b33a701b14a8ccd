#pragma once
// The life of the studio process.

namespace fennick::lib {

// Keep-awake child, shell builder with its plugins, setup hook and command
// dispatcher, the host configuration (on its own 8 MiB thread), the
// application, then the event loop. Never returns: when the loop ends the
// process ends with _exit, leaving worker threads and their statics alone.
[[noreturn]] void run_app();

// The setup hook: runs once, after the window exists. It starts the
// automation bridge once that exists; nothing else starts at launch.
void on_app_setup();

}  // namespace fennick::lib
