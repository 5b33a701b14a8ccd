/*
 * Drives the WebSocket client against servers in the same process, over TLS with throw-away
 * certificates or over plain TCP. A server gets a lambda that scripts the peer's side of a
 * connection; the test connects to the port the server chose and checks results as values, either
 * ok or an error text. The lambdas write into locals captured by reference, so a test reads these
 * after the client has seen the close or after joining the thread. Limits are short where expiry
 * is the point and long where something else must end the wait first.
 */
#include "core/websocket.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include <boost/beast/websocket.hpp>

#include "loopback_server.hpp"
#include "ws_test_server.hpp"

namespace fennick {
namespace {

using namespace std::chrono_literals;
using testing::WsTestServer;
using websocket::Kind;

// One certificate for the whole suite: good for localhost and 127.0.0.1;
// a second one names another host only.
class WebSocketTest : public ::testing::Test {
protected:
    // Runs once before the first test of the fixture, so the tests share two certificates instead
    // of making new ones each time.
    static void SetUpTestSuite() {
        good_ = new testing::TestCert(testing::make_test_cert("DNS:localhost,IP:127.0.0.1"));
        other_ = new testing::TestCert(testing::make_test_cert("DNS:elsewhere.invalid"));
    }
    static void TearDownTestSuite() {
        // The directory paths live inside the objects, so the directories go first and the deletes
        // follow.
        std::filesystem::remove_all(good_->dir);
        std::filesystem::remove_all(other_->dir);
        delete good_;
        delete other_;
    }
    static websocket::Options trusting(const testing::TestCert& c) {
        websocket::Options o;
        // The certificate is self-signed, so naming it as the CA file makes it its own trust
        // anchor. The host name is still checked: trusting other_ does not make it good for
        // localhost.
        o.ca_file = c.cert;
        return o;
    }
    static testing::TestCert* good_;
    static testing::TestCert* other_;
};
testing::TestCert* WebSocketTest::good_ = nullptr;
testing::TestCert* WebSocketTest::other_ = nullptr;

TEST(WebSocketUrl, ParsesAndRefuses) {
    // Refused rows fill in only the first two fields. The others become null pointers, which must
    // not be compared with a string, so the loop skips them.
    struct Case {
        const char* in;
        bool ok;
        bool secure;
        const char* host;
        const char* port;
        const char* target;
    };
    // Accepted rows pin the scheme read without regard to case, the host's case kept, default
    // ports 443 and 80, the fragment dropped, a slash put before a bare query and the brackets
    // taken off an IPv6 host. Refused rows cover a foreign scheme, user info, an empty host, ports
    // that are empty, 0 or above 65535, and raw spaces or line breaks, which would spill into the
    // upgrade request's header.
    const Case cases[] = {
        {"wss://example.com/a/b?x=1#frag", true, true, "example.com", "443", "/a/b?x=1"},
        {"WS://Example.com", true, false, "Example.com", "80", "/"},
        {"wss://h:8443?q=1", true, true, "h", "8443", "/?q=1"},
        {"ws://[::1]:9000/p", true, false, "::1", "9000", "/p"},
        {"https://example.com/", false},
        {"wss://user@example.com/", false},
        {"wss://:443/", false},
        {"wss://h:0/", false},
        {"wss://h:70000/", false},
        {"wss://h:/", false},
        {"wss://h/a b", false},
        {"wss://h/a\r\nX: y", false},
    };
    for (const auto& c : cases) {
        auto u = websocket::parse_url(c.in);
        // ASSERT stops here on a mismatch, as the checks below read a value that a failed result
        // does not hold.
        ASSERT_EQ(u.ok(), c.ok) << c.in;
        if (!c.ok) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The same form is used throughout.
            EXPECT_EQ(u.error().rfind("invalid address: ", 0), 0u) << u.error();
            continue;
        }
        EXPECT_EQ(u->secure, c.secure) << c.in;
        EXPECT_EQ(u->host, c.host) << c.in;
        EXPECT_EQ(u->port, c.port) << c.in;
        EXPECT_EQ(u->target, c.target) << c.in;
    }
}

TEST_F(WebSocketTest, ExchangesMessagesAnswersPingsAndSeesTheClose) {
    std::string seen_target, seen_origin, seen_agent, seen_host, got_text, got_binary;
    // Starts at -1, so a handler that left early differs from one that counted zero pongs.
    int pongs = -1;
    WsTestServer server(*good_, [&](WsTestServer::Conn& c) {
        if (!c.read_request()) return;
        seen_target = std::string(c.request.target());
        seen_origin = std::string(c.request["Origin"]);
        seen_agent = std::string(c.request["User-Agent"]);
        seen_host = std::string(c.request["Host"]);
        c.accept();
        c.ping();
        c.send_text("hello");
        // The length is given because the data begins with a zero byte; without it the string
        // would come out empty.
        c.send_binary(std::string("\x00\x01\xff", 3));
        if (auto m = c.read()) got_text = m->data;
        if (auto m = c.read()) got_binary = m->data;
        // Read after both messages, which the client sends after it has answered the ping, and
        // stored before the close that the test thread waits for.
        pongs = c.pongs;
        c.close();
    });
    auto opts = trusting(*good_);
    opts.headers = {{"Origin", "app://fennick"}, {"User-Agent", "FennickTest/1"}};
    auto client = websocket::Client::connect("wss://localhost:" + std::to_string(server.port()) + "/path?q=1", opts);
    ASSERT_TRUE(client.ok()) << client.error();

    auto m1 = client->receive(5s);
    ASSERT_TRUE(m1.ok()) << m1.error();
    EXPECT_EQ(m1->kind, Kind::Text);
    EXPECT_EQ(m1->data, "hello");
    auto m2 = client->receive(5s);
    ASSERT_TRUE(m2.ok()) << m2.error();
    EXPECT_EQ(m2->kind, Kind::Binary);
    EXPECT_EQ(m2->data, std::string("\x00\x01\xff", 3));
    // The ping was sent ahead of "hello" and yet the first receive gave the text, so pings are
    // answered inside receive and not handed out as messages.
    EXPECT_EQ(client->pings_answered(), 1u);

    ASSERT_TRUE(client->send_text("back").ok());
    // 70000 bytes exceed the 65535 that a frame's 16-bit length field can hold, and the server
    // must still get them as one message.
    ASSERT_TRUE(client->send_binary(std::string(70000, 'z')).ok());
    // Seeing the close also orders the two threads: the handler filled the captured variables
    // before it called close, so the checks below read finished values.
    auto end = client->receive(5s);
    ASSERT_TRUE(end.ok()) << end.error();
    EXPECT_EQ(end->kind, Kind::Closed);
    EXPECT_EQ(end->close_code, 1000);
    EXPECT_FALSE(client->receive(1s).ok());  // nothing after the end

    EXPECT_EQ(seen_target, "/path?q=1");
    EXPECT_EQ(seen_origin, "app://fennick");
    EXPECT_EQ(seen_agent, "FennickTest/1");
    EXPECT_EQ(seen_host, "localhost:" + std::to_string(server.port()));
    EXPECT_EQ(got_text, "back");
    EXPECT_EQ(got_binary, std::string(70000, 'z'));
    EXPECT_EQ(pongs, 1);
}

TEST_F(WebSocketTest, AHangUpWithoutCloseFrameEndsTheStream) {
    WsTestServer server(*good_, [&](WsTestServer::Conn& c) {
        if (!c.read_request()) return;
        c.accept();
        c.send_text("one");
        c.hang_up();
    });
    // The address is an IP literal, so it is matched against the certificate's IP entry and not
    // its DNS entry.
    auto client = websocket::Client::connect("wss://127.0.0.1:" + std::to_string(server.port()) + "/", trusting(*good_));
    ASSERT_TRUE(client.ok()) << client.error();
    auto m = client->receive(5s);
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_EQ(m->data, "one");
    auto end = client->receive(5s);
    ASSERT_TRUE(end.ok()) << end.error();
    EXPECT_EQ(end->kind, Kind::Closed);
    // A lost connection comes as an ok result of kind Closed, after the messages sent before it.
    // Code 0 tells it from a proper close, which carries the peer's code, such as 1000 above.
    EXPECT_EQ(end->close_code, 0);
}

TEST_F(WebSocketTest, RefusesUntrustedAndMisnamedPeers) {
    WsTestServer server(*good_, [](WsTestServer::Conn& c) {
        // Were the client to let this peer through, the upgrade would succeed and the check for a
        // failed connect would catch it.
        if (c.read_request()) c.accept();
    });
    WsTestServer misnamed(*other_, [](WsTestServer::Conn& c) {
        if (c.read_request()) c.accept();
    });
    const std::string port = std::to_string(server.port());
    struct Case {
        std::string url;
        websocket::Options options;
    };
    // Both reasons are tried with a name and with an IP literal, since certificates list these as
    // different kinds of entry.
    std::vector<Case> cases = {
        {"wss://localhost:" + port + "/", {}},                  // self-signed, not in the system store
        {"wss://127.0.0.1:" + port + "/", {}},
        {"wss://localhost:" + std::to_string(misnamed.port()) + "/", trusting(*other_)},  // trusted, wrong name
        {"wss://127.0.0.1:" + std::to_string(misnamed.port()) + "/", trusting(*other_)},
    };
    for (const auto& c : cases) {
        auto client = websocket::Client::connect(c.url, c.options);
        ASSERT_FALSE(client.ok()) << c.url;
        EXPECT_EQ(client.error().rfind("TLS handshake failed: ", 0), 0u) << client.error();
        // A wrong name gives the same text as an unknown issuer, so the name is checked as part of
        // certificate verification.
        EXPECT_NE(client.error().find("certificate verify failed"), std::string::npos) << client.error();
    }
    auto bad_ca = websocket::Options{};
    // The directory exists and only the file is missing. The failure is reported as set-up, apart
    // from the handshake failures above.
    bad_ca.ca_file = good_->dir + "/missing.pem";
    auto client = websocket::Client::connect("wss://localhost:" + port + "/", bad_ca);
    ASSERT_FALSE(client.ok());
    EXPECT_EQ(client.error().rfind("TLS set-up failed: cannot load ", 0), 0u) << client.error();
}

TEST_F(WebSocketTest, ARefusedUpgradeNamesTheStatus) {
    WsTestServer server(*good_, [](WsTestServer::Conn& c) {
        if (c.read_request()) c.refuse(boost::beast::http::status::forbidden);
    });
    auto client = websocket::Client::connect("wss://localhost:" + std::to_string(server.port()) + "/", trusting(*good_));
    ASSERT_FALSE(client.ok());
    // Compared in full: the status number and its reason phrase both reach the caller.
    EXPECT_EQ(client.error(), "upgrade refused: 403 Forbidden");
}

TEST_F(WebSocketTest, TimeLimitsEndSilentPeers) {
    // A TCP peer that never answers the TLS handshake.
    testing::LoopbackServer mute([](int, const std::string&, const std::atomic<bool>& stopping) {
        while (!stopping) std::this_thread::sleep_for(10ms);
    });
    websocket::Options opts;
    // The TCP connection succeeds, so these 300 ms run out during the TLS handshake. The error
    // still says "connect", as one limit spans both steps.
    opts.connect_timeout = 300ms;
    auto client = websocket::Client::connect("wss://127.0.0.1:" + std::to_string(mute.port()) + "/", opts);
    ASSERT_FALSE(client.ok());
    EXPECT_EQ(client.error(), "connect timed out after 300 ms");

    WsTestServer silent(*good_, [](WsTestServer::Conn& c) {
        if (!c.read_request()) return;
        c.accept();
        c.wait_until_stopped();
    });
    auto open = websocket::Client::connect("wss://localhost:" + std::to_string(silent.port()) + "/", trusting(*good_));
    ASSERT_TRUE(open.ok()) << open.error();
    // The upgrade is done by now, so the limit that expires is the one passed to receive, and its
    // value appears in the text.
    auto m = open->receive(200ms);
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error(), "receive timed out after 200 ms");
}

