#!/usr/bin/env python3
"""Writes the page's Kokoro tokenizer files (web/public/models/kokoro/): the
model's symbol table (115 symbols: "$" = 0 for padding, then the model's
phoneme and punctuation ids) in the common JSON tokenizer layout, with a
normaliser pattern that deletes every character outside the table, plus the
two small description files served beside it. Run it again after changing
the table; the output is deterministic."""
import json
import os
import sys

# Symbol -> id, as the voice model was trained (ids not listed are unused).
VOCAB = [
    ("$", 0), (";", 1), (":", 2), (",", 3), (".", 4), ("!", 5), ("?", 6), ("\u2014", 9), ("\u2026", 10),
    ("\"", 11), ("(", 12), (")", 13), ("\u201c", 14), ("\u201d", 15), (" ", 16), ("\u0303", 17),
    ("\u02a3", 18), ("\u02a5", 19), ("\u02a6", 20), ("\u02a8", 21), ("\u1d5d", 22), ("\uab67", 23),
    ("A", 24), ("I", 25), ("O", 31), ("Q", 33), ("S", 35), ("T", 36), ("W", 39), ("Y", 41), ("\u1d4a", 42),
    ("a", 43), ("b", 44), ("c", 45), ("d", 46), ("e", 47), ("f", 48), ("h", 50), ("i", 51), ("j", 52),
    ("k", 53), ("l", 54), ("m", 55), ("n", 56), ("o", 57), ("p", 58), ("q", 59), ("r", 60), ("s", 61),
    ("t", 62), ("u", 63), ("v", 64), ("w", 65), ("x", 66), ("y", 67), ("z", 68),
    ("\u0251", 69), ("\u0250", 70), ("\u0252", 71), ("\u00e6", 72), ("\u03b2", 75), ("\u0254", 76),
    ("\u0255", 77), ("\u00e7", 78), ("\u0256", 80), ("\u00f0", 81), ("\u02a4", 82), ("\u0259", 83),
    ("\u025a", 85), ("\u025b", 86), ("\u025c", 87), ("\u025f", 90), ("\u0261", 92), ("\u0265", 99),
    ("\u0268", 101), ("\u026a", 102), ("\u029d", 103), ("\u026f", 110), ("\u0270", 111), ("\u014b", 112),
    ("\u0273", 113), ("\u0272", 114), ("\u0274", 115), ("\u00f8", 116), ("\u0278", 118), ("\u03b8", 119),
    ("\u0153", 120), ("\u0279", 123), ("\u027e", 125), ("\u027b", 126), ("\u0281", 128), ("\u027d", 129),
    ("\u0282", 130), ("\u0283", 131), ("\u0288", 132), ("\u02a7", 133), ("\u028a", 135), ("\u028b", 136),
    ("\u028c", 138), ("\u0263", 139), ("\u0264", 140), ("\u03c7", 142), ("\u028e", 143), ("\u0292", 147),
    ("\u0294", 148), ("\u02c8", 156), ("\u02cc", 157), ("\u02d0", 158), ("\u02b0", 162), ("\u02b2", 164),
    ("\u2193", 169), ("\u2192", 171), ("\u2197", 172), ("\u2198", 173), ("\u1d7b", 177),
]


def char_class(symbols):
    out = []
    for s in symbols:
        out.append("\\" + s if s in "\\]^-[" else s)
    return "[^" + "".join(out) + "]"


def main(out_dir):
    symbols = [s for s, _ in VOCAB]
    assert len(symbols) == 115 and len(set(symbols)) == 115
    assert len({i for _, i in VOCAB}) == 115
    vocab = {s: i for s, i in VOCAB}
    tokenizer = {
        "version": "1.0",
        "truncation": None,
        "padding": None,
        "added_tokens": [{"id": 0, "content": "$", "single_word": False, "lstrip": False, "rstrip": False,
                          "normalized": False, "special": True}],
        "normalizer": {"type": "Replace", "pattern": {"Regex": char_class(symbols)}, "content": ""},
        "pre_tokenizer": {"type": "Split", "pattern": {"Regex": ""}, "behavior": "Isolated", "invert": False},
        "post_processor": {
            "type": "TemplateProcessing",
            "single": [{"SpecialToken": {"id": "$", "type_id": 0}}, {"Sequence": {"id": "A", "type_id": 0}},
                       {"SpecialToken": {"id": "$", "type_id": 0}}],
            "pair": [{"SpecialToken": {"id": "$", "type_id": 0}}, {"Sequence": {"id": "A", "type_id": 0}},
                     {"Sequence": {"id": "B", "type_id": 1}}, {"SpecialToken": {"id": "$", "type_id": 0}}],
            "special_tokens": {"$": {"id": "$", "ids": [0], "tokens": ["$"]}},
        },
        "decoder": None,
        "model": {"type": "WordLevel", "vocab": vocab, "unk_token": "$"},
    }
    tokenizer_config = {"model_max_length": 512, "pad_token": "$", "unk_token": "$",
                        "tokenizer_class": "PreTrainedTokenizerFast", "clean_up_tokenization_spaces": False}
    config = {"model_type": "kokoro", "sample_rate": 24000, "style_dim": 256, "max_style_rows": 510,
              "vocab_size": max(vocab.values()) + 1}
    os.makedirs(out_dir, exist_ok=True)
    for name, doc in [("tokenizer.json", tokenizer), ("tokenizer_config.json", tokenizer_config), ("config.json", config)]:
        with open(os.path.join(out_dir, name), "w", encoding="utf-8") as f:
            json.dump(doc, f, ensure_ascii=False, indent=2)
            f.write("\n")


if __name__ == "__main__":
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "web", "public", "models", "kokoro"))
