#pragma once
// The one HTTP client (libcurl): http and https only, redirects followed up to
// a limit, whole-request deadlines, the proxy settings of the environment.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace fennick::http {

struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Whole request: connect, send, headers and the complete body. 0 = none.
    std::chrono::milliseconds deadline{0};
    std::chrono::milliseconds connect_timeout{0};
    bool follow_redirects = true;
    long max_redirects = 10;
    // Called once the final response's status and headers are in, before its
    // body (not for responses of a redirect that is followed).
    std::function<void(long status)> on_headers;
    // A transfer that moves fewer than `stall_bytes_per_second` on average
    // over this long fails (waiting for the headers included). 0 = no limit.
    std::chrono::seconds stall_limit{0};
    long stall_bytes_per_second = 1;
    // A response body above this many bytes fails: a declared length before
    // any body byte, an undeclared one as soon as it passes. 0 = no limit.
    std::uint64_t max_body_bytes = 0;
    // Off: the body comes as the server holds it (no compressed transfer), so
    // its length can be checked against the declared one.
    bool accept_encoding = true;
};

struct Response {
    long status = 0;
    std::string effective_url;
    // Header names lower-case, of the final response.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // empty when a body sink was given
    std::optional<std::string> header(std::string_view name) const;
    bool success() const { return status >= 200 && status < 300; }
};

// Receives body bytes as they arrive; answer false to stop the transfer.
using BodySink = std::function<bool(const char* data, std::size_t size)>;
// Called with (received, expected total or 0) after headers and for each piece.
using Progress = std::function<void(std::uint64_t received, std::uint64_t total)>;

// Runs the request. Transport failures (no connection, deadline, too many
// redirects, a refused scheme) are errors; any HTTP status is a response.
Result<Response> fetch(const Request& req, const BodySink& sink = {}, const Progress& progress = {});

// "404 Not Found" for 404: the status code with its canonical reason phrase.
std::string status_text(long status);

}  // namespace fennick::http
