/*
 * Holds the shell's fixed configuration and answers questions about it. `build_app_context`
 * gathers constant tables and the embedded files into one context, made mostly of views into
 * static data, and the other functions that take a context only read it. For a page request,
 * `lookup_page` turns the URL into an embedded file, `decompress` yields its bytes, and
 * `csp_header` builds the policy text from the context's directives and that file's script hashes.
 * Shell command names are checked against the allowed list by exact match.
 */
#include "lib/host_config.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

#include "core/percent.hpp"

namespace fennick::lib {

namespace {

using SV = std::string_view;

// Sources of the command bridge: its scheme and its HTTP form.
#define IPC_SOURCES "ipc:", "http://ipc.localhost"

// In a content security policy this list is the fallback for fetch directives that `kCsp` does not
// name, such as object-src.
constexpr SV kDefaultSrc[] = {"'self'", IPC_SOURCES, "vantrel:", "asset:", "data:", "blob:", "https:", "http:"};
constexpr SV kWorkerSrc[] = {"'self'", "vantrel:", "asset:", "blob:", "data:"};
// With no frame-src in `kCsp`, browsers apply this list to frames as well.
constexpr SV kChildSrc[] = {"'self'", "blob:", "vantrel:", "asset:"};
// The fixed part only: `csp_header` appends the hashes and the nonce to this directive.
constexpr SV kScriptSrc[] = {"'self'", "'unsafe-inline'", "'unsafe-eval'", "blob:"};
constexpr SV kMediaSrc[] = {"'self'", "vantrel:", "asset:", "blob:", "data:", "https:", "http:"};
constexpr SV kConnectSrc[] = {"'self'", IPC_SOURCES, "vantrel:", "asset:", "blob:", "data:",
                              "https:", "http:", "wss:", "ws:"};
constexpr SV kImgSrc[] = {"'self'", "vantrel:", "asset:", "blob:", "data:", "https:", "http:"};
constexpr SV kStyleSrc[] = {"'self'", "'unsafe-inline'", "https:"};
constexpr SV kFontSrc[] = {"'self'", "data:", "https:"};

// The order here is the order in the policy text. `csp_header` recognises "script-src" by its
// name, so a changed spelling would drop the hashes and the nonce.
const CspDirective kCsp[] = {
    {"default-src", kDefaultSrc}, {"worker-src", kWorkerSrc}, {"child-src", kChildSrc},
    {"script-src", kScriptSrc},   {"media-src", kMediaSrc},   {"connect-src", kConnectSrc},
    {"img-src", kImgSrc},         {"style-src", kStyleSrc},   {"font-src", kFontSrc},
};

// Handed on as written; nothing here expands the "$" names.
constexpr SV kAssetScope[] = {"**",           "$HOME/**",    "$AUDIO/**",        "$DOWNLOAD/**",
                              "$DOCUMENT/**", "$DESKTOP/**", "$APPLOCALDATA/**", "$APPDATA/**"};

// The capability: the nine default core sets, window dragging, the dialogs,
// opening with the system and the update set.
constexpr SV kAllowed[] = {
    // core:app:default
    "plugin:app|version", "plugin:app|name", "plugin:app|vantrel_version", "plugin:app|identifier",
    "plugin:app|bundle_type", "plugin:app|register_listener", "plugin:app|remove_listener",
    "plugin:app|default_window_icon", "plugin:app|set_app_theme", "plugin:app|fetch_data_store_identifiers",
    "plugin:app|remove_data_store",
    // core:event:default
    "plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to",
    // core:image:default
    "plugin:image|new", "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|rgba",
    "plugin:image|size",
    // core:menu:default
    "plugin:menu|new", "plugin:menu|append", "plugin:menu|prepend", "plugin:menu|insert", "plugin:menu|remove",
    "plugin:menu|remove_at", "plugin:menu|items", "plugin:menu|get", "plugin:menu|popup",
    "plugin:menu|create_default", "plugin:menu|set_as_app_menu", "plugin:menu|set_as_window_menu",
    "plugin:menu|text", "plugin:menu|set_text", "plugin:menu|is_enabled", "plugin:menu|set_enabled",
    "plugin:menu|set_accelerator", "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_as_help_menu_for_nsapp", "plugin:menu|is_checked", "plugin:menu|set_checked",
    "plugin:menu|set_icon",
    // core:path:default
    "plugin:path|resolve_directory", "plugin:path|resolve", "plugin:path|normalize", "plugin:path|join",
    "plugin:path|dirname", "plugin:path|extname", "plugin:path|basename", "plugin:path|is_absolute",
    // core:resources:default
    "plugin:resources|close",
    // core:tray:default
    "plugin:tray|new", "plugin:tray|get_by_id", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_menu", "plugin:tray|set_tooltip", "plugin:tray|set_title", "plugin:tray|set_visible",
    "plugin:tray|set_temp_dir_path", "plugin:tray|set_icon_as_template", "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_show_menu_on_left_click",
    // core:webview:default
    "plugin:webview|get_all_webviews", "plugin:webview|webview_position", "plugin:webview|webview_size",
    "plugin:webview|internal_toggle_devtools",
    // core:window:default
    "plugin:window|get_all_windows", "plugin:window|scale_factor", "plugin:window|inner_position",
    "plugin:window|outer_position", "plugin:window|inner_size", "plugin:window|outer_size",
    "plugin:window|is_fullscreen", "plugin:window|is_minimized", "plugin:window|is_maximized",
    "plugin:window|is_focused", "plugin:window|is_decorated", "plugin:window|is_resizable",
    "plugin:window|is_maximizable", "plugin:window|is_minimizable", "plugin:window|is_closable",
    "plugin:window|is_visible", "plugin:window|is_enabled", "plugin:window|title",
    "plugin:window|current_monitor", "plugin:window|primary_monitor", "plugin:window|monitor_from_point",
    "plugin:window|available_monitors", "plugin:window|cursor_position", "plugin:window|theme",
    "plugin:window|is_always_on_top", "plugin:window|internal_toggle_maximize",
    // window dragging, dialogs, opening with the system, updates
    "plugin:window|start_dragging",
    "plugin:dialog|open", "plugin:dialog|save", "plugin:dialog|message", "plugin:dialog|confirm",
    "plugin:shell|open",
    "plugin:updater|check", "plugin:updater|download", "plugin:updater|download_and_install",
    "plugin:updater|install",
};
// Makes a change to the allowed list deliberate: adding or dropping a command fails to compile
// until this count is changed too.
static_assert(std::size(kAllowed) == 103);

constexpr SV kDevOrigins[] = {"http://localhost:3005", "http://127.0.0.1:3005"};

constexpr SV kIcons[] = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                         "icons/icon.ico",  "icons/icon.png",    "icons/icon-512.png"};
constexpr SV kExternalBin[] = {"binaries/ffmpeg"};

}  // namespace

