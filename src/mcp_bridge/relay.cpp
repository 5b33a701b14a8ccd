/*
 * Holds the relay link and turns what arrives over it into router calls. Connecting cancels the
 * stored task, raises the generation, resets the status and starts run_mcp_relay, which loops
 * through connect, receive and a wait until its task is cancelled. Each text message goes to
 * serve_relay_message, which maps a tool name to a method and path for route_bridge_request and
 * packs the answer. The status and the current task live in two process-wide locked values. A task
 * writes the status through update_if_current, so one that was replaced but is still winding down
 * cannot overwrite its successor's state.
 */
#include "mcp_bridge/relay.hpp"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <utility>

#include "core/percent.hpp"
#include "core/runtime.hpp"
#include "core/settings.hpp"
#include "core/text.hpp"
#include "core/websocket.hpp"

namespace fennick::mcp_bridge {

OrderedJson to_json(const RelayStatus& s) {
    OrderedJson j;
    j["connected"] = s.connected;
    j["connecting"] = s.connecting;
    j["relay_url"] = s.relay_url;
    j["pair_code"] = s.pair_code;
    j["last_error"] = s.last_error ? OrderedJson(*s.last_error) : OrderedJson(nullptr);
    return j;
}

std::string relay_address(std::string_view relay_url, std::string_view pair_code) {
    std::string out(relay_url);
    out += relay_url.find('?') != std::string_view::npos ? "&" : "?";
    out += "role=desktop&pair=";
    // Encoded because a "&" or "#" in the code would otherwise end the pair value early.
    out += percent::encode(pair_code);
    return out;
}

namespace {

struct Authority {
    std::size_t begin = 0, end = 0;  // [begin, end) of the authority; begin 0: none found
    std::size_t at = std::string_view::npos;  // the last "@" inside it
};

Authority find_authority(std::string_view address) {
    Authority a;
    auto scheme_end = address.find("://");
    if (scheme_end == std::string_view::npos) return a;
    a.begin = scheme_end + 3;
    a.end = address.find_first_of("/?#", a.begin);
    if (a.end == std::string_view::npos) a.end = address.size();
    auto at = address.substr(a.begin, a.end - a.begin).rfind('@');
    if (at != std::string_view::npos) a.at = a.begin + at;
    return a;
}

std::string with_user_info(std::string_view address, std::string_view replacement) {
    auto a = find_authority(address);
    if (a.at == std::string_view::npos) return std::string(address);
    return std::string(address.substr(0, a.begin)) + std::string(replacement) + std::string(address.substr(a.at + 1));
}

}  // namespace

std::string without_user_info(std::string_view address) { return with_user_info(address, ""); }

std::string connected_log_line(std::string_view relay_url, std::string_view pair_code) {
    return "🔗 [MCP Relay] Connected outbound to " + with_user_info(relay_url, "***@") + " (pair: " +
           (pair_code.empty() ? "" : "***") + ")";
}

// ---- Serving tool calls ----

namespace {

struct Tool {
    std::string_view name, method, path;
};

// A tool name outside this table never reaches the router. The body is passed along for GET too,
// where the router does not read it.
constexpr std::array<Tool, 7> kTools = {{
    {"list_projects", "GET", "/projects"},
    {"synthesize_voice_local", "POST", "/tts/synthesize"},
    {"remove_background_local", "POST", "/media/matting"},
    {"ingest_project_media", "POST", "/media/ingest"},
    {"create_motion_project", "POST", "/projects"},
    {"open_project_in_studio", "POST", "/studio/open"},
    {"export_video_mp4", "POST", "/studio/export"},
}};

// A missing member and one that is not text both come back empty, so the caller refuses them with
// one empty() test.
std::string text_member(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<std::string> serve_relay_message(const AppHandle& app, std::string_view text) {
    auto call = read_json(text);  // nesting bounded by the core reader
    if (!call || !call->is_object()) return std::nullopt;
    std::string id = text_member(*call, "id");
    std::string tool = text_member(*call, "tool");
    if (id.empty() || tool.empty()) return std::nullopt;
    auto args = call->find("args");
    // Missing args become the body "null", which still parses: create_motion_project then gets the
    // router's 400 for a project that is not an object, not a JSON error.
    std::string body = to_json_text(args != call->end() ? *args : Json(nullptr));

    BridgeReply outcome{400, to_json_text(Json{{"error", "Unsupported relay tool: " + tool}})};
    for (const auto& t : kTools) {
        if (t.name != tool) continue;
        try {
            outcome = route_bridge_request(app, t.method, t.path, body);
        } catch (const std::exception& e) {
            // Never ends the link: the agent hears of it like any router failure.
            outcome = {500, to_json_text(Json{{"error", std::string("Relay tool failed: ") + e.what()}})};
        }
        break;
    }

    // A body that is not JSON is wrapped under "raw", so the reply can carry it either way.
    auto parsed = read_json(outcome.body);
    Json result = parsed ? std::move(*parsed) : Json{{"raw", outcome.body}};
    if (outcome.status >= 400 && result.is_object() && !result.contains("error"))
        result["error"] = "HTTP " + std::to_string(outcome.status);
    // Success is read from the result, not from the status: a top-level "error" member means
    // failure. That is why an object with a status of 400 or more gets one just above if it has
    // none.
    bool ok = !(result.is_object() && result.contains("error"));
    return to_json_text(Json{{"id", id}, {"ok", ok}, {"result", std::move(result)}});
}

// ---- Process-wide state ----

namespace {

// Guarded as a whole by relay_state(), so the status and the generation it belongs to change
// together.
struct RelayState {
    RelayStatus status;
    // Bumped by every connect and disconnect: a task whose number is no
    // longer current leaves the status alone.
    std::uint64_t generation = 0;
};

// One relay task's stop signal: wakes its wait between attempts and aborts
// its pending connect or receive.
struct RelayTask {
    std::mutex m;
    std::condition_variable cv;
    bool cancelled = false;
    std::function<void()> abort_link;

    // The callback is called after the lock is released, so one that leads back into this object
    // does not deadlock on m. cancelled is set first, so a link registered later is aborted by
    // set_link.
    void cancel() {
        std::function<void()> abort;
        {
            std::lock_guard g(m);
            cancelled = true;
            abort = std::move(abort_link);
        }
        cv.notify_all();
        if (abort) abort();
    }
    bool is_cancelled() {
        std::lock_guard g(m);
        return cancelled;
    }
    // A cancel can arrive before the socket has registered anything to abort. The callback is then
    // run at once instead of stored, or the connect would go on with nothing left to stop it.
    void set_link(std::function<void()> abort) {
        {
            std::lock_guard g(m);
            if (!cancelled) {
                abort_link = std::move(abort);
                return;
            }
        }
        abort();
    }
    // False when cancelled before the time is up.
    bool sleep(std::chrono::milliseconds d) {
        std::unique_lock l(m);
        // The predicate covers spurious wakeups and a cancel that came before the wait began;
        // wait_for returns its value, hence the negation.
        return !cv.wait_for(l, d, [this] { return cancelled; });
    }
};

using TaskHandle = std::shared_ptr<RelayTask>;

// Allocated once and never freed, so a relay thread still running while the process exits does not
// touch a destroyed lock. The same holds for relay_task().
Poisonable<RelayState>& relay_state() {
    static auto* state = new Poisonable<RelayState>();
    return *state;
}
Poisonable<TaskHandle>& relay_task() {
    static auto* task = new Poisonable<TaskHandle>();
    return *task;
}

Poisonable<RelayState>::Guard lock_relay_state() { return relay_state().lock(); }

RelayStatus lock_error_status() {
    RelayStatus s;
    s.last_error = "Lock error";
    return s;
}

// The status is copied while the lock is held. The mutex is not recursive, so no caller may hold
// the relay state guard here.
RelayStatus read_status() {
    auto g = lock_relay_state();
    if (g.poisoned()) return lock_error_status();
    return g->status;
}

// Cancels and forgets the stored task, if any.
void cancel_stored_task() {
    auto g = relay_task().lock();
    if (g.poisoned() || !*g) return;
    (*g)->cancel();
    g->reset();
}

// The generation test and the change happen under one lock, so no connect or disconnect can slip
// in between. When it returns false, change was not called.
template <class F>
bool update_if_current(std::uint64_t generation, F&& change) {
    auto g = lock_relay_state();
    if (g.poisoned() || g->generation != generation) return false;
    change(g->status);
    return true;
}

void run_mcp_relay(const AppHandle& app, const std::string& relay_url, const std::string& pair_code,
                   std::uint64_t generation, const TaskHandle& task) {
    const std::string address = relay_address(relay_url, pair_code);
    const std::string target = without_user_info(address);
    // These offsets are into address, which still has the user information, and must not be used
    // on target.
    auto a = find_authority(address);
    websocket::Options options;
    // The relay expects exactly these upgrade headers in this order.
    if (a.begin) {
        std::size_t host_begin = a.at == std::string_view::npos ? a.begin : a.at + 1;
        options.headers.emplace_back("Host", address.substr(host_begin, a.end - host_begin));
    }
    options.headers.emplace_back("Connection", "Upgrade");
    options.header_order = {"Host", "Connection", "Upgrade", "Sec-WebSocket-Version", "Sec-WebSocket-Key"};
    options.connect_timeout = std::chrono::seconds(15);
    options.idle_timeout = std::chrono::milliseconds(settings::relay_idle_ms());
    options.ca_file = settings::relay_ca_file();
    // Lets cancel() break a blocked connect or receive. The captured shared pointer keeps the task
    // alive as long as this callback exists.
    options.on_cancellable = [task](std::function<void()> abort) { task->set_link(std::move(abort)); };

    while (!task->is_cancelled()) {
        auto client = websocket::Client::connect(target, options);
        // Tested before the result is looked at, so a connect that was aborted is not recorded as
        // a failure to retry.
        if (task->is_cancelled()) break;
        if (!client) {
            update_if_current(generation, [&](RelayStatus& s) {
                s.connected = false;
                s.connecting = true;
                s.last_error = client.error();
            });
            if (!task->sleep(kRelayReconnectDelay)) break;
            continue;
        }
        bool current = update_if_current(generation, [](RelayStatus& s) {
            s.connected = true;
            s.connecting = false;
            s.last_error.reset();
        });
        if (current) std::cout << connected_log_line(relay_url, pair_code) << std::endl;

        for (;;) {
            // A dead link ends through the idle limit, not through this one.
            auto m = client->receive(std::chrono::hours(24 * 365));
            if (!m || m->kind == websocket::Kind::Closed) break;
            if (m->kind != websocket::Kind::Text) continue;
            auto reply = serve_relay_message(app, m->data);
            // The tool call may have taken long. If the task was cancelled meanwhile, the reply is
            // dropped, though whatever the call did remains done.
            if (task->is_cancelled()) break;
            if (reply && !client->send_text(*reply)) break;
        }
        if (task->is_cancelled()) break;
        client->close(std::chrono::seconds(1));
        // last_error is left alone, so a link lost after a successful connect shows as connecting
        // with no error until an attempt fails.
        update_if_current(generation, [](RelayStatus& s) {
            s.connected = false;
            s.connecting = true;
        });
        if (!task->sleep(kRelayReconnectDelay)) break;
    }
}

}  // namespace

RelayStatus connect_chatgpt_relay(const AppHandle& app, std::string_view relay_url, std::string_view pair_code) {
    cancel_stored_task();
    std::string url(text::trim(relay_url));
    std::string code(text::trim(pair_code));
    std::uint64_t generation = 0;
    {
        // This guard must be gone before read_status below locks the same mutex.
        auto g = lock_relay_state();
        if (!g.poisoned()) {
            generation = ++g->generation;
            g->status = RelayStatus{false, true, url, code, std::nullopt};
        }
    }
    auto task = std::make_shared<RelayTask>();
    // The task blocks in its socket and in router calls for as long as it
    // runs: it takes a thread of the blocking pool, not an io worker.
    runtime::spawn_blocking(
        [app, url, code, generation, task] { run_mcp_relay(app, url, code, generation, task); });
    {
        auto g = relay_task().lock();
        if (!g.poisoned()) *g = std::move(task);
    }
    return read_status();
}

RelayStatus disconnect_chatgpt_relay() {
    cancel_stored_task();
    auto g = lock_relay_state();
    if (g.poisoned()) return lock_error_status();
    // Needed although the task is already cancelled: it may still be inside a call and would
    // otherwise write the status afterwards. The address and code stay in the status.
    ++g->generation;
    g->status.connected = false;
    g->status.connecting = false;
    g->status.last_error.reset();
    return g->status;
}

RelayStatus get_relay_status() { return read_status(); }

}  // namespace fennick::mcp_bridge
