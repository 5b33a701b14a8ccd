// kokoro_speak through the real dispatcher (task, blocking pool, voice file,
// inference under the slot lock, peak normalisation, WAV, base64) against a
// bare onnxruntime run of the same stand-in model with the same input (the C
// API directly: tensors, run, output copied out). The stand-in echoes its
// inputs after a tone of 1 s or 10 s of samples, so the answer has the size
// of real speech.
#include <onnxruntime_c_api.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "lib/dispatcher.hpp"
#include "onnx_stand_in.hpp"

using namespace fennick;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Works on its own copy, so the caller's times keep their order. With an even count it takes the
// upper of the two middle values: 40 runs give index 20.
double median_ms(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The C API returns a null status on success; anything else prints the message and ends the
// process, so the calls below need no error paths of their own.
void check(OrtStatus* st, const OrtApi* api) {
    if (st) {
        std::fprintf(stderr, "onnxruntime: %s\n", api->GetErrorMessage(st));
        std::exit(1);
    }
}

// Turns the asynchronous command into a blocking call: the answer channel's sink fulfils the
// promise and f.get() waits for it. The channel delivers one answer at most, so the promise is not
// set twice, and a request dropped without an answer still arrives here as a failure instead of
// blocking forever.
std::string speak(const Json& args) {
    std::promise<command::Answer> p;
    auto f = p.get_future();
    command::CommandRequest req;
    req.name = "kokoro_speak";
    req.body = args;
    req.answer = command::AnswerChannel("kokoro_speak", [&p](command::Answer a) { p.set_value(std::move(a)); });
    lib::dispatch_command(std::move(req));
    auto a = f.get();
    if (!a.ok) {
        std::fprintf(stderr, "kokoro_speak failed: %s\n", a.payload.c_str());
        std::exit(1);
    }
    return a.payload;
}

// One output size in this process (the slot keeps the first model it loads).
int run_size(int seconds, int runs) {
    // The process id keeps the folders of the two child processes apart.
    fs::path root = fs::temp_directory_path() / ("fennick-kokoro-bench-" + std::to_string(::getpid()));
    fs::path models = root / "data" / "com.orlune.fennick" / "models";
    fs::create_directories(models);
    fs::create_directories(root / "resources" / "kokoro" / "voices");
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    // Relative paths now resolve inside the temporary root, where the resources folder was just
    // created.
    fs::current_path(root);
    {
        // 512 rows of 256 floats, 524,288 bytes, all 0.01. Any 256 values taken from it equal the
        // `style` vector of the bare run, so both sides feed the model the same style.
        std::vector<float> rows(512 * 256, 0.01f);
        // The stream is a temporary, closed and flushed at the end of this statement, so the file
        // is complete before the first speak().
        std::ofstream(root / "resources" / "kokoro" / "voices" / "af_bella.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(rows.data()), rows.size() * 4);
    }
    // 102 ids with a zero at each end; the 100 between them cycle through 40 to 99: i = 1 gives
    // 41, i = 60 gives 40 and i = 100 gives 80.
    std::vector<std::int64_t> ids(102, 0);
    for (std::size_t i = 1; i + 1 < ids.size(); ++i) ids[i] = 40 + static_cast<std::int64_t>(i % 60);
    Json args = {{"tokens", ids}, {"voice", "af_bella"}, {"speed", 1.0}};

    fs::path model = models / "kokoro_v1_fp16.onnx";
    // The input names and types have to match in_names and the tensors of the bare run below. The
    // tone is 24,000 samples per second of output, so 240,000 for the 10 s case.
    const std::string spec =
        R"({"inputs":[{"name":"input_ids","type":"int64","shape":[1,"n"]},{"name":"style","type":"float","shape":[1,256]},)"
        R"({"name":"speed","type":"float","shape":[1]}],"output":{"kind":"echo","tone":)" +
        std::to_string(24000 * seconds) + "}}";
    auto made = testing::make_stand_in_model(model, spec);
    if (!made) {
        std::fprintf(stderr, "%s\n", made.error().c_str());
        return 1;
    }

    speak(args);  // load and warm
    std::vector<double> cmd_ms;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        speak(args);
        cmd_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    const OrtApi* api = OrtGetApiBase()->GetApi(ORT_API_VERSION);
    OrtEnv* env = nullptr;
    check(api->CreateEnv(ORT_LOGGING_LEVEL_ERROR, "bench", &env), api);
    OrtSessionOptions* opts = nullptr;
    check(api->CreateSessionOptions(&opts), api);
    check(api->SetIntraOpNumThreads(opts, 4), api);
    OrtSession* session = nullptr;
    check(api->CreateSession(env, model.c_str(), opts, &session), api);
    OrtMemoryInfo* mem = nullptr;
    check(api->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &mem), api);
    std::vector<float> style(256, 0.01f), speed = {1.0f};
    const char* in_names[] = {"input_ids", "style", "speed"};
    const char* out_names[] = {"out"};
    std::vector<double> bare_ms;
    // One pass more than `runs`: the first warms the session and is not recorded, as the first
    // speak() was not.
    for (int i = 0; i < runs + 1; ++i) {
        auto t0 = Clock::now();
        std::int64_t s_ids[] = {1, static_cast<std::int64_t>(ids.size())}, s_style[] = {1, 256}, s_speed[] = {1};
        OrtValue* in[3] = {};
        // These tensors wrap the caller's memory without copying it, so `ids`, `style` and `speed`
        // must stay alive and unresized until the values are released. Lengths are in bytes: 102
        // ids are 816.
        check(api->CreateTensorWithDataAsOrtValue(mem, ids.data(), ids.size() * 8, s_ids, 2,
                                                  ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64, &in[0]), api);
        check(api->CreateTensorWithDataAsOrtValue(mem, style.data(), style.size() * 4, s_style, 2,
                                                  ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &in[1]), api);
        check(api->CreateTensorWithDataAsOrtValue(mem, speed.data(), 4, s_speed, 1,
                                                  ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &in[2]), api);
        // A null output makes the runtime allocate the tensor, which then has to be released here.
        OrtValue* out = nullptr;
        check(api->Run(session, nullptr, in_names, in, 3, out_names, 1, &out), api);
        OrtTensorTypeAndShapeInfo* info = nullptr;
        check(api->GetTensorTypeAndShape(out, &info), api);
        std::size_t count = 0;
        check(api->GetTensorShapeElementCount(info, &count), api);
        float* data = nullptr;
        check(api->GetTensorMutableData(out, reinterpret_cast<void**>(&data)), api);
        // `data` points into `out`, so the samples are copied before the release. The copy and the
        // releases both count towards the bare time.
        std::vector<float> samples(data, data + count);
        api->ReleaseTensorTypeAndShapeInfo(info);
        api->ReleaseValue(out);
        for (auto* v : in) api->ReleaseValue(v);
        if (i > 0) bare_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    double c = median_ms(cmd_ms), b = median_ms(bare_ms);
    std::printf("| %d s (%d samples) | %.2f ms | %.3f ms | %.2f ms | %.0f |\n", seconds, 24000 * seconds, c, b, c - b,
                c / b);
    // The child leaves through _Exit, which does not flush stdio; without this the row could be
    // lost when the output is a pipe or file.
    std::fflush(stdout);
    // Steps out of the folder before deleting it, so the process is not left in a removed working
    // directory.
    fs::current_path("/");
    fs::remove_all(root);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 40;
    std::printf("| output | kokoro_speak | bare onnxruntime run | overhead | ratio |\n|---|---|---|---|---|\n");
    // Flushed before fork(): a header still in the buffer would be copied into each child and
    // printed again by its own flush.
    std::fflush(stdout);
    for (int seconds : {1, 10}) {
        pid_t pid = fork();
        // Each size gets a fresh process, as the model slot would otherwise keep the first model.
        // _Exit skips the exit handlers and static destructors inherited from the parent.
        if (pid == 0) std::_Exit(run_size(seconds, runs));
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal counts as a failure too, and the remaining sizes are not run.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
    return 0;
}
