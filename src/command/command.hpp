#pragma once
// The command protocol below the feature modules: a request as the shell
// hands it over, its answer channel, the argument readers every command body
// uses, and the binding record a module offers its commands with.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/json.hpp"
#include "core/result.hpp"

namespace fennick::command {

// One answer: JSON text on success, the failure text otherwise.
struct Answer {
    bool ok = false;
    std::string payload;
};

// Answers exactly once. Copies share one channel; when the last copy goes
// away unanswered (a task that forgot, or threw past its answer), the caller
// still gets a failure naming the command, so a page promise never hangs.
class AnswerChannel {
public:
    using Sink = std::function<void(Answer)>;
    AnswerChannel() = default;
    AnswerChannel(std::string command, Sink sink);

    void ok(const Json& value) const;
    void ok(const OrderedJson& value) const;
    void ok_null() const;
    // `json_text` must already be valid JSON (used for large answers built directly).
    void ok_json_text(std::string json_text) const;
    void fail(std::string message) const;
    // Forwards a Result: its value as JSON, or its error text.
    template <class T>
    void reply(const Result<T>& r) const {
        if (r) ok(*r);
        else fail(r.error());
    }
    void reply(const Result<void>& r) const {
        if (r) ok_null();
        else fail(r.error());
    }
    bool answered() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    void send(Answer a) const;
};

// A raw request body with its headers (names lower-case).
struct RawBody {
    std::vector<std::uint8_t> bytes;
    std::map<std::string, std::string> headers;
    std::optional<std::string> header(const std::string& name) const;
};

// ---- Number arrays read straight from the request text ---------------------
// A command may declare one argument that is a long array of numbers (file
// bytes, audio samples). Where the request arrives as text (the shell's
// command bridge, the driver), parse_request_text reads that array in the same
// pass straight into a typed buffer, so it never becomes a JSON tree; the
// command takes it with take_bytes / take_floats, which fall back to the JSON
// argument object when the request came another way.

enum class NumberKind { U8, F32 };

struct ArrayKey {
    std::string_view key;  // empty: the command declares none
    NumberKind kind = NumberKind::U8;
};

struct NumberArray {
    NumberKind kind = NumberKind::U8;
    std::vector<std::uint8_t> bytes;  // U8: each element checked to be 0..255
    std::vector<float> floats;        // F32
    // The first bad element's reason, worded as the JSON reader's
    // ("invalid value: integer `256`, expected u8"); the buffer is then empty.
    std::optional<std::string> error;
};

struct CommandRequest {
    std::string name;
    std::variant<Json, RawBody> body = Json::object();
    AnswerChannel answer;
    // Declared array arguments already read from the request text, by key;
    // such a key is absent from the JSON body.
    std::map<std::string, NumberArray, std::less<>> arrays;

    bool is_raw() const { return body.index() == 1; }
    const RawBody& raw() const { return std::get<1>(body); }
    RawBody& raw() { return std::get<1>(body); }
};

// ---- Reading JSON values into declared types -------------------------------
// Reason texts follow the usual JSON reader forms: "invalid type: integer `5`,
// expected a string", "invalid value: integer `256`, expected u8".

// What a JSON value "is", for the texts: integer `5`, string "x", null, ...
std::string describe_unexpected(const Json& v);

template <class T, class = void>
struct ArgCodec;  // specialise for records: static Result<T> read(const Json&)

namespace detail {
std::string invalid_type(const Json& v, const std::string& expected);
std::string invalid_value(const Json& v, const std::string& expected);
Result<std::int64_t> read_integer(const Json& v, std::int64_t min, std::uint64_t max, const char* name,
                                  std::uint64_t* out_unsigned);
}  // namespace detail

template <>
struct ArgCodec<std::string> {
    static Result<std::string> read(const Json& v) {
        if (!v.is_string()) return Err(detail::invalid_type(v, "a string"));
        return v.get<std::string>();
    }
};
template <>
struct ArgCodec<bool> {
    static Result<bool> read(const Json& v) {
        if (!v.is_boolean()) return Err(detail::invalid_type(v, "a boolean"));
        return v.get<bool>();
    }
};
template <>
struct ArgCodec<double> {
    static Result<double> read(const Json& v) {
        if (!v.is_number()) return Err(detail::invalid_type(v, "f64"));
        return v.get<double>();
    }
};
template <>
struct ArgCodec<float> {
    static Result<float> read(const Json& v) {
        if (!v.is_number()) return Err(detail::invalid_type(v, "f32"));
        return static_cast<float>(v.get<double>());
    }
};
template <>
struct ArgCodec<Json> {
    static Result<Json> read(const Json& v) { return v; }
};

template <class T>
struct ArgCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static const char* name() {
        if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
        else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
        else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
        else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
        else if constexpr (std::is_same_v<T, std::int8_t>) return "i8";
        else if constexpr (std::is_same_v<T, std::int16_t>) return "i16";
        else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
        else return "i64";
    }
    static Result<T> read(const Json& v) {
        std::uint64_t u = 0;
        auto r = detail::read_integer(v, static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                                      static_cast<std::uint64_t>(std::numeric_limits<T>::max()), name(), &u);
        if (!r) return r.take_error();
        if constexpr (std::is_unsigned_v<T>) return static_cast<T>(u);
        else return static_cast<T>(*r);
    }
};

