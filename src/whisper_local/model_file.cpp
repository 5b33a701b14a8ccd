#include "whisper_local/model_file.hpp"

#include <ggml.h>

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace fennick::whisper_local {

namespace {

constexpr std::uint32_t kMagic = 0x67676d6c;  // "ggml"
// The real files: 51864 (English only), 51865 (multilingual), 51866 (v3).
// The loader names language tokens from this count, so no other is safe.
constexpr std::int32_t kVocabMin = 51864, kVocabMax = 51866;
// Every published model has these contexts; the loader sizes its graphs and
// caches from them without a check of its own.
constexpr std::int32_t kAudioCtx = 1500, kTextCtx = 448;
constexpr std::int32_t kStateMax = 4096, kHeadMax = 64, kLayerMax = 64;
constexpr std::int32_t kMelFftBins = 201;  // the loader's spectrogram assumes it
constexpr std::uint32_t kTokenBytesMax = 1024;
constexpr std::int32_t kNameMax = 256;
constexpr int kDimsMax = 4;

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

class Reader {
public:
    Reader(std::FILE* f, std::uint64_t size) : f_(f), size_(size) {}
    std::uint64_t left() const { return size_ - pos_; }
    bool i32(std::int32_t& v) { return bytes(&v, 4); }
    bool u32(std::uint32_t& v) { return bytes(&v, 4); }
    bool bytes(void* out, std::uint64_t n) {
        if (n > left() || std::fread(out, 1, n, f_) != n) return false;
        pos_ += n;
        return true;
    }
    bool skip(std::uint64_t n) {
        if (n > left()) return false;
        if (n > 4096) {
            if (::fseeko(f_, static_cast<off_t>(pos_ + n), SEEK_SET) != 0) return false;
        } else {
            char buf[4096];
            if (std::fread(buf, 1, n, f_) != n) return false;
        }
        pos_ += n;
        return true;
    }

private:
    std::FILE* f_;
    std::uint64_t size_;
    std::uint64_t pos_ = 0;
};

bool in(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }

// The weight type the loader makes of the header's ftype (quantisation
// version times 1000 plus the file type), or nothing when the loader would
// stop the process on it: it asserts on every file type it cannot map.
std::optional<ggml_type> weight_type(std::int32_t ftype) {
    if (ftype < 0 || ftype / GGML_QNT_VERSION_FACTOR > GGML_QNT_VERSION) return std::nullopt;
    switch (static_cast<ggml_ftype>(ftype % GGML_QNT_VERSION_FACTOR)) {
        case GGML_FTYPE_ALL_F32: return GGML_TYPE_F32;
        case GGML_FTYPE_MOSTLY_F16: return GGML_TYPE_F16;
        case GGML_FTYPE_MOSTLY_Q4_0: return GGML_TYPE_Q4_0;
        case GGML_FTYPE_MOSTLY_Q4_1: return GGML_TYPE_Q4_1;
        case GGML_FTYPE_MOSTLY_Q5_0: return GGML_TYPE_Q5_0;
        case GGML_FTYPE_MOSTLY_Q5_1: return GGML_TYPE_Q5_1;
        case GGML_FTYPE_MOSTLY_Q8_0: return GGML_TYPE_Q8_0;
        case GGML_FTYPE_MOSTLY_Q2_K: return GGML_TYPE_Q2_K;
        case GGML_FTYPE_MOSTLY_Q3_K: return GGML_TYPE_Q3_K;
        case GGML_FTYPE_MOSTLY_Q4_K: return GGML_TYPE_Q4_K;
        case GGML_FTYPE_MOSTLY_Q5_K: return GGML_TYPE_Q5_K;
        case GGML_FTYPE_MOSTLY_Q6_K: return GGML_TYPE_Q6_K;
        default: return std::nullopt;  // unknown, or types whisper.cpp never writes
    }
}

// Elements of the weights the loader allocates from the header, before it
// reads any: encoder and decoder as the library lays them out.
std::uint64_t allocated_elements(std::uint64_t vocab, std::uint64_t actx, std::uint64_t tctx, std::uint64_t s,
                                 std::uint64_t mels, std::uint64_t alayers, std::uint64_t tlayers) {
    std::uint64_t enc = s * actx + 3 * mels * s + s + 3 * s * s + s + 2 * s + alayers * (12 * s * s + 12 * s);
    std::uint64_t dec = s * tctx + s * vocab + 2 * s + tlayers * (16 * s * s + 17 * s);
    return enc + dec;
}

}  // namespace

Status check_model_file(const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, FileClose> f(std::fopen(path.c_str(), "rbe"));
    if (!f) return Err("cannot open the file");
    struct stat st {};
    if (::fstat(::fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) return Err("not a regular file");
    Reader r(f.get(), static_cast<std::uint64_t>(st.st_size));

    std::uint32_t magic = 0;
    if (!r.u32(magic) || magic != kMagic) return Err("bad magic");
    std::int32_t h[11];
    for (auto& v : h)
        if (!r.i32(v)) return Err("header cut short");
    const auto [n_vocab, actx, astate, ahead, alayer, tctx, tstate, thead, tlayer, n_mels, ftype] =
        std::tuple{h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], h[9], h[10]};
    if (!in(n_vocab, kVocabMin, kVocabMax)) return Err("vocabulary size out of bounds");
    if (actx != kAudioCtx || tctx != kTextCtx) return Err("context size out of bounds");
    if (!in(astate, 1, kStateMax) || tstate != astate) return Err("state size out of bounds");
    if (!in(ahead, 1, kHeadMax) || !in(thead, 1, kHeadMax) || astate % ahead != 0 || tstate % thead != 0)
        return Err("head count out of bounds");
    if (!in(alayer, 1, kLayerMax) || !in(tlayer, 1, kLayerMax)) return Err("layer count out of bounds");
    if (n_mels != 80 && n_mels != 128) return Err("mel band count out of bounds");
    const auto wtype = weight_type(ftype);
    if (!wtype) return Err("weight type out of bounds");
    // Quantised rows are whole blocks: the weight matrices' rows are the
    // state size (and four times it).
    if (astate % ggml_blck_size(*wtype) != 0) return Err("state size out of bounds");

    std::int32_t n_mel = 0, n_fft = 0;
    if (!r.i32(n_mel) || !r.i32(n_fft)) return Err("mel filters cut short");
    if (n_mel != n_mels || n_fft != kMelFftBins) return Err("mel filter size out of bounds");
    if (!r.skip(static_cast<std::uint64_t>(n_mel) * n_fft * 4)) return Err("mel filters cut short");

    std::int32_t tokens = 0;
    if (!r.i32(tokens) || !in(tokens, 0, n_vocab)) return Err("token count out of bounds");
    for (std::int32_t i = 0; i < tokens; ++i) {
        std::uint32_t len = 0;
        if (!r.u32(len) || len > kTokenBytesMax || !r.skip(len)) return Err("vocabulary entry out of bounds");
    }

    const std::uint64_t wanted = allocated_elements(n_vocab, actx, tctx, astate, n_mels, alayer, tlayer);
    std::uint64_t declared = 0;
    while (r.left() > 0) {
        std::int32_t dims = 0, name_len = 0, ttype = 0;
        if (!r.i32(dims) || !r.i32(name_len) || !r.i32(ttype)) return Err("tensor record cut short");
        if (!in(dims, 1, kDimsMax)) return Err("tensor dimension count out of bounds");
        if (!in(name_len, 1, kNameMax)) return Err("tensor name out of bounds");
        if (!in(ttype, 0, GGML_TYPE_COUNT - 1) || ggml_blck_size(static_cast<ggml_type>(ttype)) <= 0 ||
            ggml_type_size(static_cast<ggml_type>(ttype)) == 0)
            return Err("tensor type out of bounds");
        std::uint64_t elements = 1;
        for (int d = 0; d < dims; ++d) {
            std::int32_t ne = 0;
            if (!r.i32(ne) || ne < 1) return Err("tensor size out of bounds");
            elements *= static_cast<std::uint64_t>(ne);
            if (elements > INT32_MAX) return Err("tensor size out of bounds");  // the loader counts in 32 bits
        }
        const auto blck = static_cast<std::uint64_t>(ggml_blck_size(static_cast<ggml_type>(ttype)));
        if (elements % blck != 0) return Err("tensor size out of bounds");
        const std::uint64_t data = elements / blck * ggml_type_size(static_cast<ggml_type>(ttype));
        if (!r.skip(static_cast<std::uint64_t>(name_len)) || !r.skip(data)) return Err("tensor data cut short");
        declared += elements;
    }
    if (declared < wanted) return Err("tensors missing");
    return {};
}

}  // namespace fennick::whisper_local