TEST_F(WebSocketTest, CancelFromAnotherThreadAbortsAWaitingReceive) {
    WsTestServer silent(*good_, [](WsTestServer::Conn& c) {
        if (!c.read_request()) return;
        c.accept();
        c.wait_until_stopped();
    });
    auto client = websocket::Client::connect("wss://localhost:" + std::to_string(silent.port()) + "/", trusting(*good_));
    ASSERT_TRUE(client.ok()) << client.error();
    auto cancel = client->canceller();
    std::thread t([&] {
        // Gives the main thread time to enter receive, so the cancel meets a waiting call.
        std::this_thread::sleep_for(100ms);
        cancel();
    });
    // 30 s is far beyond the 100 ms delay, so a cancel without effect would show up as a time-out
    // text instead.
    auto m = client->receive(30s);
    t.join();
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error(), "receive failed: cancelled");
    // Assigning an error destroys the client held in the result, while the cancel function lives
    // on and is called once more.
    client = Result<websocket::Client>(Err("gone"));
    cancel();  // safe once the connection is gone
}

TEST_F(WebSocketTest, AnEarlyHandleCancelsAPendingConnect) {
    testing::LoopbackServer mute([](int, const std::string&, const std::atomic<bool>& stopping) {
        while (!stopping) std::this_thread::sleep_for(10ms);
    });
    std::function<void()> cancel;
    std::mutex m;
    websocket::Options opts;
    opts.connect_timeout = 60s;
    // Called while connect is still running, which is the only way to get a handle before there is
    // a client. The other thread polls the same variable, hence the mutex.
    opts.on_cancellable = [&](std::function<void()> c) {
        std::lock_guard g(m);
        cancel = std::move(c);
    };
    std::thread t([&] {
        // Tries every 200 ms until the handle has been stored, then cancels once and leaves the
        // loop.
        for (;;) {
            std::this_thread::sleep_for(200ms);
            std::lock_guard g(m);
            if (cancel) return cancel();
        }
    });
    auto client = websocket::Client::connect("wss://127.0.0.1:" + std::to_string(mute.port()) + "/", opts);
    t.join();
    ASSERT_FALSE(client.ok());
    // Only the ending is compared, because the text in front names the step that the cancel
    // happened to interrupt.
    EXPECT_TRUE(client.error().ends_with(" failed: cancelled")) << client.error();
}

