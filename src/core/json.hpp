#pragma once
// The one JSON library. `Json` (std::map underneath) gives members in ascending
// byte order of the key at every depth; `OrderedJson` keeps a declared
// record's field order. Dumps never throw on invalid UTF-8: bad bytes become
// U+FFFD.
#include <cstdint>
#include <functional>
#include <istream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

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

namespace fennick {

// Deepest nesting of arrays and objects a read text may have.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Receives the elements of one array straight from the text (see read_json).
class JsonArraySink {
public:
    virtual ~JsonArraySink() = default;
    virtual void on_unsigned(std::uint64_t v) = 0;
    virtual void on_integer(std::int64_t v) = 0;  // negative numbers
    virtual void on_float(double v) = 0;
    // Any other element: a string, boolean or null as it is, an array or
    // object as an empty one of its kind (its content is skipped).
    virtual void on_other(const Json& v) = 0;
};

struct JsonReadOptions {
    std::size_t max_depth = kMaxJsonDepth;
    // Asked when an array begins as the value of an object member: `path` is
    // the member keys from the top ("" for an array element), `top` the
    // top-level value as read so far. A sink answered takes the elements and
    // the member is left out of the tree, so a long number array never
    // becomes millions of JSON values.
    std::function<JsonArraySink*(const std::vector<std::string>& path, const Json& top)> capture;
};

// One pass over `text`, iterative (no recursion however deep). Errors: the
// reader's parse error, or "JSON nested deeper than <n> levels".
Result<Json> read_json(std::string_view text, const JsonReadOptions& options = {});
// The same from a stream, read to its end: a long text need not be held whole.
Result<Json> read_json(std::istream& in, const JsonReadOptions& options = {});

}  // namespace fennick
