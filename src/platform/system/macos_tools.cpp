/*
 * Answers requests phrased as macOS command lines. On macOS they go straight to the process
 * functions; on other systems capture_output, start_detached and open_in_browser first ask
 * tool_on_path whether a program of that name counts as present. If not, a version query is
 * answered from the os-release files, a reveal request becomes a list of process specs for
 * start_chain, and an address goes to xdg-open. No state is kept between calls, and the one thread
 * started here owns its copies of the specs.
 */
#include "platform/system/macos_tools.hpp"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "core/percent.hpp"
#include "core/text.hpp"

namespace fennick::platform::system {

namespace fs = std::filesystem;

std::string_view os_name() {
#if defined(__APPLE__)
    return "macos";
#elif defined(__linux__)
    return "linux";
#else
    return "unknown";
#endif
}

std::string_view arch_name() {
#if defined(__aarch64__)
    return "aarch64";
#elif defined(__x86_64__)
    return "x86_64";
#else
    return "unknown";
#endif
}

// Compares the asked name with the file name left after following all symlinks. An `open` that
// links to xdg-open resolves to "xdg-open" and gives nothing; a link to another file called `open`
// counts. The path returned is the unresolved one.
std::optional<std::string> tool_on_path(const std::string& name) {
    auto full = process::find_on_path(name);
    if (!full) return std::nullopt;
    char* resolved = ::realpath(full->c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string target = fs::path(resolved).filename().string();
    // realpath allocated the buffer with malloc; `target` already holds its own copy of the name.
    std::free(resolved);
    if (target != fs::path(name).filename().string()) return std::nullopt;
    return full;
}

std::optional<std::string> os_release_version(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::string line;
    std::optional<std::string> found;
    while (std::getline(in, line)) {
        std::string_view l = text::trim(line);
        if (l.rfind("VERSION_ID=", 0) != 0) continue;
        // Skips the 11 characters of "VERSION_ID=".
        std::string_view v = l.substr(11);
        std::string out;
        if (!v.empty() && (v.front() == '"' || v.front() == '\'')) {
            char q = v.front();
            for (std::size_t i = 1; i < v.size() && v[i] != q; ++i) {
                // Inside double quotes a backslash makes the next character literal, so an escaped
                // quote does not end the value; single quotes know no escapes.
                if (q == '"' && v[i] == '\\' && i + 1 < v.size()) ++i;
                out.push_back(v[i]);
            }
        } else {
            out = std::string(v);
        }
        found = out;  // the last assignment wins, as in a shell
    }
    if (!found || found->empty()) return std::nullopt;
    return found;
}

#if !defined(__APPLE__)
namespace {

bool is_program(const process::Spec& spec, const char* name) {
    return fs::path(spec.program).filename() == name;
}

// A file that cannot be opened, or that holds no usable VERSION_ID, passes the question on to the
// next path.
std::optional<std::string> read_os_release_version() {
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream f(file, std::ios::binary);
        if (!f) continue;
        std::ostringstream s;
        s << f.rdbuf();
        if (auto v = os_release_version(s.str())) return v;
    }
    return std::nullopt;
}

// The item's absolute path without trailing slashes ("/" stays "/").
fs::path absolute_item(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec) p = path;
    p = p.lexically_normal();
    while (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
    return p;
}

// Lists the ways to show the item, best first: a D-Bus call through gdbus, or through dbus-send
// when gdbus is missing, then xdg-open on the parent folder. An item "/tmp/a b" is named to D-Bus
// with its space coded as "%20".
std::vector<process::Spec> reveal_attempts(const std::string& path) {
    fs::path item = absolute_item(path);
    // Percent-coding leaves only unreserved bytes, "/" and "%", so the URI
    // needs no quoting inside a GVariant literal or a dbus-send list.
    std::string uri = "file://" + percent::encode_path(item.string());
    std::vector<process::Spec> out;
    auto quiet = [](process::Spec s) {
        s.in = process::Stdio::Null;
        s.out = process::Stdio::Null;
        s.err = process::Stdio::Null;
        return s;
    };
    if (auto gdbus = process::find_on_path("gdbus")) {
        out.push_back(quiet({*gdbus,
                             {"call", "--session", "--timeout", "10", "--dest", "org.freedesktop.FileManager1",
                              "--object-path", "/org/freedesktop/FileManager1", "--method",
                              "org.freedesktop.FileManager1.ShowItems", "['" + uri + "']", ""}}));
    } else if (auto dbus_send = process::find_on_path("dbus-send")) {
        out.push_back(quiet({*dbus_send,
                             {"--session", "--print-reply", "--reply-timeout=10000",
                              "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                              "org.freedesktop.FileManager1.ShowItems", "array:string:" + uri, "string:"}}));
    }
    process::Spec xdg{"xdg-open", {item.parent_path().string()}};
    xdg.in = process::Stdio::Null;
    xdg.out = process::Stdio::Null;
    out.push_back(std::move(xdg));
    return out;
}

// Starts the first attempt that can be started; a background thread waits for
// it and tries the next ones while they fail. The caller never waits.
Status start_chain(std::vector<process::Spec> attempts) {
    // Reported when the list is empty; otherwise the error of a failed spawn replaces it.
    std::string last_error = text::os_error(ENOENT);
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        // The file manager it starts belongs to the desktop, not to the core.
        attempts[i].outlive_parent = true;
        auto child = process::spawn(attempts[i]);
        if (!child) {
            last_error = child.error();
            continue;
        }
        // If attempt 0 starts, `rest` holds attempt 1 onwards. The thread needs its own copies
        // because this function returns before the child ends.
        std::vector<process::Spec> rest(attempts.begin() + static_cast<std::ptrdiff_t>(i) + 1, attempts.end());
        std::thread([c = std::move(*child), rest = std::move(rest)]() mutable {
            auto st = c.wait();
            if (st && st->success()) return;
            for (auto& s : rest) {
                s.outlive_parent = true;
                auto r = process::run(s);
                if (r && r->success()) return;
            }
        }).detach();
        // Success means that one attempt started; whether it or a later one worked is not
        // reported.
        return {};
    }
    return Err(last_error);
}

}  // namespace
#endif

Result<std::string> capture_output(const process::Spec& spec) {
#if !defined(__APPLE__)
    if (is_program(spec, "sw_vers") && !tool_on_path(spec.program)) {
        // The caller gets the line end that a command's output would carry.
        if (auto v = read_os_release_version()) return *v + "\n";
        return Err(text::os_error(ENOENT));
    }
#endif
    auto out = process::run_capture(spec);
    if (!out) return out.take_error();
    return std::move(out->out);
}

Status start_detached(const process::Spec& spec) {
#if !defined(__APPLE__)
    // Any other use of `open` falls through and is spawned as given.
    if (is_program(spec, "open") && spec.args.size() == 2 && spec.args[0] == "-R" && !tool_on_path(spec.program))
        return start_chain(reveal_attempts(spec.args[1]));
#endif
    return process::spawn_detached(spec);
}

void open_in_browser(const std::string& url) {
    // Waits for the program and tells whether it exited with success, so a program that refuses
    // "--" leads to the second form without it.
    auto try_open = [&](const std::string& program) {
        process::Spec spec{.program = program, .args = {"--", url}};
        spec.in = spec.out = spec.err = process::Stdio::Null;
        auto st = process::run(spec);
        return st && st->success();
    };
#if defined(__APPLE__)
    if (try_open("/usr/bin/open")) return;
    process::Spec later{.program = "open", .args = {url}};
    later.in = later.out = later.err = process::Stdio::Null;
    (void)process::spawn_detached(later);
#else
    if (auto stand_in = tool_on_path("open")) {
        if (try_open(*stand_in)) return;
        process::Spec later{.program = *stand_in, .args = {url}};
        later.in = later.out = later.err = process::Stdio::Null;
        (void)process::spawn_detached(later);
        return;
    }
    process::Spec xdg{.program = "xdg-open", .args = {url}};
    xdg.in = xdg.out = xdg.err = process::Stdio::Null;
    (void)process::spawn_detached(xdg);
#endif
}

}  // namespace fennick::platform::system
