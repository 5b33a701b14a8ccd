/*
 * Brings the process up, hands control to the webview shell's event loop and ends the process when
 * that loop returns. run_app registers the setup hook and the command handler on the builder
 * first, then gets the host configuration from a thread of its own, because shell_config must
 * translate that context before the application can be built. The page and shell-command callbacks
 * keep their own copies of the context. Failures to create the configuration or the application
 * end the process with code 101.
 */
#include "lib/startup.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "core/process.hpp"
#include "core/random.hpp"
#include "core/text.hpp"
#include "core/paths.hpp"
#include "lib/dispatcher.hpp"
#include "lib/file_helpers.hpp"
#include "lib/host_config.hpp"
#include "platform/webview/shell.hpp"
#if __has_include("mcp_bridge/server.hpp")
#include "mcp_bridge/server.hpp"
#define FENNICK_STARTS_MCP_BRIDGE 1
#endif

namespace fennick::lib {

namespace {

// Secondary threads on macOS get only 512 KiB by default, so the size is set explicitly.
constexpr std::size_t kConfigStack = 8 * 1024 * 1024;

// _exit skips static destructors and the flushing of stdio buffers, hence the explicit flush
// before it.
[[noreturn]] void stop(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    _exit(101);
}

// With -w the child watches this process id and ends when the process does, so nothing here has to
// stop it.
void start_keep_awake() {
    process::Spec spec;
    spec.program = "caffeinate";
    spec.args = {"-i", "-m", "-s", "-w", std::to_string(::getpid())};
    (void)process::spawn_detached(spec);  // absent (Linux) or failing: ignored
}

// Lives on the starter's stack: the thread fills it in, and the starter reads it only after the
// join.
struct ConfigJob {
    std::optional<AppContext> ctx;
};

void* build_config(void* p) {
    auto* job = static_cast<ConfigJob*>(p);
    // The system keeps thread names to 15 bytes.
    pthread_setname_np(pthread_self(), std::string("generated vantrel context creation").substr(0, 15).c_str());
    try {
        job->ctx = build_app_context();
    } catch (...) {
        // An exception leaving a thread's start function would terminate the process at once; an
        // empty ctx carries the failure back to the starter instead.
        job->ctx.reset();
    }
    return nullptr;
}

// Waits for the thread straight away, so the thread serves for its stack size and not for parallel
// work.
AppContext context_on_own_thread() {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kConfigStack);
    ConfigJob job;
    pthread_t t;
    int rc = pthread_create(&t, &attr, &build_config, &job);
    pthread_attr_destroy(&attr);
    // The pthread calls return their error code instead of setting errno, so rc is what gets
    // translated.
    if (rc != 0) stop("unable to create thread with 8MiB stack: " + text::os_error(rc));
    pthread_join(t, nullptr);
    if (!job.ctx) {
        std::fputs("the generated Vantrel `Context` panicked during creation\n", stderr);
        std::fflush(stderr);
        _exit(101);
    }
    return *job.ctx;
}

webview::ShellConfig shell_config(const AppContext& ctx) {
    webview::ShellConfig c;
    c.product_name = std::string(ctx.identity.product_name);
    c.version = std::string(ctx.identity.version);
    c.identifier = std::string(ctx.identity.identifier);
    c.window_label = std::string(ctx.window.label);
    c.window_title = std::string(ctx.window.title);
    c.width = ctx.window.width;
    c.height = ctx.window.height;
    c.min_width = ctx.window.min_width;
    c.min_height = ctx.window.min_height;
    c.command_origins = {std::string(webview::kPageOrigin)};
#ifdef FENNICK_DEV_BUILD
    c.start_url = std::string(ctx.bundle.dev_url);
    for (auto o : ctx.dev_origins) c.command_origins.emplace_back(o);
#else
    c.start_url = std::string(webview::kPageOrigin) + "/" + std::string(ctx.window.page);
#endif
    // The context is captured by value, so the callback doesn't depend on the lifetime of the
    // caller's object. An unknown page and one that fails to decompress both come back as nullopt.
    c.serve_page = [ctx](std::string_view uri) -> std::optional<webview::PageFile> {
        const EmbeddedFile* f = lookup_page(ctx, uri);
        if (!f) return std::nullopt;
        auto bytes = decompress(*f);
        if (!bytes) return std::nullopt;
        webview::PageFile out{std::move(*bytes), std::string(f->mime), {}};
        // The size test keeps the subtraction from wrapping on short paths; a path of just ".html"
        // doesn't count as a page.
        if (f->path.size() > 5 && f->path.substr(f->path.size() - 5) == ".html") {
            // The token is drawn anew each time an HTML page is served, so two loads of the same
            // page get separate policies.
            out.csp = csp_header(ctx, *f, random::hex_token());
        }
        return out;
    };
    c.shell_command_allowed = [ctx](std::string_view name) { return shell_command_allowed(ctx, name); };
    return c;
}

}  // namespace

void on_app_setup() {
    // copies cut off and work files of an earlier run that ended midway
    if (auto home = paths::home_dir()) clear_abandoned_work_files(*home / "Movies");
#ifdef FENNICK_STARTS_MCP_BRIDGE
    mcp_bridge::start_mcp_bridge(mcp_bridge::AppHandle{});
#endif
}

void run_app() {
    // Comes first, so that a later write to a closed pipe or socket returns an error instead of
    // killing the process.
    process::ignore_sigpipe();
    start_keep_awake();                                            // 1
    webview::Builder builder;                                      // 2
    builder.plugin(webview::Plugin::Dialog).plugin(webview::Plugin::ShellOpen);  // 3
    builder.setup(&on_app_setup).invoke_handler([](CommandRequest&& req) {     // 4
        return dispatch_command(std::move(req));
    });
    builder.array_keys(&declared_array);
    AppContext ctx = context_on_own_thread();                      // 5
    auto app = builder.build(shell_config(ctx));                   // 6
    if (!app) stop("error while running vantrel application: " + app.error());
    (*app)->run();                                                 // 7
    // _exit doesn't flush stdio, so output still buffered would be lost without these two calls.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}

}  // namespace fennick::lib
