/*
 * Runs the HTTP client against a server on the loopback interface, so that redirects, slow bodies
 * and missing pages are under the tests' control. The server chooses its answer from the request
 * path alone. A fetch succeeds once a whole response has arrived, whatever its status; a refused
 * scheme, too many redirects or a passed deadline is a failure without a response.
 */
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
#include "loopback_server.hpp"

using namespace fennick;

namespace {

// "/ok" 200, "/hop/N" redirects N more times, "/slow" sends its body too
// slowly, anything else 404.
void serve(int c, const std::string& head, const std::atomic<bool>& stopping) {
    using fennick::testing::LoopbackServer;
    std::string path = LoopbackServer::path_of(head);
    if (path == "/ok") {
        LoopbackServer::send_all(c, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello");
    } else if (path.rfind("/hop/", 0) == 0) {
        // The number counts down with each redirect and the last one leads to "/ok". "/hop/9"
        // therefore takes ten redirects: nine down to "/hop/0" and one more from there.
        int left = std::stoi(path.substr(5));
        std::string next = left > 0 ? "/hop/" + std::to_string(left - 1) : "/ok";
        LoopbackServer::send_all(c, "HTTP/1.0 302 Found\r\nLocation: " + next + "\r\nContent-Length: 0\r\n\r\n");
    } else if (path == "/slow") {
        LoopbackServer::send_all(c, "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n");
        // The full body would take about five seconds. The stop flag is looked at before each
        // byte, so a server that is shutting down need not sit through the rest.
        for (int i = 0; i < 100 && !stopping; ++i) {
            LoopbackServer::send_all(c, "x");
            usleep(50000);
        }
    } else {
        LoopbackServer::send_all(c, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    }
}

struct LoopServer : fennick::testing::LoopbackServer {
    LoopServer() : LoopbackServer(serve) {}
};

}  // namespace

TEST(HttpClient, StatusBodyHeadersAndRedirects) {
    LoopServer s;
    auto ok = http::fetch({.url = s.url("/ok")});
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "hello");
    EXPECT_EQ(ok->header("Content-Type"), "text/plain");

    // A 404 is still a response, so the fetch itself succeeds and the caller has to look at the
    // status.
    auto missing = http::fetch({.url = s.url("/nope")});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(http::status_text(missing->status), "404 Not Found");

    auto chain = http::fetch({.url = s.url("/hop/9")});  // 10 redirects: allowed
    ASSERT_TRUE(chain) << chain.error();
    EXPECT_EQ(chain->status, 200);
    // After redirects this is the address that finally answered, not the one asked for.
    EXPECT_EQ(chain->effective_url, s.url("/ok"));
    EXPECT_FALSE(http::fetch({.url = s.url("/hop/10")}));  // 11: refused
}

TEST(HttpClient, DeadlineCoversTheWholeBody) {
    LoopServer s;
    // A byte arrives every 50 ms, so the connection is never idle for long. Only a limit on the
    // total time can end this request.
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
    // With a sink the body goes to the caller piece by piece, and the response's own body stays
    // empty.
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
    // "/hop/3" passes through four 302 answers before the 200, and none of them may reach the
    // callback.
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
