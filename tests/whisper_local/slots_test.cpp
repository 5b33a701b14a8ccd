// The model slots under concurrency, with the tiny generated model: a run
// waits while its model's slot is held, a deletion too, another model does
// not; a context loaded once serves later runs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "whisper_local/models.hpp"
#include "whisper_local/transcribe.hpp"

using namespace fennick::whisper_local;
namespace fs = std::filesystem;

namespace {

class Slots : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/fennick-whisper-slots-XXXXXX";
        root_ = mkdtemp(tmpl);
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
        fs::path models = whisper_models_dir();
        std::string cmd = std::string("/usr/bin/python3 ") + FENNICK_TINY_MODEL_SCRIPT + " " + (models / "ggml-base.bin").string();
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        fs::copy_file(models / "ggml-base.bin", models / "ggml-small.bin");
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    static std::vector<float> noise() {
        std::vector<float> pcm(16000 * 3);
        for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = 0.3f * static_cast<float>(std::sin(i * 0.07) * std::sin(i * 0.0011));
        return pcm;
    }
    static inline fs::path root_;
};

TEST_F(Slots, SameModelWaitsOtherModelRunsOneLoadServesBoth) {
    auto pcm = noise();
    auto first = transcribe(pcm, std::nullopt, "base");
    ASSERT_TRUE(first) << first.error();
    whisper_context* loaded = slot(ModelKey::Base).context;
    ASSERT_NE(loaded, nullptr);

    std::atomic<bool> done{false};
    std::optional<bool> ok;
    std::unique_lock held(slot(ModelKey::Base).lock);  // as a running transcription holds it
    std::thread waiting([&] {
        ok = static_cast<bool>(transcribe(pcm, "en", "base"));
        done = true;
    });
    auto other = transcribe(pcm, std::nullopt, "small");  // finishes while base is held
    EXPECT_TRUE(other) << other.error();
    EXPECT_FALSE(done.load());
    held.unlock();
    waiting.join();
    EXPECT_TRUE(ok.value_or(false));
    EXPECT_EQ(slot(ModelKey::Base).context, loaded);  // loaded once, used twice
}

TEST_F(Slots, DeletionWaitsForTheSlot) {
    auto pcm = noise();
    if (!slot(ModelKey::Small).context) ASSERT_TRUE(transcribe(pcm, std::nullopt, "small"));
    ASSERT_NE(slot(ModelKey::Small).context, nullptr);
    std::atomic<bool> done{false};
    std::unique_lock held(slot(ModelKey::Small).lock);
    std::thread deleting([&] {
        EXPECT_TRUE(delete_model("small"));
        done = true;
    });
    // Another model's run is not held up meanwhile.
    EXPECT_TRUE(transcribe(pcm, std::nullopt, "base"));
    EXPECT_FALSE(done.load());
    EXPECT_TRUE(fs::exists(model_path(ModelKey::Small)));
    held.unlock();
    deleting.join();
    EXPECT_FALSE(fs::exists(model_path(ModelKey::Small)));
    EXPECT_EQ(slot(ModelKey::Small).context, nullptr);
}

}  // namespace
