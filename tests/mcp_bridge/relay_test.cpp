#include "mcp_bridge/relay.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "mcp_bridge/relay_commands.hpp"
#include "ws_test_server.hpp"

namespace fennick {
namespace {

using namespace std::chrono_literals;
using mcp_bridge::AppHandle;
using mcp_bridge::RelayStatus;
using Clock = std::chrono::steady_clock;

TEST(RelayAddress, AppendsTheDesktopRoleAndTheEncodedCode) {
    struct Case {
        const char *url, *code, *want;
    };
    const Case cases[] = {
        {"wss://relay.example/ws", "AB 12", "wss://relay.example/ws?role=desktop&pair=AB%2012"},
        {"wss://relay.example/ws?room=1", "a/b&c", "wss://relay.example/ws?room=1&role=desktop&pair=a%2Fb%26c"},
        {"wss://h", "ü-._~", "wss://h?role=desktop&pair=%C3%BC-._~"},
        {"", "", "?role=desktop&pair="},
    };
    for (const auto& c : cases) EXPECT_EQ(mcp_bridge::relay_address(c.url, c.code), c.want) << c.url;
}

TEST(RelayAddress, UserInfoLeavesTheHostAndTheLogLine) {
    struct Case {
        const char *url, *stripped, *logged;
    };
    const Case cases[] = {
        {"wss://u:p@w@relay.example:8443/ws?x=@", "wss://relay.example:8443/ws?x=@",
         "wss://***@relay.example:8443/ws?x=@"},
        {"wss://relay.example/a@b", "wss://relay.example/a@b", "wss://relay.example/a@b"},
        {"not an address", "not an address", "not an address"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mcp_bridge::without_user_info(c.url), c.stripped) << c.url;
        EXPECT_EQ(mcp_bridge::connected_log_line(c.url, "SECRET42"),
                  std::string("🔗 [MCP Relay] Connected outbound to ") + c.logged + " (pair: ***)");
    }
}

TEST(RelayLocks, AHolderLeftByAnExceptionPoisonsTheValue) {
    mcp_bridge::Poisonable<int> p;
    { *p.lock() = 1; }
    EXPECT_FALSE(p.lock().poisoned());
    try {
        auto g = p.lock();
        *g = 2;
        throw std::runtime_error("midway");
    } catch (const std::exception&) {
    }
    EXPECT_TRUE(p.lock().poisoned());
}

// Tool calls against the real router, over a project store in a fresh folder.
class RelayServe : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("fennick-relay-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

TEST_F(RelayServe, RepliesToToolCallsAndIgnoresTheRest) {
    struct Case {
        std::string in;
        std::optional<std::string> reply;
    };
    const std::string deep = std::string(600, '[') + std::string(600, ']');  // valid, past the nesting limit
    const std::vector<Case> cases = {
        {"not json", std::nullopt},
        {R"({"id":1,"tool":"list_projects"})", std::nullopt},
        {R"({"id":"","tool":"list_projects"})", std::nullopt},
        {R"({"id":"1"})", std::nullopt},
        {R"(["id","tool"])", std::nullopt},
        {R"({"id":"d","tool":"foo","args":)" + deep + "}", std::nullopt},
        {R"({"id":"7","tool":"foo","args":{"x":1}})",
         R"({"id":"7","ok":false,"result":{"error":"Unsupported relay tool: foo"}})"},
        {R"({"tool":"create_motion_project","id":"c","args":{"project":{"project_id":"relay_p1","title":"Relay"},)"
         R"("open_in_studio":false}})",
         std::nullopt},  // checked below: its saved path varies
        {R"({"id":"1","tool":"list_projects"})", std::nullopt},  // checked below
        {R"({"id":"s","tool":"synthesize_voice_local"})",
         R"({"id":"s","ok":false,"result":{"error":"Missing 'text'"}})"},
    };
    for (const auto& c : cases) {
        auto reply = mcp_bridge::serve_relay_message(AppHandle{}, c.in);
        if (c.in.find("create_motion_project") != std::string::npos) {
            ASSERT_TRUE(reply) << c.in;
            auto j = Json::parse(*reply);
            EXPECT_EQ(j["ok"], true) << *reply;
            EXPECT_EQ(j["result"]["project_id"], "relay_p1") << *reply;
        } else if (c.in == R"({"id":"1","tool":"list_projects"})") {
            ASSERT_TRUE(reply) << c.in;
            auto j = Json::parse(*reply);
            EXPECT_EQ(j["id"], "1");
            EXPECT_EQ(j["ok"], true) << *reply;
            ASSERT_EQ(j["result"]["projects"].size(), 1u) << *reply;
            EXPECT_EQ(j["result"]["projects"][0]["title"], "Relay");
            EXPECT_EQ(reply->rfind(R"({"id":"1","ok":true,"result":{"projects":[{)", 0), 0u) << *reply;
        } else {
            EXPECT_EQ(reply, c.reply) << c.in;
        }
    }
}

// ---- Against a relay on 127.0.0.1 ----

// What a fake relay saw, shared with its connection threads.
struct Seen {
    std::mutex m;
    std::vector<std::string> targets;
    std::vector<std::vector<std::string>> header_names;
    std::vector<std::string> hosts;
    std::vector<Clock::time_point> upgrades;
    std::vector<std::string> replies;
    Clock::time_point closed_at;
    std::atomic<int> live{0};

    template <class Conn>
    void record(Conn& c) {
        std::lock_guard g(m);
        targets.emplace_back(c.request.target());
        hosts.emplace_back(c.request["Host"]);
        std::vector<std::string> names;
        for (const auto& f : c.request) names.emplace_back(f.name_string());
        header_names.push_back(std::move(names));
        upgrades.push_back(Clock::now());
    }
    std::size_t count() {
        std::lock_guard g(m);
        return upgrades.size();
    }
};

template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 10s) {
    auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return pred();
}

bool is_connected() { return mcp_bridge::get_relay_status().connected; }

class RelayLink : public ::testing::Test {
protected:
    static void SetUpTestSuite() { cert_ = new testing::TestCert(testing::make_test_cert("DNS:localhost,IP:127.0.0.1")); }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(cert_->dir);
        delete cert_;
    }
    void SetUp() override { ::setenv("FENNICK_RELAY_CA_FILE", cert_->cert.c_str(), 1); }
    void TearDown() override {
        mcp_bridge::disconnect_chatgpt_relay();
        ::unsetenv("FENNICK_RELAY_CA_FILE");
        ::unsetenv("FENNICK_RELAY_IDLE_MS");
    }
    static testing::TestCert* cert_;
};
testing::TestCert* RelayLink::cert_ = nullptr;

// The first connection serves a short script of calls and closes; the
// next one only waits.
template <class Conn>
void scripted_relay(Seen& seen, Conn& c) {
    if (!c.read_request()) return;
    bool first = seen.count() == 0;
    seen.record(c);
    c.accept();
    ++seen.live;
    if (first) {
        c.send_text("hello, not json");
        c.send_text(R"({"id":5,"tool":"list_projects"})");
        c.send_binary(R"({"id":"b","tool":"foo"})");
        c.ping();
        c.send_text(R"({"id":"a","tool":"foo"})");
        if (auto m = c.read()) {
            std::lock_guard g(seen.m);
            seen.replies.push_back(m->data);
        }
        c.send_text(R"({"id":"z","tool":"nope","args":[1,2]})");
        if (auto m = c.read()) {
            std::lock_guard g(seen.m);
            seen.replies.push_back(m->data);
        }
        c.close();
        std::lock_guard g(seen.m);
        seen.closed_at = Clock::now();
    } else {
        while (c.read()) {
        }
    }
    --seen.live;
}

TEST_F(RelayLink, ServesCallsOverWsAndWssAndReconnectsAfterAClose) {
    Seen plain_seen, tls_seen;
    testing::PlainWsTestServer plain([&](auto& c) { scripted_relay(plain_seen, c); });
    testing::WsTestServer tls(*cert_, [&](auto& c) { scripted_relay(tls_seen, c); });
    const std::string pport = std::to_string(plain.port()), tport = std::to_string(tls.port());
    struct Case {
        Seen* seen;
        std::string url, code, target, host;
    };
    const Case cases[] = {
        {&plain_seen, "ws://127.0.0.1:" + pport + "/relay", "P Q", "/relay?role=desktop&pair=P%20Q",
         "127.0.0.1:" + pport},
        {&tls_seen, "wss://agent:pw@localhost:" + tport + "/r?room=9", "ab/1", "/r?room=9&role=desktop&pair=ab%2F1",
         "localhost:" + tport},
    };
    for (const auto& c : cases) {
        auto start = mcp_bridge::connect_chatgpt_relay(AppHandle{}, "  " + c.url + "\n", "\t" + c.code + " ");
        EXPECT_EQ(to_json_text(mcp_bridge::to_json(start)),
                  to_json_text(OrderedJson{{"connected", false},
                                           {"connecting", true},
                                           {"relay_url", c.url},
                                           {"pair_code", c.code},
                                           {"last_error", nullptr}}));
        // The script's close, then the next attempt 3 s later.
        ASSERT_TRUE(eventually([&] { return c.seen->count() >= 2; }, 15s)) << c.url;
        ASSERT_TRUE(eventually(is_connected)) << c.url;
        std::lock_guard g(c.seen->m);
        EXPECT_EQ(c.seen->targets[0], c.target);
        EXPECT_EQ(c.seen->hosts[0], c.host);
        EXPECT_EQ(c.seen->header_names[0],
                  (std::vector<std::string>{"Host", "Connection", "Upgrade", "Sec-WebSocket-Version",
                                            "Sec-WebSocket-Key"}));
        ASSERT_EQ(c.seen->replies.size(), 2u);
        EXPECT_EQ(c.seen->replies[0], R"({"id":"a","ok":false,"result":{"error":"Unsupported relay tool: foo"}})");
        EXPECT_EQ(c.seen->replies[1], R"({"id":"z","ok":false,"result":{"error":"Unsupported relay tool: nope"}})");
        auto gap = c.seen->upgrades[1] - c.seen->closed_at;
        EXPECT_GE(gap, 2500ms) << c.url;
        EXPECT_LE(gap, 3500ms) << c.url;
        EXPECT_EQ(c.seen->upgrades.size(), 2u);
    }
}

TEST_F(RelayLink, ARefusedUpgradeShowsInTheStatusAndDisconnectStopsTheAttempts) {
    std::atomic<int> attempts{0};
    testing::WsTestServer refusing(*cert_, [&](auto& c) {
        ++attempts;
        if (c.read_request()) c.refuse(boost::beast::http::status::forbidden);
    });
    mcp_bridge::connect_chatgpt_relay(AppHandle{}, "wss://localhost:" + std::to_string(refusing.port()) + "/", "x");
    ASSERT_TRUE(eventually([] { return mcp_bridge::get_relay_status().last_error.has_value(); }));
    auto s = mcp_bridge::get_relay_status();
    EXPECT_FALSE(s.connected);
    EXPECT_TRUE(s.connecting);
    EXPECT_EQ(s.last_error, "upgrade refused: 403 Forbidden");

    auto idle = mcp_bridge::disconnect_chatgpt_relay();
    EXPECT_FALSE(idle.connected);
    EXPECT_FALSE(idle.connecting);
    EXPECT_FALSE(idle.last_error);
    EXPECT_EQ(idle.pair_code, "x");
    int seen = attempts;
    std::this_thread::sleep_for(mcp_bridge::kRelayReconnectDelay + 500ms);
    EXPECT_EQ(attempts, seen);
    EXPECT_FALSE(mcp_bridge::get_relay_status().connecting);
}

TEST_F(RelayLink, AnUnusableAddressKeepsRetryingWithItsReason) {
    mcp_bridge::connect_chatgpt_relay(AppHandle{}, "https://relay.example/", "x");
    ASSERT_TRUE(eventually([] { return mcp_bridge::get_relay_status().last_error.has_value(); }));
    EXPECT_EQ(mcp_bridge::get_relay_status().last_error.value_or("").rfind("invalid address: ", 0), 0u);
    EXPECT_TRUE(mcp_bridge::get_relay_status().connecting);
}

TEST_F(RelayLink, TwoQuickConnectsLeaveOneConnectionAndDisconnectEndsIt) {
    Seen seen;
    testing::WsTestServer relay(*cert_, [&](auto& c) {
        if (!c.read_request()) return;
        seen.record(c);
        c.accept();
        ++seen.live;
        while (c.read()) {
        }
        --seen.live;
    });
    const std::string url = "wss://localhost:" + std::to_string(relay.port()) + "/";
    mcp_bridge::connect_chatgpt_relay(AppHandle{}, url, "first");
    mcp_bridge::connect_chatgpt_relay(AppHandle{}, url, "second");
    ASSERT_TRUE(eventually(is_connected));
    ASSERT_TRUE(eventually([&] { return seen.live == 1; }));
    EXPECT_EQ(mcp_bridge::get_relay_status().pair_code, "second");
    {
        std::lock_guard g(seen.m);
        EXPECT_EQ(seen.targets.back(), "/?role=desktop&pair=second");
    }

    mcp_bridge::disconnect_chatgpt_relay();
    ASSERT_TRUE(eventually([&] { return seen.live == 0; }));
    auto upgrades = seen.count();
    EXPECT_LE(upgrades, 2u);
    std::this_thread::sleep_for(mcp_bridge::kRelayReconnectDelay + 500ms);
    EXPECT_EQ(seen.count(), upgrades);  // neither task came back
    EXPECT_FALSE(is_connected());
}

TEST_F(RelayLink, ASilentLinkIsLostAfterTheIdleLimit) {
    ::setenv("FENNICK_RELAY_IDLE_MS", "400", 1);
    std::atomic<int> upgrades{0};
    testing::WsTestServer relay(*cert_, [&](auto& c) {
        if (!c.read_request()) return;
        c.accept();
        if (++upgrades == 1) c.wait_until_stopped();  // never reads: pings go unanswered
        else
            while (c.read()) {
            }
    });
    mcp_bridge::connect_chatgpt_relay(AppHandle{}, "wss://localhost:" + std::to_string(relay.port()) + "/", "p");
    ASSERT_TRUE(eventually(is_connected));
    ASSERT_TRUE(eventually([] { return !is_connected(); }));
    EXPECT_TRUE(mcp_bridge::get_relay_status().connecting);
    ASSERT_TRUE(eventually([&] { return upgrades == 2; }));
    EXPECT_TRUE(eventually(is_connected));
}

TEST_F(RelayLink, CommandsReadTheirArgumentsAndAnswerTheStatus) {
    struct Case {
        const char* name;
        void (*handler)(command::CommandRequest&);
        Json args;
        bool ok;
        const char* has;
    };
    const Case cases[] = {
        {"connect_chatgpt_relay", &mcp_bridge::connect_chatgpt_relay_cmd, Json{{"relayUrl", "ws://127.0.0.1:1/"}},
         false, "pairCode"},
        {"connect_chatgpt_relay", &mcp_bridge::connect_chatgpt_relay_cmd,
         Json{{"relayUrl", 5}, {"pairCode", "c"}}, false, "relayUrl"},
        {"connect_chatgpt_relay", &mcp_bridge::connect_chatgpt_relay_cmd,
         Json{{"relayUrl", " ws://127.0.0.1:1/ "}, {"pairCode", "c"}}, true,
         R"("connecting":true,"relay_url":"ws://127.0.0.1:1/","pair_code":"c")"},
        {"get_relay_status", &mcp_bridge::get_relay_status_cmd, Json::object(), true, R"("relay_url":"ws://127.0.0.1:1/")"},
        {"disconnect_chatgpt_relay", &mcp_bridge::disconnect_chatgpt_relay_cmd, Json::object(), true,
         R"({"connected":false,"connecting":false,"relay_url":"ws://127.0.0.1:1/","pair_code":"c","last_error":null})"},
    };
    for (const auto& c : cases) {
        command::Answer got;
        command::CommandRequest req;
        req.name = c.name;
        req.body = c.args;
        req.answer = command::AnswerChannel(c.name, [&](command::Answer a) { got = std::move(a); });
        c.handler(req);
        EXPECT_EQ(got.ok, c.ok) << c.name << " " << got.payload;
        EXPECT_NE(got.payload.find(c.has), std::string::npos) << c.name << " " << got.payload;
    }
}

}  // namespace
}  // namespace fennick
