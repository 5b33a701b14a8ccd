#include "core/json.hpp"

namespace fennick {

namespace {
template <class J>
std::string dump(const J& v, int indent) {
    return v.dump(indent, ' ', false, nlohmann::detail::error_handler_t::replace);
}
}  // namespace

std::string to_json_text(const Json& value) { return dump(value, -1); }
std::string to_json_text(const OrderedJson& value) { return dump(value, -1); }
std::string to_pretty_json_text(const Json& value) { return dump(value, 2); }
std::string to_pretty_json_text(const OrderedJson& value) { return dump(value, 2); }

std::string json_quote(std::string_view text) { return dump(Json(std::string(text)), -1); }

}  // namespace fennick
