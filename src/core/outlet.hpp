#pragma once
// Where the native side's events and window scripts go: the web-view shell in
// the studio, a recorder in the command-line driver and in tests.
#include <memory>
#include <string>

#include "core/json.hpp"

namespace fennick::outlet {

class Outlet {
public:
    virtual ~Outlet() = default;
    // An event to every window; `payload_json` is JSON text.
    virtual void emit(const std::string& event, const std::string& payload_json) = 0;
    // Script evaluated in the window with this label.
    virtual void eval(const std::string& window_label, const std::string& script) = 0;
    // Whether a window with this label holds a web view.
    virtual bool has_window(const std::string& window_label) = 0;
    // Brings the window forward: shown, raised and focused.
    virtual void present(const std::string& window_label) = 0;
};

// Installed once at start-up. Until then events and scripts are dropped.
void install(std::shared_ptr<Outlet> outlet);

void emit(const std::string& event, const Json& payload);
void emit(const std::string& event, const OrderedJson& payload);
void eval(const std::string& window_label, const std::string& script);
// False while no outlet is installed.
bool has_window(const std::string& window_label);
void present(const std::string& window_label);

}  // namespace fennick::outlet
