/*
 * Routes a named command to its handler and decides where that handler runs. The table fixes the
 * accepted names and their kinds, while the modules' bindings supply the functions; the two are
 * joined by name once, into an array that shares the table's indexes. A dispatched request is
 * matched against the table, then run on the calling thread or moved into a spawned task, in both
 * cases behind a guard that turns exceptions into failed answers.
 */
#include "lib/dispatcher.hpp"

#include <array>
#include <cstring>
#include <exception>
#include <memory>

#include "core/runtime.hpp"
#include "lib/module_bindings.hpp"

namespace fennick::lib {

namespace {

using K = CommandKind;

// An entry's position is also its index in `handlers()`, whose arrays repeat the size 66, so both
// change when a command is added. An inline handler holds up the caller until it returns; work
// that may block belongs in a task.
constexpr std::array<CommandEntry, 66> kTable = {{
    {"get_system_capabilities", K::Inline},
    {"get_default_video_dir", K::Inline},
    {"save_video_file_base64", K::Task},
    {"save_video_file_bytes", K::Task},
    {"read_file_bytes", K::Task},
    {"show_in_folder", K::Inline},
    {"log_to_file", K::Inline},
    {"open_google_auth", K::Task},
    {"check_whisper_models_status", K::Inline},
    {"download_whisper_model", K::Task},
    {"delete_whisper_model", K::Inline},
    {"transcribe_whisper_local", K::Task},
    {"check_ffmpeg_status", K::Inline},
    {"run_ffmpeg_command", K::Task},
    {"ffmpeg_transcode_quality", K::Task},
    {"ffmpeg_merge_audio_video", K::Task},
    {"ffmpeg_start_stream_session", K::Task},
    {"ffmpeg_write_stream_chunk", K::Task},
    {"ffmpeg_write_stream_bytes", K::Task},
    // hands the frame to the session's ingest thread without waiting
    {"ffmpeg_push_stream_frame", K::Inline},
    {"ffmpeg_finish_stream_session", K::Task},
    {"ffmpeg_abort_stream_session", K::Task},
    {"ffmpeg_extract_cover_frame", K::Task},
    {"ffmpeg_crop_video", K::Task},
    {"ffmpeg_trim_video", K::Task},
    {"ffmpeg_compress_resize_video", K::Task},
    {"ffmpeg_merge_videos", K::Task},
    {"ffmpeg_convert_to_gif", K::Task},
    {"ffmpeg_extract_audio", K::Task},
    {"kokoro_check_model", K::Inline},
    {"kokoro_prewarm", K::Task},
    {"kokoro_download_model", K::Task},
    {"kokoro_list_voices", K::Inline},
    {"kokoro_phonemize", K::Task},
    {"kokoro_speak", K::Task},
    {"kokoro_speak_batch", K::Task},
    {"vieneu_check_model", K::Inline},
    {"vieneu_prewarm", K::Task},
    {"vieneu_download_model", K::Task},
    {"vieneu_speak", K::Task},
    {"vieneu_speak_batch", K::Task},
    {"get_edge_tts_audio", K::Task},
    {"get_project_dir", K::Inline},
    {"get_project_media_dir", K::Inline},
    {"copy_file_to_project_media", K::Task},
    {"save_project_media_bytes", K::Task},
    {"write_project_media_chunk", K::Task},
    {"save_project_media_base64", K::Task},
    {"save_project_json_file", K::Task},
    {"load_project_json_file", K::Task},
    {"read_file_as_base64", K::Task},
    {"fetch_url_as_base64", K::Task},
    {"download_project_media_file", K::Task},
    {"find_project_voice_file", K::Inline},
    {"list_local_project_files", K::Task},
    {"delete_project_dir", K::Task},
    {"generate_playback_proxy", K::Task},
    {"remove_background_local", K::Task},
    {"check_matting_model_status", K::Task},
    {"get_mcp_bridge_info", K::Inline},
    {"get_relay_status", K::Inline},
    {"connect_chatgpt_relay", K::Inline},
    {"disconnect_chatgpt_relay", K::Inline},
    // the credential store may wait on its service: off the main thread
    {"get_chat_model_key", K::Task},
    {"save_chat_model_key", K::Task},
    {"delete_chat_model_key", K::Task},
}};

// Stands in for a table entry that has no binding, so a known name still gets an answer.
void not_available_yet(CommandRequest& req) {
    req.answer.fail("Command " + req.name + " is not available in this build yet");
}

// Handlers in table order, resolved once from the modules' bindings.
const std::array<CommandHandler, 66>& handlers() {
    // A function-local static is initialised once even when threads race to it; afterwards the
    // array is just read.
    static const std::array<CommandHandler, 66> h = [] {
        std::array<CommandHandler, 66> out{};
        out.fill(&not_available_yet);
        // A binding whose name is not in the table is dropped here and cannot be dispatched. If
        // two bindings share a name, the later one takes the slot.
        for (auto bindings : module_bindings())
            for (const auto& b : bindings)
                for (std::size_t i = 0; i < kTable.size(); ++i)
                    if (kTable[i].name == b.name) out[i] = b.handler;
        return out;
    }();
    return h;
}

// Keeps a handler's exception from leaving the shell's call or the spawned task, and answers the
// request with it instead.
void run_guarded(CommandHandler handler, CommandRequest& req) {
    try {
        handler(req);
    } catch (const std::exception& e) {
        req.answer.fail("command " + req.name + " failed: " + e.what());
    } catch (...) {
        req.answer.fail("command " + req.name + " failed");
    }
}

}  // namespace

std::span<const CommandEntry> command_table() { return kTable; }

// Searches the bindings, not the table. For example, "save_video_file_bytes" yields the key "data"
// with U8 numbers, and an unknown name yields the empty key.
command::ArrayKey declared_array(std::string_view name) {
    for (auto bindings : module_bindings())
        for (const auto& b : bindings)
            if (b.name == name) return b.array;
    return {};
}

bool dispatch_command(CommandRequest&& req) {
    const std::string_view name = req.name;
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        const auto& e = kTable[i];
        if (e.name.size() != name.size() || std::memcmp(e.name.data(), name.data(), name.size()) != 0)
            continue;
        CommandHandler handler = handlers()[i];
        if (e.kind == CommandKind::Inline) {
            run_guarded(handler, req);
        } else {
            // The task may outlive this call, so the request moves to the heap and the closure
            // shares its ownership. `name` is a view into `req.name` and must not be read after
            // the move.
            auto moved = std::make_shared<CommandRequest>(std::move(req));
            runtime::spawn([handler, moved] { run_guarded(handler, *moved); });
        }
        return true;
    }
    return false;
}

}  // namespace fennick::lib
