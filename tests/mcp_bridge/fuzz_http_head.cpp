// libFuzzer entry for the bridge's request reader: any bytes as the buffer
// a connection has read so far.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mcp_bridge/http.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fennick::mcp_bridge;
    std::string_view buffer(reinterpret_cast<const char*>(data), size);
    auto end = find_head_end(buffer);
    auto head = parse_request_head(end ? buffer.substr(0, *end) : buffer);
    if (head.method.empty() || head.path.find('?') != std::string::npos) __builtin_trap();
    (void)judge_head(head);
    (void)authorised(head, "fk_0123456789abcdef0123456789abcdef");
    auto text = response_text(404, head.path);
    if (text.size() < head.path.size()) __builtin_trap();
    return 0;
}
