/*
 * A blocking WebSocket client on Boost.Beast, with or without TLS. connect parses the address,
 * then resolves, connects, shakes hands over TLS when asked to, and upgrades, all under one
 * deadline; each later send, receive or close has its own limit. Every network step is one
 * asynchronous operation given to Impl::run, which drives the io_context on the calling thread, so
 * handlers make progress only during such a call. After a failed send or receive, or a close,
 * broken stays set and further sends and receives are refused. Cancellers reach the connection
 * through an atomic flag and a posted socket close.
 */
#include "core/websocket.hpp"

#include <openssl/ssl.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <algorithm>
#include <charconv>
#include <functional>

#include "core/text.hpp"

namespace fennick::websocket {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace ws = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

// Splits the address by hand. For "box:08080?a=1#top" after the scheme, the host is "box", the
// port "8080" and the target "/?a=1".
Result<Url> parse_url(std::string_view url) {
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return Err("invalid address: blank or control character");
    Url out;
    // Lowers only enough characters for the longer scheme, so the host and target keep their case.
    auto lower = text::to_lower_ascii(url.substr(0, std::min<std::size_t>(url.size(), 6)));
    if (lower.rfind("wss://", 0) == 0) {
        out.secure = true;
        url.remove_prefix(6);
    } else if (lower.rfind("ws://", 0) == 0) {
        url.remove_prefix(5);
    } else {
        return Err("invalid address: the scheme must be ws:// or wss://");
    }
    // A fragment is not sent to a server. It is cut before the search for "/" and "?", so those
    // characters inside it cannot end the authority.
    if (auto hash = url.find('#'); hash != std::string_view::npos) url = url.substr(0, hash);
    std::size_t end = url.find_first_of("/?");
    std::string_view authority = url.substr(0, end);
    std::string_view rest = end == std::string_view::npos ? std::string_view{} : url.substr(end);
    if (authority.find('@') != std::string_view::npos) return Err("invalid address: user info is not allowed");
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return Err("invalid address: unclosed IPv6 literal");
        out.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return Err("invalid address: bad text after the IPv6 literal");
            port = after.substr(1);
        }
    } else {
        auto colon = authority.find(':');
        // Without a colon, substr gets npos as its length and takes the whole authority.
        out.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    }
    if (out.host.empty()) return Err("invalid address: empty host");
    if (!port.empty() || authority.find(':') != std::string_view::npos) {
        unsigned value = 0;
        auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars stops at the first character that is not a digit, so p has to reach the end;
        // otherwise "80a" would pass as 80.
        if (port.empty() || ec != std::errc() || p != port.data() + port.size() || value == 0 || value > 65535)
            return Err("invalid address: bad port");
        // Written back from the number, so "0443" becomes "443" and connect recognises it as the
        // default port when it builds the Host header.
        out.port = std::to_string(value);
    } else {
        out.port = out.secure ? "443" : "80";
    }
    // The request target has to begin with a slash, so a bare query gets one in front.
    out.target = rest.empty() ? "/" : (rest.front() == '?' ? "/" + std::string(rest) : std::string(rest));
    return out;
}

using PlainStream = ws::stream<beast::tcp_stream>;
using TlsStream = ws::stream<beast::ssl_stream<beast::tcp_stream>>;

struct Client::Impl {
    // Declared first so that it outlives the streams that use it.
    net::io_context ioc;
    ssl::context tls{ssl::context::tls_client};
    // connect fills exactly one of plain and secure before the first operation runs; with_stream
    // and lowest rely on that, as they dereference plain whenever secure is empty.
    std::unique_ptr<PlainStream> plain;
    std::unique_ptr<TlsStream> secure;
    beast::flat_buffer buffer;
    // Atomic because a canceller may be called from another thread while run is waiting on this
    // one.
    std::atomic<bool> cancelled{false};
    std::atomic<std::uint64_t> pings{0};
    // Set once the stream can no longer be used, and never reset. It is a plain bool, so sends,
    // receives and close must not overlap on different threads.
    bool broken = false;
    std::optional<std::chrono::milliseconds> idle;

    // f is instantiated for both stream types, and its two results must have the same type, since
    // both returns share one deduced return type.
    template <class F>
    decltype(auto) with_stream(F&& f) {
        if (secure) return f(*secure);
        return f(*plain);
    }

    beast::tcp_stream& lowest() {
        return secure ? beast::get_lowest_layer(*secure) : beast::get_lowest_layer(*plain);
    }

