// The shell on WebKitGTK 4.1. Everything touching GTK or WebKit runs on the
// main thread; answers and events from other threads are handed over with
// g_main_context_invoke.
#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>

#include "core/base64.hpp"
#include "core/json.hpp"
#include "core/outlet.hpp"
#include "core/percent.hpp"
#include "core/process.hpp"
#include "core/runtime.hpp"
#include "core/random.hpp"
#include "core/settings.hpp"
#include "core/text.hpp"
#include "local_files.hpp"
#include "media_server.hpp"
#include "shell.hpp"

extern "C" {
// JavaScript texts linked in from elsewhere. init() turns each into a std::string, so they must
// end with a NUL.
extern const char fennick_bridge_js[];
extern const char fennick_open_links_js[];
}

namespace fennick::webview {

namespace {

// ---- main-thread hand-over --------------------------------------------------

void on_main(std::function<void()> fn) {
    // The function lives on the heap because the call may return before it has run; the destroy
    // callback frees it afterwards. Called from inside the main loop's own thread, GLib runs it at
    // once, so callers must be ready for the work to be finished when on_main returns. From
    // another thread it is queued.
    auto* p = new std::function<void()>(std::move(fn));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer d) -> gboolean {
            (*static_cast<std::function<void()>*>(d))();
            return G_SOURCE_REMOVE;
        },
        p, [](gpointer d) { delete static_cast<std::function<void()>*>(d); });
}

// Builds the envelope that both command transports send back. A successful payload is pasted in as
// it stands and so must already be JSON, while an error is plain text and gets quoted: payload 3
// gives {"ok":true,"value":3}, error no gives {"ok":false,"error":"no"}.
std::string answer_text(const command::Answer& a) {
    if (a.ok) return "{\"ok\":true,\"value\":" + a.payload + "}";
    return "{\"ok\":false,\"error\":" + json_quote(a.payload) + "}";
}


// "scheme://host[:port]" of a URI.
std::string origin_of(std::string_view uri) {
    auto sep = uri.find("://");
    if (sep == std::string_view::npos) return {};
    auto end = uri.find_first_of("/?#", sep + 3);
    return std::string(uri.substr(0, end));
}

std::string js_string(const std::string& s) { return json_quote(s); }

GInputStream* memory_stream(std::string bytes) {
    // The bytes move into a heap string that the GBytes points into. The stream holds its own
    // reference to the GBytes, so the string is freed when the stream lets go, not at the unref
    // below.
    auto* copy = new std::string(std::move(bytes));
    GBytes* b = g_bytes_new_with_free_func(copy->data(), copy->size(),
                                           [](gpointer p) { delete static_cast<std::string*>(p); }, copy);
    GInputStream* s = g_memory_input_stream_new_from_bytes(b);
    g_bytes_unref(b);
    return s;
}

// Answers a scheme request with `stream` (consumed) of `length` bytes.
void respond(WebKitURISchemeRequest* req, GInputStream* stream, gint64 length, int status, const char* reason,
             const char* mime, const std::vector<std::pair<std::string, std::string>>& headers) {
    WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_status(resp, status, reason);
    webkit_uri_scheme_response_set_content_type(resp, mime);
    // The response takes ownership of these headers when they are set, so they are not freed here.
    // The response object and the stream are released at the end, once the request holds what it
    // needs.
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Setting the headers hides the content type from the page's fetch unless
    // it is among them; the page's router takes an answer without one for a
    // foreign page and loads it in full.
    if (mime && *mime) soup_message_headers_append(h, "Content-Type", mime);
    for (auto& [k, v] : headers) soup_message_headers_append(h, k.c_str(), v.c_str());
    webkit_uri_scheme_response_set_http_headers(resp, h);
    webkit_uri_scheme_request_finish_with_response(req, resp);
    g_object_unref(resp);
    g_object_unref(stream);
}

void finish(WebKitURISchemeRequest* req, int status, const char* reason, std::string body, const char* mime,
            const std::vector<std::pair<std::string, std::string>>& headers) {
    // The size is taken before the body is moved away; read inside the call, it could already be
    // that of an emptied string.
    gint64 len = static_cast<gint64>(body.size());
    respond(req, memory_stream(std::move(body)), len, status, reason, mime, headers);
}

// Keeps an absent header apart from an empty one, and copies the value because the text belongs to
// the request's headers.
std::optional<std::string> header_of(WebKitURISchemeRequest* req, const char* name) {
    SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(req);
    if (!h) return std::nullopt;
    const char* v = soup_message_headers_get_one(h, name);
    if (!v) return std::nullopt;
    return std::string(v);
}

// ---- the shell ----------------------------------------------------------------

