/*
 * Checks text clean-up and percent-encoding, mostly on input that is not plain ASCII or is
 * malformed.
 */
#include <gtest/gtest.h>

#include "core/percent.hpp"
#include "core/text.hpp"

using namespace fennick;

TEST(Text, TrimRemovesUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(text::trim("  abc \t\n"), "abc");
    // These blanks take two or three bytes each in UTF-8, so trimming has to go by character and
    // not by byte.
    EXPECT_EQ(text::trim("\u3000\u00a0id\u2003"), "id");
    EXPECT_EQ(text::trim("\u200bid"), "\u200bid");  // zero-width space is not white space
    EXPECT_EQ(text::trim("   "), "");
    EXPECT_EQ(text::trim("Việt Nam "), "Việt Nam");
}

TEST(Text, LossyUtf8ReplacesEachBadSequence) {
    EXPECT_EQ(text::utf8_lossy("ok"), "ok");
    // The literal is split because "\xffb" would be read as one longer hex escape.
    EXPECT_EQ(text::utf8_lossy("a\xff" "b"), "a\uFFFD" "b");
    EXPECT_EQ(text::utf8_lossy("\xe1\xba"), "\uFFFD");  // truncated sequence: one replacement
    // After 0xED the next byte may be at most 0x9F, so 0xA0 does not continue the sequence and the
    // three bytes are replaced one by one.
    EXPECT_EQ(text::utf8_lossy("\xed\xa0\x80"), "\uFFFD\uFFFD\uFFFD");  // surrogate
    EXPECT_FALSE(text::is_valid_utf8("\xc0\xaf"));
}

TEST(Text, OsErrorReadsLikeTheSystemsOwn) {
    EXPECT_EQ(text::os_error(2), "No such file or directory (os error 2)");
}

TEST(Percent, EncodeDecodeAndForm) {
    EXPECT_EQ(percent::encode("a b/ç"), "a%20b%2F%C3%A7");
    EXPECT_EQ(percent::encode_path("/tmp/a b"), "/tmp/a%20b");
    // Hex digits count in either case. "%zz" and a lone "%" at the end are no valid escapes and
    // stay as they are.
    EXPECT_EQ(percent::decode("%2Ftmp%2fa%20b%zz%"), "/tmp/a b%zz%");
    // A blank becomes a plus here, not "%20". The & and = inside names and values are escaped so
    // that they cannot be taken for separators.
    EXPECT_EQ(percent::form_encode({{"a", "x y"}, {"b&", "="}}), "a=x+y&b%26=%3D");
}
