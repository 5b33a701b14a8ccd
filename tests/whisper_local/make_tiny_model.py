"""Writes a tiny whisper model in the ggml file format: small dimensions, the
real vocabulary size (51,865 tokens, multilingual layout) and deterministic
weights. It is loaded by the real loading code; what it transcribes is
fixed: the decoder's final norm has zero gain, so its logits are the same at
every step: " Hello" first, then the end-of-text token. Every step of a real
recognition runs (spectrogram, encoder, language detection, prompt, decoder,
token timestamps) and each 30 s window ends after two tokens, so a run is
quick and its answer predictable.

usage: make_tiny_model.py OUT [--state 32] [--seed 7]
"""
import argparse
import struct

import numpy as np

N_VOCAB = 51865
TEXT_TOKENS = 50257  # the byte-level text vocabulary; the rest are special tokens

WORDS = [
    "Lyrics", ",", " song", " words", " voice", " transcript", " speech", ":",
    " and", " so", " my", " fellow", " Americans", " ask", " not", " what", " your",
    " country", " can", " do", " for", " you", " Hello", " world", " Vi", "ệt",
    " Nam", " Music", " the", " a", " is", " of", " to", " in", ".", "?", "!",
]


def vocab():
    toks = [bytes([i]) for i in range(256)]
    seen = set(toks)
    for w in WORDS:
        b = w.encode()
        if b not in seen:
            toks.append(b)
            seen.add(b)
    i = 0
    letters = "abcdefghijklmnopqrstuvwxyz"
    while len(toks) < TEXT_TOKENS - 1:
        n, s = i, ""
        while True:
            s = letters[n % 26] + s
            n //= 26
            if n == 0:
                break
        i += 1
        b = (" " + s).encode()
        if b not in seen:
            toks.append(b)
            seen.add(b)
    toks.append(b"")  # the empty token of the multilingual files
    return toks


def mel_filters(n_mels=80, n_fft=201, sr=16000):
    def hz_to_mel(f):
        return 2595.0 * np.log10(1.0 + f / 700.0)

    def mel_to_hz(m):
        return 700.0 * (10 ** (m / 2595.0) - 1.0)

    freqs = np.linspace(0, sr / 2, n_fft)
    mels = np.linspace(hz_to_mel(0), hz_to_mel(sr / 2), n_mels + 2)
    hz = mel_to_hz(mels)
    out = np.zeros((n_mels, n_fft), dtype=np.float32)
    for m in range(n_mels):
        lo, c, hi = hz[m], hz[m + 1], hz[m + 2]
        up = (freqs - lo) / (c - lo)
        down = (hi - freqs) / (hi - c)
        out[m] = np.maximum(0, np.minimum(up, down)) * (2.0 / (hi - lo))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--state", type=int, default=32)
    ap.add_argument("--seed", type=int, default=7)
    a = ap.parse_args()
    rng = np.random.RandomState(a.seed)
    S, heads, layers = a.state, 2, 1
    n_audio_ctx, n_text_ctx, n_mels = 1500, 448, 80

    def w(*shape, scale=0.02):
        return (rng.standard_normal(shape) * scale).astype(np.float32)

    ones = lambda n: np.ones(n, dtype=np.float32)
    zeros = lambda n: np.zeros(n, dtype=np.float32)
    tensors = []

    def block(prefix, cross):
        parts = [("attn", True)] + ([("cross_attn", True)] if cross else [])
        for name, _ in parts:
            tensors.append((f"{prefix}.{name}_ln.weight", ones(S)))
            tensors.append((f"{prefix}.{name}_ln.bias", zeros(S)))
            tensors.append((f"{prefix}.{name}.query.weight", w(S, S)))
            tensors.append((f"{prefix}.{name}.query.bias", zeros(S)))
            tensors.append((f"{prefix}.{name}.key.weight", w(S, S)))
            tensors.append((f"{prefix}.{name}.value.weight", w(S, S)))
            tensors.append((f"{prefix}.{name}.value.bias", zeros(S)))
            tensors.append((f"{prefix}.{name}.out.weight", w(S, S)))
            tensors.append((f"{prefix}.{name}.out.bias", zeros(S)))
        tensors.append((f"{prefix}.mlp_ln.weight", ones(S)))
        tensors.append((f"{prefix}.mlp_ln.bias", zeros(S)))
        tensors.append((f"{prefix}.mlp.0.weight", w(4 * S, S)))
        tensors.append((f"{prefix}.mlp.0.bias", zeros(4 * S)))
        tensors.append((f"{prefix}.mlp.2.weight", w(S, 4 * S)))
        tensors.append((f"{prefix}.mlp.2.bias", zeros(S)))

    tensors.append(("encoder.positional_embedding", w(n_audio_ctx, S, scale=0.1)))
    tensors.append(("encoder.conv1.weight", w(S, n_mels, 3, scale=0.1)))
    tensors.append(("encoder.conv1.bias", zeros(S).reshape(S, 1)))
    tensors.append(("encoder.conv2.weight", w(S, S, 3, scale=0.1)))
    tensors.append(("encoder.conv2.bias", zeros(S).reshape(S, 1)))
    for i in range(layers):
        block(f"encoder.blocks.{i}", False)
    tensors.append(("encoder.ln_post.weight", ones(S)))
    tensors.append(("encoder.ln_post.bias", zeros(S)))
    tensors.append(("decoder.positional_embedding", w(n_text_ctx, S, scale=0.1)))
    emb = w(N_VOCAB, S, scale=0.5)
    # dimension 0 carries the logits: " Hello" well above the rest, end-of-text above all
    emb[:, 0] = 0.0
    emb[vocab().index(b" Hello"), 0] = 15.0
    emb[TEXT_TOKENS, 0] = 25.0  # end of text (multilingual layout)
    tensors.append(("decoder.token_embedding.weight", emb))
    for i in range(layers):
        block(f"decoder.blocks.{i}", True)
    tensors.append(("decoder.ln.weight", zeros(S)))
    bias = zeros(S)
    bias[0] = 1.0
    tensors.append(("decoder.ln.bias", bias))

    with open(a.out, "wb") as f:
        f.write(struct.pack("<I", 0x67676D6C))
        # ftype 1: weight matrices and convolutions in 16-bit floats, the rest in 32-bit
        f.write(struct.pack("<11i", N_VOCAB, n_audio_ctx, S, heads, layers, n_text_ctx, S, heads, layers, n_mels, 1))
        filt = mel_filters(n_mels)
        f.write(struct.pack("<2i", *filt.shape))
        f.write(filt.astype("<f4").tobytes())
        toks = vocab()
        f.write(struct.pack("<i", len(toks)))
        for t in toks:
            f.write(struct.pack("<I", len(t)))
            f.write(t)
        for name, data in tensors:
            nb = name.encode()
            half = data.ndim >= 2 and not name.endswith(".bias") and "positional_embedding" not in name
            f.write(struct.pack("<3i", data.ndim, len(nb), 1 if half else 0))
            for d in reversed(data.shape):
                f.write(struct.pack("<i", d))
            f.write(nb)
            f.write(np.ascontiguousarray(data, dtype="<f2" if half else "<f4").tobytes())


if __name__ == "__main__":
    main()
