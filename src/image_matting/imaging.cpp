#include "image_matting/imaging.hpp"

#include <stb_image.h>
#include <stb_image_write.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fennick::image_matting {

namespace {

bool is_webp(std::span<const std::uint8_t> b) {
    return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WEBP", 4) == 0;
}

Status check_size(std::uint64_t w, std::uint64_t h) {
    if (w == 0 || h == 0) return Err(std::string("image has no pixels"));
    if (w > kMaxSide || h > kMaxSide || w * h > kMaxPixels)
        return Err("image too large (" + std::to_string(w) + "x" + std::to_string(h) + "; at most " +
                   std::to_string(kMaxSide) + " pixels a side and " + std::to_string(kMaxPixels) + " pixels)");
    return {};
}

float triangle(float x) {
    x = std::fabs(x);
    return x < 1.0f ? 1.0f - x : 0.0f;
}

// The cubic of Mitchell and Netravali with B = 0, C = 0.5.
float catmull_rom(float x) {
    constexpr float b = 0.0f, c = 0.5f;
    float a = std::fabs(x);
    float k;
    if (a < 1.0f)
        k = (12 - 9 * b - 6 * c) * a * a * a + (-18 + 12 * b + 6 * c) * a * a + (6 - 2 * b);
    else if (a < 2.0f)
        k = (-b - 6 * c) * a * a * a + (6 * b + 30 * c) * a * a + (-12 * b - 48 * c) * a + (8 * b + 24 * c);
    else
        k = 0.0f;
    return k / 6.0f;
}

// For each output coordinate: the first source index and the normalised
// weights of the source samples it takes.
struct Taps {
    std::vector<std::uint32_t> left;
    std::vector<std::uint32_t> count;
    std::vector<std::uint32_t> offset;  // into weights
    std::vector<float> weights;
};

Taps taps_for(std::uint32_t src, std::uint32_t dst, Filter filter) {
    float (*kernel)(float) = filter == Filter::Triangle ? triangle : catmull_rom;
    float support = filter == Filter::Triangle ? 1.0f : 2.0f;
    float ratio = static_cast<float>(src) / static_cast<float>(dst);
    float sratio = ratio < 1.0f ? 1.0f : ratio;
    float src_support = support * sratio;
    Taps t;
    t.left.resize(dst);
    t.count.resize(dst);
    t.offset.resize(dst);
    for (std::uint32_t o = 0; o < dst; ++o) {
        float input = (static_cast<float>(o) + 0.5f) * ratio;
        auto left = static_cast<std::int64_t>(std::floor(input - src_support));
        left = std::clamp<std::int64_t>(left, 0, static_cast<std::int64_t>(src) - 1);
        auto right = static_cast<std::int64_t>(std::ceil(input + src_support));
        right = std::clamp<std::int64_t>(right, left + 1, static_cast<std::int64_t>(src));
        float centre = input - 0.5f;
        t.left[o] = static_cast<std::uint32_t>(left);
        t.offset[o] = static_cast<std::uint32_t>(t.weights.size());
        float sum = 0.0f;
        for (std::int64_t i = left; i < right; ++i) {
            float w = kernel((static_cast<float>(i) - centre) / sratio);
            t.weights.push_back(w);
            sum += w;
        }
        t.count[o] = static_cast<std::uint32_t>(right - left);
        if (sum != 0.0f)
            for (std::uint32_t k = 0; k < t.count[o]; ++k) t.weights[t.offset[o] + k] /= sum;
    }
    return t;
}

std::uint8_t round_u8(float v) {
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(std::lround(v));
}

}  // namespace

Result<Picture> decode_picture(std::span<const std::uint8_t> bytes) {
    Picture p;
    if (is_webp(bytes)) {
        int w = 0, h = 0;
        if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h)) return Err(std::string("invalid WebP data"));
        if (auto s = check_size(w, h); !s) return s.take_error();
        std::uint8_t* px = WebPDecodeRGBA(bytes.data(), bytes.size(), &w, &h);
        if (!px) return Err(std::string("invalid WebP data"));
        p.width = w;
        p.height = h;
        p.rgba8.assign(px, px + static_cast<std::size_t>(w) * h * 4);
        WebPFree(px);
        return p;
    }
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return Err(std::string("image file too large"));
    int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &comp)) {
        const char* why = stbi_failure_reason();
        return Err(std::string(why && *why ? why : "unknown image format"));
    }
    if (auto s = check_size(w, h); !s) return s.take_error();
    if (stbi_is_16_bit_from_memory(bytes.data(), len)) {
        stbi_us* px = stbi_load_16_from_memory(bytes.data(), len, &w, &h, &comp, 4);
        if (!px) return Err(std::string(stbi_failure_reason() ? stbi_failure_reason() : "decode failed"));
        p.bits = 16;
        p.rgba16.assign(px, px + static_cast<std::size_t>(w) * h * 4);
        stbi_image_free(px);
    } else {
        stbi_uc* px = stbi_load_from_memory(bytes.data(), len, &w, &h, &comp, 4);
        if (!px) return Err(std::string(stbi_failure_reason() ? stbi_failure_reason() : "decode failed"));
        p.rgba8.assign(px, px + static_cast<std::size_t>(w) * h * 4);
        stbi_image_free(px);
    }
    p.width = w;
    p.height = h;
    return p;
}

