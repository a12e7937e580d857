// INI files in the Windows private-profile text layout, read and written so
// that files from Windows read the same here and ours read the same there.
//
// The layout, how names compare and how edits keep the text: formats/ini.h.
//
// Every write replaces the whole file atomically
// (plat::ReplaceFile): on failure the old file is untouched.
//
// Reads keep the parsed file of the last few paths, whatever their size, and
// check it against the file's identity, size and times (one stat per read):
// a file is read and indexed once however many keys are looked up in it, a
// file changed on disk reads anew at once, and every ReplaceFile of this
// process drops the kept copies, so a value just written is the next one read.
//
// Paths are game paths (a '\' reads as '/'), relative to the current
// directory unless absolute.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Value of section/key into `value`; true when the key is present (its value
// may be empty). False when the file, the section or the key is missing.
bool ProfileGetString(const char* section, const char* key, std::string& value, const char* path);

// The Windows-style read: copies the value (or `def` without its trailing
// spaces when the key is missing; nullptr reads as "") into `out`, cut to
// cap - 1 characters and zero-terminated. Returns the number of characters
// copied.
size_t ProfileReadString(const char* section, const char* key, const char* def, char* out, size_t cap,
                         const char* path);

// Writes value under section/key, creating the file, the section or the key
// as needed. A null value removes the key. False when the file cannot be
// written (the old one is kept).
bool ProfileWriteString(const char* section, const char* key, const char* value, const char* path);

// A struct is stored as its bytes in upper-case hex, two digits each, then
// two hex digits of the byte sum modulo 256. Reading succeeds only when the
// stored text is exactly 2 * size + 2 hex digits and the checksum matches;
// otherwise false and `buffer` is left unchanged. Writing a null buffer
// removes the key (true when the file is then as asked).
bool ProfileReadStruct(const char* section, const char* key, void* buffer, size_t size, const char* path);
bool ProfileWriteStruct(const char* section, const char* key, const void* buffer, size_t size,
                        const char* path);

// The struct text encoding on its own (for tests and tools).
std::string ProfileEncodeStruct(const void* buffer, size_t size);
bool ProfileDecodeStruct(const std::string& text, void* buffer, size_t size);

// Section names in file order, duplicates included; empty when no file.
std::vector<std::string> ProfileSectionNames(const char* path);

// Turns the read cache off (every read scans the file again, as a reference
// for tests and the fuzzer) or on again; either way the kept files are dropped.
void ProfileCacheEnable(bool on);
bool ProfileCacheEnabled();
// How many times a profile function has read a file (tests).
uint64_t ProfileFileReads();

}  // namespace plat
