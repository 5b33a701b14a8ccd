// The bridge's request reader, answers, port rule and route helpers as
// tables; the reader also against generated and mutated inputs.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "mcp_bridge/http.hpp"
#include "mcp_bridge/routes_internal.hpp"
#include "mcp_bridge/server.hpp"

namespace fennick::mcp_bridge {
namespace {

TEST(BridgeHttp, RequestHeads) {
    struct Case {
        std::string head, method, path;
        std::uint64_t length;
        std::optional<std::string> auth;
    };
    const Case cases[] = {
        {"GET /health", "GET", "/health", 0, {}},
        {"", "GET", "/", 0, {}},
        {"POST", "POST", "/", 0, {}},
        {"  POST \t /projects?x=1&y  HTTP/1.1 extra", "POST", "/projects", 0, {}},
        {"GET\xE2\x80\x83/a\xC2\xA0HTTP/1.1", "GET", "/a", 0, {}},  // Unicode blanks split too
        {"GET /?only-query", "GET", "/", 0, {}},
        {"get /x HTTP/1.1\r\nContent-Length: 12\r\n", "get", "/x", 12, {}},
        {"POST / HTTP/1.1\r\n  CONTENT-length  :  +7 \r\nauthorization: a\r\nAuthorization:Bearer b", "POST", "/", 7,
         "Bearer b"},
        {"POST / HTTP/1.1\r\nContent-Length: abc", "POST", "/", 0, {}},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: -1", "POST", "/", 0, {}},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999", "POST", "/", 0, {}},
        {"POST / HTTP/1.1\nContent-Length: 3\nno colon line\n: empty name", "POST", "/", 3, {}},
        {"POST / HTTP/1.1\r\n Content-Length: 4\r\n\tcontinued: folded\r\n", "POST", "/", 4, {}},
        {"GET /\xFF\xFE HTTP/1.1", "GET", "/\xEF\xBF\xBD\xEF\xBF\xBD", 0, {}},
        {"GET / HTTP/1.1\r\nAuthorization:   Bearer  x  ", "GET", "/", 0, "Bearer  x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        auto r = parse_request_head(c.head);
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.content_length, c.length);
        EXPECT_EQ(r.authorization, c.auth);
    }
}

TEST(BridgeHttp, TokenChecks) {
    const std::string token = "fk_0123456789abcdef0123456789abcdef";
    struct Case {
        std::string path;
        std::optional<std::string> auth;
        bool ok;
    };
    const Case cases[] = {
        {"/health", std::nullopt, true},
        {"/health/", std::nullopt, false},
        {"/projects", "Bearer " + token, true},
        {"/projects", "bearer " + token, false},
        {"/projects", "Bearer  " + token, false},
        {"/projects", "Bearer " + token + "x", false},
        {"/projects", "Bearer " + token.substr(0, 34), false},
        {"/projects", token, false},
        {"/projects", std::nullopt, false},
        {"/", "Bearer ", false},
    };
    for (const auto& c : cases) {
        RequestHead h;
        h.path = c.path;
        h.authorization = c.auth;
        EXPECT_EQ(authorised(h, token), c.ok) << c.path << " " << c.auth.value_or("<none>");
    }
}

TEST(BridgeHttp, Verdicts) {
    RequestHead h;
    h.method = "OPTIONS";
    h.content_length = kBodyLimit + 1;
    EXPECT_EQ(judge_head(h), HeadVerdict::Preflight);
    h.method = "options";
    EXPECT_EQ(judge_head(h), HeadVerdict::TooLarge);
    h.content_length = kBodyLimit;
    EXPECT_EQ(judge_head(h), HeadVerdict::ReadBody);
}

TEST(BridgeHttp, FixedAnswers) {
    EXPECT_EQ(preflight_answer().size(), 187u);
    EXPECT_EQ(preflight_answer().find("Connection"), std::string_view::npos);
    EXPECT_EQ(kHeadersTooLarge.size(), 29u);
    EXPECT_EQ(kUnauthorized.size(), 24u);
    EXPECT_EQ(response_text(404, R"({"error":"Not found"})"),
              "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nAccess-Control-Allow-Origin: *\r\n"
              "Content-Length: 21\r\nConnection: close\r\n\r\n{\"error\":\"Not found\"}");
    const std::pair<std::uint16_t, std::string_view> reasons[] = {
        {200, "OK"}, {400, "Bad Request"}, {401, "Unauthorized"}, {404, "Not Found"},
        {431, "Request Header Fields Too Large"}, {500, "Internal Server Error"}, {302, "Internal Server Error"}};
    for (auto [status, reason] : reasons) EXPECT_EQ(reason_phrase(status), reason) << status;
    EXPECT_EQ(response_text(200, "é").find("Content-Length: 2\r\n") != std::string::npos, true);
}

TEST(BridgePort, Rule) {
    const std::pair<std::optional<std::string>, std::uint16_t> cases[] = {
        {std::nullopt, 43115}, {"+8080", 8080}, {"8080", 8080}, {" 8080", 43115}, {"8080 ", 43115},
        {"-1", 43115},         {"70000", 43115}, {"65535", 65535}, {"65536", 43115}, {"8080x", 43115},
        {"", 43115},           {"+", 43115},    {"++1", 43115},   {"0", 0},         {"00080", 80},
        {"٣", 43115}};
    for (const auto& [value, port] : cases) EXPECT_EQ(configured_port(value), port) << value.value_or("<unset>");
}

TEST(BridgeRoutes, Durations) {
    struct Case {
        std::optional<double> probed;
        std::size_t bytes;
        std::string text;
        double seconds;
    };
    const Case cases[] = {
        {std::nullopt, 12000, "x", 2.0},  {std::nullopt, 800, "one two three", 1.2},
        {std::nullopt, 1000, "a b c d e f g h", 3.08}, {std::nullopt, 1001, "", 1.0},
        {std::nullopt, 0, "", 1.2},       {std::nullopt, 30001, "", 5.0},
        {3.14159, 10, "", 3.14},          {0.125, 10, "", 0.13},  // halves away from zero
        {0.0, 99999, "", 0.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(audio_duration_seconds(c.probed, c.bytes, c.text), c.seconds) << c.bytes;
}

TEST(BridgeRoutes, Names) {
    const std::pair<std::string, std::string> cutouts[] = {
        {"photo.webp", "cutout_photo.png"}, {"image.jpeg", "cutout_image.png"}, {"clip.gif", "cutout_clip.gif.png"},
        {"a.PNG", "cutout_a.PNG.png"},      {"x.jpg.png", "cutout_x.jpg.png"},  {".png", "cutout_.png"},
        {"noext", "cutout_noext.png"}};
    for (const auto& [in, out] : cutouts) EXPECT_EQ(cutout_file_name(in), out);

    const std::pair<std::string, std::string> audio[] = {
        {"mp3:QUJD", "QUJD"}, {"m4a:QUJD", "QUJD"}, {"data:audio/mp3;base64,QUJD", "QUJD"}, {"QUJD", "QUJD"},
        {"wav:QUJD", "wav:QUJD"}};
    for (const auto& [in, out] : audio) EXPECT_EQ(audio_base64_part(in), out);

    using namespace std::chrono;
    const auto base = sys_days(year(2026) / 1 / 2) + hours(3) + minutes(4) + seconds(5);
    const std::pair<nanoseconds, std::string> times[] = {
        {nanoseconds(0), "2026-01-02T03:04:05+00:00"},
        {milliseconds(120), "2026-01-02T03:04:05.120+00:00"},
        {microseconds(123456), "2026-01-02T03:04:05.123456+00:00"},
        {nanoseconds(1), "2026-01-02T03:04:05.000000001+00:00"}};
    for (const auto& [offset, text] : times)
        EXPECT_EQ(rfc3339_now(time_point_cast<system_clock::duration>(base + offset)), text);
}

// Generated and mutated heads: the reader never crashes and keeps its
// invariants whatever arrives.
TEST(BridgeHttp, GeneratedInputs) {
    std::mt19937 rng(20261216);
    const std::string pieces[] = {"GET",  "POST", "OPTIONS", " ",      "\t", "\r\n", "\n", "\r",  ":",
                                  "/",    "?",    "Content-Length", "authorization", "Bearer ", "+", "9",
                                  "\xE2\x80\x83", "\xFF", "\xC3", "\x00", "\xF0\x9F\x94\x8C", "HTTP/1.1"};
    for (int i = 0; i < 20000; ++i) {
        std::string head;
        const int n = static_cast<int>(rng() % 40);
        for (int k = 0; k < n; ++k) {
            if (rng() % 4 == 0) head.push_back(static_cast<char>(rng() % 256));
            else head += pieces[rng() % std::size(pieces)];
        }
        auto r = parse_request_head(head);
        ASSERT_FALSE(r.method.empty());
        ASSERT_EQ(r.path.find('?'), std::string::npos);
        ASSERT_EQ(r.method.find_first_of(" \t\r\n"), std::string::npos);
        auto end = find_head_end(head + "\r\n\r\n");
        ASSERT_TRUE(end.has_value());
        ASSERT_LE(*end, head.size());
        (void)authorised(r, "fk_x");
        (void)presented_token(r.authorization);
    }
}

}  // namespace
}  // namespace fennick::mcp_bridge
