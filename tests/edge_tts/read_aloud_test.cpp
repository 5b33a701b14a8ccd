/*
 * Tests reading text aloud, first in pieces (voice choice, SSML, frames) and then as a whole. A
 * result is one string: "mp3:" plus base64 when the service spoke, "m4a:" plus base64 when the
 * macOS voice did. ReadAloudService steers the code to a fake TLS server through environment
 * variables, and FakeTools goes on from there, putting shell scripts ahead of the real tools on
 * PATH. Both settings are process-wide and are undone in TearDown, so these tests cannot share a
 * process in parallel. The fixture also compares the speech files in /tmp before and after each
 * test.
 */
#include "edge_tts/read_aloud.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "core/base64.hpp"
#include "core/process.hpp"
#include "edge_tts/say.hpp"
#include "platform/system/macos_tools.hpp"
#include "ws_test_server.hpp"

namespace fennick {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace edge_tts;
using testing::WsTestServer;

// The frames are expected to carry exactly this text, so the time they state is fixed and not the
// current one.
const std::string kTimestamp = "Tue Apr 22 2025 12:00:00 GMT+0000 (Coordinated Universal Time)";
const std::string kToken = "0123456789ABCDEF0123456789ABCDEF";

// Takes every entry with the prefix, directories too, so that two snapshots can be compared.
std::set<std::string> temp_speech_files() {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator("/tmp"))
        if (e.path().filename().string().rfind("fen_tts_", 0) == 0) out.insert(e.path().string());
    return out;
}

// Decodes an "m4a:" answer into a file and asks ffprobe what it holds.
std::string probe_m4a(const std::string& answer, const std::string& dir) {
    // EXPECT is used because ASSERT needs a function that returns nothing. The message is cut to
    // 40 characters, as an answer may hold a whole sound file.
    EXPECT_EQ(answer.rfind("m4a:", 0), 0u) << answer.substr(0, 40);
    // Skips the four characters of "m4a:".
    auto bytes = base64::decode(std::string_view(answer).substr(4));
    EXPECT_TRUE(bytes.ok());
    if (!bytes.ok()) return "";
    std::string file = dir + "/probe.m4a";
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // ffprobe opens it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                 static_cast<std::streamsize>(bytes->size()));
    auto out = process::run_capture({"ffprobe", {"-v", "error", "-show_entries", "stream=codec_name:format=format_name",
                                                 "-of", "default=nw=1", file}});
    EXPECT_TRUE(out.ok());
    return out.ok() ? out->out : "";
}

// ---- The protocol's pieces --------------------------------------------------

