#include "ffmpeg_export/ingest.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "core/random.hpp"
#include "core/text.hpp"

namespace fennick::ffmpeg_export {

void IngestShared::fail(std::string reason) {
    std::lock_guard g(m_);
    if (!failure_) failure_ = std::move(reason);
}

std::optional<std::string> IngestShared::failure() const {
    std::lock_guard g(m_);
    return failure_;
}

PartOffset read_part_offset(std::string_view v) {
    PartOffset out;
    auto r = std::from_chars(v.data(), v.data() + v.size(), out.at);
    out.bad = r.ec != std::errc() || r.ptr != v.data() + v.size() || v.empty();
    return out;
}

IngestShared::IngestShared() : wake_fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

IngestShared::~IngestShared() {
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

void IngestShared::hand_over(HandedFrame frame) {
    std::optional<std::string> closed;
    {
        std::lock_guard g(m_);
        if (handed_closed_) closed = handed_closed_;
        else handed_.push_back(std::move(frame));
    }
    if (closed) {
        if (frame.done) frame.done(*closed);
        return;
    }
    // Without the descriptor the ingest still looks every poll interval.
    std::uint64_t one = 1;
    if (wake_fd_ >= 0) (void)!::write(wake_fd_, &one, sizeof one);
}

std::deque<HandedFrame> IngestShared::take_handed() {
    std::uint64_t n = 0;
    if (wake_fd_ >= 0) (void)!::read(wake_fd_, &n, sizeof n);
    std::lock_guard g(m_);
    return std::exchange(handed_, {});
}

void IngestShared::close_hand_over(const std::string& reason) {
    std::deque<HandedFrame> left;
    {
        std::lock_guard g(m_);
        if (!handed_closed_) handed_closed_ = reason;
        left = std::exchange(handed_, {});
    }
    for (auto& f : left)
        if (f.done) f.done(reason);
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadBuffer = 8192;
// Bytes moved from a socket to FFmpeg in one step.
constexpr std::size_t kStep = 1 << 20;
constexpr std::size_t kMaxLine = 8192;
constexpr int kMaxHeaderLines = 100;
// Open connections at most; beyond it the longest-idle one makes room.
constexpr std::size_t kMaxConnections = 64;
// Longest wait between looks at the running flag.
constexpr int kPollMs = 50;
// A connection must show the token within this time of being accepted.
constexpr auto kUnprovenLimit = std::chrono::seconds(2);
// After a stop, a frame body that stalls this long is given up.
constexpr auto kStoppedStallLimit = std::chrono::seconds(2);
// A refused connection is drained this long (and this much) before closing.
constexpr auto kRefuseDrain = std::chrono::milliseconds(200);
constexpr std::size_t kRefuseDrainBytes = 1 << 20;

constexpr std::string_view kPreflightReply =
    "HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Origin: *\r\nAccess-Control-Allow-Methods: POST, "
    "OPTIONS\r\nAccess-Control-Allow-Headers: *\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n";
constexpr std::string_view kFrameReply =
    "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n";
constexpr std::string_view kForbiddenReply =
    "HTTP/1.1 403 Forbidden\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr const char* kEndedText = "phiên đã kết thúc, khung hình không được ghi";
constexpr const char* kForbiddenText = "sai mã phiên";

constexpr std::string_view kBadFrameReply =
    "HTTP/1.1 400 Bad Request\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

static_assert(kPreflightReply.size() == 180);
static_assert(kFrameReply.size() == 94);

void set_nonblocking(int fd) {
    int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl | O_NONBLOCK);
}

// FFmpeg reads a pipe in lockstep with its writer: a pipe that holds a whole
// frame lets the reply go out while FFmpeg still reads it, so the next frame
// is already on its way. Bounded by the system's limit for pipes.
std::size_t pipe_size_for(std::uint64_t frame_bytes) {
    std::size_t limit = 1 << 20;
    std::ifstream f("/proc/sys/fs/pipe-max-size");
    std::size_t v = 0;
    if (f >> v && v > 0) limit = v;
    std::uint64_t want = std::max<std::uint64_t>(frame_bytes, 64 * 1024);
    return static_cast<std::size_t>(std::min<std::uint64_t>(want, limit));
}

std::string_view header_value(std::string_view line) {
    auto colon = line.find(':');
    return text::trim(line.substr(colon + 1));
}

bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }

enum class State {
    Headers,  // reading a request's header block (or idle between requests)
    Queued,   // a frame's headers are in; waits for its turn to stream the body
    Body,     // the one connection whose body streams into FFmpeg now
    Closing,  // a refusal is on its way out; then drained and closed
};

struct Connection {
    int fd = -1;
    State state = State::Headers;
    Clock::time_point accepted;
    Clock::time_point active;  // last time bytes came or went
    bool proven = false;        // has shown the session token