// WebKitGTK reports "en-US" to the page unless told otherwise; the page
// picks its language from navigator.language, so hand it the user's locale
// ("vi_VN.UTF-8" becomes "vi-VN").
void set_preferred_languages(WebKitWebContext* context) {
    std::vector<std::string> tags;
    for (const gchar* const* n = g_get_language_names(); n && *n; ++n) {
        std::string name(*n);
        // GLib lists variants from most to least specific. For "vi_VN.UTF-8" the entries with a
        // codeset and the closing "C" are dropped, leaving "vi-VN" and "vi" in that order of
        // preference.
        if (name == "C" || name == "POSIX" || name.find_first_of(".@") != std::string::npos) continue;
        for (char& c : name)
            if (c == '_') c = '-';
        if (std::find(tags.begin(), tags.end(), name) == tags.end()) tags.push_back(name);
    }
    if (tags.empty()) return;
    // These pointers lead into the strings of `tags`, which must not change until the call below
    // has returned.
    std::vector<const gchar*> list;
    for (const auto& t : tags) list.push_back(t.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(context, list.data());
}

class GtkShell;

// Last pointer press in the web view, for window dragging.
struct PressInfo {
    // 0 means that no press has been seen yet; the start_dragging command then does nothing.
    guint button = 0;
    gint x_root = 0, y_root = 0;
    guint32 time = 0;
};

// Owns the window, the web view and both command transports, and serves as the outlet through
// which other threads reach the page. Builder::build creates it, sets self_ and calls init(),
// which prepares everything that must exist before a page loads; run() then opens the window
// inside the GTK loop. GTK and WebKit callbacks receive a raw pointer to this object, which stays
// valid because self_ holds a reference to the object itself.
class GtkShell final : public Shell, public outlet::Outlet, public std::enable_shared_from_this<GtkShell> {
public:
    GtkShell(ShellConfig cfg, Builder::Parts parts) : cfg_(std::move(cfg)), parts_(std::move(parts)) {
        // Read from parts_, since the constructor's argument has been moved from by now.
        key_ = parts_.key;
    }

    Status init();
    void run() override;

    // outlet::Outlet (any thread)
    void emit(const std::string& event, const std::string& payload_json) override {
        // The event name is quoted here, but payload_json goes in unchanged and must be valid
        // JSON. A page that has not set up __deliver drops the event without an error.
        std::string script = "(function(){var s=window.__VANTREL_INTERNALS__;if(s&&s.__deliver)s.__deliver(" +
                             js_string(event) + "," + payload_json + ");})();";
        // The copied pointer keeps the shell alive until the main thread has run the script.
        auto self = self_;
        on_main([self, script] { self->evaluate(script); });
    }
    void eval(const std::string& label, const std::string& script) override {
        // There is a single window, so a script for another label is dropped silently.
        if (label != cfg_.window_label) return;
        auto self = self_;
        on_main([self, script] { self->evaluate(script); });
    }
    // Callable from any thread because it reads nothing but the fixed label and the atomic flag,
    // not the GTK pointers.
    bool has_window(const std::string& label) override { return label == cfg_.window_label && window_open_; }
    void present(const std::string& label) override {
        if (label != cfg_.window_label) return;
        auto self = self_;
        on_main([self] {
            // Checked on the main thread, where the destroy handler clears window_, so the window
            // cannot vanish between the test and the call.
            if (self->window_) gtk_window_present(GTK_WINDOW(self->window_));
        });
    }

    std::shared_ptr<GtkShell> self_;  // set right after creation; never cleared

private:
    void evaluate(const std::string& script) {
        // After the window is destroyed view_ is null, and scripts still queued by other threads
        // end here without effect.
        if (view_) webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    std::string boot_script() const;
    void open_window();
    void quit_like_closing();
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                    gpointer);
    bool origin_allowed(const std::string& origin) const;
    void handle(std::string name, std::variant<Json, command::RawBody> body,
                std::map<std::string, command::NumberArray, std::less<>> arrays, command::AnswerChannel::Sink sink);
    void shell_command(const std::string& name, const Json& args, const command::AnswerChannel& answer);

    // plugins
    void dialog_file(const std::string& name, const Json& args, const command::AnswerChannel& answer);
    void dialog_message(const std::string& name, const Json& args, const command::AnswerChannel& answer);

    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer self);
    static void on_page_scheme(WebKitURISchemeRequest* req, gpointer self);
    static void on_asset_scheme(WebKitURISchemeRequest* req, gpointer self);
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
    static gboolean on_press(GtkWidget*, GdkEventButton* e, gpointer self) {
        // Keeps the button, root position and time that gtk_window_begin_move_drag asks for later,
        // when the page requests a drag by command. Returning FALSE lets the web view handle the
        // press as usual.
        static_cast<GtkShell*>(self)->press_ = {e->button, static_cast<gint>(e->x_root), static_cast<gint>(e->y_root),
                                                e->time};
        return FALSE;
    }
    void raw_command(WebKitURISchemeRequest* req, const std::string& path);

    ShellConfig cfg_;
    Builder::Parts parts_;
    std::string key_;
    // Null when the server could not be started; boot_script() then hands the page an empty media
    // base.
    std::shared_ptr<MediaServer> media_;
    WebKitWebContext* context_ = nullptr;
    WebKitUserContentManager* ucm_ = nullptr;
    // Set by open_window() and cleared, like view_, by the destroy handler; both are for the main
    // thread alone.
    GtkWidget* window_ = nullptr;
    std::atomic<bool> window_open_{false};  // read from any thread
    WebKitWebView* view_ = nullptr;
    PressInfo press_;
};

std::filesystem::path app_data_dir(const std::string& identifier) {
    return std::filesystem::path(g_get_user_data_dir()) / identifier;
}

// Prepares storage, the two custom schemes, the media server and the injected scripts. All of it
// comes before open_window(), because the view is created with this context and content manager
// and starts loading at once.
Status GtkShell::init() {
    // Storage (localStorage, IndexedDB, Cache Storage, cookies) persists in
    // the application-data folder.
    auto base = app_data_dir(cfg_.identifier) / "webview";
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", (base / "data").c_str(), "base-cache-directory", (base / "cache").c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(data);
    set_preferred_languages(context_);
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data),
                                                 (base / "cookies.sqlite").c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    // The context keeps its own reference to the data manager, so ours can go once the cookie
    // storage is set.
    g_object_unref(data);

    WebKitSecurityManager* sm = webkit_web_context_get_security_manager(context_);
    for (const char* scheme : {"vantrel", "asset"}) {
        // Marked secure so that pages of these schemes get the features kept for secure contexts,
        // and CORS-enabled so that script may fetch from them across origins under the usual
        // header checks.
        webkit_security_manager_register_uri_scheme_as_secure(sm, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, scheme);
    }
    // WebKit calls back with a bare `this` and no destroy function; the reference in self_ is what
    // keeps that pointer good.
    webkit_web_context_register_uri_scheme(context_, "vantrel", &GtkShell::on_page_scheme, this, nullptr);
    webkit_web_context_register_uri_scheme(context_, "asset", &GtkShell::on_asset_scheme, this, nullptr);

    // Media elements cannot read custom schemes: a guarded loopback server
    // serves them. Without it media does not play, the rest still works.
    MediaServerLimits media_limits;
    media_limits.answer_delay = std::chrono::milliseconds(settings::media_server_delay_ms());
    // The server receives the same origin list as the command checks. This must precede
    // boot_script(), which puts the server's base address into the page.
    if (auto m = start_media_server(cfg_.command_origins, media_limits)) media_ = *m;

    ucm_ = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm_, "fennick", nullptr);
    // The part after "::" must repeat the name registered above, or messages from the page reach
    // no handler.
    g_signal_connect(ucm_, "script-message-with-reply-received::fennick", G_CALLBACK(&GtkShell::on_script_message),
                     this);
    // The bridge (and its per-launch key) reaches only the studio's own pages,
    // never a page the main frame was navigated to elsewhere.
    std::vector<std::string> patterns;
    for (const auto& o : cfg_.command_origins) patterns.push_back(o + "/*");
    std::vector<const char*> allow;
    for (const auto& p : patterns) allow.push_back(p.c_str());
    allow.push_back(nullptr);
    auto add_script = [&](const std::string& source) {
        // Injection into the top frame alone keeps the key out of embedded frames, and document
        // start puts the scripts ahead of the page's own. The allow list is passed with each
        // script.
        WebKitUserScript* s = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(),
                                                     nullptr);
        webkit_user_content_manager_add_script(ucm_, s);
        webkit_user_script_unref(s);
    };
    // Scripts of the same injection time run in the order they were added, so the boot object
    // exists before the bridge starts.
    add_script(boot_script());
    add_script(fennick_bridge_js);
    if (parts_.shell_open) add_script(fennick_open_links_js);
    // Test seam: a script file added after the shell's own (explicit setting).
    if (auto path = settings::webview_test_script()) {
        gchar* text = nullptr;
        // A file that cannot be read is skipped without a message, and `text` is then not touched.
        if (g_file_get_contents(path->c_str(), &text, nullptr, nullptr)) {
            add_script(text);
            g_free(text);
        }
    }
    return {};
}

