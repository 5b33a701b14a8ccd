// The host configuration and the embedded page, against the page's export
// folder as built.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "core/base64.hpp"
#include "lib/host_config.hpp"

using namespace fennick;
using namespace fennick::lib;
namespace fs = std::filesystem;

namespace {

// The folder name comes from a build-time macro, so the tests compare what was compiled in with
// what lies on disk when they run. A folder rebuilt without rebuilding the program makes them
// fail.
const fs::path kOut = FENNICK_WEB_OUT;

// Opened in binary mode so that the bytes arrive unchanged. A file that cannot be opened gives an
// empty string and no error, so callers notice it through a failed comparison or an empty list of
// scripts.
std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream o;
    o << f.rdbuf();
    return o.str();
}

// Hashes the exact bytes between the tags, so one changed blank in a script gives a different
// source expression. The raw 32-byte digest is encoded, not its hex text, and the single quotes
// belong to the policy syntax.
std::string csp_hash(const std::string& script) {
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(script.data()), script.size(), d);
    return "'sha256-" + base64::encode(std::span<const std::uint8_t>(d, sizeof d)) + "'";
}

// Inline scripts of an HTML page, found independently of the embedder.
std::vector<std::string> inline_hashes(const std::string& html) {
    std::vector<std::string> out;
    // Group 1 holds the attributes and group 2 the script. `[\s\S]` is used because a dot does not
    // match line breaks, and the lazy `*?` ends each match at the nearest closing tag instead of
    // the last one on the page.
    static const std::regex re(R"(<script\b([^>]*)>([\s\S]*?)</script>)");
    for (std::sregex_iterator it(html.begin(), html.end(), re), end; it != end; ++it)
        if ((*it)[1].str().find("src=") == std::string::npos) out.push_back(csp_hash((*it)[2].str()));
    return out;
}

}  // namespace

TEST(HostConfig, PageLookupOrder) {
    AppContext ctx = build_app_context();
    struct Case {
        const char* request;
        const char* served;
    } cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"vantrel://localhost/", "/index.html"},
        {"/desktop-auth", "/desktop-auth.html"},
        {"/desktop-auth/", "/desktop-auth.html"},
        {"vantrel://localhost/desktop-auth?x=1#t", "/desktop-auth.html"},
        {"/index.txt?_rsc=x", "/index.txt"},
        {"/404.html", "/404.html"},
        {"/no/such", "/index.html"},
        {"/desktop-auth.html.gz", "/index.html"},
    };
    for (const auto& c : cases) {
        const EmbeddedFile* f = lookup_page(ctx, c.request);
        ASSERT_NE(f, nullptr) << c.request;
        EXPECT_EQ(f->path, c.served) << c.request;
    }
}

// Compares both ways: the contents of each embedded file with its source, then the two sets of
// names, so that a file left out and a file too many both fail.
TEST(HostConfig, EveryEmbeddedFileIsTheExportedFile) {
    AppContext ctx = build_app_context();
    std::set<std::string> exported;
    // Names are built in the form the embedded table uses: a leading slash, then the relative path
    // with forward slashes.
    for (auto& e : fs::recursive_directory_iterator(kOut))
        if (e.is_regular_file()) exported.insert("/" + fs::relative(e.path(), kOut).generic_string());
    ASSERT_FALSE(exported.empty());
    std::set<std::string> embedded;
    for (const auto& f : ctx.files) {
        embedded.insert(std::string(f.path));
        auto bytes = decompress(f);
        ASSERT_TRUE(bytes) << f.path;
        // The leading slash has to go first, because joining an absolute path to kOut would
        // replace kOut altogether.
        EXPECT_EQ(*bytes, read_file(kOut / std::string(f.path.substr(1)))) << f.path;
        // The stored form may be at most 63 bytes longer than the file, which leaves room for tiny
        // or incompressible files. A file of 10 bytes may take up to 73.
        EXPECT_LT(f.end - f.begin, static_cast<std::ptrdiff_t>(f.size) + 64) << f.path;  // stored compressed
    }
    EXPECT_EQ(embedded, exported);
    for (const char* route : {"/index.html", "/desktop-auth.html", "/404.html", "/index.txt", "/desktop-auth.txt"})
        EXPECT_TRUE(embedded.count(route)) << route;
    // The table must be in ascending order of path, compared as plain text.
    EXPECT_TRUE(std::is_sorted(ctx.files.begin(), ctx.files.end(),
                               [](const EmbeddedFile& a, const EmbeddedFile& b) { return a.path < b.path; }));
}

