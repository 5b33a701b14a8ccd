#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "onnx/model_slot.hpp"
#include "onnx/runtime.hpp"
#include "onnx_stand_in.hpp"

using namespace fennick;
namespace fs = std::filesystem;

namespace {

class OnnxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes that run at the same time out of each other's
        // directory. The directory is made once for the suite, so its tests share it and two
        // models with the same name would share one file.
        dir_ = fs::temp_directory_path() / ("fennick-onnx-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    // Writes the spec to a file named after the model and returns its path. It uses EXPECT rather
    // than ASSERT because gtest's fatal checks work only in functions returning void; after a
    // failure the caller gets an empty path.
    static fs::path model(const std::string& name, const std::string& spec) {
        auto p = fennick::testing::make_stand_in_model(dir_ / (name + ".onnx"), spec);
        EXPECT_TRUE(p.ok()) << p.error();
        return p.ok() ? *p : fs::path();
    }
    static inline fs::path dir_;
};

// The echo output is the prefix followed by the inputs in graph order, with each input multiplied
// by its own scale: ids by 1, style by 2, speed by 10. The "n" dimension is symbolic, so the tests
// can pass id lists of different lengths.
const char* kEcho = R"({"inputs":[{"name":"ids","type":"int64","shape":[1,"n"]},
  {"name":"style","type":"float","shape":[1,3]},{"name":"speed","type":"float","shape":[1]}],
  "output":{"kind":"echo","prefix":[0.5],"scale":[1,2,10]}})";

}  // namespace

TEST_F(OnnxTest, NamedInputsRunAndTheFirstOutputReadsBackAsFloats) {
    auto s = onnx::Session::open(model("echo", kEcho));
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->input_names(), (std::vector<std::string>{"ids", "style", "speed"}));
    EXPECT_EQ(s->output_names(), (std::vector<std::string>{"out"}));
    EXPECT_TRUE(s->has_input("speed"));
    // A strict prefix of a real name must not match, so names are compared whole.
    EXPECT_FALSE(s->has_input("spee"));

    std::vector<std::int64_t> ids = {0, 7, 9, 0};
    std::vector<float> style = {0.25f, -1.0f, 3.0f};
    std::vector<float> speed = {1.5f};
    auto t_ids = onnx::tensor(std::span<const std::int64_t>(ids), {1, 4});
    auto t_style = onnx::tensor(std::span<const float>(style), {1, 3});
    auto t_speed = onnx::tensor(std::span<const float>(speed), {1});
    ASSERT_TRUE(t_ids && t_style && t_speed);
    // Inputs given in another order than the graph's: matched by name.
    std::vector<onnx::NamedInput> in = {{"speed", &*t_speed}, {"ids", &*t_ids}, {"style", &*t_style}};
    auto out = s->run_first(in);
    ASSERT_TRUE(out.ok()) << out.error();
    auto shape = onnx::shape_of(*out);
    ASSERT_TRUE(shape.ok());
    // One prefix value, four ids, three style values and one speed make 9.
    EXPECT_EQ(*shape, (std::vector<std::int64_t>{9}));
    auto f = onnx::read_floats(*out);
    ASSERT_TRUE(f.ok()) << f.error();
    // After the prefix 0.5 come the ids unchanged, then style doubled (0.25 to 0.5, -1 to -2, 3 to
    // 6), then speed 1.5 * 10 = 15. The graph's order shows here even though the inputs were
    // passed speed first.
    EXPECT_EQ(*f, (std::vector<float>{0.5f, 0, 7, 9, 0, 0.5f, -2.0f, 6.0f, 15.0f}));
}

TEST_F(OnnxTest, RunFailuresCarryTheRuntimeCause) {
    auto s = onnx::Session::open(model("echo", kEcho));
    ASSERT_TRUE(s.ok()) << s.error();
    std::vector<std::int64_t> ids = {1};
    std::vector<float> wrong_style = {1, 2, 3, 4};
    auto t_ids = onnx::tensor(std::span<const std::int64_t>(ids), {1, 1});
    // Four floats do fill {1, 4}, so building the tensor succeeds and the clash with the model's
    // {1, 3} can surface only when the session runs.
    auto t_style = onnx::tensor(std::span<const float>(wrong_style), {1, 4});
    ASSERT_TRUE(t_ids && t_style);
    struct Case {
        const char* what;
        std::vector<onnx::NamedInput> in;
    } cases[] = {
        {"a missing input", {{"ids", &*t_ids}, {"style", &*t_style}}},
        {"a wrong shape", {{"ids", &*t_ids}, {"style", &*t_style}, {"speed", &*t_style}}},
        {"an unknown name", {{"ids", &*t_ids}, {"styles", &*t_style}}},
    };
    for (auto& c : cases) {
        auto out = s->run_first(c.in);
        ASSERT_FALSE(out.ok()) << c.what;
        EXPECT_FALSE(out.error().empty()) << c.what;
    }
    // A buffer that does not fill the shape is refused before the runtime sees it.
    auto bad = onnx::tensor(std::span<const float>(wrong_style), {1, 3});
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "tensor shape holds 3 elements but the buffer has 4");
}