TEST(ReadAloudVoice, ResolvesHintsAndScripts) {
    // The hint may be absent; the text then decides by its script.
    struct Case {
        std::optional<std::string> hint;
        std::string text;
        std::string voice;
    };
    // A full voice name is kept, except that an en- voice gives way to Japanese or Korean text.
    // Other hints are searched for known words, ignoring case, and the order of the rows decides:
    // "Vietnamese" contains "nam" and so gets the male voice. If no word fits, the script of the
    // text chooses, and plain Latin text ends at vi-VN-HoaiMyNeural.
    const Case cases[] = {
        {"vi-VN-NamMinhNeural", "xin chào", "vi-VN-NamMinhNeural"},
        {"vi-VN-NamMinhNeural", "こんにちは", "vi-VN-NamMinhNeural"},  // not an en- voice: kept
        {"en-US-AriaNeural", "こんにちは", "ja-JP-NanamiNeural"},
        {"en-US-AriaNeural", "hello there", "en-US-AriaNeural"},
        {"en-US-AriaNeural", "안녕하세요", "ko-KR-SunHiNeural"},
        {"vi-female", "hello", "vi-VN-HoaiMyNeural"},
        {"Vietnamese", "hello", "vi-VN-NamMinhNeural"},  // contains "nam"; the male row comes first
        {"giọng Bình", "hello", "vi-VN-NamMinhNeural"},
        {"ĐỨC ANH", "hello", "vi-VN-NamMinhNeural"},  // lower-cased beyond ASCII
        {"Tuyên", "hello", "vi-VN-NamMinhNeural"},
        {"Thu Trang", "hello", "vi-VN-HoaiMyNeural"},
        {"zh-female", "hello", "zh-CN-XiaoxiaoNeural"},
        {"HSK teacher", "hello", "zh-CN-XiaoxiaoNeural"},
        {"Japanese Girl", "hello", "ja-JP-NanamiNeural"},
        {"Korean Female", "hello", "ko-KR-SunHiNeural"},
        {"spanish", "hola", "es-ES-ElviraNeural"},
        {"fr", "bonjour", "fr-FR-DeniseNeural"},
        {"German voice", "hallo", "de-DE-KatjaNeural"},
        {"xyz", "你好世界", "zh-CN-XiaoxiaoNeural"},
        {"xyz", "カタカナと漢字", "ja-JP-NanamiNeural"},  // kana wins over ideographs
        {"xyz", "hello", "vi-VN-HoaiMyNeural"},
        {std::nullopt, "plain latin text", "vi-VN-HoaiMyNeural"},
        {std::nullopt, "한국어", "ko-KR-SunHiNeural"},
        {"neural-ish", "hello", "vi-VN-HoaiMyNeural"},  // "Neural" is case-sensitive
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve_voice(c.hint, c.text), c.voice) << c.hint.value_or("<none>") << " / " << c.text;
}

TEST(ReadAloudSsml, RateTextsEscapingAndTheDocument) {
    // The text is the distance from 1.0 in percent, rounded to the nearest whole number: 1.126 is
    // 12.6 above and gives +13%, 0.874 gives -13%. 0.996 is only 0.4 below, which rounds to zero
    // and must read "+0%", not "-0%".
    const std::pair<float, const char*> rates[] = {
        {1.25f, "+25%"}, {0.8f, "-20%"}, {1.0f, "+0%"}, {2.0f, "+100%"}, {0.5f, "-50%"},
        {0.0f, "-100%"}, {0.996f, "+0%"}, {1.126f, "+13%"}, {0.874f, "-13%"},
    };
    for (auto [r, t] : rates) EXPECT_EQ(rate_text(r), t) << r;

    // Input counts as plain text, not as ready markup, so an "&amp;" already in it is escaped
    // again. Letters beyond ASCII pass unchanged.
    const std::pair<const char*, const char*> escapes[] = {
        {R"(a<b & "c")", "a&lt;b &amp; &quot;c&quot;"},
        {"it's > &amp;", "it&apos;s &gt; &amp;amp;"},
        {"Xin chào", "Xin chào"},
    };
    for (auto [in, out] : escapes) EXPECT_EQ(escape_xml(in), out);

    EXPECT_EQ(voice_language("vi-VN-HoaiMyNeural"), "vi-VN");
    // The language is the first two parts of the name, so the third part, liaoning, is dropped.
    // The two names below have fewer than two dashes and fall back to vi-VN.
    EXPECT_EQ(voice_language("zh-CN-liaoning-XiaobeiNeural"), "zh-CN");
    EXPECT_EQ(voice_language("enNeural"), "vi-VN");
    EXPECT_EQ(voice_language("en-Neural"), "vi-VN");

    EXPECT_EQ(ssml("vi-VN-HoaiMyNeural", 1.25f, "a<b"),
              "<speak version='1.0' xmlns='http://www.w3.org/2001/10/synthesis' xml:lang='vi-VN'>"
              "<voice name='vi-VN-HoaiMyNeural'><prosody rate='+25%'>a&lt;b</prosody></voice></speak>");
    // A caller's voice name cannot leave its attribute.
    EXPECT_EQ(ssml("x-y-'/><evil a='Neural", 1.0f, "t"),
              "<speak version='1.0' xmlns='http://www.w3.org/2001/10/synthesis' xml:lang='x-y'>"
              "<voice name='x-y-&apos;/&gt;&lt;evil a=&apos;Neural'><prosody rate='+0%'>t</prosody></voice></speak>");
}

