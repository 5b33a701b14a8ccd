/*
 * Runs the Kokoro speech code on small generated ONNX graphs that echo their inputs, so a test can
 * decode the WAV answer and see which token ids, style row and speed reached the model. The path
 * is echo_spec, model, an inference call, wav_samples, then read_echo. The loaded session sits in
 * one process-wide slot, so a test must clear it before it switches to another model. The tests
 * outside the fixture cover peak gain, WAV layout, speed checks and the espeak call, one of them
 * with a real espeak program.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "core/base64.hpp"
#include "kokoro_tts/files.hpp"
#include "kokoro_tts/phonemes.hpp"
#include "kokoro_tts/session.hpp"
#include "kokoro_tts/synthesis.hpp"
#include "onnx_stand_in.hpp"

using namespace fennick;
using namespace fennick::kokoro_tts;

namespace {

// Echo graph: 0.95, the token ids / 1000, the style row, speed / 10 (when the
// graph has a speed input). The 0.95 keeps the peak gain at 1 so the values
// can be read back from the WAV.
std::string echo_spec(const std::string& tokens, bool style_3d, bool speed) {
    // The "n" leaves the sequence length open, so one graph takes any number of ids.
    std::string s = R"({"inputs":[{"name":")" + tokens + R"(","type":"int64","shape":[1,"n"]},)";
    s += style_3d ? R"({"name":"ref_s","type":"float","shape":[1,1,256]})" : R"({"name":"style","type":"float","shape":[1,256]})";
    if (speed) s += R"(,{"name":"speed","type":"float","shape":[1]})";
    // The scales apply to the inputs in order: ids, style, speed. They keep the echoed values
    // below the leading 0.95, which must stay the peak, so token ids in these tests have to stay
    // under 950.
    s += R"(],"output":{"kind":"echo","prefix":[0.95],"scale":[0.001,1,0.1]}})";
    return s;
}

void write_voice(const fs::path& file, std::size_t rows) {
    // Every value of row r is r / 1000.
    std::vector<float> f(rows * kStyleWidth);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t j = 0; j < kStyleWidth; ++j) f[r * kStyleWidth + j] = static_cast<float>(r) / 1000.0f;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // any inference reads the file.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size() * 4);
}

// Undoes the answer format: the "wav:" mark, base64, a 44-byte header, then 16-bit samples.
// Dividing by 32767 reverses the factor the encoder uses.
std::vector<float> wav_samples(const std::string& answer) {
    EXPECT_TRUE(answer.starts_with("wav:"));
    auto bytes = base64::decode(answer.substr(4));
    EXPECT_TRUE(bytes.ok());
    std::vector<float> out;
    for (std::size_t i = 44; i + 1 < bytes->size(); i += 2) {
        std::int16_t v;
        // memcpy reads the sample without assuming that the byte buffer is aligned for 16-bit
        // access.
        std::memcpy(&v, bytes->data() + i, 2);
        out.push_back(static_cast<float>(v) / 32767.0f);
    }
    return out;
}

// The echoed inputs read back from the samples.
struct Echo {
    std::vector<long> ids;
    // The -1 here and in speed means "not read back", which no real row or speed equals.
    long style_row = -1;
    float speed = -1;
};

// Splits the samples by position: the leading 0.95, n_ids ids, kStyleWidth style values and
// perhaps the speed. n_ids must include the zeros that frame the sequence.
Echo read_echo(const std::vector<float>& s, std::size_t n_ids, bool with_speed) {
    Echo e;
    EXPECT_EQ(s.size(), 1 + n_ids + kStyleWidth + (with_speed ? 1 : 0));
    // The EXPECT above does not stop the function, so this return keeps the reads below within the
    // vector.
    if (s.size() < 1 + n_ids + kStyleWidth) return e;
    // Rounding is needed because 16-bit samples lose precision: id 50 is echoed as 0.05, stored as
    // 1638 and read back as about 49.99.
    for (std::size_t i = 0; i < n_ids; ++i) e.ids.push_back(std::lround(s[1 + i] * 1000));
    e.style_row = std::lround(s[1 + n_ids] * 1000);
    if (with_speed) e.speed = s.back() * 10;
    return e;
}

// Gives each test its own folder, named after the process and the test so that parallel runs do
// not collide, and an empty session slot. Models live in a separate folder that lasts for the
// whole suite.
class Kokoro : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("fennick-kokoro-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        voices = dir / "voices";
        fs::create_directories(voices);
        // A session left over from an earlier test would be used in place of this test's model.
        kokoro_slot().take().clear();
    }
    void TearDown() override {
        kokoro_slot().take().clear();
        fs::remove_all(dir);
    }
    // Generated once per spec for the whole suite (the generator is slow).
    fs::path model(const std::string& spec, const std::string& = "") {
        static std::map<std::string, fs::path> made;
        auto it = made.find(spec);
        if (it != made.end()) return it->second;
        static const fs::path models =
            fs::temp_directory_path() / ("fennick-kokoro-models-" + std::to_string(::getpid()));
        fs::create_directories(models);
        // Entries are added but not removed, so the map's size gives a fresh file name each time.
        fs::path out = models / ("m" + std::to_string(made.size()) + ".onnx");
        auto p = fennick::testing::make_stand_in_model(out, spec);
        EXPECT_TRUE(p.ok()) << p.error();
        made.emplace(spec, out);
        return out;
    }
    static void TearDownTestSuite() {
        // The path is built again because the one in model() is local to it; the two expressions
        // must stay the same.
        fs::remove_all(fs::temp_directory_path() / ("fennick-kokoro-models-" + std::to_string(::getpid())));
    }
    fs::path dir, voices;
};

}  // namespace

TEST_F(Kokoro, InputsChosenByNameGetTheirShapes) {
    struct Case {
        const char* tokens;
        // The rows vary the name of the token input, the rank of the style input and whether there
        // is a speed input, since graphs differ in all three.
        bool style_3d, speed;
    } cases[] = {{"tokens", true, true}, {"input_ids", false, false}, {"phonemes", false, true}, {"input_ids", true, false}};
    write_voice(voices / "af_bella.bin", 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tokens) + (c.style_3d ? " ref_s" : " style") + (c.speed ? " speed" : ""));
        // Without this the first row's session would serve the later rows as well, and their
        // graphs would go untested.
        kokoro_slot().take().clear();
        auto m = model(echo_spec(c.tokens, c.style_3d, c.speed));
        auto r = kokoro_infer_one(m, voices, {0, 50, 60, 0}, "af_bella", 1.25f);
        ASSERT_TRUE(r.ok()) << r.error();
        auto e = read_echo(wav_samples(*r), 4, c.speed);
        EXPECT_EQ(e.ids, (std::vector<long>{0, 50, 60, 0}));
        // The sequence has two ids that are not zero, so row 2 is used; the framing zeros do not
        // count.
        EXPECT_EQ(e.style_row, 2);
        if (c.speed) {
            EXPECT_NEAR(e.speed, 1.25f, 1e-3);
        }
    }
    // With no known name to go by, the choice falls back to input_ids. When both known names are
    // present, tokens wins whatever is listed around it.
    EXPECT_EQ(choose_inputs({}).tokens, "input_ids");
    EXPECT_EQ(choose_inputs({"x", "tokens", "input_ids"}).tokens, "tokens");
}

TEST_F(Kokoro, ZeroIdsAreDroppedAndTheStyleRowFollowsTheCount) {
    auto m = model(echo_spec("tokens", true, false));
    write_voice(voices / "af_bella.bin", 510);
    // Both calls must reach the model as 0, 50, 60, 0: zeros are taken out wherever they stand,
    // and one is then put at each end. Equal answers show that the ids, the row and the gain all
    // agree.
    auto same = kokoro_infer_one(m, voices, {50, 60}, "af_bella", 1.0f);
    auto framed = kokoro_infer_one(m, voices, {0, 50, 0, 60, 0}, "af_bella", 1.0f);
    ASSERT_TRUE(same.ok() && framed.ok());
    EXPECT_EQ(*same, *framed);

    std::vector<std::int64_t> many(600, 7);
    auto capped = kokoro_infer_one(m, voices, many, "af_bella", 1.0f);
    ASSERT_TRUE(capped.ok()) << capped.error();
    // The row stops at 509, the last one in a file of 510, but the sequence is not cut: 600 ids
    // plus two framing zeros make 602.
    EXPECT_EQ(read_echo(wav_samples(*capped), 602, false).style_row, 509);

    write_voice(voices / "af_bella.bin", 509);  // 130,304 floats: one row short
    auto short_file = kokoro_infer_one(m, voices, many, "af_bella", 1.0f);
    // Row 509 needs 510 rows, or 130560 floats. A short file is reported as an error, not read
    // past its end or answered with another row.
    EXPECT_EQ(short_file.error(), "Style index 509 out of bounds (total floats: 130304)");

    // A list of nothing but zeros is as empty as one with no ids, since the zeros are dropped
    // before the check.
    EXPECT_EQ(kokoro_infer_one(m, voices, {0, 0}, "af_bella", 1.0f).error(), "Empty token sequence");
    EXPECT_EQ(kokoro_infer_one(m, voices, {}, "af_bella", 1.0f).error(), "Empty token sequence");
}

TEST_F(Kokoro, VoiceFilesThatAreNoRegularFilesAreRefusedAtOnce) {
    auto m = model(echo_spec("tokens", true, false));
    // A FIFO nobody writes to would hold the job for good; a device never ends.
    ASSERT_EQ(::mkfifo((voices / "af_bella.bin").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", voices / "am_adam.bin");
    for (const char* voice : {"af_bella", "am_adam"}) {
        auto r = kokoro_infer_one(m, voices, {50, 60}, voice, 1.0f);
        ASSERT_FALSE(r.ok()) << voice;
        // The type is checked before the content is read, so both calls return at once with the
        // same message.
        EXPECT_EQ(r.error(), "Read voice file: not a regular file") << voice;
    }
    // A file longer than any sequence can use is read only as far as needed.
    write_voice(voices / "bf_emma.bin", 2000);
    std::vector<std::int64_t> many(600, 7);
    auto long_file = kokoro_infer_one(m, voices, many, "bf_emma", 1.0f);
    ASSERT_TRUE(long_file.ok()) << long_file.error();
    EXPECT_EQ(read_echo(wav_samples(*long_file), 602, false).style_row, 509);
}

TEST_F(Kokoro, BatchJoinsRunsSkipsEmptyListsAndFailsWhole) {
    auto m = model(echo_spec("input_ids", false, true));
    write_voice(voices / "am_adam.bin", 4);
    // The middle list holds just zeros and is skipped, while the other two each get a run of their
    // own with their own style row.
    auto r = kokoro_infer_batch(m, voices, {{0, 11, 0}, {0, 0}, {21, 22, 23}}, "am_adam", 1.0f);
    ASSERT_TRUE(r.ok()) << r.error();
    auto s = wav_samples(*r);
    // A run echoes the 0.95, its framed ids, 256 style values and the speed: 261 samples for one
    // id and 263 for three. The total of 524 leaves no room for silence between the runs.
    const std::size_t first = 1 + 3 + 256 + 1, second = 1 + 5 + 256 + 1;
    ASSERT_EQ(s.size(), first + second);
    EXPECT_EQ(read_echo({s.begin(), s.begin() + first}, 3, true).style_row, 1);
    auto e2 = read_echo({s.begin() + first, s.end()}, 5, true);
    EXPECT_EQ(e2.ids, (std::vector<long>{0, 21, 22, 23, 0}));
    EXPECT_EQ(e2.style_row, 3);

    // Unlike a single call, a batch with nothing to say succeeds and returns a WAV that is all
    // header.
    auto empty = kokoro_infer_batch(m, voices, {{0}, {}}, "am_adam", 1.0f);
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(base64::decode(empty->substr(4))->size(), 44u);
    // One list beyond the voice file's rows ends the whole batch.
    auto bad = kokoro_infer_batch(m, voices, {{1}, {1, 2, 3, 4, 5, 6}}, "am_adam", 1.0f);
    // Six ids ask for row 6, but four rows hold 4 * 256 = 1024 floats. The first list is fine, yet
    // none of its sound is returned.
    EXPECT_EQ(bad.error(), "Style index 6 out of bounds (total floats: 1024)");
}

TEST_F(Kokoro, VoicesAreSubstitutedFallBackAndNeverBecomePaths) {
    struct Case {
        std::vector<std::string> files;
        // The first two rows show fixed substitutes, km_koutarou to jm_kumo and kf_alpha to
        // jf_alpha. An unknown voice falls back to one that is present, with am_adam taken before
        // bm_george. When nothing is left, the error names the substitute if there is one,
        // otherwise the name that was asked for.
        std::string voice, expect;  // expect: the file used, or the error text
    } cases[] = {
        {{"jm_kumo", "af_bella"}, "km_koutarou", "jm_kumo.bin"},
        {{"jf_alpha"}, "kf_alpha", "jf_alpha.bin"},
        {{"bm_george"}, "zz_nobody", "bm_george.bin"},
        {{"am_adam", "bm_george"}, "zz_nobody", "am_adam.bin"},
        {{"af_sky", "af_bella"}, "af_sky", "af_sky.bin"},
        {{}, "km_koutarou", "Voice file not found: {dir}/jm_kumo.bin"},
        // A name that is not a plain stem is a missing voice, even when the
        // path it spells exists.
        {{"af_bella"}, "../voices/af_bella", "af_bella.bin"},
        {{"bf_isabella"}, "sub/x", "bf_isabella.bin"},
        {{}, "../../etc/passwd", "Voice file not found: {dir}/../../etc/passwd.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.voice);
        // Starts each row with an empty folder, because a voice left from the row before could
        // satisfy the fallback.
        fs::remove_all(voices);
        fs::create_directories(voices / "sub");
        // This file makes "sub/x" spell a path that exists, so the row fails if the name is ever
        // joined to the folder and opened.
        std::ofstream(voices / "sub" / "x.bin") << "x";
        for (const auto& f : c.files) write_voice(voices / (f + ".bin"), 1);
        auto r = resolve_voice_file(voices, c.voice);
        std::string expect = c.expect;
        // The folder name is known only at run time, so the table holds a marker of five
        // characters that is replaced here.
        if (auto p = expect.find("{dir}"); p != std::string::npos) expect.replace(p, 5, voices.string());
        // A row does not say whether it expects a file or an error; a wrong outcome still fails,
        // because a file name and an error text never match.
        if (r) EXPECT_EQ(r->filename().string(), expect);
        else EXPECT_EQ(r.error(), expect);
    }
    EXPECT_TRUE(is_valid_voice_name("af_bella-2"));
    // Dots and slashes are refused along with spaces and non-ASCII letters, so a valid name cannot
    // leave the voices folder.
    for (const char* bad : {"", ".", "a b", "a/b", "a.b", "é"}) EXPECT_FALSE(is_valid_voice_name(bad)) << bad;
}

TEST_F(Kokoro, NonFiniteOutputIsZeroedAndOtherTypesRefused) {
    auto nan = model(R"({"inputs":[{"name":"tokens","type":"int64","shape":[1,"n"]},
        {"name":"style","type":"float","shape":[1,256]}],"output":{"kind":"constant","values":["nan","inf","-inf",0.5]}})");
    write_voice(voices / "af_bella.bin", 2);
    auto r = kokoro_infer_one(nan, voices, {5}, "af_bella", 1.0f);
    ASSERT_TRUE(r.ok()) << r.error();
    auto s = wav_samples(*r);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0], 0.0f);
    EXPECT_EQ(s[1], 0.0f);
    EXPECT_EQ(s[2], 0.0f);
    // The three non-finite samples are set to 0 before the peak is measured. The peak is then 0.5,
    // and the gain of 1.9 lifts it to 0.95.
    EXPECT_NEAR(s[3], 0.95f, 1e-4);

    kokoro_slot().take().clear();
    auto ints = model(R"({"inputs":[{"name":"tokens","type":"int64","shape":[1,"n"]},
        {"name":"style","type":"float","shape":[1,256]}],"output":{"kind":"identity","input":"tokens"}})",
                      "ints");
    // The run itself succeeds here; it is the output's element type that is refused, instead of
    // its bytes being read as floats.
    EXPECT_EQ(kokoro_infer_one(ints, voices, {5}, "af_bella", 1.0f).error(),
              "Extract output failed: tensor element type is int64, expected float");

    // A graph whose style input is 3-D but not named ref_s gets a 2-D tensor: the run fails.
    kokoro_slot().take().clear();
    auto odd = model(R"({"inputs":[{"name":"tokens","type":"int64","shape":[1,"n"]},
        {"name":"style","type":"float","shape":[1,1,256]},{"name":"speed","type":"float","shape":[1]}],
        "output":{"kind":"echo"}})", "odd");
    auto fail = kokoro_infer_one(odd, voices, {5}, "af_bella", 1.0f);
    ASSERT_FALSE(fail.ok());
    // The message says that a speed input was passed, which helps to tell this graph's failure
    // from one without speed.
    EXPECT_TRUE(fail.error().starts_with("Inference failed with speed: ")) << fail.error();
}

TEST_F(Kokoro, LoaderReportsMissingAndBrokenModelsAndReloadsAfterAFault) {
    fs::path missing = dir / "none.onnx";
    EXPECT_EQ(load_kokoro_session(missing).error(), "Model not found at " + missing.string() + ". Download first.");
    // Inference loads the model first, so the missing model is reported although no voice file
    // exists either.
    EXPECT_EQ(kokoro_infer_one(missing, voices, {1}, "af_bella", 1.0f).error(),
              "Model not found at " + missing.string() + ". Download first.");
    std::ofstream(dir / "broken.onnx") << "not a model";
    auto broken = load_kokoro_session(dir / "broken.onnx");
    ASSERT_FALSE(broken.ok());
    EXPECT_TRUE(broken.error().starts_with("Load ONNX failed: ")) << broken.error();

    auto m = model(echo_spec("tokens", true, true));
    ASSERT_TRUE(load_kokoro_session(m).ok());
    // Loaded once: a second load does not look at the file again.
    fs::rename(m, dir / "moved.onnx");
    EXPECT_TRUE(load_kokoro_session(m).ok());
    write_voice(voices / "af_bella.bin", 3);
    EXPECT_TRUE(kokoro_infer_one(m, voices, {1, 2}, "af_bella", 1.0f).ok());

    // A fault while holding the lock: the next taker drops the session, so
    // the loader goes back to the (now missing) file.
    try {
        // The exception leaves the scope while the lock is held, so the lock is released by
        // unwinding. That is how the slot learns that its session may be in a bad state.
        auto lock = kokoro_slot().take();
        throw std::runtime_error("fault in a job");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(kokoro_infer_one(m, voices, {1}, "af_bella", 1.0f).error(),
              "Model not found at " + m.string() + ". Download first.");
    // The file has to go back under its old name: this spec is shared through model(), and other
    // tests are handed the same path.
    fs::rename(dir / "moved.onnx", m);
    EXPECT_TRUE(kokoro_infer_one(m, voices, {1}, "af_bella", 1.0f).ok());
}

TEST_F(Kokoro, PrewarmLoadsAndRunsOnceOrDoesNothing) {
    // Warming up is optional work, so a model that has not been downloaded yet is no error and
    // leaves the slot empty.
    EXPECT_TRUE(kokoro_prewarm_task(dir / "none.onnx").ok());
    // The lock is a temporary that ends with this statement. Keeping it in a variable would hold
    // the slot while the next task needs it.
    EXPECT_TRUE(kokoro_slot().take().empty());
    auto m = model(echo_spec("tokens", true, true));
    EXPECT_TRUE(kokoro_prewarm_task(m).ok());
    EXPECT_FALSE(kokoro_slot().take().empty());
    // A model that fails to run still warms up without an error.
    kokoro_slot().take().clear();
    // This graph has no style input and returns int64, so the warm-up run cannot give usable
    // sound.
    auto ints = model(R"({"inputs":[{"name":"tokens","type":"int64","shape":[1,"n"]}],"output":{"kind":"identity","input":"tokens"}})", "ints");
    EXPECT_TRUE(kokoro_prewarm_task(ints).ok());
}

TEST(KokoroAudio, PeakNormalisation) {
    // The gain is 0.95 divided by the peak, but at most 3.5. A peak of 0.1 would need 9.5 and gets
    // 3.5, which gives 0.35; a peak of 2.0 gets 0.475. Sound that is almost silent is left alone,
    // so that noise is not raised.
    struct Case {
        std::vector<float> in, out;
    } cases[] = {
        {{0.0005f, -0.0009f}, {0.0005f, -0.0009f}},          // too quiet: unchanged
        {{0.1f, -0.05f}, {0.35f, -0.175f}},                  // raised by at most 3.5
        {{2.0f, -1.0f}, {0.95f, -0.475f}},                   // lowered to 0.95
        {{NAN, INFINITY, -INFINITY, 0.5f}, {0, 0, 0, 0.95f}},  // non-finite become 0
        {{}, {}},
    };
    for (auto& c : cases) {
        // normalize_peak works in place, so the row's input is copied first.
        auto s = c.in;
        normalize_peak(s);
        ASSERT_EQ(s.size(), c.out.size());
        for (std::size_t i = 0; i < s.size(); ++i) EXPECT_NEAR(s[i], c.out[i], 1e-6) << i;
    }
}

TEST(KokoroAudio, WavLayoutAndSampleConversion) {
    const std::vector<float> in = {0.0f, 1.0f, -1.0f, 2.0f, -7.0f, 0.5f, -0.5f, 0.99999f, NAN, 1e-6f};
    auto w = encode_wav(in);
    ASSERT_EQ(w.size(), 44 + 2 * in.size());
    // WAV fields are little-endian and are put together byte by byte, whatever the host's order.
    // The top byte is widened to unsigned first, as shifting it by 24 could otherwise reach the
    // sign bit of an int.
    auto u32 = [&](std::size_t o) { return w[o] | w[o + 1] << 8 | w[o + 2] << 16 | static_cast<std::uint32_t>(w[o + 3]) << 24; };
    auto u16 = [&](std::size_t o) { return static_cast<std::uint16_t>(w[o] | w[o + 1] << 8); };
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 36 bytes of remaining header plus 20 bytes
    // for the ten samples make 56.
    EXPECT_EQ(u32(4), 36 + 2 * in.size());
    EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    // The format fields say PCM, one channel, 24000 samples a second. The rest follows from 16-bit
    // mono: 2 bytes a sample and 24000 * 2 = 48000 bytes a second.
    EXPECT_EQ(u16(20), 1);
    EXPECT_EQ(u16(22), 1);
    EXPECT_EQ(u32(24), 24000u);
    EXPECT_EQ(u32(28), 48000u);
    EXPECT_EQ(u16(32), 2);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(std::string(w.begin() + 36, w.begin() + 40), "data");
    EXPECT_EQ(u32(40), 2 * in.size());
    // Samples are clamped to -1..1, multiplied by 32767 and cut toward zero: 0.5 gives 16383.5 and
    // is stored as 16383, and 0.99999 gives 32766. NaN becomes 0, and -1 maps to -32767, not
    // -32768.
    const std::int16_t expect[] = {0, 32767, -32767, 32767, -32767, 16383, -16383, 32766, 0, 0};
    for (std::size_t i = 0; i < in.size(); ++i) EXPECT_EQ(static_cast<std::int16_t>(u16(44 + 2 * i)), expect[i]) << i;
    EXPECT_EQ(encode_wav({}).size(), 44u);
}

TEST(KokoroAudio, SpeedMustBeAFinitePositiveNumber) {
    EXPECT_EQ(*checked_speed(1.0), 1.0f);
    EXPECT_EQ(*checked_speed(0.5), 0.5f);
    EXPECT_EQ(checked_speed(0).error(), "Invalid speed 0: it must be a finite number above 0");
    EXPECT_EQ(checked_speed(-1.5).error(), "Invalid speed -1.5: it must be a finite number above 0");
    EXPECT_EQ(checked_speed(NAN).error(), "Invalid speed NaN: it must be a finite number above 0");
    EXPECT_FALSE(checked_speed(INFINITY).ok());
    // 1e300 is finite as a double but too large for a float, so the check has to hold after the
    // conversion as well.
    EXPECT_FALSE(checked_speed(1e300).ok());
    // The text is the shortest one that names the float: no digits of rounding noise, no trailing
    // ".0" and no exponent for 16777216.
    EXPECT_EQ(float_text(0.1f), "0.1");
    EXPECT_EQ(float_text(1.0f), "1");
    EXPECT_EQ(float_text(16777216.0f), "16777216");
}

TEST(KokoroPhonemes, RealEspeakAndTheDashGuard) {
    // This call uses the default candidates, so the test needs espeak-ng or espeak installed on
    // the machine.
    auto hello = phonemize_with_espeak("hello world", "en-us");
    ASSERT_TRUE(hello.ok()) << hello.error();
    EXPECT_NE(hello->find("wˈɜːld"), std::string::npos) << *hello;
    // White space is trimmed at the ends only; line breaks inside the answer carry meaning, as the
    // next case shows.
    EXPECT_FALSE(hello->ends_with("\n") || hello->starts_with(" "));
    // A clause ends in a line break inside the answer: the page makes it the comma's pause.
    auto clauses = phonemize_with_espeak("big dog, twenty", "en-us");
    ASSERT_TRUE(clauses.ok()) << clauses.error();
    EXPECT_NE(clauses->find("\ntw"), std::string::npos) << *clauses;
    // Without "--" espeak-ng reads "-5" as an option and prints nothing.
    auto minus = phonemize_with_espeak("-5 degrees", "en-us");
    ASSERT_TRUE(minus.ok()) << minus.error();
    EXPECT_NE(minus->find("fˈa"), std::string::npos) << *minus;
    // The "--" is added just when the text starts with a dash. A dash later in the text, as in "x
    // -y", does not need it.
    EXPECT_EQ(espeak_args("-x", "en-gb"), (std::vector<std::string>{"-v", "en-gb", "-q", "--ipa=3", "--", "-x"}));
    EXPECT_EQ(espeak_args("x -y", "en-us"), (std::vector<std::string>{"-v", "en-us", "-q", "--ipa=3", "x -y"}));
    // Candidates are tried in this order: bare names first, which are looked up through PATH, then
    // fixed install locations for programs started with a short PATH. espeak-ng comes before
    // espeak within each folder.
    EXPECT_EQ(espeak_candidates(),
              (std::vector<std::string>{"espeak-ng", "espeak", "/opt/homebrew/bin/espeak-ng", "/usr/local/bin/espeak-ng",
                                        "/opt/homebrew/bin/espeak", "/usr/local/bin/espeak", "/usr/bin/espeak-ng",
                                        "/usr/bin/espeak"}));
}

TEST(KokoroPhonemes, CandidatesThatFailAreSkipped) {
    fs::path dir = fs::temp_directory_path() / ("fennick-espeak-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Writes a small shell script and makes it executable, so it can stand as a candidate program.
    auto script = [&](const char* name, const char* body) {
        fs::path p = dir / name;
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(p, fs::perms::owner_all);
        return p.string();
    };
    const std::string missing = (dir / "missing").string();
    // Prints usable text but exits with 3: the exit code decides, and the output is thrown away.
    const std::string failing = script("failing", "echo ipa; exit 3");
    // Exits cleanly with nothing but white space, which counts as no answer.
    const std::string blank = script("blank", "printf '  \\n\\t'");
    // Prints each argument it was given followed by a bar, so the test can see where one ends and
    // the next begins.
    const std::string args = script("args", "printf ' %s|' \"$@\"; echo");
    auto none = phonemize_with_espeak("x", "en-us", {missing, failing, blank});
    EXPECT_EQ(none.error(), "espeak binary not available");
    auto r = phonemize_with_espeak("-dash", "en-gb", {missing, failing, blank, args});
    ASSERT_TRUE(r.ok()) << r.error();
    // The language and text arrive as separate arguments with no shell in between, and "--" stands
    // before the text with the dash. The first argument's leading space is missing because the
    // answer is trimmed.
    EXPECT_EQ(*r, "-v| en-gb| -q| --ipa=3| --| -dash|");
    // A NUL would cut the program's argument short: refused, nothing run.
    EXPECT_EQ(phonemize_with_espeak(std::string("one\0two", 7), "en-us", {args}).error(),
              "Text to phonemize contains a NUL character");
    // The explicit length of 5 keeps the NUL in the string; built from the literal alone, it would
    // end after "en".
    EXPECT_EQ(phonemize_with_espeak("x", std::string("en\0us", 5), {args}).error(),
              "Language contains a NUL character");
    fs::remove_all(dir);
}
