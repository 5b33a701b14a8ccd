#pragma once
// Google sign-in: the authorization-code flow with PKCE through the system
// browser and a loopback redirect. The pieces are free functions so each rule
// can be checked alone; `open_google_auth` strings them together.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/result.hpp"

namespace fennick::google_auth {

struct Pkce {
    std::string verifier;   // 86 URL-safe base64 characters (64 random bytes)
    std::string challenge;  // 43 characters: unpadded URL-safe base64 of SHA-256(verifier)
};
Pkce make_pkce();
std::string code_challenge_for(std::string_view verifier);

struct Client {
    std::string id;
    std::string secret;
};
// The sign-in client, read afresh; fails at once when none is configured.
Result<Client> configured_client();

// Base addresses of the authorization, token and user-info endpoints.
struct Endpoints {
    std::string auth;
    std::string token;
    std::string userinfo;
};
// Fails when an endpoint that is not on the loopback interface is not https.
Result<Endpoints> configured_endpoints();

// The consent page's address, parameters in their fixed order, with our
// `state` last.
std::string authorization_url(const Endpoints& endpoints, const Client& client, std::string_view redirect_uri,
                              std::string_view challenge, std::string_view state);

// The request's first line without its line break; empty for an empty request.
std::string first_line(std::string_view request);
// A parameter of the request target's query, percent-decoded ("+" kept);
// non-UTF-8 values answer the empty text. Nothing when absent.
std::optional<std::string> parse_callback_query(std::string_view request, std::string_view name);

struct AuthResult {
    std::string id_token;
    std::string access_token;
    std::string email;
};
OrderedJson to_json(const AuthResult& r);
// "id_token=…&access_token=…&email=…", each value percent-encoded.
std::string fragment(const AuthResult& r);
// Scripts evaluated in the main window.
std::string success_script(const AuthResult& r);
std::string failure_script(std::string_view text);
// Pages the browser tab shows at the end.
std::string success_page();
std::string failure_page(std::string_view text);
// A complete HTTP/1.1 200 answer carrying `html`.
std::string html_response(const std::string& html);

// The token exchange and the user-info request.
Result<AuthResult> exchange_code(const Endpoints& endpoints, const Client& client, std::string_view code,
                                 std::string_view redirect_uri, std::string_view verifier);

// Reports the outcome: the event to all windows and the script in "main".
void hand_over(const Result<AuthResult>& outcome);

// One sign-in's values, moved whole into its listener task.
struct SignIn {
    int listener_fd = -1;  // bound, non-blocking; owned by the task
    std::string verifier;
    std::string redirect_uri;
    std::string state;
    Client client;
    Endpoints endpoints;
    std::chrono::seconds wait{120};
};

// Waits for the browser's redirect, exchanges the code and hands the outcome
// over; always reports exactly one outcome and closes the listener.
void run_oauth_callback_listener(SignIn sign_in);

// Binds the listener, opens the consent page and starts the listener task.
// Answers "Browser opened, listening on port <n>".
Result<std::string> open_google_auth();

}  // namespace fennick::google_auth
