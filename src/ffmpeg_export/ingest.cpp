#include "ffmpeg_export/ingest.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <memory>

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

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kWriteBuffer = 16 * 1024 * 1024;
constexpr std::size_t kReadBuffer = 8192;
constexpr int kPipeSize = 1 << 20;
// Within a body, bytes go on to FFmpeg once this many are buffered, so the
// socket and FFmpeg work on one frame at the same time.
constexpr std::size_t kPassOn = 1 << 20;
constexpr std::size_t kMaxLine = 8192;
constexpr int kMaxHeaderLines = 100;
// How often a waiting read looks at the running flag.
constexpr int kPollMs = 50;
// A connection must show the token within this time of being accepted.
constexpr auto kUnprovenLimit = std::chrono::seconds(2);
// After a stop, a request that stalls this long is given up.
constexpr auto kStoppedStallLimit = std::chrono::seconds(2);

constexpr std::string_view kPreflightReply =
    "HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Origin: *\r\nAccess-Control-Allow-Methods: POST, "
    "OPTIONS\r\nAccess-Control-Allow-Headers: *\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n";
constexpr std::string_view kFrameReply =
    "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n";
constexpr std::string_view kForbiddenReply =
    "HTTP/1.1 403 Forbidden\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr std::string_view kBadFrameReply =
    "HTTP/1.1 400 Bad Request\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

static_assert(kPreflightReply.size() == 180);
static_assert(kFrameReply.size() == 94);

// FFmpeg's standard input behind the 16 MiB write buffer.
class FfmpegInput {
public:
    explicit FfmpegInput(int fd) : fd_(fd), buf_(new char[kWriteBuffer]) {
#ifdef F_SETPIPE_SZ
        // A roomier pipe lets the reply go out while FFmpeg still reads the
        // frame's tail, so the next frame is already on its way.
        (void)::fcntl(fd_, F_SETPIPE_SZ, kPipeSize);
#endif
    }
    char* space() { return buf_.get() + used_; }
    std::size_t free() const { return kWriteBuffer - used_; }
    std::size_t used() const { return used_; }
    void commit(std::size_t n) { used_ += n; }
    void discard() { used_ = 0; }
    bool append(const char* p, std::size_t n) {
        while (n > 0) {
            if (free() == 0 && !flush()) return false;
            std::size_t k = std::min(n, free());
            std::memcpy(space(), p, k);
            commit(k);
            p += k;
            n -= k;
        }
        return true;
    }
    bool flush() {
        std::size_t done = 0;
        while (done < used_) {
            ssize_t w = ::write(fd_, buf_.get() + done, used_ - done);
            if (w < 0) {
                if (errno == EINTR) continue;
                used_ = 0;
                return false;
            }
            done += static_cast<std::size_t>(w);
        }
        used_ = 0;
        return true;
    }
    void close() {
        (void)flush();
        ::close(fd_);
    }

private:
    int fd_;
    std::unique_ptr<char[]> buf_;
    std::size_t used_ = 0;
};

enum class Phase { BetweenRequests, InRequest };

class Connection {
public:
    Connection(int fd, IngestShared& shared) : fd_(fd), shared_(shared), accepted_(Clock::now()) {}
    ~Connection() { ::close(fd_); }

    bool proven = false;  // has shown the session token

    // Waits until bytes can be read. False: give the connection up (stopped
    // while idle, stalled after a stop, or no token in time).
    bool wait_readable(Phase phase) {
        std::optional<Clock::time_point> stopped_at;
        while (true) {
            if (!proven && Clock::now() - accepted_ > kUnprovenLimit) return false;
            pollfd p{fd_, POLLIN, 0};
            int r = ::poll(&p, 1, kPollMs);
            if (r > 0) return true;
            if (r < 0 && errno != EINTR) return false;
            auto now = Clock::now();
            if (!shared_.running.load()) {
                if (phase == Phase::BetweenRequests) return false;
                if (!stopped_at) stopped_at = now;
                else if (now - *stopped_at > kStoppedStallLimit) return false;
            }
        }
    }