// The spans refer to arrays with static storage, so the returned context can be copied freely and
// stays valid. The braces fill the structs by position, and neighbouring fields often share a
// type, so reordering a struct's members would still compile but mix up the values.
AppContext build_app_context() {
    AppContext c{};
    c.identity = {"Fennick AI Studio",
                  "1.0.0",
                  "com.orlune.fennick",
                  "Orlune",
                  "Fennick AI Studio \xE2\x80\x94 Local Hardware MP4 Video Render & Motion Creative Suite",
                  "fennick"};
    // Opens at 1440 by 920 and can shrink to 1024 by 680; the order is width, height, then the
    // minimum pair.
    c.window = {"main", "Fennick AI Studio", "index.html", 1440, 920, 1024, 680};
    c.csp = kCsp;
    c.asset_protocol_enabled = true;
    c.asset_scope = kAssetScope;
    c.allowed_shell_commands = kAllowed;
    c.dev_origins = kDevOrigins;
    c.bundle = {kIcons, kExternalBin, "10.13", "http://localhost:3005", "../out"};
    c.files = embedded_files();
    c.shared_hashes = shared_script_hashes();
    return c;
}

// No patterns or prefixes: "plugin:shell|open" is allowed, while "plugin:shell" alone is not.
bool shell_command_allowed(const AppContext& ctx, std::string_view name) {
    return std::find(ctx.allowed_shell_commands.begin(), ctx.allowed_shell_commands.end(), name) !=
           ctx.allowed_shell_commands.end();
}

