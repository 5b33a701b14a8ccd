// Linux stand-ins for the macOS speech tools `say` and `afconvert`.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "core/text.hpp"
#include "platform/system/macos_tools.hpp"

namespace fennick::platform::system {

namespace fs = std::filesystem;

// The match is exact and case-sensitive: "Kyoko" gives "ja", while "kyoko" gives nothing, which
// say_stand_in turns into a failed exit.
std::optional<std::string> say_voice_language(std::string_view voice) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kVoices = {{
        {"Samantha", "en-us"},
        {"Tom", "en-us"},
        {"Kate", "en-gb"},
        {"Daniel", "en-gb"},
        {"Karen", "en-gb"},
        {"Tingting", "cmn"},
        {"Kyoko", "ja"},
        {"Yuna", "ko"},
        {"Monica", "es"},
        {"Linh", "vi"},
    }};
    for (const auto& [name, lang] : kVoices)
        if (name == voice) return std::string(lang);
    return std::nullopt;
}

#if !defined(__APPLE__)
namespace {

process::ExitStatus exit_code(int code) {
    process::ExitStatus st;
    st.code = code;
    return st;
}

// Writes all of `data` to `fd`; false when the reader went away.
bool write_all(int fd, const std::string& data) {
    std::size_t off = 0;
    while (off < data.size()) {
        ssize_t n = ::write(fd, data.data() + off, data.size() - off);
        if (n < 0) {
            // A signal can interrupt the write before any byte went out, so it is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        off += static_cast<std::size_t>(n);
    }
    return true;
}

// Speaks the text into a WAV held in memory with espeak-ng, then pipes that through ffmpeg into
// the AIFF file. A program that cannot start gives an error result; one that ran and failed gives
// its exit status.
Result<process::ExitStatus> say_stand_in(const std::vector<std::string>& args) {
    std::optional<std::string> voice, rate, out;
    std::string text;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::optional<std::string>& slot) {
            // Takes the next argument and steps over it; a flag at the very end has no value and
            // leaves the slot as it was.
            if (i + 1 < args.size()) slot = args[++i];
        };
        if (a == "-v") value(voice);
        else if (a == "-r") value(rate);
        else if (a == "-o") value(out);
        else text += (text.empty() ? "" : " ") + a;
    }
    if (!out) {
        std::fputs("say: no output file given\n", stderr);
        return exit_code(1);
    }
    std::string lang = "en-us";
    if (voice) {
        auto l = say_voice_language(*voice);
        if (!l) {
            std::fprintf(stderr, "Voice `%s' not found.\n", voice->c_str());
            return exit_code(1);
        }
        lang = *l;
    }
    // espeak-ng speaks 80 to 450 words per minute.
    unsigned wpm = 175;
    if (rate) {
        unsigned v = 0;
        auto [p, ec] = std::from_chars(rate->data(), rate->data() + rate->size(), v);
        // The whole string must be a number: "200" gives 200, while "200x" and "-5" keep 175.
        if (ec == std::errc() && p == rate->data() + rate->size()) wpm = v;
    }
    // A rate of 0 becomes 80, and 600 becomes 450.
    wpm = std::clamp(wpm, 80u, 450u);

    // "--" keeps a text that starts with "-" from becoming an option.
    process::Spec speak{"espeak-ng", {"-v", lang, "-s", std::to_string(wpm), "--stdout", "--", text}};
    auto wav = process::run_capture(speak);
    if (!wav) return wav.take_error();
    if (!wav->status.success()) {
        std::fputs(wav->err.c_str(), stderr);
        return wav->status;
    }
    process::Spec encode{"ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "wav", "-i", "pipe:0",
                                    "-f", "aiff", "file:" + *out}};
    encode.in = process::Stdio::Pipe;
    encode.out = process::Stdio::Null;
    auto child = process::spawn(encode);
    if (!child) return child.take_error();
    write_all(child->stdin_fd(), wav->out);
    // ffmpeg reads its input to the end, so the pipe must be closed before the wait, or both sides
    // would wait for ever.
    child->close_stdin();
    return child->wait();
}

Result<process::ExitStatus> afconvert_stand_in(const std::vector<std::string>& args) {
    // The argument order is fixed, so args[4] is the input and args[5] the output.
    if (args.size() != 6 || args[0] != "-f" || args[1] != "m4af" || args[2] != "-d" || args[3] != "aac") {
        std::fputs("afconvert: only \"-f m4af -d aac <in> <out>\" is supported here\n", stderr);
        return exit_code(1);
    }
    // The "file:" prefix keeps a path with a colon from being read as an FFmpeg protocol.
    process::Spec encode{"ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i", "file:" + args[4], "-vn",
                                    "-c:a", "aac", "-b:a", "128k", "-f", "ipod", "file:" + args[5]}};
    encode.in = process::Stdio::Null;
    return process::run(encode);
}

bool is_tool(const process::Spec& spec, const char* name) {
    return fs::path(spec.program).filename() == name && !tool_on_path(spec.program);
}

}  // namespace
#endif

Result<process::ExitStatus> run_and_wait(const process::Spec& spec) {
#if !defined(__APPLE__)
    if (is_tool(spec, "say")) return say_stand_in(spec.args);
    if (is_tool(spec, "afconvert")) return afconvert_stand_in(spec.args);
#endif
    return process::run(spec);
}

}  // namespace fennick::platform::system
