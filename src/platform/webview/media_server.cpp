/*
 * Serves local files over HTTP on the loopback address, one request per connection.
 * start_media_server binds the socket and starts a detached thread in accept_loop, which hands
 * each admitted connection to a thread of its own running serve. There the request is parsed,
 * checked against origin and secret, mapped to a file by asset_path and answer_range, and streamed
 * back in blocks. The threads share one Server: its settings stay fixed after construction, and
 * the atomic count of active connections is what changes. That object is never freed once its
 * accept thread runs.
 */
#include "media_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>
#include <thread>

#include "core/files.hpp"
#include "core/random.hpp"
#include "core/text.hpp"
#include "local_files.hpp"

namespace fennick::webview {

namespace {

// Tested before each read, so a head can still pass with up to one more chunk: 16384 + 4096 =
// 20480 bytes at the most.
constexpr std::size_t kMaxHead = 16 * 1024;

// A send may take part of the data, hence the loop. False means the peer is gone or the socket's
// send timeout ran out, and the caller should give up on the connection. MSG_NOSIGNAL turns a
// closed peer into an error return; the default SIGPIPE would end the process.
bool send_all(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

struct Request {
    std::string method, target;
    std::map<std::string, std::string> headers;  // lower-case names
};

// The whole head must arrive within `timeout`: a peer trickling a byte at a
// time must not hold its slot longer than a silent one.
std::optional<Request> read_request(int fd, std::chrono::milliseconds timeout) {
    std::string buf;
    char chunk[4096];
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (buf.find("\r\n\r\n") == std::string::npos) {
        if (buf.size() > kMaxHead) return std::nullopt;
        // Recomputed on every pass, so bytes that arrive do not extend the deadline. Less than a
        // full millisecond left rounds down to 0 and counts as expired.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        ssize_t r = ::recv(fd, chunk, sizeof chunk, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        buf.append(chunk, static_cast<std::size_t>(r));
    }
    Request req;
    std::size_t pos = buf.find("\r\n");
    std::string line = buf.substr(0, pos);
    auto sp1 = line.find(' ');
    auto sp2 = line.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return std::nullopt;
    req.method = line.substr(0, sp1);
    req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t end = buf.find("\r\n\r\n");
    // `pos` sits on the line break before the next header and `end` on the one closing the last,
    // so the loop stops there. In "GET /a HTTP/1.1\r\nHost: x\r\n\r\n", pos goes from 15 to 24,
    // which is `end`; without headers the two are equal at once.
    while (pos < end) {
        std::size_t next = buf.find("\r\n", pos + 2);
        std::string h = buf.substr(pos + 2, next - pos - 2);
        pos = next;
        auto colon = h.find(':');
        // A line without a colon is skipped and does not fail the request.
        if (colon == std::string::npos) continue;
        std::string name = text::to_lower_ascii(h.substr(0, colon));
        std::string value(text::trim(h.substr(colon + 1)));
        // A repeated header overwrites the earlier one, so the last value counts.
        req.headers[name] = value;
    }
    return req;
}

class Server final : public MediaServer {
public:
    Server(int fd, int port, std::string secret, std::vector<std::string> origins, MediaServerLimits limits)
        : fd_(fd), port_(port), secret_(std::move(secret)), origins_(std::move(origins)), limits_(limits) {
        base_ = "http://127.0.0.1:" + std::to_string(port_) + "/" + secret_ + "/";
    }
    const std::string& base_url() const override { return base_; }
    int port() const override { return port_; }

    // Runs on the one accept thread. Whatever it does between two accepts delays new connections,
    // so reading the request is left to the connection's thread.
    void accept_loop() {
        for (;;) {
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) {
                if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
                    // Out of descriptors, the waiting connection stays queued and accept would
                    // fail again at once; the pause avoids a busy loop while other connections
                    // close.
                    if (errno == EMFILE || errno == ENFILE) ::usleep(100000);
                    continue;
                }
                return;
            }
            // fetch_add returns the count before this connection. With a limit of 64, the 65th
            // sees 64 and is refused; refuse() takes its increment back.
            if (active_.fetch_add(1) >= limits_.max_connections) {
                refuse(c);
                continue;
            }
            // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us. The send
            // timeout is what frees a thread whose client stops reading.
            auto ms = limits_.idle_timeout.count();
            timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            try {
                std::thread([this, c] {
                    // serve() leaves the socket open on all its returns, so it is closed here,
                    // once. The slot is given back after the close, so the count does not drop
                    // while the socket is still open.
                    serve(c);
                    ::close(c);
                    active_.fetch_sub(1);
                }).detach();
            } catch (const std::system_error&) {
                // The thread never started, so its close and decrement will not run; refuse() does
                // both instead.
                refuse(c);
            }
        }
    }

private:
    // Never blocks the accept loop: the answer fits any socket buffer.
    void refuse(int c) {
        static constexpr char kBusy[] =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 1\r\nConnection: close\r\n\r\n";
        // A failed or partial send is ignored, as the connection is closed either way.
        [[maybe_unused]] auto n = ::send(c, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(c);
        active_.fetch_sub(1);
    }

    // `extra` is a run of complete header lines, each with its own line break, because
    // Content-Length follows it directly. Meant for short answers; file contents are streamed by
    // serve().
    void respond(int c, int status, const char* reason, const std::string& extra, const std::string& body = {}) {
        std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + extra +
                           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
        send_all(c, head.data(), head.size()) && send_all(c, body.data(), body.size());
    }

    // Checks run from cheap to costly: origin, secret, method, path, then the file itself. Nothing
    // on disk is touched before the first four pass. Once `f` is open, each way out has to close
    // it.
    void serve(int c) {
        auto req = read_request(c, limits_.idle_timeout);
        if (!req) return;
        std::string cors;
        auto origin = req->headers.find("origin");
        if (origin != req->headers.end()) {
            // The match is exact, including scheme and port. A request without an Origin header
            // passes with no CORS lines and still needs the secret.
            if (std::find(origins_.begin(), origins_.end(), origin->second) == origins_.end())
                return respond(c, 403, "Forbidden", "");
            cors = "Access-Control-Allow-Origin: " + origin->second + "\r\nVary: Origin\r\n";
        }
        // "/<secret>/<percent-encoded path>"
        std::string_view target = req->target;
        std::string prefix = "/" + secret_ + "/";
        // The size test demands at least one character after the prefix and makes the compared
        // part as long as the prefix.
        if (target.size() <= prefix.size() || !random::same_secret(target.substr(0, prefix.size()), prefix))
            return respond(c, 404, "Not Found", cors);
        // A preflight is answered without looking at the file, so it succeeds for a missing one
        // too.
        if (req->method == "OPTIONS")
            return respond(c, 204, "No Content",
                           cors + "Access-Control-Allow-Methods: GET, HEAD, OPTIONS\r\n"
                                  "Access-Control-Allow-Headers: range\r\nAccess-Control-Max-Age: 600\r\n");
        if (req->method != "GET" && req->method != "HEAD")
            return respond(c, 405, "Method Not Allowed", cors + "Allow: GET, HEAD, OPTIONS\r\n");
        // Starts at the prefix's last slash, the form asset_path expects:
        // "/<secret>/%2Ftmp%2Fa.mp4" passes on "/%2Ftmp%2Fa.mp4" and yields "/tmp/a.mp4".
        auto path = asset_path(target.substr(prefix.size() - 1));
        if (!path) return respond(c, 404, "Not Found", cors);
        // A FIFO must not hold the connection, nor a device stream for ever.
        int f = -1;
        struct stat st{};
        if (limits_.answer_delay.count() > 0) std::this_thread::sleep_for(limits_.answer_delay);
        if (files::open_regular(path->c_str(), f, st) != 0) return respond(c, 404, "Not Found", cors);
        std::optional<std::string_view> range;
        if (auto r = req->headers.find("range"); r != req->headers.end()) range = r->second;
        auto ans = answer_range(range, static_cast<std::uint64_t>(st.st_size));
        std::string common = cors + "Accept-Ranges: bytes\r\nContent-Type: " + content_type_for(*path) +
                             "\r\nCache-Control: no-store\r\n";
        if (ans.kind == RangeAnswer::Unsatisfiable) {
            ::close(f);
            return respond(c, 416, "Range Not Satisfiable", common + "Content-Range: " + ans.content_range + "\r\n");
        }
        std::string head = ans.kind == RangeAnswer::Partial ? "HTTP/1.1 206 Partial Content\r\n"
                                                            : "HTTP/1.1 200 OK\r\n";
        head += common;
        if (ans.kind == RangeAnswer::Partial) head += "Content-Range: " + ans.content_range + "\r\n";
        head += "Content-Length: " + std::to_string(ans.length) + "\r\nConnection: close\r\n\r\n";
        // HEAD gets the same headers as GET, including the length of the body it leaves out.
        if (!send_all(c, head.data(), head.size()) || req->method == "HEAD") {
            ::close(f);
            return;
        }
        std::vector<char> buf(256 * 1024);
        off_t off = static_cast<off_t>(ans.start);
        std::uint64_t left = ans.length;
        // `left` holds the body to the promised Content-Length even if the file grows. If the file
        // shrinks, pread returns 0 and the connection closes early, so the client can see the body
        // is short.
        while (left > 0) {
            ssize_t r = ::pread(f, buf.data(), std::min<std::uint64_t>(left, buf.size()), off);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0 || !send_all(c, buf.data(), static_cast<std::size_t>(r))) break;
            off += r;
            left -= static_cast<std::uint64_t>(r);
        }
        ::close(f);
    }

