/*
 * The handle holds just a label, and both methods pass it to the outlet; main_webview_window gives
 * one when "main" exists.
 */
#include "google_auth/window.hpp"

#include "core/outlet.hpp"

namespace fennick::google_auth {

void WebviewWindow::eval(const std::string& script) const { outlet::eval(label, script); }
void WebviewWindow::present() const { outlet::present(label); }

std::optional<WebviewWindow> main_webview_window() {
    if (!outlet::has_window("main")) return std::nullopt;
    return WebviewWindow{"main"};
}

}  // namespace fennick::google_auth
