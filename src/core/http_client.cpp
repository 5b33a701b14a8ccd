/*
 * Performs one blocking HTTP request with libcurl. fetch sets up a handle and a Transfer on its
 * stack, and during curl_easy_perform curl calls on_header and on_body with that Transfer. Headers
 * collect in the Response, while the body goes to the sink if there is one, else into the
 * Response. The flags the callbacks leave in the Transfer then let fetch tell a size refusal, a
 * stop asked for by the sink and a real transfer error apart.
 */
#include "core/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "core/text.hpp"

namespace fennick::http {

namespace {

// call_once makes concurrent first requests wait until the library is ready.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State shared by the two callbacks of one request. The pointers refer to objects of fetch or its
// caller, which outlive the transfer because curl_easy_perform blocks.
struct Transfer {
    const Request* req;
    CURL* curl;
    const BodySink* sink;
    const Progress* progress;
    Response* resp;
    std::uint64_t received = 0;
    // Declared body length; 0 when it is absent or unreadable.
    std::uint64_t total = 0;
    // Set when the sink refused data, which curl itself reports as an ordinary write error.
    bool stopped = false;
    bool too_large = false;
};

// curl passes one complete header line per call. Returning anything but the full size would abort
// the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * n);
    if (line.rfind("HTTP/", 0) == 0) {
        t->resp->headers.clear();  // a new response in a redirect chain
        return size * n;
    }
    // The blank line ends a response head, so all its headers are stored by now. on_headers is
    // told only of a head that stands: interim 1xx answers and redirects about to be followed are
    // passed over. A 302 with a location followed by a 200 gives one call, with 200; a 304 without
    // a location is reported.
    if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &code);
        bool followed = t->req->follow_redirects && code >= 300 && code < 400 && t->resp->header("location");
        if (code >= 200 && !followed && t->req->on_headers) t->req->on_headers(code);
        return size * n;
    }
    // Splits at the first colon only, so "Date: 10:15" becomes "date" and "10:15". Names are
    // stored in lower case, which Response::header relies on.
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        std::string name = text::to_lower_ascii(line.substr(0, colon));
        std::string value(text::trim(line.substr(colon + 1)));
        t->resp->headers.emplace_back(std::move(name), std::move(value));
    }
    return size * n;
}

// Returning less than `len` makes curl end the transfer with CURLE_WRITE_ERROR; both refusals
// below use this.
std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t len = size * n;
    if (t->received == 0 && t->total == 0) {
        if (auto cl = t->resp->header("content-length")) {
            try {
                t->total = std::stoull(*cl);
            } catch (...) {
            }
        }
    }
    // Covers bodies whose length was not declared. The chunk that would cross the cap is dropped
    // whole: with a cap of 1000 and 900 received, a chunk of 200 is refused and the sink has seen
    // 900.
    if (t->req->max_body_bytes > 0 && t->received + len > t->req->max_body_bytes) {
        t->too_large = true;
        return 0;
    }
    // Counted before the sink runs, but progress is reported only once the chunk has been
    // accepted.
    t->received += len;
    if (t->sink && *t->sink) {
        if (!(*t->sink)(data, len)) {
            t->stopped = true;
            return 0;
        }
    } else {
        t->resp->body.append(data, len);
    }
    if (t->progress && *t->progress) (*t->progress)(t->received, t->total);
    return len;
}

}  // namespace

// Only the requested name needs lowering here. If a header occurs more than once, the first value
// is returned.
std::optional<std::string> Response::header(std::string_view name) const {
    std::string n = text::to_lower_ascii(name);
    for (const auto& [k, v] : headers)
        if (k == n) return v;
    return std::nullopt;
}

