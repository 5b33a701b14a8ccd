/*
 * Pins down which path strings from the page are accepted as files, and how the name of an
 * unfinished proxy is formed from its final path.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "video_engine/proxy/proxy.hpp"

using namespace fennick;

TEST(ProxyPaths, NormalisationAndWorkingName) {
    using video_engine::normalise_proxy_path;
    // The page's form: absolute, its leading slashes collapsed to one.
    for (const char* given : {"/Users/a/v.mp4", "//Users/a/v.mp4", "///Users/a/v.mp4", "////Users/a/v.mp4"})
        EXPECT_EQ(normalise_proxy_path(given), std::optional<std::string>("/Users/a/v.mp4")) << given;
    // Dots inside a name are fine; only a whole "." or ".." component is refused.
    EXPECT_EQ(normalise_proxy_path("/a b/ệ...x.mp4"), std::optional<std::string>("/a b/ệ...x.mp4"));
    // Everything else names no file of the page's.
    const std::vector<std::string> refused = {"", "/", "Users/a/v.mp4", "v.mp4", "asset://localhost//home/u/v.mp4",
                                              "file:///home/u/v.mp4", "/home/u/../../etc/v.mp4", "/home/u/..",
                                              "/home/./v.mp4", "/home/u/", std::string("/a\0b.mp4", 8)};
    for (const std::string& given : refused)
        EXPECT_EQ(normalise_proxy_path(given), std::nullopt) << given;
    // The tag goes before the last extension, so the working file still ends in .mp4; without an
    // extension it goes last. The leading dot hides the file.
    EXPECT_EQ(video_engine::proxy_work_path("/p/clip.proxy.mp4", "x1"), "/p/.clip.proxy.partial-x1.mp4");
    EXPECT_EQ(video_engine::proxy_work_path("/p/clip", "x1"), "/p/.clip.partial-x1");
}
