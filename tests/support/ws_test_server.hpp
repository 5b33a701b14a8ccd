/*
 * Serves scripted web-socket conversations. The accept loop polls a non-blocking listener and
 * gives each socket to a new thread, where a Conn owns the stream and the handler drives it in a
 * fixed order: read_request, then accept or refuse, then messages. The Secure parameter picks the
 * stream type at compile time, and the layers above it are shared. The mutex guards the lists of
 * descriptors and threads, through which the destructor can reach connections that are blocked in
 * a read.
 */
#pragma once
// A web-socket server on 127.0.0.1 for tests: over TLS with a certificate
// made at test time by `openssl req` (WsTestServer), or in the clear
// (PlainWsTestServer). Each connection runs the test's handler
// on its own thread with a blocking connection object: the handler sees the
// upgrade request, accepts or refuses it, then reads and writes messages.
// The destructor stops accepting, wakes blocked handlers and joins them.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/process.hpp"

namespace fennick::testing {

// Holds paths only. Nothing here deletes the folder, so whoever asked for the certificate removes
// dir when done.
struct TestCert {
    std::string dir, cert, key;
};

// A self-signed certificate (its own trust anchor) for `san`, e.g.
// "DNS:localhost,IP:127.0.0.1", in a fresh folder under the temp folder.
inline TestCert make_test_cert(const std::string& san) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "fennick-cert-XXXXXX").string();
    // mkdtemp writes the real name into tmpl, and the paths on the next line are built from that
    // result.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    TestCert c{tmpl, tmpl + "/cert.pem", tmpl + "/key.pem"};
    // "-nodes" leaves the key unencrypted, so the server can load it without a passphrase. The
    // subjectAltName carries the hosts, because that is what clients compare with the name they
    // connect to.
    process::Spec spec{"openssl",
                       {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-keyout", c.key, "-out", c.cert, "-days", "2", "-subj", "/CN=fennick test",
                        "-addext", "subjectAltName=" + san}};
    spec.out = process::Stdio::Null;
    spec.err = process::Stdio::Null;
    auto st = process::run(spec);
    // Covers both a program that could not be run and one that reported failure; going on would
    // only fail later with a less clear error.
    if (!st || !st->success()) throw std::runtime_error("openssl req failed");
    return c;
}

template <bool Secure>
class BasicWsTestServer {
public:
    using Tls = std::conditional_t<Secure, boost::beast::ssl_stream<boost::asio::ip::tcp::socket>,
                                   boost::asio::ip::tcp::socket>;
    using Ws = boost::beast::websocket::stream<Tls>;

    struct Read {
        bool text = false;
        std::string data;
    };

    // One connection, used from its handler's thread. The callback set in the constructor keeps
    // this, so a Conn must stay where it was built.
    class Conn {
    public:
        Conn(boost::asio::io_context& io, boost::asio::ssl::context& ctx, boost::asio::ip::tcp::socket s,
             const std::atomic<bool>& stopping)
            : ws(make_next(std::move(s), ctx)), stopping_(stopping) {
            // Beast runs this callback from within a read, so pongs grows only while the handler
            // is reading: after ping(), call read() before looking at the count.
            ws.control_callback([this](boost::beast::websocket::frame_type k, boost::beast::string_view) {
                if (k == boost::beast::websocket::frame_type::pong) ++pongs;
            });
            (void)io;
        }
        // TLS handshake and the upgrade request; false when either failed
        // (e.g. the client refused our certificate).
        bool read_request() {
            boost::system::error_code ec;
            if constexpr (Secure) {
                ws.next_layer().handshake(boost::asio::ssl::stream_base::server, ec);
                if (ec) return false;
            }
            // Reads plain HTTP below the web-socket layer and keeps the request, so the handler
            // can inspect its path and headers before it decides.
            boost::beast::http::read(ws.next_layer(), buffer_, request, ec);
            return !ec;
        }
        // Answers the stored request, so read_request() must have returned true. Failure throws,
        // which ends this connection's script.
        void accept() { ws.accept(request); }
        // Answers with an ordinary HTTP response in place of the upgrade. prepare_payload derives
        // the Content-Length from the body and so comes after it. Errors are dropped, since a
        // client that has already left changes nothing.
        void refuse(boost::beast::http::status status) {
            boost::beast::http::response<boost::beast::http::string_body> res{status, 11};
            res.set(boost::beast::http::field::connection, "close");
            res.body() = "no";
            res.prepare_payload();
            boost::system::error_code ec;
            boost::beast::http::write(ws.next_layer(), res, ec);
            if constexpr (Secure) ws.next_layer().shutdown(ec);
            else ws.next_layer().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
        }
        // The next data message; nullopt when the stream ended or failed.
        std::optional<Read> read() {
            boost::beast::flat_buffer b;
            boost::system::error_code ec;
            ws.read(b, ec);
            if (ec) return std::nullopt;
            // got_text() describes the message just read, so it is taken together with the data.
            return Read{ws.got_text(), boost::beast::buffers_to_string(b.data())};
        }
        void send_text(const std::string& s) {
            // The text or binary mode sticks to the stream until it is changed, hence each sender
            // sets its own.
            ws.text(true);
            ws.write(boost::asio::buffer(s));
        }
        void send_binary(const std::string& s) {
            ws.binary(true);
            ws.write(boost::asio::buffer(s));
        }
        void ping() { ws.ping({}); }
        void close() {
            boost::system::error_code ec;
            // Sends the close frame and waits for the peer's; an error is ignored because the
            // connection is over either way.
            ws.close(boost::beast::websocket::close_code::normal, ec);
        }
        // Ends the TCP connection without a close frame.
        void hang_up() {
            boost::system::error_code ec;
            // Works on the TCP socket at the bottom, so a TLS client gets no closing alert either
            // and sees the connection simply break off.
            boost::beast::get_lowest_layer(ws).shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
        }
        // Stays silent until the server is stopped.
        void wait_until_stopped() {
            while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }

