/*
 * Checks the helpers that turn a request for a local file into an answer: reading a byte range,
 * decoding the path, choosing a content type and opening the file, along with the filter for links
 * handed to the shell. The first three tests work on strings alone. The last one runs the opening
 * step on a real ten-byte file, a FIFO, a device and a directory, and checks that the answer
 * carries either a body or an open descriptor for the caller to read and close.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/percent.hpp"

#include "platform/webview/local_files.hpp"
#include "platform/webview/shell.hpp"

using namespace fennick::webview;

TEST(LocalFiles, ByteRanges) {
    // Range ends are inclusive, so 0-9 is 10 bytes. An end past the file is cut back: 90-500 of
    // 100 becomes 90-99. A suffix counts from the end, so -5 starts at 100 - 5 = 95, and -500
    // covers the whole file yet stays Partial. A start at or past the size, or a suffix of zero,
    // is Unsatisfiable. Reversed, multiple, non-numeric or foreign-unit ranges are ignored and
    // give Whole.
    struct Case {
        std::optional<std::string_view> header;
        std::uint64_t size;
        RangeAnswer::Kind kind;
        std::uint64_t start, length;
        // Empty for Whole; for Unsatisfiable it holds the size alone, with a star in place of the
        // range.
        const char* content_range;
    } cases[] = {
        {std::nullopt, 100, RangeAnswer::Whole, 0, 100, ""},
        {"bytes=0-9", 100, RangeAnswer::Partial, 0, 10, "bytes 0-9/100"},
        {"bytes=10-", 100, RangeAnswer::Partial, 10, 90, "bytes 10-99/100"},
        {"bytes=90-500", 100, RangeAnswer::Partial, 90, 10, "bytes 90-99/100"},
        {"bytes=-5", 100, RangeAnswer::Partial, 95, 5, "bytes 95-99/100"},
        {"bytes=-500", 100, RangeAnswer::Partial, 0, 100, "bytes 0-99/100"},
        {"Bytes=1-1", 100, RangeAnswer::Partial, 1, 1, "bytes 1-1/100"},
        {"bytes=100-", 100, RangeAnswer::Unsatisfiable, 0, 0, "bytes */100"},
        {"bytes=0-", 0, RangeAnswer::Unsatisfiable, 0, 0, "bytes */0"},
        {"bytes=-0", 100, RangeAnswer::Unsatisfiable, 0, 0, "bytes */100"},
        {"bytes=5-2", 100, RangeAnswer::Whole, 0, 100, ""},
        {"bytes=0-1,5-6", 100, RangeAnswer::Whole, 0, 100, ""},
        {"items=0-1", 100, RangeAnswer::Whole, 0, 100, ""},
        {"bytes=x-", 100, RangeAnswer::Whole, 0, 100, ""},
    };
    for (const auto& c : cases) {
        auto a = answer_range(c.header, c.size);
        std::string label(c.header.value_or("(none)"));
        EXPECT_EQ(a.kind, c.kind) << label;
        EXPECT_EQ(a.start, c.start) << label;
        EXPECT_EQ(a.length, c.length) << label;
        EXPECT_EQ(a.content_range, c.content_range) << label;
    }
}

TEST(LocalFiles, AssetPaths) {
    // The slash that begins the request target is not part of the path; the encoded %2F supplies
    // the root.
    EXPECT_EQ(asset_path("/%2Ftmp%2Fa%20b.mp4"), "/tmp/a b.mp4");
    // The query is cut off, and the three escapes decode to the UTF-8 bytes of one character.
    EXPECT_EQ(asset_path("/%2Fhome%2Fu%2Ft%E1%BB%87p.mp3?x=1"), "/home/u/t\xE1\xBB\x87p.mp3");
    EXPECT_EQ(asset_path("/tmp/a.mp4"), "/tmp/a.mp4");
    EXPECT_EQ(asset_path("/"), std::nullopt);
    // A decoded NUL would end the path early in C file calls, so there is no path at all.
    EXPECT_EQ(asset_path("/%2Ftmp%00x"), std::nullopt);
    EXPECT_EQ(content_type_for("/a/B.MP4"), "video/mp4");
    // The dot belongs to the folder name and does not count as an extension.
    EXPECT_EQ(content_type_for("/a.b/noext"), "application/octet-stream");
}

TEST(LocalFiles, ShellOpenPattern) {
    for (const char* ok : {"https://example.com/x", "http://a.b", "mailto:me@x.org", "tel:0123"})
        EXPECT_TRUE(shell_open_allowed(ok)) << ok;
    // The match is tied to the start of the text, so a leading space or option is refused. A bare
    // scheme or an empty host is not enough, and tel takes no plus sign.
    for (const char* no : {"file:///etc/passwd", "https://", "https:///x", "javascript:alert(1)", "mailto:",
                           "/usr/bin/xterm", "-e https://x.y", " https://x.y", "tel:+1"})
        EXPECT_FALSE(shell_open_allowed(no)) << no;
}

TEST(LocalFiles, OpensOnlyRegularFilesWithoutBlocking) {
    auto dir = std::filesystem::temp_directory_path() / ("fennick-assets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string file = (dir / "a.txt").string(), fifo = (dir / "p.mp4").string();
    std::ofstream(file) << "0123456789";
    // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would hang the
    // test here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::optional<std::string_view> range;
        int status;
        std::string body, content_range;
        // True when the content comes through the descriptor and body stays empty, as for the
        // whole file and the open-ended range; the short range 3-5 arrives in body instead.
        bool streams;
    } cases[] = {
        {file, std::nullopt, 200, "", "", true},
        {file, "bytes=3-5", 206, "345", "bytes 3-5/10", false},
        {file, "bytes=4-", 206, "", "bytes 4-9/10", true},
        {file, "bytes=10-", 416, "", "bytes */10", false},
        {fifo, std::nullopt, 404, fifo + ": not a regular file", "", false},
        {"/dev/zero", std::nullopt, 404, "/dev/zero: not a regular file", "", false},
        {dir.string(), std::nullopt, 404, dir.string() + ": Is a directory (os error 21)", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + std::string(c.range.value_or("")));
        auto a = open_asset(fennick::percent::encode(c.path), c.range);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.body, c.body);
        EXPECT_EQ(a.content_range, c.content_range);
        EXPECT_EQ(a.fd >= 0, c.streams);
        if (a.fd >= 0) {
            std::string rest(16, '\0');
            // The buffer is larger than the ten-byte file, so one read takes all that is left, and
            // resizing trims it to the count read.
            rest.resize(static_cast<std::size_t>(::read(a.fd, rest.data(), rest.size())));
            // The descriptor must already stand at the range start: for "bytes=4-" it yields
            // "456789", 6 bytes. The fixed 4 fits the one streamed range in the table, so another
            // such row needs its own offset.
            EXPECT_EQ(rest, std::string("0123456789").substr(c.range ? 4 : 0));
            EXPECT_EQ(a.length, rest.size());
            ::close(a.fd);
        }
    }
    std::filesystem::remove_all(dir);
}
