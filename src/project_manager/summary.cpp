// The listing's summary of one document: a single pass over the text that
// checks it is JSON (the rules the store's JSON reader applies) and keeps
// only the top level's listed members. Nothing else is decoded or copied,
// so a document carrying megabytes of scenes costs a scan, not a tree.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/json.hpp"
#include "project_manager/store.hpp"

namespace fennick::project_manager {

namespace {

enum class Slot { None, ProjectId, Title, VisualStyle, AspectRatio, UpdatedAt, Scenes, Thumbnail, Cover };

struct Field {
    bool present = false;
    std::optional<std::string> text;  // set when the value is a string
};

Slot slot_for(std::string_view key) {
    if (key == "project_id") return Slot::ProjectId;
    if (key == "title") return Slot::Title;
    if (key == "visual_style") return Slot::VisualStyle;
    if (key == "aspect_ratio") return Slot::AspectRatio;
    if (key == "updated_at") return Slot::UpdatedAt;
    if (key == "scenes") return Slot::Scenes;
    if (key == "thumbnail_url") return Slot::Thumbnail;
    if (key == "cover_url") return Slot::Cover;
    return Slot::None;
}

class Scanner {
public:
    explicit Scanner(std::string_view text) : p_(text.data()), e_(text.data() + text.size()) {}

    bool run();

    Field project_id, title, visual_style, aspect_ratio, updated_at, thumbnail, cover;
    bool scenes_is_array = false;
    std::uint64_t scenes = 0;

private:
    struct Token {
        const char* begin;
        const char* end;
        bool escaped;
    };

