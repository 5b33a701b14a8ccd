/*
 * Binds the page's project and media commands to the project store. Each handler takes its input
 * from the request, calls one store operation and puts the outcome, value or error text, into
 * `req.answer`. Input comes as named JSON arguments, except for the chunk upload, which has a raw
 * body with its details in headers. The table at the end ties command names to handlers and is
 * what the rest of the program receives. The handlers keep no state of their own.
 */
#include "project_manager/commands.hpp"

#include <array>

#include "project_manager/store.hpp"

namespace fennick::project_manager {

namespace {

using command::Args;
using command::CommandRequest;

// Shared ending for the commands whose result is a string: the value becomes a JSON string, and a
// failure passes on the store's error text unchanged.
void answer_text(CommandRequest& req, const Result<std::string>& r) {
    if (r) req.answer.ok(Json(*r));
    else req.answer.fail(r.error());
}

// The DataUrl supplies its own JSON text, which is handed over as it is instead of being wrapped
// in a Json value first as answer_text does.
void answer_data_url(CommandRequest& req, const Result<DataUrl>& r) {
    if (r) req.answer.ok_json_text(r->json_text());
    else req.answer.fail(r.error());
}

void get_project_dir_cmd(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(project_id, std::string, args, req, "projectId");
    answer_text(req, ensure_project_dir(project_id));
}

void get_project_media_dir_cmd(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(project_id, std::string, args, req, "projectId");
    answer_text(req, ensure_project_media_dir(project_id));
}

// The project arrives as text inside a string argument and goes to the store as that string; it is
// not parsed here.
void save_project_json_file_cmd(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(project_id, std::string, args, req, "projectId");
    FENNICK_ARG(json_data, std::string, args, req, "jsonData");
    answer_text(req, write_project_json(project_id, json_data));
}

// Counterpart of the save command: the file's text goes back as one quoted JSON string, not as a
// nested object, so the page gets the same kind of value it passed in as "jsonData".
void load_project_json_file_cmd(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(project_id, std::string, args, req, "projectId");
    auto r = read_project_json(project_id);
    if (r) req.answer.ok_json_text(json_quote(*r));
    else req.answer.fail(r.error());
}

// Takes no arguments and has no failure branch: whatever the scan returns is the answer.
void list_local_project_files_cmd(CommandRequest& req) {
    req.answer.ok_json_text(to_json_text(to_json(scan_local_projects())));
}

void delete_project_dir_cmd(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(project_id, std::string, args, req, "projectId");
    req.answer.reply(delete_project_dir(project_id));
}

void save_project_media_bytes_cmd(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(project_id, std::string, args, req, "projectId");
    FENNICK_ARG(file_name, std::string, args, req, "fileName");
    // "data" is also named in this command's entry in kBindings, which declares it as an array of
    // U8 numbers. The two names have to stay the same, or the bytes are declared under one key and
    // looked up under another.
    FENNICK_BYTES_ARG(data, req, "data");
    answer_text(req, save_media_bytes(project_id, file_name, data));
}

// Same target as the byte variant, but the data is passed on still encoded; decoding is left to
// the store call.
void save_project_media_base64_cmd(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(project_id, std::string, args, req, "projectId");
    FENNICK_ARG(file_name, std::string, args, req, "fileName");
    FENNICK_ARG(base64_data, std::string, args, req, "base64Data");
    answer_text(req, save_media_base64(project_id, file_name, base64_data));
}

// Header values must be visible ASCII (tab allowed) to count as present.
std::optional<std::string> text_header(const command::RawBody& raw, const std::string& name) {
    auto v = raw.header(name);
    if (!v) return std::nullopt;
    // One byte outside the range rejects the whole value, so a name holding raw UTF-8 such as 0xC3
    // 0xA9 counts as missing. An empty value passes.
    for (unsigned char c : *v)
        if (!(c == '\t' || (c >= 0x20 && c <= 0x7E))) return std::nullopt;
    return v;
}

// Writes one piece of a media file at a given offset. The bytes are the request body itself, which
// leaves no room for named arguments, so project, file name and offset travel in headers. All
// three are checked before the store is called, so a bad request writes nothing.
void write_project_media_chunk_cmd(CommandRequest& req) {
    if (!req.is_raw()) {
        req.answer.fail("write_project_media_chunk expects a raw binary body");
        return;
    }
    const auto& raw = req.raw();
    std::array<std::string, 3> values;
    // The order matters: `values` is filled by the same index and read below as 0 for the project,
    // 1 for the file name and 2 for the offset. It also decides which header is reported when
    // several are missing.
    const std::array<const char*, 3> names = {"x-project-id", "x-file-name", "x-offset"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto v = text_header(raw, names[i]);
        if (!v) {
            req.answer.fail(std::string("Missing header: ") + names[i]);
            return;
        }
        values[i] = std::move(*v);
    }
    // A header that is present but does not parse gets its own message, distinct from a missing
    // one.
    auto offset = parse_chunk_offset(values[2]);
    if (!offset) {
        req.answer.fail("Invalid x-offset");
        return;
    }
    // The file name goes through chunk_file_name here, while the other save commands hand theirs
    // to the store as received.
    answer_text(req, write_media_chunk(values[0], chunk_file_name(values[1]), *offset, raw.bytes));
}

void copy_file_to_project_media_cmd(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(project_id, std::string, args, req, "projectId");
    FENNICK_ARG(source_path, std::string, args, req, "sourcePath");
    FENNICK_ARG(target_file_name, std::string, args, req, "targetFileName");
    answer_text(req, copy_file_to_media(project_id, source_path, target_file_name));
}

void download_project_media_file_cmd(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(project_id, std::string, args, req, "projectId");
    FENNICK_ARG(url, std::string, args, req, "url");
    FENNICK_ARG(file_name, std::string, args, req, "fileName");
    answer_text(req, download_remote_media(project_id, url, file_name));
}

// Has three outcomes: an error, the found file as a string, or null when the search worked but
// found nothing. The page can so tell "no voice file" from a failure.
void find_project_voice_file_cmd(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(project_id, std::string, args, req, "projectId");
    auto r = find_voice_file(project_id);
    // The failure test must come first, since `*r` has a value to look at only on success.
    if (!r) req.answer.fail(r.error());
    else if (*r) req.answer.ok(Json(**r));
    else req.answer.ok_null();
}

// Takes no project id: the path goes to the store call as the page gave it.
void read_file_as_base64_cmd(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(file_path, std::string, args, req, "filePath");
    answer_data_url(req, read_file_as_data_url(file_path));
}

void fetch_url_as_base64_cmd(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(url, std::string, args, req, "url");
    answer_data_url(req, fetch_url_as_data_url(url));
}

// The size is written out, so it must change with the list: an entry too many does not compile,
// while one too few leaves an empty binding at the end. A command that takes a long number array
// also names its key and element kind here, as save_project_media_bytes does.
constexpr std::array<command::CommandBinding, 14> kBindings = {{
    {"get_project_dir", &get_project_dir_cmd},
    {"get_project_media_dir", &get_project_media_dir_cmd},
    {"save_project_json_file", &save_project_json_file_cmd},
    {"load_project_json_file", &load_project_json_file_cmd},
    {"list_local_project_files", &list_local_project_files_cmd},
    {"delete_project_dir", &delete_project_dir_cmd},
    {"save_project_media_bytes", &save_project_media_bytes_cmd, {"data", command::NumberKind::U8}},
    {"save_project_media_base64", &save_project_media_base64_cmd},
    {"write_project_media_chunk", &write_project_media_chunk_cmd},
    {"copy_file_to_project_media", &copy_file_to_project_media_cmd},
    {"download_project_media_file", &download_project_media_file_cmd},
    {"find_project_voice_file", &find_project_voice_file_cmd},
    {"read_file_as_base64", &read_file_as_base64_cmd},
    {"fetch_url_as_base64", &fetch_url_as_base64_cmd},
}};

}  // namespace

// The span points into a constant with static lifetime, so callers may keep it without copying the
// table.
std::span<const command::CommandBinding> project_manager_commands() { return kBindings; }

}  // namespace fennick::project_manager
