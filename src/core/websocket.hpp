#pragma once
// The one web-socket client (Boost.Beast): "wss://" over TLS with the peer's
// certificate chain verified, SNI sent and the host name checked; "ws://" in
// the clear. Extra headers on the upgrade request, a time limit on the
// connect (resolve, TCP, TLS and upgrade together) and on every receive;
// pings are answered while a receive waits.
//
// Each connection runs its socket on its own io_context, driven by the thread
// that calls it (a runtime task waiting for its answer), so a wait never
// depends on a free worker of the shared pool. Calls on one connection come
// from one thread at a time; only cancel() may come from any thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace fennick::websocket {

struct Url {
    bool secure = false;
    std::string host;    // without brackets for IPv6 literals
    std::string port;    // "443" / "80" when not given
    std::string target;  // path and query, at least "/"
};

// Parses "ws://" and "wss://" addresses (scheme case-insensitive); the
// fragment is dropped. Fails on any other scheme, an empty host, a bad port,
// user info, or control characters and blanks anywhere.
Result<Url> parse_url(std::string_view url);

struct Options {
    // Added to the upgrade request (after the standard ones).
    std::vector<std::pair<std::string, std::string>> headers;
    // Resolve, TCP connect, TLS handshake and upgrade together.
    std::chrono::milliseconds connect_timeout{10000};
    // Extra trust anchors (PEM) besides the system's; tests point it at their
    // own certificate authority.
    std::optional<std::string> ca_file;
    // Largest message accepted.
    std::size_t max_message_bytes = 64u << 20;
    // Names of upgrade-request headers (standard or extra, any case) that
    // come first, in this order; the others follow in their usual order.
    std::vector<std::string> header_order;
    // When set, an open connection with no traffic for half this time pings
    // the peer, and a receive fails once nothing at all came for the whole
    // time: a dead link ends instead of looking open forever.
    std::optional<std::chrono::milliseconds> idle_timeout;
    // Called before the first network step with a handle that aborts the
    // connect, and later the connection it yields, from any thread (the
    // same as canceller()).
    std::function<void(std::function<void()>)> on_cancellable;
};

enum class Kind { Text, Binary, Closed };

struct Message {
    Kind kind = Kind::Closed;
    std::string data;           // payload (Text/Binary) or the close reason
    std::uint16_t close_code = 0;  // Closed: the peer's close code (0 = none)
};

class Client {
public:
    Client(Client&&) noexcept;
    Client& operator=(Client&&) noexcept;
    ~Client();

    // Opens the connection. Failure texts name the step: "invalid address: …",
    // "resolve failed: …", "connect failed: …", "TLS handshake failed: …",
    // "upgrade refused: 403 Forbidden", "upgrade failed: …",
    // "connect timed out after 10000 ms".
    static Result<Client> connect(std::string_view url, const Options& options = {});

    Status send_text(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(15));
    Status send_binary(std::string_view bytes, std::chrono::milliseconds limit = std::chrono::seconds(15));

    // The next text or binary message. The peer's close (or the stream's
    // plain end) is a Message of kind Closed; a silent peer past `limit`
    // fails with "receive timed out after <n> ms" (past the idle time limit:
    // "receive timed out: no traffic for <n> ms"); pings seen meanwhile are
    // answered with pongs.
    Result<Message> receive(std::chrono::milliseconds limit);

    // Sends a close frame and waits (at most `limit`) for the peer's; the
    // connection is unusable afterwards either way.
    void close(std::chrono::milliseconds limit = std::chrono::seconds(2));

    // Aborts a pending or later call (it then fails with "cancelled").
    void cancel();
    // The same from any thread, through a handle that stays safe to call
    // after the Client is gone (it then does nothing).
    std::function<void()> canceller() const;

    // Pings received and pongs sent back so far.
    std::uint64_t pings_answered() const;

    struct Impl;

private:
    explicit Client(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

}  // namespace fennick::websocket
