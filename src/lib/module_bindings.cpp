/*
 * Gathers the command tables of the feature modules in this build into one list. The preprocessor
 * settles its contents: the guard around a module's include has a twin around its entry in the
 * list, so a module left out adds neither a declaration nor a call. A new module needs both, under
 * the same definition. The list holds spans rather than the bindings themselves, so the tables
 * they view must live as long as the process uses the list.
 */
#include "lib/module_bindings.hpp"

// Each feature module offers its commands through "<module>/commands.hpp"; a
// module that is not part of the build is simply absent. The FENNICK_HAS_*
// definitions come from src/CMakeLists.txt, which sees which modules exist.
#ifdef FENNICK_HAS_SYSTEM
#include "lib/chat_key_commands.hpp"
#include "lib/system_commands.hpp"
#endif
#ifdef FENNICK_HAS_FILE_HELPERS
#include "lib/file_helpers.hpp"
#endif
#ifdef FENNICK_HAS_PROJECT_MANAGER
#include "project_manager/commands.hpp"
#endif
#ifdef FENNICK_HAS_FFMPEG_EXPORT
#include "ffmpeg_export/commands.hpp"
#endif
#ifdef FENNICK_HAS_PROXY
#include "video_engine/proxy/commands.hpp"
#endif
#ifdef FENNICK_HAS_KOKORO
#include "kokoro_tts/commands.hpp"
#endif
#ifdef FENNICK_HAS_VIENEU
#include "vieneu_tts/commands.hpp"
#endif
#ifdef FENNICK_HAS_EDGE_TTS
#include "edge_tts/commands.hpp"
#endif
#ifdef FENNICK_HAS_WHISPER
#include "whisper_local/commands.hpp"
#endif
#ifdef FENNICK_HAS_MATTING
#include "image_matting/commands.hpp"
#endif
#ifdef FENNICK_HAS_MCP_BRIDGE
#include "mcp_bridge/commands.hpp"
#endif
#ifdef FENNICK_HAS_GOOGLE_AUTH
#include "google_auth/commands.hpp"
#endif

namespace fennick::lib {

const std::vector<std::span<const CommandBinding>>& module_bindings() {
    // Built on the first call and shared by later ones; the language runs this initialisation once
    // even when several threads arrive together. With no FENNICK_HAS_* definition set the list is
    // simply empty.
    static const std::vector<std::span<const CommandBinding>> all = {
#ifdef FENNICK_HAS_SYSTEM
        system_commands(),
        chat_key_commands(),
#endif
#ifdef FENNICK_HAS_FILE_HELPERS
        file_helper_commands(),
#endif
#ifdef FENNICK_HAS_PROJECT_MANAGER
        project_manager::project_manager_commands(),
#endif
#ifdef FENNICK_HAS_FFMPEG_EXPORT
        ffmpeg_export::ffmpeg_export_commands(),
#endif
#ifdef FENNICK_HAS_PROXY
        video_engine::proxy_commands(),
#endif
#ifdef FENNICK_HAS_KOKORO
        kokoro_tts::kokoro_tts_commands(),
#endif
#ifdef FENNICK_HAS_VIENEU
        vieneu_tts::vieneu_tts_commands(),
#endif
#ifdef FENNICK_HAS_EDGE_TTS
        edge_tts::edge_tts_commands(),
#endif
#ifdef FENNICK_HAS_WHISPER
        whisper_local::whisper_local_commands(),
#endif
#ifdef FENNICK_HAS_MATTING
        image_matting::image_matting_commands(),
#endif
#ifdef FENNICK_HAS_MCP_BRIDGE
        mcp_bridge::mcp_bridge_commands(),
#endif
#ifdef FENNICK_HAS_GOOGLE_AUTH
        google_auth::google_auth_commands(),
#endif
    };
    return all;
}

}  // namespace fennick::lib
