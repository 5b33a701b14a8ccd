#pragma once
// The project store: projects on disk under the per-user data folder, one
// folder per project with project.json and a media folder. The commands and
// the automation bridge both go through these operations; nothing else builds
// store paths.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "core/result.hpp"

namespace fennick::project_manager {

namespace fs = std::filesystem;

inline constexpr const char* kAppIdentifier = "com.orlune.fennick";
inline constexpr std::chrono::milliseconds kDownloadDeadline{120'000};
inline constexpr std::chrono::milliseconds kFetchDeadline{15'000};

// ---- Folders -----------------------------------------------------------------

// The per-user application-data folder joined with the app identifier, else
// ".fennick" under the home folder, else the relative ".fennick". Never fails,
// creates nothing.
fs::path resolve_app_data_dir();

// The id trimmed of white space, or an error naming the id when it would not
// name exactly one folder directly inside `projects` (empty, "." or "..", a
// separator or NUL in it, or longer than a file name may be).
inline constexpr std::size_t kMaxProjectIdBytes = 255;
Result<std::string> checked_project_id(std::string_view project_id);

// <data>/projects/<trimmed id>; creates nothing.
Result<fs::path> project_dir(std::string_view project_id);
// <project dir>/media; creates nothing.
Result<fs::path> project_media_dir(std::string_view project_id);

// Trimmed, with / \ : * ? " < > | each replaced by "_".
std::string sanitize_media_file_name(std::string_view name);

// A path as text; components that are not UTF-8 get replacement characters.
std::string path_text(const fs::path& p);

// Create the project (media) folder with its parents and answer its path.
Result<std::string> ensure_project_dir(std::string_view project_id);
Result<std::string> ensure_project_media_dir(std::string_view project_id);

// ---- Project documents ------------------------------------------------------

struct ProjectSummary {
    std::string project_id;
    std::string title;
    std::optional<std::string> visual_style;
    std::optional<std::string> aspect_ratio;
    std::string updated_at;
    std::uint64_t scenes_count = 0;
    std::optional<std::string> thumbnail_url;
};

OrderedJson to_json(const ProjectSummary& s);
OrderedJson to_json(const std::vector<ProjectSummary>& list);

// The summary of one document text, or nothing when it is not JSON.
// `folder_name` is the id used when the document names none.
std::optional<ProjectSummary> summarize_project_json(std::string_view text, const std::string& folder_name);

// Atomic save through ".project-<uuid>.json.tmp"; answers the document's path.
// Saves of one project within this process are serialised.
Result<std::string> write_project_json(std::string_view project_id, std::string_view text);
Result<std::string> read_project_json(std::string_view project_id);
// Every readable project, newest `updated_at` first (stable). Never fails.
std::vector<ProjectSummary> scan_local_projects();
// Removes the project folder (a symbolic link itself, not its target).
Status delete_project_dir(std::string_view project_id);

// ---- Media imports ---------------------------------------------------------------

Result<std::string> save_media_bytes(std::string_view project_id, std::string_view file_name,
                                     std::span<const std::uint8_t> bytes);
// Bare base64 or the payload after the first ";base64,".
Result<std::string> save_media_base64(std::string_view project_id, std::string_view file_name,
                                      std::string_view base64_text);
// GET `url` (redirects ≤ 10, whole-request deadline) into the media folder.
// A failed download leaves nothing under the target name.
Result<std::string> download_remote_media(std::string_view project_id, std::string_view url,
                                          std::string_view file_name,
                                          std::chrono::milliseconds deadline = kDownloadDeadline);

// "x-offset": optional "+", decimal digits, at most 2^64 - 1.
std::optional<std::uint64_t> parse_chunk_offset(std::string_view text);
// "x-file-name": percent-decoded when that gives UTF-8, then sanitised.
std::string chunk_file_name(std::string_view header_value);
// Offset 0 starts (truncates) the file; any other offset appends to an
// existing one.
Result<std::string> write_media_chunk(std::string_view project_id, const std::string& file_name,
                                      std::uint64_t offset, std::span<const std::uint8_t> bytes);

Result<std::string> copy_file_to_media(std::string_view project_id, const std::string& source_path,
                                       std::string_view target_file_name);

// The master voice file's path, or nothing.
Result<std::optional<std::string>> find_voice_file(std::string_view project_id);

// ---- File and URL readers --------------------------------------------------------

// MIME type by the file name's extension (lower-cased).
std::string mime_type_for_path(std::string_view path);
// The argument percent-decoded and with the asset/file URL forms mapped to a
// path (not yet trimmed).
std::string local_path_from_argument(std::string_view argument);
struct DataUrl {
    std::string mime;
    std::string base64;
    // "data:<mime>;base64,<content>"
    std::string text() const;
    // The same as a JSON string literal, built without a second copy of the content.
    std::string json_text() const;
};

Result<DataUrl> read_file_as_data_url(std::string_view file_path);
Result<DataUrl> fetch_url_as_data_url(std::string_view url, std::chrono::milliseconds deadline = kFetchDeadline);

}  // namespace fennick::project_manager
