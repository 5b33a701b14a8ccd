#include "lib/module_bindings.hpp"

// Each feature module offers its commands through "<module>/commands.hpp"; a
// module that is not part of the build is simply absent.
#if __has_include("lib/system_commands.hpp")
#include "lib/system_commands.hpp"
#define FENNICK_HAS_SYSTEM 1
#endif
#if __has_include("lib/file_helpers.hpp")
#include "lib/file_helpers.hpp"
#define FENNICK_HAS_FILE_HELPERS 1
#endif
#if __has_include("project_manager/commands.hpp")
#include "project_manager/commands.hpp"
#define FENNICK_HAS_PROJECT_MANAGER 1
#endif
#if __has_include("ffmpeg_export/commands.hpp")
#include "ffmpeg_export/commands.hpp"
#define FENNICK_HAS_FFMPEG_EXPORT 1
#endif
#if __has_include("video_engine/proxy/commands.hpp")
#include "video_engine/proxy/commands.hpp"
#define FENNICK_HAS_PROXY 1
#endif
#if __has_include("kokoro_tts/commands.hpp")
#include "kokoro_tts/commands.hpp"
#define FENNICK_HAS_KOKORO 1
#endif
#if __has_include("vieneu_tts/commands.hpp")
#include "vieneu_tts/commands.hpp"
#define FENNICK_HAS_VIENEU 1
#endif
#if __has_include("edge_tts/commands.hpp")
#include "edge_tts/commands.hpp"
#define FENNICK_HAS_EDGE_TTS 1
#endif
#if __has_include("whisper_local/commands.hpp")
#include "whisper_local/commands.hpp"
#define FENNICK_HAS_WHISPER 1
#endif
#if __has_include("image_matting/commands.hpp")
#include "image_matting/commands.hpp"
#define FENNICK_HAS_MATTING 1
#endif
#if __has_include("mcp_bridge/commands.hpp")
#include "mcp_bridge/commands.hpp"
#define FENNICK_HAS_MCP_BRIDGE 1
#endif
#if __has_include("google_auth/commands.hpp")
#include "google_auth/commands.hpp"
#define FENNICK_HAS_GOOGLE_AUTH 1
#endif

namespace fennick::lib {

const std::vector<std::span<const CommandBinding>>& module_bindings() {
    static const std::vector<std::span<const CommandBinding>> all = {
#ifdef FENNICK_HAS_SYSTEM
        system_commands(),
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