TEST(ReadAloudFrames, AddressFramesAndBinaryMessages) {
    EXPECT_EQ(service_url("h.example", "TOK", "id-1"),
              "wss://h.example/consumer/speech/synthesize/readaloud/edge/v1?TrustedClientToken=TOK&ConnectionId=id-1");
    // Header lines end in CRLF and an empty line parts them from the JSON, so the exact bytes
    // matter.
    EXPECT_EQ(config_frame(),
              "X-Timestamp:" + kTimestamp +
                  "\r\nContent-Type:application/json; charset=utf-8\r\nPath:speech.config\r\n\r\n"
                  "{\"context\":{\"synthesis\":{\"audio\":{\"metadataoptions\":{\"sentenceBoundaryEnabled\":\"false\","
                  "\"wordBoundaryEnabled\":\"true\"},\"outputFormat\":\"audio-24khz-48kbitrate-mono-mp3\"}}}}");
    // The time in this frame has a "Z" added at the end, which the configuration frame does not
    // have.
    EXPECT_EQ(request_frame("abc", "<speak/>"), "X-RequestId:abc\r\nContent-Type:application/ssml+xml\r\nX-Timestamp:" +
                                                    kTimestamp + "Z\r\nPath:ssml\r\n\r\n<speak/>");

    struct Case {
        std::string message;
        std::string audio;
    };
    // These are 12 bytes, which is the 0x0c declared in the first two rows.
    const std::string head = "Path:audio\r\n";
    // A message starts with its header's length in two bytes, high byte first. With 00 0c the
    // audio begins at 2 + 12 = 14. With 01 00 the declared 256 runs past the end, so the first
    // empty line is looked for instead, and without one the message is dropped. The explicit
    // string lengths keep the zero bytes in.
    const Case cases[] = {
        {std::string("\x00\x0c", 2) + head + "MP3DATA", "MP3DATA"},
        {std::string("\x00\x0c", 2) + head, ""},                          // header only
        {std::string("\x00\x00", 2) + "raw", "raw"},                      // empty header
        {std::string("\x01\x00", 2) + "short\r\n\r\nafter", "after"},     // declared 256: falls back to CRLFCRLF
        {std::string("\x01\x00", 2) + "short, no separator", ""},         // adds nothing
        {"x", ""},                                                        // one byte
        {"", ""},
    };
    for (const auto& c : cases) {
        // Starting from "A" shows that audio is added to what is there, and that a useless message
        // leaves it untouched.
        std::string audio = "A";
        append_audio(c.message, audio);
        EXPECT_EQ(audio, "A" + c.audio) << c.message.size();
    }
    // The form of a version 4 UUID: the third group begins with 4, the fourth with 8, 9, a or b.
    const std::regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    EXPECT_TRUE(std::regex_match(random_uuid_text(), uuid));
    EXPECT_NE(random_uuid_text(), random_uuid_text());
}

TEST(MacosVoice, VoiceMapAndSpeakingRate) {
    // Both Vietnamese voices share Linh. French and German have no entry of their own and get
    // Samantha, as does "ZH-cn-x", because case counts here.
    const std::pair<const char*, const char*> voices[] = {
        {"vi-VN-NamMinhNeural", "Linh"}, {"vi-VN-HoaiMyNeural", "Linh"},  {"fr-FR-DeniseNeural", "Samantha"},
        {"de-DE-KatjaNeural", "Samantha"}, {"zh-CN-XiaoxiaoNeural", "Tingting"}, {"zh-CN-YunxiNeural", "Tingting"},
        {"ja-JP-NanamiNeural", "Kyoko"},  {"ko-KR-SunHiNeural", "Yuna"},   {"es-ES-ElviraNeural", "Monica"},
        {"en-US-GuyNeural", "Tom"},       {"en-GB-SoniaNeural", "Kate"},   {"en-AU-NatashaNeural", "Karen"},
        {"en-GB-RyanNeural", "Daniel"},   {"en-US-AriaNeural", "Samantha"}, {"ZH-cn-x", "Samantha"},
    };
    for (auto [v, m] : voices) EXPECT_EQ(macos_voice(v), m) << v;
    // The base is 175 words per minute times the rate, cut and not rounded: 1.5 gives 262.5 and so
    // 262, 0.01 gives 1.75 and so 1. Negative rates end at 0.
    const std::pair<float, const char*> rates[] = {{1.0f, "175"}, {1.5f, "262"}, {0.01f, "1"}, {0.0f, "0"},
                                                   {-2.0f, "0"},  {2.0f, "350"}};
    for (auto [r, w] : rates) EXPECT_EQ(words_per_minute(r), w) << r;
}

