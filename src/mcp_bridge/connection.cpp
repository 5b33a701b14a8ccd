// One request per connection: read the head, answer a preflight or a
// refusal, read the body, check the token, route, answer, close. Reads and
// writes are asynchronous, so idle clients hold no thread; the router, which
// may wait on long work, runs on a thread of its own.
#include <array>
#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "core/text.hpp"
#include "mcp_bridge/http.hpp"
#include "mcp_bridge/server.hpp"

namespace fennick::mcp_bridge {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// A connection whose head or body stops arriving for this long is dropped.
constexpr auto kIdleLimit = std::chrono::seconds(20);
// After the answer, what the peer still sends is read away (up to this much,
// for at most this long) so that closing does not reset the answer away.
constexpr std::size_t kDrainLimit = 1 << 20;
constexpr auto kDrainTime = std::chrono::seconds(2);
constexpr std::size_t kReadChunk = 4096;

std::atomic<std::size_t> g_live{0};

class Connection;
// Connections still waiting for their request, oldest first: at the cap the
// oldest of them makes room for a newcomer, so idle clients cannot keep a
// real one out.
std::mutex g_waiting_lock;
std::map<std::uint64_t, std::weak_ptr<Connection>> g_waiting;
std::uint64_t g_serial = 0;

void log_connection_error(const std::string& text) {
    std::fprintf(stderr, "⚠️ [MCP Bridge] Connection error: %s\n", text.c_str());
    std::fflush(stderr);
}

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket s, std::string token, AppHandle app)
        : socket_(std::move(s)), timer_(socket_.get_executor()), token_(std::move(token)), app_(app) {
        buf_.reserve(8192);
    }
    ~Connection() {
        stop_waiting();
        --g_live;
    }

    void start() {
        {
            std::lock_guard lock(g_waiting_lock);
            serial_ = ++g_serial;
            g_waiting.emplace(serial_, weak_from_this());
        }
        read_head();
    }

    // Called on the connection's own strand: the pending read ends and the
    // connection closes without an answer.
    void evict() {
        if (!serial_) return;  // its request arrived meanwhile: it is served
        closed_by_timer_ = true;
        boost::system::error_code ignored;
        socket_.cancel(ignored);
    }

    tcp::socket::executor_type executor() { return socket_.get_executor(); }

