// The cut-out's own work around the model (resize into the model, tensor
// filling, mask building, resize back, alpha, PNG encoding) against a bare
// onnxruntime run of the same model, for 1080p and 4K sources.
//   matting_bench [model.onnx]   (default: a model under resources/models)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "image_matting/imaging.hpp"
#include "onnx/runtime.hpp"

using namespace fennick;
using namespace fennick::image_matting;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Takes the middle of the sorted times, so one slow outlier does not move the figure: 7 runs give
// index 3, the fourth fastest. `runs` must be at least 1, since an empty vector has no middle
// element to read.
template <class F>
double median_ms(int runs, F&& f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto s = Clock::now();
        f();
        t.push_back(ms_since(s));
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

Picture synthetic(std::uint32_t w, std::uint32_t h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba8.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // Pixels lie row by row, four bytes each. The index is widened to size_t before
            // multiplying, as the allocation above is.
            auto* px = &p.rgba8[(static_cast<std::size_t>(y) * w + x) * 4];
            px[0] = static_cast<std::uint8_t>(x * 7 + y);
            px[1] = static_cast<std::uint8_t>(y * 3);
            px[2] = static_cast<std::uint8_t>((x ^ y) & 0xff);
            px[3] = 255;
        }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    const char* model = argc > 1 ? argv[1] : "resources/models/u2netp.onnx";
    auto session = onnx::Session::open(model);
    if (!session) {
        std::fprintf(stderr, "%s\n", session.error().c_str());
        return 1;
    }
    // One planar 1x3x320x320 image, 307,200 floats. Inference is timed once on this constant
    // input, as the model's input size does not depend on the source size.
    std::vector<float> input(3 * 320 * 320, 0.1f);
    auto tensor = onnx::tensor(std::span<const float>(input), {1, 3, 320, 320});
    // The named input only points at `tensor`, which therefore has to outlive the timed runs.
    onnx::NamedInput in{session->input_names().front(), &*tensor};
    std::vector<float> mask_values;
    double infer = median_ms(7, [&] {
        auto out = session->run_first(std::span<const onnx::NamedInput>(&in, 1));
        // Reading the floats out is part of the timed work.
        mask_values = *onnx::read_floats(*out);
    });
    std::printf("| source | pre ms | inference ms | post ms (mask, alpha, PNG) | (pre+post) / inference |\n|---|---|---|---|---|\n");
    for (auto [w, h] : {std::pair{1920u, 1080u}, std::pair{3840u, 2160u}}) {
        Picture p = synthetic(w, h);
        double pre = median_ms(5, [&] {
            auto small = resized_rgb8(p, 320, 320);
            // Turns interleaved RGB into three planes of 102,400 values: pixel 5, channel 2 is
            // read from small[17] and lands at input[204805]. A byte of 255 becomes (1 - 0.45) /
            // 0.22 = 2.5.
            for (std::size_t i = 0; i < 320 * 320; ++i)
                for (int c = 0; c < 3; ++c) input[c * 102400 + i] = (small[i * 3 + c] / 255.0f - 0.45f) / 0.22f;
        });
        std::vector<std::uint8_t> mask(102400);
        for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<std::uint8_t>(i % 251);
        double post = median_ms(3, [&] {
            auto alpha = resize_mask(mask, 320, 320, w, h);
            auto rgba = to_rgba8(p);
            // Expects one mask value per source pixel and overwrites that pixel's fourth byte, so
            // the resize has to return w * h values.
            for (std::size_t i = 0; i < alpha.size(); ++i) rgba[i * 4 + 3] = alpha[i];
            auto png = encode_png_rgba(rgba, w, h);
        });
        std::printf("| %ux%u | %.1f | %.1f | %.1f | %.2f |\n", w, h, pre, infer, post, (pre + post) / infer);
    }
    return 0;
}
