// Runs the bridge server in a process of its own, as the setup hook starts
// it, with a recording outlet standing for the studio's window. Prints
// {"info": ...} once the server has published (or its task ended), then
// events and window requests as JSON lines, and serves until standard input
// closes. With "--placeholder" it only prints what get_mcp_bridge_info
// answers before anything is published.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "core/json.hpp"
#include "core/outlet.hpp"
#include "core/runtime.hpp"
#include "mcp_bridge/server.hpp"

namespace {

std::mutex g_out;

void print_line(const std::string& line) {
    std::lock_guard lock(g_out);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class RecordingOutlet : public fennick::outlet::Outlet {
public:
    void emit(const std::string& event, const std::string& payload) override {
        print_line("{\"event\":" + fennick::json_quote(event) + ",\"payload\":" + payload + "}");
    }
    void eval(const std::string&, const std::string&) override {}
    bool has_window(const std::string& label) override { return label == "main"; }
    void present(const std::string& label) override { print_line("{\"present\":" + fennick::json_quote(label) + "}"); }
};

std::string info_line() {
    return "{\"info\":" + fennick::to_json_text(fennick::mcp_bridge::to_json(fennick::mcp_bridge::get_mcp_bridge_info())) + "}";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace fennick;
    if (argc > 1 && std::string(argv[1]) == "--placeholder") {
        print_line(info_line());
        return 0;
    }
    outlet::install(std::make_shared<RecordingOutlet>());
    // The server task binds and publishes before it returns.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    runtime::spawn([done] {
        mcp_bridge::serve_mcp_bridge(mcp_bridge::AppHandle{});
        done->set_value();
    });
    finished.wait();
    print_line(info_line());
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    std::fflush(stdout);
    _exit(0);
}
