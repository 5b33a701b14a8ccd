/*
 * Holds the parts of the bridge's HTTP handling that need no socket: finding and parsing a request
 * head, deciding what to do with it, and composing the answer's text. A connection calls
 * find_head_end until the head is complete, passes it to parse_request_head, then asks judge_head
 * and, for requests whose body is to be read, authorised. The functions keep no state between
 * calls, and several return views into their arguments, which must outlive the result.
 */
#include "mcp_bridge/http.hpp"

#include <cstring>

#include "core/text.hpp"

namespace fennick::mcp_bridge {

namespace {

// These are the code points with the Unicode White_Space property, not just the ASCII ones.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// One code point of valid UTF-8 at `i`; its length in `len`. Invalid bytes
// count as one non-space unit each.
char32_t next_code_point(std::string_view s, std::size_t i, std::size_t& len) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the sequence length; 0 marks a byte that can't start one. A
    // sequence running past the end is treated the same way, so the loop below stays inside the
    // text.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
        len = 1;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte, then each further byte adds six: C2 A0 gives 2,
    // then 2 * 64 + 0x20 = 0xA0, a no-break space.
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    len = n;
    return c;
}

}  // namespace

// Returns where the blank line starts, not where the body does; the caller adds 4. For "GET /
// HTTP/1.1" followed by the blank line it is 14, so the body begins at 18.
std::optional<std::size_t> find_head_end(std::string_view buffer) {
    auto at = buffer.find("\r\n\r\n");
    if (at == std::string_view::npos) return std::nullopt;
    return at;
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> out;
    // npos means that no word is open. Runs of spaces therefore yield no empty words.
    std::size_t start = std::string_view::npos;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 1;
        char32_t c = next_code_point(text, i, len);
        if (is_white_space(c)) {
            if (start != std::string_view::npos) out.push_back(text.substr(start, i - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = i;
        }
        i += len;
    }
    if (start != std::string_view::npos) out.push_back(text.substr(start));
    return out;
}

// Accepts digits with at most one leading plus; a lone "+", an empty text or any other character
// gives nullopt.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        auto d = static_cast<std::uint64_t>(ch - '0');
        // Tests before multiplying, so v can't overflow. With max 255, "255" passes at its last
        // digit since 25 is not above 250 / 10, while "256" fails since 25 is above 249 / 10 = 24.
        if (v > (max - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

RequestHead parse_request_head(std::string_view raw) {
    const std::string head = text::utf8_lossy(raw);
    // rest and the pieces cut from it view the local head, so whatever goes into the result is
    // copied into strings.
    std::string_view rest = head;
    RequestHead r;
    bool first = true;
    while (true) {
        auto lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            first = false;
            auto parts = split_white_space(line);
            // An empty request line reads as GET on "/". The query is cut off, so "/a?b=1" is
            // routed as "/a".
            r.method = parts.empty() ? "GET" : std::string(parts[0]);
            std::string_view target = parts.size() > 1 ? parts[1] : std::string_view("/");
            r.path = std::string(target.substr(0, target.find('?')));
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            std::string name = text::to_lower_ascii(text::trim(line.substr(0, colon)));
            std::string_view value = text::trim(line.substr(colon + 1));
            // A missing or unreadable length counts as 0, meaning no body; of repeated headers the
            // last one stands.
            if (name == "content-length") r.content_length = parse_unsigned(value, UINT64_MAX).value_or(0);
            else if (name == "authorization") r.authorization = std::string(value);
        }
        if (lf == std::string_view::npos) break;
        rest.remove_prefix(lf + 1);
    }
    return r;
}

// The scheme must match exactly, including case and the single space. Anything else gives an empty
// view.
std::string_view presented_token(const std::optional<std::string>& authorization) {
    constexpr std::string_view scheme = "Bearer ";
    if (!authorization || authorization->compare(0, scheme.size(), scheme) != 0) return {};
    return std::string_view(*authorization).substr(scheme.size());
}

// Preflight is tested first because browsers send it without the token, so it must be answered
// before authorised is asked. A body of exactly kBodyLimit bytes is still accepted.
HeadVerdict judge_head(const RequestHead& head) {
    if (head.method == "OPTIONS") return HeadVerdict::Preflight;
    if (head.content_length > kBodyLimit) return HeadVerdict::TooLarge;
    return HeadVerdict::ReadBody;
}

bool authorised(const RequestHead& head, std::string_view token) {
    if (head.path == "/health") return true;
    std::string_view presented = presented_token(head.authorization);
    // Constant-time: how much of a guess matches must not show in the timing.
    bool same = presented.size() == token.size();
    unsigned char diff = same ? 0 : 1;
    // Runs over the whole expected token whatever was presented, with 0 standing in for missing
    // bytes, and differences only accumulate in diff.
    for (std::size_t i = 0; i < token.size(); ++i)
        diff |= static_cast<unsigned char>(token[i] ^ (i < presented.size() ? presented[i] : 0));
    return same && diff == 0;
}

// Only numbers are inserted, so the JSON needs no escaping.
std::string incomplete_body_reply(std::uint64_t received, std::uint64_t declared) {
    return R"({"error":"Incomplete request body: received )" + std::to_string(received) + " of " +
           std::to_string(declared) + R"( bytes"})";
}

// A complete answer, blank line included, so it is sent without response_head or a body.
std::string_view preflight_answer() {
    return "HTTP/1.1 204 No Content\r\n"
           "Access-Control-Allow-Origin: *\r\n"
           "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
           "Access-Control-Allow-Headers: Content-Type, Authorization\r\n"
           "Content-Length: 0\r\n\r\n";
}

// A status without a case here goes out with the text of 500, so a new one needs its own line.
std::string_view reason_phrase(std::uint16_t status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 413: return "Payload Too Large";
        case 431: return "Request Header Fields Too Large";
        default: return "Internal Server Error";
    }
}

// body_size must be the byte count of the body sent after this head, since the client reads
// exactly that much. "Connection: close" tells it not to send a second request on the same
// connection.
std::string response_head(std::uint16_t status, std::size_t body_size) {
    std::string out;
    out.reserve(160);
    out += "HTTP/1.1 ";
    out += std::to_string(status);
    out += ' ';
    out += reason_phrase(status);
    out += "\r\nContent-Type: application/json\r\nAccess-Control-Allow-Origin: *\r\nContent-Length: ";
    out += std::to_string(body_size);
    out += "\r\nConnection: close\r\n\r\n";
    return out;
}

std::string response_text(std::uint16_t status, std::string_view body) {
    std::string out = response_head(status, body.size());
    out += body;
    return out;
}

}  // namespace fennick::mcp_bridge