std::string GtkShell::boot_script() const {
    // Values the page needs before its first command: the key that both transports check, its
    // window label, the address for raw bodies and the media base. As JSON text is also a
    // JavaScript expression, the object can be pasted straight into the script.
    Json boot = {{"key", key_},
                 {"label", cfg_.window_label},
                 {"ipcPath", std::string(kPageOrigin) + std::string(kIpcPath)},
                 {"mediaBase", media_ ? media_->base_url() : std::string()}};
    // Page code cannot assign to the property and does not meet it when enumerating window, but
    // since it is configurable, a script may delete it after reading.
    return "Object.defineProperty(window,'__FENNICK_BOOT__',{value:" + to_json_text(boot) +
           ",configurable:true,writable:false,enumerable:false});";
}

// Compares whole strings, so a configured origin must have exactly the form origin_of() gives,
// with scheme, host and any port but no trailing slash.
bool GtkShell::origin_allowed(const std::string& origin) const {
    for (auto& o : cfg_.command_origins)
        if (o == origin) return true;
    return false;
}

// The work area of the monitor the window opens on (the primary one, else
// the first); nothing when the display names no monitor.
std::optional<GdkRectangle> work_area() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return std::nullopt;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    // An area without width or height is treated as unknown, which leaves the configured size in
    // force.
    if (area.width <= 0 || area.height <= 0) return std::nullopt;
    return area;
}

// The first size: the configured one, made smaller where the work area is
// (never below the minimum size).
std::pair<int, int> fitted_size(const ShellConfig& cfg, int frame_w, int frame_h) {
    // With a configured 1400x900, a work area of 1280x800 and a frame adding 10x40, the result is
    // 1270x760. The minimum is applied last and so wins: with a minimum width of 1275 the window
    // becomes 1275 wide even though its frame then overhangs.
    int w = cfg.width, h = cfg.height;
    if (auto area = work_area()) {
        w = std::min(w, area->width - frame_w);
        h = std::min(h, area->height - frame_h);
    }
    return {std::max(w, cfg.min_width), std::max(h, cfg.min_height)};
}

// Decorations are known only once the window is on screen: shrink it then
// when its frame still overhangs the work area.
gboolean fit_frame_once(GtkWidget* window, GdkEvent*, gpointer cfg_ptr) {
    const auto& cfg = *static_cast<const ShellConfig*>(cfg_ptr);
    GdkWindow* gw = gtk_widget_get_window(window);
    if (gw) {
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gw, &frame);
        int w = 0, h = 0;
        gtk_window_get_size(GTK_WINDOW(window), &w, &h);
        // The decorations' share: a frame of 1300x840 around a window of 1280x800 leaves 20 and
        // 40. A frame reported smaller than the window counts as 0.
        int fw = std::max(0, frame.width - w), fh = std::max(0, frame.height - h);
        auto [fit_w, fit_h] = fitted_size(cfg, fw, fh);
        // Each side is the smaller of the current and the fitted size, so this step shrinks the
        // window but does not enlarge it.
        if (fit_w < w || fit_h < h) gtk_window_resize(GTK_WINDOW(window), std::min(w, fit_w), std::min(h, fit_h));
    }
    // Removes this handler after its first call, so a window mapped again later keeps the size the
    // user gave it. The match needs the same data pointer that was used to connect it.
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(&fit_frame_once), cfg_ptr);
    return FALSE;
}

// Quitting by shortcut or signal takes the road of the close button: the
// window gets its delete event, is destroyed, and that ends the loop.
void GtkShell::quit_like_closing() {
    if (window_) gtk_window_close(GTK_WINDOW(window_));
    else gtk_main_quit();
}

// The web view's own menu (Back, Forward, Stop, Reload, Inspect) is not the
// studio's: only text fields keep a menu, their editing one.
gboolean GtkShell::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                   gpointer) {
    // Returning TRUE tells WebKit not to show a menu.
    if (!webkit_hit_test_result_context_is_editable(hit)) return TRUE;
    // Removing an item changes the menu's own list, so the loop walks a copy; otherwise it could
    // follow a link that was just freed. The items themselves are not copied.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* l = items; l; l = l->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(l->data);
        switch (webkit_context_menu_item_get_stock_action(item)) {
            case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
            case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
            case WEBKIT_CONTEXT_MENU_ACTION_STOP:
            case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
            case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
                webkit_context_menu_remove(menu, item);
                break;
            default:
                break;
        }
    }
    g_list_free(items);
    // A menu that lost all its items is suppressed instead of being shown empty.
    return webkit_context_menu_get_n_items(menu) == 0;
}