TEST_F(WebSocketTest, TheIdleLimitKeepsAnAnsweringPeerAndEndsASilentOne) {
    // Pongs count as traffic: a peer that reads (and so answers pings) stays.
    testing::PlainWsTestServer answering([](auto& c) {
        if (!c.read_request()) return;
        c.accept();
        while (c.read()) {
        }
    });
    testing::PlainWsTestServer silent([](auto& c) {
        if (!c.read_request()) return;
        c.accept();
        c.wait_until_stopped();
    });
    websocket::Options opts;
    opts.idle_timeout = 300ms;
    auto live = websocket::Client::connect("ws://127.0.0.1:" + std::to_string(answering.port()) + "/", opts);
    ASSERT_TRUE(live.ok()) << live.error();
    // One second spans three idle limits of 300 ms. Getting receive's own time-out shows that the
    // idle limit did not end the connection.
    auto m = live->receive(1s);
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error(), "receive timed out after 1000 ms");

    auto dead = websocket::Client::connect("ws://127.0.0.1:" + std::to_string(silent.port()) + "/", opts);
    ASSERT_TRUE(dead.ok()) << dead.error();
    // This peer does not read, so no pong comes back. The idle limit ends the wait long before the
    // 10 s are up, and the text names 300 ms.
    m = dead->receive(10s);
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error(), "receive timed out: no traffic for 300 ms");
}

