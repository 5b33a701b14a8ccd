/*
 * Wraps the onnxruntime C API in owning types and Result values. Session::open fetches the shared
 * environment, creates the session and reads its input and output names; tensor() wraps host
 * buffers as inputs; run_first runs the graph, and read_floats and shape_of read a value back.
 * Calls that report an OrtStatus have it turned into text and released at once, so no status
 * leaves this code. The environment and the CPU memory description are created once and kept until
 * the process ends.
 */
#include "onnx/runtime.hpp"

#include <onnxruntime_c_api.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace fennick::onnx {

namespace {

// Looked up once, then shared. GetApi answers null when the library is older than the headers,
// which environment() tests before its own first call through here.
const OrtApi& api() {
    static const OrtApi* a = OrtGetApiBase()->GetApi(ORT_API_VERSION);
    return *a;
}

// Turns a status into its message (and releases it); nullptr is success.
std::string take_message(OrtStatus* st) {
    // The message belongs to the status, so it is copied before the release. Call this only with a
    // non-null status.
    std::string m = api().GetErrorMessage(st);
    api().ReleaseStatus(st);
    return m.empty() ? "onnxruntime error" : m;
}

// The process's environment, created on first use and never released:
// sessions may live until the process ends.
Result<OrtEnv*> environment() {
    // Held during creation too, so two threads opening their first sessions together still end up
    // with one environment.
    static std::mutex m;
    static OrtEnv* env = nullptr;
    std::lock_guard g(m);
    if (env) return env;
    if (!OrtGetApiBase()->GetApi(ORT_API_VERSION)) return Err("onnxruntime does not offer API version " + std::to_string(ORT_API_VERSION));
    if (OrtStatus* st = api().CreateEnv(ORT_LOGGING_LEVEL_ERROR, "fennick", &env)) {
        // Leaves the slot empty after a failure, so the next call tries again.
        env = nullptr;
        return Err(take_message(st));
    }
    return env;
}

const OrtMemoryInfo* cpu_memory() {
    // Initialised once, failure included: after a null result later calls answer null as well, and
    // make_tensor reports it.
    static OrtMemoryInfo* info = [] {
        OrtMemoryInfo* i = nullptr;
        if (OrtStatus* st = api().CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &i)) {
            api().ReleaseStatus(st);
            return static_cast<OrtMemoryInfo*>(nullptr);
        }
        return i;
    }();
    return info;
}

// Checks the shape against the buffer before onnxruntime sees either. Shape {1, 3, 2} needs 6
// elements; an empty shape is a scalar and needs 1, since the product starts at 1; a zero
// dimension needs an empty buffer. The result borrows the data, so the caller keeps the buffer
// alive until the value is gone.
template <class T>
Result<Value> make_tensor(std::span<const T> data, std::vector<std::int64_t> shape,
                          ONNXTensorElementDataType type) {
    std::int64_t count = 1;
    for (auto d : shape) {
        if (d < 0) return Err("negative tensor dimension " + std::to_string(d));
        count *= d;
    }
    if (static_cast<std::uint64_t>(count) != data.size())
        return Err("tensor shape holds " + std::to_string(count) + " elements but the buffer has " +
                   std::to_string(data.size()));
    if (!cpu_memory()) return Err("cannot describe CPU memory");
    OrtValue* v = nullptr;
    // onnxruntime wants a mutable pointer but only reads an input tensor.
    void* p = const_cast<T*>(data.data());
    // An empty span may have a null data pointer. This static stands in for it, giving a valid
    // address that outlives the value; with a size of 0 bytes nothing is read from it.
    static T empty{};
    if (!p) p = &empty;
    if (OrtStatus* st = api().CreateTensorWithDataAsOrtValue(cpu_memory(), p, data.size() * sizeof(T), shape.data(),
                                                             shape.size(), type, &v))
        return Err(take_message(st));
    return Value(v);
}

