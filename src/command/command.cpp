/*
 * Carries a command from request text to its single answer. Parsing builds a JSON envelope and,
 * for a command that declares a long number array, streams that array into a typed buffer beside
 * it. Handlers then read arguments through Args or take the array, which falls back to the JSON
 * body when no buffer exists. Readers report bad input as result errors with one common wording,
 * built from the description of the offending value. The answer goes through a state shared by all
 * copies of the channel, whose atomic flag lets one answer through.
 */
#include "command/command.hpp"

#include <atomic>
#include <cmath>
#include <sstream>

namespace fennick::command {

struct AnswerChannel::State {
    std::string command;
    Sink sink;
    std::atomic<bool> answered{false};
    // Runs when the last channel copy goes away, on whichever thread drops it. The exchange makes
    // it silent if an answer was sent. A destructor is noexcept by default, so a sink that throws
    // here ends the program.
    ~State() {
        if (!answered.exchange(true) && sink)
            sink(Answer{false, "command " + command + " ended without an answer"});
    }
};

AnswerChannel::AnswerChannel(std::string command, Sink sink)
    : state_(std::make_shared<State>()) {
    state_->command = std::move(command);
    state_->sink = std::move(sink);
}

// exchange() returns the old flag, so of two racing threads only one sees false and reaches the
// sink; the other's answer is dropped. The flag is set before the sink runs, so answered() can be
// true while delivery is still under way. A default-constructed channel has no state and ignores
// the answer.
void AnswerChannel::send(Answer a) const {
    if (!state_ || state_->answered.exchange(true)) return;
    if (state_->sink) state_->sink(std::move(a));
}

void AnswerChannel::ok(const Json& value) const { send({true, to_json_text(value)}); }
void AnswerChannel::ok(const OrderedJson& value) const { send({true, to_json_text(value)}); }
void AnswerChannel::ok_null() const { send({true, "null"}); }
void AnswerChannel::ok_json_text(std::string json_text) const { send({true, std::move(json_text)}); }
void AnswerChannel::fail(std::string message) const { send({false, std::move(message)}); }
bool AnswerChannel::answered() const { return state_ && state_->answered.load(); }

std::optional<std::string> RawBody::header(const std::string& name) const {
    auto it = headers.find(name);
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

namespace {
std::string format_float(double d) {
    // Shortest text that reads back the same, with ".0" for whole numbers.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e16) {
        // Seventeen digits hold any whole number below 1e16 in full, so no exponent appears: 5
        // prints as "5" and becomes "5.0", which tells it apart from an integer in the error text.
        std::ostringstream o;
        o.precision(17);
        o << d;
        std::string s = o.str();
        if (s.find_first_of(".e") == std::string::npos) s += ".0";
        return s;
    }
    // Adds digits until the text reads back as the same double: 0.25 gives "0.2" at one digit,
    // which differs, then "0.25" at two.
    for (int p = 1; p <= 17; ++p) {
        std::ostringstream o;
        o.precision(p);
        o << d;
        if (std::stod(o.str()) == d) return o.str();
    }
    // NaN ends up here, as it never compares equal to itself.
    return std::to_string(d);
}
}  // namespace

std::string describe_unexpected(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        // Unsigned has its own case because values above the int64 maximum would print as negative
        // numbers through the signed one.
        case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
        case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
        case Json::value_t::number_float: return "floating point `" + format_float(v.get<double>()) + "`";
        case Json::value_t::string: return "string " + json_quote(v.get_ref<const std::string&>());
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "value";
    }
}

namespace detail {

std::string invalid_type(const Json& v, const std::string& expected) {
    return "invalid type: " + describe_unexpected(v) + ", expected " + expected;
}

std::string invalid_value(const Json& v, const std::string& expected) {
    return "invalid value: " + describe_unexpected(v) + ", expected " + expected;
}

// Returns the value as signed and also stores it in *out_unsigned, because a u64 above the int64
// maximum turns negative in the return value; unsigned targets use the out value. `min` is not
// checked for unsigned input, which is enough as long as it is zero or less, as it is for every
// integer type's minimum.
Result<std::int64_t> read_integer(const Json& v, std::int64_t min, std::uint64_t max, const char* name,
                                  std::uint64_t* out_unsigned) {
    if (v.is_number_unsigned()) {
        std::uint64_t u = v.get<std::uint64_t>();
        if (u > max) return Err(invalid_value(v, name));
        *out_unsigned = u;
        return static_cast<std::int64_t>(u);
    }
    // is_number_integer() is also true for unsigned values, so the unsigned branch has to come
    // first.
    if (v.is_number_integer()) {
        std::int64_t i = v.get<std::int64_t>();
        // The sign is tested before the cast: -1 would otherwise become 2^64 - 1 and fail the
        // upper bound even for signed types.
        if (i < min || (i >= 0 && static_cast<std::uint64_t>(i) > max)) return Err(invalid_value(v, name));
        *out_unsigned = static_cast<std::uint64_t>(i);
        return i;
    }
    // Floats land here even when whole: 5.0 is an invalid type, not an invalid value.
    return Err(invalid_type(v, name));
}

}  // namespace detail

// The pointer leads into the request's own body and is good only while that body is unchanged. A
// null pointer means an absent optional key, whereas a key holding JSON null gives a valid
// pointer. A bytes payload fails even for optional keys.
Result<const Json*> Args::lookup(const char* key, bool optional) const {
    if (req_.is_raw())
        return Err(wrap(key, "command " + req_.name + " expected a value for key " + key +
                                 " but the IPC call used a bytes payload"));
    const Json& body = std::get<0>(req_.body);
    if (body.is_object()) {
        auto it = body.find(key);
        if (it != body.end()) return &*it;
    }
    if (optional) return static_cast<const Json*>(nullptr);
    return Err(wrap(key, "command " + req_.name + " missing required key " + key));
}

