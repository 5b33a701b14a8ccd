#include <gtest/gtest.h>

#include "video_engine/proxy/proxy.hpp"

using namespace fennick;

TEST(ProxyPaths, NormalisationAndWorkingName) {
    using video_engine::normalise_proxy_path;
    EXPECT_EQ(normalise_proxy_path("/Users/a/v.mp4"), "/Users/a/v.mp4");
    EXPECT_EQ(normalise_proxy_path("//Users/a/v.mp4"), "/Users/a/v.mp4");
    EXPECT_EQ(normalise_proxy_path("///Users/a/v.mp4"), "/Users/a/v.mp4");
    EXPECT_EQ(normalise_proxy_path("////Users/a/v.mp4"), "/Users/a/v.mp4");
    EXPECT_EQ(normalise_proxy_path("Users/a/v.mp4"), "/Users/a/v.mp4");
    EXPECT_EQ(video_engine::proxy_work_path("/p/clip.proxy.mp4", "x1"), "/p/.clip.proxy.partial-x1.mp4");
    EXPECT_EQ(video_engine::proxy_work_path("/p/clip", "x1"), "/p/.clip.partial-x1");
}
