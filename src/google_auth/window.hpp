#pragma once
// The studio's main window as the native side reaches it: script evaluation
// and bringing it forward.
#include <optional>
#include <string>

namespace fennick::google_auth {

struct WebviewWindow {
    std::string label;
    // Evaluates script in the window's page; result and errors are ignored.
    void eval(const std::string& script) const;
    // Shows, raises and focuses the window.
    void present() const;
};

// The web-view window labelled "main", or nothing when there is none.
std::optional<WebviewWindow> main_webview_window();

}  // namespace fennick::google_auth