// ---- The service, faked on 127.0.0.1 over TLS ------------------------------

struct Seen {
    // The server lambdas fill the lists on another thread, so both they and the tests take this
    // lock.
    std::mutex m;
    // Noted before the request is read, so connections that fail in the TLS handshake count here
    // but not in targets.
    std::vector<std::chrono::steady_clock::time_point> connected;
    std::vector<std::string> targets, origins, agents, configs, requests;
};

class ReadAloudService : public ::testing::Test {
protected:
    static void SetUpTestSuite() { cert_ = new testing::TestCert(testing::make_test_cert("DNS:localhost,IP:127.0.0.1")); }
    static void TearDownTestSuite() {
        fs::remove_all(cert_->dir);
        delete cert_;
    }
    // Everything but the host is set here; point_at adds that once a server has its port. The CA
    // file lets the client accept the self-signed certificate.
    void SetUp() override {
        ::setenv("FENNICK_READ_ALOUD_TOKEN", kToken.c_str(), 1);
        ::setenv("FENNICK_READ_ALOUD_ORIGIN", "chrome-extension://fennicktestorigin", 1);
        ::setenv("FENNICK_READ_ALOUD_USER_AGENT", "FennickTest/2.0", 1);
        ::setenv("FENNICK_READ_ALOUD_CA_FILE", cert_->cert.c_str(), 1);
        // Taken before the test runs, so files that were already lying in /tmp are not blamed on
        // it.
        before_ = temp_speech_files();
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/fennick-readaloud-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
    }
    void TearDown() override {
        for (const char* k : {"FENNICK_READ_ALOUD_HOST", "FENNICK_READ_ALOUD_TOKEN", "FENNICK_READ_ALOUD_ORIGIN",
                              "FENNICK_READ_ALOUD_USER_AGENT", "FENNICK_READ_ALOUD_CA_FILE"})
            ::unsetenv(k);
        // The test's own directory starts with "fennick-" and not "fen_tts_", so it does not count
        // as left behind.
        EXPECT_EQ(temp_speech_files(), before_) << "temporary speech files left behind";
        fs::remove_all(dir_);
    }
    // Uses the name localhost, which the certificate covers. Call it before the synthesis that
    // should reach this server.
    void point_at(const WsTestServer& s) {
        ::setenv("FENNICK_READ_ALOUD_HOST", ("localhost:" + std::to_string(s.port())).c_str(), 1);
    }

    // Accepts after recording the upgrade and reads both frames.
    static bool greet(WsTestServer::Conn& c, Seen& seen, bool accept = true) {
        {
            // The lock is held only while storing and not across the reads, which may block until
            // the client acts.
            std::lock_guard g(seen.m);
            seen.connected.push_back(std::chrono::steady_clock::now());
        }
        // Fails when the client broke off during the handshake, which leaves only the connection
        // time recorded.
        if (!c.read_request()) return false;
        {
            std::lock_guard g(seen.m);
            seen.targets.emplace_back(c.request.target());
            seen.origins.emplace_back(c.request["Origin"]);
            seen.agents.emplace_back(c.request["User-Agent"]);
        }
        if (!accept) {
            c.refuse(boost::beast::http::status::forbidden);
            return false;
        }
        c.accept();
        // The order is part of the protocol: the configuration comes first, then the request with
        // the SSML.
        auto config = c.read();
        auto request = c.read();
        std::lock_guard g(seen.m);
        seen.configs.push_back(config && config->text ? config->data : "<none>");
        seen.requests.push_back(request && request->text ? request->data : "<none>");
        // True says only that two messages arrived; whether they were text shows in the lists.
        return config && request;
    }

