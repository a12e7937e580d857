// Files by the game's names. The game writes paths the Windows way
// ("Graphics\font01.tga"); a '\' in a game path is read as '/'. Every
// relative name is relative to the current directory.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

// The game path with '\' turned into '/'.
std::string NativePath(const char* gamePath);
// NativePath, and where that names nothing, each missing part looked up
// without regard to letter case (as Windows finds "Graphics\Font.TGA" for
// "graphics/font.tga"). Parts that match nothing are kept as given.
std::string ResolvePath(const char* gamePath);

// The current directory (no trailing separator); empty on failure.
std::string CurrentDirectory();
bool SetCurrentDirectory(const char* path);

bool FileExists(const char* gamePath);
// fopen with the game path converted; nullptr on failure.
std::FILE* OpenFile(const char* gamePath, const char* mode);
// Whole file into bytes; false when it cannot be read.
bool ReadWholeFile(const char* gamePath, std::vector<uint8_t>& out);
// Replaces the whole file atomically: the content goes into a new file in
// the same folder, flushed, then renamed over the old one. On any failure
// the old file is untouched and false is returned.
bool ReplaceFile(const char* gamePath, const void* data, size_t size);
// Why the last ReplaceFile failed: the system's error number (errno; EIO
// when no system call failed) and its text, 0 and "" after a success.
int LastReplaceErrno();
std::string LastReplaceError();
// How many ReplaceFile calls have been made: caches of file contents drop
// what they keep when it changes.
uint64_t ReplaceCount();

// The folder part of a native path ("." when there is none).
std::string FolderOf(const std::string& nativePath);

// Names (without folder) of the regular files matching a "folder\*.ext"
// pattern, in the order the system lists them. The extension compares
// without regard to letter case, as on Windows.
std::vector<std::string> ListFiles(const char* gamePattern);

// Opens an http or https address with the desktop's opener, passed as one
// argument and never through a shell. Anything else is refused (false).
bool OpenUrl(const char* url);
// Reads the URL of an Internet shortcut file ("[InternetShortcut]" URL=...).
bool ReadShortcutUrl(const char* gamePath, std::string& url);

namespace script {
// Makes the next ReplaceFile fail at the given step, as a full disk or a
// crash would (tests). The old file must stay as it was.
enum class ReplaceFault { None, Create, Write, Sync, Rename };
void FailNextReplace(ReplaceFault step);
}  // namespace script

}  // namespace plat