std::vector<float> resample(const std::vector<float>& src, std::uint32_t w, std::uint32_t h, int channels,
                            std::uint32_t nw, std::uint32_t nh, Filter filter) {
    const std::size_t ch = static_cast<std::size_t>(channels);
    // Vertical: w x nh.
    Taps vt = taps_for(h, nh, filter);
    std::vector<float> mid(static_cast<std::size_t>(w) * nh * ch, 0.0f);
    const std::size_t row = static_cast<std::size_t>(w) * ch;
    for (std::uint32_t oy = 0; oy < nh; ++oy) {
        float* out = mid.data() + oy * row;
        for (std::uint32_t k = 0; k < vt.count[oy]; ++k) {
            float wgt = vt.weights[vt.offset[oy] + k];
            const float* in = src.data() + static_cast<std::size_t>(vt.left[oy] + k) * row;
            for (std::size_t i = 0; i < row; ++i) out[i] += wgt * in[i];
        }
    }
    // Horizontal: nw x nh.
    Taps ht = taps_for(w, nw, filter);
    std::vector<float> dst(static_cast<std::size_t>(nw) * nh * ch, 0.0f);
    for (std::uint32_t y = 0; y < nh; ++y) {
        const float* in = mid.data() + y * row;
        float* out = dst.data() + static_cast<std::size_t>(y) * nw * ch;
        for (std::uint32_t ox = 0; ox < nw; ++ox) {
            float* o = out + ox * ch;
            const float* base = in + static_cast<std::size_t>(ht.left[ox]) * ch;
            const float* wts = ht.weights.data() + ht.offset[ox];
            for (std::uint32_t k = 0; k < ht.count[ox]; ++k)
                for (std::size_t c = 0; c < ch; ++c) o[c] += wts[k] * base[k * ch + c];
        }
    }
    return dst;
}

std::vector<std::uint8_t> resized_rgb8(const Picture& p, std::uint32_t nw, std::uint32_t nh) {
    const std::size_t n = static_cast<std::size_t>(p.width) * p.height;
    std::vector<float> rgb(n * 3);
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + c] = p.bits == 16 ? static_cast<float>(p.rgba16[i * 4 + c]) : static_cast<float>(p.rgba8[i * 4 + c]);
    auto out = resample(rgb, p.width, p.height, 3, nw, nh, Filter::Triangle);
    std::vector<std::uint8_t> px(out.size());
    const float scale = p.bits == 16 ? 255.0f / 65535.0f : 1.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        float v = out[i];
        if (p.bits == 16) v = std::clamp(std::round(v), 0.0f, 65535.0f) * scale;
        px[i] = round_u8(v);
    }
    return px;
}

std::vector<std::uint8_t> to_rgba8(const Picture& p) {
    if (p.bits == 8) return p.rgba8;
    std::vector<std::uint8_t> out(p.rgba16.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = round_u8(static_cast<float>(p.rgba16[i]) * (255.0f / 65535.0f));
    return out;
}

std::vector<std::uint8_t> resize_mask(const std::vector<std::uint8_t>& mask, std::uint32_t w, std::uint32_t h,
                                      std::uint32_t nw, std::uint32_t nh) {
    std::vector<float> f(mask.begin(), mask.end());
    auto out = resample(f, w, h, 1, nw, nh, Filter::CatmullRom);
    std::vector<std::uint8_t> px(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) px[i] = round_u8(out[i]);
    return px;
}

Result<std::vector<std::uint8_t>> encode_png_rgba(const std::vector<std::uint8_t>& rgba, std::uint32_t w,
                                                  std::uint32_t h) {
    std::vector<std::uint8_t> out;
    auto sink = [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
        auto* b = static_cast<std::uint8_t*>(data);
        v->insert(v->end(), b, b + size);
    };
    if (!stbi_write_png_to_func(sink, &out, static_cast<int>(w), static_cast<int>(h), 4, rgba.data(),
                                static_cast<int>(w * 4)))
        return Err(std::string("the PNG encoder failed"));
    return out;
}

}  // namespace fennick::image_matting
