/*
 * Builds the values one Google sign-in needs and turns its outcome into pages, scripts and events.
 * A random verifier stays with the sign-in while its hash travels in the consent address; the
 * token request later shows the verifier, so the server can match the two. The redirect's request
 * line is searched for query values, and exchange_code trades the code for tokens, then uses the
 * access token to ask for the email. Either outcome reaches the app through hand_over, while the
 * browser tab gets an HTML page. Nothing is kept here between calls.
 */
#include "google_auth/oauth.hpp"

#include <openssl/sha.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "core/base64.hpp"
#include "core/http_client.hpp"
#include "core/outlet.hpp"
#include "core/percent.hpp"
#include "core/random.hpp"
#include "core/settings.hpp"
#include "core/text.hpp"
#include "google_auth/window.hpp"

namespace fennick::google_auth {

namespace {

// Applies to each request, not to the whole exchange: the token and user-info requests run one
// after the other, so together they may take about a minute. The listener's own time limit is
// already cancelled by then.
constexpr auto kRequestDeadline = std::chrono::seconds(30);
constexpr auto kConnectTimeout = std::chrono::seconds(10);

// Loopback hosts may be plain http (tests and local stand-ins); anything else
// carries the client secret and the tokens, so it must be https.
bool acceptable_endpoint(std::string_view base) {
    if (text::starts_with_ci(base, "https://")) return true;
    if (!text::starts_with_ci(base, "http://")) return false;
    std::string_view rest = base.substr(7);
    std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = host.rfind('@'); at != std::string_view::npos) host = host.substr(at + 1);
    if (!host.empty() && host.front() == '[') {
        // An IPv6 host has colons of its own, so it is settled before the port cut below. With no
        // "]" the find result plus one wraps to 0, and the empty piece is refused.
        return host.substr(0, host.find(']') + 1) == "[::1]";
    }
    host = host.substr(0, host.find(':'));
    return host == "127.0.0.1" || host == "localhost";
}

// Works character by character in a single pass, so the "&" of an entity just written is not
// escaped again: "<b>&" becomes "&lt;b&gt;&amp;". Both quote marks are covered, which makes the
// result fit for attribute values as well as text.
std::string html_escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

// Tests for white space in UTF-8 at byte i and sets *len to the bytes it takes, so the caller can
// step over the whole character. *len is left alone when the answer is false. The caller must keep
// i below s.size().
bool is_unicode_space(std::string_view s, std::size_t i, std::size_t* len) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
        *len = 1;
        return true;
    }
    // Reads past the end as 0, which matches none of the byte tests below, so a sequence cut short
    // at the end of the text counts as no space.
    auto at = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
    if (c == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) {
        *len = 2;
        return true;
    }
    if (c == 0xE1 && at(1) == 0x9A && at(2) == 0x80) {
        *len = 3;
        return true;
    }
    if (c == 0xE2 && at(1) == 0x80 && ((at(2) >= 0x80 && at(2) <= 0x8A) || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF)) {
        *len = 3;
        return true;
    }
    if (c == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) {
        *len = 3;
        return true;
    }
    if (c == 0xE3 && at(1) == 0x80 && at(2) == 0x80) {
        *len = 3;
        return true;
    }
    return false;
}

}  // namespace

// Hashes the verifier's text, not the random bytes behind it, because the server repeats this
// calculation on the text it receives in code_verifier.
std::string code_challenge_for(std::string_view verifier) {
    std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
    return base64::encode_url_nopad(digest);
}

Pkce make_pkce() {
    std::array<std::uint8_t, 64> bytes{};
    random::fill(bytes.data(), bytes.size());
    Pkce p;
    p.verifier = base64::encode_url_nopad(bytes);
    p.challenge = code_challenge_for(p.verifier);
    return p;
}

Result<Client> configured_client() {
    auto id = settings::google_client_id();
    auto secret = settings::google_client_secret();
    // One value without the other is treated as no client at all, since the token request sends
    // both.
    if (!id || !secret)
        return Err(std::string("Google sign-in is not configured: set GOOGLE_OAUTH_CLIENT_ID and GOOGLE_CLIENT_SECRET "
                               "(or FENNICK_GOOGLE_CLIENT_ID and FENNICK_GOOGLE_CLIENT_SECRET)"));
    return Client{*id, *secret};
}