// Builds the window and the view on the main thread, from within the running loop. The destroy and
// map handlers are connected before the window is shown, so the first mapping is not missed.
void GtkShell::open_window() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), cfg_.window_title.c_str());
    // The frame is still unknown and counts as 0 here; fit_frame_once corrects the size when the
    // window is mapped.
    auto [width, height] = fitted_size(cfg_, 0, 0);
    gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    GdkGeometry geo{};
    geo.min_width = cfg_.min_width;
    geo.min_height = cfg_.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geo, GDK_HINT_MIN_SIZE);
    g_signal_connect(window_, "map-event", G_CALLBACK(&fit_frame_once), &cfg_);
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer p) {
                         auto* sh = static_cast<GtkShell*>(p);
                         // Clears the flag and both pointers before ending the loop, so scripts
                         // and window requests that still arrive find nothing to act on instead of
                         // a destroyed widget.
                         sh->window_open_ = false;
                         sh->window_ = nullptr;
                         sh->view_ = nullptr;
                         gtk_main_quit();
                     }),
                     this);

    // The platform's quit shortcut (Ctrl+Q here).
    GtkAccelGroup* accel = gtk_accel_group_new();
    GClosure* quit = g_cclosure_new(G_CALLBACK(+[](GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer p) {
                                        static_cast<GtkShell*>(p)->quit_like_closing();
                                        return TRUE;
                                    }),
                                    this, nullptr);
    gtk_accel_group_connect(accel, GDK_KEY_q, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE, quit);
    gtk_window_add_accel_group(GTK_WINDOW(window_), accel);
    // The window holds its own reference to the group.
    g_object_unref(accel);
    // A terminating signal ends the studio the same way.
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        g_unix_signal_add(
            sig,
            [](gpointer p) -> gboolean {
                // GLib delivers the signal as an event of the main loop, not inside the signal
                // handler, which is why GTK may be called here.
                static_cast<GtkShell*>(p)->quit_like_closing();
                // Keeps the source, so a second signal is also handled instead of falling back to
                // the default action.
                return G_SOURCE_CONTINUE;
            },
            this);

    // The context and the content manager can be given only at construction; they bring in the
    // schemes, storage and scripts that init() prepared.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", ucm_,
                                         nullptr));
    WebKitSettings* s = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_webgl(s, TRUE);
    webkit_settings_set_enable_webaudio(s, TRUE);
    webkit_settings_set_enable_media(s, TRUE);
    webkit_settings_set_enable_mediasource(s, TRUE);
    // Lets the page start playback from script, without a click first.
    webkit_settings_set_media_playback_requires_user_gesture(s, FALSE);
    webkit_settings_set_javascript_can_access_clipboard(s, TRUE);
    // One page with no way back: a document kept for a back step would hold its
    // storage connections open and stall the next document's (the sign-in hand-over).
    webkit_settings_set_enable_page_cache(s, FALSE);
    if (settings::webview_test_script()) webkit_settings_set_enable_write_console_messages_to_stdout(s, TRUE);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(&GtkShell::on_script_dialog), this);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(&GtkShell::on_press), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(&GtkShell::on_context_menu), this);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // Starts the load once settings and signal handlers are in place, so they hold for the first
    // page too.
    webkit_web_view_load_uri(view_, cfg_.start_url.c_str());
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_));
    // From here on has_window() answers yes to other threads.
    window_open_ = view_ != nullptr;
}

void GtkShell::run() {
    // When the loop has started: the window, then the setup hook once.
    auto self = self_;
    // Runs as soon as the loop turns, ahead of sources with normal priority.
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer p) -> gboolean {
            auto* sh = static_cast<GtkShell*>(p);
            sh->open_window();
            // The window exists before the outlet is installed, and the outlet before the setup
            // hook runs, so events sent by the hook have somewhere to go.
            outlet::install(sh->self_);
            if (sh->parts_.setup) sh->parts_.setup();
            return G_SOURCE_REMOVE;
        },
        self.get(), nullptr);
    // Blocks until gtk_main_quit, which the destroy handler calls.
    gtk_main();
}

// ---- commands -------------------------------------------------------------------

void GtkShell::handle(std::string name, std::variant<Json, command::RawBody> body,
                      std::map<std::string, command::NumberArray, std::less<>> arrays,
                      command::AnswerChannel::Sink sink) {
    command::AnswerChannel answer(name, std::move(sink));
    // Both transports end here. Names that start with "plugin:" belong to the shell and need the
    // permission of the configuration; other names go to the application's handler.
    if (name.rfind("plugin:", 0) == 0) {
        // Without a permission function every plugin command is refused.
        if (!cfg_.shell_command_allowed || !cfg_.shell_command_allowed(name))
            return answer.fail("Command " + name + " not allowed by ACL");
        // A raw body carries no arguments, so a plugin command sent that way sees an empty object.
        // It is static because `args` only refers to it.
        static const Json kEmpty = Json::object();
        const Json& args = body.index() == 0 ? std::get<0>(body) : kEmpty;
        return shell_command(name, args, answer);
    }
    command::CommandRequest req{name, std::move(body), answer, std::move(arrays)};
    if (!parts_.handler || !parts_.handler(std::move(req))) req.answer.fail("Command " + name + " not found");
}

gboolean GtkShell::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                     gpointer p) {
    auto* sh = static_cast<GtkShell*>(p);
    // A refusal travels as a normal reply with ok set to false, so the page's promise settles.
    // Returning TRUE tells WebKit that the message was handled.
    auto refuse = [&](const std::string& text) {
        JSCValue* v = jsc_value_new_string(jsc_value_get_context(value), answer_text({false, text}).c_str());
        webkit_script_message_reply_return_value(reply, v);
        g_object_unref(v);
        return TRUE;
    };
    if (!jsc_value_is_string(value)) return refuse("invalid command message");
    gchar* raw = jsc_value_to_string(value);
    // One pass, nesting bounded; a declared number array goes straight into
    // its buffer instead of a JSON tree.
    auto parsed = command::parse_request_text(raw, sh->parts_.array_keys);
    // The message text is gone from here on, so what the parser returned must not point into it.
    g_free(raw);
    if (!parsed) return refuse("invalid command message: " + parsed.error());
    Json& msg = parsed->envelope;
    // The type is checked before the name is read, since the message may hold anything a script
    // can put into a string.
    if (!msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string())
        return refuse("invalid command message");
    std::string name = msg["cmd"].get<std::string>();
    // The key alone is not enough: the page shown at this moment must also belong to an allowed
    // origin. With the view gone there is no address, and the call is refused.
    const char* uri = sh->view_ ? webkit_web_view_get_uri(sh->view_) : nullptr;
    if (!msg.contains("key") || !msg["key"].is_string() || !random::same_secret(msg["key"].get<std::string>(), sh->key_) ||
        !uri || !sh->origin_allowed(origin_of(uri)))
        return refuse("Command " + name + " refused: the call did not come from the studio page");

    JSCContext* ctx = jsc_value_get_context(value);
    // The command may answer long after this callback has returned. The context and the reply are
    // therefore held by a reference each, released once the answer has been delivered.
    g_object_ref(ctx);
    webkit_script_message_reply_ref(reply);
    // Has no destructor that releases the references; the answer below does it. The sink must
    // therefore run exactly once for each message.
    struct Pending {
        JSCContext* ctx;
        WebKitScriptMessageReply* reply;
    };
    auto pending = std::make_shared<Pending>(Pending{ctx, reply});
    // A call without "args" is treated like one with an empty object.
    Json args = msg.contains("args") ? std::move(msg["args"]) : Json::object();
    sh->handle(name, std::move(args), std::move(parsed->arrays), [pending](command::Answer a) {
        // The text is built on whichever thread answers; the JavaScript objects are touched only
        // in the function handed to the main thread.
        std::string text = answer_text(a);
        on_main([pending, text] {
            JSCValue* v = jsc_value_new_string(pending->ctx, text.c_str());
            webkit_script_message_reply_return_value(pending->reply, v);
            g_object_unref(v);
            webkit_script_message_reply_unref(pending->reply);
            g_object_unref(pending->ctx);
        });
    });
    return TRUE;
}

