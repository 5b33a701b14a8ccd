#pragma once
// The web-view application shell: one window hosting the system web view, the
// page's own scheme serving the embedded files, the asset scheme for local
// files, the command bridge, events and window scripts (as the process's
// outlet), and the two built-in plugins (dialogs and message boxes; opening
// with the system). On Linux it is WebKitGTK 4.1 on GTK 3.
//
// Use: create a Builder (it draws the per-launch bridge key), add plugins, the
// setup hook and the command handler, build() with the configuration, then
// run() on the main thread.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "command/command.hpp"

namespace fennick::webview {

// The page scheme's origin and the bridge's reserved path under it.
inline constexpr std::string_view kPageOrigin = "vantrel://localhost";
inline constexpr std::string_view kIpcPath = "/__fennick_ipc__/";

struct PageFile {
    std::string bytes;
    std::string mime;
    std::string csp;  // Content-Security-Policy header; empty for none
};

struct ShellConfig {
    std::string product_name;
    std::string version;
    std::string identifier;  // names the application-data folder
    std::string window_label;
    std::string window_title;
    int width = 800, height = 600, min_width = 0, min_height = 0;
    std::string start_url;  // vantrel://localhost/<page> (or a development server)
    // Origins whose pages may call commands (the page's own, plus the
    // development server's in development builds).
    std::vector<std::string> command_origins;
    // The page scheme's files: the request URI in, the file out (nothing: 404).
    std::function<std::optional<PageFile>(std::string_view uri)> serve_page;
    // The capability check for shell commands ("plugin:...").
    std::function<bool(std::string_view)> shell_command_allowed;
};

enum class Plugin { Dialog, ShellOpen };

// The page's named commands: true when taken (answered now or later), false
// when unknown (the request is left for the shell to refuse).
using CommandHandler = std::function<bool(command::CommandRequest&&)>;

class Shell {
public:
    virtual ~Shell() = default;
    // Runs the event loop: opens the window, calls the setup hook once, and
    // returns when the loop ends (the window was closed).
    virtual void run() = 0;
};

class Builder {
public:
    Builder();  // draws the 16-byte bridge key from the system's entropy source
    Builder& plugin(Plugin p);
    Builder& setup(std::function<void()> hook);
    Builder& invoke_handler(CommandHandler handler);
    // Which long number array each command declares: read from the message
    // text straight into bytes or floats.
    Builder& array_keys(command::ArrayKeyLookup lookup);
    // Initialises the toolkit and the web context; the failure text is the
    // toolkit's (no display, for example).
    Result<std::unique_ptr<Shell>> build(ShellConfig config);

    struct Parts {
        std::string key;  // 16 random bytes as hex, drawn when the builder is made
        bool dialogs = false;
        bool shell_open = false;
        std::function<void()> setup;
        CommandHandler handler;
        command::ArrayKeyLookup array_keys;
    };

private:
    Parts parts_;
};

// "plugin:shell|open" accepts only these addresses:
// ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+
bool shell_open_allowed(const std::string& target);

}  // namespace fennick::webview
