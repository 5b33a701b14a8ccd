// The store's operations on real folders under a temporary HOME.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "loopback_server.hpp"
#include "project_manager/store.hpp"

using namespace fennick;
using namespace fennick::project_manager;

namespace {

// Gives each test its own HOME and XDG_DATA_HOME inside a fresh folder, so the store resolves its
// paths there. Both variables belong to the whole process and are not restored afterwards; the
// next SetUp overwrites them, and a test may change them freely in between.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/fennick-store-XXXXXX";
        // mkdtemp replaces the X's in place, which is why the template is a writable array and not
        // a string literal.
        root_ = ::mkdtemp(tmpl);
        ::setenv("HOME", root_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root_); }
    // Spelled out by hand instead of asking the store, so a change in the store's layout shows up
    // as a mismatch.
    fs::path projects() const { return root_ / "data" / "com.orlune.fennick" / "projects"; }
    fs::path root_;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// HTTP/1.0 on 127.0.0.1: "/trickle" sends its headers, then one body byte
// every 50 ms; "/stall" never answers.
void serve_slowly(int c, const std::string& head, const std::atomic<bool>& stopping) {
    using fennick::testing::LoopbackServer;
    // A match at position 0 makes this a prefix test; any other request falls into the silent
    // branch.
    if (head.find("GET /trickle") == 0) {
        // The headers promise 1000 bytes at 50 ms each, about 50 seconds in all, so a client that
        // ends within a second was stopped by its deadline and not by the end of the body.
        LoopbackServer::send_all(c, "HTTP/1.0 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: 1000\r\n\r\n");
        for (int i = 0; i < 1000 && !stopping; ++i) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
            // SIGPIPE would end the test process once the client gives up.
            if (::send(c, "x", 1, MSG_NOSIGNAL) < 0) break;
            usleep(50000);
        }
    } else {
        // Waits at most 100 × 20 ms = 2 seconds and looks at the flag on each turn, so stopping
        // the server is not held up. Returning lets LoopbackServer close the socket.
        for (int i = 0; i < 100 && !stopping; ++i) usleep(20000);
    }
}

// Only fixes the handler; the port, the threads and the shutdown come from the base.
struct SlowServer : fennick::testing::LoopbackServer {
    SlowServer() : LoopbackServer(serve_slowly) {}
};

}  // namespace

TEST_F(StoreTest, DataFolderFollowsXdgThenHome) {
    EXPECT_EQ(resolve_app_data_dir(), root_ / "data" / "com.orlune.fennick");
    ::setenv("XDG_DATA_HOME", "relative/data", 1);  // only an absolute value counts
    // With the relative value ignored, the path falls back to .local/share under HOME.
    EXPECT_EQ(resolve_app_data_dir(), root_ / ".local" / "share" / "com.orlune.fennick");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "", 1);  // empty: the password database decides
    // The result now depends on the account that runs the test, so only its form can be checked:
    // absolute, and ending in the application's folder name.
    auto r = resolve_app_data_dir();
    EXPECT_TRUE(r.is_absolute()) << r;
    EXPECT_EQ(r.filename(), "com.orlune.fennick");
    EXPECT_FALSE(fs::exists(root_ / "data"));  // resolving creates nothing
}

TEST_F(StoreTest, ProjectIdRule) {
    // The last entry passes its length of 3, because a plain literal would stop at the NUL and
    // test just "a". The blank and " .. " entries show that an id is judged after trimming.
    for (std::string bad : {std::string(""), std::string("   "), std::string("."), std::string(" .. "),
                            std::string("../x"), std::string("a/b"), std::string("a\\b"), std::string("/abs"),
                            std::string("a\0b", 3)}) {
        auto r = project_dir(bad);
        EXPECT_FALSE(r) << "accepted " << bad;
        if (!r) {
            // rfind with position 0 can match only at the start, so this reads as "starts with".
            // The rest of the message, which carries the id, is left open.
            EXPECT_EQ(r.error().rfind("Invalid project id: \"", 0), 0u) << r.error();
        }
        // The rule has to hold at the entry points that write or delete, not just in the path
        // helper, so each is called with the same bad id.
        EXPECT_FALSE(write_project_json(bad, "{}"));
        EXPECT_FALSE(save_media_bytes(bad, "a.bin", {}));
        EXPECT_FALSE(delete_project_dir(bad));
    }
    // Surrounding blanks are dropped before the id becomes a folder name. "..." passes because
    // only the exact names "." and ".." are refused, not names made of dots.
    EXPECT_EQ(*project_dir(" abc\t"), projects() / "abc");
    EXPECT_EQ(*project_dir("..."), projects() / "...");
    EXPECT_EQ(*project_media_dir("mcp_0123456789ab"), projects() / "mcp_0123456789ab" / "media");
    EXPECT_FALSE(fs::exists(root_ / "data"));  // nothing was touched
}