    // Reads more bytes into the read buffer; false on end of stream or error.
    bool fill(Phase phase) {
        if (!wait_readable(phase)) return false;
        while (true) {
            ssize_t n = ::recv(fd_, rbuf_, sizeof rbuf_, 0);
            if (n > 0) {
                rpos_ = 0;
                rlen_ = static_cast<std::size_t>(n);
                return true;
            }
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
    }

    // One line with its line feed; nullopt closes the connection.
    std::optional<std::string> read_line(Phase phase) {
        std::string line;
        while (true) {
            if (rpos_ == rlen_ && !fill(line.empty() ? phase : Phase::InRequest)) return std::nullopt;
            const char* start = rbuf_ + rpos_;
            const void* nl = std::memchr(start, '\n', rlen_ - rpos_);
            std::size_t take = nl ? static_cast<const char*>(nl) - start + 1 : rlen_ - rpos_;
            if (line.size() + take > kMaxLine) return std::nullopt;
            line.append(start, take);
            rpos_ += take;
            if (nl) return line;
        }
    }

    // Copies `length` body bytes into FFmpeg's input. Answers how many came.
    enum class Body { Complete, Short, WriteFailed };
    Body copy_body(std::uint64_t length, FfmpegInput& out, std::uint64_t& got) {
        got = 0;
        while (got < length) {
            if (rpos_ < rlen_) {
                std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(rlen_ - rpos_, length - got));
                if (!out.append(rbuf_ + rpos_, k)) return Body::WriteFailed;
                rpos_ += k;
                got += k;
                continue;
            }
            if (out.free() < kReadBuffer || out.used() >= kPassOn) {
                if (!out.flush()) return Body::WriteFailed;
            }
            // Straight into the write buffer's free space.
            if (!wait_readable(Phase::InRequest)) return Body::Short;
            std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(out.free(), length - got));
            ssize_t n = ::recv(fd_, out.space(), want, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return Body::Short;
            out.commit(static_cast<std::size_t>(n));
            got += static_cast<std::uint64_t>(n);
        }
        return Body::Complete;
    }

    // Sends a refusal and lets the client read it: a close with unread bytes
    // would reset the connection and could drop the reply. What the client
    // still sends is discarded, within bounds.
    void refuse(std::string_view reply) {
        if (!send_all(reply)) return;
        ::shutdown(fd_, SHUT_WR);
        auto until = Clock::now() + std::chrono::milliseconds(200);
        std::size_t drained = 0;
        char sink[8192];
        while (drained < (1u << 20) && Clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            ssize_t n = ::recv(fd_, sink, sizeof sink, 0);
            if (n <= 0) break;
            drained += static_cast<std::size_t>(n);
        }
    }

    bool send_all(std::string_view s) {
        while (!s.empty()) {
            ssize_t n = ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            s.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

private:
    int fd_;
    IngestShared& shared_;
    Clock::time_point accepted_;
    char rbuf_[kReadBuffer];
    std::size_t rpos_ = 0, rlen_ = 0;
};

std::string_view header_value(std::string_view line) {
    auto colon = line.find(':');
    return text::trim(line.substr(colon + 1));
}

// Serves one connection until it is closed or given up.
void serve(Connection& c, IngestShared& shared, FfmpegInput& out) {
    while (shared.running.load()) {
        std::uint64_t length = 0;
        bool preflight = false;
        std::optional<std::string> token;
        int lines = 0;
        while (true) {
            auto line = c.read_line(lines == 0 ? Phase::BetweenRequests : Phase::InRequest);
            if (!line || !text::is_valid_utf8(*line) || ++lines > kMaxHeaderLines) return;
            if (*line == "\r\n" || *line == "\n") break;
            std::string lower = text::to_lower_ascii(*line);
            if (line->starts_with("OPTIONS")) {
                preflight = true;
            } else if (lower.starts_with("content-length:")) {
                std::string_view v = header_value(*line);
                std::uint64_t n = 0;
                auto r = std::from_chars(v.data(), v.data() + v.size(), n);
                length = (r.ec == std::errc() && r.ptr == v.data() + v.size() && !v.empty()) ? n : 0;
            } else if (lower.starts_with(std::string(kTokenHeader) + ":")) {
                token = std::string(header_value(*line));
            }
        }
        if (preflight) {
            if (!c.send_all(kPreflightReply)) return;
            continue;
        }
        // Before any body is read: only the session's own page may post.
        if (!token || !random::same_secret(*token, shared.token)) {
            c.refuse(kForbiddenReply);
            return;
        }
        c.proven = true;
        if (length > 0) {
            if (length != shared.frame_bytes) {
                shared.fail("khung hình sai kích thước (" + std::to_string(length) + " byte, cần " +
                            std::to_string(shared.frame_bytes) + " byte)");
                c.refuse(kBadFrameReply);
                return;
            }
            std::uint64_t got = 0;
            auto body = c.copy_body(length, out, got);
            if (body == Connection::Body::Short) {
                // What is still buffered stays out of FFmpeg; the session is
                // failed either way, so finish never answers this output.
                out.discard();
                shared.fail("khung hình bị cắt ngắn (nhận " + std::to_string(got) + "/" + std::to_string(length) +
                            " byte)");
                return;
            }
            if (body == Connection::Body::WriteFailed) return;
            (void)out.flush();
        }
        if (!c.send_all(kFrameReply)) return;
    }
}

}  // namespace

void run_ingest(int listen_fd, int ffmpeg_stdin, std::shared_ptr<IngestShared> shared) {
    FfmpegInput out(ffmpeg_stdin);
    while (shared->running.load()) {
        // The stopping side also opens a wake-up connection; the timeout only
        // covers one that never arrives.
        pollfd p{listen_fd, POLLIN, 0};
        int ready = ::poll(&p, 1, 200);
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            break;
        }
        int one = 1;
        (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Connection c(fd, *shared);
        serve(c, *shared, out);
    }
    ::close(listen_fd);
    out.close();
}

}  // namespace fennick::ffmpeg_export