// A response with an error status such as 404 is still a result, so callers must look at `status`.
// Err is kept for a client that cannot start, a body over the cap and transfers that fail. When
// the sink stops the transfer, the response is returned as well.
Result<Response> fetch(const Request& req, const BodySink& sink, const Progress& progress) {
    global_init();
    CURL* c = curl_easy_init();
    if (!c) return Err("cannot start HTTP client");
    Response resp;
    Transfer t{&req, c, &sink, &progress, &resp};
    // curl writes here while the handle is in use, so it must live as long as the handle. Zeroed,
    // so that an empty text later means curl gave no detail.
    char errbuf[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same schemes, so a server cannot send the client on to a file:
    // address.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, req.follow_redirects ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, req.max_redirects);
    // Keeps curl from using signals for timeouts, which is needed when several threads make
    // requests.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Without this, a proxy's reply to CONNECT would reach on_header and be taken for a response
    // head.
    curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (req.accept_encoding) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    if (req.max_body_bytes > 0)
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.max_body_bytes));
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Fennick-AI-Studio/1.0.0");
    if (req.deadline.count() > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(req.deadline.count()));
    // Zero leaves curl's own connect timeout in force.
    if (req.connect_timeout.count() > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connect_timeout.count()));
    // curl gives up when the speed stays below the limit for the whole period. The limit is at
    // least 1 because zero would switch the test off.
    if (req.stall_limit.count() > 0) {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, req.stall_bytes_per_second));
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(req.stall_limit.count()));
    }
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);

    curl_slist* hdrs = nullptr;
    // curl copies each string, so the temporary may go, but the list itself must last until the
    // transfer is over.
    for (const auto& [k, v] : req.headers) hdrs = curl_slist_append(hdrs, (k + ": " + v).c_str());
    if (hdrs) curl_easy_setopt(c, CURLOPT_HTTPHEADER, hdrs);
    if (req.method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (req.method == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
        // CUSTOMREQUEST changes only the method word, while POSTFIELDS supplies the body. curl
        // does not copy that body, so `req.body` has to stay unchanged during the transfer; the
        // explicit size lets it contain zero bytes.
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, req.method.c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    }

    CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    char* eff = nullptr;
    curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &eff);
    // The text belongs to the handle and must be copied before cleanup.
    if (eff) resp.effective_url = eff;
    curl_slist_free_all(hdrs);
    curl_easy_cleanup(c);

    // The cap can be hit in on_body or by curl's own check of the declared length; both give the
    // same message.
    if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED)
        return Err("the response is larger than the " + std::to_string(req.max_body_bytes) + " bytes allowed");
    // A write error counts as success only if the sink caused it.
    if (rc != CURLE_OK && !(t.stopped && rc == CURLE_WRITE_ERROR)) {
        std::string msg = errbuf[0] ? errbuf : curl_easy_strerror(rc);
        return Err(msg);
    }
    resp.status = status;
    return resp;
}

// Gives the number with its reason phrase, as in "404 Not Found". A code not listed gives the
// number alone, so 599 becomes "599".
std::string status_text(long status) {
    const char* reason = "";
    switch (status) {
        case 200: reason = "OK"; break;
        case 201: reason = "Created"; break;
        case 204: reason = "No Content"; break;
        case 206: reason = "Partial Content"; break;
        case 301: reason = "Moved Permanently"; break;
        case 302: reason = "Found"; break;
        case 303: reason = "See Other"; break;
        case 304: reason = "Not Modified"; break;
        case 307: reason = "Temporary Redirect"; break;
        case 308: reason = "Permanent Redirect"; break;
        case 400: reason = "Bad Request"; break;
        case 401: reason = "Unauthorized"; break;
        case 403: reason = "Forbidden"; break;
        case 404: reason = "Not Found"; break;
        case 405: reason = "Method Not Allowed"; break;
        case 408: reason = "Request Timeout"; break;
        case 409: reason = "Conflict"; break;
        case 410: reason = "Gone"; break;
        case 413: reason = "Payload Too Large"; break;
        case 415: reason = "Unsupported Media Type"; break;
        case 429: reason = "Too Many Requests"; break;
        case 500: reason = "Internal Server Error"; break;
        case 501: reason = "Not Implemented"; break;
        case 502: reason = "Bad Gateway"; break;
        case 503: reason = "Service Unavailable"; break;
        case 504: reason = "Gateway Timeout"; break;
        case 100: reason = "Continue"; break;
        case 101: reason = "Switching Protocols"; break;
        case 102: reason = "Processing"; break;
        case 202: reason = "Accepted"; break;
        case 203: reason = "Non Authoritative Information"; break;
        case 205: reason = "Reset Content"; break;
        case 207: reason = "Multi-Status"; break;
        case 208: reason = "Already Reported"; break;
        case 226: reason = "IM Used"; break;
        case 300: reason = "Multiple Choices"; break;
        case 305: reason = "Use Proxy"; break;
        case 402: reason = "Payment Required"; break;
        case 406: reason = "Not Acceptable"; break;
        case 407: reason = "Proxy Authentication Required"; break;
        case 411: reason = "Length Required"; break;
        case 412: reason = "Precondition Failed"; break;
        case 414: reason = "URI Too Long"; break;
        case 416: reason = "Range Not Satisfiable"; break;
        case 417: reason = "Expectation Failed"; break;
        case 418: reason = "I'm a teapot"; break;
        case 421: reason = "Misdirected Request"; break;
        case 422: reason = "Unprocessable Entity"; break;
        case 423: reason = "Locked"; break;
        case 424: reason = "Failed Dependency"; break;
        case 426: reason = "Upgrade Required"; break;
        case 428: reason = "Precondition Required"; break;
        case 431: reason = "Request Header Fields Too Large"; break;
        case 451: reason = "Unavailable For Legal Reasons"; break;
        case 505: reason = "HTTP Version Not Supported"; break;
        case 506: reason = "Variant Also Negotiates"; break;
        case 507: reason = "Insufficient Storage"; break;
        case 508: reason = "Loop Detected"; break;
        case 510: reason = "Not Extended"; break;
        case 511: reason = "Network Authentication Required"; break;
        default: break;
    }
    std::string s = std::to_string(status);
    if (*reason) s += std::string(" ") + reason;
    return s;
}

}  // namespace fennick::http
