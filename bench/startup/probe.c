/* Start-up probe, preloaded into a program under measurement: notes the
 * time of each of the first buffer swaps (SDL_GL_SwapWindow), from the
 * moment given in QV_PROBE_START (CLOCK_MONOTONIC, milliseconds), in the
 * file named by QV_PROBE_OUT: "swap N MS" lines; and, when QV_PROBE_COUNT
 * names a file, the number of swaps so far in it (every 8th swap), for
 * frames a second and CPU a frame. Changes nothing else. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double NowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*) = 0;
    static int swaps = 0;
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (real) real(window);
    ++swaps;
    if (swaps % 8 == 0) {
        const char* count = getenv("QV_PROBE_COUNT");
        FILE* c = count ? fopen(count, "w") : 0;
        if (c) {
            fprintf(c, "%d\n", swaps);
            fclose(c);
        }
    }
    if (swaps > 3) return;
    const char* out = getenv("QV_PROBE_OUT");
    const char* start = getenv("QV_PROBE_START");
    if (!out || !start) return;
    FILE* f = fopen(out, "a");
    if (!f) return;
    fprintf(f, "swap %d %.1f\n", swaps, NowMs() - atof(start));
    fclose(f);
}