    // Builds what append_audio takes apart: two length bytes, the header, then the payload. The
    // header here is 52 bytes, so the prefix is 00 34.
    static std::string audio_frame(const std::string& payload) {
        std::string head = "X-RequestId:x\r\nContent-Type:audio/mpeg\r\nPath:audio\r\n";
        std::string m;
        m.push_back(static_cast<char>(head.size() >> 8));
        m.push_back(static_cast<char>(head.size() & 0xff));
        return m + head + payload;
    }

    static testing::TestCert* cert_;
    std::set<std::string> before_;
    std::string dir_;
};
testing::TestCert* ReadAloudService::cert_ = nullptr;

TEST_F(ReadAloudService, SpeaksThroughTheServiceAndChecksWhatItSent) {
    Seen seen;
    WsTestServer server(*cert_, [&](WsTestServer::Conn& c) {
        if (!greet(c, seen)) return;
        c.send_text("X-RequestId:x\r\nPath:turn.start\r\n\r\n{}");
        c.send_binary(audio_frame("ID3-first-"));
        c.ping();
        c.send_text("X-RequestId:x\r\nPath:audio.metadata\r\n\r\n{}");
        // The declared length is 0x7f00 = 32512, more than the message holds.
        c.send_binary(std::string("\x7f\x00", 2) + "no separator here");  // declared length too long: nothing
        c.send_binary(audio_frame("second"));
        c.send_text("X-RequestId:x\r\nPath:turn.end\r\n\r\n{}");
        // The connection stays open after turn.end, so the client must stop at that message and
        // not wait for a close.
        c.read();  // until the client goes
    });
    point_at(server);
    // The hint resolves to ko-KR-SunHiNeural and 1.25 becomes +25%, both found in the SSML below.
    // The final false asks for the service before the macOS voice.
    auto r = synthesize_read_aloud("a<b & \"c\"", std::string("Korean Female"), 1.25f, false);
    ASSERT_TRUE(r.ok()) << r.error();
    // The two payloads are joined in order; the ping, the metadata and the bad message between
    // them leave no trace.
    EXPECT_EQ(*r, "mp3:" + base64::encode(std::string_view("ID3-first-second")));

    std::lock_guard g(seen.m);
    // One connection means that the first attempt was enough.
    ASSERT_EQ(seen.targets.size(), 1u);
    const std::regex target("^/consumer/speech/synthesize/readaloud/edge/v1\\?TrustedClientToken=" + kToken +
                            "&ConnectionId=[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    EXPECT_TRUE(std::regex_match(seen.targets[0], target)) << seen.targets[0];
    EXPECT_EQ(seen.origins[0], "chrome-extension://fennicktestorigin");
    EXPECT_EQ(seen.agents[0], "FennickTest/2.0");
    EXPECT_EQ(seen.configs[0], config_frame());
    // The request id is 32 hex digits without dashes, unlike the ConnectionId in the address. The
    // group catches the SSML for the comparison below.
    const std::regex request(
        "^X-RequestId:[0-9a-f]{32}\r\nContent-Type:application/ssml\\+xml\r\nX-Timestamp:Tue Apr 22 2025 12:00:00 "
        "GMT\\+0000 \\(Coordinated Universal Time\\)Z\r\nPath:ssml\r\n\r\n(.*)$");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(seen.requests[0], m, request)) << seen.requests[0];
    EXPECT_EQ(m[1].str(),
              "<speak version='1.0' xmlns='http://www.w3.org/2001/10/synthesis' xml:lang='ko-KR'>"
              "<voice name='ko-KR-SunHiNeural'><prosody rate='+25%'>a&lt;b &amp; &quot;c&quot;</prosody></voice>"
              "</speak>");
}