// A raw body is read straight into its buffer, up to 1 MiB a step (each step
// is a turn of the main loop). Read as 64 KiB pieces copied in, an 8 MB frame
// took 42 to 103 ms in the window against 34 to 54 ms. The last step only
// finds the end.
constexpr std::size_t kRawStep = 1 << 20;
// Size of the reads made once the declared length has been reached, or of all reads when no length
// was declared.
constexpr std::size_t kRawEndProbe = 64 * 1024;

// Raw byte bodies: POST <page origin>/__fennick_ipc__/<command>, the key in
// "x-fennick-key", the command's own headers beside it.
void GtkShell::raw_command(WebKitURISchemeRequest* req, const std::string& path) {
    // on_page_scheme has already checked that the path starts with kIpcPath. What follows is
    // percent-coded, so "a%7Cb" names the command "a|b".
    std::string name = percent::decode(path.substr(kIpcPath.size()));
    auto origin = header_of(req, "origin");
    // A development-server page calls across origins: CORS answers for it.
    std::vector<std::pair<std::string, std::string>> headers = {{"Cache-Control", "no-store"}};
    // The page's own origin needs no CORS headers. For another allowed one its name is echoed, and
    // "Vary" keeps a cached answer from serving a different origin.
    if (origin && *origin != kPageOrigin && origin_allowed(*origin)) {
        headers.emplace_back("Access-Control-Allow-Origin", *origin);
        headers.emplace_back("Vary", "Origin");
    }
    const char* method = webkit_uri_scheme_request_get_http_method(req);
    // The list starts with one entry, so more than one means that the branch above accepted the
    // origin. A preflight cannot carry the key, so it has to be answered before the key is
    // checked.
    if (method && std::strcmp(method, "OPTIONS") == 0 && headers.size() > 1) {
        headers.emplace_back("Access-Control-Allow-Methods", "POST");
        headers.emplace_back("Access-Control-Allow-Headers", "*");
        return finish(req, 204, "No Content", "", "text/plain", headers);
    }
    // Refusals also go out with status 200; the page learns the outcome from the envelope. It
    // refers to the local headers and so may be used only before this method returns; later
    // answers carry their own copy.
    auto reply = [req, &headers](const command::Answer& a) {
        finish(req, 200, "OK", answer_text(a), "application/json", headers);
    };
    auto key = header_of(req, "x-fennick-key");
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(req);
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    // All conditions must hold: a POST with the right key, sent by this shell's view while it
    // shows an allowed page. An origin header may be missing, but if there is one, it must be
    // allowed as well.
    if (!method || std::strcmp(method, "POST") != 0 || !key || !random::same_secret(*key, key_) || view != view_ || !uri ||
        !origin_allowed(origin_of(uri)) || (origin && !origin_allowed(*origin)))
        return reply({false, "Command " + name + " refused: the call did not come from the studio page"});

    command::RawBody body;
    std::size_t declared = 0;
    if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(req)) {
        SoupMessageHeadersIter it;
        soup_message_headers_iter_init(&it, h);
        const char *k = nullptr, *v = nullptr;
        while (soup_message_headers_iter_next(&it, &k, &v)) {
            // Names are stored in lower case, so handlers can look them up in one spelling; of a
            // repeated header the last value stays. The key is left out and does not reach the
            // command.
            std::string lk = text::to_lower_ascii(k);
            if (lk == "x-fennick-key") continue;
            body.headers[lk] = v;
        }
        goffset len = soup_message_headers_get_content_length(h);
        // Only a hint for sizing the buffer and the reads. The end of the stream decides how long
        // the body is.
        if (len > 0) declared = static_cast<std::size_t>(len);
    }
    GInputStream* in = webkit_uri_scheme_request_get_http_body(req);
    // State of one upload, on the heap because it outlives this method. It is deleted either by
    // `done` or by the branch for a failed read, not by both.
    struct Reading {
        GtkShell* shell;
        WebKitURISchemeRequest* req;
        GInputStream* in;
        std::string name;
        command::RawBody body;
        std::vector<std::pair<std::string, std::string>> headers;
        std::size_t declared;  // the body's length as its headers give it, or 0
        std::size_t got = 0;
    };
    // Keeps the request alive through the reading and the command; it is released after the answer
    // or after a read error.
    g_object_ref(req);
    auto* r = new Reading{this, req, in, name, std::move(body), headers, declared};
    // Must stay free of captures, since it is handed on below as a plain function pointer.
    auto done = [](Reading* r) {
        WebKitURISchemeRequest* req = r->req;
        // Cuts off the room that was made for the last read but not filled.
        r->body.bytes.resize(r->got);
        // The answer may come after `r` is deleted, so the closure takes the request pointer and
        // its own copy of the headers, and the body is moved out.
        r->shell->handle(r->name, std::move(r->body), {}, [req, headers = r->headers](command::Answer a) {
            on_main([req, a, headers] {
                finish(req, 200, "OK", answer_text(a), "application/json", headers);
                g_object_unref(req);
            });
        });
        if (r->in) g_object_unref(r->in);
        delete r;
    };
    // The body stream is handed over to us (transfer full); `done` drops it.
    if (!in) return done(r);
    // A named static function, because each read has to start the next one and a lambda cannot
    // refer to itself by name.
    struct Step {
        static void read(Reading* r, void (*done)(Reading*)) {
            // For a declared 2.5 MiB and reads that fill their buffers, the steps are 1 MiB, 1 MiB
            // and 0.5 MiB, then a 64 KiB probe that returns 0. A short read simply leaves more for
            // the next step, and a body longer than declared goes on in 64 KiB reads.
            std::size_t step = r->got < r->declared ? std::min(kRawStep, r->declared - r->got) : kRawEndProbe;
            // Growing may move the buffer, which is possible because no read is under way at this
            // point. Until the callback runs, the buffer must stay where it is.
            if (r->body.bytes.size() < r->got + step) r->body.bytes.resize(r->got + step);
            // The callback gets a single pointer, so the state and the final function travel as a
            // pair, which is freed as soon as it is unpacked.
            auto* ctx = new std::pair<Reading*, void (*)(Reading*)>(r, done);
            g_input_stream_read_async(
                r->in, r->body.bytes.data() + r->got, step, G_PRIORITY_DEFAULT, nullptr,
                [](GObject* src, GAsyncResult* res, gpointer p) {
                    auto* c = static_cast<std::pair<Reading*, void (*)(Reading*)>*>(p);
                    Reading* r = c->first;
                    auto done = c->second;
                    delete c;
                    GError* err = nullptr;
                    gssize n = g_input_stream_read_finish(G_INPUT_STREAM(src), res, &err);
                    if (n < 0) {
                        std::string msg = err ? err->message : "read failed";
                        if (err) g_error_free(err);
                        // The command is not started on a partial body; the error is answered
                        // directly, as this callback already runs on the main thread.
                        finish(r->req, 200, "OK", answer_text({false, "Failed to read the request body: " + msg}),
                               "application/json", r->headers);
                        g_object_unref(r->req);
                        g_object_unref(r->in);
                        delete r;
                        return;
                    }
                    // Zero bytes mark the end of the body, the one normal way to reach `done` with
                    // a stream.
                    if (n == 0) return done(r);
                    r->got += static_cast<std::size_t>(n);
                    read(r, done);
                },
                ctx);
        }
    };
    // Room for the declared length and the read that finds the end.
    r->body.bytes.reserve(declared + kRawEndProbe);
    Step::read(r, done);
}

