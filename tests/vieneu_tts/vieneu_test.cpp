/*
 * Checks speech synthesis from the text to the finished audio, locally and online. Small generated
 * ONNX graphs take the model's place; the echo kind returns its inputs as samples, so a test can
 * read from the WAV what reached the model. The loaded session sits in a slot shared by the whole
 * process, so the fixture clears it around each test, and a test clears it again before swapping a
 * loaded model. The fallback fixture builds on the model fixture and points the online service at
 * a local TLS web-socket server through environment variables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "core/base64.hpp"
#include "core/json.hpp"
#include "onnx_stand_in.hpp"
#include "vieneu_tts/model.hpp"
#include "vieneu_tts/synthesis.hpp"
#include "vieneu_tts/text.hpp"
#include "ws_test_server.hpp"

namespace fennick {
namespace {

namespace fs = std::filesystem;
using namespace vieneu_tts;

TEST(VieneuText, Normalisation) {
    // Symbols, digits next to letters and known capital abbreviations are spelled out as spoken
    // words, while runs of blanks shrink to one and outer blanks vanish.
    const std::pair<const char*, const char*> cases[] = {
        {"  Giá 50% ₫  ", "Giá 50 phần trăm đồng"},
        {"4K HD", "bốn K H D"},
        {"MP4", "M P bốn"},
        {"AI & USD+VND @ $", "A I và đô la Mỹ cộng Việt Nam đồng a còng đô la"},
        {"ai hd", "ai hd"},  // case-sensitive
        {"a\t\n b", "a b"},
        {"   ", ""},
    };
    for (auto [in, out] : cases) EXPECT_EQ(normalize_vieneu_text(in), out) << in;
}

TEST(VieneuText, TokenIds) {
    using V = std::vector<std::int64_t>;
    // A 0 frames the ids on both sides. An ASCII character maps to its code plus 10: "A" is 65,
    // giving 75, and a space is 32, giving 42.
    EXPECT_EQ(vieneu_token_ids("A"), (V{0, 75, 0}));
    EXPECT_EQ(vieneu_token_ids("đ"), (V{0, 423, 0}));
    // Beyond ASCII the id is the code point modulo 4000, plus 150: U+1EA7 is 7847, which leaves
    // 3847 and gives 3997.
    EXPECT_EQ(vieneu_token_ids("ầ"), (V{0, 3997, 0}));
    EXPECT_EQ(vieneu_token_ids("a b"), (V{0, 107, 42, 108, 0}));
    EXPECT_EQ(vieneu_token_ids("😀"), (V{0, 0x1F600 % 4000 + 150, 0}));
    EXPECT_EQ(vieneu_token_ids(""), (V{0, 0}));
    // A byte that is not valid UTF-8 counts as U+FFFD, so it yields one ordinary id (1683) and no
    // error.
    EXPECT_EQ(vieneu_token_ids("\xff"), (V{0, 0xFFFD % 4000 + 150, 0}));
    EXPECT_EQ(normalize_vieneu_text("  Giá 50% ₫  "), "Giá 50 phần trăm đồng");
}

TEST(VieneuVoices, LookupAndThePageList) {
    ASSERT_NE(find_vieneu_voice("Thu Hà"), nullptr);
    // Matches although the case differs, because the accented letter is written the same way; the
    // next lookup fails on "À" against "à".
    EXPECT_EQ(find_vieneu_voice("tHU hà")->speaker_id, 4u);
    EXPECT_EQ(find_vieneu_voice("THU HÀ"), nullptr);  // only ASCII letters fold
    EXPECT_EQ(find_vieneu_voice("Nobody"), nullptr);
    EXPECT_EQ(find_vieneu_voice("thảo vy")->speaker_id, 14u);

    std::ifstream in(FENNICK_VOICE_LIST);
    ASSERT_TRUE(in) << FENNICK_VOICE_LIST;
    Json list = Json::parse(in);
    // The list the page shows and the compiled table must agree row by row, order included, since
    // a voice picked on the page is looked up here by name.
    ASSERT_EQ(list.size(), kVieneuVoices.size());
    for (std::size_t i = 0; i < kVieneuVoices.size(); ++i) {
        const auto& v = kVieneuVoices[i];
        EXPECT_EQ(list[i]["name"], v.name) << i;
        EXPECT_EQ(list[i]["region"], v.region) << i;
        EXPECT_EQ(list[i]["gender"], v.gender) << i;
        EXPECT_EQ(list[i]["style"], v.style) << i;
        EXPECT_EQ(list[i]["speakerId"], v.speaker_id) << i;
        // Ids follow the order of the table, starting at 1, so inserting a row in the middle would
        // renumber the voices after it.
        EXPECT_EQ(v.speaker_id, i + 1);
    }
}

TEST(VieneuLevel, ShapingTable) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> a = {0.5f, inf, -0.25f, std::nanf("")};
    shape_level(a);
    // The loudest finite sample is brought to 0.891: the peak 0.5 gives a gain of 1.782, which
    // takes -0.25 to -0.4455.
    EXPECT_NEAR(a[0], 0.891f, 1e-6);
    EXPECT_EQ(a[1], 0.0f);  // one inf does not silence the rest
    EXPECT_NEAR(a[2], -0.4455f, 1e-6);
    EXPECT_EQ(a[3], 0.0f);

    std::vector<float> quiet = {1e-7f, -5e-7f};
    shape_level(quiet);
    // A peak of 5e-7 counts as silence and is left untouched; even the capped gain would have
    // changed it.
    EXPECT_EQ(quiet, (std::vector<float>{1e-7f, -5e-7f}));

    std::vector<float> soft = {0.001f};  // gain capped at 89.1
    shape_level(soft);
    // Reaching 0.891 from 0.001 would take a gain of 891, so the cap decides: 0.001 × 89.1 =
    // 0.0891.
    EXPECT_NEAR(soft[0], 0.0891f, 1e-6);

    std::vector<float> knee = {1.0f, -1.0f, 0.0f};
    shape_level(knee);
    // The gain also works downwards: a full-scale peak is lowered to 0.891.
    EXPECT_NEAR(knee[0], 0.891f, 1e-6);
    EXPECT_EQ(clamp_speed(3.0f), 2.0f);
    EXPECT_EQ(clamp_speed(0.1f), 0.5f);
    EXPECT_EQ(clamp_speed(std::nullopt), 1.0f);
    // A prefix before the colon names the audio kind; data without one is taken as MP3.
    EXPECT_EQ(fallback_data_url("mp3:QUJD"), "data:audio/mp3;base64,QUJD");
    EXPECT_EQ(fallback_data_url("m4a:QUJD"), "data:audio/m4a;base64,QUJD");
    EXPECT_EQ(fallback_data_url("QUJD"), "data:audio/mp3;base64,QUJD");
}

// Samples of a "data:audio/wav;base64," answer, checking the header.
std::vector<int> wav_samples(const std::string& url) {
    const std::string head = "data:audio/wav;base64,";
    EXPECT_EQ(url.rfind(head, 0), 0u);
    auto bytes = base64::decode(std::string_view(url).substr(head.size()));
    EXPECT_TRUE(bytes.ok());
    const auto& b = *bytes;
    // Little-endian fields of the WAV header: the sample rate at byte 24 and the byte rate at 28,
    // where 96000 is 48000 × 2 and so means one channel of 16-bit samples. The top byte is widened
    // to unsigned before the shift, as it could overflow an int.
    auto u32 = [&](std::size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24; };
    EXPECT_EQ(u32(24), 48000u);
    EXPECT_EQ(u32(28), 96000u);
    std::vector<int> out;
    // Samples start after the 44-byte header. The cast to int16_t restores the sign of each pair.
    for (std::size_t i = 44; i + 1 < b.size(); i += 2) out.push_back(static_cast<std::int16_t>(b[i] | b[i + 1] << 8));
    return out;
}

class VieneuModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/fennick-vieneu-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        ::setenv("HOME", dir_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir_ / "share").c_str(), 1);
        // A session left from an earlier test would otherwise answer for a model that is no longer
        // installed.
        vieneu_slot().take().clear();
    }
    void TearDown() override {
        vieneu_slot().take().clear();
        fs::remove_all(dir_);
    }
    fs::path model() { return vieneu_model_path(); }
    // Needs an empty slot when a model was loaded before. A failed ASSERT returns from this helper
    // only, so the test itself runs on.
    void install(const std::string& spec) {
        fs::create_directories(model().parent_path());
        auto r = testing::make_stand_in_model(model(), spec);
        ASSERT_TRUE(r.ok()) << r.error();
    }
    fs::path dir_;
};

// The echo graph answers [0.891, tokens * 1e-4..., speaker * 0.01, (speed * 0.1)]:
// the peak stays 0.891, so the gain is 1 and the inputs read back.
TEST_F(VieneuModelTest, InputNameVariantsReachTheModel) {
    // Names for the token and voice inputs, and whether the graph has a speed input at all.
    struct Case {
        const char* tokens;
        const char* voice;
        bool speed;
    };
    const Case cases[] = {{"input_ids", "spk", true}, {"token", "speaker", false}, {"text", "voice", true},
                          {"tokens", "voice_id", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tokens);
        std::string spec = std::string(R"({"inputs": [{"name": ")") + c.tokens +
                           R"(", "type": "int64", "shape": [1, "n"]}, {"name": ")" + c.voice +
                           R"(", "type": "int64", "shape": [1]})" +
                           (c.speed ? R"(, {"name": "speed", "type": "float", "shape": [1]})" : "") +
                           R"(], "output": {"kind": "echo", "prefix": [0.891], "scale": [0.0001, 0.01, 0.1]}})";
        vieneu_slot().take().clear();
        install(spec);
        auto r = vieneu_local_inference(model(), "bảo ngọc", " 4K ", "tu_nhien", 1.5f);
        ASSERT_TRUE(r.ok()) << r.error();
        auto s = wav_samples(r->data_url);
        const std::vector<std::int64_t> ids = vieneu_token_ids("bốn K");
        // One prefix sample, the token ids, the speaker and perhaps the speed. "bốn K" has five
        // characters and thus seven ids, which makes 9 or 10 samples.
        ASSERT_EQ(s.size(), 1 + ids.size() + 1 + (c.speed ? 1 : 0));
        EXPECT_FLOAT_EQ(r->duration_sec, static_cast<float>(s.size()) / 48000.0f);
        // Dividing by 32767 and by the scale recovers each id. A 16-bit step is about 0.00003,
        // well below the 0.0001 between neighbouring ids, so rounding finds the right one.
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(std::lround(s[1 + i] / 32767.0 / 0.0001), ids[i]) << i;
        // "bảo ngọc" is speaker 13, sent as 0.13.
        EXPECT_EQ(std::lround(s[1 + ids.size()] / 32767.0 / 0.01), 13);
        if (c.speed) {
            // The speed 1.5 arrives as 0.15; the extra factor of 10 keeps its decimal through the
            // rounding.
            EXPECT_EQ(std::lround(s.back() / 32767.0 / 0.1 * 10), 15);
        }
    }
}

TEST_F(VieneuModelTest, UnknownVoiceSpeaksAsTheFirstRowAndErrorsAreWorded) {
    install(R"({"inputs": [{"name": "tokens", "type": "int64", "shape": [1, "n"]},
                           {"name": "voice", "type": "int64", "shape": [1]}],
                "output": {"kind": "echo", "prefix": [0.891], "scale": [0.0001, 0.01]}})");
    auto r = vieneu_local_inference(model(), "Nobody", "A", "tu_nhien", 1.0f);
    ASSERT_TRUE(r.ok()) << r.error();
    auto s = wav_samples(r->data_url);
    // "A" gives three ids at indexes 1 to 3 behind the prefix, so index 4 holds the speaker: 0.01,
    // the first row.
    EXPECT_EQ(std::lround(s[4] / 32767.0 / 0.01), 1);

    // Int64 output cannot be read as samples.
    vieneu_slot().take().clear();
    install(R"({"inputs": [{"name": "tokens", "type": "int64", "shape": [1, "n"]},
                           {"name": "voice", "type": "int64", "shape": [1]}],
                "output": {"kind": "identity", "input": "tokens"}})");
    r = vieneu_local_inference(model(), "Nobody", "A", "tu_nhien", 1.0f);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("Extract VieNeu audio tensor failed: ", 0), 0u) << r.error();

    vieneu_slot().take().clear();
    // A file that exists but can't be parsed reports a load error; further down, a file that is
    // absent gets its own message asking for the download.
    std::ofstream(model()) << "not a model";
    auto st = load_vieneu_session(model());
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().rfind("Load VieNeu ONNX failed: ", 0), 0u) << st.error();

    fs::remove(model());
    st = load_vieneu_session(model());
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), "VieNeu model not found at " + model().string() + ". Download first.");
    // Warming up without a model is no error: it succeeds and leaves the slot empty.
    EXPECT_TRUE(vieneu_prewarm_task(model()).ok());
    EXPECT_TRUE(vieneu_slot().take().empty());
}

TEST_F(VieneuModelTest, LocalSpeechNonFiniteSamplesAreZeroedBeforeTheGain) {
    install(R"({"inputs": [{"name": "tokens", "type": "int64", "shape": [1, "n"]},
                           {"name": "voice", "type": "int64", "shape": [1]}],
                "output": {"kind": "constant", "values": [0.25, "inf", "nan", -0.5]}})");
    auto r = vieneu_synthesize("xin chào", "Thu Hà", std::nullopt, std::nullopt);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->is_local_model);
    EXPECT_EQ(r->sample_rate, 48000u);
    EXPECT_EQ(r->voice_name, "Thu Hà");
    auto s = wav_samples(r->audio_base64);
    ASSERT_EQ(s.size(), 4u);
    // The peak among the finite samples is 0.5, so the gain is 1.782 and 0.25 becomes 0.4455. The
    // tolerance of 2 allows for rounding to 16 bits.
    EXPECT_NEAR(s[0], 0.4455 * 32767, 2);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[2], 0);
    EXPECT_NEAR(s[3], -0.891 * 32767, 2);
    // Only blanks are left, so the call is refused even though a working model is installed.
    auto empty = vieneu_synthesize(" \n ", "Thu Hà", std::nullopt, std::nullopt);
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), "Text cannot be empty for VieNeu synthesis");
}

// ---- The read-aloud fallback -----------------------------------------------

class VieneuFallback : public VieneuModelTest {
protected:
    // One certificate serves the whole suite. Its folder is removed by hand in TearDownTestSuite,
    // because TestCert does not clean up after itself.
    static void SetUpTestSuite() { cert_ = new testing::TestCert(testing::make_test_cert("DNS:localhost,IP:127.0.0.1")); }
    static void TearDownTestSuite() {
        fs::remove_all(cert_->dir);
        delete cert_;
    }
    void SetUp() override {
        VieneuModelTest::SetUp();
        ::setenv("FENNICK_READ_ALOUD_CA_FILE", cert_->cert.c_str(), 1);
    }
    // Both variables are removed, so that a later test in this process is not sent to a server
    // that has already stopped.
    void TearDown() override {
        ::unsetenv("FENNICK_READ_ALOUD_CA_FILE");
        ::unsetenv("FENNICK_READ_ALOUD_HOST");
        VieneuModelTest::TearDown();
    }
    static testing::TestCert* cert_;
};
testing::TestCert* VieneuFallback::cert_ = nullptr;

TEST_F(VieneuFallback, MissingOrBrokenModelSpeaksOnline) {
    // Handlers fill ssml on the server's threads. Both objects are declared before the server, so
    // they still exist when its destructor joins those threads.
    std::mutex m;
    std::vector<std::string> ssml;
    testing::WsTestServer server(*cert_, [&](testing::WsTestServer::Conn& c) {
        if (!c.read_request()) return;
        c.accept();
        // The client sends two messages, its settings and then the request; only the second
        // carries the SSML that is checked.
        auto config = c.read();
        auto request = c.read();
        if (!config || !request) return;
        {
            std::lock_guard g(m);
            ssml.push_back(request->data);
        }
        std::string head = "X-RequestId:x\r\nContent-Type:audio/mpeg\r\nPath:audio\r\n";
        // A binary frame starts with the length of its header text as two bytes, high byte first;
        // whatever follows the header is audio.
        std::string frame{static_cast<char>(head.size() >> 8), static_cast<char>(head.size() & 0xff)};
        c.send_binary(frame + head + "ID3-vi");
        c.send_text("X-RequestId:x\r\nPath:turn.end\r\n\r\n{}");
        // Keeps the connection open until the client closes it or leaves.
        c.read();
    });
    ::setenv("FENNICK_READ_ALOUD_HOST", ("localhost:" + std::to_string(server.port())).c_str(), 1);

    const std::string thirteen = "một hai ba bốn năm sáu bảy tám chín mười một hai ba";
    struct Case {
        std::string text, voice;
        std::optional<float> speed;
        float duration;
        const char* service_voice;
        const char* rate;
    };
    // The duration is estimated from the words at 2.6 per second times the speed: 13 / 2.6 = 5
    // seconds. Speeds are clamped first, so 3.0 becomes 2.0 ("+100%") and 0.1 becomes 0.5
    // ("-50%"), which gives 6 / 1.3. One word at double speed would take about 0.19 seconds and is
    // raised to the minimum of 0.5.
    const Case cases[] = {
        {thirteen, "Nobody", std::nullopt, 5.0f, "vi-VN-NamMinhNeural", "+0%"},
        {"  chào  ", "tHU hà", 3.0f, 0.5f, "vi-VN-HoaiMyNeural", "+100%"},
        {"a b c d e f", "Minh Tuấn", 0.1f, 6.0f / 1.3f, "vi-VN-NamMinhNeural", "-50%"},
    };
    // The first round has no model file and the second an unreadable one; both must end in online
    // speech and not in an error.
    for (int broken = 0; broken < 2; ++broken) {
        if (broken) {
            fs::create_directories(model().parent_path());
            std::ofstream(model()) << "broken";
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(c.voice + (broken ? " broken model" : " no model"));
            auto r = vieneu_synthesize(c.text, c.voice, std::nullopt, c.speed);
            ASSERT_TRUE(r.ok()) << r.error();
            EXPECT_FALSE(r->is_local_model);
            EXPECT_EQ(r->sample_rate, 24000u);
            // The caller's spelling comes back, even where the lookup matched a row written
            // differently.
            EXPECT_EQ(r->voice_name, c.voice);
            EXPECT_EQ(r->audio_base64, "data:audio/mp3;base64," + base64::encode(std::string_view("ID3-vi")));
            EXPECT_NEAR(r->duration_sec, c.duration, 1e-5);
            std::lock_guard g(m);
            // The handler stores the request before it sends any audio, so a successful answer
            // means the entry is there.
            ASSERT_FALSE(ssml.empty());
            EXPECT_NE(ssml.back().find(std::string("<voice name='") + c.service_voice + "'>"), std::string::npos)
                << ssml.back();
            EXPECT_NE(ssml.back().find(std::string("rate='") + c.rate + "'"), std::string::npos) << ssml.back();
        }
    }
}

}  // namespace
}  // namespace fennick
