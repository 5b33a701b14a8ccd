/*
 * Turns image bytes into RGBA samples, resizes them and writes PNG. Decoding reads the dimensions
 * first and checks them against the limits before it asks for pixels. The resizers share
 * resample_rows, which takes its weights from taps_for and exchanges rows through load and store
 * callbacks, so each caller converts its own sample type. Sizes given to the resizers must not be
 * zero, which a decoded picture already ensures.
 */
#include "image_matting/imaging.hpp"

#include <stb_image.h>
#include <stb_image_write.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fennick::image_matting {

namespace {

// The two tags sit at bytes 0 to 3 and 8 to 11 with a size field between them, so 12 bytes must
// exist before either compare.
bool is_webp(std::span<const std::uint8_t> b) {
    return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WEBP", 4) == 0;
}

Status check_size(std::uint64_t w, std::uint64_t h) {
    if (w == 0 || h == 0) return Err(std::string("image has no pixels"));
    // The product is taken in 64 bits and cannot wrap. 10000 x 8000 is exactly 80,000,000 pixels
    // and passes, while 16384 x 16384 passes the side test but fails on pixels.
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
    // Both polynomials are six times the kernel: a = 0.5 gives 3.375 / 6 = 0.5625, a = 1.5 gives
    // -0.375 / 6 = -0.0625. The negative weights let a result go beyond the range of its inputs.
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
    // Shrinking stretches the kernel by the ratio so that no source sample is skipped; enlarging
    // keeps its natural width. With Triangle, 640 to 320 reaches 2 source samples each way, 320 to
    // 640 still reaches 1.
    float sratio = ratio < 1.0f ? 1.0f : ratio;
    float src_support = support * sratio;
    Taps t;
    t.left.resize(dst);
    t.count.resize(dst);
    t.offset.resize(dst);
    for (std::uint32_t o = 0; o < dst; ++o) {
        // Positions are pixel centres. For 4 to 2, output 0 has input 1.0 and centre 0.5; it takes
        // samples 0 to 2 with raw weights 0.75, 0.75 and 0.25.
        float input = (static_cast<float>(o) + 0.5f) * ratio;
        auto left = static_cast<std::int64_t>(std::floor(input - src_support));
        left = std::clamp<std::int64_t>(left, 0, static_cast<std::int64_t>(src) - 1);
        auto right = static_cast<std::int64_t>(std::ceil(input + src_support));
        // At least one sample is taken even at the borders. The lower bound left + 1 cannot pass
        // src, because left was held to src - 1 above.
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
        // Taps cut off at a border, or a stretched kernel, make the sum differ from 1. Dividing by
        // it keeps a flat area at its own value; the weights 0.75, 0.75 and 0.25 are divided by
        // 1.75.
        if (sum != 0.0f)
            for (std::uint32_t k = 0; k < t.count[o]; ++k) t.weights[t.offset[o] + k] /= sum;
    }
    return t;
}

// Converting a float outside the target's range to an integer is undefined, so both ends are cut
// before the rounding.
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
        // Checked before decoding, so a small file that declares a huge picture is refused without
        // its pixels being allocated.
        if (auto s = check_size(w, h); !s) return s.take_error();
        std::uint8_t* px = WebPDecodeRGBA(bytes.data(), bytes.size(), &w, &h);
        if (!px) return Err(std::string("invalid WebP data"));
        p.width = w;
        p.height = h;
        // The samples are copied into the picture's own vector, and the decoder's buffer then goes
        // back through its library's own free function.
        p.rgba8.assign(px, px + static_cast<std::size_t>(w) * h * 4);
        WebPFree(px);
        return p;
    }
    // stb takes the length as an int, so a larger buffer could not be described to it.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return Err(std::string("image file too large"));
    int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &comp)) {
        const char* why = stbi_failure_reason();
        return Err(std::string(why && *why ? why : "unknown image format"));
    }
    if (auto s = check_size(w, h); !s) return s.take_error();
    if (stbi_is_16_bit_from_memory(bytes.data(), len)) {
        // The final 4 asks for four channels whatever the file holds, so the buffer is w x h x 4
        // samples; comp only reports the file's own channel count.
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

namespace {

// The two passes of a separable filter. `load(y, row)` fills one source row
// of w x channels floats; `store(y, row)` takes one finished row of
// nw x channels floats. Only the intermediate w x nh image is held, never a
// float copy of the source or the result (one side is the model's 320, so
// it stays small for any picture within the size limits).
template <class Load, class Store>
void resample_rows(Load load, Store store, std::uint32_t w, std::uint32_t h, int channels, std::uint32_t nw,
                   std::uint32_t nh, Filter filter) {
    const std::size_t ch = static_cast<std::size_t>(channels);
    const std::size_t row = static_cast<std::size_t>(w) * ch;
    // Vertical: w x nh, each source row loaded once.
    Taps vt = taps_for(h, nh, filter);
    // Starts at zero because every output row is a running sum, to which source rows are added as
    // they are loaded.
    std::vector<float> mid(row * nh, 0.0f);
    std::vector<float> in(row);
    std::uint32_t oy_first = 0;
    // Source rows go downwards, and neither the start nor the end of an output row's taps moves
    // back as oy grows. oy_first can therefore step past finished rows for good.
    for (std::uint32_t y = 0; y < h; ++y) {
        while (oy_first < nh && vt.left[oy_first] + vt.count[oy_first] <= y) ++oy_first;
        // Skips the load when every output row is finished or the next unfinished one starts
        // further down.
        if (oy_first == nh || vt.left[oy_first] > y) continue;
        load(y, in.data());
        for (std::uint32_t oy = oy_first; oy < nh && vt.left[oy] <= y; ++oy) {
            if (y >= vt.left[oy] + vt.count[oy]) continue;
            // The weights of all output rows lie in one array: offset finds this row's run, and
            // the distance from its first source row picks the entry.
            const float wgt = vt.weights[vt.offset[oy] + (y - vt.left[oy])];
            float* out = mid.data() + static_cast<std::size_t>(oy) * row;
            for (std::size_t i = 0; i < row; ++i) out[i] += wgt * in[i];
        }
    }
    // Horizontal: nw x nh, one row at a time.
    Taps ht = taps_for(w, nw, filter);
    std::vector<float> out_row(static_cast<std::size_t>(nw) * ch);
    for (std::uint32_t y = 0; y < nh; ++y) {
        const float* src = mid.data() + static_cast<std::size_t>(y) * row;
        // The same buffer serves every output row, so the sums of the previous one must be cleared
        // first.
        std::fill(out_row.begin(), out_row.end(), 0.0f);
        for (std::uint32_t ox = 0; ox < nw; ++ox) {
            float* o = out_row.data() + ox * ch;
            // Samples are interleaved, so a pixel index is multiplied by the channel count, and
            // tap k of channel c lies at k * ch + c.
            const float* base = src + static_cast<std::size_t>(ht.left[ox]) * ch;
            const float* wts = ht.weights.data() + ht.offset[ox];
            for (std::uint32_t k = 0; k < ht.count[ox]; ++k)
                for (std::size_t c = 0; c < ch; ++c) o[c] += wts[k] * base[k * ch + c];
        }
        store(y, out_row.data());
    }
}

}  // namespace

// src must hold w * h * channels values. Results are neither rounded nor clamped, so Catmull-Rom
// overshoot reaches the caller as it is.
std::vector<float> resample(const std::vector<float>& src, std::uint32_t w, std::uint32_t h, int channels,
                            std::uint32_t nw, std::uint32_t nh, Filter filter) {
    const std::size_t row = static_cast<std::size_t>(w) * channels;
    const std::size_t out_row = static_cast<std::size_t>(nw) * channels;
    std::vector<float> dst(out_row * nh);
    resample_rows([&](std::uint32_t y, float* r) { std::copy_n(src.data() + y * row, row, r); },
                  [&](std::uint32_t y, const float* r) { std::copy_n(r, out_row, dst.data() + y * out_row); }, w, h,
                  channels, nw, nh, filter);
    return dst;
}

std::vector<std::uint8_t> resized_rgb8(const Picture& p, std::uint32_t nw, std::uint32_t nh) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(nw) * nh * 3);
    // Equal to dividing by 257, so 65535 becomes 255 and 32896 becomes 128.
    const float scale = p.bits == 16 ? 255.0f / 65535.0f : 1.0f;
    resample_rows(
        [&](std::uint32_t y, float* r) {
            // Four samples are stepped over per pixel but three are taken: alpha is left out, and
            // the stored colour of a transparent pixel counts in full.
            const std::size_t base = static_cast<std::size_t>(y) * p.width * 4;
            for (std::size_t x = 0; x < p.width; ++x)
                for (int c = 0; c < 3; ++c)
                    r[x * 3 + c] = p.bits == 16 ? static_cast<float>(p.rgba16[base + x * 4 + c])
                                                : static_cast<float>(p.rgba8[base + x * 4 + c]);
        },
        [&](std::uint32_t y, const float* r) {
            std::uint8_t* o = px.data() + static_cast<std::size_t>(y) * nw * 3;
            for (std::size_t i = 0; i < static_cast<std::size_t>(nw) * 3; ++i) {
                float v = r[i];
                // A 16-bit result is first rounded and clamped in its own depth, then scaled;
                // round_u8 below rounds it a second time.
                if (p.bits == 16) v = std::clamp(std::round(v), 0.0f, 65535.0f) * scale;
                o[i] = round_u8(v);
            }
        },
        p.width, p.height, 3, nw, nh, Filter::Triangle);
    return px;
}

