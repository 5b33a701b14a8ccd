#pragma once
// The bridge's small, lenient HTTP/1.1 request reader and its fixed answers.
// Pure functions over bytes, so the connection code stays thin and the
// reader can be fed generated inputs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fennick::mcp_bridge {

inline constexpr std::size_t kHeaderLimit = 65'536;
// Large enough for base64 media uploads of tens of megabytes.
inline constexpr std::uint64_t kBodyLimit = 128ull * 1024 * 1024;

struct RequestHead {
    std::string method;  // "GET" when the request line has none
    std::string path;    // the target up to its first "?", "/" when absent
    std::uint64_t content_length = 0;
    std::optional<std::string> authorization;  // the last one seen
};

// Offset of the first CR LF CR LF in `buffer`, if any.
std::optional<std::size_t> find_head_end(std::string_view buffer);

// The header bytes (before the terminator), decoded with replacement.
RequestHead parse_request_head(std::string_view head);

// Optional "+", then one or more ASCII digits and nothing else, within the
// type's range.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max);

// Splits at runs of Unicode white space (UTF-8 input).
std::vector<std::string_view> split_white_space(std::string_view text);

// What "Authorization: Bearer <token>" presents; empty otherwise.
std::string_view presented_token(const std::optional<std::string>& authorization);

// The route or the refusal of one request, before any body byte is read.
enum class HeadVerdict { Preflight, TooLarge, ReadBody };
HeadVerdict judge_head(const RequestHead& head);

// Whether the presented token may use `path` ("/health" needs none).
bool authorised(const RequestHead& head, std::string_view token);

// The refusal of a request whose peer stopped sending before the whole
// declared body arrived.
std::string incomplete_body_reply(std::uint64_t received, std::uint64_t declared);

// The fixed 204 answer to a CORS preflight.
std::string_view preflight_answer();

// Status line, the fixed headers and the body in one buffer.
std::string response_text(std::uint16_t status, std::string_view body);
// The same without the body (which large answers send from where it lies).
std::string response_head(std::uint16_t status, std::size_t body_size);
std::string_view reason_phrase(std::uint16_t status);

inline constexpr std::string_view kHeadersTooLarge = R"({"error":"Headers too large"})";
inline constexpr std::string_view kUnauthorized = R"({"error":"Unauthorized"})";
inline constexpr std::string_view kBodyTooLarge = R"({"error":"Request body too large"})";

}  // namespace fennick::mcp_bridge
