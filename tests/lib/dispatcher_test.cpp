#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "lib/dispatcher.hpp"

using namespace fennick;
using namespace fennick::lib;

namespace {

struct Captured {
    std::mutex m;
    std::condition_variable cv;
    std::vector<Answer> answers;
    std::vector<std::thread::id> threads;
};

CommandRequest make(const std::string& name, Json args, std::shared_ptr<Captured> cap) {
    CommandRequest r;
    r.name = name;
    r.body = std::move(args);
    r.answer = AnswerChannel(name, [cap](Answer a) {
        std::lock_guard g(cap->m);
        cap->answers.push_back(std::move(a));
        cap->threads.push_back(std::this_thread::get_id());
        cap->cv.notify_all();
    });
    return r;
}

Answer wait_one(Captured& c) {
    std::unique_lock g(c.m);
    EXPECT_TRUE(c.cv.wait_for(g, std::chrono::seconds(20), [&] { return !c.answers.empty(); }));
    return c.answers.empty() ? Answer{} : c.answers.front();
}

}  // namespace

TEST(CommandTable, SixtySixNamesInOrderWithEighteenInline) {
    const std::vector<std::string_view> order = {
        "get_system_capabilities", "get_default_video_dir", "save_video_file_base64", "save_video_file_bytes",
        "read_file_bytes", "show_in_folder", "log_to_file", "open_google_auth", "check_whisper_models_status",
        "download_whisper_model", "delete_whisper_model", "transcribe_whisper_local", "check_ffmpeg_status",
        "run_ffmpeg_command", "ffmpeg_transcode_quality", "ffmpeg_merge_audio_video",
        "ffmpeg_start_stream_session", "ffmpeg_write_stream_chunk", "ffmpeg_write_stream_bytes",
        "ffmpeg_push_stream_frame", "ffmpeg_finish_stream_session", "ffmpeg_abort_stream_session",
        "ffmpeg_extract_cover_frame",
        "ffmpeg_crop_video", "ffmpeg_trim_video", "ffmpeg_compress_resize_video", "ffmpeg_merge_videos",
        "ffmpeg_convert_to_gif", "ffmpeg_extract_audio", "kokoro_check_model", "kokoro_prewarm",
        "kokoro_download_model", "kokoro_list_voices", "kokoro_phonemize", "kokoro_speak", "kokoro_speak_batch",
        "vieneu_check_model", "vieneu_prewarm", "vieneu_download_model", "vieneu_speak", "vieneu_speak_batch",
        "get_edge_tts_audio", "get_project_dir", "get_project_media_dir", "copy_file_to_project_media",
        "save_project_media_bytes", "write_project_media_chunk", "save_project_media_base64",
        "save_project_json_file", "load_project_json_file", "read_file_as_base64", "fetch_url_as_base64",
        "download_project_media_file", "find_project_voice_file", "list_local_project_files",
        "delete_project_dir", "generate_playback_proxy", "remove_background_local", "check_matting_model_status",
        "get_mcp_bridge_info", "get_relay_status", "connect_chatgpt_relay", "disconnect_chatgpt_relay",
        "get_chat_model_key", "save_chat_model_key", "delete_chat_model_key"};
    const std::set<std::string_view> inline_names = {
        "get_system_capabilities", "get_default_video_dir", "show_in_folder", "log_to_file",
        "check_whisper_models_status", "delete_whisper_model", "check_ffmpeg_status", "ffmpeg_push_stream_frame",
        "kokoro_check_model", "kokoro_list_voices", "vieneu_check_model", "get_project_dir", "get_project_media_dir",
        "find_project_voice_file", "get_mcp_bridge_info", "get_relay_status", "connect_chatgpt_relay",
        "disconnect_chatgpt_relay"};
    auto t = command_table();
    ASSERT_EQ(t.size(), order.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].name, order[i]) << i;
        EXPECT_EQ(t[i].kind == CommandKind::Inline, inline_names.count(t[i].name) == 1) << t[i].name;
    }
}

TEST(Dispatch, MatchingIsExact) {
    for (std::string name : {"Get_System_Capabilities", " log_to_file", "log_to_file ", "ffmpeg_merge",
                             "ffmpeg_merge_videos2", "", "plugin:dialog|open"}) {
        auto cap = std::make_shared<Captured>();
        auto req = make(name, Json::object(), cap);
        EXPECT_FALSE(dispatch_command(std::move(req))) << "'" << name << "'";
        // The unmatched request is left to the caller, unanswered.
        EXPECT_FALSE(req.answer.answered());
        req.answer.fail("x");
    }
}

TEST(Dispatch, InlineAnswersBeforeReturningOnTheCallingThread) {
    auto cap = std::make_shared<Captured>();
    // Inline command whose argument is missing: answered at once, here.
    ASSERT_TRUE(dispatch_command(make("show_in_folder", Json::object(), cap)));
    ASSERT_EQ(cap->answers.size(), 1u);
    EXPECT_EQ(cap->threads[0], std::this_thread::get_id());
    EXPECT_FALSE(cap->answers[0].ok);
}

TEST(Dispatch, TaskAnswersFromAnotherThread) {
    auto cap = std::make_shared<Captured>();
    ASSERT_TRUE(dispatch_command(make("read_file_bytes", Json::object(), cap)));
    Answer a = wait_one(*cap);
    EXPECT_FALSE(a.ok);
    std::lock_guard g(cap->m);
    EXPECT_NE(cap->threads[0], std::this_thread::get_id());
}

TEST(AnswerChannel, ExactlyOnceEvenWhenDropped) {
    auto cap = std::make_shared<Captured>();
    {
        AnswerChannel ch("some_cmd", [cap](Answer a) { cap->answers.push_back(a); });
        AnswerChannel copy = ch;
        copy.ok(Json(1));
        ch.fail("second");  // ignored
    }
    ASSERT_EQ(cap->answers.size(), 1u);
    EXPECT_TRUE(cap->answers[0].ok);
    EXPECT_EQ(cap->answers[0].payload, "1");

    cap->answers.clear();
    { AnswerChannel forgotten("forgetful_cmd", [cap](Answer a) { cap->answers.push_back(a); }); }
    ASSERT_EQ(cap->answers.size(), 1u);
    EXPECT_FALSE(cap->answers[0].ok);
    EXPECT_EQ(cap->answers[0].payload, "command forgetful_cmd ended without an answer");
}
