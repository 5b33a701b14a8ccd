/*
 * Checks the parts of the Google sign-in that need neither network nor browser: the PKCE pair, the
 * authorization URL, reading the redirect's request line, the scripts and pages that hand the
 * result over, and the settings. Most tests compare exact text, because the other side of each
 * exchange parses it. The settings tests go through environment variables, which are shared by the
 * whole process, so they set them through EnvGuard for the length of a scope.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "google_auth/oauth.hpp"

using namespace fennick;
using namespace fennick::google_auth;

namespace {

// Sets or removes environment variables for one scope. The destructor removes them and does not
// bring back earlier values, so a variable set in the calling shell is gone after the first guard
// that names it.
struct EnvGuard {
    explicit EnvGuard(std::initializer_list<std::pair<const char*, const char*>> vars) {
        for (auto& [k, v] : vars) {
            names.push_back(k);
            // A null value removes the variable, while an empty string sets it to empty; the
            // settings tests use both states.
            if (v) setenv(k, v, 1);
            else unsetenv(k);
        }
    }
    ~EnvGuard() {
        for (auto* k : names) unsetenv(k);
    }
    // Holds the pointers, not copies, so the names passed in must outlive the guard. String
    // literals do.
    std::vector<const char*> names;
};

bool url_safe(const std::string& s) {
    for (char c : s)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    return true;
}

}  // namespace

TEST(Pkce, VerifierAndChallengeShapes) {
    Pkce a = make_pkce(), b = make_pkce();
    // Both lengths are unpadded base64url: 64 bytes need 86 characters (512 / 6, rounded up), and
    // a 32-byte SHA-256 digest needs 43 (256 / 6, rounded up).
    EXPECT_EQ(a.verifier.size(), 86u);
    EXPECT_EQ(a.challenge.size(), 43u);
    EXPECT_TRUE(url_safe(a.verifier));
    EXPECT_TRUE(url_safe(a.challenge));
    EXPECT_EQ(a.challenge, code_challenge_for(a.verifier));
    // Two calls must not give the same verifier, since each sign-in needs its own secret.
    EXPECT_NE(a.verifier, b.verifier);
    // The worked example of the PKCE standard.
    EXPECT_EQ(code_challenge_for("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(AuthorizationUrl, ParametersInOrderAndEncoded) {
    Endpoints e{"https://accounts.example", "https://t.example", "https://u.example"};
    Client c{"123-abc.apps.googleusercontent.com", "s"};
    std::string url = authorization_url(e, c, "http://127.0.0.1:5123", "CHAL", "st4te");
    // The whole string is compared, which fixes the order of parameters as well as their encoding.
    // Spaces in the scope become %20, not a plus sign, and the redirect address has its colons and
    // slashes encoded.
    EXPECT_EQ(url,
              "https://accounts.example/o/oauth2/v2/auth?client_id=123-abc.apps.googleusercontent.com"
              "&redirect_uri=http%3A%2F%2F127.0.0.1%3A5123&response_type=code&scope=openid%20email%20profile"
              "&code_challenge=CHAL&code_challenge_method=S256&access_type=offline&prompt=select_account"
              "&state=st4te");
}

TEST(CallbackQuery, Table) {
    struct Case {
        std::string request, name;
        // An absent parameter is nullopt, whereas one that is present but empty or undecodable is
        // an empty string.
        std::optional<std::string> want;
    };
    // Names are case-sensitive, a name without an equals sign is passed over, and the first real
    // match wins even when empty. A plus sign stays a plus sign. The query starts at the first
    // question mark, so in "?x=1?code=5&code=6" the value of x is "1?code=5" and code is 6.
    const Case cases[] = {
        {"GET /?code=4%2F0Ab&scope=email HTTP/1.1\r\nHost: x\r\n\r\n", "code", "4/0Ab"},
        {"GET /?error=access_denied HTTP/1.1\r\n", "error", "access_denied"},
        {"GET /?error=access_denied HTTP/1.1\r\n", "code", std::nullopt},
        {"GET /?Code=1 HTTP/1.1\r\n", "code", std::nullopt},
        {"GET /?code&code=2 HTTP/1.1\r\n", "code", "2"},
        {"GET /?code=&code=2 HTTP/1.1\r\n", "code", ""},
        {"GET /?code=a+b HTTP/1.1\r\n", "code", "a+b"},
        {"GET /?x=1?code=5&code=6 HTTP/1.1\r\n", "code", "6"},
        {"GET /?a=b?c&code=%FF HTTP/1.1\r\n", "code", ""},  // not UTF-8: present but empty
        {"GET\t \u00a0/?code=7 HTTP/1.1\r\n", "code", "7"},  // runs of Unicode white space
        {"GET /favicon.ico HTTP/1.1\r\n", "code", std::nullopt},
        {"GET\r\n", "code", std::nullopt},
        {"", "code", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_callback_query(c.request, c.name), c.want) << c.request;
    EXPECT_EQ(first_line("GET /favicon.ico HTTP/1.1\r\nHost: a\r\n"), "GET /favicon.ico HTTP/1.1");
    EXPECT_EQ(first_line(""), "");
}

TEST(HandOver, ScriptsAndFragment) {
    AuthResult r{"id.tok", "ac+c/ss", "a b@x.y"};
    // The fragment percent-encodes its values, so the + and / of the token and the @ of the
    // address cannot be mistaken for syntax. The script's JSON detail below carries the same
    // values unencoded.
    EXPECT_EQ(fragment(r), "id_token=id.tok&access_token=ac%2Bc%2Fss&email=a%20b%40x.y");
    std::string s = success_script(r);
    EXPECT_NE(s.find("\"tessaly-auth-ready\""), std::string::npos);
    EXPECT_NE(s.find("{\"id_token\":\"id.tok\",\"access_token\":\"ac+c/ss\",\"email\":\"a b@x.y\"}"), std::string::npos);
    EXPECT_NE(s.find("window.location.href = \"/desktop-auth#id_token=id.tok&"), std::string::npos);
    // the page may take the navigation over (it cancels the event)
    EXPECT_NE(s.find("cancelable: true"), std::string::npos);
    EXPECT_NE(s.find("if (!__fennickHandOverTaken) window.location.href"), std::string::npos);
    EXPECT_NE(s.find("Event dispatch error:"), std::string::npos);
    EXPECT_NE(s.find("Location navigation error:"), std::string::npos);
    // Hostile text stays inside its literal: quotes escaped, line separators escaped.
    std::string f = failure_script("bad \" </script> \u2028 x");
    EXPECT_EQ(f, "window.dispatchEvent(new CustomEvent(\"tessaly-auth-error\", { detail: "
                 "\"bad \\\" </script> \\u2028 x\" }));");
}

TEST(Pages, SuccessAndFailure) {
    std::string ok = success_page();
    for (const char* part : {"lang=\"vi\"", "<title>Fennick AI - Đăng nhập thành công</title>", "Đăng nhập thành công",
                             "Fennick AI Studio", "Bạn có thể quay lại ứng dụng ngay bây giờ.", "Đóng tab này",
                             "Tab này sẽ tự động đóng sau giây lát.", "window.close()", "1500"})
        EXPECT_NE(ok.find(part), std::string::npos) << part;
    EXPECT_EQ(ok.find("http"), std::string::npos);  // no outside resources
    std::string bad = failure_page("Token exchange error: <x>");
    EXPECT_EQ(bad.find("Đăng nhập thành công"), std::string::npos);
    // The message is put into HTML, so its angle brackets must come out as entities.
    EXPECT_NE(bad.find("Token exchange error: &lt;x&gt;"), std::string::npos);
    std::string resp = html_response("<p>é</p>");
    // Content-Length counts bytes, not characters: the tags take 7 and é takes 2 in UTF-8, which
    // makes 9.
    EXPECT_EQ(resp, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 9\r\n"
                    "Connection: close\r\n\r\n<p>é</p>");
}

TEST(Settings, ClientAndEndpoints) {
    {
        // Empty variables count as not set, so the FENNICK_ defaults are used.
        EnvGuard g({{"GOOGLE_OAUTH_CLIENT_ID", ""}, {"GOOGLE_CLIENT_SECRET", ""},
                    {"FENNICK_GOOGLE_CLIENT_ID", "default-id"}, {"FENNICK_GOOGLE_CLIENT_SECRET", "default-secret"}});
        auto c = configured_client();
        ASSERT_TRUE(c);
        EXPECT_EQ(c->id, "default-id");
        EXPECT_EQ(c->secret, "default-secret");
    }
    {
        // The direct variables win over the defaults, and a missing default secret does no harm
        // when they are complete.
        EnvGuard g({{"GOOGLE_OAUTH_CLIENT_ID", "env-id"}, {"GOOGLE_CLIENT_SECRET", "env-secret"},
                    {"FENNICK_GOOGLE_CLIENT_ID", "default-id"}, {"FENNICK_GOOGLE_CLIENT_SECRET", nullptr}});
        auto c = configured_client();
        ASSERT_TRUE(c);
        EXPECT_EQ(c->id, "env-id");
        EXPECT_EQ(c->secret, "env-secret");
    }
    {
        EnvGuard g({{"GOOGLE_OAUTH_CLIENT_ID", nullptr}, {"GOOGLE_CLIENT_SECRET", nullptr},
                    {"FENNICK_GOOGLE_CLIENT_ID", nullptr}, {"FENNICK_GOOGLE_CLIENT_SECRET", nullptr}});
        auto c = configured_client();
        ASSERT_FALSE(c);
        EXPECT_NE(c.error().find("Google sign-in is not configured"), std::string::npos);
    }
    struct Case {
        const char* base;
        bool ok;
    };
    const Case cases[] = {{"https://oauth2.example", true},       {"http://127.0.0.1:8080", true},
                          {"http://localhost:1", true},           {"http://[::1]:9", true},
                          {"http://oauth2.example", false},       {"http://127.0.0.1.evil.example", false},
                          {"http://127.0.0.1@evil.example", false}, {"ftp://x", false}};
    for (const auto& c : cases) {
        // The guard lives for one pass of the loop, so the variable is cleared before the next
        // base is set.
        EnvGuard g({{"FENNICK_GOOGLE_TOKEN_BASE", c.base}});
        EXPECT_EQ(bool(configured_endpoints()), c.ok) << c.base;
    }
    // Removes any value left from outside, so that the built-in Google addresses are what gets
    // compared.
    EnvGuard g({{"FENNICK_GOOGLE_TOKEN_BASE", nullptr}});
    auto e = configured_endpoints();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->auth, "https://accounts.google.com");
    EXPECT_EQ(e->token, "https://oauth2.googleapis.com");
    EXPECT_EQ(e->userinfo, "https://www.googleapis.com");
}