// A missing key, or a value of another type such as the text "true", counts as false. text_of
// treats such cases alike and gives an empty string.
bool is_true(const Json& j, const char* k) { return j.is_object() && j.contains(k) && j[k].is_boolean() && j[k].get<bool>(); }
std::string text_of(const Json& j, const char* k) {
    return j.is_object() && j.contains(k) && j[k].is_string() ? j[k].get<std::string>() : std::string();
}

// Carries out the shell's own commands after handle() has checked the permission. A command whose
// plugin was not added to the Builder passes its branch by and ends in "not found".
void GtkShell::shell_command(const std::string& name, const Json& args, const command::AnswerChannel& answer) {
    if (parts_.dialogs && (name == "plugin:dialog|open" || name == "plugin:dialog|save"))
        return dialog_file(name, args, answer);
    if (parts_.dialogs && (name == "plugin:dialog|message" || name == "plugin:dialog|confirm"))
        return dialog_message(name, args, answer);
    if (parts_.shell_open && name == "plugin:shell|open") {
        // A throwaway request that lets command::Args read and check the argument. Its answer
        // channel is empty; replies go through `answer`.
        command::CommandRequest tmp{name, args, {}};
        auto path = command::Args(tmp).get<std::string>("path");
        if (!path) return answer.fail(path.error());
        // An accepted target starts with "mailto:", "tel:" or an http scheme, so xdg-open cannot
        // take it for an option.
        if (!shell_open_allowed(*path)) return answer.fail("Not allowed to open path " + *path);
        process::Spec spec;
        spec.program = "xdg-open";
        spec.args = {*path};
        spec.out = process::Stdio::Null;
        spec.err = process::Stdio::Null;
        // Success means that xdg-open was started, not that anything has opened the target.
        auto r = process::spawn_detached(spec);
        if (!r) return answer.fail("Failed to open " + *path + ": " + r.error());
        return answer.ok_null();
    }
    if (name == "plugin:window|start_dragging") {
        // Uses the press recorded by on_press, because the command arrives without the mouse event
        // that GTK needs for a drag.
        if (window_ && press_.button)
            gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(press_.button), press_.x_root,
                                       press_.y_root, press_.time);
        return answer.ok_null();
    }
    if (name == "plugin:event|emit" || name == "plugin:event|emit_to") {
        // The part after the bar, "emit" or "emit_to", serves as the request's name. Both forms
        // are handled alike.
        command::CommandRequest tmp{name.substr(name.find('|') + 1), args, {}};
        auto event = command::Args(tmp).get<std::string>("event");
        if (!event) return answer.fail(event.error());
        // A missing payload is delivered as null. The event goes back through emit() to the page
        // of this window.
        Json payload = args.is_object() && args.contains("payload") ? args["payload"] : Json(nullptr);
        emit(*event, to_json_text(payload));
        return answer.ok_null();
    }
    if (name == "plugin:app|version") return answer.ok(Json(cfg_.version));
    if (name == "plugin:app|name") return answer.ok(Json(cfg_.product_name));
    if (name == "plugin:app|identifier") return answer.ok(Json(cfg_.identifier));
    if (name.rfind("plugin:updater|", 0) == 0) return answer.ok_null();  // no update service
    answer.fail("Command " + name + " not found");
}

void on_file_response(GtkNativeDialog* dlg, gint response, gpointer) {
                         // Attached by dialog_file and owned by the dialog, so it is valid only
                         // until the dialog is released.
                         auto* ans = static_cast<command::AnswerChannel*>(g_object_get_data(G_OBJECT(dlg), "fennick-answer"));
                         GtkFileChooser* fc = GTK_FILE_CHOOSER(dlg);
                         // Cancelling is not an error: the page receives null.
                         if (response != GTK_RESPONSE_ACCEPT) {
                             ans->ok_null();
                         } else if (gtk_file_chooser_get_select_multiple(fc)) {
                             // With multiple selection the answer is a list, even for a single
                             // file.
                             Json list = Json::array();
                             GSList* files = gtk_file_chooser_get_filenames(fc);
                             for (GSList* l = files; l; l = l->next) {
                                 list.push_back(static_cast<char*>(l->data));
                                 // The names and the list that holds them are separate
                                 // allocations, each of which has to be freed.
                                 g_free(l->data);
                             }
                             g_slist_free(files);
                             ans->ok(list);
                         } else {
                             gchar* f = gtk_file_chooser_get_filename(fc);
                             if (f) ans->ok(Json(std::string(f)));
                             else ans->ok_null();
                             g_free(f);
                         }
                         // Drops the reference taken at creation, and with it the attached answer
                         // channel, so it has to come last.
                         g_object_unref(dlg);
                     }