const EmbeddedFile* find_file(const AppContext& ctx, std::string_view path) {
    // The binary search relies on the files being sorted by path in byte order, which is how
    // `string_view` compares; an unsorted table would make existing files go unfound.
    auto it = std::lower_bound(ctx.files.begin(), ctx.files.end(), path,
                               [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
    // `lower_bound` gives the first path not less than the one sought, which may be a different,
    // later path. The returned pointer refers to the context's file table and is not the caller's
    // to free.
    if (it == ctx.files.end() || it->path != path) return nullptr;
    return &*it;
}

const EmbeddedFile* lookup_page(const AppContext& ctx, std::string_view request) {
    std::string_view p = request;
    constexpr std::string_view origin = "vantrel://localhost";
    if (p.substr(0, origin.size()) == origin) p.remove_prefix(origin.size());
    // Cut before the slash is dropped, since the slash may stand just before the "?", and before
    // decoding, so an encoded "%3F" stays part of the path.
    if (auto q = p.find_first_of("?#"); q != std::string_view::npos) p = p.substr(0, q);
    // The root "/" becomes empty here and is found by the "/index.html" attempt below.
    if (!p.empty() && p.back() == '/') p.remove_suffix(1);
    std::string path = percent::decode(p);
    if (auto* f = find_file(ctx, path)) return f;
    if (auto* f = find_file(ctx, path + ".html")) return f;
    if (auto* f = find_file(ctx, path + "/index.html")) return f;
    // An unknown path gets the start page instead of an error; the result is null only if that
    // page is not embedded.
    return find_file(ctx, "/index.html");
}

std::optional<std::string> decompress(const EmbeddedFile& file) {
    // The one-shot decoder needs room for the whole output, so the recorded size must be exact:
    // too small makes decoding fail, too large is caught by comparing `out_size`. Both give
    // nullopt.
    std::string out(file.size, '\0');
    std::size_t out_size = out.size();
    auto r = BrotliDecoderDecompress(static_cast<std::size_t>(file.end - file.begin), file.begin, &out_size,
                                     reinterpret_cast<std::uint8_t*>(out.data()));
    if (r != BROTLI_DECODER_RESULT_SUCCESS || out_size != file.size) return std::nullopt;
    return out;
}

// Directives are joined by "; " and sources by spaces, as in "default-src 'self' ipc: ...;
// worker-src 'self' ...".
std::string csp_header(const AppContext& ctx, const EmbeddedFile& page, std::string_view nonce) {
    std::string out;
    for (const auto& d : ctx.csp) {
        if (!out.empty()) out += "; ";
        out += d.name;
        for (auto s : d.sources) (out += ' ') += s;
        // Browsers that know hashes and nonces ignore 'unsafe-inline' once one is present, so an
        // inline script then needs its hash or the nonce here to run.
        if (d.name == "script-src") {
            for (auto h : page.script_hashes) (out += ' ') += h;
            for (auto h : ctx.shared_hashes) (out += ' ') += h;
            // An empty nonce adds nothing; "abc" adds 'nonce-abc' with its quotes.
            if (!nonce.empty()) ((out += " 'nonce-") += nonce) += '\'';
        }
    }
    return out;
}

}  // namespace fennick::lib