TEST_F(StoreTest, MediaFileNameRule) {
    // Each forbidden character becomes one underscore, so "a/b:c?.mp4" gains three and the
    // six-character entry becomes six. Outer blanks go, while inner blanks and non-ASCII letters
    // stay. ".." and the empty name come back unchanged, so a caller can't count on getting a
    // usable file name.
    const std::pair<std::string, std::string> cases[] = {
        {"a/b:c?.mp4", "a_b_c_.mp4"},
        {"  clip one.mov ", "clip one.mov"},
        {"giọng nói.wav", "giọng nói.wav"},
        {"\\*\"<>|", "______"},
        {"..", ".."},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(sanitize_media_file_name(in), out) << in;
}

TEST_F(StoreTest, SummaryFieldsAndDefaults) {
    // A root that is valid JSON but no object still gives a summary: every field takes its default
    // and the id comes from the folder name.
    auto s = summarize_project_json("[]", "folder");
    ASSERT_TRUE(s);
    EXPECT_EQ(to_json_text(to_json(*s)),
              R"({"project_id":"folder","title":"Untitled Project","visual_style":null,"aspect_ratio":null,)"
              R"("updated_at":"","scenes_count":0,"thumbnail_url":null})");

    auto full = summarize_project_json(
        R"({"project_id":"p","title":"","visual_style":"neon","aspect_ratio":"9:16","updated_at":"2025",)"
        R"("scenes":[{"scenes":[1,2]},[3],4],"cover_url":"c","nested":{"title":"no"}})",
        "folder");
    ASSERT_TRUE(full);
    // Only direct elements of the top-level "scenes" count: the object, the array and the 4 make
    // three, whatever they hold. The empty title is kept because it is a string, and the nested
    // "title" is ignored.
    EXPECT_EQ(to_json_text(to_json(*full)),
              R"({"project_id":"p","title":"","visual_style":"neon","aspect_ratio":"9:16","updated_at":"2025",)"
              R"("scenes_count":3,"thumbnail_url":"c"})");

    // Wrong kinds fall back; a present "thumbnail_url" hides "cover_url".
    auto odd = summarize_project_json(
        R"({"title":5,"visual_style":null,"scenes":{"a":1},"thumbnail_url":null,"cover_url":"c","updated_at":["x"]})",
        "f");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->title, "Untitled Project");
    EXPECT_EQ(odd->visual_style, std::nullopt);
    EXPECT_EQ(odd->scenes_count, 0u);
    EXPECT_EQ(odd->thumbnail_url, std::nullopt);
    EXPECT_EQ(odd->updated_at, "");

    // Broken text gives no summary at all, unlike a wrong kind, which only costs that field. A
    // second value after the first, as in "{} {}", counts as broken.
    EXPECT_FALSE(summarize_project_json("{\"title\":", "f"));
    EXPECT_FALSE(summarize_project_json("{} {}", "f"));
    EXPECT_FALSE(summarize_project_json("not json", "f"));
}

