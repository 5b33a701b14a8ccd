// The sign-in's callback listener: waits on the async runtime for the
// browser's redirect, without holding a worker thread while it waits.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <deque>
#include <memory>
#include <vector>

#include "core/random.hpp"
#include "core/runtime.hpp"
#include "core/settings.hpp"
#include "core/text.hpp"
#include "ffmpeg_export/loopback.hpp"
#include "google_auth/oauth.hpp"
#include "platform/system/macos_tools.hpp"

namespace fennick::google_auth {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// A connection that has not sent its request head by then is dropped.
constexpr auto kReadLimit = std::chrono::seconds(10);
constexpr std::size_t kRequestBuffer = 8192;
// Connections read at once; past it the oldest makes room, so other local
// programs can neither use up descriptors nor keep the browser out.
constexpr std::size_t kMaxConnections = 64;
// An accept error (descriptors used up, say) pauses the loop this long.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

constexpr const char* kStrayAnswer =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

class Flow : public std::enable_shared_from_this<Flow> {
public:
    explicit Flow(SignIn s)
        : s_(std::move(s)),
          strand_(asio::make_strand(runtime::io())),
          acceptor_(strand_),
          deadline_(strand_),
          pause_(strand_) {}

    // Every handler runs on the flow's strand, start included.
    void launch() {
        asio::dispatch(strand_, [self = shared_from_this()] { self->start(); });
    }

private:
    void start() {
        boost::system::error_code ec;
        acceptor_.assign(tcp::v4(), s_.listener_fd, ec);
        if (ec) {
            ::close(s_.listener_fd);
            finish(Err("from_std failed: " + ec.message()));
            return;
        }
        deadline_.expires_after(s_.wait);
        deadline_.async_wait([self = shared_from_this()](boost::system::error_code e) {
            if (e || self->done_) return;
            self->finish(Err("OAuth timeout: browser did not complete login within " +
                             std::to_string(self->s_.wait.count()) + " seconds"));
        });
        accept_next();
    }

    struct Conn {
        explicit Conn(tcp::socket s) : socket(std::move(s)), timer(socket.get_executor()) {}
        tcp::socket socket;
        asio::steady_timer timer;
        std::array<char, kRequestBuffer> buf{};
        std::size_t used = 0;
    };

    void accept_next() {
        acceptor_.async_accept(strand_, [self = shared_from_this()](boost::system::error_code ec, tcp::socket sock) {
            if (self->done_) return;
            if (ec) {
                if (ec == asio::error::operation_aborted) return;
                // Out of descriptors and the like pass: wait a little and go
                // on, within the sign-in's own time limit.
                self->pause_.expires_after(kAcceptPause);
                self->pause_.async_wait([self](boost::system::error_code e) {
                    if (!e && !self->done_) self->accept_next();
                });
                return;
            }
            self->serve(std::make_shared<Conn>(std::move(sock)));
            self->accept_next();
        });
    }

    static void drop(const std::shared_ptr<Conn>& c) {
        boost::system::error_code ignored;
        c->timer.cancel();
        c->socket.close(ignored);
    }

    // Each connection is read on its own, so a silent one never delays the
    // browser's real redirect.
    void serve(std::shared_ptr<Conn> c) {
        while (!reading_.empty() && (reading_.size() >= kMaxConnections || !reading_.front().lock())) {
            if (auto oldest = reading_.front().lock()) drop(oldest);
            reading_.pop_front();
        }
        reading_.push_back(c);
        c->timer.expires_after(kReadLimit);
        c->timer.async_wait([c](boost::system::error_code e) {
            if (!e) {
                boost::system::error_code ignored;
                c->socket.close(ignored);
            }
        });
        read_head(std::move(c));
    }

    // Reads until the head is complete (a browser may send its request line
    // in more than one piece), the peer stops sending or the buffer is full.
    void read_head(std::shared_ptr<Conn> c) {
        c->socket.async_read_some(asio::buffer(c->buf.data() + c->used, c->buf.size() - c->used),
                                  [self = shared_from_this(), c](boost::system::error_code ec, std::size_t n) {
            if (self->done_) return drop(c);
            c->used += n;
            const std::string_view got(c->buf.data(), c->used);
            if (!ec && c->used < c->buf.size() && got.find("\r\n\r\n") == std::string_view::npos)
                return self->read_head(c);
            c->timer.cancel();
            // A connection closed by its time limit or the cap is no request.
            const bool cut = ec && ec != asio::error::eof;
            self->on_request(c, cut ? std::string() : text::utf8_lossy(got), cut);
        });
    }