    // Closing the socket makes a pending operation on it complete with an error, which is how
    // run's default abort gets its handler called. Closing one that is already closed does no
    // harm, so the error is dropped.
    void shut() {
        error_code ignored;
        lowest().socket().close(ignored);
    }

    // Starts one asynchronous operation (`start` receives its completion
    // handler) and drives the io_context on this thread until it completes.
    // Past `deadline` the operation is aborted (`abort`, by default closing
    // the socket) and its completion awaited. Answers the operation's error,
    // timed_out or operation_aborted (cancel()).
    template <class Start, class Abort>
    error_code run(Start&& start, Clock::time_point deadline, Abort&& abort) {
        if (cancelled) return net::error::operation_aborted;
        bool done = false;
        error_code result;
        // The handler refers to done and result on this stack frame, so run must not return before
        // it has been called, not even after a timeout.
        start([&done, &result](error_code ec, auto&&...) {
            done = true;
            result = ec;
        });
        bool timed_out = false;
        // An io_context that ran out of work stays stopped, and would return at once from the next
        // run_one_until without this.
        ioc.restart();
        while (!done) {
            // After the abort there is no deadline any more: the loop waits for the aborted
            // operation to report back.
            if (timed_out) {
                ioc.run_one();
            } else if (ioc.run_one_until(deadline) == 0 && !done && Clock::now() >= deadline) {
                timed_out = true;
                abort();
            }
            if (ioc.stopped() && !done) ioc.restart();
        }
        // Cancellation wins over a timeout, and both win over the operation's own result, even if
        // it succeeded in the meantime.
        if (cancelled) return net::error::operation_aborted;
        if (timed_out) return net::error::timed_out;
        return result;
    }
    template <class Start>
    error_code run(Start&& start, Clock::time_point deadline) {
        return run(std::forward<Start>(start), deadline, [this] { shut(); });
    }
};

Client::Client(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
// A moved-from Client has no Impl. close and cancel then do nothing and pings_answered gives 0,
// but the sends and receive need a connected one.
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

namespace {

std::string describe(const error_code& ec) {
    if (ec == net::error::operation_aborted) return "cancelled";
    std::string m = ec.message();
    return m.empty() ? std::string(ec.category().name()) + ":" + std::to_string(ec.value()) : m;
}

std::string ms_text(std::chrono::milliseconds ms) { return std::to_string(ms.count()) + " ms"; }

std::function<void()> canceller_of(const std::shared_ptr<Client::Impl>& impl) {
    // Holding only a weak_ptr, a canceller kept by the caller neither prolongs the connection nor
    // touches it once it is gone.
    return [weak = std::weak_ptr<Client::Impl>(impl)] {
        auto i = weak.lock();
        if (!i) return;
        // Set right here, not in the posted handler, so that a run not yet started refuses to
        // begin and one in progress answers operation_aborted when it ends.
        i->cancelled = true;
        // Runs on the thread that drives the connection, the next time it does.
        net::post(i->ioc, [weak] {
            if (auto j = weak.lock()) j->shut();
        });
    };
}

// Puts the named headers first, in the given order, keeping the others'.
void order_headers(ws::request_type& req, const std::vector<std::string>& order) {
    if (order.empty()) return;
    // A header's rank is its position in order, compared without case, and unlisted ones share the
    // last rank. With order {Host, Origin}, Host gets 0, Origin 1 and everything else 2; the
    // stable sort then keeps equals in their old sequence.
    auto rank = [&](std::string_view name) {
        for (std::size_t i = 0; i < order.size(); ++i)
            if (beast::iequals(beast::string_view(name.data(), name.size()), order[i])) return i;
        return order.size();
    };
    // Copies the texts, because clear() below frees the storage that the field views point into.
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& f : req) fields.emplace_back(std::string(f.name_string()), std::string(f.value()));
    std::stable_sort(fields.begin(), fields.end(),
                     [&](const auto& a, const auto& b) { return rank(a.first) < rank(b.first); });
    req.clear();
    // insert adds a field where set would replace one, so a header that occurs twice survives.
    for (const auto& [name, value] : fields) req.insert(name, value);
}

bool is_ip_literal(const std::string& host) {
    error_code ec;
    net::ip::make_address(host, ec);
    return !ec;
}

}  // namespace

