/*
 * Checks how command arguments get from a request to typed values, and the exact error texts when
 * they do not. Args reads single keys from a body that is already a JSON tree. The later tests
 * start from request text, where parse_request_text can set a declared number array aside instead
 * of putting it in the tree, and take_bytes or take_floats then fetches it from wherever it ended
 * up. Both routes must give the same values and the same errors, so a change to one has to be
 * matched in the other.
 */
#include <gtest/gtest.h>

#include "command/command.hpp"

using namespace fennick;
using namespace fennick::command;

namespace {
// The command name is fixed because it appears in the error texts that the tables below expect.
CommandRequest req(Json body) {
    CommandRequest r;
    r.name = "some_command";
    r.body = std::move(body);
    return r;
}

// A success is turned into "<ok>", so a value that should have been refused shows up as an
// ordinary text mismatch.
template <class T>
std::string error_of(const Json& body, const char* key) {
    auto r = req(body);
    auto v = Args(r).get<T>(key);
    return v ? "<ok>" : v.error();
}
}  // namespace

// The wording separates two kinds of failure. A number of the right kind but out of range is an
// "invalid value", as 256 is for u8 or -1 for u64. Anything of another kind is an "invalid type",
// and that includes 2.0 for an i32: a number written as floating point is refused even when it is
// whole.
TEST(Args, FailureTextsTable) {
    const std::string p = "invalid args `k` for command `some_command`: ";
    struct Case {
        std::string got, want;
    } cases[] = {
        {error_of<std::string>(Json::object(), "k"), p + "command some_command missing required key k"},
        {error_of<std::string>({{"k", 5}}, "k"), p + "invalid type: integer `5`, expected a string"},
        {error_of<std::string>({{"k", nullptr}}, "k"), p + "invalid type: null, expected a string"},
        {error_of<bool>({{"k", "yes"}}, "k"), p + "invalid type: string \"yes\", expected a boolean"},
        {error_of<std::uint8_t>({{"k", 256}}, "k"), p + "invalid value: integer `256`, expected u8"},
        {error_of<std::uint64_t>({{"k", -1}}, "k"), p + "invalid value: integer `-1`, expected u64"},
        {error_of<std::uint32_t>({{"k", 1.5}}, "k"), p + "invalid type: floating point `1.5`, expected u32"},
        {error_of<std::vector<std::uint8_t>>({{"k", {1, 2, 256}}}, "k"), p + "invalid value: integer `256`, expected u8"},
        {error_of<std::vector<std::uint8_t>>({{"k", "AAAA"}}, "k"), p + "invalid type: string \"AAAA\", expected a sequence"},
        {error_of<double>({{"k", true}}, "k"), p + "invalid type: boolean `true`, expected f64"},
        {error_of<std::string>({{"k", {{"a", 1}}}}, "k"), p + "invalid type: map, expected a string"},
        {error_of<std::int32_t>({{"k", 2.0}}, "k"), p + "invalid type: floating point `2.0`, expected i32"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Args, ValuesAreRead) {
    // 255 is the largest value a u8 takes. The integer 2 is accepted where a double is asked for,
    // although the reverse is refused, and the key "extra" that nobody reads does no harm.
    auto r = req({{"s", "x"}, {"n", 255}, {"f", 2}, {"l", {0, 1}}, {"b", false}, {"extra", 1}});
    Args a(r);
    EXPECT_EQ(*a.get<std::string>("s"), "x");
    EXPECT_EQ(*a.get<std::uint8_t>("n"), 255);
    EXPECT_EQ(*a.get<double>("f"), 2.0);
    EXPECT_EQ(*a.get<std::vector<std::uint8_t>>("l"), (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(*a.get<bool>("b"), false);
}

// opt answers in two layers: the outer one says whether reading worked, the inner one whether
// there was a value. Null and an absent key both succeed with an empty inner layer, while a value
// of the wrong type fails in the outer one.
TEST(Args, OptionalNullEqualsAbsent) {
    auto r1 = req({{"k", nullptr}});
    auto r2 = req(Json::object());
    auto r3 = req({{"k", 3}});
    EXPECT_FALSE(Args(r1).opt<std::uint32_t>("k")->has_value());
    EXPECT_FALSE(Args(r2).opt<std::uint32_t>("k")->has_value());
    // The first star takes the result out of the outer layer, the second takes the number out of
    // the optional.
    EXPECT_EQ(**Args(r3).opt<std::uint32_t>("k"), 3u);
    auto r4 = req({{"k", "3"}});
    EXPECT_FALSE(Args(r4).opt<std::uint32_t>("k"));
}

TEST(Args, RawBodyToAKeyedCommand) {
    CommandRequest r;
    r.name = "log_to_file";
    // A bytes payload has no keys at all, so even an optional argument is an error here and is not
    // treated as absent.
    r.body = RawBody{{1, 2, 3}, {}};
    auto v = Args(r).get<std::string>("message");
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(),
              "invalid args `message` for command `log_to_file`: command log_to_file expected a value for key "
              "message but the IPC call used a bytes payload");
    EXPECT_FALSE(Args(r).opt<std::string>("message"));
}

// ---- Number arrays read straight from request text ----------------------

namespace {
// The parser asks this which array, if any, a command wants set aside. The default ArrayKey means
// none, so the arrays of such a command stay in the tree.
ArrayKey declares(std::string_view cmd) {
    if (cmd == "bytes_cmd") return {"data", NumberKind::U8};
    if (cmd == "floats_cmd") return {"pcm", NumberKind::F32};
    return {};
}

// Parses the text and takes the declared array the way a command does.
struct Taken {
    std::string error;  // parse or take failure
    std::vector<std::uint8_t> bytes;
    std::vector<float> floats;
    // True when the parser set at least one array aside, which tells the tests which of the two
    // routes was taken.
    bool pre_read = false;
    // The arguments as the tree holds them, without any array that was set aside.
    Json rest;
};
// Follows a request from text to values. A parse failure ends it at once, and otherwise the
// command name decides which array is taken. Either kind of failure lands in `error`, so an empty
// `error` means success.
Taken take(const std::string& text) {
    Taken t;
    auto p = parse_request_text(text, &declares);
    if (!p) {
        t.error = p.error();
        return t;
    }
    CommandRequest r;
    r.name = p->envelope["cmd"].get<std::string>();
    // Absent arguments become an empty object, so that the missing key is reported by the take
    // function.
    r.body = p->envelope.contains("args") ? p->envelope["args"] : Json::object();
    t.rest = std::get<0>(r.body);
    // The arrays must travel with the body. Once "data" has been set aside the tree no longer
    // holds it, and without this move the take below would report a missing key.
    r.arrays = std::move(p->arrays);
    t.pre_read = !r.arrays.empty();
    if (r.name == "floats_cmd") {
        auto v = take_floats(r, "pcm");
        if (v) t.floats = *v; else t.error = v.error();
    } else {
        // Commands other than "floats_cmd" come through here, so "other" has its "data" read as
        // bytes from the tree.
        auto v = take_bytes(r, "data");
        if (v) t.bytes = *v; else t.error = v.error();
    }
    return t;
}
}  // namespace

TEST(RequestText, DeclaredArraysBypassTheTree) {
    // The uneven blanks around the numbers are deliberate, and 0 and 255 are the two ends of the
    // u8 range.
    auto t = take(R"({"key":"k","cmd":"bytes_cmd","args":{"filePath":"/x","data":[0, 1,255 ,7]}})");
    EXPECT_EQ(t.error, "");
    EXPECT_TRUE(t.pre_read);
    EXPECT_EQ(t.bytes, (std::vector<std::uint8_t>{0, 1, 255, 7}));
    EXPECT_EQ(t.rest, (Json{{"filePath", "/x"}}));  // the array is not in the tree

    t = take(R"({"cmd":"floats_cmd","args":{"pcm":[0.5,-1,1,2e-3,3],"language":null}})");
    EXPECT_EQ(t.error, "");
    // Integers and exponents are mixed in one array, and each element must equal the nearest float
    // exactly.
    EXPECT_EQ(t.floats, (std::vector<float>{0.5f, -1.0f, 1.0f, 2e-3f, 3.0f}));
    EXPECT_EQ(t.rest, (Json{{"language", nullptr}}));

    // Empty arrays, and a command whose name comes after its arguments (read
    // the ordinary way, same result).
    EXPECT_EQ(take(R"({"cmd":"bytes_cmd","args":{"data":[]}})").error, "");
    // When the parser meets "data" here it has not yet seen the command name, so it cannot know
    // that the array is declared.
    t = take(R"({"args":{"data":[9,8]},"cmd":"bytes_cmd"})");
    EXPECT_FALSE(t.pre_read);
    EXPECT_EQ(t.bytes, (std::vector<std::uint8_t>{9, 8}));
    // Another command's arrays, and arrays elsewhere, stay in the tree.
    t = take(R"({"cmd":"other","args":{"data":[1,2],"deep":{"data":[3]}}})");
    EXPECT_FALSE(t.pre_read);
    // An array of the same name one level deeper must be left where it is.
    EXPECT_EQ(t.rest["deep"]["data"], Json::array({3}));
}

// The first bad element decides the error: [1,256] fails on 256 and names the element type, u8. If
// the value is no array at all, as with "AAAA", the text asks for a sequence instead. Nested
// arrays and objects are named by kind only, without their contents.
TEST(RequestText, ElementsCheckedAsTheCodecsDo) {
    const std::string p = "invalid args `data` for command `bytes_cmd`: ";
    const std::string f = "invalid args `pcm` for command `floats_cmd`: ";
    struct Case {
        std::string text, want;
    } cases[] = {
        {R"({"cmd":"bytes_cmd","args":{"data":[1,256]}})", p + "invalid value: integer `256`, expected u8"},
        {R"({"cmd":"bytes_cmd","args":{"data":[-1]}})", p + "invalid value: integer `-1`, expected u8"},
        {R"({"cmd":"bytes_cmd","args":{"data":[1.5]}})", p + "invalid type: floating point `1.5`, expected u8"},
        {R"({"cmd":"bytes_cmd","args":{"data":[1,"2"]}})", p + "invalid type: string \"2\", expected u8"},
        {R"({"cmd":"bytes_cmd","args":{"data":[[1],2]}})", p + "invalid type: sequence, expected u8"},
        {R"({"cmd":"bytes_cmd","args":{"data":[{"a":[1]}]}})", p + "invalid type: map, expected u8"},
        {R"({"cmd":"bytes_cmd","args":{"data":[null]}})", p + "invalid type: null, expected u8"},
        {R"({"cmd":"bytes_cmd","args":{"data":"AAAA"}})", p + "invalid type: string \"AAAA\", expected a sequence"},
        {R"({"cmd":"bytes_cmd","args":{}})", p + "command bytes_cmd missing required key data"},
        {R"({"cmd":"floats_cmd","args":{"pcm":[0.1,true]}})", f + "invalid type: boolean `true`, expected f32"},
        // The same texts as when the array is read from a tree.
        {R"({"args":{"data":[1,256]},"cmd":"bytes_cmd"})", p + "invalid value: integer `256`, expected u8"},
    };
    for (const auto& c : cases) EXPECT_EQ(take(c.text).error, c.want) << c.text;
}

TEST(RequestText, NestingIsBoundedAndErrorsAreTexts) {
    // Opens and closes the given number of arrays inside the arguments. With the limit of 512, 510
    // brackets plus the two outer levels make 512 and pass, while 511 make 513 and are refused.
    auto nested = [](std::size_t depth) {
        return R"({"cmd":"x","args":{"v":)" + std::string(depth, '[') + std::string(depth, ']') + "}}";
    };
    // Two levels are the envelope and its arguments.
    EXPECT_TRUE(parse_request_text(nested(kMaxJsonDepth - 2), &declares));
    auto deep = parse_request_text(nested(kMaxJsonDepth - 1), &declares);
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error(), "JSON nested deeper than 512 levels");
    // Far deeper than any stack would take, inside a declared array too.
    EXPECT_FALSE(parse_request_text(nested(200000), &declares));
    EXPECT_FALSE(parse_request_text(R"({"cmd":"bytes_cmd","args":{"data":[)" + std::string(100000, '[') + "]}}",
                                    &declares));
    auto bad = parse_request_text(R"({"cmd":"x",)", &declares);
    ASSERT_FALSE(bad);
    // Only part of the text is compared, so the position and details in the message may vary.
    EXPECT_NE(bad.error().find("parse error"), std::string::npos) << bad.error();
}
