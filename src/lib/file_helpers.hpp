#pragma once
// Whole-file writes and reads at paths of the page's choosing (the export
// video, its temporary audio, media saved through a save dialog).
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/result.hpp"
#include "lib/dispatcher.hpp"

namespace fennick::lib {

std::span<const CommandBinding> file_helper_commands();

// The largest file `read_file_bytes` answers: its answer text takes up to four
// characters per byte and must still fit one string in the web view.
inline constexpr std::uint64_t kMaxReadFileBytes = 256ull << 20;

// Creates the parent folders, creates or truncates the file, writes every
// byte and closes it; failures carry the step's text ("Create dir error: ",
// "File create error: ", "File write error: ").
Status write_whole_file(const std::string& path, std::span<const std::uint8_t> bytes);

// One slice of a file copied in order: the bytes go to a hidden partial file
// beside `path` (offset 0 starts it anew, any other offset must equal the bytes
// written so far), which becomes `path` when the slice ends at `total`. Any
// failure removes the partial file and leaves `path` as it was. Texts as
// `write_whole_file`'s.
Status write_file_slice(const std::string& path, std::uint64_t offset, std::uint64_t total,
                        std::span<const std::uint8_t> bytes);
// ".<name>.partial" in the folder of `path`.
std::filesystem::path partial_copy_path(const std::string& path);

// The page's hidden work files in the video folder (".fen_temp_…",
// ".fen_extracted_audio_…"): emptying one ends its use, so it is removed.
bool is_page_work_file(const std::string& path);
// Removes what an earlier run left in `folder`: copies cut off midway
// (".<name>.partial") and the page's work files. Failures are ignored.
void clear_abandoned_work_files(const std::filesystem::path& folder);

// The file's bytes as a JSON array text ("[0,255,...]"), or
// "File read error: ..." (also for files above `max_bytes`).
Result<std::string> read_file_as_json_array(const std::string& path, std::uint64_t max_bytes = kMaxReadFileBytes);

}  // namespace fennick::lib