    void on_request(const std::shared_ptr<Conn>& c, const std::string& request, bool cut) {
        auto state = parse_callback_query(request, "state");
        if (!state || !random::same_secret(*state, s_.state)) {
            // Not our redirect (a favicon, a preconnect, another program):
            // answer it and keep waiting.
            if (!cut) {
                boost::system::error_code ignored;
                asio::write(c->socket, asio::buffer(std::string_view(kStrayAnswer)), ignored);
            }
            drop(c);
            return;
        }
        // This one is answered once the outcome is known: the others go.
        std::erase_if(reading_, [&](const std::weak_ptr<Conn>& w) { return w.lock() == c; });
        callback(c, request);
    }

    void callback(std::shared_ptr<Conn> c, const std::string& request) {
        done_ = true;
        stop_listening();
        auto code = parse_callback_query(request, "code");
        if (!code) {
            auto error = parse_callback_query(request, "error");
            std::string text = error ? "Google OAuth denied: " + *error : "No code in callback. Path: " + first_line(request);
            answer_browser(c, failure_page(text));
            finish_reported(Err(text));
            return;
        }
        // The exchange blocks on the network: the blocking pool takes it, and
        // the browser is answered once its outcome is known.
        runtime::spawn_blocking([self = shared_from_this(), c, code = *code] {
            auto outcome = exchange_code(self->s_.endpoints, self->s_.client, code, self->s_.redirect_uri,
                                         self->s_.verifier);
            asio::post(self->strand_, [self, c, outcome = std::move(outcome)] {
                self->answer_browser(c, outcome ? success_page() : failure_page(outcome.error()));
                self->finish_reported(outcome);
            });
        });
    }

    void answer_browser(const std::shared_ptr<Conn>& c, const std::string& html) {
        boost::system::error_code ignored;
        asio::write(c->socket, asio::buffer(html_response(html)), ignored);
        c->socket.shutdown(tcp::socket::shutdown_send, ignored);
        c->socket.close(ignored);
    }

    void stop_listening() {
        boost::system::error_code ignored;
        deadline_.cancel();
        pause_.cancel();
        acceptor_.close(ignored);
        for (auto& w : reading_)
            if (auto c = w.lock()) drop(c);
        reading_.clear();
    }

    void finish(const Result<AuthResult>& outcome) {
        done_ = true;
        stop_listening();
        finish_reported(outcome);
    }

    void finish_reported(const Result<AuthResult>& outcome) {
        if (reported_) return;
        reported_ = true;
        hand_over(outcome);
    }

    SignIn s_;
    asio::strand<asio::io_context::executor_type> strand_;
    tcp::acceptor acceptor_;
    asio::steady_timer deadline_;
    asio::steady_timer pause_;
    std::deque<std::weak_ptr<Conn>> reading_;  // oldest first
    bool done_ = false;  // no further connection is looked at
    bool reported_ = false;
};

}  // namespace

void run_oauth_callback_listener(SignIn sign_in) {
    std::make_shared<Flow>(std::move(sign_in))->launch();
}

Result<std::string> open_google_auth() {
    // Without a client there is nothing to sign in to: say so at once.
    auto client = configured_client();
    if (!client) return client.take_error();
    auto endpoints = configured_endpoints();
    if (!endpoints) return endpoints.take_error();
    auto fd = ffmpeg_export::bind_loopback_listener();
    if (!fd) return Err("Failed to bind local port: " + fd.error());
    int flags = ::fcntl(*fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(*fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        std::string cause = text::last_os_error();
        ::close(*fd);
        return Err("set_nonblocking failed: " + cause);
    }
    auto port = ffmpeg_export::listener_port(*fd);
    if (!port) {
        ::close(*fd);
        return Err("Failed to bind local port: " + port.error());
    }
    SignIn s;
    s.listener_fd = *fd;
    s.redirect_uri = "http://127.0.0.1:" + std::to_string(*port);
    Pkce pkce = make_pkce();
    s.verifier = pkce.verifier;
    s.state = random::hex_token(16);
    s.client = *client;
    s.endpoints = *endpoints;
    s.wait = std::chrono::seconds(settings::google_auth_wait_seconds());
    platform::system::open_in_browser(
        authorization_url(s.endpoints, s.client, s.redirect_uri, pkce.challenge, s.state));
    run_oauth_callback_listener(std::move(s));
    return "Browser opened, listening on port " + std::to_string(*port);
}

}  // namespace fennick::google_auth
