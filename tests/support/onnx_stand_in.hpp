#pragma once
// Stand-in ONNX models for C++ tests: writes a small graph described by a
// JSON spec (see onnx_models.py beside this file) with the system Python and
// python3-onnx.
#include <filesystem>
#include <string>

#include "core/process.hpp"
#include "core/result.hpp"

namespace fennick::testing {

inline std::filesystem::path onnx_models_script() {
    return std::filesystem::path(__FILE__).parent_path() / "onnx_models.py";
}

// Writes the model to `out` and answers its path.
inline Result<std::filesystem::path> make_stand_in_model(const std::filesystem::path& out, const std::string& spec) {
    process::Spec s;
    s.program = "/usr/bin/python3";
    s.args = {onnx_models_script().string(), out.string(), spec};
    auto r = process::run_capture(s);
    if (!r) return r.take_error();
    if (!r->status.success()) return Err("model generator failed: " + r->err);
    return out;
}

}  // namespace fennick::testing