TEST_F(ReadAloudService, AStreamThatEndsEarlyKeepsItsAudio) {
    Seen seen;
    WsTestServer server(*cert_, [&](WsTestServer::Conn& c) {
        if (!greet(c, seen)) return;
        // No turn.end follows this audio, only a close.
        c.send_binary(audio_frame("partial"));
        c.close();
    });
    point_at(server);
    auto r = synthesize_read_aloud("hello", std::nullopt, std::nullopt, false);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "mp3:" + base64::encode(std::string_view("partial")));
    // What has arrived counts as a success, so there is no second attempt.
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(ReadAloudService, AttemptTimeLimits) {
    Seen seen;
    WsTestServer silent(*cert_, [&](WsTestServer::Conn& c) {
        if (greet(c, seen)) c.wait_until_stopped();
    });
    point_at(silent);
    // The second value limits each wait for a message, the third the whole attempt. Here 200 ms of
    // silence is reached long before 60 s.
    ServiceLimits limits{2000ms, 200ms, 60000ms};
    // One attempt is called directly, so no retry or fallback hides its error.
    auto r = fetch_service_audio("hello", "vi-VN-HoaiMyNeural", 1.0f, limits);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "receive timed out after 200 ms");

    WsTestServer chatty(*cert_, [&](WsTestServer::Conn& c) {
        if (!greet(c, seen)) return;
        // A message about every 20 ms keeps the 1000 ms wait from running out, and 200 of them
        // last some 4 s, so only the 300 ms total can end this.
        for (int i = 0; i < 200; ++i) {
            c.send_binary(audio_frame("x"));
            std::this_thread::sleep_for(20ms);
        }
    });
    point_at(chatty);
    limits = {2000ms, 1000ms, 300ms};
    r = fetch_service_audio("hello", "vi-VN-HoaiMyNeural", 1.0f, limits);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "no end of audio within the time limit");
}

// ---- The macOS voice with the Linux stand-ins, and with failing tools ------

TEST_F(ReadAloudService, MacosVoiceFirstMakesARealM4a) {
    // With true the macOS voice goes first; no server is started and no host is set.
    auto r = synthesize_read_aloud("Xin chào, đây là giọng đọc.", std::string("vi-VN-NamMinhNeural"), 1.5f, true);
    ASSERT_TRUE(r.ok()) << r.error();
    std::string probe = probe_m4a(*r, dir_);
    EXPECT_NE(probe.find("codec_name=aac"), std::string::npos) << probe;
    // ffprobe lists several names for this container, so the text is searched and not compared
    // whole.
    EXPECT_NE(probe.find("mp4"), std::string::npos) << probe;
}

TEST_F(ReadAloudService, LinuxSayStandInKnowsTheMacosVoices) {
    for (const char* v : {"Samantha", "Tom", "Kate", "Daniel", "Karen", "Tingting", "Kyoko", "Yuna", "Monica", "Linh"})
        EXPECT_TRUE(platform::system::say_voice_language(v).has_value()) << v;
    const std::string aiff = dir_ + "/out.aiff";
    // An unknown voice fails as an uninstalled one does; a dash text is text.
    auto unknown = platform::system::run_and_wait({"say", {"-v", "Nobody", "-r", "175", "hi", "-o", aiff}});
    // ok() says that the tool could be run; success() says how it ended.
    ASSERT_TRUE(unknown.ok()) << unknown.error();
    EXPECT_FALSE(unknown->success());
    EXPECT_FALSE(fs::exists(aiff));
    // The text "--help" stands where the spoken text goes, and the AIFF file proves that it was
    // spoken and not taken as an option.
    auto dash = platform::system::run_and_wait({"say", {"-r", "175", "--help", "-o", aiff}});
    ASSERT_TRUE(dash.ok()) << dash.error();
    EXPECT_TRUE(dash->success());
    auto probe = process::run_capture({"ffprobe", {"-v", "error", "-show_entries", "format=format_name", "-of",
                                                   "default=nw=1", aiff}});
    ASSERT_TRUE(probe.ok());
    EXPECT_EQ(probe->out, "format_name=aiff\n");
}

