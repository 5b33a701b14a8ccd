/*
 * Answers the bridge's requests. route_bridge_request picks a handler by method and path, parses
 * the body of a POST and turns exceptions into 500 replies. The handlers read their members
 * leniently, call the project store, the speech or the matting code, and pack the outcome with
 * reply or error. Work for the studio goes out as an event followed by show_main_window. No state
 * is kept here between requests; what lasts is written through the project store.
 */
#include "mcp_bridge/routes.hpp"

#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "core/base64.hpp"
#include "core/json.hpp"
#include "core/outlet.hpp"
#include "core/percent.hpp"
#include "core/process.hpp"
#include "core/random.hpp"
#include "core/text.hpp"
#include "core/time_text.hpp"
#include "edge_tts/read_aloud.hpp"
#include "google_auth/window.hpp"
#include "image_matting/matting.hpp"
#include "mcp_bridge/http.hpp"
#include "mcp_bridge/routes_internal.hpp"
#include "project_manager/store.hpp"

namespace fennick::mcp_bridge {

namespace pm = project_manager;

namespace {

// Project ids used when a request names none, so its audio or media still has a project to be
// saved under.
constexpr const char* kSharedAudio = "mcp_shared_audio";
constexpr const char* kSharedMedia = "mcp_shared_media";

// Failures built by error carry a top-level "error" member, which serve_relay_message relies on to
// tell failure from success.
BridgeReply reply(std::uint16_t status, const Json& body) { return {status, to_json_text(body)}; }
BridgeReply error(std::uint16_t status, const std::string& text) { return reply(status, Json{{"error", text}}); }

// The member as text, when the value is an object that has it as a string.
std::optional<std::string> text_member(const Json& v, const char* key) {
    if (!v.is_object()) return std::nullopt;
    auto it = v.find(key);
    if (it == v.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The pointer leads into v, so it is valid only while v lives and is not changed. A value that is
// no object, such as the null of an unreadable body, has no members.
const Json* member(const Json& v, const char* key) {
    if (!v.is_object()) return nullptr;
    auto it = v.find(key);
    return it == v.end() ? nullptr : &*it;
}

// Keeps the key in the answer with a null value instead of leaving it out.
Json optional_text(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

Json summary_json(const pm::ProjectSummary& s) {
    return Json{{"aspect_ratio", optional_text(s.aspect_ratio)}, {"project_id", s.project_id},
                {"scenes_count", s.scenes_count},                {"thumbnail_url", optional_text(s.thumbnail_url)},
                {"title", s.title},                              {"updated_at", s.updated_at},
                {"visual_style", optional_text(s.visual_style)}};
}

void emit_event(const std::string& name, const Json& payload) { outlet::emit(name, payload); }

// The parser quotes what it last read, which for an unterminated string is
// the whole body: the reply keeps the start of its description only.
std::string brief_parse_error(const std::string& description) {
    constexpr std::size_t kKeep = 512;
    if (description.size() <= kKeep) return description;
    // Steps back while the first byte to be dropped is a UTF-8 continuation byte. If a two-byte
    // character starts at 511, byte 512 is its second half, so the cut moves to 511 and the
    // character goes as a whole.
    std::size_t cut = kKeep;
    while (cut > 0 && (static_cast<unsigned char>(description[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    return description.substr(0, cut) + "…";
}

BridgeReply health() {
    return reply(200, Json{{"app", "fennick-desktop"}, {"pid", static_cast<std::uint32_t>(::getpid())},
                           {"status", "ok"}, {"version", "1.0.0"}});
}

BridgeReply list_projects() {
    Json list = Json::array();
    for (const auto& s : pm::scan_local_projects()) list.push_back(summary_json(s));
    return reply(200, Json{{"projects", std::move(list)}});
}

// The id as sent first; when no project has it and it carries percent
// escapes (an agent that encoded its id into the path), the decoded id,
// through the store's same id checks.
BridgeReply read_project(std::string_view id) {
    auto text = pm::read_project_json(id);
    if (!text) {
        // Decoding that changes nothing means there is no second id to try. For "a%20b" the store
        // is asked for "a%20b" and then for "a b"; if both fail, the error of the first lookup is
        // returned.
        const std::string decoded = percent::decode(id);
        if (decoded == id) return error(404, text.error());
        auto again = pm::read_project_json(decoded);
        if (!again) return error(404, text.error());
        text = std::move(again);
    }
    // The stored text is passed on as it is, without being parsed here.
    return {200, std::move(*text)};
}

// Accepts the project either under "project" or as the body itself. The file is written before the
// studio is told to open it, so a failed save sends no event.
BridgeReply save_project(const AppHandle& app, const Json& body) {
    const Json* wrapped = member(body, "project");
    Json project = wrapped ? *wrapped : body;
    // The studio and the listing read project.json as an object.
    if (!project.is_object()) return error(400, "Project must be a JSON object");
    std::string id;
    // A text id is taken as given, even an empty one, and left to the store's check below. Without
    // one, the id is "mcp_" and the first 12 characters of a compact UUID.
    if (auto given = text_member(project, "project_id")) id = *given;
    else id = "mcp_" + random::uuid_compact().substr(0, 12);
    // An id the store refuses is the agent's mistake, not the studio's.
    if (auto checked = pm::checked_project_id(id); !checked) return error(400, checked.error());
    const std::string now = rfc3339_now(std::chrono::system_clock::now());
    // The studio reads project_id as text: a number or null there would
    // open the project under another id than its folder's.
    if (!text_member(project, "project_id")) project["project_id"] = id;
    // An existing created_at survives a repeated save, while updated_at is replaced every time.
    if (!project.contains("created_at")) project["created_at"] = now;
    project["updated_at"] = now;
    auto saved = pm::write_project_json(id, to_pretty_json_text(project));
    if (!saved) return error(500, saved.error());
    const Json* open = member(body, "open_in_studio");
    // Opening is the default: just the boolean false turns it off. A missing member, the text
    // "false" or the number 0 still opens the project.
    const bool opened = !(open && open->is_boolean() && !open->get<bool>());
    if (opened) {
        emit_event("mcp://open-project", Json{{"project_id", id}});
        show_main_window(app);
    }
    return reply(200, Json{{"opened_in_studio", opened}, {"project_id", id}, {"saved_path", *saved}, {"success", true}});
}

// The audio goes through four steps that depend on each other: synthesis, decoding, saving, then
// measuring the saved file. A failure in the first three ends in a 500; a failed measurement falls
// back to an estimate.
BridgeReply synthesize(const Json& body) {
    auto raw_text = text_member(body, "text");
    // Trimmed before the test, so text of nothing but white space is refused like missing text.
    std::string said = raw_text ? std::string(text::trim(*raw_text)) : std::string();
    if (said.empty()) return error(400, "Missing 'text'");
    // A voice that is missing or not text is passed on as unset and reported as "auto" in the
    // reply.
    auto voice = text_member(body, "voice");
    std::optional<float> rate;
    if (const Json* r = member(body, "rate"); r && r->is_number()) {
        // Out of float range becomes infinity rather than undefined behaviour.
        const double d = r->get<double>();
        rate = d > FLT_MAX ? INFINITY : d < -FLT_MAX ? -INFINITY : static_cast<float>(d);
    }
    std::string project_id = text_member(body, "project_id").value_or(kSharedAudio);
    std::string file_name = text_member(body, "file_name").value_or("tts_" + random::uuid_text().substr(0, 8) + ".mp3");

    auto audio = edge_tts::synthesize_read_aloud(said, voice, rate, false);
    if (!audio) return error(500, audio.error());
    auto bytes = base64::decode(audio_base64_part(*audio));
    if (!bytes) return error(500, "Base64 decode failed: " + bytes.error());
    auto saved = pm::save_media_bytes(project_id, file_name, *bytes);
    if (!saved) return error(500, saved.error());
    // The probe needs the file on disk, so this comes after the save. The byte count and the
    // spoken text feed the estimate when the probe yields nothing.
    const double duration = audio_duration_seconds(probe_duration(*saved), bytes->size(), said);
    return reply(200, Json{{"audio_path", *saved}, {"duration_sec", duration}, {"engine", "edge_tts_local"},
                           {"file_name", file_name}, {"project_id", project_id}, {"success", true},
                           {"voice", voice.value_or("auto")}});
}

// Saves nothing to a project: the cutout goes back inside the reply. Use ingest with "remove_bg"
// to have it stored.
BridgeReply matting(const Json& body) {
    auto input = text_member(body, "image_path");
    if (!input || input->empty()) return error(400, "Missing 'image_path'");
    auto r = image_matting::run_matting_in_background(*input);
    if (!r) return error(500, r.error());
    return reply(200, Json{{"result", Json{{"cutout_url", std::move(r->cutout_url)}, {"duration_ms", r->duration_ms},
                                           {"height", r->height}, {"is_local", r->is_local}, {"width", r->width}}},
                           {"success", true}});
}

// The media is saved first, and the matting then reads that file by its path. When both sources
// are given, "url" wins and "base64" is not looked at.
BridgeReply ingest(const Json& body) {
    std::string project_id = text_member(body, "project_id").value_or(kSharedMedia);
    auto url = text_member(body, "url");
    auto b64 = text_member(body, "base64");
    // Both are views into url and b64, which therefore have to outlive them.
    std::string_view url_text = url ? text::trim(*url) : std::string_view();
    std::string_view b64_text = b64 ? text::trim(*b64) : std::string_view();
    const Json* remove = member(body, "remove_bg");
    // Nothing but the boolean true asks for the cutout; the text "true" or the number 1 does not.
    const bool remove_bg = remove && remove->is_boolean() && remove->get<bool>();
    std::string file_name =
        text_member(body, "file_name").value_or("asset_" + random::uuid_text().substr(0, 8) + ".png");

    std::string media_path;
    if (!url_text.empty()) {
        auto saved = pm::download_remote_media(project_id, url_text, file_name);
        if (!saved) return error(500, "Download failed: " + saved.error());
        media_path = *saved;
    } else if (!b64_text.empty()) {
        auto saved = pm::save_media_base64(project_id, file_name, b64_text);
        if (!saved) return error(500, "Base64 save failed: " + saved.error());
        media_path = *saved;
    } else {
        return error(400, "Provide either 'url' or 'base64'");
    }
    // The answer for media stored without a cutout. It also serves when matting or saving the
    // cutout fails: the media is already stored by then, so the reply stays 200, with remove_bg
    // false and the reason in "matting_warning".
    Json plain{{"media_path", media_path}, {"project_id", project_id}, {"remove_bg", false}, {"success", true}};
    if (!remove_bg) return reply(200, plain);
    auto cut = image_matting::run_matting_in_background(media_path);
    if (!cut) {
        plain["matting_warning"] = cut.error();
        return reply(200, plain);
    }
    auto saved = pm::save_media_base64(project_id, cutout_file_name(file_name), cut->cutout_url);
    if (!saved) {
        plain["matting_warning"] = saved.error();
        return reply(200, plain);
    }
    return reply(200, Json{{"cutout_path", *saved}, {"height", cut->height}, {"media_path", media_path},
                           {"project_id", project_id}, {"remove_bg", true}, {"success", true},
                           {"width", cut->width}});
}

// Success means that the event was sent, not that the project exists: the id is not looked up
// here.
BridgeReply open_in_studio(const AppHandle& app, const Json& body) {
    auto id = text_member(body, "project_id");
    if (!id || id->empty()) return error(400, "Missing 'project_id'");
    emit_event("mcp://open-project", Json{{"project_id", *id}});
    show_main_window(app);
    return reply(200, Json{{"project_id", *id}, {"success", true}});
}

// The reply reports that the export was triggered and carries no result of it. Without an
// "output_path" the event holds null, and without a "quality" it holds "1080p".
BridgeReply export_in_studio(const AppHandle& app, const Json& body) {
    auto id = text_member(body, "project_id");
    if (!id || id->empty()) return error(400, "Missing 'project_id'");
    emit_event("mcp://export-project", Json{{"output_path", optional_text(text_member(body, "output_path"))},
                                            {"project_id", *id},
                                            {"quality", text_member(body, "quality").value_or("1080p")}});
    show_main_window(app);
    return reply(200, Json{{"project_id", *id}, {"status", "export_triggered"}, {"success", true}});
}

}  // namespace

// Paths are matched exactly, apart from the "/projects/" prefix, whose remainder is the id. A GET
// that matches nothing falls through to the 404 below.
BridgeReply route_bridge_request(const AppHandle& app, std::string_view method, std::string_view path,
                                 std::string_view body) {
    try {
        constexpr std::string_view kProjectPrefix = "/projects/";
        if (method == "GET") {
            if (path == "/health") return health();
            if (path == "/projects") return list_projects();
            if (path.substr(0, kProjectPrefix.size()) == kProjectPrefix)
                return read_project(path.substr(kProjectPrefix.size()));
        }
        if (method != "POST") return error(404, "Not found");
        // A strict route answers a malformed body with a 400 that quotes the parser. A lenient one
        // goes on with null, so its handler answers with "Missing 'project_id'" instead.
        const bool strict = path == "/projects" || path == "/tts/synthesize" || path == "/media/matting" ||
                            path == "/media/ingest";
        const bool lenient = path == "/studio/open" || path == "/studio/export";
        if (!strict && !lenient) return error(404, "Not found");
        auto parsed = read_json(body);
        if (!parsed && strict) return error(400, "Invalid JSON: " + brief_parse_error(parsed.error()));
        const Json value = parsed ? std::move(*parsed) : Json(nullptr);
        if (path == "/projects") return save_project(app, value);
        if (path == "/tts/synthesize") return synthesize(value);
        if (path == "/media/matting") return matting(value);
        if (path == "/media/ingest") return ingest(value);
        if (path == "/studio/open") return open_in_studio(app, value);
        // What remains here is "/studio/export", because the test above let no other path through.
        // A route added to strict or lenient needs its own line before this one, or it would
        // trigger an export.
        return export_in_studio(app, value);
    } catch (const std::exception& e) {
        return error(500, e.what());
    } catch (...) {
        return error(500, "Internal error");
    }
}

// Without a main window this does nothing, and the handlers still report success.
void show_main_window(const AppHandle&) {
    if (auto window = google_auth::main_webview_window()) window->present();
}

// A probed length is used without a minimum. Otherwise more than 1000 bytes are divided by 6000,
// with at least 1 second: 30000 bytes give 5. Smaller audio is estimated from the words, with at
// least 1.2 seconds: 10 words give 10 / 2.6, or 3.85 once rounded, and 2 words give 1.2.
double audio_duration_seconds(std::optional<double> probed, std::size_t audio_bytes, std::string_view text) {
    double d;
    if (probed) d = *probed;
    else if (audio_bytes > 1000) d = std::max(static_cast<double>(audio_bytes) / 6000.0, 1.0);
    else d = std::max(static_cast<double>(std::max<std::size_t>(split_white_space(text).size(), 1)) / 2.6, 1.2);
    return std::round(d * 100.0) / 100.0;
}

// An empty result means the length is unknown, whether ffprobe could not be run, failed or printed
// something that is no number. The caller then estimates.
std::optional<double> probe_duration(const std::string& path) {
    process::Spec spec;
    spec.program = "ffprobe";
    spec.args = {"-v", "error", "-show_entries", "format=duration", "-of", "default=noprint_wrappers=1:nokey=1", path};
    auto out = process::run_capture(spec);
    if (!out || !out->status.success()) return std::nullopt;
    // Copied into a string because the decoded text is a temporary and strtod needs a terminated
    // buffer. Trimming removes the line end, which would fail the whole-text test below.
    std::string value(text::trim(text::utf8_lossy(out->out)));
    if (value.empty()) return std::nullopt;
    char* end = nullptr;
    // strtod stops at the first character it cannot use and also accepts "inf" and "nan", so both
    // the end position and the value are tested.
    double d = std::strtod(value.c_str(), &end);
    // A JSON number must be finite; "N/A" and the like fall back to the estimate.
    if (end != value.c_str() + value.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

// "cat.jpg" becomes "cutout_cat.png". An ending outside the list is kept, so "scan.gif" becomes
// "cutout_scan.gif.png". The prefix keeps the result different from the source's name.
std::string cutout_file_name(std::string_view name) {
    for (std::string_view ext : {".png", ".jpg", ".jpeg", ".webp"}) {
        if (name.size() >= ext.size() && name.substr(name.size() - ext.size()) == ext) {
            name.remove_suffix(ext.size());
            // Removes one ending at most: "a.webp.png" becomes "cutout_a.webp.png", where going on
            // would strip ".webp" as well.
            break;
        }
    }
    return "cutout_" + std::string(name) + ".png";
}

// Drops trailing zeros of the fraction in groups of three, leaving nine, six, three or no digits:
// "120000000" becomes "120", and all zeros lose the dot too. Expects the offset after the fraction
// to start with "+", since substr would throw without one.
std::string rfc3339_now(std::chrono::system_clock::time_point t) {
    std::string full = time_text::utc_rfc3339(t);  // always nine fraction digits
    const auto dot = full.find('.');
    if (dot == std::string::npos) return full;
    const auto plus = full.find('+', dot);
    std::string fraction = full.substr(dot + 1, plus - dot - 1);
    while (!fraction.empty() && fraction.size() % 3 == 0 && fraction.compare(fraction.size() - 3, 3, "000") == 0)
        fraction.resize(fraction.size() - 3);
    return full.substr(0, dot) + (fraction.empty() ? "" : "." + fraction) + full.substr(plus);
}

// Handles three forms: "mp3:QUJD" and "data:audio/mpeg;base64,QUJD" both give "QUJD", and text
// with neither mark is returned whole. The result is a view into audio, which has to stay alive
// while it is used.
std::string_view audio_base64_part(std::string_view audio) {
    if (audio.substr(0, 4) == "mp3:" || audio.substr(0, 4) == "m4a:") return audio.substr(4);
    if (auto at = audio.find(";base64,"); at != std::string_view::npos) return audio.substr(at + 8);
    return audio;
}

}  // namespace fennick::mcp_bridge