Result<Client> Client::connect(std::string_view address, const Options& options) {
    auto url = parse_url(address);
    if (!url) return url.take_error();
    auto impl = std::make_shared<Impl>();
    // Handed out before the first network step. A cancel made inside this callback already makes
    // the first run refuse, and connect answers "resolve failed: cancelled".
    if (options.on_cancellable) options.on_cancellable(canceller_of(impl));
    // One deadline for all steps: with a timeout of 5000 ms, a resolve that takes 3000 leaves 2000
    // for everything after it.
    const auto deadline = Clock::now() + options.connect_timeout;
    auto timed_out = [&] { return Err("connect timed out after " + ms_text(options.connect_timeout)); };

    if (url->secure) {
        error_code ec;
        impl->tls.set_verify_mode(ssl::verify_peer, ec);
        if (!ec) impl->tls.set_default_verify_paths(ec);
        if (ec) return Err("TLS set-up failed: " + describe(ec));
        if (options.ca_file) {
            // Loaded on top of the default paths, so certificates that chain to the system's
            // authorities are still accepted.
            impl->tls.load_verify_file(*options.ca_file, ec);
            if (ec) return Err("TLS set-up failed: cannot load " + *options.ca_file + ": " + describe(ec));
        }
        impl->secure = std::make_unique<TlsStream>(impl->ioc, impl->tls);
    } else {
        impl->plain = std::make_unique<PlainStream>(impl->ioc);
    }

    tcp::resolver resolver(impl->ioc);
    tcp::resolver::results_type endpoints;
    // No socket is open at this stage, so a timeout has to cancel the resolver in place of the
    // default close.
    auto ec = impl->run(
        [&](auto handler) {
            // run's handler keeps just the error code and drops other arguments, so this wrapper
            // stores the endpoints first.
            resolver.async_resolve(url->host, url->port, [&endpoints, handler](error_code e, auto results) mutable {
                endpoints = std::move(results);
                handler(e);
            });
        },
        deadline, [&] { resolver.cancel(); });
    if (ec == net::error::timed_out) return timed_out();
    if (ec) return Err("resolve failed: " + describe(ec));

    // Tries the resolved endpoints in turn until one accepts, all within the shared deadline.
    ec = impl->run([&](auto handler) { impl->lowest().async_connect(endpoints, handler); }, deadline);
    if (ec == net::error::timed_out) return timed_out();
    if (ec) return Err("connect failed: " + describe(ec));

    if (impl->secure) {
        auto& tls_stream = impl->secure->next_layer();
        // SNI carries names only, never address literals.
        if (!is_ip_literal(url->host) && !SSL_set_tlsext_host_name(tls_stream.native_handle(), url->host.c_str()))
            return Err("TLS set-up failed: cannot set the server name");
        // verify_peer by itself checks the certificate chain; this callback also requires the
        // certificate to name the host that was asked for.
        tls_stream.set_verify_callback(ssl::host_name_verification(url->host));
        ec = impl->run([&](auto handler) { tls_stream.async_handshake(ssl::stream_base::client, handler); },
                       deadline);
        if (ec == net::error::timed_out) return timed_out();
        if (ec) return Err("TLS handshake failed: " + describe(ec));
    }

    // parse_url removed the brackets of an IPv6 literal, and the Host header needs them back. A
    // colon in the host can only come from such a literal.
    std::string host_header = url->host.find(':') != std::string::npos ? "[" + url->host + "]" : url->host;
    // Port 8443 on "box" gives "box:8443", while the scheme's default port is left out.
    if (url->port != (url->secure ? "443" : "80")) host_header += ":" + url->port;
    auto headers = options.headers;
    ws::response_type response;
    ec = impl->with_stream([&](auto& stream) {
        // Beast's handshake timer is off in both cases, as run's deadline bounds the upgrade. An
        // idle timeout also turns on keep-alive pings, so a quiet but living peer does not trip
        // it.
        if (options.idle_timeout)
            stream.set_option(ws::stream_base::timeout{ws::stream_base::none(), *options.idle_timeout, true});
        else
            stream.set_option(ws::stream_base::timeout{ws::stream_base::none(), ws::stream_base::none(), false});
        stream.set_option(ws::stream_base::decorator([headers, order = options.header_order](ws::request_type& req) {
            // set replaces a header of the same name that Beast has already filled in. Ordering
            // comes last so that it sees the final set of headers.
            for (const auto& [name, value] : headers) req.set(name, value);
            order_headers(req, order);
        }));
        stream.read_message_max(options.max_message_bytes);
        // Captures a raw pointer because the stream that stores this callback belongs to impl; a
        // shared_ptr here would form a cycle and keep both alive.
        stream.control_callback([raw = impl.get()](ws::frame_type kind, beast::string_view) {
            if (kind == ws::frame_type::ping) ++raw->pings;
        });
        return impl->run(
            [&](auto handler) { stream.async_handshake(response, host_header, url->target, handler); }, deadline);
    });
    if (ec == net::error::timed_out) return timed_out();
    // Tested before the general case because here the server did answer; its status goes into the
    // text, as in "upgrade refused: 403 Forbidden".
    if (ec == ws::error::upgrade_declined) {
        std::string reason(response.reason());
        return Err("upgrade refused: " + std::to_string(response.result_int()) + (reason.empty() ? "" : " " + reason));
    }
    if (ec) return Err("upgrade failed: " + describe(ec));
    impl->idle = options.idle_timeout;
    return Client(std::move(impl));
}

