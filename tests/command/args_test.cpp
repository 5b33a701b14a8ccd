#include <gtest/gtest.h>

#include "command/command.hpp"

using namespace fennick;
using namespace fennick::command;

namespace {
CommandRequest req(Json body) {
    CommandRequest r;
    r.name = "some_command";
    r.body = std::move(body);
    return r;
}

template <class T>
std::string error_of(const Json& body, const char* key) {
    auto r = req(body);
    auto v = Args(r).get<T>(key);
    return v ? "<ok>" : v.error();
}
}  // namespace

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
    auto r = req({{"s", "x"}, {"n", 255}, {"f", 2}, {"l", {0, 1}}, {"b", false}, {"extra", 1}});
    Args a(r);
    EXPECT_EQ(*a.get<std::string>("s"), "x");
    EXPECT_EQ(*a.get<std::uint8_t>("n"), 255);
    EXPECT_EQ(*a.get<double>("f"), 2.0);
    EXPECT_EQ(*a.get<std::vector<std::uint8_t>>("l"), (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(*a.get<bool>("b"), false);
}

TEST(Args, OptionalNullEqualsAbsent) {
    auto r1 = req({{"k", nullptr}});
    auto r2 = req(Json::object());
    auto r3 = req({{"k", 3}});
    EXPECT_FALSE(Args(r1).opt<std::uint32_t>("k")->has_value());
    EXPECT_FALSE(Args(r2).opt<std::uint32_t>("k")->has_value());
    EXPECT_EQ(**Args(r3).opt<std::uint32_t>("k"), 3u);
    auto r4 = req({{"k", "3"}});
    EXPECT_FALSE(Args(r4).opt<std::uint32_t>("k"));
}

TEST(Args, RawBodyToAKeyedCommand) {
    CommandRequest r;
    r.name = "log_to_file";
    r.body = RawBody{{1, 2, 3}, {}};
    auto v = Args(r).get<std::string>("message");
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(),
              "invalid args `message` for command `log_to_file`: command log_to_file expected a value for key "
              "message but the IPC call used a bytes payload");
    EXPECT_FALSE(Args(r).opt<std::string>("message"));
}