    std::string in;   // read but not parsed yet (headers; a body's first bytes)
    std::string out;  // reply bytes not yet sent

    // The request being read.
    int lines = 0;
    bool preflight = false;
    std::uint64_t length = 0;
    std::optional<std::string> token;
    std::optional<std::uint64_t> part_at;  // a frame part's offset in its frame
    bool part_bad = false;                 // a part header that is not a number

    // Body streaming.
    std::uint64_t body_left = 0;
    std::uint64_t body_got = 0;

    // Closing.
    Clock::time_point drain_until;
    std::size_t drained = 0;

    // A frame handed over inside the process: no socket, its bytes in hand.
    bool local = false;
    std::vector<std::uint8_t> bytes;
    std::size_t bytes_at = 0;
    std::function<void(std::optional<std::string>)> done;

    void reset_request() {
        lines = 0;
        preflight = false;
        length = 0;
        token.reset();
        part_at.reset();
        part_bad = false;
    }
    bool idle() const { return state == State::Headers && in.empty() && out.empty() && lines == 0; }
};

class Server {
public:
    Server(int listen_fd, int ffmpeg_stdin, std::shared_ptr<IngestShared> shared)
        : listen_fd_(listen_fd), pipe_fd_(ffmpeg_stdin), shared_(std::move(shared)) {
        set_nonblocking(listen_fd_);
        set_nonblocking(pipe_fd_);
#ifdef F_SETPIPE_SZ
        (void)::fcntl(pipe_fd_, F_SETPIPE_SZ, static_cast<int>(pipe_size_for(shared_->frame_bytes)));
#endif
    }

    ~Server() {
        shared_->close_hand_over(kEndedText);
        for (auto& c : conns_) {
            if (!c.local) ::close(c.fd);
            else if (c.done) c.done(shared_->failure().value_or(kEndedText));
        }
        ::close(listen_fd_);
        ::close(pipe_fd_);  // what lets FFmpeg finish
    }

    void run() {
        while (true) {
            auto now = Clock::now();
            if (!shared_->running.load()) {
                if (!stopped_at_) stopped_at_ = now;
                // Nothing more is taken; only a body already streaming may end.
                close_all_but_body();
                if (!body_ || now - *stopped_at_ > kStoppedStallLimit) {
                    if (body_) cut_short(**body_);
                    return;
                }
            }
            expire(now);
            wait_and_serve();
        }
    }

private:
    using Iter = std::list<Connection>::iterator;

