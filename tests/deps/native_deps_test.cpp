/*
 * Shows that ONNX Runtime and whisper.cpp are linked and callable, with a short round of calls
 * into each and no model file.
 */
#include <gtest/gtest.h>
#include <onnxruntime_c_api.h>
#include <whisper.h>

#include <string>

TEST(NativeDeps, OnnxRuntimeCreatesEnvAndSessionOptions) {
    const OrtApi* api = OrtGetApiBase()->GetApi(ORT_API_VERSION);
    ASSERT_NE(api, nullptr);
    OrtEnv* env = nullptr;
    // This C API returns a status object on failure and null on success, so null is the good
    // result.
    ASSERT_EQ(api->CreateEnv(ORT_LOGGING_LEVEL_WARNING, "fennick-test", &env), nullptr);
    OrtSessionOptions* opts = nullptr;
    ASSERT_EQ(api->CreateSessionOptions(&opts), nullptr);
    EXPECT_EQ(api->SetIntraOpNumThreads(opts, 4), nullptr);
    api->ReleaseSessionOptions(opts);
    api->ReleaseEnv(env);
}

TEST(NativeDeps, WhisperReportsSystemInfo) {
    std::string info = whisper_print_system_info();
    EXPECT_FALSE(info.empty());
    // Loading a missing model fails cleanly instead of crashing.
    whisper_context_params p = whisper_context_default_params();
    EXPECT_EQ(whisper_init_from_file_with_params_no_state("/nonexistent/ggml-base.bin", p), nullptr);
}
