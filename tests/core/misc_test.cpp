/*
 * Checks small helpers that have nothing to do with one another: random identifiers, JSON text,
 * paths and time text. Two tests change the environment of the whole process. HOME is put back if
 * it was set before, while TZ stays at UTC for whatever runs afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>

#include "core/json.hpp"
#include "core/paths.hpp"
#include "core/random.hpp"
#include "core/time_text.hpp"

using namespace fennick;

TEST(Random, UuidTextsAreVersion4AndDistinct) {
    // The fixed 4 is the version digit, and [89ab] carries the variant bits. The compact pattern
    // is the same layout without hyphens: 12, 1, 3, 1 and 15 digits make 32.
    std::regex hyph("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::regex compact("^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        auto u = random::uuid_text();
        EXPECT_TRUE(std::regex_match(u, hyph)) << u;
        EXPECT_TRUE(std::regex_match(random::uuid_compact(), compact));
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Random, HexTokensAndSecretComparison) {
    auto a = random::hex_token(), b = random::hex_token();
    EXPECT_TRUE(std::regex_match(a, std::regex("^[0-9a-f]{32}$"))) << a;
    EXPECT_NE(a, b);
    // The argument counts bytes, and each byte gives two hex digits.
    EXPECT_EQ(random::hex_token(3).size(), 6u);
    EXPECT_TRUE(random::same_secret(a, a));
    EXPECT_FALSE(random::same_secret(a, b));
    EXPECT_FALSE(random::same_secret(a.substr(0, 31), a));  // a prefix is not the secret
    EXPECT_FALSE(random::same_secret("", a));
}

TEST(Json, DynamicKeysSortedRecordsKeepOrderBadUtf8Replaced) {
    // Json sorts its keys at each level, whatever order they were given in, whereas OrderedJson
    // keeps the order of insertion. The byte 0xff is not valid UTF-8 and comes out as U+FFFD,
    // encoded as EF BF BD.
    Json j = {{"b", 1}, {"a", {{"z", 1}, {"y", 2}}}};
    EXPECT_EQ(to_json_text(j), R"({"a":{"y":2,"z":1},"b":1})");
    OrderedJson o;
    o["session_id"] = "s";
    o["port"] = 1;
    EXPECT_EQ(to_json_text(o), R"({"session_id":"s","port":1})");
    EXPECT_EQ(to_json_text(Json("a\xff")), "\"a\xEF\xBF\xBD\"");
    EXPECT_EQ(to_pretty_json_text(Json{{"a", 1}}), "{\n  \"a\": 1\n}");
}

// Only the part after the last dot of the file name is replaced. A leading dot does not start an
// extension, and dots in folder names do not count.
TEST(Paths, ExtensionReplacement) {
    EXPECT_EQ(paths::with_extension("/a/out.mp4", "ffmpeg.log"), "/a/out.ffmpeg.log");
    EXPECT_EQ(paths::with_extension("/a/.hidden", "log"), "/a/.hidden.log");
    EXPECT_EQ(paths::with_extension("/a.b/out", "txt"), "/a.b/out.txt");
    EXPECT_EQ(paths::with_extension("/a/x.tar.gz", "txt"), "/a/x.tar.txt");
}

TEST(Paths, HomeFromEnvironmentElsePasswordDatabase) {
    const char* old = std::getenv("HOME");
    // Copied before setenv, which may invalidate the text that getenv pointed to. Afterwards `old`
    // is used only to tell whether HOME was set.
    std::string saved = old ? old : "";
    setenv("HOME", "/tmp/h", 1);
    EXPECT_EQ(paths::home_dir()->string(), "/tmp/h");
    unsetenv("HOME");
    auto h = paths::home_dir();
    EXPECT_TRUE(h.has_value());
    if (old) setenv("HOME", saved.c_str(), 1);
}

TEST(TimeText, Formats) {
    // One of the two formats uses local time, so the zone is fixed before anything is formatted.
    setenv("TZ", "UTC", 1);
    tzset();
    auto t = std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123LL));
    EXPECT_EQ(time_text::local_millis(t), "2023-11-14 22:13:20.123");
    EXPECT_EQ(time_text::utc_rfc3339(t), "2023-11-14T22:13:20.123000000+00:00");
}
