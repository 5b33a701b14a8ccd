#pragma once
// The one onnxruntime wrapper of the core: one environment per process,
// sessions created with 4 intra-operation threads, tensors over host buffers,
// runs with named inputs that answer the first output, and float read-back
// that checks the element type. Failure texts are onnxruntime's own cause;
// callers prefix them with their step name.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

struct OrtSession;
struct OrtValue;

namespace fennick::onnx {

inline constexpr int kIntraOpThreads = 4;

// An owned tensor value. A tensor made over a host buffer borrows it: the
// buffer must outlive the value.
class Value {
public:
    Value() = default;
    explicit Value(OrtValue* v) : v_(v) {}
    Value(Value&& o) noexcept : v_(o.v_) { o.v_ = nullptr; }
    Value& operator=(Value&& o) noexcept;
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    ~Value();
    OrtValue* get() const { return v_; }
    explicit operator bool() const { return v_ != nullptr; }

private:
    OrtValue* v_ = nullptr;
};

// Tensors over host buffers (no copy). Failure: onnxruntime's cause.
Result<Value> tensor(std::span<const float> data, std::vector<std::int64_t> shape);
Result<Value> tensor(std::span<const std::int64_t> data, std::vector<std::int64_t> shape);

// The value's data as 32-bit floats; a tensor of another element type fails
// with "tensor element type is <type>, expected float".
Result<std::vector<float>> read_floats(const Value& value);

// The value's shape (empty for a scalar).
Result<std::vector<std::int64_t>> shape_of(const Value& value);

struct NamedInput {
    std::string name;
    const Value* value;
};

// Failure texts of session creation, per step. The option and thread steps
// read the same for every model; the load step names the model.
struct OpenTexts {
    std::string options = "Create SessionBuilder failed: ";
    std::string threads = "Set intra threads failed: ";
    std::string load = "Load ONNX failed: ";
};

class Session {
public:
    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    // Creates the session from a model file (4 intra-operation threads). The
    // error text is the failed step's text followed by the cause.
    static Result<Session> open(const std::filesystem::path& model, const OpenTexts& texts = {});

    // Declared input and output names, in the graph's order.
    const std::vector<std::string>& input_names() const { return inputs_; }
    const std::vector<std::string>& output_names() const { return outputs_; }
    bool has_input(std::string_view name) const;

    // Runs with the given named inputs and answers the first output. A graph
    // without outputs fails. Failure: onnxruntime's cause.
    Result<Value> run_first(std::span<const NamedInput> inputs) const;

private:
    Session() = default;
    OrtSession* s_ = nullptr;
    std::vector<std::string> inputs_;
    std::vector<std::string> outputs_;
};

}  // namespace fennick::onnx