    int fd_;
    int port_;
    std::string secret_;
    std::vector<std::string> origins_;
    MediaServerLimits limits_;
    // Raised by the accept thread and lowered by connection threads, hence atomic.
    std::atomic<std::size_t> active_{0};
    std::string base_;
};

}  // namespace

Result<std::shared_ptr<MediaServer>> start_media_server(std::vector<std::string> allowed_origins,
                                                        MediaServerLimits limits) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Err("Failed to open the media server socket: " + text::os_error(errno));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free one; getsockname below reads back which, for the base
    // URL.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        // Saved first, because close() may overwrite errno.
        int e = errno;
        ::close(fd);
        return Err("Failed to bind the media server: " + text::os_error(e));
    }
    std::string secret = random::hex_token();
    // Lives for the rest of the process, like its accept thread.
    auto* server = new Server(fd, ntohs(addr.sin_port), std::move(secret), std::move(allowed_origins), limits);
    try {
        std::thread([server] { server->accept_loop(); }).detach();
    } catch (const std::system_error& e) {
        ::close(fd);
        // No thread holds the pointer yet, so this is the one place where the object can be
        // deleted.
        delete server;
        return Err(std::string("Failed to start the media server: ") + e.what());
    }
    // The empty deleter keeps the server alive when the last handle is dropped, since detached
    // threads still use the raw pointer.
    return std::shared_ptr<MediaServer>(server, [](MediaServer*) {});
}

}  // namespace fennick::webview
