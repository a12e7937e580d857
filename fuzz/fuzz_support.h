// Shared by the fuzz targets: a private working folder (the game's loaders
// log into "applog.htm" and read "config.ini" from the current directory)
// and a helper that puts the input into a file there.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace qvfuzz {

// Makes a fresh folder under $TMPDIR (or /tmp) the current directory once.
inline void EnterScratchFolder() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qv_fuzz_XXXXXX";
    if (char* dir = mkdtemp(&tmpl[0])) {
        if (chdir(dir) != 0) abort();
    } else {
        abort();
    }
}

// Writes the bytes to `name` in the current folder; aborts when it cannot
// (the target would test nothing).
inline void PutFile(const char* name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) abort();
    if (size && std::fwrite(data, 1, size, f) != size) abort();
    if (std::fclose(f) != 0) abort();
}

}  // namespace qvfuzz