Result<Endpoints> configured_endpoints() {
    Endpoints e{settings::google_auth_base(), settings::google_token_base(), settings::google_userinfo_base()};
    // All three are checked up front, so a refused address ends the sign-in before a port is bound
    // or the browser is opened.
    for (const std::string* base : {&e.auth, &e.token, &e.userinfo}) {
        if (!acceptable_endpoint(*base))
            return Err("Google sign-in endpoint must use https: " + *base);
    }
    return e;
}

// Expects the same redirect_uri that exchange_code is given later, as the token endpoint compares
// the two. The state comes back in the redirect, where the listener uses it to tell its own
// callback from stray requests.
std::string authorization_url(const Endpoints& endpoints, const Client& client, std::string_view redirect_uri,
                              std::string_view challenge, std::string_view state) {
    std::string url = endpoints.auth + "/o/oauth2/v2/auth?";
    url += "client_id=" + percent::encode(client.id);
    url += "&redirect_uri=" + percent::encode(redirect_uri);
    url += "&response_type=code";
    url += "&scope=openid%20email%20profile";
    // Goes in without percent-encoding: unpadded URL-safe base64 holds only letters, digits, "-"
    // and "_". The method named next must stay in step with the SHA-256 in code_challenge_for.
    url += "&code_challenge=" + std::string(challenge);
    url += "&code_challenge_method=S256";
    url += "&access_type=offline";
    url += "&prompt=select_account";
    url += "&state=" + percent::encode(state);
    return url;
}

