#pragma once
// The page's static export as embedded in the program (generated at build
// time by tools/embed-web.py; see cmake/WebAssets.cmake).
#include <cstddef>
#include <span>
#include <string_view>

namespace fennick::lib {

struct EmbeddedFile {
    std::string_view path;              // URL path, beginning with "/"
    const unsigned char* begin;         // brotli-compressed bytes
    const unsigned char* end;
    std::size_t size;                   // decompressed size
    std::string_view mime;
    std::span<const std::string_view> script_hashes;  // inline scripts of an HTML page
};

// Sorted by path (byte order).
std::span<const EmbeddedFile> embedded_files();
// Hash sources of the shell's own injected scripts.
std::span<const std::string_view> shared_script_hashes();

}  // namespace fennick::lib