// Used only to word the type mismatch in read_floats; element types without a case read "unknown".
const char* type_name(ONNXTensorElementDataType t) {
    switch (t) {
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT: return "float";
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8: return "uint8";
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT8: return "int8";
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT16: return "uint16";
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT16: return "int16";
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32: return "int32";
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64: return "int64";
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_STRING: return "string";
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_BOOL: return "bool";
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT16: return "float16";
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_DOUBLE: return "double";
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT32: return "uint32";
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT64: return "uint64";
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_BFLOAT16: return "bfloat16";
        default: return "unknown";
    }
}

// Releases the shape info on every return path. The API call fills p through its address, and p
// stays null if that call fails.
struct TypeInfo {
    OrtTensorTypeAndShapeInfo* p = nullptr;
    ~TypeInfo() {
        if (p) api().ReleaseTensorTypeAndShapeInfo(p);
    }
};

// Lists the names by index, so their order is the graph's and the first output name is the one
// run_first asks for.
Result<std::vector<std::string>> names(OrtSession* s, bool inputs) {
    // The default allocator belongs to onnxruntime and is not released here.
    OrtAllocator* alloc = nullptr;
    if (OrtStatus* st = api().GetAllocatorWithDefaultOptions(&alloc)) return Err(take_message(st));
    std::size_t n = 0;
    if (OrtStatus* st = inputs ? api().SessionGetInputCount(s, &n) : api().SessionGetOutputCount(s, &n))
        return Err(take_message(st));
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) {
        char* name = nullptr;
        OrtStatus* st = inputs ? api().SessionGetInputName(s, i, alloc, &name)
                               : api().SessionGetOutputName(s, i, alloc, &name);
        if (st) return Err(take_message(st));
        // Copied first, then handed back to the allocator that made it; the session's lists own
        // plain strings.
        out.emplace_back(name);
        alloc->Free(alloc, name);
    }
    return out;
}

}  // namespace

Value& Value::operator=(Value&& o) noexcept {
    // Without this test a self-move would release the value and then go on holding the dead
    // pointer.
    if (this != &o) {
        if (v_) api().ReleaseValue(v_);
        v_ = o.v_;
        o.v_ = nullptr;
    }
    return *this;
}

Value::~Value() {
    if (v_) api().ReleaseValue(v_);
}

Result<Value> tensor(std::span<const float> data, std::vector<std::int64_t> shape) {
    return make_tensor(data, std::move(shape), ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT);
}

Result<Value> tensor(std::span<const std::int64_t> data, std::vector<std::int64_t> shape) {
    return make_tensor(data, std::move(shape), ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64);
}