std::string first_line(std::string_view request) {
    // Without a line feed, find gives npos and the whole text is the line. A lone line feed ends
    // it too; the carriage return is removed only if there is one.
    std::string_view line = request.substr(0, request.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return std::string(line);
}

// For "GET /?state=ab&code=4%2F0 HTTP/1.1" and the name "code", the target is
// "/?state=ab&code=4%2F0", its second query piece matches and the answer is "4/0".
std::optional<std::string> parse_callback_query(std::string_view request, std::string_view name) {
    if (request.empty()) return std::nullopt;
    std::string line = first_line(request);
    // The second white-space separated piece is the request target.
    std::vector<std::string_view> pieces;
    // While start is npos no piece is open, so runs of spaces and leading spaces make no empty
    // pieces. The pieces are views into line, which therefore has to outlive them.
    std::size_t i = 0, start = std::string::npos;
    while (i < line.size()) {
        std::size_t len = 0;
        if (is_unicode_space(line, i, &len)) {
            if (start != std::string::npos) pieces.emplace_back(line.data() + start, i - start);
            start = std::string::npos;
            i += len;
        } else {
            if (start == std::string::npos) start = i;
            ++i;
        }
    }
    if (start != std::string::npos) pieces.emplace_back(line.data() + start, line.size() - start);
    if (pieces.size() < 2) return std::nullopt;
    std::string_view target = pieces[1];
    auto q = target.find('?');
    if (q == std::string_view::npos) return std::nullopt;
    std::string_view query = target.substr(q + 1);
    while (true) {
        auto amp = query.find('&');
        std::string_view piece = query.substr(0, amp);
        auto eq = piece.find('=');
        // Names are compared as sent, before any decoding, and the first match wins when a name is
        // repeated. A piece without "=" is passed over, while "code=" counts as present with an
        // empty value.
        if (eq != std::string_view::npos && piece.substr(0, eq) == name) {
            std::string value = percent::decode(piece.substr(eq + 1));
            // Validity is tested after decoding, because percent escapes can yield any bytes. The
            // empty text keeps a malformed value apart from an absent one.
            if (!text::is_valid_utf8(value)) return std::string();
            return value;
        }
        if (amp == std::string_view::npos) break;
        query = query.substr(amp + 1);
    }
    return std::nullopt;
}

OrderedJson to_json(const AuthResult& r) {
    OrderedJson j = OrderedJson::object();
    j["id_token"] = r.id_token;
    j["access_token"] = r.access_token;
    j["email"] = r.email;
    return j;
}

std::string fragment(const AuthResult& r) {
    return "id_token=" + percent::encode(r.id_token) + "&access_token=" + percent::encode(r.access_token) +
           "&email=" + percent::encode(r.email);
}

// dispatchEvent returns false when a handler calls preventDefault on a cancelable event, so the
// negation sets the flag and the page is left to navigate by itself. If dispatching throws, the
// flag stays false and the second try still navigates.
std::string success_script(const AuthResult& r) {
    std::string detail = to_script_literal(to_json(r));
    // The tokens sit behind "#", a part of the address that browsers do not send to the server.
    std::string href = to_script_literal(Json("/desktop-auth#" + fragment(r)));
    // A page that cancels the event signs in first and then goes to the route
    // itself: a navigation at once would cut its sign-in request short.
    return "var __fennickHandOverTaken = false;\n"
           "try { __fennickHandOverTaken = !window.dispatchEvent(new CustomEvent(\"tessaly-auth-ready\", { detail: " +
           detail + ", cancelable: true })); } catch (e) { console.error(\"Event dispatch error:\", e); }\n"
           "try { if (!__fennickHandOverTaken) window.location.href = " + href +
           "; } catch (e) { console.error(\"Location navigation error:\", e); }";
}

std::string failure_script(std::string_view text) {
    return "window.dispatchEvent(new CustomEvent(\"tessaly-auth-error\", { detail: " +
           to_script_literal(Json(std::string(text))) + " }));";
}

namespace {
// Inserts every argument as raw HTML or CSS. That lets the badge be an entity such as "&#10003;",
// but it leaves the escaping of outside text to the caller.
std::string page(std::string_view title, std::string_view badge, std::string_view badge_colors,
                 std::string_view heading, std::string_view body_html, bool auto_close) {
    std::string html;
    html += "<!DOCTYPE html>\n<html lang=\"vi\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    html += "<title>" + std::string(title) + "</title>\n<style>\n";
    html += "*{box-sizing:border-box}body{margin:0;min-height:100vh;display:flex;align-items:center;"
            "justify-content:center;font-family:-apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,sans-serif;"
            "background:linear-gradient(135deg,#0b1020 0%,#131a36 50%,#0a2a3a 100%);color:#e8ecf5;padding:24px}"
            ".card{max-width:420px;width:100%;text-align:center;background:rgba(255,255,255,0.06);"
            "border:1px solid rgba(255,255,255,0.12);border-radius:20px;padding:40px 32px;"
            "box-shadow:0 20px 60px rgba(0,0,0,0.45)}"
            ".badge{width:72px;height:72px;margin:0 auto 20px;border-radius:50%;display:flex;align-items:center;"
            "justify-content:center;font-size:36px;color:#fff;background:linear-gradient(135deg," +
            std::string(badge_colors) +
            ")}"
            "h1{font-size:22px;margin:0 0 12px}p{margin:8px 0;line-height:1.5;color:#b9c2d8}"
            ".brand{color:#5ee0ff;font-weight:600}"
            "button{margin-top:24px;padding:10px 22px;border:0;border-radius:10px;font-size:15px;cursor:pointer;"
            "color:#fff;background:linear-gradient(135deg,#22d3ee,#3b82f6)}"
            ".note{margin-top:16px;font-size:13px;color:#7f8aa6}\n</style>\n</head>\n<body>\n";
    html += "<div class=\"card\">\n<div class=\"badge\">" + std::string(badge) + "</div>\n";
    html += "<h1>" + std::string(heading) + "</h1>\n" + std::string(body_html);
    html += "<button onclick=\"window.close()\">Đóng tab này</button>\n";
    if (auto_close) html += "<p class=\"note\">Tab này sẽ tự động đóng sau giây lát.</p>\n";
    html += "</div>\n";
    // Matches the note above: the tab tries to close itself 1500 ms after loading. Failure pages
    // pass false so the reason stays readable.
    if (auto_close)
        html += "<script>window.addEventListener('load',function(){setTimeout(function(){try{window.close();}"
                "catch(e){}},1500);});</script>\n";
    html += "</body>\n</html>\n";
    return html;
}
}  // namespace

std::string success_page() {
    return page("Fennick AI - Đăng nhập thành công", "&#10003;", "#22d3ee,#3b82f6", "Đăng nhập thành công",
                "<p>Tài khoản của bạn đã được xác minh trong <span class=\"brand\">Fennick AI Studio</span>.</p>\n"
                "<p>Bạn có thể quay lại ứng dụng ngay bây giờ.</p>\n",
                true);
}

// The text can hold parts of the browser's request, such as the decoded "error" value or the
// request line, so it is escaped before it joins the markup.
std::string failure_page(std::string_view text) {
    return page("Fennick AI - Đăng nhập không thành công", "!", "#f97316,#ef4444", "Đăng nhập không thành công",
                "<p>Không thể hoàn tất đăng nhập vào <span class=\"brand\">Fennick AI Studio</span>.</p>\n"
                "<p>" + html_escape(text) + "</p>\n<p>Hãy quay lại ứng dụng và thử lại.</p>\n",
                false);
}

// Content-Length counts bytes, and size() gives just that for UTF-8, where the Vietnamese letters
// take more than one byte each. The charset in the header agrees with the page's meta tag.
std::string html_response(const std::string& html) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(html.size()) + "\r\nConnection: close\r\n\r\n" + html;
}

