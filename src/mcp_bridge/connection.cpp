// One request per connection: read the head, answer a preflight or a
// refusal, check the token, read the body, route, answer, close. Reads and
// writes are asynchronous, so idle clients hold no thread; the router, which
// may wait on long work, runs on a route thread of its own.
#include <sys/socket.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <array>
#include <atomic>
#include <cerrno>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "core/json.hpp"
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
// Bodies from this size on are handed back to the system after their request.
constexpr std::size_t kTrimAfterBytes = 4 << 20;

std::atomic<std::size_t> g_live{0};

// Threads for the router, at most kRouteThreads: a job takes an idle one or
// a new one, so a long synthesis seldom delays a quick request; past the cap
// jobs wait in a queue (never on the runtime's blocking pool, whose jobs the
// routes themselves wait on). A thread left idle for a while ends.
class RouteThreads {
public:
    // `job` is told whether it had to wait in the queue for a thread.
    void run(std::function<void(bool waited)> job) {
        std::unique_lock lock(mutex_);
        jobs_.push_back({std::move(job), false});
        if (idle_ >= jobs_.size()) {
            wake_.notify_one();
            return;
        }
        if (threads_ < kRouteThreads) {
            try {
                std::thread([this] { work(); }).detach();
                ++threads_;
                return;
            } catch (...) {
                if (threads_ == 0) {
                    jobs_.pop_back();
                    throw;
                }
            }
        }
        jobs_.back().waited = true;
    }

private:
    struct Job {
        std::function<void(bool)> fn;
        bool waited;
    };

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (jobs_.empty()) {
                ++idle_;
                const bool woken = wake_.wait_for(lock, kKeepIdle, [this] { return !jobs_.empty(); });
                --idle_;
                if (!woken) {
                    --threads_;
                    return;
                }
            }
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            try {
                job.fn(job.waited);
            } catch (...) {  // the router answers its own errors; nothing may end this thread
            }
            lock.lock();
        }
    }

    static constexpr auto kKeepIdle = std::chrono::seconds(30);
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::size_t idle_ = 0;
    std::size_t threads_ = 0;
};

RouteThreads& route_threads() {
    static auto* threads = new RouteThreads();  // never destroyed: its threads may outlive statics
    return *threads;
}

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

// A large body (and what parsing it took), or a large answer once sent, goes
// back to the system: the allocator would otherwise keep those pages for the
// life of the process.
void release_large_body(std::string& body) {
    const bool large = body.size() >= kTrimAfterBytes;
    std::string().swap(body);
#if defined(__GLIBC__)
    if (large) ::malloc_trim(0);
#else
    (void)large;
#endif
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
            case HeadVerdict::ReadBody: break;
        }
        // The token is checked on the head alone: a stranger's body is never
        // read, let alone kept.
        if (!authorised(head_, token_)) {
            stop_waiting();
            return write_bridge_response(401, std::string(kUnauthorized));
        }
        // One allocation for the whole body, instead of a trail of doubled
        // copies that the allocator would keep after the request.
        buf_.reserve(body_start_ + head_.content_length);
        read_body();
    }

    void read_body() {
        if (buf_.size() - body_start_ >= head_.content_length) return dispatch();
        read_some([self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
            if (ec == asio::error::eof) {  // the peer stopped sending: a cut request is not routed
                self->stop_waiting();
                const std::uint64_t got = self->buf_.size() - self->body_start_;
                return self->write_bridge_response(400, incomplete_body_reply(got, self->head_.content_length));
            }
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
        std::size_t len = std::min<std::uint64_t>(head_.content_length, buf_.size() - body_start_);
        buf_.erase(0, body_start_);
        buf_.resize(len);
        // The received bytes become the body in place when they are UTF-8.
        std::string body = text::is_valid_utf8(buf_) ? std::move(buf_) : text::utf8_lossy(buf_);
        std::string().swap(buf_);
        // Liveness never waits behind long work: it is answered right here.
        if (head_.method == "GET" && head_.path == "/health") {
            BridgeReply reply = route_bridge_request(app_, head_.method, head_.path, body);
            return write_bridge_response(reply.status, std::move(reply.body));
        }
        try {
            route_threads().run([self = shared_from_this(), body = std::move(body)](bool waited) mutable {
                // A client that left while its request waited for a thread is
                // not worth the work.
                if (waited && self->peer_gone()) {
                    asio::post(self->socket_.get_executor(), [self] { self->close(); });
                    return;
                }
                BridgeReply reply = route_bridge_request(self->app_, self->head_.method, self->head_.path, body);
                release_large_body(body);
                asio::post(self->socket_.get_executor(), [self, reply = std::move(reply)]() mutable {
                    self->write_bridge_response(reply.status, std::move(reply.body));
                });
            });
        } catch (const std::exception& e) {  // no thread to be had: say so rather than hang up
            const std::string text = std::string("Failed to start the request: ") + e.what();
            write_bridge_response(500, to_json_text(Json{{"error", text}}));
        }
    }

    // Whether the client has closed or reset its side. The descriptor is only
    // peeked at: no pending operation of the strand is touched.
    bool peer_gone() {
        char c;
        const ssize_t n = ::recv(socket_.native_handle(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0) return true;
        return n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    }

    // The fixed layout, then the close; a write error is ignored. The body
    // is sent from its own string: a cut-out's answer is not copied again.
    void write_bridge_response(std::uint16_t status, std::string body) {
        body_ = std::move(body);
        send(response_head(status, body_.size()));
    }

    void send(std::string bytes) {
        out_ = std::move(bytes);
        const std::array<asio::const_buffer, 2> parts{asio::buffer(out_), asio::buffer(body_)};
        asio::async_write(socket_, parts, [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
            release_large_body(self->body_);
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
    std::string body_;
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
