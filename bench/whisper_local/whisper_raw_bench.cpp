// usage: whisper_raw_bench segments <f32le file> [model type]
//        whisper_raw_bench parse [minutes]
// "segments" prints the recognizer's raw segments of one run as JSON lines
// (after the model load) and the run's time; "parse" times reading one
// minute of samples sent as the page sends them (a JSON number array).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "command/command.hpp"
#include "core/json.hpp"
#include "whisper_local/transcribe.hpp"

using namespace fennick;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

int segments(const char* pcm_file, const char* model_type) {
    std::ifstream in(pcm_file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> pcm(bytes.size() / 4);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 4);
    auto t = Clock::now();
    auto r = whisper_local::recognize(pcm, std::nullopt, model_type);
    double ms = ms_since(t);
    if (!r) {
        std::cerr << r.error() << "\n";
        return 1;
    }
    for (const auto& s : *r) {
        Json j = {{"t0", s.t0}, {"t1", s.t1}, {"text", s.text}};
        std::cout << j.dump() << "\n";
    }
    std::cout << Json({{"ms", ms}}).dump() << "\n";
    return 0;
}

int parse(int minutes) {
    // Float32 samples written the way the page's JSON.stringify writes them.
    std::mt19937 rng(1);
    std::normal_distribution<float> d(0.0f, 0.1f);
    std::string text = "{\"pcm\":[";
    const std::size_t n = static_cast<std::size_t>(minutes) * 60 * 16000;
    char buf[40];
    for (std::size_t i = 0; i < n; ++i) {
        double v = static_cast<double>(d(rng));
        std::snprintf(buf, sizeof buf, "%.17g", v);
        if (i) text += ',';
        text += buf;
    }
    text += "]}";
    std::vector<double> runs;
    for (int rep = 0; rep < 5; ++rep) {
        auto t = Clock::now();
        command::CommandRequest req;
        req.name = "transcribe_whisper_local";
        req.body = Json::parse(text);
        auto pcm = command::Args(req).get<std::vector<float>>("pcm");
        runs.push_back(ms_since(t));
        if (!pcm || pcm->size() != n) return 1;
    }
    std::sort(runs.begin(), runs.end());
    std::cout << Json({{"minutes", minutes}, {"json_bytes", text.size()}, {"median_ms", runs[runs.size() / 2]}}).dump()
              << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "segments" && argc > 2) return segments(argv[2], argc > 3 ? argv[3] : "base");
    if (mode == "parse") return parse(argc > 2 ? std::atoi(argv[2]) : 1);
    std::cerr << "usage: whisper_raw_bench segments <f32le file> [model] | parse [minutes]\n";
    return 2;
}