    void wait_and_serve() {
        std::vector<pollfd> fds;
        std::vector<Iter> owners;
        const bool taking = shared_->running.load();
        if (taking) fds.push_back({listen_fd_, POLLIN, 0});
        const std::size_t first_conn = fds.size();
        bool body_waits_pipe = false;
        for (auto it = conns_.begin(); it != conns_.end(); ++it) {
            short ev = 0;
            switch (it->state) {
                case State::Headers: ev = POLLIN; break;
                case State::Queued: break;
                case State::Body:
                    if (pipe_blocked_) body_waits_pipe = true;
                    else if (!it->local) ev = POLLIN;
                    break;
                case State::Closing: ev = it->out.empty() ? POLLIN : 0; break;
            }
            if (!it->out.empty()) ev |= POLLOUT;
            if (ev == 0) continue;
            fds.push_back({it->fd, ev, 0});
            owners.push_back(it);
        }
        const std::size_t pipe_index = fds.size();
        if (body_waits_pipe) fds.push_back({pipe_fd_, POLLOUT, 0});
        const std::size_t wake_index = fds.size();
        if (shared_->wake_fd() >= 0) fds.push_back({shared_->wake_fd(), POLLIN, 0});

        int r = ::poll(fds.data(), fds.size(), kPollMs);
        if (r > 0) {
            if (body_waits_pipe && fds[pipe_index].revents) pipe_blocked_ = false;
            for (std::size_t i = first_conn; i < pipe_index; ++i) {
                if (!fds[i].revents) continue;
                Iter it = owners[i - first_conn];
                if (!serve(*it, fds[i].revents)) drop(it);
            }
        }
        // Frames handed over inside the process, after the requests that came before them.
        if (shared_->wake_fd() < 0 || (r > 0 && fds[wake_index].revents))
            for (auto& f : shared_->take_handed()) take_handed(std::move(f));
        // A body whose bytes are already in hand, or whose pipe has room again,
        // moves on without waiting for its socket.
        if (body_ && !pipe_blocked_) {
            Iter b = *body_;
            if (!(b->local ? pump_local(b) : pump(*b))) drop(b);
        }
        // Requests that came in behind a body on the same connection.
        for (auto it = conns_.begin(); it != conns_.end();) {
            auto next = std::next(it);
            if (it->state == State::Headers && it->in.find('\n') != std::string::npos && !parse(*it)) drop(it);
            it = next;
        }
        // Last, so that making room never closes a connection served above.
        if (r > 0 && taking && (fds[0].revents & POLLIN)) accept_new();
    }

    void accept_new() {
        while (true) {
            int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR) continue;
                return;  // no more waiting (or a transient failure: try at the next wake-up)
            }
            if (conns_.size() >= kMaxConnections && !make_room()) {
                ::close(fd);
                continue;
            }
            int one = 1;
            (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            Connection c;
            c.fd = fd;
            c.accepted = c.active = Clock::now();
            conns_.push_back(std::move(c));
        }
    }

    // Closes the connection that has been idle longest; false when every
    // connection is in the middle of something.
    bool make_room() {
        std::optional<Iter> oldest;
        for (auto it = conns_.begin(); it != conns_.end(); ++it)
            if ((it->idle() || it->state == State::Closing) && (!oldest || it->active < (*oldest)->active)) oldest = it;
        if (!oldest) return false;
        drop(*oldest);
        return true;
    }

    void expire(Clock::time_point now) {
        for (auto it = conns_.begin(); it != conns_.end();) {
            auto next = std::next(it);
            bool gone = false;
            if (!it->proven && it->state == State::Headers && now - it->accepted > kUnprovenLimit) gone = true;
            if (it->state == State::Closing && now > it->drain_until) gone = true;
            if (gone) drop(it);
            it = next;
        }
    }

    void close_all_but_body() {
        // Frames whose requests were taken but never reached FFmpeg.
        if (!queue_.empty()) shared_->fail("có khung hình chưa được ghi khi phiên kết thúc");
        for (auto it = conns_.begin(); it != conns_.end();) {
            auto next = std::next(it);
            if (it->state != State::Body) drop(it);
            it = next;
        }
        queue_.clear();
    }

    void drop(Iter it) {
        if (body_ && *body_ == it) {
            if (it->body_left > 0) cut_short(*it);
            body_.reset();
            pipe_blocked_ = false;
        }
        queue_.erase(std::remove(queue_.begin(), queue_.end(), it), queue_.end());
        auto done = std::move(it->done);
        if (!it->local) ::close(it->fd);
        conns_.erase(it);
        if (done) done(shared_->failure().value_or(kEndedText));
        next_body();
    }