void GtkShell::dialog_file(const std::string& name, const Json& args, const command::AnswerChannel& answer) {
    // Accepts the options either nested under "options" or directly in the arguments.
    const Json& o = args.contains("options") && args["options"].is_object() ? args["options"] : args;
    bool save = name == "plugin:dialog|save";
    // Saving has one target file, so these two flags are ignored for it.
    bool directory = !save && is_true(o, "directory");
    bool multiple = !save && is_true(o, "multiple");
    std::string title = text_of(o, "title");
    GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                       : (directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN);
    GtkFileChooserNative* d = gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(),
                                                          GTK_WINDOW(window_), action, nullptr, nullptr);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
    gtk_file_chooser_set_select_multiple(fc, multiple);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
    if (o.contains("filters") && o["filters"].is_array())
        for (const auto& f : o["filters"]) {
            // Malformed filters and extensions are passed over; the rest still apply.
            if (!f.is_object()) continue;
            GtkFileFilter* filter = gtk_file_filter_new();
            std::string fname = text_of(f, "name");
            gtk_file_filter_set_name(filter, fname.c_str());
            if (f.contains("extensions") && f["extensions"].is_array())
                for (const auto& e : f["extensions"]) {
                    if (!e.is_string()) continue;
                    std::string ext = e.get<std::string>();
                    if (ext == "*") {
                        gtk_file_filter_add_pattern(filter, "*");
                        continue;
                    }
                    // Case-insensitive match: "*.[mM][pP]4".
                    std::string pat = "*.";
                    // Only letters get a bracket pair; digits and other characters are copied as
                    // they are.
                    for (char ch : ext) {
                        if (g_ascii_isalpha(ch)) {
                            pat += '[';
                            pat += g_ascii_tolower(ch);
                            pat += g_ascii_toupper(ch);
                            pat += ']';
                        } else {
                            pat += ch;
                        }
                    }
                    gtk_file_filter_add_pattern(filter, pat.c_str());
                }
            // The chooser takes over the filter, so it is not released here.
            gtk_file_chooser_add_filter(fc, filter);
        }
    std::string def = text_of(o, "defaultPath");
    if (!def.empty()) {
        // An existing folder is simply opened. For "/tmp/out/clip.mp4" the dialog starts in
        // "/tmp/out" if that exists; saving then proposes the name "clip.mp4", while opening
        // selects the file if it is there.
        std::filesystem::path p(def);
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec)) {
            gtk_file_chooser_set_current_folder(fc, def.c_str());
        } else {
            if (p.has_parent_path() && std::filesystem::is_directory(p.parent_path(), ec))
                gtk_file_chooser_set_current_folder(fc, p.parent_path().c_str());
            if (save) gtk_file_chooser_set_current_name(fc, p.filename().c_str());
            else if (std::filesystem::exists(p, ec)) gtk_file_chooser_set_filename(fc, def.c_str());
        }
    }
    // Showing the dialog does not block, so the answer must outlive this method. The copy is
    // attached to the dialog and deleted together with it.
    auto* keep = new command::AnswerChannel(answer);
    g_object_set_data_full(G_OBJECT(d), "fennick-answer", keep,
                           [](gpointer p) { delete static_cast<command::AnswerChannel*>(p); });
    g_signal_connect(d, "response", G_CALLBACK(&on_file_response), nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(d), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(d));
}

void on_message_response(GtkDialog* dlg, gint response, gpointer) {
                         auto* k = static_cast<std::pair<command::AnswerChannel, bool>*>(
                             g_object_get_data(G_OBJECT(dlg), "fennick-answer"));
                         // The flag says whether a question was asked. For a question, OK gives
                         // true and any other response, such as closing the box, gives false; a
                         // plain message answers null.
                         if (k->second) k->first.ok(Json(response == GTK_RESPONSE_OK));
                         else k->first.ok_null();
                         // Destroying the box also frees the pair behind `k`, so the answer has to
                         // be given first.
                         gtk_widget_destroy(GTK_WIDGET(dlg));
                     }

GtkWidget* message_box(GtkWindow* parent, const std::string& title, const std::string& message, const std::string& kind,
                       bool confirm) {
    // The kind outranks the question: a confirm of kind "warning" shows the warning type but keeps
    // its OK and Cancel buttons. An unknown or empty kind falls back to question or information.
    GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING
                          : kind == "error" ? GTK_MESSAGE_ERROR
                          : confirm         ? GTK_MESSAGE_QUESTION
                                            : GTK_MESSAGE_INFO;
    // GTK takes a printf format here. Passing the message through "%s" keeps a percent sign in the
    // text, as in "50% done", from being read as a conversion.
    GtkWidget* d = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                          confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", message.c_str());
    if (!title.empty()) gtk_window_set_title(GTK_WINDOW(d), title.c_str());
    return d;
}

void GtkShell::dialog_message(const std::string& name, const Json& args, const command::AnswerChannel& answer) {
    bool confirm = name == "plugin:dialog|confirm";
    std::string title = text_of(args, "title");
    // An empty or missing title is replaced by the product name.
    GtkWidget* d = message_box(GTK_WINDOW(window_), title.empty() ? cfg_.product_name : title, text_of(args, "message"),
                               text_of(args, "kind"), confirm);
    // Stored with the box because this method returns before the user answers; the flag tells the
    // response handler which form of answer is expected.
    auto* keep = new std::pair<command::AnswerChannel, bool>(answer, confirm);
    g_object_set_data_full(G_OBJECT(d), "fennick-answer", keep,
                           [](gpointer p) { delete static_cast<std::pair<command::AnswerChannel, bool>*>(p); });
    g_signal_connect(d, "response", G_CALLBACK(&on_message_response), nullptr);
    gtk_widget_show_all(d);
}

// The page's alert() and confirm() keep their synchronous meaning: a native
// box that blocks the calling script until the user answers.
gboolean GtkShell::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer p) {
    auto* sh = static_cast<GtkShell*>(p);
    auto type = webkit_script_dialog_get_dialog_type(dialog);
    // FALSE leaves the other kinds, such as prompt(), to WebKit's own handling.
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
    bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
    GtkWidget* d = message_box(GTK_WINDOW(sh->window_), sh->cfg_.product_name, webkit_script_dialog_get_message(dialog),
                               "", confirm);
    // Runs a nested main loop: the page's script stands still, but functions handed over by
    // on_main still run meanwhile, so state may change before this returns.
    gint response = gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    if (confirm) webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
    return TRUE;
}

// ---- schemes ----------------------------------------------------------------------

void GtkShell::on_page_scheme(WebKitURISchemeRequest* req, gpointer p) {
    auto* sh = static_cast<GtkShell*>(p);
    std::string path = webkit_uri_scheme_request_get_path(req);
    // Command paths are taken out first and so are not looked up as page files.
    if (path.rfind(kIpcPath, 0) == 0) return sh->raw_command(req, path);
    // Without a page source the result is the same 404 as for an unknown file.
    auto file = sh->cfg_.serve_page ? sh->cfg_.serve_page(webkit_uri_scheme_request_get_uri(req)) : std::nullopt;
    if (!file) return finish(req, 404, "Not Found", "", "text/plain", {});
    // The page may be stored but has to be checked again before reuse.
    std::vector<std::pair<std::string, std::string>> headers = {{"Cache-Control", "no-cache"}};
    if (!file->csp.empty()) headers.emplace_back("Content-Security-Policy", file->csp);
    finish(req, 200, "OK", std::move(file->bytes), file->mime.c_str(), headers);
}

