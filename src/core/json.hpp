#pragma once
// The one JSON library. `Json` (std::map underneath) gives members in ascending
// byte order of the key at every depth; `OrderedJson` keeps a declared
// record's field order. Dumps never throw on invalid UTF-8: bad bytes become
// U+FFFD.
#include <nlohmann/json.hpp>
#include <string>

namespace fennick {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Compact text.
std::string to_json_text(const Json& value);
std::string to_json_text(const OrderedJson& value);
// Two-space indentation, no trailing line break.
std::string to_pretty_json_text(const Json& value);
std::string to_pretty_json_text(const OrderedJson& value);

// A JSON string literal (with quotes) for `text`, invalid UTF-8 replaced.
std::string json_quote(std::string_view text);

// JSON text that is also safe as a script literal: U+2028 and U+2029 escaped.
std::string to_script_literal(const OrderedJson& value);
std::string to_script_literal(const Json& value);

}  // namespace fennick
