#pragma once
// The recognition library's loader trusts its file: a tensor with more than
// four dimensions overruns its stack, huge mel or vocabulary sizes make it
// allocate without bound, sizes the file does not hold make it read garbage,
// and a weight type it cannot map stops the process on an assertion.
// This walks a ggml model file's header, vocabulary and tensor records and
// checks every field against what the loader can hold, before it sees them.
#include <filesystem>

#include "core/result.hpp"

namespace fennick::whisper_local {

// The answer text for a file that fails the check.
inline constexpr const char* kDamagedModel = "model file is damaged";

// Succeeds for a file the loader can take; else names the first field out of
// bounds (for tests and logs; users see kDamagedModel).
Status check_model_file(const std::filesystem::path& path);

}  // namespace fennick::whisper_local
