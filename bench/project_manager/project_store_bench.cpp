// Project store timings on a temporary data folder: the listing of 1,000 and
// 10,000 projects (warm cache, the command's whole answer text included),
// the listing of 100 projects with and without one 20 MB project among them,
// and the atomic save of a 5 MB document.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "project_manager/store.hpp"

using namespace fennick;
using namespace fennick::project_manager;
using Clock = std::chrono::steady_clock;

namespace {

// A document shaped like the page's: a few top-level fields and scenes.
std::string document(int i, int scenes) {
    // The seconds field is 10 + i % 50, so it stays a valid two-digit value from 10 to 59: project
    // 123 gets 33. Ids differ for each i, while the timestamps repeat every 50 projects.
    std::string s = "{\"project_id\":\"local_" + std::to_string(1700000000000LL + i) +
                    "\",\"title\":\"Dự án " + std::to_string(i) + "\",\"visual_style\":\"cinematic\"," +
                    "\"aspect_ratio\":\"9:16\",\"updated_at\":\"2025-01-01T00:00:" +
                    std::to_string(10 + i % 50) + ".000Z\",\"cover_url\":\"cover.png\",\"scenes\":[";
    for (int k = 0; k < scenes; ++k) {
        if (k) s += ",";
        s += "{\"id\":\"scene_" + std::to_string(k) + "\",\"duration\":4.5,\"text\":\"" + std::string(400, 'x') +
             "\",\"elements\":[{\"type\":\"text\",\"x\":0.5,\"y\":0.25,\"style\":{\"font\":\"Inter\",\"size\":48}}]}";
    }
    return s + "]}";
}

// Sorts a copy and takes the middle: index 3 of 7 runs, 4 of 9, 2 of 5. The vector must not be
// empty.
double median_ms(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F>
double time_ms(F&& f) {
    auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

int main() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/fennick-bench-XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    // The saves' log lines would drown the figures.
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    // Results go to stderr because stdout now leads to /dev/null; a printf here would vanish.
    auto report = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };

    const int kScenes = 12;  // about 7 KB per document
    int made = 0;
    for (int count : {1000, 10000}) {
        // `made` carries over between rounds: the second adds only projects 1000 to 9999 to those
        // already on disk.
        for (; made < count; ++made) {
            // Written with plain stdio straight into the data folder named by XDG_DATA_HOME. If
            // this path and the one the store scans ever part, the listed count in the report no
            // longer matches `count`.
            std::string dir = root + "/data/com.orlune.fennick/projects/local_" + std::to_string(made);
            fs::create_directories(dir);
            std::FILE* f = std::fopen((dir + "/project.json").c_str(), "wb");
            std::string doc = document(made, kScenes);
            std::fwrite(doc.data(), 1, doc.size(), f);
            std::fclose(f);
        }
        std::size_t listed = 0, answer_bytes = 0;
        std::vector<double> runs;
        for (int r = 0; r < 7; ++r)
            runs.push_back(time_ms([&] {
                // Listing, conversion and serialising are all timed. The counts are kept outside
                // the lambda for the report and hold the last run's values.
                auto list = scan_local_projects();
                listed = list.size();
                answer_bytes = to_json_text(to_json(list)).size();
            }));
        char line[200];
        std::snprintf(line, sizeof line, "listing %5d projects: median %7.1f ms (%zu listed, answer %zu bytes)", count,
                      median_ms(runs), listed, answer_bytes);
        report(line);
    }

    // One large project among 100 ordinary ones, in the two shapes a 20 MB
    // document takes: many scenes, or one embedded picture.
    fs::remove_all(root + "/data");
    // From here the store's own writer creates the files, and a failed save aborts, since a
    // missing project would distort the listing times.
    for (int i = 0; i < 100; ++i) {
        if (!write_project_json("p" + std::to_string(i), document(i, kScenes))) std::abort();
    }
    // Scans whatever is on disk at the moment of the call, so the same lambda serves the baseline
    // and, later, the runs with the large project added.
    auto list_median = [&] {
        std::vector<double> runs;
        for (int r = 0; r < 9; ++r)
            runs.push_back(time_ms([&] { (void)to_json_text(to_json(scan_local_projects())); }));
        return median_ms(runs);
    };
    {
        char line[200];
        std::snprintf(line, sizeof line, "listing 100 projects: median %7.1f ms", list_median());
        report(line);
    }
    // The integer division gives 37,449 scenes. The size is only approximate, which is why the
    // report prints the document's real length.
    std::string many_scenes = document(100, 20 * 1024 * 1024 / 560);
    std::string picture = "{\"title\":\"picture\",\"updated_at\":\"2025\",\"scenes\":[{\"image\":\"data:image/png;base64," +
                          std::string(20 * 1024 * 1024, 'Q') + "\"}]}";
    // The pairs hold references, so the 20 MB strings are not copied; both have to outlive the
    // loop.
    for (const auto& [name, doc] : {std::pair<const char*, const std::string&>{"many scenes", many_scenes},
                                    {"one embedded picture", picture}}) {
        // Both shapes are saved under the same id, so the second replaces the first and the
        // listing covers 101 projects each time.
        if (!write_project_json("large", doc)) std::abort();
        std::vector<double> reader;
        // With exceptions switched off, bad JSON would give a discarded value instead of a throw.
        // This builds the whole tree, as a yardstick for the listing time.
        for (int r = 0; r < 5; ++r)
            reader.push_back(time_ms([&] { (void)Json::parse(doc, nullptr, false); }));
        char line[240];
        std::snprintf(line, sizeof line,
                      "listing 100 projects + one %.1f MB project (%s): median %7.1f ms (a full JSON parse of that "
                      "document alone: %.1f ms)",
                      doc.size() / 1048576.0, name, list_median(), median_ms(reader));
        report(line);
    }
    (void)delete_project_dir("large");

    std::string big = "{\"title\":\"big\",\"scenes\":[";
    while (big.size() < 5 * 1024 * 1024) big += "{\"text\":\"" + std::string(1000, 'y') + "\"},";
    // Each element was added with a trailing comma, so the last one is overwritten by the closing
    // bracket. Every round adds 1,012 bytes, so the text passes 5 MB by less than one element.
    big.back() = ']';
    big += "}";
    std::vector<double> saves;
    // All nine saves use one id: the first creates the project and the other eight replace its
    // document.
    for (int r = 0; r < 9; ++r)
        saves.push_back(time_ms([&] {
            if (!write_project_json("big", big)) std::abort();
        }));
    char line[200];
    std::snprintf(line, sizeof line, "saving a %.1f MB document: median %7.1f ms (one full flush each)",
                  big.size() / 1048576.0, median_ms(saves));
    report(line);
    fs::remove_all(root);
    return 0;
}
