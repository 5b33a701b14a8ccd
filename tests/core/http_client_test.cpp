#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/http_client.hpp"

using namespace fennick;

namespace {

// A small HTTP/1.0 server on 127.0.0.1: "/ok" 200, "/hop/N" redirects N more
// times, "/slow" sends its body too slowly, anything else 404.
class LoopServer {
public:
    LoopServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(fd_, 16);
        thread_ = std::thread([this] { loop(); });
    }
    ~LoopServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    void loop() {
        while (!stop_) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::thread([this, c] { serve(c); }).detach();
        }
    }
    void serve(int c) {
        char buf[4096];
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        std::string req(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        auto sp1 = req.find(' '), sp2 = req.find(' ', sp1 + 1);
        std::string path = req.substr(sp1 + 1, sp2 - sp1 - 1);
        std::string resp;
        if (path == "/ok") {
            resp = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello";
        } else if (path.rfind("/hop/", 0) == 0) {
            int left = std::stoi(path.substr(5));
            std::string next = left > 0 ? "/hop/" + std::to_string(left - 1) : "/ok";
            resp = "HTTP/1.0 302 Found\r\nLocation: " + next + "\r\nContent-Length: 0\r\n\r\n";
        } else if (path == "/slow") {
            std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n";
            ::send(c, head.data(), head.size(), MSG_NOSIGNAL);
            for (int i = 0; i < 100 && !stop_; ++i) {
                ::send(c, "x", 1, MSG_NOSIGNAL);
                usleep(50000);
            }
        } else {
            resp = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        }
        if (!resp.empty()) ::send(c, resp.data(), resp.size(), MSG_NOSIGNAL);
        ::close(c);
    }
    int fd_;
    int port_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

TEST(HttpClient, StatusBodyHeadersAndRedirects) {
    LoopServer s;
    auto ok = http::fetch({.url = s.url("/ok")});
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "hello");
    EXPECT_EQ(ok->header("Content-Type"), "text/plain");

    auto missing = http::fetch({.url = s.url("/nope")});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(http::status_text(missing->status), "404 Not Found");

    auto chain = http::fetch({.url = s.url("/hop/9")});  // 10 redirects: allowed
    ASSERT_TRUE(chain) << chain.error();
    EXPECT_EQ(chain->status, 200);
    EXPECT_EQ(chain->effective_url, s.url("/ok"));
    EXPECT_FALSE(http::fetch({.url = s.url("/hop/10")}));  // 11: refused
}

TEST(HttpClient, DeadlineCoversTheWholeBody) {
    LoopServer s;
    auto r = http::fetch({.url = s.url("/slow"), .deadline = std::chrono::milliseconds(400)});
    EXPECT_FALSE(r);
}

TEST(HttpClient, OnlyHttpAndHttpsAreSpoken) {
    EXPECT_FALSE(http::fetch({.url = "file:///etc/hostname"}));
    EXPECT_FALSE(http::fetch({.url = "ftp://127.0.0.1/x"}));
}

TEST(HttpClient, SinkReceivesTheBody) {
    LoopServer s;
    std::string got;
    auto r = http::fetch({.url = s.url("/ok")}, [&](const char* d, std::size_t n) {
        got.append(d, n);
        return true;
    });
    ASSERT_TRUE(r);
    EXPECT_EQ(got, "hello");
    EXPECT_TRUE(r->body.empty());
}

TEST(HttpClient, HeadersCallbackSeesOnlyTheFinalResponse) {
    LoopServer s;
    std::vector<long> seen;
    http::Request chain{.url = s.url("/hop/3")};
    chain.on_headers = [&](long status) { seen.push_back(status); };
    ASSERT_TRUE(http::fetch(chain));
    EXPECT_EQ(seen, std::vector<long>{200});

    // The headers of a body cut off by the deadline did arrive.
    seen.clear();
    http::Request slow{.url = s.url("/slow"), .deadline = std::chrono::milliseconds(300)};
    slow.on_headers = [&](long status) { seen.push_back(status); };
    EXPECT_FALSE(http::fetch(slow));
    EXPECT_EQ(seen, std::vector<long>{200});
}
