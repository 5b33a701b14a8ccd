/*
 * Checks the picture handling around image matting: resampling with two filters, enlarging masks,
 * reducing 16-bit pictures to 8 bits, and reading and writing PNG. Pixels are flat interleaved
 * arrays, passed along with width, height and, for resample, the channel count. Small inputs keep
 * the expected numbers workable by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "image_matting/imaging.hpp"

using namespace fennick::image_matting;

TEST(Resample, TriangleWeightsAndEdges) {
    // 4 -> 2 with the support widened by the ratio: output 0 takes samples
    // 0, 1, 2 with weights 3:3:1.
    std::vector<float> src = {0, 100, 200, 300};
    auto out = resample(src, 4, 1, 1, 2, 1, Filter::Triangle);
    ASSERT_EQ(out.size(), 2u);
    // Output 0 is centred at 1.0 in source units and the samples at 0.5, 1.5 and 2.5. With a
    // support of 2 the weights are 0.75, 0.75 and 0.25; dividing by their sum of 1.75 gives about
    // 71.43.
    EXPECT_NEAR(out[0], (0 * 0.75 + 100 * 0.75 + 200 * 0.25) / 1.75, 1e-3);
    EXPECT_NEAR(out[1], (100 * 0.25 + 200 * 0.75 + 300 * 0.75) / 1.75, 1e-3);
    // Same size is the identity for both filters; a flat picture stays flat.
    std::vector<float> ramp = {3, 9, 27, 81, 243};
    for (Filter f : {Filter::Triangle, Filter::CatmullRom}) {
        auto same = resample(ramp, 5, 1, 1, 5, 1, f);
        for (std::size_t i = 0; i < ramp.size(); ++i) EXPECT_NEAR(same[i], ramp[i], 1e-3);
        std::vector<float> flat(7 * 5 * 3, 42.0f);
        for (float v : resample(flat, 7, 5, 3, 320, 320, f)) ASSERT_NEAR(v, 42.0f, 1e-3);
    }
}

TEST(Resample, MaskOvershootIsClamped) {
    // A hard edge upscaled with Catmull-Rom rings past 0 and 255.
    std::vector<std::uint8_t> mask = {0, 0, 255, 255};
    auto out = resize_mask(mask, 4, 1, 16, 1);
    ASSERT_EQ(out.size(), 16u);
    EXPECT_EQ(out.front(), 0);
    EXPECT_EQ(out.back(), 255);
    // The rise must be steady: an overshoot that wrapped around in 8 bits would show up as a drop.
    for (std::size_t i = 1; i < out.size(); ++i) EXPECT_GE(out[i], out[i - 1]);
}

TEST(Decode, SixteenBitAndLimits) {
    Picture p;
    p.width = 2;
    p.height = 1;
    p.bits = 16;
    p.rgba16 = {65535, 32896, 0, 65535, 257, 0, 65535, 65535};
    auto rgba = to_rgba8(p);
    // 16-bit values are divided by 257, so 65535 becomes 255, 32896 becomes 128 and 257 becomes 1.
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{255, 128, 0, 255, 1, 0, 255, 255}));
    auto rgb = resized_rgb8(p, 2, 1);
    // The same pixels without their alpha values.
    EXPECT_EQ(rgb, (std::vector<std::uint8_t>{255, 128, 0, 1, 0, 255}));

    // A PNG header that claims 12000 x 12000 pixels is refused before any
    // pixel memory is taken.
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                     0, 0, 0x2e, 0xe0, 0, 0, 0x2e, 0xe0, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    auto r = decode_picture(png);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("image too large (12000x12000"), std::string::npos) << r.error();
    auto bad = decode_picture(std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'});
    ASSERT_FALSE(bad);
}

TEST(Encode, PngRoundTripHeader) {
    std::vector<std::uint8_t> rgba(3 * 2 * 4, 200);
    auto png = encode_png_rgba(rgba, 3, 2);
    ASSERT_TRUE(png);
    // The signature (8 bytes) and the IHDR chunk (25 bytes) alone make 33, so a real file must be
    // longer.
    ASSERT_GT(png->size(), 33u);
    EXPECT_EQ(std::memcmp(png->data(), "\x89PNG", 4), 0);
    auto back = decode_picture(*png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 3u);
    EXPECT_EQ(back->height, 2u);
    // Colour values must survive unchanged beside an alpha of 200, so they may not be
    // premultiplied on the way.
    EXPECT_EQ(back->rgba8, rgba);
}
