#pragma once
// Small file helpers of the media engine.
#include <sys/types.h>

#include <optional>
#include <string>

#include "core/result.hpp"

namespace fennick::ffmpeg_export {

bool path_exists(const std::string& path);
// Whether `path` opens as a regular file (links followed). A FIFO would hold
// FFmpeg (and the command) forever, /dev/zero never ends and a folder is no
// media: an input must pass this before FFmpeg sees it.
bool is_regular_file(const std::string& path);
// Creates the parent folder and its ancestors; failures are left to the run.
void create_parent_dir(const std::string& path);
// The extension as the derived-name rule reads it ("" when none).
std::string extension_of(const std::string& path);
Status write_text_file(const std::string& path, const std::string& text);
void remove_quietly(const std::string& path);

// A path FFmpeg may take as its output: absolute, so it can never be read as
// an option.
bool usable_output_path(const std::string& path);

// Why `path` cannot become a new file as it stands: its folder is missing or
// something is already there. None when it can.
std::optional<std::string> new_file_refusal(const std::string& path);

// Moves a finished file to `to`, across file systems too. With
// `keep_existing` a file already at `to` is never replaced.
Status place_file(const std::string& from, const std::string& to, bool keep_existing);

// What a file looked like before a run, to tell whether the run wrote it.
struct FileMark {
    dev_t dev = 0;
    ino_t ino = 0;
    long long mtime_ns = 0;
    off_t size = 0;
};
std::optional<FileMark> mark_of(const std::string& path);
// True when the file exists, carries media (an MP4/MOV with an empty media
// box counts as empty) and is not the untouched file of `before`.
bool written_since(const std::string& path, const std::optional<FileMark>& before);

}  // namespace fennick::ffmpeg_export