void GtkShell::on_asset_scheme(WebKitURISchemeRequest* req, gpointer p) {
    auto* sh = static_cast<GtkShell*>(p);
    std::vector<std::pair<std::string, std::string>> headers;
    auto origin = header_of(req, "origin");
    if (origin && sh->origin_allowed(*origin)) {
        headers.emplace_back("Access-Control-Allow-Origin", *origin);
        // Without this list, script from another origin could read the bytes but not the headers
        // that say which part it received.
        headers.emplace_back("Access-Control-Expose-Headers", "Content-Range, Content-Length, Accept-Ranges");
        headers.emplace_back("Vary", "Origin");
    }
    const char* method = webkit_uri_scheme_request_get_http_method(req);
    if (method && std::strcmp(method, "OPTIONS") == 0) {
        headers.emplace_back("Access-Control-Allow-Methods", "GET, HEAD, OPTIONS");
        // A "Range" header can make the engine ask permission first, so it is allowed by name.
        headers.emplace_back("Access-Control-Allow-Headers", "range");
        return finish(req, 204, "No Content", "", "text/plain", headers);
    }
    // Opening and reading wait on the disk (or, for a FIFO or device, would
    // wait for ever): done on the blocking pool, answered back on this thread.
    std::string url_path = webkit_uri_scheme_request_get_path(req);
    // Path, range and headers are copied out here, because the worker thread must not touch the
    // request; it merely carries the pointer back.
    auto range = header_of(req, "range");
    g_object_ref(req);
    runtime::spawn_blocking([req, url_path = std::move(url_path), range = std::move(range),
                             headers = std::move(headers)]() mutable {
        // Shared because the function passed to on_main has to be copyable, whether or not the
        // answer itself is.
        auto a = std::make_shared<AssetAnswer>(open_asset(url_path, range));
        on_main([req, a, headers = std::move(headers)]() mutable {
            if (a->status == 404) {
                finish(req, 404, "Not Found", std::move(a->body), "text/plain", headers);
            } else if (a->status == 416) {
                headers.emplace_back("Accept-Ranges", "bytes");
                headers.emplace_back("Content-Range", a->content_range);
                finish(req, 416, "Range Not Satisfiable", "", a->mime.c_str(), headers);
            } else {
                headers.emplace_back("Accept-Ranges", "bytes");
                const bool partial = a->status == 206;
                if (partial) headers.emplace_back("Content-Range", a->content_range);
                // The stream closes the descriptor when it is done. Nothing here seeks, so for a
                // partial answer the descriptor must already stand at the first byte of the range.
                // Without a descriptor the bytes come from the body.
                GInputStream* stream = a->fd >= 0 ? g_unix_input_stream_new(a->fd, TRUE) : memory_stream(std::move(a->body));
                respond(req, stream, static_cast<gint64>(a->length), a->status, partial ? "Partial Content" : "OK",
                        a->mime.c_str(), headers);
            }
            // Balances the reference taken before the work was handed to the pool.
            g_object_unref(req);
        });
    });
}

}  // namespace

bool shell_open_allowed(const std::string& target) {
    // The target needs a known prefix and at least two more characters, since \w+ and .+ take one
    // each: "tel:55" passes, while "tel:5" and "file:ab" do not. The expression is compiled once,
    // on first use.
    static const std::regex re(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
    return std::regex_search(target, re);
}

// A fresh random key for each Builder. build() passes it to the shell, which gives it to the page
// and compares it on every command.
Builder::Builder() { parts_.key = random::hex_token(16); }

Builder& Builder::plugin(Plugin p) {
    // Any value other than Dialog switches on shell opening, so a new plugin kind would need its
    // own branch.
    if (p == Plugin::Dialog) parts_.dialogs = true;
    else parts_.shell_open = true;
    return *this;
}

Builder& Builder::setup(std::function<void()> hook) {
    // A second call replaces the first hook. The hook runs on the main thread once the window is
    // open.
    parts_.setup = std::move(hook);
    return *this;
}

Builder& Builder::array_keys(command::ArrayKeyLookup lookup) {
    // Consulted while a message is parsed, to tell which number arrays of a command go into
    // buffers.
    parts_.array_keys = std::move(lookup);
    return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
    parts_.handler = std::move(handler);
    return *this;
}

namespace {

// Without a session bus, GLib would start one through dbus-launch on the X
// display, and the accessibility bus with it: processes that outlive the
// studio and that it cannot end. Such a bus has no other client, so the
// studio and its web processes go without one instead.
void no_autolaunched_session_bus() {
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    // An address that is already set is left as it is, whether or not a bus answers there.
    if (address && *address) return;
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        struct stat st{};
        std::string socket = std::string(runtime) + "/bus";
        if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return;  // the user's bus: GLib finds it
    }
    // GLib cannot connect to this address and so reports an error instead of launching a bus.
    // Child processes inherit the variable.
    g_setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", TRUE);
}

}  // namespace

Result<std::unique_ptr<Shell>> Builder::build(ShellConfig config) {
    // Has to come before GTK is initialised, which may already look for the session bus.
    no_autolaunched_session_bus();
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* d = g_getenv("DISPLAY");
        return Err(std::string("failed to initialise GTK: cannot open display: ") + (d ? d : ""));
    }
    // The parts are moved into the shell, so a Builder is good for one build.
    auto shell = std::make_shared<GtkShell>(std::move(config), std::move(parts_));
    // Set before init(), because callbacks and emit() rely on it. The shell thereby holds a
    // reference to itself, which is what keeps it from being destroyed.
    shell->self_ = shell;
    if (auto s = shell->init(); !s) return s.take_error();
    // The handle owns a reference; the shell itself lives until the process ends.
    struct Handle : Shell {
        std::shared_ptr<GtkShell> s;
        void run() override { s->run(); }
    };
    // The caller gets this small wrapper, so destroying the returned object ends the wrapper and
    // not the shell that GTK callbacks still point to.
    auto h = std::make_unique<Handle>();
    h->s = shell;
    return std::unique_ptr<Shell>(std::move(h));
}

}  // namespace fennick::webview
