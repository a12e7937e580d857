// Shared by the fuzz targets: a private working folder (the game's loaders
// log into "applog.htm" and read "config.ini" from the current directory)
// and a helper that puts the input into a file there.
#pragma once
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace qvfuzz {

inline std::string& ScratchFolder() {
    static std::string dir;
    return dir;
}

inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

// Removes the scratch folder when the fuzzer exits normally.
inline void RemoveScratchFolder() {
    if (!ScratchFolder().empty()) nftw(ScratchFolder().c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Makes a fresh folder under $TMPDIR (or /tmp) the current directory once
// (corpus folders must therefore be given as absolute paths).
inline void EnterScratchFolder() {
    if (!ScratchFolder().empty()) return;
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qv_fuzz_XXXXXX";
    char* dir = mkdtemp(&tmpl[0]);
    if (!dir || chdir(dir) != 0) abort();
    ScratchFolder() = dir;
    atexit(RemoveScratchFolder);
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
