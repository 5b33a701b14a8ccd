#include "mcp_bridge/server.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "core/paths.hpp"
#include "core/random.hpp"
#include "core/runtime.hpp"
#include "core/settings.hpp"
#include "core/text.hpp"
#include "mcp_bridge/http.hpp"
#include "project_manager/store.hpp"

namespace fennick::mcp_bridge {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
namespace fs = std::filesystem;

namespace {

constexpr int kBacklog = 128;
// An accept error (descriptors used up, say) pauses the loop this long
// instead of spinning on it.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

// Guards the pointer only. The record behind it is const, so a reader copies the shared pointer
// under the lock and reads the fields after letting go.
std::mutex g_published_lock;
std::shared_ptr<const McpBridgeInfo> g_published;

std::shared_ptr<const McpBridgeInfo> published() {
    std::lock_guard lock(g_published_lock);
    return g_published;
}

void publish(std::shared_ptr<const McpBridgeInfo> info) {
    std::lock_guard lock(g_published_lock);
    if (!g_published) g_published = std::move(info);  // the first value stays
}

// Any failed step returns its cause, and the unique_ptr closes the half-made acceptor. The
// acceptor gets its own strand, on which its accept handlers and the pause timer run.
Result<std::unique_ptr<tcp::acceptor>> bind_listener(std::uint16_t port) {
    boost::system::error_code ec;
    auto address = asio::ip::make_address("127.0.0.1", ec);
    if (ec) return Err(ec.message());
    auto acceptor = std::make_unique<tcp::acceptor>(asio::make_strand(runtime::io()));
    tcp::endpoint endpoint(address, port);
    if (acceptor->open(endpoint.protocol(), ec)) return Err(ec.message());
    // Has to come before bind: it lets a restarted studio take its port again while old
    // connections still linger in TIME_WAIT.
    if (acceptor->set_option(tcp::acceptor::reuse_address(true), ec)) return Err(ec.message());
    if (acceptor->bind(endpoint, ec)) return Err(ec.message());
    if (acceptor->listen(kBacklog, ec)) return Err(ec.message());
    return acceptor;
}

// Owner-only folder and file; written beside and renamed over, so an agent
// never reads half a file and a planted link is replaced, not followed.
void write_discovery_file(const McpBridgeInfo& info) {
    const fs::path dir = bridge_dir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    ::chmod(dir.c_str(), 0700);
    const fs::path file = bridge_file_path();
    // The draft sits in the same folder as the target, so the rename stays on one filesystem and
    // is atomic. The pid keeps two running processes from writing the same draft.
    const fs::path draft = file.string() + ".tmp-" + std::to_string(::getpid());
    // The mode given here counts only when the file is created, so fchmod below sets 0600 on a
    // leftover draft as well. If the draft cannot be opened, the old discovery file stays as it
    // is.
    int fd = ::open(draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::fchmod(fd, 0600);
    const std::string text = to_pretty_json_text(to_json(info));
    bool ok = true;
    // write may take only part of the text: of 200 bytes it may accept 120, and the next round
    // sends the 80 left from offset 120. An interrupted call is retried; any other error, or zero
    // bytes, ends the loop as a failure.
    for (std::size_t done = 0; ok && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // close stands before the && so that the descriptor is closed even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(draft.c_str(), file.c_str()) != 0) ::unlink(draft.c_str());
}

// The accept loop, one pending accept at a time. Nobody outside keeps a pointer to it: each
// pending handler holds a shared_ptr to it, so it lives as long as an accept or a pause is
// outstanding. It must be made with make_shared, or shared_from_this throws.
class Acceptor : public std::enable_shared_from_this<Acceptor> {
public:
    Acceptor(std::unique_ptr<tcp::acceptor> a, std::string token, AppHandle app)
        : acceptor_(std::move(a)), pause_(acceptor_->get_executor()), token_(std::move(token)), app_(app) {}

    void accept_next() {
        // The executor passed here becomes the new socket's, so each connection has a strand of
        // its own, apart from the acceptor's.
        acceptor_->async_accept(asio::make_strand(runtime::io()),
                                [self = shared_from_this()](boost::system::error_code ec, tcp::socket socket) {
                                    if (ec) {
                                        std::fprintf(stderr, "⚠️ [MCP Bridge] Accept error: %s\n",
                                                     ec.message().c_str());
                                        std::fflush(stderr);
                                        self->pause_.expires_after(kAcceptPause);
                                        self->pause_.async_wait(
                                            [self](boost::system::error_code) { self->accept_next(); });
                                        return;
                                    }
                                    // Fetched in a statement of its own, because the capture below
                                    // moves the socket away and the order in which arguments are
                                    // evaluated is not fixed.
                                    auto executor = socket.get_executor();
                                    asio::post(executor, [s = std::make_shared<tcp::socket>(std::move(socket)),
                                                          token = self->token_, app = self->app_]() mutable {
                                        handle_bridge_connection(std::move(*s), std::move(token), app);
                                    });
                                    self->accept_next();
                                });
    }

private:
    // Must stay declared before pause_, whose initializer asks this acceptor for its executor.
    std::unique_ptr<tcp::acceptor> acceptor_;
    asio::steady_timer pause_;
    std::string token_;
    AppHandle app_;
};

}  // namespace

OrderedJson to_json(const McpBridgeInfo& info) {
    OrderedJson j;
    j["port"] = info.port;
    j["token"] = info.token;
    j["pid"] = info.pid;
    j["running"] = info.running;
    // A path may hold bytes that are not UTF-8, which JSON text cannot carry.
    j["bridge_file"] = text::utf8_lossy(info.bridge_file);
    return j;
}

// For example "8080" gives 8080, while "70000" is above 65535 and gives kDefaultPort, as an unset
// variable does.
std::uint16_t configured_port(const std::optional<std::string>& value) {
    if (!value) return kDefaultPort;
    auto port = parse_unsigned(*value, 65535);
    return port ? static_cast<std::uint16_t>(*port) : kDefaultPort;
}

fs::path bridge_dir() {
    if (auto home = paths::home_dir()) return *home / ".fennick";
    return project_manager::resolve_app_data_dir();
}

fs::path bridge_file_path() { return bridge_dir() / "bridge.json"; }

// A missing file, unreadable JSON, or a token that is absent, blank or not a string all fall
// through to a fresh token. That one lasts only once write_discovery_file has stored it.
std::string load_or_create_bridge_token() {
    std::ifstream in(bridge_file_path(), std::ios::binary);
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = read_json(text.str());
        if (parsed && parsed->is_object()) {
            auto it = parsed->find("token");
            if (it != parsed->end() && it->is_string()) {
                const auto& token = it->get_ref<const std::string&>();
                if (!text::trim(token).empty()) return token;
            }
        }
    }
    return "fk_" + random::uuid_compact();
}

McpBridgeInfo get_mcp_bridge_info() {
    if (auto info = published()) return *info;
    return McpBridgeInfo{kDefaultPort, load_or_create_bridge_token(), static_cast<std::uint32_t>(::getpid()), false,
                         project_manager::path_text(bridge_file_path())};
}

void serve_mcp_bridge(const AppHandle& app) {
    const std::uint16_t chosen = configured_port(settings::mcp_port());
    auto listener = bind_listener(chosen);
    // Port 0 lets the system pick a free port, so a taken default port does not stop the bridge.
    if (!listener) listener = bind_listener(0);  // the first failure is not reported
    if (!listener) {
        std::fprintf(stderr, "❌ [MCP Bridge] Failed to bind localhost TCP listener: %s\n", listener.error().c_str());
        std::fflush(stderr);
        return;
    }
    boost::system::error_code ec;
    // Asks the socket for its real port, which differs from the chosen one after the fallback or
    // when 0 was configured.
    auto local = (*listener)->local_endpoint(ec);
    const std::uint16_t port = ec ? chosen : local.port();

    auto info = std::make_shared<McpBridgeInfo>(McpBridgeInfo{
        port, load_or_create_bridge_token(), static_cast<std::uint32_t>(::getpid()), true,
        project_manager::path_text(bridge_file_path())});
    // Runs after the token was loaded, since it replaces the file the token comes from.
    write_discovery_file(*info);
    publish(info);
    std::printf("🔌 [MCP Bridge] Listening on http://127.0.0.1:%u\n", static_cast<unsigned>(port));
    std::fflush(stdout);

    std::make_shared<Acceptor>(std::move(*listener), info->token, app)->accept_next();
}

void start_mcp_bridge(const AppHandle& app) {
    runtime::spawn([app] { serve_mcp_bridge(app); });
}

}  // namespace fennick::mcp_bridge