Result<std::vector<float>> read_floats(const Value& value) {
    // Covers default-made and moved-from values, whose handle is null.
    if (!value) return Err("no output value");
    int is_tensor = 0;
    if (OrtStatus* st = api().IsTensor(value.get(), &is_tensor)) return Err(take_message(st));
    if (!is_tensor) return Err("output is not a tensor");
    TypeInfo info;
    if (OrtStatus* st = api().GetTensorTypeAndShape(value.get(), &info.p)) return Err(take_message(st));
    ONNXTensorElementDataType type{};
    if (OrtStatus* st = api().GetTensorElementType(info.p, &type)) return Err(take_message(st));
    // Has to precede the cast below, which would otherwise read the bytes of, say, an int64 tensor
    // as floats.
    if (type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
        return Err(std::string("tensor element type is ") + type_name(type) + ", expected float");
    std::size_t count = 0;
    if (OrtStatus* st = api().GetTensorShapeElementCount(info.p, &count)) return Err(take_message(st));
    // An empty tensor is a valid answer, and its data pointer is never asked for.
    if (count == 0) return std::vector<float>();
    void* data = nullptr;
    if (OrtStatus* st = api().GetTensorMutableData(value.get(), &data)) return Err(take_message(st));
    const float* f = static_cast<const float*>(data);
    // Copies the data out, so the result stays usable after the value is released.
    return std::vector<float>(f, f + count);
}

Result<std::vector<std::int64_t>> shape_of(const Value& value) {
    if (!value) return Err("no value");
    TypeInfo info;
    if (OrtStatus* st = api().GetTensorTypeAndShape(value.get(), &info.p)) return Err(take_message(st));
    std::size_t dims = 0;
    if (OrtStatus* st = api().GetDimensionsCount(info.p, &dims)) return Err(take_message(st));
    std::vector<std::int64_t> out(dims);
    // A scalar has no dimensions, so there is nothing to fetch and the empty vector is the answer.
    if (dims)
        if (OrtStatus* st = api().GetDimensions(info.p, out.data(), dims)) return Err(take_message(st));
    return out;
}

Session::Session(Session&& o) noexcept
    : s_(o.s_), inputs_(std::move(o.inputs_)), outputs_(std::move(o.outputs_)) {
    // Leaves one owner, so the moved-from session's destructor releases nothing.
    o.s_ = nullptr;
}

Session& Session::operator=(Session&& o) noexcept {
    if (this != &o) {
        if (s_) api().ReleaseSession(s_);
        s_ = o.s_;
        o.s_ = nullptr;
        inputs_ = std::move(o.inputs_);
        outputs_ = std::move(o.outputs_);
    }
    return *this;
}

Session::~Session() {
    if (s_) api().ReleaseSession(s_);
}

// Each step prefixes its own text to the cause: with the default texts a file that cannot be
// loaded gives "Load ONNX failed: " and onnxruntime's message. Failing to get the environment
// counts as the options step, failing to read the names as the load step.
Result<Session> Session::open(const std::filesystem::path& model, const OpenTexts& texts) {
    auto env = environment();
    if (!env) return Err(texts.options + env.error());
    OrtSessionOptions* opts = nullptr;
    if (OrtStatus* st = api().CreateSessionOptions(&opts)) return Err(texts.options + take_message(st));
    // Frees the options on every return; a created session does not need them any longer.
    struct OptsGuard {
        OrtSessionOptions* o;
        ~OptsGuard() { api().ReleaseSessionOptions(o); }
    } opts_guard{opts};
    if (OrtStatus* st = api().SetIntraOpNumThreads(opts, kIntraOpThreads)) return Err(texts.threads + take_message(st));
    // Made before the names are read, so its destructor releases the native session if either
    // names() call fails.
    Session s;
    if (OrtStatus* st = api().CreateSession(*env, model.c_str(), opts, &s.s_)) {
        s.s_ = nullptr;
        return Err(texts.load + take_message(st));
    }
    auto in = names(s.s_, true);
    if (!in) return Err(texts.load + in.error());
    auto out = names(s.s_, false);
    if (!out) return Err(texts.load + out.error());
    s.inputs_ = std::move(*in);
    s.outputs_ = std::move(*out);
    return s;
}

bool Session::has_input(std::string_view name) const {
    return std::find(inputs_.begin(), inputs_.end(), name) != inputs_.end();
}

// The name and value arrays only borrow from `inputs`, which must stay alive and unchanged until
// Run returns. They are filled in step, so entry i of one belongs to entry i of the other.
Result<Value> Session::run_first(std::span<const NamedInput> inputs) const {
    if (outputs_.empty()) return Err("the model declares no output");
    std::vector<const char*> in_names;
    std::vector<const OrtValue*> in_values;
    for (const auto& i : inputs) {
        // Stops a null pointer or an empty Value here, with the input's name in the message,
        // before Run gets the handle.
        if (!i.value || !*i.value) return Err("input " + i.name + " has no value");
        in_names.push_back(i.name.c_str());
        in_values.push_back(i.value->get());
    }
    const char* out_name = outputs_.front().c_str();
    OrtValue* out = nullptr;
    // Asks for one output only. The null second argument means default run options.
    if (OrtStatus* st = api().Run(s_, nullptr, in_names.data(), in_values.data(), in_values.size(), &out_name, 1, &out))
        return Err(take_message(st));
    // Run allocated this output, so the returned Value now owns it.
    return Value(out);
}

}  // namespace fennick::onnx
