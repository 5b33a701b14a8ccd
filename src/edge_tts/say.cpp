/*
 * Speaks text with the macOS command-line tools and returns it as base64 M4A. synthesize_with_say
 * claims a pair of temporary files, lets `say` fill the AIFF, has `afconvert` turn it into the
 * M4A, and reads that back into memory. Both names are claimed before a tool runs, so the tools
 * write to files this process created.
 */
#include "edge_tts/say.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "core/base64.hpp"
#include "core/random.hpp"
#include "core/text.hpp"
#include "platform/system/macos_tools.hpp"

namespace fennick::edge_tts {

namespace {

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }
bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Creates `path` empty and ours: never follows or reuses what is already
// there (a link planted in /tmp would otherwise redirect the tools' writes).
bool create_exclusive(const std::string& path) {
    // O_EXCL turns an existing name into EEXIST, which claim_temp_files relies on to draw another
    // number. Mode 0600 keeps the speech readable by its owner only.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void remove_quietly(const std::string& path) { ::unlink(path.c_str()); }

struct TempPair {
    std::string aiff, m4a;
};

// Draws n until both names are free, and claims them.
Result<TempPair> claim_temp_files() {
    // Bounded, so that a run of taken names ends in an error rather than an endless loop.
    for (int tries = 0; tries < 16; ++tries) {
        const std::string base = "/tmp/fen_tts_" + std::to_string(random::u32());
        TempPair p{base + ".aiff", base + ".m4a"};
        if (!create_exclusive(p.aiff)) {
            if (errno == EEXIST) continue;
            return Err("temporary file failed: " + text::last_os_error());
        }
        if (!create_exclusive(p.m4a)) {
            // Saved first, because the unlink below may overwrite errno. The AIFF is given up even
            // when trying again, since the next round uses a new base name for both files.
            int e = errno;
            remove_quietly(p.aiff);
            if (e == EEXIST) continue;
            return Err("temporary file failed: " + text::os_error(e));
        }
        return p;
    }
    return Err("temporary file failed: " + text::os_error(EEXIST));
}

Result<std::string> read_whole(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Err(text::last_os_error());
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal can interrupt the read before any data arrives; that is no failure, so it
            // is repeated.
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return Err(text::os_error(e));
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

// False both when the tool could not be run and when it reported failure; callers that need the
// difference call run_and_wait themselves.
bool ran_ok(const process::Spec& spec) {
    auto st = platform::system::run_and_wait(spec);
    return st && st->success();
}

}  // namespace

// Expects a full service voice name, as resolve_voice yields. Several can share one macOS voice:
// HoaiMy and NamMinh both match "vi-" and become Linh. A name no test matches gets Samantha.
std::string macos_voice(std::string_view v) {
    if (starts(v, "zh-") || contains(v, "Xiaoxiao") || contains(v, "Yunxi")) return "Tingting";
    if (starts(v, "ja-") || contains(v, "Nanami")) return "Kyoko";
    if (starts(v, "ko-") || contains(v, "SunHi")) return "Yuna";
    if (starts(v, "es-") || contains(v, "Elvira")) return "Monica";
    if (starts(v, "vi-") || contains(v, "HoaiMy")) return "Linh";
    if (v == "en-US-GuyNeural") return "Tom";
    if (v == "en-GB-SoniaNeural") return "Kate";
    if (v == "en-AU-NatashaNeural") return "Karen";
    if (v == "en-GB-RyanNeural") return "Daniel";
    return "Samantha";
}

// Rate 1.0 stands for 175 words per minute and fractions are cut: 1.25 gives 218.75, so "218".
std::string words_per_minute(float rate) {
    double wpm = static_cast<double>(rate) * 175.0;
    if (!(wpm > 0)) return "0";  // negatives and NaN
    // Capped before the cast, which would be undefined for infinity or a value beyond the
    // integer's range.
    if (wpm >= 4294967295.0) return "4294967295";
    return std::to_string(static_cast<unsigned long>(std::trunc(wpm)));
}

Result<std::string> synthesize_with_say(std::string_view text, std::string_view voice, float rate) {
    const std::string mac_voice = macos_voice(voice);
    const std::string wpm = words_per_minute(rate);
    auto files = claim_temp_files();
    if (!files) return files.take_error();
    const std::string& aiff = files->aiff;
    const std::string& m4a = files->m4a;

    // A text that starts with "-" would be read as an option; a leading
    // blank is not spoken.
    std::string spoken(text);
    if (!spoken.empty() && spoken.front() == '-') spoken.insert(spoken.begin(), ' ');

    // The second run happens only if the first failed, and leaves out "-v": the named voice may
    // not be installed, and the system's default voice is better than no speech.
    if (!ran_ok({"say", {"-v", mac_voice, "-r", wpm, spoken, "-o", aiff}}) &&
        !ran_ok({"say", {"-r", wpm, spoken, "-o", aiff}})) {
        remove_quietly(aiff);
        remove_quietly(m4a);
        return Err("say command failed");
    }

    auto converted = platform::system::run_and_wait({"afconvert", {"-f", "m4af", "-d", "aac", aiff, m4a}});
    if (!converted) {
        remove_quietly(m4a);  // ours and still empty; the AIFF stays for a look
        return Err("afconvert error: " + converted.error());
    }
    // The converter has finished with the AIFF by now, whatever its exit status.
    remove_quietly(aiff);
    if (!converted->success()) {
        remove_quietly(m4a);
        return Err("afconvert failed");
    }

    auto bytes = read_whole(m4a);
    if (!bytes) return Err("read failed: " + bytes.error());
    remove_quietly(m4a);
    // The claim created this file empty, so no bytes here means the converter reported success
    // without writing audio.
    if (bytes->empty()) return Err("macOS say: empty audio");
    return "m4a:" + base64::encode(*bytes);
}

}  // namespace fennick::edge_tts
