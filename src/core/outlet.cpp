/*
 * Holds one process-wide outlet behind a mutex and forwards each call to it, turning event
 * payloads into JSON text first.
 */
#include "core/outlet.hpp"

#include <mutex>

namespace fennick::outlet {

namespace {
std::mutex& lock() {
    static std::mutex m;
    return m;
}
std::shared_ptr<Outlet>& slot() {
    // Never freed, so calls made during static destruction still find it.
    static auto* s = new std::shared_ptr<Outlet>();
    return *s;
}
std::shared_ptr<Outlet> current() {
    // The copy is taken under the lock but used after it is released, so an outlet may call back
    // in here, and one being replaced lives until its running calls end.
    std::lock_guard g(lock());
    return slot();
}
}  // namespace

void install(std::shared_ptr<Outlet> outlet) {
    std::lock_guard g(lock());
    slot() = std::move(outlet);
}

void emit(const std::string& event, const Json& payload) {
    if (auto o = current()) o->emit(event, to_json_text(payload));
}

void emit(const std::string& event, const OrderedJson& payload) {
    if (auto o = current()) o->emit(event, to_json_text(payload));
}

void eval(const std::string& window_label, const std::string& script) {
    if (auto o = current()) o->eval(window_label, script);
}

bool has_window(const std::string& window_label) {
    auto o = current();
    return o && o->has_window(window_label);
}

void present(const std::string& window_label) {
    if (auto o = current()) o->present(window_label);
}

}  // namespace fennick::outlet