// The header is checked in pieces: the order of its directives, then the script sources of each
// page, then the fixed text of a few directives on the index page.
TEST(HostConfig, PolicyForEachPage) {
    AppContext ctx = build_app_context();
    ASSERT_FALSE(ctx.shared_hashes.empty());
    for (const char* page : {"/index.html", "/desktop-auth.html", "/404.html"}) {
        const EmbeddedFile* f = find_file(ctx, page);
        ASSERT_NE(f, nullptr);
        std::string csp = csp_header(ctx, *f, "abc123");
        std::vector<std::string> names;
        std::stringstream ss(csp);
        for (std::string d; std::getline(ss, d, ';');) {
            // Pieces after the first begin with the blank that follows the semicolon. Without this
            // step the name taken below would be empty.
            d.erase(0, d.find_first_not_of(' '));
            names.push_back(d.substr(0, d.find(' ')));
        }
        EXPECT_EQ(names, (std::vector<std::string>{"default-src", "worker-src", "child-src", "script-src", "media-src",
                                                   "connect-src", "img-src", "style-src", "font-src"}));
        // Cuts out the script-src directive alone, so that a hash standing in another directive
        // would not count as found.
        std::string script_src = csp.substr(csp.find("script-src"));
        script_src = script_src.substr(0, script_src.find(';'));
        // `page + 1` skips the leading slash, for the same reason as in the file comparison.
        // Browsers that know hashes and nonces ignore 'unsafe-inline' once either is listed, so an
        // inline script whose hash is absent would not run.
        auto expected = inline_hashes(read_file(kOut / (page + 1)));
        ASSERT_FALSE(expected.empty()) << page;
        // The equal count catches surplus hashes, and the search below catches absent ones.
        EXPECT_EQ(f->script_hashes.size(), expected.size()) << page;
        for (const auto& h : expected) EXPECT_NE(script_src.find(h), std::string::npos) << page << " " << h;
        for (auto h : ctx.shared_hashes) EXPECT_NE(script_src.find(h), std::string::npos) << h;
        // 54 is the length of the expected text including its final blank, so these sources must
        // come first and in this order, ahead of the nonce and the hashes.
        EXPECT_EQ(script_src.substr(0, 54), "script-src 'self' 'unsafe-inline' 'unsafe-eval' blob: ");
        EXPECT_NE(script_src.find("'nonce-abc123'"), std::string::npos);
    }
    const EmbeddedFile* index = find_file(ctx, "/index.html");
    std::string csp = csp_header(ctx, *index, "n");
    EXPECT_EQ(csp.substr(0, csp.find(';')),
              "default-src 'self' ipc: http://ipc.localhost vantrel: asset: data: blob: https: http:");
    EXPECT_NE(csp.find("; connect-src 'self' ipc: http://ipc.localhost vantrel: asset: blob: data: https: http: wss: ws:;"),
              std::string::npos);
    // Taking the text from the last semicolon also proves that the header does not end in one.
    EXPECT_EQ(csp.substr(csp.rfind(';')), "; font-src 'self' data: https:");
}

TEST(HostConfig, IdentityWindowAndCapability) {
    AppContext ctx = build_app_context();
    EXPECT_EQ(ctx.identity.product_name, "Fennick AI Studio");
    EXPECT_EQ(ctx.identity.identifier, "com.orlune.fennick");
    EXPECT_EQ(ctx.window.label, "main");
    EXPECT_EQ(ctx.window.title, "Fennick AI Studio");
    EXPECT_EQ(ctx.window.width, 1440);
    EXPECT_EQ(ctx.window.height, 920);
    EXPECT_EQ(ctx.window.min_width, 1024);
    EXPECT_EQ(ctx.window.min_height, 680);
    EXPECT_EQ(ctx.allowed_shell_commands.size(), 103u);
    // Putting the list into a set drops repeats, so equal sizes here and above mean that no
    // command is listed twice.
    EXPECT_EQ(std::set<std::string_view>(ctx.allowed_shell_commands.begin(), ctx.allowed_shell_commands.end()).size(),
              103u);
    EXPECT_EQ(ctx.asset_scope.front(), "**");
    for (const char* ok : {"plugin:dialog|open", "plugin:dialog|save", "plugin:dialog|message", "plugin:dialog|confirm",
                           "plugin:shell|open", "plugin:window|start_dragging", "plugin:event|listen"})
        EXPECT_TRUE(shell_command_allowed(ctx, ok)) << ok;
    // Matching is exact: a near relative of an allowed command, other letter case or one trailing
    // blank is enough for refusal.
    for (const char* no : {"plugin:dialog|ask", "plugin:shell|execute", "plugin:window|close", "PLUGIN:dialog|open",
                           "plugin:dialog|open "})
        EXPECT_FALSE(shell_command_allowed(ctx, no)) << no;
}