std::vector<std::uint8_t> to_rgba8(const Picture& p) {
    if (p.bits == 8) return p.rgba8;
    std::vector<std::uint8_t> out(p.rgba16.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = round_u8(static_cast<float>(p.rgba16[i]) * (255.0f / 65535.0f));
    return out;
}

std::vector<std::uint8_t> take_rgba8(Picture&& p) {
    // Hands the buffer over without a copy, so p no longer holds its samples afterwards; width and
    // height are untouched.
    if (p.bits == 8) return std::move(p.rgba8);
    auto out = to_rgba8(p);
    // Swapping with an empty vector gives the memory back at once, where clear() would keep the
    // capacity.
    std::vector<std::uint16_t>().swap(p.rgba16);
    return out;
}

// Runs as a single channel, so mask must hold w * h bytes. Overshoot at hard mask edges is cut to
// 0 or 255 by round_u8.
std::vector<std::uint8_t> resize_mask(const std::vector<std::uint8_t>& mask, std::uint32_t w, std::uint32_t h,
                                      std::uint32_t nw, std::uint32_t nh) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(nw) * nh);
    resample_rows(
        [&](std::uint32_t y, float* r) {
            const std::uint8_t* m = mask.data() + static_cast<std::size_t>(y) * w;
            for (std::uint32_t x = 0; x < w; ++x) r[x] = m[x];
        },
        [&](std::uint32_t y, const float* r) {
            std::uint8_t* o = px.data() + static_cast<std::size_t>(y) * nw;
            for (std::uint32_t x = 0; x < nw; ++x) o[x] = round_u8(r[x]);
        },
        w, h, 1, nw, nh, Filter::CatmullRom);
    return px;
}

Result<std::vector<std::uint8_t>> encode_png_rgba(const std::vector<std::uint8_t>& rgba, std::uint32_t w,
                                                  std::uint32_t h) {
    std::vector<std::uint8_t> out;
    // The encoder may hand over its output in several pieces, so each is appended. The lambda
    // captures nothing, as a plain function pointer is needed; the vector travels through ctx.
    auto sink = [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
        auto* b = static_cast<std::uint8_t*>(data);
        v->insert(v->end(), b, b + size);
    };
    // The last argument is the row stride: rows are packed without padding, and rgba must hold w *
    // h * 4 bytes.
    if (!stbi_write_png_to_func(sink, &out, static_cast<int>(w), static_cast<int>(h), 4, rgba.data(),
                                static_cast<int>(w * 4)))
        return Err(std::string("the PNG encoder failed"));
    return out;
}

}  // namespace fennick::image_matting