// The listing's scanner accepts exactly what the JSON reader accepts and
// finds the same top-level members, on hand-made edge cases and on many
// generated documents, broken ones included.
TEST(Summary, AgreesWithTheJsonReader) {
    // Builds the expected summary the slow way, from a complete parse. The final false makes a
    // syntax error come back as a discarded value instead of an exception.
    auto reference = [](const std::string& text) -> std::optional<ProjectSummary> {
        auto v = Json::parse(text, nullptr, false);
        if (v.is_discarded()) return std::nullopt;
        auto str = [&](const char* k) -> std::optional<std::string> {
            // The order of the tests matters: v[k] throws on an array and would insert a null for
            // a missing key, so the kind of the root and the presence of the key are settled
            // first.
            if (!v.is_object() || !v.contains(k) || !v[k].is_string()) return std::nullopt;
            return v[k].get<std::string>();
        };
        ProjectSummary s;
        s.project_id = str("project_id").value_or("f");
        s.title = str("title").value_or("Untitled Project");
        s.visual_style = str("visual_style");
        s.aspect_ratio = str("aspect_ratio");
        s.updated_at = str("updated_at").value_or("");
        s.scenes_count = v.is_object() && v.contains("scenes") && v["scenes"].is_array() ? v["scenes"].size() : 0;
        // The presence of "thumbnail_url" picks the key, not its kind. With a null there the
        // result is empty, even if "cover_url" holds a string.
        s.thumbnail_url = v.is_object() && v.contains("thumbnail_url") ? str("thumbnail_url") : str("cover_url");
        return s;
    };
    // Compares acceptance first and then the serialised summaries, which covers all fields at
    // once. A failed ASSERT leaves only this lambda, so the calling loop goes on to the next
    // document.
    auto same = [&](const std::string& text) {
        auto got = summarize_project_json(text, "f");
        auto want = reference(text);
        ASSERT_EQ(got.has_value(), want.has_value()) << text;
        if (got) {
            ASSERT_EQ(to_json_text(to_json(*got)), to_json_text(to_json(*want))) << text;
        }
    };
    const std::string edge[] = {
        "", " ", "{}", "[]", "\xEF\xBB\xBF{}", "{}\n", "{} x", "{,}", "{\"a\":1,}", "[1,]", "[1 2]", "{\"a\" 1}",
        "{\"title\":\"a\",\"title\":\"b\"}", "{\"scenes\":[1,2],\"scenes\":[]}", "{\"scenes\":[[],{},[1]]}",
        "{\"t\\u0069tle\":\"esc\"}", "{\"title\":\"a\\nb\\u00e9\\ud83d\\ude00\"}", "{\"title\":\"\\ud83d\"}",
        "{\"title\":\"\\ude00\"}", "{\"title\":\"\\x\"}", "{\"title\":\"tab\there\"}",
        "{\"title\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"}", "{\"title\":\"\xC0\xAF\"}", "{\"title\":\"\xED\xA0\x80\"}",
        "{\"title\":\"\xF4\x90\x80\x80\"}", "{\"title\":\"\xE2\x82\"}", "{\"a\":\"\x7F\"}", "\"top\"", "5", "-0", "01",
        "1.", ".5", "1e", "1e+", "-", "1E-400", "1e400", "-1e309", std::string("[") + std::string(400, '9') + "]",
        "[tru]", "[true]", "[nul]", "{\"a\":[{\"b\":[{}]}]}", std::string(5000, '[') + std::string(5000, ']'),
        "[}", "{]", "{\"a\":1]", "[\"a\":1]", std::string("{\"title\":\"a\0b\"}", 15),
    };
    for (const auto& text : edge) same(text);

    // A fixed seed makes the run repeatable: mt19937 yields the same sequence everywhere, so a
    // failing document turns up again.
    std::mt19937 rng(44);
    const std::string pieces[] = {"{", "}", "[", "]", ",", ":", " ", "\"title\"", "\"scenes\"", "\"cover_url\"",
                                  "\"thumbnail_url\"", "\"project_id\"", "\"x\"", "\"\\u00e9\"", "1", "-2.5e3",
                                  "true", "null", "\"\xC3\xA9\"", "\xFF", "\\"};
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // Between 1 and 24 pieces.
        const int n = 1 + static_cast<int>(rng() % 24);
        for (int k = 0; k < n; ++k) text += pieces[rng() % std::size(pieces)];
        same(text);
    }
    // Well-formed documents, so that acceptance is exercised too.
    for (int i = 0; i < 2000; ++i) {
        Json doc = Json::object();
        if (rng() % 2) doc["title"] = "t" + std::to_string(rng() % 100);
        // The inner object repeats a key that matters at the top level, and the nested array must
        // add one to the count, not two: three scenes in all.
        if (rng() % 2) doc["scenes"] = Json::array({1, Json::object({{"title", "inner"}}), Json::array({2, 3})});
        if (rng() % 3 == 0) doc["thumbnail_url"] = nullptr;
        if (rng() % 2) doc["cover_url"] = "c\u00e9\n";
        doc["pad"] = std::string(rng() % 50, 'p');
        // Compact and indented output alternate at random, so whitespace between tokens is covered
        // as well.
        same(rng() % 2 ? doc.dump() : doc.dump(2));
    }
}

