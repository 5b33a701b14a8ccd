#pragma once
// The host configuration: everything the web-view shell is built from. Built
// once at start-up by `build_app_context`; constant for the process's life.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/embedded_assets.hpp"

namespace fennick::lib {

struct Identity {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;
    std::string_view authors;
    std::string_view description;
    std::string_view package_name;
};

struct WindowConfig {
    std::string_view label;
    std::string_view title;
    std::string_view page;  // an embedded file, relative to the page origin
    int width, height;
    int min_width, min_height;
};

struct CspDirective {
    std::string_view name;
    std::span<const std::string_view> sources;
};

struct BundleConfig {
    std::span<const std::string_view> icons;
    std::span<const std::string_view> external_bin;
    std::string_view minimum_system_version;
    std::string_view dev_url;
    std::string_view frontend_dist;
};

struct AppContext {
    Identity identity;
    WindowConfig window;
    std::span<const CspDirective> csp;
    bool asset_protocol_enabled;
    std::span<const std::string_view> asset_scope;
    // Shell commands ("plugin:...") the capability allows.
    std::span<const std::string_view> allowed_shell_commands;
    // Development-server origins; honoured only by development builds.
    std::span<const std::string_view> dev_origins;
    BundleConfig bundle;
    std::span<const EmbeddedFile> files;
    std::span<const std::string_view> shared_hashes;
};

// The configuration (pure, constant data).
AppContext build_app_context();

// True when `name` is one of the allowed shell commands.
bool shell_command_allowed(const AppContext& ctx, std::string_view name);

// Page lookup: drops the origin, query, fragment and a trailing "/", then the
// path, path + ".html", path + "/index.html", else "/index.html".
const EmbeddedFile* lookup_page(const AppContext& ctx, std::string_view request);
// Exact lookup of one URL path.
const EmbeddedFile* find_file(const AppContext& ctx, std::string_view path);

// The decompressed bytes of an embedded file, or the decoder's complaint.
std::optional<std::string> decompress(const EmbeddedFile& file);

// The policy text for an HTML page: the nine directives in order, with the
// page's hashes, the shared hashes and the nonce added to script-src.
std::string csp_header(const AppContext& ctx, const EmbeddedFile& page, std::string_view nonce);

}  // namespace fennick::lib
