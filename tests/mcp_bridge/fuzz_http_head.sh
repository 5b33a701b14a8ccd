#!/bin/sh
# Builds the request reader with clang's libFuzzer (address and undefined
# behaviour checks) and runs a bounded number of generated inputs.
# Arguments: source folder, output folder.
set -e
src="$1"; out="$2"
mkdir -p "$out/fuzz-corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src/src" "$src/src/mcp_bridge/http.cpp" "$src/src/core/text.cpp" "$src/tests/mcp_bridge/fuzz_http_head.cpp" \
  -o "$out/fuzz_http_head"
printf 'GET /health HTTP/1.1\r\nAuthorization: Bearer x\r\nContent-Length: 5\r\n\r\nhello' > "$out/fuzz-corpus/seed"
exec "$out/fuzz_http_head" -runs=100000 -max_len=8192 -seed=28 "$out/fuzz-corpus"
