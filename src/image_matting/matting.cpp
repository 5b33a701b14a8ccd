/*
 * Cuts a picture out of its background by running a model on a 320 x 320 copy and using the
 * enlarged mask as alpha. run_matting works in a fixed order: read and decode the input, find or
 * download the model, load the session, infer, then build and encode the PNG. Jobs share one
 * session slot, taken once to load and again to infer, and one download at a time. The two
 * background entry points run the same job on the blocking pool with exceptions turned into
 * errors.
 */
#include "image_matting/matting.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <vector>

#include "core/base64.hpp"
#include "core/download.hpp"
#include "core/files.hpp"
#include "core/http_client.hpp"
#include "core/runtime.hpp"
#include "core/settings.hpp"
#include "core/text.hpp"
#include "image_matting/imaging.hpp"
#include "onnx/model_slot.hpp"
#include "onnx/runtime.hpp"
#include "platform/folders/folders.hpp"

namespace fennick::image_matting {

namespace {

// Per channel in red, green, blue order, for samples already scaled to 0..1.
constexpr float kMean[3] = {0.485f, 0.456f, 0.406f};
constexpr float kStd[3] = {0.229f, 0.224f, 0.225f};
constexpr float kRangeFloor = 0.000001f;

onnx::ModelSlot<onnx::Session>& session_slot() {
    // Never deleted, so no destructor at exit can take the session away from a thread still using
    // it.
    static auto* slot = new onnx::ModelSlot<onnx::Session>();
    return *slot;
}

bool file_exists(const fs::path& p) {
    std::error_code ec;
    // The error_code form gives false instead of throwing when the path cannot be examined; a
    // directory counts as no file too.
    return fs::is_regular_file(p, ec);
}

std::string path_text(const fs::path& p) { return text::utf8_lossy(p.native()); }

const onnx::OpenTexts kOpenTexts{.options = "Create SessionBuilder failed: ",
                                 .threads = "Set intra threads failed: ",
                                 .load = "Load ONNX model failed: "};

// In process (no child that outlives the studio or follows a redirect to
// another scheme), whole, and loadable before it takes the model's name.
Status fetch_model_file(const fs::path& model) {
    // Asked again here because a job that saw no file may arrive just after another job's download
    // has finished.
    if (file_exists(model)) return {};
    std::error_code ec;
    fs::create_directories(model.parent_path(), ec);  // a failure shows up as the file's
    download::Job job;
    job.urls = {settings::matting_model_url()};
    job.target = model;
    job.max_bytes = kMaxModelBytes;
    job.check = [](const fs::path& temp) -> Status {
        // This session only proves that the file loads and is dropped at once; run_matting opens
        // the model again under its final name.
        auto s = onnx::Session::open(temp, kOpenTexts);
        if (!s) return s.take_error();
        return {};
    };
    auto out = download::fetch_model(job);
    if (out.ok()) return {};
    const download::Failure& f = *out.failure;
    // A load error already carries its own prefix from kOpenTexts, so it is passed on without the
    // download text.
    if (f.stage == download::Stage::Check) return Err(f.cause);
    std::string cause = f.stage == download::Stage::Status ? "HTTP " + http::status_text(f.status) : f.cause;
    return Err("Failed to download u2netp.onnx model via curl: " + cause);
}

// One download at a time: jobs that come meanwhile wait for it and share
// its outcome.
Status download_model(const fs::path& model) {
    static auto* flight = new download::Flight<bool>();
    // The value true is a placeholder, as download_model looks only at success or failure. The
    // path is captured by value, so the job does not depend on this call's stack.
    auto r = flight->run([model]() -> Result<bool> {
        if (auto st = fetch_model_file(model); !st) return st.take_error();
        return true;
    });
    if (!r) return r.take_error();
    return {};
}

// Larger inputs are refused before any of them is read or decoded; no
// picture within the pixel limits needs a bigger file.
constexpr std::uint64_t kMaxInputBytes = 1ull << 30;

Result<std::vector<std::uint8_t>> decode_base64_input(std::string_view text) {
    // Four characters decode to three bytes, so the size is estimated before decoding: 8
    // characters give 6. Dividing first keeps the product from overflowing.
    if (text.size() / 4 * 3 > kMaxInputBytes)
        return Err("Base64 decode error: image data too large (at most " + std::to_string(kMaxInputBytes) + " bytes)");
    auto b = base64::decode(text);
    if (!b) return Err("Base64 decode error: " + b.error());
    return b;
}

Result<std::vector<std::uint8_t>> input_bytes(const std::string& input) {
    if (input.rfind("data:", 0) == 0) {
        auto comma = input.find(',');
        if (comma == std::string::npos) return Err(std::string("Invalid data URL"));
        // The text before the comma is not read; decode_picture finds the format from the bytes
        // themselves.
        return decode_base64_input(std::string_view(input).substr(comma + 1));
    }
    std::error_code ec;
    // A path and bare base64 are both plain strings, so existence on disk decides. The length
    // limit spares long base64 the lookup, and a path that does not exist is treated as base64.
    if (!input.empty() && input.size() < 4096 && fs::exists(fs::path(input), ec)) {
        int fd = -1;
        struct stat st {};
        if (int e = files::open_regular(input.c_str(), fd, st)) return Err("Read file error: " + files::open_error_text(e));
        if (static_cast<std::uint64_t>(st.st_size) > kMaxInputBytes) {
            ::close(fd);
            return Err("Read file error: image file too large (" + std::to_string(st.st_size) + " bytes; at most " +
                       std::to_string(kMaxInputBytes) + ")");
        }
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        // A read may return fewer bytes than asked or be interrupted by a signal, so it is
        // repeated until the buffer is full or the file ends.
        while (got < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                // The error text is fetched before close, which can change errno.
                std::string why = text::last_os_error();
                ::close(fd);
                return Err("Read file error: " + why);
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        // Drops the unread tail if the file became shorter after its size was taken.
        bytes.resize(got);
        return bytes;
    }
    return decode_base64_input(input);
}

}  // namespace

OrderedJson to_json(const MattingResult& r) {
    OrderedJson j = OrderedJson::object();
    j["cutout_url"] = r.cutout_url;
    j["width"] = r.width;
    j["height"] = r.height;
    j["duration_ms"] = r.duration_ms;
    j["is_local"] = r.is_local;
    return j;
}

fs::path matting_model_path() {
    if (auto res = platform::folders::resource_dir()) {
        fs::path p = *res / "resources" / "models" / kModelFile;
        if (file_exists(p)) return p;
    }
    fs::path local = fs::path("resources") / "models" / kModelFile;
    if (file_exists(local)) return local;
    auto data = platform::folders::app_data_dir();
    fs::path models = (data ? *data : fs::path(".")) / "models";
    // Reached only when neither of the first two places has the model. This folder is where
    // downloads go, so leftover temporary files are cleared here.
    download::clear_stale_temp_files(models);
    return models / kModelFile;
}

OrderedJson check_matting_model_status() {
    fs::path p = matting_model_path();
    std::error_code ec;
    bool exists = fs::exists(p, ec);
    std::uint64_t size = 0;
    if (exists) {
        // A file that disappears after the existence test sets ec, and the size stays 0.
        auto s = fs::file_size(p, ec);
        if (!ec) size = s;
    }
    OrderedJson j = OrderedJson::object();
    j["model_exists"] = exists;
    j["model_path"] = path_text(p);
    j["model_size_bytes"] = size;
    return j;
}

Result<MattingResult> run_matting(const std::string& input) {
    auto started = std::chrono::steady_clock::now();
    // The input first: a missing or broken picture is told as such, and
    // never costs a model download.
    auto bytes = input_bytes(input);
    if (!bytes) return bytes.take_error();
    auto picture = decode_picture(*bytes);
    if (!picture) return Err("Failed to decode image: " + picture.error());
    // Frees the encoded input now that the decoded picture has replaced it.
    std::vector<std::uint8_t>().swap(*bytes);

    fs::path model = matting_model_path();
    if (!file_exists(model)) {
        if (auto d = download_model(model); !d) return d.take_error();
    }
    {
        auto lock = session_slot().take();
        if (lock.empty()) {
            // The file was there or downloaded a moment ago but can have been removed since, so it
            // is tested again before loading.
            if (!file_exists(model)) return Err("Model u2netp.onnx not found at " + path_text(model));
            auto s = onnx::Session::open(model, kOpenTexts);
            if (!s) return s.take_error();
            lock.fill(std::move(*s));
        }
    }

    // Must come before take_rgba8, which empties the picture; the resize also works in the
    // original depth this way.
    auto small = resized_rgb8(*picture, kModelSide, kModelSide);
    // From here on only the 8-bit copy is kept: the decoded samples go.
    const std::uint32_t width = picture->width, height = picture->height;
    auto rgba = take_rgba8(std::move(*picture));
    // The tensor is planar while small is interleaved: channel c of pixel i goes to c * 102400 +
    // i. A red sample of 255 becomes (1 - 0.485) / 0.229, about 2.249.
    std::vector<float> tensor_data(3 * kMaskValues);
    for (std::size_t i = 0; i < kMaskValues; ++i)
        for (int c = 0; c < 3; ++c)
            tensor_data[c * kMaskValues + i] = (static_cast<float>(small[i * 3 + c]) / 255.0f - kMean[c]) / kStd[c];

    auto lock = session_slot().take();
    // The slot was let go after loading, so another job may have changed it meanwhile; both tests
    // are needed before the session is used.
    if (lock.was_reset()) return Err(std::string("Matting session reset due to previous error. Try again."));
    onnx::Session* session = lock.get();
    if (!session) return Err(std::string("ONNX session not initialized"));
    auto input_tensor = onnx::tensor(std::span<const float>(tensor_data), {1, 3, kModelSide, kModelSide});
    if (!input_tensor) return Err("Create input tensor failed: " + input_tensor.error());
    // The model's own name for its first input is preferred; the fixed name serves only when the
    // session lists none.
    std::string name = session->input_names().empty() ? "input.1" : session->input_names().front();
    onnx::NamedInput in{name, &*input_tensor};
    auto output = session->run_first(std::span<const onnx::NamedInput>(&in, 1));
    if (!output) return Err("Inference execution failed: " + output.error());
    auto values = onnx::read_floats(*output);
    if (!values) return Err("Failed to extract output mask: " + values.error());
    if (values->size() < kMaskValues) {
        // The model is not what it should be: the next job starts afresh.
        lock.mark_failed();
        return Err("Failed to extract output mask: the model answered " + std::to_string(values->size()) +
                   " values, expected at least " + std::to_string(kMaskValues));
    }
    // The limits cover every value returned, though only the first kMaskValues of them become the
    // mask.
    float lo = std::numeric_limits<float>::infinity(), hi = -std::numeric_limits<float>::infinity();
    for (float v : *values) {
        if (std::isnan(v)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    float range = hi - lo;
    // Keeps the divisor positive: a mask with one value everywhere becomes 0 everywhere instead of
    // 0 / 0. With lo 0.25 and hi 0.75, a value of 0.5 gives 0.5 * 255 = 127.5, cut to 127.
    if (!(range >= kRangeFloor)) range = kRangeFloor;  // also when every value was NaN
    std::vector<std::uint8_t> mask(kMaskValues);
    for (std::size_t i = 0; i < kMaskValues; ++i) {
        float v = ((*values)[i] - lo) / range;
        if (std::isnan(v)) {
            mask[i] = 0;
            continue;
        }
        v = std::clamp(v, 0.0f, 1.0f) * 255.0f;
        mask[i] = static_cast<std::uint8_t>(std::min(255.0f, std::trunc(v)));
    }
    {
        auto alpha = resize_mask(mask, kModelSide, kModelSide, width, height);
        // The mask replaces the picture's own alpha and is not combined with it; the colours stay
        // as decoded.
        for (std::size_t i = 0; i < alpha.size(); ++i) rgba[i * 4 + 3] = alpha[i];
    }
    auto png = encode_png_rgba(rgba, width, height);
    // Pixels, PNG bytes and base64 text are each released once the next form exists, so a large
    // picture is not held in all of them together.
    std::vector<std::uint8_t>().swap(rgba);
    if (!png) return Err("PNG encoding error: " + png.error());
    MattingResult r;
    {
        std::string b64 = base64::encode(*png);
        std::vector<std::uint8_t>().swap(*png);
        constexpr std::string_view kPrefix = "data:image/png;base64,";
        r.cutout_url.reserve(kPrefix.size() + b64.size());
        r.cutout_url.append(kPrefix).append(b64);
    }
    r.width = width;
    r.height = height;
    r.duration_ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    return r;
}

namespace {

// A job that ends abnormally has marked the session slot on its way out.
Result<MattingResult> guarded_matting(const std::string& input) {
    // Without this an exception, such as a failed allocation, would skip the done callback in
    // start_matting and leave its caller unanswered.
    try {
        return run_matting(input);
    } catch (const std::exception& e) {
        return Err(std::string("Background task failed: ") + e.what());
    } catch (...) {
        return Err(std::string("Background task failed: unknown panic"));
    }
}

}  // namespace

Result<MattingResult> run_matting_in_background(const std::string& input) {
    return runtime::run_blocking<MattingResult>([input]() { return guarded_matting(input); });
}

void start_matting(std::string input, std::function<void(const Result<MattingResult>&)> done) {
    // The job owns the input and the callback, since the caller returns before it runs.
    runtime::spawn_blocking([input = std::move(input), done = std::move(done)] { done(guarded_matting(input)); });
}

}  // namespace fennick::image_matting
