#include "core/json.hpp"

namespace fennick {

namespace {
template <class J>
std::string dump(const J& v, int indent) {
    return v.dump(indent, ' ', false, nlohmann::detail::error_handler_t::replace);
}
}  // namespace

std::string to_json_text(const Json& value) { return dump(value, -1); }
std::string to_json_text(const OrderedJson& value) { return dump(value, -1); }
std::string to_pretty_json_text(const Json& value) { return dump(value, 2); }
std::string to_pretty_json_text(const OrderedJson& value) { return dump(value, 2); }

std::string json_quote(std::string_view text) { return dump(Json(std::string(text)), -1); }

namespace {
std::string escape_line_separators(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE2 &&
            static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}
}  // namespace

std::string to_script_literal(const OrderedJson& value) { return escape_line_separators(to_json_text(value)); }
std::string to_script_literal(const Json& value) { return escape_line_separators(to_json_text(value)); }

}  // namespace fennick

namespace fennick {

namespace {

// Builds the tree like the library's own reader, with the depth bound and
// the array capture.
class TreeBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit TreeBuilder(const JsonReadOptions& o) : opts_(o) {}

    bool null() { return value(Json(nullptr)); }
    bool boolean(bool v) { return value(Json(v)); }
    bool number_integer(number_integer_t v) {
        if (sink_ && skip_ == 0) return sink_->on_integer(v), true;
        return value(Json(v));
    }
    bool number_unsigned(number_unsigned_t v) {
        if (sink_ && skip_ == 0) return sink_->on_unsigned(v), true;
        return value(Json(v));
    }
    bool number_float(number_float_t v, const string_t&) {
        if (sink_ && skip_ == 0) return sink_->on_float(v), true;
        return value(Json(v));
    }
    bool string(string_t& v) { return value(Json(std::move(v))); }
    bool binary(binary_t& v) { return value(Json::binary(std::move(v))); }

    bool start_object(std::size_t) {
        if (!deeper()) return false;
        if (sink_) return skip_open(Json::object());
        Json* j = place(Json::object());
        stack_.push_back(j);
        keys_.emplace_back();
        return true;
    }
    bool key(string_t& k) {
        if (!sink_) keys_.back() = k;
        return true;
    }
    bool end_object() { return close(); }

    bool start_array(std::size_t) {
        if (!deeper()) return false;
        if (sink_) return skip_open(Json::array());
        if (opts_.capture && !stack_.empty() && stack_.back()->is_object()) {
            std::vector<std::string> path(keys_.begin(), keys_.end());
            if (JsonArraySink* s = opts_.capture(path, root_)) {
                sink_ = s;
                skip_ = 0;
                return true;
            }
        }
        Json* j = place(Json::array());
        stack_.push_back(j);
        keys_.emplace_back();
        return true;
    }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error_ = e.what();
        return false;
    }

    Json take() { return std::move(root_); }
    std::string error() const {
        if (too_deep_) return "JSON nested deeper than " + std::to_string(opts_.max_depth) + " levels";
        return error_.empty() ? std::string("invalid JSON") : error_;
    }

private:
    bool deeper() {
        if (++depth_ > opts_.max_depth) {
            too_deep_ = true;
            return false;
        }
        return true;
    }
    bool skip_open(const Json& kind) {
        if (skip_ == 0) sink_->on_other(kind);
        ++skip_;
        return true;
    }
    bool close() {
        --depth_;
        if (sink_) {
            if (skip_ == 0) sink_ = nullptr;  // the captured array ends
            else --skip_;
            return true;
        }
        stack_.pop_back();
        keys_.pop_back();
        return true;
    }
    bool value(Json v) {
        if (sink_) {
            if (skip_ == 0) sink_->on_other(v);
            return true;
        }
        place(std::move(v));
        return true;
    }
    Json* place(Json v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Json* top = stack_.back();
        if (top->is_array()) {
            top->push_back(std::move(v));
            return &top->back();
        }
        Json& slot = (*top)[keys_.back()];
        slot = std::move(v);
        return &slot;
    }

    const JsonReadOptions& opts_;
    Json root_;
    std::vector<Json*> stack_;
    std::vector<std::string> keys_;  // per open container: the member key being read ("" in arrays)
    JsonArraySink* sink_ = nullptr;
    std::size_t skip_ = 0;  // containers open inside the captured array
    std::size_t depth_ = 0;
    bool too_deep_ = false;
    std::string error_;
};

}  // namespace

Result<Json> read_json(std::string_view text, const JsonReadOptions& options) {
    TreeBuilder b(options);
    bool ok = Json::sax_parse(text.data(), text.data() + text.size(), &b, Json::input_format_t::json, true);
    if (!ok) return Err(b.error());
    return b.take();
}

Result<Json> read_json(std::istream& in, const JsonReadOptions& options) {
    TreeBuilder b(options);
    bool ok = Json::sax_parse(in, &b, Json::input_format_t::json, true);
    if (!ok) return Err(b.error());
    return b.take();
}

}  // namespace fennick
