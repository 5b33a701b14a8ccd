// The loopback media server over real sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "core/percent.hpp"
#include "platform/webview/media_server.hpp"

using namespace fennick;
using namespace fennick::webview;

namespace {

// Sends one request and returns head and body as a single string. It reads until the server closes
// the connection, so a server that kept it open would cost the full 20-second receive timeout. A
// failed connect comes back as text, which matches none of the status lines the tests look for.
std::string http(int port, const std::string& request) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return "connect failed";
    timeval tv{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::send(fd, request.data(), request.size(), 0);
    std::string out;
    char buf[4096];
    // Zero means the peer closed and a negative value means an error or timeout; both end the loop
    // and keep what has arrived.
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return out;
}

// Returns a connected socket on which nothing has been sent, or -1. The caller must close it;
// until then it can occupy one of the server's connection slots.
int open_socket(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    timeval tv{20, 0};  // a guard: a server that never answers fails the test instead of hanging it
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// Extra headers must each end in CRLF, because the blank line that closes the head is appended
// directly after them.
std::string get(int port, const std::string& target, const std::string& headers = "") {
    return http(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
}

// Starts a fresh server for each test, with one allowed origin and a ten-byte file whose name
// contains a space, so that the tests depend on percent-encoding.
class MediaServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("fennick-media-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        file = (dir / "clip one.mp4").string();
        std::ofstream(file, std::ios::binary) << "0123456789";
        auto s = start_media_server({"vantrel://localhost"});
        ASSERT_TRUE(s) << s.error();
        server = *s;
        prefix = server->base_url().substr(server->base_url().find('/', 7));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    std::string file;
    std::shared_ptr<MediaServer> server;
    std::string prefix;  // "/<secret>/"
};

}  // namespace

TEST_F(MediaServerTest, ServesRangesWithExactOriginCors) {
    EXPECT_EQ(server->base_url().rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(prefix.size(), 34u);  // 32 hex digits between slashes
    std::string target = prefix + percent::encode(file);

    auto whole = get(server->port(), target);
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with".
    EXPECT_EQ(whole.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << whole;
    EXPECT_NE(whole.find("Content-Type: video/mp4\r\n"), std::string::npos);
    EXPECT_EQ(whole.substr(whole.size() - 10), "0123456789");
    // The request named no origin, so the answer grants none; the next request names the allowed
    // one and gets it back.
    EXPECT_EQ(whole.find("Access-Control-Allow-Origin"), std::string::npos);

    auto part = get(server->port(), target, "Range: bytes=3-5\r\nOrigin: vantrel://localhost\r\n");
    EXPECT_EQ(part.rfind("HTTP/1.1 206 Partial Content\r\n", 0), 0u) << part;
    EXPECT_NE(part.find("Content-Range: bytes 3-5/10\r\n"), std::string::npos);
    EXPECT_NE(part.find("Access-Control-Allow-Origin: vantrel://localhost\r\n"), std::string::npos);
    EXPECT_EQ(part.substr(part.size() - 3), "345");

    auto beyond = get(server->port(), target, "Range: bytes=10-\r\n");
    EXPECT_EQ(beyond.rfind("HTTP/1.1 416 ", 0), 0u) << beyond;
    EXPECT_NE(beyond.find("Content-Range: bytes */10\r\n"), std::string::npos);

    auto head = http(server->port(), "HEAD " + target + " HTTP/1.1\r\n\r\n");
    EXPECT_NE(head.find("Content-Length: 10\r\n"), std::string::npos);
    // A HEAD answer states the length of 10 but ends at the blank line, with no body after it.
    EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n");
}

TEST_F(MediaServerTest, RefusesWithoutSecretOrFromOtherOrigins) {
    std::string enc = percent::encode(file);
    // Laid out like the real prefix, with 32 characters between slashes, so a difference in length
    // cannot explain the 404.
    std::string wrong = "/" + std::string(32, '0') + "/";
    EXPECT_EQ(get(server->port(), wrong + enc).rfind("HTTP/1.1 404 ", 0), 0u);
    EXPECT_EQ(get(server->port(), "/" + enc).rfind("HTTP/1.1 404 ", 0), 0u);
    // The secret is right here, so the 403 comes from the origin alone. Browsers send "null" for
    // opaque origins, and it gets the same refusal.
    EXPECT_EQ(get(server->port(), prefix + enc, "Origin: https://evil.example\r\n").rfind("HTTP/1.1 403 ", 0), 0u);
    EXPECT_EQ(get(server->port(), prefix + enc, "Origin: null\r\n").rfind("HTTP/1.1 403 ", 0), 0u);
    // Folders and missing files are not served.
    EXPECT_EQ(get(server->port(), prefix + percent::encode(dir.string())).rfind("HTTP/1.1 404 ", 0), 0u);
    EXPECT_EQ(get(server->port(), prefix + percent::encode(file + ".none")).rfind("HTTP/1.1 404 ", 0), 0u);
    auto post = http(server->port(), "POST " + prefix + enc + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(post.rfind("HTTP/1.1 405 ", 0), 0u);
}

TEST_F(MediaServerTest, RefusesBeyondTheConnectionCapAndServesAgainOnceASlotFrees) {
    // The 60-second idle timeout outlasts the steps below, so a slot frees because a socket is
    // closed and not because the server dropped a silent one.
    auto s = start_media_server({}, {.max_connections = 4, .idle_timeout = std::chrono::seconds(60)});
    ASSERT_TRUE(s) << s.error();
    auto small = *s;
    // This second server has its own base URL, so the fixture's prefix does not apply to it.
    std::string target = small->base_url().substr(small->base_url().find('/', 7)) + percent::encode(file);
    std::vector<int> idle;
    for (int i = 0; i < 4; ++i) idle.push_back(open_socket(small->port()));
    // Accepted in order, so the next one finds every slot taken.
    EXPECT_EQ(get(small->port(), target).rfind("HTTP/1.1 503 ", 0), 0u);
    ::close(idle.back());
    // Removed from the list so that the cleanup loop does not close the same number again, which
    // by then may belong to another socket.
    idle.pop_back();
    std::string answer;
    // The server notices the closed socket in its own time, so 503 is still a fair answer for a
    // while. At most 500 tries with 10 ms pauses allow about 5 seconds of waiting.
    for (int i = 0; i < 500 && answer.rfind("HTTP/1.1 200 ", 0) != 0; ++i) {
        answer = get(small->port(), target);
        if (answer.rfind("HTTP/1.1 503 ", 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << answer;
    for (int fd : idle) ::close(fd);

    // Hundreds of idle connections against the default cap: answered, not fatal.
    std::vector<int> many;
    // The 503 below relies on the default cap being no more than 200; a higher default needs more
    // sockets here.
    for (int i = 0; i < 200; ++i) many.push_back(open_socket(server->port()));
    EXPECT_EQ(get(server->port(), prefix + percent::encode(file)).rfind("HTTP/1.1 503 ", 0), 0u);
    for (int fd : many) ::close(fd);
}

TEST_F(MediaServerTest, DropsConnectionsThatSendNoFullHead) {
    auto s = start_media_server({}, {.max_connections = 4, .idle_timeout = std::chrono::milliseconds(200)});
    ASSERT_TRUE(s) << s.error();
    // Covers a client that sends nothing and one that stops in the middle of the request line.
    for (std::string sent : {"", "GET / HT"}) {
        int fd = open_socket((*s)->port());
        ASSERT_GE(fd, 0);
        ::send(fd, sent.data(), sent.size(), 0);
        char c;
        // Zero means the server closed the connection. If it stayed open, the 20-second guard
        // would make recv return -1, so the two outcomes cannot be confused.
        EXPECT_EQ(::recv(fd, &c, 1, 0), 0) << "still open after the idle timeout: '" << sent << "'";
        ::close(fd);
    }
}

TEST_F(MediaServerTest, AFifoIsRefusedWithoutHoldingTheConnection) {
    std::string fifo = (dir / "pipe.mp4").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // If the server waited for a writer on the FIFO, no status line would arrive before the
    // receive timeout and this check would fail.
    EXPECT_EQ(get(server->port(), prefix + percent::encode(fifo)).rfind("HTTP/1.1 404 ", 0), 0u);
}

// A thread that cannot start (address space or process limit) refuses that
// connection instead of ending the process. Run in a fresh process, where no
// stack of an ended thread is cached for reuse.
TEST(MediaServerLimits, AFailedThreadStartRefusesTheConnection) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in the child process and reports through its exit code: 0 for the expected refusal, 1
    // for another answer, 2 if the server did not start, 3 if the limit could not be set. _Exit
    // skips destructors and exit handlers, so no teardown runs under the tight limit.
    auto run = [] {
        auto s = start_media_server({});
        if (!s) std::_Exit(2);
        // The first number in statm is the total virtual size in pages, the same quantity that
        // RLIMIT_AS restricts.
        auto vm_pages = [] {
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            return pages;
        };
        long before = vm_pages();
        // One served connection keeps its thread (and the accept loop's allocations) in place.
        int held = open_socket((*s)->port());
        // Waits up to about 2 seconds for the address space to grow by 1024 pages (4 MiB with 4
        // KiB pages), the sign that the held connection's thread has its stack. Measuring earlier
        // would set the limit from too small a size.
        for (int i = 0; i < 2000 && vm_pages() - before < 1024; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Leaves 512 pages of room, 2 MiB with 4 KiB pages: enough for small allocations but less
        // than the usual 8 MiB thread stack on Linux, so the next thread cannot start.
        rlim_t limit = static_cast<rlim_t>(vm_pages() + 512) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
        rlimit rl{limit, limit};
        if (::setrlimit(RLIMIT_AS, &rl) != 0) std::_Exit(3);
        std::string target = (*s)->base_url().substr((*s)->base_url().find('/', 7)) + "x";
        // The held socket is closed only after this answer, so its thread cannot end first and
        // leave a stack for reuse.
        bool refused = get((*s)->port(), target).rfind("HTTP/1.1 503 ", 0) == 0;
        ::close(held);
        std::_Exit(refused ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}