TEST_F(StoreTest, ConcurrentSavesAndReadersSeeWholeDocuments) {
    // Documents of different sizes, so a torn write would show.
    std::vector<std::string> docs;
    // The padding runs from 20,000 to 160,000 bytes, each document with its own letter from 'a' to
    // 'h', so a mixture of two saves or a cut one equals none of the valid texts.
    for (int i = 0; i < 8; ++i)
        docs.push_back("{\"updated_at\":\"" + std::to_string(i) + "\",\"pad\":\"" + std::string(20000 * (i + 1), 'a' + i) +
                       "\"}");
    std::set<std::string> valid(docs.begin(), docs.end());
    // Saved before any thread starts; otherwise a reader could come first, find no project and
    // count that as bad.
    ASSERT_TRUE(write_project_json("p", docs[0]));

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, reads{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; ++w)
        threads.emplace_back([&, w] {
            // Writer w begins at document (w * 3) % 8, that is 0, 3, 6 and 1, so the four writers
            // save different texts at the same time. w is captured by value because the loop
            // changes it while the threads run.
            for (int k = 0; k < 40; ++k)
                if (!write_project_json("p", docs[(w * 3 + k) % docs.size()])) ++bad;
        });
    for (int r = 0; r < 4; ++r)
        threads.emplace_back([&] {
            // Readers check both ways in: the document must be one of the saved texts in full, and
            // the listing must show exactly one project even while it is being replaced.
            while (!stop) {
                auto doc = read_project_json("p");
                if (!doc || !valid.count(*doc)) ++bad;
                auto list = scan_local_projects();
                if (list.size() != 1) ++bad;
                ++reads;
            }
        });
    // The writers sit at indexes 0 to 3 and are joined first. Raising stop before that would let
    // the readers quit while saves are still under way.
    for (int w = 0; w < 4; ++w) threads[w].join();
    stop = true;
    for (std::size_t i = 4; i < threads.size(); ++i) threads[i].join();
    EXPECT_EQ(bad, 0);
    // Without this, the test would also pass if no reader had completed a round.
    EXPECT_GT(reads, 0);
    for (const auto& e : fs::directory_iterator(projects() / "p"))
        EXPECT_EQ(e.path().filename(), "project.json");  // no draft left behind
}

TEST_F(StoreTest, FailedSavesNameTheirStep) {
    // project.json is a non-empty folder: publishing fails, the draft stays.
    fs::create_directories(projects() / "p" / "project.json" / "x");
    auto r = write_project_json("p", "{\"v\":2}");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind("Failed to publish project.json: ", 0), 0u) << r.error();
    int drafts = 0;
    for (const auto& e : fs::directory_iterator(projects() / "p")) {
        std::string n = e.path().filename();
        if (n != "project.json") {
            EXPECT_EQ(n.rfind(".project-", 0), 0u) << n;
            // The draft holds the complete new text, so a save that fails at the last step still
            // leaves the user's data on disk.
            EXPECT_EQ(slurp(e.path()), "{\"v\":2}");
            ++drafts;
        }
    }
    EXPECT_EQ(drafts, 1);
    // Reading reports failure too, since project.json is a folder here.
    EXPECT_FALSE(read_project_json("p"));

    // A project folder that is a file: ENOTDIR, nothing written.
    fs::create_directories(projects());
    std::ofstream(projects() / "file") << "x";
    auto f = write_project_json("file", "{}");
    ASSERT_FALSE(f);
    // 20 is ENOTDIR on Linux, and the whole message is compared, system text included.
    EXPECT_EQ(f.error(), "Failed to create project dir: Not a directory (os error 20)");
    EXPECT_EQ(slurp(projects() / "file"), "x");
}

