/*
 * Holds the one process-wide model slot and fills it from the model file. load_kokoro_session
 * gives the lock back on return, so whoever wants to run the model takes it again and must check
 * the slot once more, as kokoro_prewarm_task does.
 */
#include "kokoro_tts/session.hpp"

#include <vector>

#include "kokoro_tts/files.hpp"
#include "kokoro_tts/synthesis.hpp"

namespace fennick::kokoro_tts {

KokoroSlot& kokoro_slot() {
    static KokoroSlot slot;
    return slot;
}

Status load_kokoro_session(const std::filesystem::path& model) {
    // Held across the load, so callers arriving together open the file once.
    auto lock = kokoro_slot().take();
    if (lock.get()) return {};
    std::error_code ec;
    if (!std::filesystem::exists(model, ec)) return Err("Model not found at " + path_text(model) + ". Download first.");
    auto session = onnx::Session::open(model);
    if (!session) return session.take_error();
    lock.fill(std::move(*session));
    return {};
}

Status kokoro_prewarm_task(const std::filesystem::path& model) {
    std::error_code ec;
    // No model yet is a success here, not an error.
    if (!std::filesystem::exists(model, ec)) return {};
    if (auto st = load_kokoro_session(model); !st) return st;
    auto lock = kokoro_slot().take();
    if (lock.was_reset() || !lock.get()) return {};
    const std::vector<std::int64_t> ids = {0, 115, 0};
    const std::vector<float> style(kStyleWidth, 0.0f);
    (void)run_kokoro_inference(*lock.get(), ids, style, 1.0f);
    return {};
}

}  // namespace fennick::kokoro_tts
