#pragma once
// The Kokoro session slot: one process-wide lock over the loaded model and
// its failure mark; every user of the model goes through it.
#include <filesystem>

#include "core/result.hpp"
#include "onnx/model_slot.hpp"
#include "onnx/runtime.hpp"

namespace fennick::kokoro_tts {

using KokoroSlot = onnx::ModelSlot<onnx::Session>;

KokoroSlot& kokoro_slot();

// Makes sure the slot holds a session (loading the file once); a marked slot
// is dropped first and loaded afresh. Never downloads.
Status load_kokoro_session(const std::filesystem::path& model);

// The warm-up: loads the model when its file exists and runs one short
// inference, whose result is discarded.
Status kokoro_prewarm_task(const std::filesystem::path& model);

}  // namespace fennick::kokoro_tts