namespace {

template <class Stream>
Status write_message(Client::Impl& impl, Stream& stream, std::string_view data, bool text,
                     std::chrono::milliseconds limit) {
    stream.text(text);
    // The buffer only refers to the caller's bytes. That suffices because run returns no earlier
    // than the write has completed.
    auto ec = impl.run([&](auto handler) { stream.async_write(net::buffer(data.data(), data.size()), handler); },
                       Clock::now() + limit);
    if (ec == net::error::timed_out) {
        // The timeout has closed the socket, possibly with the message half sent, so the
        // connection cannot be used again.
        impl.broken = true;
        return Err("send timed out after " + ms_text(limit));
    }
    if (ec) {
        impl.broken = true;
        return Err("send failed: " + describe(ec));
    }
    return {};
}

}  // namespace

Status Client::send_text(std::string_view text, std::chrono::milliseconds limit) {
    if (impl_->broken) return Err("send failed: the connection is closed");
    return impl_->with_stream([&](auto& s) { return write_message(*impl_, s, text, true, limit); });
}

Status Client::send_binary(std::string_view bytes, std::chrono::milliseconds limit) {
    if (impl_->broken) return Err("send failed: the connection is closed");
    return impl_->with_stream([&](auto& s) { return write_message(*impl_, s, bytes, false, limit); });
}

Result<Message> Client::receive(std::chrono::milliseconds limit) {
    if (impl_->broken) return Err("receive failed: the connection is closed");
    return impl_->with_stream([&](auto& stream) -> Result<Message> {
        // async_read appends to the buffer, so leftovers would end up in front of the new message.
        impl_->buffer.clear();
        auto ec = impl_->run([&](auto handler) { stream.async_read(impl_->buffer, handler); }, Clock::now() + limit);
        Message m;
        if (!ec) {
            m.kind = stream.got_text() ? Kind::Text : Kind::Binary;
            m.data = beast::buffers_to_string(impl_->buffer.data());
            impl_->buffer.clear();
            return m;
        }
        // Any failure ends the connection, a timeout included, so receive with a short limit
        // cannot serve as a poll.
        impl_->broken = true;
        // A close by the peer is answered as a successful Result: close_code and data carry its
        // code and reason, and kind keeps Message's default.
        if (ec == ws::error::closed) {
            m.close_code = static_cast<std::uint16_t>(stream.reason().code);
            m.data = std::string(stream.reason().reason.c_str());
            return m;
        }
        // A peer that just hangs up (with or without TLS close-notify) ends
        // the stream too.
        if (ec == net::error::eof || ec == ssl::error::stream_truncated) return m;
        if (ec == net::error::timed_out) return Err("receive timed out after " + ms_text(limit));
        // Here Beast's idle timer fired rather than this call's own limit, so the text names the
        // idle period.
        if (ec == beast::error::timeout && impl_->idle)
            return Err("receive timed out: no traffic for " + ms_text(*impl_->idle));
        return Err("receive failed: " + describe(ec));
    });
}

void Client::close(std::chrono::milliseconds limit) {
    if (!impl_) return;
    if (!impl_->broken) {
        // The outcome of the closing handshake is ignored, since the socket is closed below either
        // way; limit bounds the wait for the peer's answer.
        impl_->with_stream([&](auto& stream) {
            return impl_->run([&](auto handler) { stream.async_close(ws::close_code::normal, handler); },
                              Clock::now() + limit);
        });
    }
    // Makes later sends and receives fail at once and lets a second close skip the handshake.
    impl_->broken = true;
    impl_->shut();
}

std::function<void()> Client::canceller() const { return canceller_of(impl_); }

void Client::cancel() {
    if (impl_) canceller()();
}

std::uint64_t Client::pings_answered() const { return impl_ ? impl_->pings.load() : 0; }

}  // namespace fennick::websocket
