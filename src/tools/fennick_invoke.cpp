// Command-line driver over the real dispatcher, for tests and reviewers.
// Input: one JSON object per line,
//   {"id": <any>, "cmd": "<name>", "args": {...}}
//   {"id": <any>, "cmd": "<name>", "raw": "<base64>", "headers": {"x-name": "v"}}
// Output: one line per answer, event and evaluated script:
//   {"id": <id>, "ok": true, "value": <answer>} / {"id": <id>, "ok": false, "error": "<text>"}
//   {"event": "<name>", "payload": <json>}      {"eval": "<label>", "script": "<text>"}
//   {"present": "<label>"} (a window brought forward)
// At end of input it waits for every outstanding answer, then exits 0.
// These lines own standard output; what the commands themselves print to
// standard output (log echoes, informational lines) goes to standard error.
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "core/base64.hpp"
#include "core/json.hpp"
#include "core/outlet.hpp"
#include "core/process.hpp"
#include "core/text.hpp"
#include "lib/dispatcher.hpp"

using namespace fennick;

namespace {

std::mutex out_mutex;
std::mutex pending_mutex;
std::condition_variable pending_cv;
long pending = 0;
FILE* protocol_out = stdout;

void print_line(const std::string& line) {
    std::lock_guard g(out_mutex);
    std::fwrite(line.data(), 1, line.size(), protocol_out);
    std::fputc('\n', protocol_out);
    std::fflush(protocol_out);
}

void answer_line(const std::string& id_json, const command::Answer& a) {
    if (a.ok) print_line("{\"id\":" + id_json + ",\"ok\":true,\"value\":" + a.payload + "}");
    else print_line("{\"id\":" + id_json + ",\"ok\":false,\"error\":" + json_quote(a.payload) + "}");
}

class RecordingOutlet : public outlet::Outlet {
public:
    void emit(const std::string& event, const std::string& payload_json) override {
        print_line("{\"event\":" + json_quote(event) + ",\"payload\":" + payload_json + "}");
    }
    void eval(const std::string& label, const std::string& script) override {
        print_line("{\"eval\":" + json_quote(label) + ",\"script\":" + json_quote(script) + "}");
    }
    // The driver stands for the studio's one window, "main".
    bool has_window(const std::string& label) override { return label == "main"; }
    void present(const std::string& label) override {
        print_line("{\"present\":" + json_quote(label) + "}");
    }
};

void handle_line(const std::string& line) {
    if (text::trim(line).empty()) return;
    Json req = Json::parse(line, nullptr, false);
    if (req.is_discarded() || !req.is_object()) {
        print_line("{\"id\":null,\"ok\":false,\"error\":" + json_quote("invalid request line: not a JSON object") + "}");
        return;
    }
    std::string id_json = to_json_text(req.contains("id") ? req["id"] : Json(nullptr));
    if (!req.contains("cmd") || !req["cmd"].is_string()) {
        answer_line(id_json, {false, "invalid request line: \"cmd\" must be a text"});
        return;
    }
    command::CommandRequest cr;
    cr.name = req["cmd"].get<std::string>();
    if (req.contains("raw")) {
        if (!req["raw"].is_string()) {
            answer_line(id_json, {false, "invalid request line: \"raw\" must be base64 text"});
            return;
        }
        auto bytes = base64::decode(req["raw"].get<std::string>());
        if (!bytes) {
            answer_line(id_json, {false, "invalid request line: raw: " + bytes.error()});
            return;
        }
        command::RawBody raw;
        raw.bytes = std::move(*bytes);
        if (req.contains("headers") && req["headers"].is_object())
            for (auto& [k, v] : req["headers"].items())
                raw.headers[text::to_lower_ascii(k)] = v.is_string() ? v.get<std::string>() : v.dump();
        cr.body = std::move(raw);
    } else {
        cr.body = req.contains("args") ? req["args"] : Json::object();
    }
    {
        std::lock_guard g(pending_mutex);
        ++pending;
    }
    std::string name = cr.name;
    cr.answer = command::AnswerChannel(name, [id_json](command::Answer a) {
        answer_line(id_json, a);
        std::lock_guard g(pending_mutex);
        --pending;
        pending_cv.notify_all();
    });
    // An unmatched request stays ours: answer it with the shell's text.
    if (!lib::dispatch_command(std::move(cr))) cr.answer.fail("Command " + name + " not found");
}

}  // namespace

int main() {
    process::ignore_sigpipe();
    if (int fd = dup(STDOUT_FILENO); fd >= 0) {
        if (FILE* f = fdopen(fd, "w")) {
            fcntl(fd, F_SETFD, FD_CLOEXEC);
            protocol_out = f;
            dup2(STDERR_FILENO, STDOUT_FILENO);
        }
    }
    outlet::install(std::make_shared<RecordingOutlet>());
    std::string line;
    while (std::getline(std::cin, line)) handle_line(line);
    {
        std::unique_lock g(pending_mutex);
        pending_cv.wait(g, [] { return pending <= 0; });
    }
    std::fflush(protocol_out);
    std::fflush(stdout);
    // Worker threads may still run; leave without static destructors.
    _exit(0);
}