template <class T>
struct ArgCodec<std::vector<T>> {
    static Result<std::vector<T>> read(const Json& v) {
        if (!v.is_array()) return Err(detail::invalid_type(v, "a sequence"));
        std::vector<T> out;
        out.reserve(v.size());
        for (const auto& e : v) {
            auto r = ArgCodec<T>::read(e);
            if (!r) return r.take_error();
            out.push_back(std::move(*r));
        }
        return out;
    }
};

template <class T>
struct ArgCodec<std::optional<T>> {
    static Result<std::optional<T>> read(const Json& v) {
        if (v.is_null()) return std::optional<T>();
        auto r = ArgCodec<T>::read(v);
        if (!r) return r.take_error();
        return std::optional<T>(std::move(*r));
    }
};

// Helpers for record codecs: a field of a JSON object, with "missing field
// `name`" when a required one is absent.
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
Result<T> record_field(const Json& obj, const char* field) {
    auto it = obj.find(field);
    if (it == obj.end()) {
        if constexpr (is_optional<T>::value)
            return T();
        else
            return Err(std::string("missing field `") + field + "`");
    }
    return ArgCodec<T>::read(*it);
}

// ---- Argument readers over a request ---------------------------------------

class Args {
public:
    explicit Args(const CommandRequest& req) : req_(req) {}

    // Required argument; failure text is the full "invalid args ..." text.
    template <class T>
    Result<T> get(const char* key) const {
        auto v = lookup(key, false);
        if (!v) return v.take_error();
        auto r = ArgCodec<T>::read(**v);
        if (!r) return Err(wrap(key, r.error()));
        return r;
    }

    // Optional argument: absent and null both give nullopt.
    template <class T>
    Result<std::optional<T>> opt(const char* key) const {
        auto v = lookup(key, true);
        if (!v) return v.take_error();
        if (!*v || (*v)->is_null()) return std::optional<T>();
        auto r = ArgCodec<T>::read(**v);
        if (!r) return Err(wrap(key, r.error()));
        return std::optional<T>(std::move(*r));
    }

    const std::string& command() const { return req_.name; }

private:
    Result<const Json*> lookup(const char* key, bool optional) const;
    std::string wrap(const char* key, const std::string& reason) const;
    const CommandRequest& req_;
};

// "invalid args `key` for command `name`: reason"
std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason);

// The declared array argument `key` (required): moved out of the request.
Result<std::vector<std::uint8_t>> take_bytes(CommandRequest& req, const char* key);
Result<std::vector<float>> take_floats(CommandRequest& req, const char* key);

// Which array argument a command declares (by command name).
using ArrayKeyLookup = std::function<ArrayKey(std::string_view command)>;

struct ParsedRequestText {
    Json envelope;  // every member of the text, the arguments without the array
    std::map<std::string, NumberArray, std::less<>> arrays;
};

// Reads a request envelope, a JSON object such as
//   {"cmd": "save_video_file_bytes", "args": {"filePath": "...", "data": [1, 2]}}
// in one pass: when `cmd_member` names a command that declares an array key
// and comes before `args_member`, that member of the arguments is read into
// `arrays` instead of the tree. Nesting is bounded (kMaxJsonDepth).
Result<ParsedRequestText> parse_request_text(std::string_view text, const ArrayKeyLookup& lookup,
                                             std::string_view cmd_member = "cmd",
                                             std::string_view args_member = "args");
// The same from a stream read to its end (the driver's input lines).
Result<ParsedRequestText> parse_request_text(std::istream& in, const ArrayKeyLookup& lookup,
                                             std::string_view cmd_member = "cmd",
                                             std::string_view args_member = "args");

// Reads one argument or answers the failure and returns from the handler.
#define FENNICK_ARG(var, type, args, req, key)          \
    auto var##_r = (args).template get<type>(key);     \
    if (!var##_r) {                                     \
        (req).answer.fail(var##_r.error());             \
        return;                                         \
    }                                                   \
    type var = std::move(*var##_r)

#define FENNICK_OPT_ARG(var, type, args, req, key)      \
    auto var##_r = (args).template opt<type>(key);     \
    if (!var##_r) {                                     \
        (req).answer.fail(var##_r.error());             \
        return;                                         \
    }                                                   \
    std::optional<type> var = std::move(*var##_r)

// A handler bound to a command name, offered by a feature module.
using CommandHandler = void (*)(CommandRequest& req);

struct CommandBinding {
    std::string_view name;
    CommandHandler handler;
    ArrayKey array{};  // its long number array argument, if any
};

#define FENNICK_BYTES_ARG(var, req, key)                      \
    auto var##_r = ::fennick::command::take_bytes((req), key); \
    if (!var##_r) {                                           \
        (req).answer.fail(var##_r.error());                   \
        return;                                               \
    }                                                         \
    std::vector<std::uint8_t> var = std::move(*var##_r)

#define FENNICK_FLOATS_ARG(var, req, key)                      \
    auto var##_r = ::fennick::command::take_floats((req), key); \
    if (!var##_r) {                                            \
        (req).answer.fail(var##_r.error());                    \
        return;                                                \
    }                                                          \
    std::vector<float> var = std::move(*var##_r)

}  // namespace fennick::command
