/*
 * Turns both JSON types into text through one template, which sets the indentation and the
 * handling of bad bytes; the script form then passes the compact text through a second step that
 * escapes two characters.
 */
#include "core/json.hpp"

namespace fennick {

namespace {
template <class J>
std::string dump(const J& v, int indent) {
    // An indent of -1 gives one compact line. The `false` leaves non-ASCII characters as raw
    // UTF-8, which the byte search in escape_line_separators relies on.
    return v.dump(indent, ' ', false, nlohmann::detail::error_handler_t::replace);
}
}  // namespace

std::string to_json_text(const Json& value) { return dump(value, -1); }
std::string to_json_text(const OrderedJson& value) { return dump(value, -1); }
std::string to_pretty_json_text(const Json& value) { return dump(value, 2); }
std::string to_pretty_json_text(const OrderedJson& value) { return dump(value, 2); }

std::string json_quote(std::string_view text) { return dump(Json(std::string(text)), -1); }

namespace {
std::string escape_line_separators(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // U+2028 is the bytes E2 80 A8 and U+2029 is E2 80 A9.
        if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE2 &&
            static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}
}  // namespace

std::string to_script_literal(const OrderedJson& value) { return escape_line_separators(to_json_text(value)); }
std::string to_script_literal(const Json& value) { return escape_line_separators(to_json_text(value)); }

}  // namespace fennick