TEST_F(OnnxTest, OutputElementTypeIsChecked) {
    // The identity model hands its int64 input straight through, so the run itself succeeds and
    // the type mismatch is reported by read_floats.
    auto s = onnx::Session::open(
        model("ints", R"({"inputs":[{"name":"tokens","type":"int64","shape":[1,"n"]}],"output":{"kind":"identity","input":"tokens"}})"));
    ASSERT_TRUE(s.ok()) << s.error();
    std::vector<std::int64_t> ids = {3, 4};
    auto t = onnx::tensor(std::span<const std::int64_t>(ids), {1, 2});
    ASSERT_TRUE(t.ok());
    std::vector<onnx::NamedInput> in = {{"tokens", &*t}};
    auto out = s->run_first(in);
    ASSERT_TRUE(out.ok()) << out.error();
    auto f = onnx::read_floats(*out);
    ASSERT_FALSE(f.ok());
    EXPECT_EQ(f.error(), "tensor element type is int64, expected float");
}

TEST_F(OnnxTest, NonFiniteOutputsReadBackUnchanged) {
    // JSON has no literals for NaN or infinity, which is why the spec gives those values as
    // strings.
    auto s = onnx::Session::open(model("nan", R"({"inputs":[{"name":"x","type":"float","shape":[1]}],
        "output":{"kind":"constant","values":["nan","inf","-inf",0.25]}})"));
    ASSERT_TRUE(s.ok()) << s.error();
    std::vector<float> x = {1};
    auto t = onnx::tensor(std::span<const float>(x), {1});
    std::vector<onnx::NamedInput> in = {{"x", &*t}};
    auto out = s->run_first(in);
    ASSERT_TRUE(out.ok()) << out.error();
    auto f = onnx::read_floats(*out);
    ASSERT_TRUE(f.ok());
    ASSERT_EQ(f->size(), 4u);
    // NaN compares unequal even to itself, so it needs isnan; the infinities can be compared
    // directly.
    EXPECT_TRUE(std::isnan((*f)[0]));
    EXPECT_EQ((*f)[1], INFINITY);
    EXPECT_EQ((*f)[2], -INFINITY);
    EXPECT_EQ((*f)[3], 0.25f);
}

TEST_F(OnnxTest, OpenFailuresNameTheLoadStep) {
    auto missing = onnx::Session::open(dir_ / "nope.onnx");
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().starts_with("Load ONNX failed: ")) << missing.error();
    // The temporary stream is closed at the end of this statement, so the bytes are on file before
    // the open below.
    std::ofstream(dir_ / "garbage.onnx") << "not a model";
    onnx::OpenTexts texts;
    texts.load = "Load VieNeu ONNX failed: ";
    auto garbage = onnx::Session::open(dir_ / "garbage.onnx", texts);
    ASSERT_FALSE(garbage.ok());
    EXPECT_TRUE(garbage.error().starts_with("Load VieNeu ONNX failed: ")) << garbage.error();
    // The message must be longer than its prefix, so a cause has to follow it.
    EXPECT_GT(garbage.error().size(), texts.load.size());
}

TEST(ModelSlot, FilledOnceReusedAndDroppedAfterAnAbnormalEnd) {
    // The blocks below matter: a lease ends at its closing brace, before the same thread takes the
    // slot again.
    onnx::ModelSlot<std::string> slot;
    {
        auto l = slot.take();
        EXPECT_FALSE(l.was_reset());
        EXPECT_TRUE(l.empty());
        l.fill("model");
    }
    {
        auto l = slot.take();
        ASSERT_NE(l.get(), nullptr);
        EXPECT_EQ(*l.get(), "model");
    }
    // A job that throws while holding the lock marks the slot.
    try {
        auto l = slot.take();
        throw std::runtime_error("fault");
    } catch (const std::runtime_error&) {
    }
    {
        auto l = slot.take();
        EXPECT_TRUE(l.was_reset());
        // The string filled in earlier is gone, so a taker that sees the mark has to load afresh.
        EXPECT_TRUE(l.empty());
        l.fill("again");
    }
    {
        auto l = slot.take();
        EXPECT_FALSE(l.was_reset());  // the mark is cleared by the taker that saw it
        EXPECT_EQ(*l.get(), "again");
        // Has the same effect as the throw above, for a job that fails without an exception
        // leaving its scope.
        l.mark_failed();
    }
    // This temporary lease reads the mark and thereby clears it, so the next block starts from an
    // unmarked slot.
    EXPECT_TRUE(slot.take().was_reset());
    // An exception thrown and caught inside the holder's scope is no abnormal end.
    {
        auto l = slot.take();
        try {
            throw 1;
        } catch (int) {
        }
    }
    EXPECT_FALSE(slot.take().was_reset());
}

TEST(ModelSlot, ConcurrentTakersLoadOnce) {
    onnx::ModelSlot<int> slot;
    std::atomic<int> loads{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            auto l = slot.take();
            if (l.empty()) {
                ++loads;
                // Invites the other threads to run between the check and the fill. They must wait
                // for this lease to end and then find the slot filled, so one of the eight loads
                // and seven reuse.
                std::this_thread::yield();
                l.fill(1);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(loads.load(), 1);
}