    void cut_short(Connection& c) {
        shared_->fail("khung hình bị cắt ngắn (nhận " + std::to_string(c.body_got) + "/" +
                      std::to_string(c.body_got + c.body_left) + " byte)");
        c.body_left = 0;
    }

    // One connection's readiness. False: close it.
    bool serve(Connection& c, short revents) {
        if (revents & POLLNVAL) return false;
        if (!c.out.empty() && (revents & (POLLOUT | POLLERR | POLLHUP))) {
            if (!send_out(c)) return false;
        }
        switch (c.state) {
            case State::Headers:
                if (revents & (POLLIN | POLLERR | POLLHUP)) {
                    if (!read_more(c)) return false;
                    return parse(c);
                }
                return true;
            case State::Body: return (revents & (POLLIN | POLLERR | POLLHUP)) ? pump(c) : true;
            case State::Closing: return (revents & (POLLIN | POLLERR | POLLHUP)) ? drain(c) : true;
            case State::Queued: return true;
        }
        return true;
    }

    bool read_more(Connection& c) {
        char buf[kReadBuffer];
        while (true) {
            ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) {
                c.in.append(buf, static_cast<std::size_t>(n));
                c.active = Clock::now();
                return true;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && would_block()) return true;
            return false;  // end of stream or error
        }
    }

    // Parses whatever complete lines are in; acts on a complete header block.
    bool parse(Connection& c) {
        while (c.state == State::Headers) {
            auto nl = c.in.find('\n');
            if (nl == std::string::npos) return c.in.size() <= kMaxLine;
            if (nl + 1 > kMaxLine) return false;
            std::string line = c.in.substr(0, nl + 1);
            c.in.erase(0, nl + 1);
            if (!text::is_valid_utf8(line) || ++c.lines > kMaxHeaderLines) return false;
            if (line == "\r\n" || line == "\n") {
                if (!request_complete(c)) return false;
                continue;
            }
            std::string lower = text::to_lower_ascii(line);
            if (line.starts_with("OPTIONS")) {
                c.preflight = true;
            } else if (lower.starts_with("content-length:")) {
                std::string_view v = header_value(line);
                std::uint64_t n = 0;
                auto r = std::from_chars(v.data(), v.data() + v.size(), n);
                c.length = (r.ec == std::errc() && r.ptr == v.data() + v.size() && !v.empty()) ? n : 0;
            } else if (lower.starts_with(std::string(kTokenHeader) + ":")) {
                c.token = std::string(header_value(line));
            } else if (lower.starts_with(std::string(kFramePartHeader) + ":")) {
                auto part = read_part_offset(header_value(line));
                c.part_at = part.at;
                c.part_bad = part.bad;
            }
        }
        return true;
    }

    bool request_complete(Connection& c) {
        if (c.preflight) {
            c.reset_request();
            return reply(c, kPreflightReply);
        }
        // Before any body is read: only the session's own page may post.
        if (!c.token || !random::same_secret(*c.token, shared_->token)) return refuse(c, kForbiddenReply);
        c.proven = true;
        if (c.length == 0) {
            c.reset_request();
            return reply(c, kFrameReply);
        }
        if (auto why = placed(c.length, c.part_at, c.part_bad)) {
            shared_->fail(*why);
            return refuse(c, kBadFrameReply);
        }
        c.body_left = c.length;
        c.body_got = 0;
        c.reset_request();
        c.state = State::Queued;
        // Frames go to FFmpeg whole and in the order their requests came in.
        for (auto it = conns_.begin(); it != conns_.end(); ++it)
            if (&*it == &c) queue_.push_back(it);
        next_body();
        return true;
    }

    // Where a body of `length` bytes falls in the frames: parts follow each
    // other within a frame, a whole frame comes only between frames. The
    // reason it does not fit, or nothing (and it is counted as taken).
    std::optional<std::string> placed(std::uint64_t length, std::optional<std::uint64_t> part_at, bool part_bad) {
        if (part_at) {
            if (part_bad || *part_at != taken_ || length > shared_->frame_bytes - *part_at)
                return "phần khung hình sai vị trí (" + std::to_string(length) + " byte từ byte " +
                       std::to_string(*part_at) + ", cần từ byte " + std::to_string(taken_) + " trong " +
                       std::to_string(shared_->frame_bytes) + " byte)";
        } else if (length != shared_->frame_bytes || taken_ != 0) {
            return "khung hình sai kích thước (" + std::to_string(length) + " byte, cần " +
                   std::to_string(shared_->frame_bytes - taken_) + " byte)";
        }
        taken_ = (taken_ + length) % shared_->frame_bytes;
        return std::nullopt;
    }

    // A handed-over frame passes the checks of a frame request, then waits
    // its turn like one.
    void take_handed(HandedFrame f) {
        auto answer = [&f](std::optional<std::string> why) {
            if (f.done) f.done(std::move(why));
        };
        if (!shared_->running.load()) return answer(kEndedText);
        if (!random::same_secret(f.token, shared_->token)) return answer(kForbiddenText);
        if (f.bytes.empty()) return answer(std::nullopt);
        if (auto why = placed(f.bytes.size(), f.part_at, f.part_bad)) {
            shared_->fail(*why);
            return answer(*why);
        }
        Connection c;
        c.local = true;
        c.proven = true;
        c.state = State::Queued;
        c.accepted = c.active = Clock::now();
        c.body_left = f.bytes.size();
        c.bytes = std::move(f.bytes);
        c.done = std::move(f.done);
        conns_.push_back(std::move(c));
        queue_.push_back(std::prev(conns_.end()));
        next_body();
    }

    // Writes a handed-over frame into FFmpeg's pipe until the pipe is full;
    // once all of it is in, answers it and lets the next body in. False: FFmpeg is gone.
    bool pump_local(Iter b) {
        Connection& c = *b;
        while (c.body_left > 0) {
            ssize_t w = ::write(pipe_fd_, c.bytes.data() + c.bytes_at, static_cast<std::size_t>(c.body_left));
            if (w < 0) {
                if (errno == EINTR) continue;
                if (would_block()) {
                    pipe_blocked_ = true;
                    return true;
                }
                return false;
            }
            c.bytes_at += static_cast<std::size_t>(w);
            c.body_left -= static_cast<std::uint64_t>(w);
            c.body_got += static_cast<std::uint64_t>(w);
        }
        count_delivered(c.body_got);
        body_.reset();
        pipe_blocked_ = false;
        auto done = std::move(c.done);
        conns_.erase(b);
        if (done) done(std::nullopt);
        next_body();
        return true;
    }

    void count_delivered(std::uint64_t n) {
        delivered_ += n;
        shared_->frames_delivered.store(delivered_ / shared_->frame_bytes);
        shared_->partial_bytes.store(delivered_ % shared_->frame_bytes);
    }

    void next_body() {
        if (body_ || queue_.empty() || !shared_->running.load()) return;
        body_ = queue_.front();
        queue_.pop_front();
        (*body_)->state = State::Body;
        pipe_blocked_ = false;
        // Its first bytes may already be in hand; the pump runs in the loop.
    }

    // Moves body bytes into FFmpeg's pipe until one side would wait.
    bool pump(Connection& c) {
        while (c.body_left > 0) {
            if (!c.in.empty()) {
                std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(c.in.size(), c.body_left));
                ssize_t w = ::write(pipe_fd_, c.in.data(), k);
                if (w < 0) {
                    if (errno == EINTR) continue;
                    if (would_block()) {
                        pipe_blocked_ = true;
                        return true;
                    }
                    return ffmpeg_gone(c);
                }
                c.in.erase(0, static_cast<std::size_t>(w));
                moved(c, static_cast<std::size_t>(w));
                continue;
            }
            std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(c.body_left, kStep));