TEST(WebSocketConnect, PlainAddressesSpeakWithoutTls) {
    namespace net = boost::asio;
    net::io_context io;
    // Port 0 lets the system pick a free port, which the client's address reads back from
    // local_endpoint.
    net::ip::tcp::acceptor acceptor(io, {net::ip::make_address("127.0.0.1"), 0});
    std::string seen_header;
    std::thread server([&] {
        net::ip::tcp::socket s(io);
        acceptor.accept(s);
        boost::beast::flat_buffer b;
        boost::beast::http::request<boost::beast::http::string_body> req;
        // The request is read by hand so its header can be recorded; accept(req) then answers it
        // without reading it again.
        boost::beast::http::read(s, b, req);
        seen_header = std::string(req["X-Pair"]) + " " + std::string(req.target());
        boost::beast::websocket::stream<net::ip::tcp::socket> ws(std::move(s));
        ws.accept(req);
        // The buffer is empty again after the request, as the client waits for the upgrade answer
        // before sending, so it ends up holding just the message to echo.
        ws.read(b);
        ws.text(true);
        ws.write(b.data());
        ws.close(boost::beast::websocket::close_code::going_away);
    });
    websocket::Options opts;
    opts.headers = {{"X-Pair", "1"}};
    auto c = websocket::Client::connect("ws://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) +
                                            "/relay?role=desktop",
                                        opts);
    ASSERT_TRUE(c.ok()) << c.error();
    ASSERT_TRUE(c->send_text("{\"id\":1}").ok());
    auto echo = c->receive(5s);
    ASSERT_TRUE(echo.ok()) << echo.error();
    EXPECT_EQ(echo->data, "{\"id\":1}");
    auto end = c->receive(5s);
    ASSERT_TRUE(end.ok()) << end.error();
    EXPECT_EQ(end->kind, Kind::Closed);
    // 1001 is the number of going_away, so the peer's own code is passed on.
    EXPECT_EQ(end->close_code, 1001);
    // seen_header is written by the server thread, so it may be read only after the join.
    server.join();
    EXPECT_EQ(seen_header, "1 /relay?role=desktop");
}

TEST(WebSocketConnect, ReportsUnreachableAndPlainAddresses) {
    // A port with nothing listening: bind one, then close it.
    int port = 0;
    {
        testing::LoopbackServer s([](int, const std::string&, const std::atomic<bool>&) {});
        // Only the number is kept; leaving the block destroys the server and frees the port.
        port = s.port();
    }
    auto c = websocket::Client::connect("ws://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error().rfind("connect failed: ", 0), 0u) << c.error();
    auto bad = websocket::Client::connect("http://127.0.0.1/");
    ASSERT_FALSE(bad.ok());
    // The same prefix as in the address table: connect passes on the parser's refusal.
    EXPECT_EQ(bad.error().rfind("invalid address: ", 0), 0u);
}

}  // namespace
}  // namespace fennick
