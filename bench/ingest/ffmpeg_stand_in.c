/* Stands in for the studio's FFmpeg in the ingest benchmark.
 *
 * Writes its arguments, one a line, to $BENCH_ARGS_LOG; with BENCH_TAIL=null
 * it drops everything from "-c:v" on and ends in "-f null -" instead; then it
 * becomes $BENCH_FFMPEG (default /usr/bin/ffmpeg) with the same standard
 * input, so the pipe the caller handed over is the one FFmpeg reads.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* log = getenv("BENCH_ARGS_LOG");
    if (log) {
        FILE* f = fopen(log, "w");
        if (!f) {
            perror(log);
            return 125;
        }
        for (int i = 1; i < argc; ++i) fprintf(f, i + 1 < argc ? "%s\n" : "%s", argv[i]);
        if (fclose(f) != 0) {
            perror(log);
            return 125;
        }
    }
    const char* ffmpeg = getenv("BENCH_FFMPEG");
    if (!ffmpeg || !*ffmpeg) ffmpeg = "/usr/bin/ffmpeg";
    const char* tail = getenv("BENCH_TAIL");
    int null_tail = tail && strcmp(tail, "null") == 0;

    char** args = calloc((size_t)argc + 4, sizeof *args);
    if (!args) return 125;
    int n = 0;
    args[n++] = (char*)ffmpeg;
    for (int i = 1; i < argc; ++i) {
        if (null_tail && strcmp(argv[i], "-c:v") == 0) break;
        args[n++] = argv[i];
    }
    if (null_tail) {
        args[n++] = "-f";
        args[n++] = "null";
        args[n++] = "-";
    }
    args[n] = NULL;
    execv(ffmpeg, args);
    perror(ffmpeg);
    return 127;
}