        Ws ws;
        boost::beast::http::request<boost::beast::http::string_body> request;
        int pongs = 0;

    private:
        // if constexpr drops the branch that does not fit Tls: a plain socket can't be built from
        // a TLS context.
        static Tls make_next(boost::asio::ip::tcp::socket s, boost::asio::ssl::context& ctx) {
            if constexpr (Secure) return Tls(std::move(s), ctx);
            else return s;
        }
        boost::beast::flat_buffer buffer_;
        const std::atomic<bool>& stopping_;
    };

    using Handler = std::function<void(Conn&)>;

    // The requires clauses leave one public constructor per variant, so a TLS server can't be made
    // without a certificate. Handlers of several connections may run at once; state they capture
    // needs its own lock.
    BasicWsTestServer(const TestCert& cert, Handler handler)
        requires Secure
        : BasicWsTestServer(&cert, std::move(handler)) {}
    explicit BasicWsTestServer(Handler handler)
        requires(!Secure)
        : BasicWsTestServer(nullptr, std::move(handler)) {}

    // The accept thread is joined first, so no connection can be added afterwards. Shutting the
    // descriptors down fails any blocked read. The threads are then joined outside the lock,
    // because each one takes the same mutex on its way out and would otherwise deadlock.
    ~BasicWsTestServer() {
        stopping_ = true;
        accept_thread_.join();
        std::vector<std::thread> threads;
        {
            std::lock_guard g(mutex_);
            for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
            threads.swap(threads_);
        }
        for (auto& t : threads) t.join();
    }

    int port() const { return port_; }
    // Counts accepted TCP connections, including those whose handshake fails later.
    int connections() const { return connections_; }

private:
    BasicWsTestServer(const TestCert* cert, Handler handler)
        : ctx_(boost::asio::ssl::context::tls_server), acceptor_(io_), handler_(std::move(handler)) {
        if (cert) {
            ctx_.use_certificate_chain_file(cert->cert);
            ctx_.use_private_key_file(cert->key, boost::asio::ssl::context::pem);
        }
        // Port 0 lets the system choose a free one, which is read back below once the listener is
        // bound.
        boost::asio::ip::tcp::endpoint ep(boost::asio::ip::make_address("127.0.0.1"), 0);
        acceptor_.open(ep.protocol());
        acceptor_.bind(ep);
        acceptor_.listen();
        // A blocking accept would not notice stopping_, and the destructor would wait in join for
        // a client that never comes.
        acceptor_.non_blocking(true);
        port_ = acceptor_.local_endpoint().port();
        accept_thread_ = std::thread([this] { accept_loop(); });
    }

    void accept_loop() {
        while (!stopping_) {
            boost::system::error_code ec;
            boost::asio::ip::tcp::socket s(io_);
            acceptor_.accept(s, ec);
            // Usually this only means that no client is waiting; the short pause keeps the loop
            // from spinning.
            if (ec) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            // The handler's calls are synchronous and expect to wait for data.
            s.non_blocking(false);
            ++connections_;
            std::lock_guard g(mutex_);
            // Recorded before the thread starts, so the entry is already there when that thread
            // comes to erase it.
            fds_.push_back(s.native_handle());
            threads_.emplace_back([this, sock = std::move(s)]() mutable {
                // Taken before the socket is moved into Conn, after which sock no longer holds it.
                int fd = sock.native_handle();
                // Forgets the descriptor before the connection closes it, so
                // the destructor never shuts down a reused number.
                struct Forget {
                    BasicWsTestServer* server;
                    int fd;
                    ~Forget() {
                        std::lock_guard g(server->mutex_);
                        std::erase(server->fds_, fd);
                    }
                };
                try {
                    Conn c(io_, ctx_, std::move(sock), stopping_);
                    // Declared after c on purpose: locals are destroyed in reverse order, so the
                    // descriptor is forgotten first and closed second.
                    Forget forget{this, fd};
                    handler_(c);
                } catch (const std::exception&) {
                    // A client that went away mid-script ends that connection only.
                }
            });
        }
    }

    // Declared ahead of the acceptor, which is built on it and must be destroyed before it.
    boost::asio::io_context io_;
    boost::asio::ssl::context ctx_;
    boost::asio::ip::tcp::acceptor acceptor_;
    Handler handler_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::vector<int> fds_;
    std::vector<std::thread> threads_;
    std::thread accept_thread_;
};

using WsTestServer = BasicWsTestServer<true>;
using PlainWsTestServer = BasicWsTestServer<false>;

}  // namespace fennick::testing