#ifdef __linux__
            if (splice_ok_) {
                // Straight from the socket into the pipe: no copy through our memory.
                ssize_t n = ::splice(c.fd, nullptr, pipe_fd_, nullptr, want, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
                if (n > 0) {
                    moved(c, static_cast<std::size_t>(n));
                    continue;
                }
                if (n == 0) return short_body(c);
                if (errno == EINTR) continue;
                if (would_block()) {
                    // Which side is waiting decides what the loop polls for.
                    pollfd p{c.fd, POLLIN, 0};
                    if (::poll(&p, 1, 0) > 0 && !(p.revents & (POLLERR | POLLHUP)) && (p.revents & POLLIN))
                        pipe_blocked_ = true;
                    else if (p.revents & (POLLERR | POLLHUP))
                        continue;  // the next splice reports the end or the error
                    return true;
                }
                if (errno == EINVAL || errno == ENOSYS) {
                    splice_ok_ = false;
                    continue;
                }
                if (errno == EPIPE) return ffmpeg_gone(c);
                return short_body(c);
            }
#endif
            char buf[64 * 1024];
            ssize_t n = ::recv(c.fd, buf, std::min(want, sizeof buf), 0);
            if (n > 0) {
                c.in.append(buf, static_cast<std::size_t>(n));
                c.active = Clock::now();
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && would_block()) return true;
            return short_body(c);
        }
        return true;
    }

    void moved(Connection& c, std::size_t n) {
        c.body_left -= n;
        c.body_got += n;
        c.active = Clock::now();
        if (c.body_left > 0) return;
        // The whole body is in FFmpeg's pipe: answer, and let the next one in.
        count_delivered(c.body_got);
        c.body_got = 0;
        body_.reset();
        pipe_blocked_ = false;
        c.state = State::Headers;
        c.out.append(kFrameReply);
        (void)send_out(c);
        next_body();
    }

    bool short_body(Connection& c) {
        cut_short(c);
        return false;
    }

    // FFmpeg ended early: the page's request fails, finish reports FFmpeg's status.
    bool ffmpeg_gone(Connection&) { return false; }

    bool reply(Connection& c, std::string_view text) {
        c.out.append(text);
        if (!send_out(c)) return false;
        return true;
    }

    // Sends a refusal and lets the client read it: a close with unread bytes
    // would reset the connection and could drop the reply. What the client
    // still sends is discarded, within bounds.
    bool refuse(Connection& c, std::string_view text) {
        c.state = State::Closing;
        c.drain_until = Clock::now() + kRefuseDrain;
        c.drained = 0;
        c.out.append(text);
        if (!send_out(c)) return false;
        return true;
    }

    bool drain(Connection& c) {
        char sink[8192];
        while (c.drained < kRefuseDrainBytes) {
            ssize_t n = ::recv(c.fd, sink, sizeof sink, 0);
            if (n > 0) {
                c.drained += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && would_block()) return true;
            return false;
        }
        return false;
    }

    bool send_out(Connection& c) {
        while (!c.out.empty()) {
            ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (would_block()) return true;
                return false;
            }
            c.out.erase(0, static_cast<std::size_t>(n));
            c.active = Clock::now();
        }
        if (c.state == State::Closing) ::shutdown(c.fd, SHUT_WR);
        return true;
    }

    int listen_fd_;
    int pipe_fd_;
    std::shared_ptr<IngestShared> shared_;
    std::list<Connection> conns_;
    std::deque<Iter> queue_;
    std::optional<Iter> body_;
    bool pipe_blocked_ = false;
    bool splice_ok_ = true;
    // Bytes of the current frame in the requests taken so far, and all bytes handed to FFmpeg.
    std::uint64_t taken_ = 0;
    std::uint64_t delivered_ = 0;
    std::optional<Clock::time_point> stopped_at_;
};

}  // namespace

void run_ingest(int listen_fd, int ffmpeg_stdin, std::shared_ptr<IngestShared> shared) {
    Server server(listen_fd, ffmpeg_stdin, std::move(shared));
    server.run();
}

}  // namespace fennick::ffmpeg_export
