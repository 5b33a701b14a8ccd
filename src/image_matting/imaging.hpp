#pragma once
// Pictures for the cut-out: decoding (PNG, JPEG, WebP by content), separable
// resampling with the Triangle and Catmull-Rom filters, and PNG encoding.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace fennick::image_matting {

// Decoded pictures larger than this are refused (inputs may come from other
// programs through the automation bridge).
inline constexpr std::uint32_t kMaxSide = 16384;
inline constexpr std::uint64_t kMaxPixels = 80'000'000;

// RGBA samples, 8 or 16 bits each, as the file carried them.
struct Picture {
    std::uint32_t width = 0, height = 0;
    int bits = 8;
    std::vector<std::uint8_t> rgba8;    // bits == 8
    std::vector<std::uint16_t> rgba16;  // bits == 16
};

// Failure: the decoder's cause ("unknown image format" when nothing fits).
Result<Picture> decode_picture(std::span<const std::uint8_t> bytes);

enum class Filter { Triangle, CatmullRom };

// Resizes `channels`-interleaved float samples (any range) to the new size:
// a vertical pass, then a horizontal one, as separable filters do.
std::vector<float> resample(const std::vector<float>& src, std::uint32_t w, std::uint32_t h, int channels,
                            std::uint32_t nw, std::uint32_t nh, Filter filter);

// 8-bit RGB samples of the picture resized to nw x nh (Triangle filter, in
// the picture's own depth, rounded to 8 bits at the end).
std::vector<std::uint8_t> resized_rgb8(const Picture& p, std::uint32_t nw, std::uint32_t nh);

// The picture as 8-bit RGBA.
std::vector<std::uint8_t> to_rgba8(const Picture& p);
// The same, taking the picture's samples (moved, or freed once converted).
std::vector<std::uint8_t> take_rgba8(Picture&& p);

// A grey mask resized with the Catmull-Rom filter, rounded and clamped.
std::vector<std::uint8_t> resize_mask(const std::vector<std::uint8_t>& mask, std::uint32_t w, std::uint32_t h,
                                      std::uint32_t nw, std::uint32_t nh);

// 8-bit RGBA PNG in memory.
Result<std::vector<std::uint8_t>> encode_png_rgba(const std::vector<std::uint8_t>& rgba, std::uint32_t w,
                                                  std::uint32_t h);

}  // namespace fennick::image_matting
