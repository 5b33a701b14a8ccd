/*
 * Checks the standard and the URL-safe base64 forms. Encoding must survive a round trip, and
 * strict decoding must name the first fault by symbol code and offset.
 */
#include <gtest/gtest.h>

#include "core/base64.hpp"

using namespace fennick;

static std::string as_text(const std::vector<std::uint8_t>& v) { return {v.begin(), v.end()}; }

TEST(Base64, RoundTripsEveryTailLength) {
    // Lengths 0 to 6 meet each remainder of three twice: one byte left over gives two padding
    // signs, two give one, none gives none.
    for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        auto enc = base64::encode(s);
        auto dec = base64::decode(enc);
        ASSERT_TRUE(dec) << s << ": " << dec.error();
        EXPECT_EQ(as_text(*dec), s);
    }
    EXPECT_EQ(base64::encode(std::string("foobar")), "Zm9vYmFy");
    EXPECT_EQ(base64::encode(std::string("fo")), "Zm8=");
}

// "AAF=" shows the last-symbol rule. Two bytes fill 16 of the 18 bits in three symbols, so the two
// lowest bits must be zero; F stands for 5, binary 000101, and leaves a 1 there.
TEST(Base64, StrictDecodingRefusesNonCanonicalInput) {
    struct Case {
        const char* in;
        const char* error;
    } cases[] = {
        {"AAE", "Invalid input length: 3"},
        {"AA\nE=", "Invalid symbol 10, offset 2."},
        {"AAE=\n", "Invalid symbol 10, offset 4."},
        {"A===", "Invalid padding"},
        {"AAF=", "Invalid last symbol 70, offset 2."},
        {"Zm9v!mFy", "Invalid symbol 33, offset 4."},
        {"Zg==Zg==", "Invalid padding"},
    };
    for (const auto& c : cases) {
        auto r = base64::decode(c.in);
        ASSERT_FALSE(r) << c.in;
        EXPECT_EQ(r.error(), c.error) << c.in;
    }
}

TEST(Base64, UrlSafeWithoutPadding) {
    // These bytes yield the values 62, 63, 63 and 62, the two symbols in which the URL-safe
    // alphabet differs from the standard one.
    std::vector<std::uint8_t> bytes = {0xfb, 0xff, 0xfe, 0x01};
    auto enc = base64::encode_url_nopad(bytes);
    EXPECT_EQ(enc, "-__-AQ");
    auto dec = base64::decode_url_nopad(enc);
    ASSERT_TRUE(dec);
    EXPECT_EQ(*dec, bytes);
}

TEST(Base64, DataUrlPrefixIsStripped) {
    EXPECT_EQ(base64::strip_data_url_prefix("data:video/mp4;base64,AAAA"), "AAAA");
    EXPECT_EQ(base64::strip_data_url_prefix("AAAA"), "AAAA");
}