    void skip_ws() {
        while (p_ < e_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    bool string(Token& t);
    bool escape();
    bool utf8();
    bool number();
    bool literal(const char* word, std::size_t n);
    static std::optional<std::string> decoded(const Token& t);
    Field* field(Slot s);
    void top_value_starts(bool is_string, const Token* t);

    const char* p_;
    const char* e_;
    std::vector<char> stack_;  // '{' or '[' per open container
    bool top_is_object_ = false;
    Slot current_ = Slot::None;
    bool in_scenes_ = false;
};

Field* Scanner::field(Slot s) {
    switch (s) {
        case Slot::ProjectId: return &project_id;
        case Slot::Title: return &title;
        case Slot::VisualStyle: return &visual_style;
        case Slot::AspectRatio: return &aspect_ratio;
        case Slot::UpdatedAt: return &updated_at;
        case Slot::Thumbnail: return &thumbnail;
        case Slot::Cover: return &cover;
        default: return nullptr;
    }
}

bool Scanner::literal(const char* word, std::size_t n) {
    if (static_cast<std::size_t>(e_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
}

// One escape after its backslash; \u escapes must pair their surrogates.
bool Scanner::escape() {
    if (p_ >= e_) return false;
    auto hex4 = [this](unsigned& v) {
        if (e_ - p_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *p_++;
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
            else return false;
        }
        return true;
    };
    switch (*p_++) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': return true;
        case 'u': {
            unsigned v = 0;
            if (!hex4(v)) return false;
            if (v >= 0xDC00 && v <= 0xDFFF) return false;
            if (v < 0xD800 || v > 0xDBFF) return true;
            if (e_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            unsigned low = 0;
            return hex4(low) && low >= 0xDC00 && low <= 0xDFFF;
        }
        default: return false;
    }
}

// One well-formed UTF-8 sequence of two to four bytes (no overlong forms,
// no surrogates, nothing past U+10FFFF).
bool Scanner::utf8() {
    const auto b = static_cast<unsigned char>(*p_);
    auto cont = [this](std::ptrdiff_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        if (e_ - p_ <= i) return false;
        const auto c = static_cast<unsigned char>(p_[i]);
        return c >= lo && c <= hi;
    };
    std::ptrdiff_t n = 0;
    if (b >= 0xC2 && b <= 0xDF) n = cont(1) ? 2 : 0;
    else if (b == 0xE0) n = cont(1, 0xA0) && cont(2) ? 3 : 0;
    else if (b == 0xED) n = cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    else if (b >= 0xE1 && b <= 0xEF) n = cont(1) && cont(2) ? 3 : 0;
    else if (b == 0xF0) n = cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    else if (b >= 0xF1 && b <= 0xF3) n = cont(1) && cont(2) && cont(3) ? 4 : 0;
    else if (b == 0xF4) n = cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    if (n == 0) return false;
    p_ += n;
    return true;
}

// A string from its opening quote; `t` spans its content.
bool Scanner::string(Token& t) {
    ++p_;
    t.begin = p_;
    t.escaped = false;
    for (;;) {
        // Plain ASCII runs are the bulk of any large document.
        while (p_ < e_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
            ++p_;
        }
        if (p_ >= e_) return false;
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            t.end = p_++;
            return true;
        }
        if (c < 0x20) return false;
        if (c == '\\') {
            ++p_;
            t.escaped = true;
            if (!escape()) return false;
            continue;
        }
        if (!utf8()) return false;
    }
}

bool Scanner::number() {
    const char* start = p_;
    bool is_float = false;
    if (p_ < e_ && *p_ == '-') ++p_;
    if (p_ >= e_) return false;
    if (*p_ == '0') {
        ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
        while (p_ < e_ && *p_ >= '0' && *p_ <= '9') ++p_;
    } else {
        return false;
    }
    if (p_ < e_ && *p_ == '.') {
        is_float = true;
        ++p_;
        if (p_ >= e_ || *p_ < '0' || *p_ > '9') return false;
        while (p_ < e_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (p_ < e_ && (*p_ == 'e' || *p_ == 'E')) {
        is_float = true;
        ++p_;
        if (p_ < e_ && (*p_ == '+' || *p_ == '-')) ++p_;
        if (p_ >= e_ || *p_ < '0' || *p_ > '9') return false;
        while (p_ < e_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    // The reader refuses numbers beyond the range of a double; integers that
    // short cannot be beyond it.
    if (!is_float && p_ - start < 300) return true;
    double v = 0;
    auto r = std::from_chars(start, p_, v);
    if (r.ec == std::errc()) return std::isfinite(v);
    // Out of range either way: only an overflow is refused (an underflow
    // reads as zero).
    return std::isfinite(std::strtod(std::string(start, p_).c_str(), nullptr));
}

std::optional<std::string> Scanner::decoded(const Token& t) {
    if (!t.escaped) return std::string(t.begin, t.end);
    // Rare: let the JSON reader undo the escapes of this one small value.
    auto v = Json::parse(std::string_view(t.begin - 1, static_cast<std::size_t>(t.end - t.begin) + 2), nullptr, false);
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
}

// A value starts directly inside the top-level object.
void Scanner::top_value_starts(bool is_string, const Token* t) {
    if (current_ == Slot::Scenes) {
        scenes_is_array = false;
        scenes = 0;
    } else if (Field* f = field(current_)) {
        f->present = true;
        f->text = is_string ? decoded(*t) : std::nullopt;
    }
}

bool Scanner::run() {
    // A leading byte-order mark is allowed, as the reader allows it.
    if (e_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    for (;;) {
        // A value.
        skip_ws();
        if (p_ >= e_) return false;
        const bool at_top = stack_.size() == 1 && top_is_object_;
        if (stack_.size() == 2 && in_scenes_) ++scenes;
        const char c = *p_;
        if (c == '{' || c == '[') {
            if (stack_.empty()) top_is_object_ = c == '{';
            else if (at_top) top_value_starts(false, nullptr);
            if (at_top && c == '[' && current_ == Slot::Scenes) {
                scenes_is_array = true;
                scenes = 0;
                in_scenes_ = true;
            }
            stack_.push_back(c);
            ++p_;
            skip_ws();
            if (p_ < e_ && (*p_ == '}' || *p_ == ']')) {
                if (*p_ != (c == '{' ? '}' : ']')) return false;
                ++p_;
                stack_.pop_back();
                if (stack_.size() == 1) in_scenes_ = false;
            } else if (c == '{') {
                goto key;
            } else {
                continue;
            }
        } else if (c == '"') {
            Token t{};
            if (!string(t)) return false;
            if (at_top) top_value_starts(true, &t);
        } else {
            if (at_top) top_value_starts(false, nullptr);
            bool ok = c == 't'   ? literal("true", 4)
                      : c == 'f' ? literal("false", 5)
                      : c == 'n' ? literal("null", 4)
                                 : number();
            if (!ok) return false;
        }
        // After a value: close containers, or go on to the next member.
        for (;;) {
            skip_ws();
            if (stack_.empty()) return p_ == e_;
            if (p_ >= e_) return false;
            const char open = stack_.back();
            if (*p_ == (open == '{' ? '}' : ']')) {
                ++p_;
                stack_.pop_back();
                if (stack_.size() == 1) in_scenes_ = false;
                continue;
            }
            if (*p_ != ',') return false;
            ++p_;
            if (open == '[') break;
            goto key;
        }
        continue;
    key:
        // A member's key and its colon; the value follows at the loop's top.
        skip_ws();
        if (p_ >= e_ || *p_ != '"') return false;
        {
            Token k{};
            if (!string(k)) return false;
            if (stack_.size() == 1 && top_is_object_) {
                if (!k.escaped) current_ = slot_for(std::string_view(k.begin, static_cast<std::size_t>(k.end - k.begin)));
                else if (auto name = decoded(k)) current_ = slot_for(*name);
                else current_ = Slot::None;
            }
        }
        skip_ws();
        if (p_ >= e_ || *p_ != ':') return false;
        ++p_;
    }
}

std::optional<std::string> text_of(const Field& f) { return f.present ? f.text : std::nullopt; }

}  // namespace

std::optional<ProjectSummary> summarize_project_json(std::string_view text, const std::string& folder_name) {
    Scanner scan(text);
    if (!scan.run()) return std::nullopt;
    ProjectSummary s;
    s.project_id = text_of(scan.project_id).value_or(folder_name);
    s.title = text_of(scan.title).value_or("Untitled Project");
    s.visual_style = text_of(scan.visual_style);
    s.aspect_ratio = text_of(scan.aspect_ratio);
    s.updated_at = text_of(scan.updated_at).value_or("");
    s.scenes_count = scan.scenes_is_array ? scan.scenes : 0;
    // The presence of "thumbnail_url" decides, whatever its value.
    s.thumbnail_url = scan.thumbnail.present ? text_of(scan.thumbnail) : text_of(scan.cover);
    return s;
}

}  // namespace fennick::project_manager
