// The loopback media server over real sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/percent.hpp"
#include "platform/webview/media_server.hpp"

using namespace fennick;
using namespace fennick::webview;

namespace {

std::string http(int port, const std::string& request) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return "connect failed";
    ::send(fd, request.data(), request.size(), 0);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return out;
}

std::string get(int port, const std::string& target, const std::string& headers = "") {
    return http(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
}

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
    EXPECT_EQ(whole.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << whole;
    EXPECT_NE(whole.find("Content-Type: video/mp4\r\n"), std::string::npos);
    EXPECT_EQ(whole.substr(whole.size() - 10), "0123456789");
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
    EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n");
}

TEST_F(MediaServerTest, RefusesWithoutSecretOrFromOtherOrigins) {
    std::string enc = percent::encode(file);
    std::string wrong = "/" + std::string(32, '0') + "/";
    EXPECT_EQ(get(server->port(), wrong + enc).rfind("HTTP/1.1 404 ", 0), 0u);
    EXPECT_EQ(get(server->port(), "/" + enc).rfind("HTTP/1.1 404 ", 0), 0u);
    EXPECT_EQ(get(server->port(), prefix + enc, "Origin: https://evil.example\r\n").rfind("HTTP/1.1 403 ", 0), 0u);
    EXPECT_EQ(get(server->port(), prefix + enc, "Origin: null\r\n").rfind("HTTP/1.1 403 ", 0), 0u);
    // Folders and missing files are not served.
    EXPECT_EQ(get(server->port(), prefix + percent::encode(dir.string())).rfind("HTTP/1.1 404 ", 0), 0u);
    EXPECT_EQ(get(server->port(), prefix + percent::encode(file + ".none")).rfind("HTTP/1.1 404 ", 0), 0u);
    auto post = http(server->port(), "POST " + prefix + enc + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(post.rfind("HTTP/1.1 405 ", 0), 0u);
}
