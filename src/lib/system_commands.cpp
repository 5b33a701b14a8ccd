/*
 * Answers four small page commands, each a free function that reads its arguments from the request
 * and puts its result or failure into req.answer. The static kBindings table pairs the names with
 * the functions, and system_commands hands out a view of it. The handlers share no state in
 * memory; log_to_file alone leaves something behind, a log in the home folder.
 */
#include "lib/system_commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>

#include "core/paths.hpp"
#include "core/process.hpp"
#include "core/runtime.hpp"
#include "core/text.hpp"
#include "core/time_text.hpp"
#include "platform/system/macos_tools.hpp"

namespace fennick::lib {

namespace {

constexpr const char* kDebugLogName = "fennick_debug.log";

void get_system_capabilities(CommandRequest& req) {
    std::uint64_t cores = runtime::available_cores();
    // Stands in when sw_vers gives no output, as on a system without that tool.
    OsVersion v{"10.15", 10};
    if (auto out = platform::system::capture_output({"sw_vers", {"-productVersion"}})) v = parse_os_version(*out);
    OrderedJson caps;
    caps["os"] = platform::system::os_name();
    caps["arch"] = platform::system::arch_name();
    caps["cpu_cores"] = cores;
    // Leaves one core free but never suggests zero threads: 8 cores give 7, while 1 and 0 both
    // give 1. The inner test keeps the unsigned 0 - 1 from wrapping.
    caps["suggested_threads"] = std::max<std::uint64_t>(cores > 0 ? cores - 1 : 0, 1);
    caps["os_version"] = v.text;
    caps["os_major"] = v.major;
    req.answer.ok(caps);
}

void get_default_video_dir(CommandRequest& req) {
    // Not tested or created: the first write into it makes it.
    auto home = paths::home_dir();
    std::string dir = home ? (*home / "Movies").string() : ".";
    req.answer.ok(Json(text::utf8_lossy(dir)));
}

void show_in_folder(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(path, std::string, args, req, "filePath");
    struct stat st {};
    // stat follows links, so a link whose target is gone is reported as missing too.
    if (::stat(path.c_str(), &st) != 0) return req.answer.fail("File does not exist");
    if (auto s = platform::system::start_detached({"open", {"-R", path}}); !s)
        return req.answer.fail("Failed to reveal in Finder: " + s.error());
    req.answer.ok_null();
}

// Echoes to stdout first, then appends to the log file. Trouble with the file still answers null,
// so the page isn't told that a line was not stored.
void log_to_file(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(message, std::string, args, req, "message");
    std::string echo = message + "\n";
    std::fwrite(echo.data(), 1, echo.size(), stdout);
    std::fflush(stdout);

    auto home = paths::home_dir();
    if (!home) return req.answer.ok_null();
    // Owner-only: the page mirrors every console line here.
    // A link planted at the path is not followed, and an older file that
    // others could read becomes the owner's only.
    int fd = ::open((*home / kDebugLogName).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                    0600);
    if (fd < 0) return req.answer.ok_null();
    struct stat st {};
    // O_NONBLOCK keeps the open from hanging on a FIFO without a reader; this check then refuses
    // whatever isn't a regular file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return req.answer.ok_null();
    }
    // The 0600 given to open counts only when the file is created. For an existing one the group
    // and other bits are cleared here, so 0644 becomes 0600.
    if ((st.st_mode & 077) != 0) (void)::fchmod(fd, st.st_mode & 0700);
    std::string line = "[" + time_text::local_millis() + "] " + message + "\n";
    // One write per line keeps concurrent appenders' lines whole; failures are silent.
    std::size_t done = 0;
    // A write may take only part of the line, so the loop carries on from done. An interrupted
    // call is repeated; any other error drops the rest.
    while (done < line.size()) {
        ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    req.answer.ok_null();
}

constexpr CommandBinding kBindings[] = {
    {"get_system_capabilities", &get_system_capabilities},
    {"get_default_video_dir", &get_default_video_dir},
    {"show_in_folder", &show_in_folder},
    {"log_to_file", &log_to_file},
};

}  // namespace

// The major number is what precedes the first dot, and it must be digits throughout: "14.5\n"
// gives text "14.5" and major 14, while "14beta" keeps its text with major 0. Empty output gives
// an empty text and 0.
OsVersion parse_os_version(std::string_view output) {
    OsVersion v;
    v.text = std::string(text::trim(text::utf8_lossy(output)));
    // Views v.text, so the text must be set before this and left alone until the number is parsed.
    std::string_view head = v.text;
    head = head.substr(0, head.find('.'));
    std::uint32_t major = 0;
    auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), major);
    v.major = (ec == std::errc() && end == head.data() + head.size() && !head.empty()) ? major : 0;
    return v;
}

std::span<const CommandBinding> system_commands() { return kBindings; }

}  // namespace fennick::lib
