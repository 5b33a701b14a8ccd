#pragma once
// The macOS tools the shell's own commands run (`sw_vers`, `open`), behind one
// seam. Callers always build the macOS command line; on macOS it runs as
// given. Elsewhere it also runs as given when a program of that very name is
// on PATH (a stand-in, e.g. a test's recorder); otherwise a native stand-in
// does the tool's job. Debian's `open` is an alternatives link to xdg-open or
// openvt, neither of which understands "-R", so a link to a differently named
// program does not count.
#include <optional>
#include <string>
#include <string_view>

#include "core/process.hpp"
#include "core/result.hpp"

namespace fennick::platform::system {

// The platform and processor this program was built for: "macos" / "linux",
// "aarch64" / "x86_64".
std::string_view os_name();
std::string_view arch_name();

// Runs the tool and waits, capturing its standard output. Without the tool,
// `sw_vers -productVersion` is answered from os-release (VERSION_ID). Fails
// when neither can give a value.
Result<std::string> capture_output(const process::Spec& spec);

// Starts the tool and does not wait for it (the child is reaped). Without the
// tool, `open -R <path>` asks the desktop's file manager to select the item
// (D-Bus FileManager1.ShowItems through gdbus or dbus-send), falling back to
// xdg-open on the parent folder. Fails when nothing could be started.
Status start_detached(const process::Spec& spec);

// Opens an address in the default browser without reporting the outcome.
// macOS: "/usr/bin/open -- <url>" waited for; when that cannot start or
// fails, `open <url>` from PATH, not waited for. Elsewhere a stand-in `open`
// on PATH is run the same way, else xdg-open opens the address.
void open_in_browser(const std::string& url);

// Runs the tool with inherited output and waits for it. Without the tool, the
// macOS speech tools have stand-ins: `say [-v voice] -r wpm text -o out.aiff`
// speaks with espeak-ng in the voice's language (an unknown voice fails as an
// uninstalled one does on macOS) and writes AIFF through FFmpeg;
// `afconvert -f m4af -d aac in out` encodes AAC into an M4A file with
// FFmpeg. A stand-in that cannot start its own program fails like a tool
// that cannot be started.
Result<process::ExitStatus> run_and_wait(const process::Spec& spec);

// The espeak-ng language the `say` stand-in speaks a macOS voice with;
// absent for a voice it does not know.
std::optional<std::string> say_voice_language(std::string_view macos_voice);

// The tool's full path when it counts as present (see above).
std::optional<std::string> tool_on_path(const std::string& name);

// VERSION_ID of an os-release text, unquoted; absent when missing or empty.
std::optional<std::string> os_release_version(std::string_view os_release_text);

}  // namespace fennick::platform::system