TEST_F(StoreTest, ChunkHeaderRules) {
    // An offset is an optional single plus followed by decimal digits; leading zeros are fine. The
    // largest 64-bit value passes, and one more gives nullopt instead of wrapping round to 0.
    const std::pair<const char*, std::optional<std::uint64_t>> offsets[] = {
        {"0", 0}, {"+8", 8}, {"18446744073709551615", UINT64_MAX}, {"007", 7},
        {"18446744073709551616", std::nullopt}, {"-1", std::nullopt}, {"1.5", std::nullopt}, {"", std::nullopt},
        {" 1", std::nullopt}, {"0x10", std::nullopt}, {"+", std::nullopt}, {"++1", std::nullopt},
    };
    for (const auto& [text, want] : offsets) EXPECT_EQ(parse_chunk_offset(text), want) << text;

    // The name is percent-decoded first and cleaned afterwards, so "%2F" turns into a slash and
    // then into an underscore. When decoding yields no valid UTF-8 ("%FF") or an escape is not
    // hexadecimal ("%zz"), the header text stays as it came. A plus remains a plus.
    const std::pair<const char*, const char*> names[] = {
        {"voice%20one.mp3", "voice one.mp3"}, {"a%2Fb.mp4", "a_b.mp4"}, {"%FF.bin", "%FF.bin"},
        {"a+b%zz.mp4", "a+b%zz.mp4"}, {"gi%E1%BB%8Dng.wav", "giọng.wav"},
    };
    for (const auto& [header, want] : names) EXPECT_EQ(chunk_file_name(header), want) << header;
}

TEST_F(StoreTest, MimeTypesByExtension) {
    // Only the last path component is looked at, and the case of the extension doesn't matter. A
    // name that merely starts with a dot, such as ".png", has no extension, whereas ".b.png" has
    // one.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b.png", "image/png"}, {"/a/B.JPG", "image/jpeg"}, {"x.jpeg", "image/jpeg"}, {"x.webp", "image/webp"},
        {"x.gif", "image/gif"}, {"x.svg", "image/svg+xml"}, {"x.Mp4", "video/mp4"}, {"x.mov", "video/quicktime"},
        {"x.mp3", "audio/mpeg"}, {"x.wav", "audio/wav"}, {"x.heic", "application/octet-stream"},
        {"/a.png/noext", "application/octet-stream"}, {"/a/.png", "application/octet-stream"},
        {"/a/.b.png", "image/png"}, {"x.\xff", "application/octet-stream"}, {"x.", "application/octet-stream"},
    };
    for (const auto& [path, mime] : cases) EXPECT_EQ(mime_type_for_path(path), mime) << path;
}

TEST_F(StoreTest, DeadlinesEndSlowTransfersWithoutPartialFiles) {
    SlowServer s;
    auto t0 = std::chrono::steady_clock::now();
    // The headers arrive at once, so the deadline strikes during the body and the message names
    // that step. A byte comes every 50 ms, so a limit on idle time alone would not end this
    // transfer; the limit has to span the whole exchange.
    auto body = download_remote_media("p", s.url("/trickle"), "clip.mp4", std::chrono::milliseconds(400));
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().rfind("Bytes read error: ", 0), 0u) << body.error();
    // Nothing is ever answered here, so the failure belongs to the request itself and has a
    // different prefix.
    auto head = download_remote_media("p", s.url("/stall"), "clip.mp4", std::chrono::milliseconds(300));
    ASSERT_FALSE(head);
    EXPECT_EQ(head.error().rfind("Download error: ", 0), 0u) << head.error();
    // Both downloads together should take about 0.7 seconds; the generous bound leaves room for a
    // busy machine and still lies far below the 50 seconds of a full trickle.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_FALSE(fs::exists(projects() / "p"));  // a failed download writes nothing

    // The data-URL reader goes through the same two phases but words its errors differently.
    auto fb = fetch_url_as_data_url(s.url("/trickle"), std::chrono::milliseconds(300));
    ASSERT_FALSE(fb);
    EXPECT_EQ(fb.error().rfind("Bytes error: ", 0), 0u) << fb.error();
    auto fh = fetch_url_as_data_url(s.url("/stall"), std::chrono::milliseconds(300));
    ASSERT_FALSE(fh);
    EXPECT_EQ(fh.error().rfind("Fetch error: ", 0), 0u) << fh.error();
}

// The commands call the readers without a deadline of their own: these are
// the whole-exchange limits they run with (the tests above inject short ones).
TEST(StoreDeadlines, CommandDefaults) {
    EXPECT_EQ(fennick::project_manager::kDownloadDeadline, std::chrono::seconds(120));
    EXPECT_EQ(fennick::project_manager::kFetchDeadline, std::chrono::seconds(15));
}