// `say` writing a few bytes, logging its arguments; -v fails like an
// uninstalled voice when asked to.
std::string say_script(const std::string& dir, bool voice_fails) {
    // The call is logged before the voice check, so failed runs are listed too. The check looks at
    // the first argument only, so a run without -v passes. The empty loop leaves the last argument
    // in $last, which is the output path.
    return "#!/bin/sh\necho \"say $*\" >> " + dir + "/calls.log\n" +
           (voice_fails ? "[ \"$1\" = -v ] && exit 1\n" : "") +
           "for last; do :; done\n"
           "printf FORM > \"$last\"\n";
}
// The fifth argument is the input and the sixth the output, so the "FORM" written by the fake say
// comes out unchanged.
const std::string kCopyingAfconvert = "#!/bin/sh\ncat \"$5\" > \"$6\"\n";

class FakeTools : public ReadAloudService {
protected:
    void SetUp() override {
        ReadAloudService::SetUp();
        // Copied into a string because the pointer from getenv may not outlast the setenv below.
        old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        // This directory goes in front of the old PATH, so the scripts win while they can still
        // find cat, rm and mkdir.
        fs::create_directory(dir_ + "/bin");
        ::setenv("PATH", (dir_ + "/bin:" + old_path_).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", old_path_.c_str(), 1);
        ReadAloudService::TearDown();
    }
    void tool(const std::string& name, const std::string& body) {
        std::string path = dir_ + "/bin/" + name;
        // The stream closes within this statement, so the script is complete before it is made
        // executable and run. A second call for the same name replaces the script.
        std::ofstream(path) << body;
        ::chmod(path.c_str(), 0755);
    }
    void quick_tools() {
        tool("say", say_script(dir_, false));
        tool("afconvert", kCopyingAfconvert);
    }
    // Gives an empty string if no tool has logged yet.
    std::string log() {
        std::ifstream in(dir_ + "/calls.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string old_path_;
};

// Every way an attempt fails leads to a second attempt 800 ms later, then to
// the macOS voice (quick fake tools here; the real stand-ins are tried by
// the command's test with the service unreachable).
TEST_F(FakeTools, FailedAttemptsFallBackToTheMacosVoice) {
    quick_tools();
    enum Mode { Refuse, NoAudio, Untrusted };
    for (Mode mode : {Refuse, NoAudio, Untrusted}) {
        SCOPED_TRACE(mode);
        // Declared before the server, so it is destroyed after it and outlives the lambda that
        // writes to it.
        Seen seen;
        WsTestServer server(*cert_, [&](WsTestServer::Conn& c) {
            // Refuse answers the upgrade with 403. NoAudio goes through and ends the turn without
            // a single audio message.
            if (!greet(c, seen, mode != Refuse)) return;
            c.send_text("X-RequestId:x\r\nPath:turn.end\r\n\r\n{}");
            c.read();
        });
        point_at(server);
        // Without the CA file the self-signed certificate is unknown, so the handshake fails. The
        // variable is set again at the end of each round.
        if (mode == Untrusted) ::unsetenv("FENNICK_READ_ALOUD_CA_FILE");
        auto r = synthesize_read_aloud("Xin chào", std::string("vi-VN-HoaiMyNeural"), 1.0f, false);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, "m4a:" + base64::encode(std::string_view("FORM")));
        std::lock_guard g(seen.m);
        // Exactly two connections: one retry and no more before the macOS voice takes over.
        ASSERT_EQ(seen.connected.size(), 2u);
        EXPECT_GE(seen.connected[1] - seen.connected[0], 800ms);
        EXPECT_EQ(seen.targets.size(), mode == Untrusted ? 0u : 2u);  // our client ends the handshake
        ::setenv("FENNICK_READ_ALOUD_CA_FILE", cert_->cert.c_str(), 1);
    }
}

TEST_F(FakeTools, SecondSayRunUsesTheDefaultVoice) {
    tool("say", say_script(dir_, true));
    tool("afconvert", kCopyingAfconvert);
    auto r = synthesize_with_say("hello", "ja-JP-NanamiNeural", 1.0f);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "m4a:" + base64::encode(std::string_view("FORM")));
    // The first run names Kyoko and fails; the second leaves out -v. The back reference \1 checks
    // that both runs write to the same file.
    std::regex calls("^say -v Kyoko -r 175 hello -o (/tmp/fen_tts_[0-9]+)\\.aiff\nsay -r 175 hello -o \\1\\.aiff\n$");
    EXPECT_TRUE(std::regex_match(log(), calls)) << log();
}

TEST_F(FakeTools, FailureTable) {
    struct Case {
        const char* name;
        std::string say, afconvert;
        std::string error;  // a prefix for "afconvert error: "
        int left_behind;    // temporary files the failure keeps
    };
    const std::string ok_say = say_script(dir_, false);
    // Each row breaks the chain one step later: say itself, starting afconvert, its exit status,
    // an empty output, and an output that is a directory and cannot be read. The last column pins
    // which failures leave a file in /tmp.
    const Case cases[] = {
        {"say fails", "#!/bin/sh\nexit 3\n", "", "say command failed", 0},
        {"afconvert cannot start", ok_say, "#!/nonexistent/interpreter\n", "afconvert error: No such file", 1},
        {"afconvert fails", ok_say, "#!/bin/sh\nexit 1\n", "afconvert failed", 0},
        {"afconvert writes nothing", ok_say, "#!/bin/sh\nexit 0\n", "macOS say: empty audio", 0},
        {"unreadable result", ok_say, "#!/bin/sh\nrm -f \"$6\"; mkdir \"$6\"\n", "read failed: Is a directory", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tool("say", c.say);
        // An empty body means that no script is wanted, so the one from an earlier row is removed.
        if (!c.afconvert.empty()) tool("afconvert", c.afconvert);
        else fs::remove(dir_ + "/bin/afconvert");
        // A snapshot for each row, so leftovers are charged to the row that made them.
        auto before = temp_speech_files();
        auto r = synthesize_with_say("hello", "vi-VN-HoaiMyNeural", 1.0f);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
        auto after = temp_speech_files();
        std::vector<std::string> fresh;
        for (const auto& f : after)
            if (!before.count(f)) fresh.push_back(f);
        EXPECT_EQ(static_cast<int>(fresh.size()), c.left_behind);
        // Needed for the fixture's own check in TearDown, which would otherwise fail. A leftover
        // may be a directory, hence remove_all.
        for (const auto& f : fresh) fs::remove_all(f);
    }
    // The macOS-first flag answers the fallback's error as it is.
    tool("say", "#!/bin/sh\nexit 1\n");
    auto r = synthesize_read_aloud("hello", std::nullopt, std::nullopt, true);
    ASSERT_FALSE(r.ok());
    // The same text as in the first row, with nothing put in front.
    EXPECT_EQ(r.error(), "say command failed");
}

TEST_F(FakeTools, ATextStartingWithADashStaysText) {
    quick_tools();
    auto r = synthesize_with_say("-v Evil", "vi-VN-HoaiMyNeural", 1.0f);
    ASSERT_TRUE(r.ok()) << r.error();
    std::smatch m;
    // Kept in a variable because the match refers into the string it searched.
    std::string calls = log();
    // Two spaces come before -v: one joins the logged arguments, the other was put in front of the
    // text so that it does not begin with a dash.
    ASSERT_TRUE(std::regex_search(calls, m, std::regex("-r 175  -v Evil -o (/tmp/fen_tts_[0-9]+\\.aiff)"))) << calls;
}

}  // namespace
}  // namespace fennick