namespace {
Result<Json> parse_object(const std::string& body) {
    // The false argument turns off exceptions: bad JSON comes back as a discarded value and
    // becomes an ordinary error here.
    Json j = Json::parse(body, nullptr, false);
    if (j.is_discarded()) return Err(std::string("expected a JSON object, got invalid JSON"));
    if (!j.is_object()) return Err(std::string("expected a JSON object"));
    return j;
}
// An optional text field: absent or null is nothing; another type is an error.
Result<std::optional<std::string>> text_field(const Json& obj, const char* name) {
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string()) return Err(std::string("invalid type for `") + name + "`, expected a string");
    return std::optional<std::string>(it->get<std::string>());
}
}  // namespace

// Blocks during both requests, so the listener runs it on the blocking pool and not on its strand.
// Each failure returns at once with a prefix naming the step, and that text is what the user sees.
Result<AuthResult> exchange_code(const Endpoints& endpoints, const Client& client, std::string_view code,
                                 std::string_view redirect_uri, std::string_view verifier) {
    http::Request token_req;
    token_req.method = "POST";
    token_req.url = endpoints.token + "/token";
    token_req.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    // The code was issued for this redirect_uri and challenge, so both the address and the
    // verifier must come from the same sign-in. Form encoding protects characters such as "/" in
    // the code.
    token_req.body = percent::form_encode({{"code", std::string(code)},
                                           {"client_id", client.id},
                                           {"client_secret", client.secret},
                                           {"redirect_uri", std::string(redirect_uri)},
                                           {"grant_type", "authorization_code"},
                                           {"code_verifier", std::string(verifier)}});
    token_req.deadline = kRequestDeadline;
    token_req.connect_timeout = kConnectTimeout;
    auto token_resp = http::fetch(token_req);
    if (!token_resp) return Err("Token request failed: " + token_resp.error());
    auto token = parse_object(token_resp->body);
    if (!token) return Err("Token parse failed: " + token.error());
    auto error = text_field(*token, "error");
    auto description = text_field(*token, "error_description");
    auto id_token = text_field(*token, "id_token");
    auto access_token = text_field(*token, "access_token");
    // Fields of a wrong type are ruled out for all four before one is read; the double
    // dereferences below (Result, then optional) depend on it.
    for (auto* f : {&error, &description, &id_token, &access_token})
        if (!*f) return Err("Token parse failed: " + f->error());
    // An error in the reply wins even if tokens are present. With "invalid_grant" and "Bad
    // Request" the message ends in "invalid_grant — Bad Request"; the description may be absent.
    if (*error) return Err("Token exchange error: " + **error + " \u2014 " + description->value_or(""));
    if (!*id_token) return Err(std::string("No id_token in response"));
    if (!*access_token) return Err(std::string("No access_token in response"));

    http::Request info_req;
    info_req.url = endpoints.userinfo + "/oauth2/v2/userinfo";
    info_req.headers = {{"Authorization", "Bearer " + **access_token}};
    info_req.deadline = kRequestDeadline;
    info_req.connect_timeout = kConnectTimeout;
    auto info_resp = http::fetch(info_req);
    if (!info_resp) return Err("UserInfo request failed: " + info_resp.error());
    auto info = parse_object(info_resp->body);
    if (!info) return Err("UserInfo parse failed: " + info.error());
    auto email = text_field(*info, "email");
    if (!email) return Err("UserInfo parse failed: " + email.error());
    // A missing or null email does not fail the sign-in: it becomes the empty text, whereas both
    // tokens are required above.
    return AuthResult{**id_token, **access_token, email->value_or("")};
}

// The event is emitted whether or not the main window exists; only the script needs it. Listeners
// can thus still learn the outcome when the window is gone.
void hand_over(const Result<AuthResult>& outcome) {
    auto window = main_webview_window();
    if (outcome) {
        outlet::emit("google-auth-result", to_json(*outcome));
        if (window) window->eval(success_script(*outcome));
    } else {
        outlet::emit("google-auth-error", Json(outcome.error()));
        if (window) window->eval(failure_script(outcome.error()));
    }
}

}  // namespace fennick::google_auth