private:
    void arm_idle_timer() {
        const unsigned armed = ++generation_;
        timer_.expires_after(kIdleLimit);
        timer_.async_wait([self = shared_from_this(), armed](boost::system::error_code ec) {
            // A read that completed meanwhile moved the generation on.
            if (ec || armed != self->generation_) return;
            boost::system::error_code ignored;
            self->socket_.cancel(ignored);
            self->closed_by_timer_ = true;
        });
    }

    template <class Then>
    void read_some(Then then) {
        arm_idle_timer();
        socket_.async_read_some(asio::buffer(chunk_), [self = shared_from_this(), then](boost::system::error_code ec,
                                                                                        std::size_t n) mutable {
            ++self->generation_;
            self->timer_.cancel();
            if (self->closed_by_timer_) return self->close();  // idle too long: dropped without an answer
            then(ec, n);
        });
    }

    void read_head() {
        read_some([self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
            if (ec == asio::error::eof) return self->close();
            if (ec) {
                log_connection_error("Read error: " + ec.message());
                return self->close();
            }
            self->buf_.append(self->chunk_.data(), n);
            if (auto end = find_head_end(self->buf_)) return self->on_head(*end);
            if (self->buf_.size() > kHeaderLimit) return self->write_bridge_response(431, std::string(kHeadersTooLarge));
            self->read_head();
        });
    }

    void on_head(std::size_t end) {
        head_ = parse_request_head(std::string_view(buf_).substr(0, end));
        body_start_ = end + 4;
        switch (judge_head(head_)) {
            case HeadVerdict::Preflight: return send(std::string(preflight_answer()));
            case HeadVerdict::TooLarge: return write_bridge_response(413, std::string(kBodyTooLarge));
            case HeadVerdict::ReadBody: return read_body();
        }
    }

    void read_body() {
        if (buf_.size() - body_start_ >= head_.content_length) return dispatch();
        read_some([self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
            if (ec == asio::error::eof) return self->dispatch();  // routed with what arrived
            if (ec) {
                log_connection_error("Body read error: " + ec.message());
                return self->close();
            }
            self->buf_.append(self->chunk_.data(), n);
            self->read_body();
        });
    }

    void stop_waiting() {
        if (!serial_) return;
        std::lock_guard lock(g_waiting_lock);
        g_waiting.erase(serial_);
        serial_ = 0;
    }

    void dispatch() {
        stop_waiting();
        if (!authorised(head_, token_)) return write_bridge_response(401, std::string(kUnauthorized));
        std::size_t len = std::min<std::uint64_t>(head_.content_length, buf_.size() - body_start_);
        std::string body = text::utf8_lossy(std::string_view(buf_).substr(body_start_, len));
        std::string().swap(buf_);
        std::thread([self = shared_from_this(), body = std::move(body)] {
            BridgeReply reply = route_bridge_request(self->app_, self->head_.method, self->head_.path, body);
            asio::post(self->socket_.get_executor(),
                       [self, reply = std::move(reply)] { self->write_bridge_response(reply.status, reply.body); });
        }).detach();
    }

    // The fixed layout in one buffer, then the close; a write error is ignored.
    void write_bridge_response(std::uint16_t status, const std::string& body) { send(response_text(status, body)); }

    void send(std::string bytes) {
        out_ = std::move(bytes);
        asio::async_write(socket_, asio::buffer(out_), [self = shared_from_this()](boost::system::error_code ec,
                                                                                   std::size_t) {
            if (ec) return self->close();  // a write error is ignored
            boost::system::error_code ignored;
            self->socket_.shutdown(tcp::socket::shutdown_send, ignored);
            self->drained_ = 0;
            self->timer_.expires_after(kDrainTime);
            self->timer_.async_wait([self](boost::system::error_code e) {
                if (e) return;
                boost::system::error_code ig;
                self->socket_.close(ig);
            });
            self->drain();
        });
    }

    void drain() {
        socket_.async_read_some(asio::buffer(chunk_), [self = shared_from_this()](boost::system::error_code ec,
                                                                                  std::size_t n) {
            self->drained_ += n;
            if (ec || self->drained_ > kDrainLimit) {
                self->timer_.cancel();
                return self->close();
            }
            self->drain();
        });
    }

    void close() {
        boost::system::error_code ignored;
        timer_.cancel();
        socket_.close(ignored);
    }

    tcp::socket socket_;
    asio::steady_timer timer_;
    std::string token_;
    AppHandle app_;
    std::string buf_;
    std::array<char, kReadChunk> chunk_{};
    RequestHead head_;
    std::size_t body_start_ = 0;
    std::string out_;
    std::size_t drained_ = 0;
    bool closed_by_timer_ = false;
    std::uint64_t serial_ = 0;
    unsigned generation_ = 0;
};

}  // namespace

void handle_bridge_connection(tcp::socket socket, std::string token, AppHandle app) {
    if (g_live.fetch_add(1) >= kMaxConnections) {
        std::shared_ptr<Connection> oldest;
        {
            std::lock_guard lock(g_waiting_lock);
            while (!g_waiting.empty() && !oldest) {
                oldest = g_waiting.begin()->second.lock();
                g_waiting.erase(g_waiting.begin());
            }
        }
        if (!oldest) {  // every connection is being served: no room
            --g_live;
            boost::system::error_code ignored;
            socket.close(ignored);
            return;
        }
        asio::post(oldest->executor(), [oldest] { oldest->evict(); });
    }
    std::make_shared<Connection>(std::move(socket), std::move(token), app)->start();
}

}  // namespace fennick::mcp_bridge