std::string Args::wrap(const char* key, const std::string& reason) const {
    return invalid_args(req_.name, key, reason);
}

std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

namespace {

// Takes the elements of a declared array, checking each as the codecs do.
class NumberSink : public JsonArraySink {
public:
    explicit NumberSink(NumberArray& a) : a_(a) {}
    void on_unsigned(std::uint64_t v) override {
        // After the first bad element the rest are ignored, so the first reason survives and the
        // buffers stay empty.
        if (a_.error) return;
        if (a_.kind == NumberKind::F32) return a_.floats.push_back(static_cast<float>(v));
        if (v > 255) return bad(detail::invalid_value(Json(v), "u8"));
        a_.bytes.push_back(static_cast<std::uint8_t>(v));
    }
    void on_integer(std::int64_t v) override {
        if (a_.error) return;
        if (a_.kind == NumberKind::F32) return a_.floats.push_back(static_cast<float>(v));
        if (v < 0 || v > 255) return bad(detail::invalid_value(Json(v), "u8"));
        a_.bytes.push_back(static_cast<std::uint8_t>(v));
    }
    // For bytes any float is refused, even a whole one: 1.0 gives "invalid type: floating point
    // `1.0`, expected u8".
    void on_float(double v) override {
        if (a_.error) return;
        if (a_.kind == NumberKind::F32) return a_.floats.push_back(static_cast<float>(v));
        bad(detail::invalid_type(Json(v), "u8"));
    }
    void on_other(const Json& v) override {
        if (a_.error) return;
        bad(detail::invalid_type(v, a_.kind == NumberKind::F32 ? "f32" : "u8"));
    }

private:
    void bad(std::string reason) {
        a_.error = std::move(reason);
        a_.bytes = {};
        a_.floats = {};
    }
    NumberArray& a_;
};

template <class T>
Result<std::vector<T>> take_array(CommandRequest& req, const char* key, NumberKind kind) {
    auto it = req.arrays.find(key);
    if (it == req.arrays.end()) {
        // Not read from text (or declared under another kind): the JSON way.
        auto r = Args(req).get<std::vector<T>>(key);
        // Only a successful read clears the tree's copy. The key stays in the body as null, so a
        // second take fails with an invalid type, not a missing key.
        if (r && !req.is_raw()) {
            auto& body = std::get<0>(req.body);
            if (auto m = body.find(key); m != body.end()) *m = nullptr;  // drop the tree's copy
        }
        return r;
    }
    // Moved out before the erase, which destroys the map node. The buffer can be taken once; a
    // failed take uses it up as well.
    NumberArray a = std::move(it->second);
    req.arrays.erase(it);
    if (a.error) return Err(invalid_args(req.name, key, *a.error));
    if (a.kind != kind) return Err(invalid_args(req.name, key, "array read as another number kind"));
    if constexpr (std::is_same_v<T, float>) return std::move(a.floats);
    else return std::move(a.bytes);
}

}  // namespace

Result<std::vector<std::uint8_t>> take_bytes(CommandRequest& req, const char* key) {
    return take_array<std::uint8_t>(req, key, NumberKind::U8);
}

Result<std::vector<float>> take_floats(CommandRequest& req, const char* key) {
    return take_array<float>(req, key, NumberKind::F32);
}

namespace {

template <class Input>
Result<ParsedRequestText> parse_request(Input&& input, const ArrayKeyLookup& lookup, std::string_view cmd_member,
                                        std::string_view args_member) {
    ParsedRequestText out;
    std::optional<NumberSink> sink;
    JsonReadOptions opts;
    opts.capture = [&](const std::vector<std::string>& path, const Json& top) -> JsonArraySink* {
        // Accepts only an array directly under the arguments member, and only the first match,
        // since there is one sink per request. Returning nullptr leaves the array to the JSON
        // tree.
        if (sink || !lookup || path.size() != 2 || path[0] != args_member || !top.is_object()) return nullptr;
        // Looks among the members in `top`, so the command name has to precede the arguments. If
        // it does not, the array stays in the tree and take_array reads it there.
        auto cmd = top.find(std::string(cmd_member));
        if (cmd == top.end() || !cmd->is_string()) return nullptr;
        ArrayKey k = lookup(cmd->get_ref<const std::string&>());
        if (k.key.empty() || k.key != path[1]) return nullptr;
        // References to std::map elements stay valid when others are added, so the sink can safely
        // hold this one while reading goes on.
        NumberArray& a = out.arrays[path[1]];
        a.kind = k.kind;
        sink.emplace(a);
        return &*sink;
    };
    auto j = read_json(input, opts);
    if (!j) return j.take_error();
    out.envelope = std::move(*j);
    return out;
}

}  // namespace

Result<ParsedRequestText> parse_request_text(std::string_view text, const ArrayKeyLookup& lookup,
                                             std::string_view cmd_member, std::string_view args_member) {
    return parse_request(text, lookup, cmd_member, args_member);
}

Result<ParsedRequestText> parse_request_text(std::istream& in, const ArrayKeyLookup& lookup,
                                             std::string_view cmd_member, std::string_view args_member) {
    return parse_request(in, lookup, cmd_member, args_member);
}

}  // namespace fennick::command
