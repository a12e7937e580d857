// Files by the game's names. The game writes paths the Windows way
// ("Graphics\font01.tga"); a '\' in a game path is read as '/'. Every
// relative name is relative to the current directory.
//
// Two ways to run (SetUpGameFolders chooses one at start):
//  - portable: the current directory holds the data set, and everything is
//    read from and written to it;
//  - installed: the data set is in a read-only folder (the data folder) and
//    the current directory is the player's own folder, where written files
//    go. A name that the player's folder does not hold is read from the data
//    folder, so a file dropped into the player's folder overrides the shipped
//    one. Writes never go to the data folder.
// Nothing above these functions needs to know which way runs.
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
// Installed, a name the current directory does not hold is looked up the same
// way in the data folder; when neither holds it, the current directory's
// spelling is returned. This is the path to read from.
std::string ResolvePath(const char* gamePath);
// The path to write to: ResolvePath without the data folder.
std::string ResolveWritePath(const char* gamePath);

// The current directory (no trailing separator); empty on failure.
std::string CurrentDirectory();
bool SetCurrentDirectory(const char* path);

bool FileExists(const char* gamePath);
// Whether a native path (not a game path) names a folder (links followed).
bool IsFolder(const std::string& nativePath);
// Whether a native path (not a game path) names a regular file we may read.
bool IsReadableFile(const std::string& nativePath);

// ---- Reading ----------------------------------------------------------------
//
// Every file the game reads may have been put there by anyone: only regular
// files are read (a FIFO, a device such as /dev/zero, a socket or a folder is
// refused at once, without blocking), and never more than the limit of its
// kind, which no real file of the kind comes near. A refused file is named
// with the reason to the refusal hook (the log) and to LastReadError().

constexpr size_t kMaxIniFileBytes = size_t{16} << 20;     // config.ini, language.ini, sound.ini, scores.ini
constexpr size_t kMaxMenuFileBytes = size_t{4} << 20;     // the menus' XML
constexpr size_t kMaxImageFileBytes = size_t{128} << 20;  // BMP, TGA, PNG, JPG
constexpr size_t kMaxMeshFileBytes = size_t{128} << 20;   // ".x"
constexpr size_t kMaxSoundFileBytes = size_t{256} << 20;  // WAV, OGG
constexpr size_t kMaxMidiFileBytes = size_t{16} << 20;    // standard MIDI files
constexpr size_t kMaxReadBytes = size_t{64} << 20;        // anything else: replays, saved games, missions

// fopen with the game path converted; nullptr on failure (LastReadError says
// why). Only a regular file is opened. A mode that writes ("w", "a" or "+")
// opens the ResolveWritePath file and never through a link.
std::FILE* OpenFile(const char* gamePath, const char* mode);
// Whole file into bytes; false when it cannot be read, is not a regular
// file or holds more than maxBytes (LastReadError says why).
bool ReadWholeFile(const char* gamePath, std::vector<uint8_t>& out, size_t maxBytes = kMaxReadBytes);
// For readers that read on their own (the INI reader, which keeps the file's
// identity): opens an already resolved native path under the same rules, a
// regular file of at most maxBytes, never waiting. The descriptor (close-on-
// exec), or -1 with LastReadError set and the hook told of a refusal.
int OpenFileForReading(const char* gamePath, const std::string& resolved, size_t maxBytes);
// Why this thread's last OpenFile or ReadWholeFile failed ("no such file",
// "Permission denied", "a FIFO, not a regular file", "too large: ..."), ""
// after a success.
std::string LastReadError();
// Called (on the reading thread) for every file refused for its kind or its
// size, with the game path and the reason; the log installs it.
using ReadRefusedHook = void (*)(const char* gamePath, const char* why);
void SetReadRefusedHook(ReadRefusedHook hook);

// A size for a sentence of a refusal: "3 KB", "50 MB", "1.5 GB".
std::string SizeText(uint64_t bytes);

// ---- Names read from files ------------------------------------------------

// A name that a file gives (a menu's image or sound, a mission's texture, a
// sound list's entry, the files of a player's campaign) as a game path inside
// `folder` (a game path such as "Graphics\" or "campaigns\x\"; "" for the
// game's own folders). The name must stay inside: an absolute name
// ("\etc\passwd", "/etc/passwd"), a drive ("C:x"), a ".." part or no name
// at all is refused (false, `out` empty). Parts "." and empty parts are
// dropped. Links inside the folders are the player's own and are followed
// when the name is opened.
bool ConfineName(const char* folder, const char* name, std::string& out);

// ---- Writing --------------------------------------------------------------

// Replaces the whole file atomically: the content goes into a new file in
// the same folder (".<name>.tmp<pid>_<n>"), flushed, then renamed over the
// old one; the checks, the new file and the rename are all made through one
// handle of the folder. An existing file keeps its permission bits (and its
// owner, where we may give it). A file whose owner's write bit is clear
// (chmod 444) is never replaced, whoever runs the game, root too; nor one the
// mode bits do not let us write. A link in the file's place is itself
// replaced by the new file: what it points at is never written. On any
// failure the old file is untouched, false is returned and errno tells why.
bool ReplaceFile(const char* gamePath, const void* data, size_t size);
// Why the last ReplaceFile failed: the system's error number (errno; EIO
// when no system call failed) and its text, 0 and "" after a success.
int LastReplaceErrno();
std::string LastReplaceError();
// A write that was refused before ReplaceFile was reached (a file there that
// cannot be read is never overwritten) sets the reason the same way.
void NoteReplaceRefused(int errnum);
// Removes the temporary files an interrupted ReplaceFile (a killed game)
// left in `folder`: regular files of ours named exactly as above whose
// process is no longer running. A name with this process's id counts as
// stale too, so call it before the first write (a new process may get the
// id of an old one). Returns how many files were removed.
int RemoveStaleReplaceFiles(const char* folder);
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
// The check OpenUrl makes: an http or https address with a host and no
// blanks or control characters.
bool IsWebAddress(const char* url);
// Reads the URL of an Internet shortcut file ("[InternetShortcut]" URL=...);
// false (and an empty url) when there is none or it holds a zero byte.
bool ReadShortcutUrl(const char* gamePath, std::string& url);

// ---- Folders of a run ----------------------------------------------------

struct GameFolders {
    bool portable = true;
    std::string data;   // the data set, absolute; in portable mode the current directory
    std::string files;  // where written files go, absolute: the current directory
};

struct FolderRequest {
    // A folder named on the command line: portable mode there ("" for none).
    std::string dataOption;
    // Names (files or folders, any letter case) that show a folder holds
    // the data set; all of them must be there.
    std::vector<std::string> markers;
    // Where an installed data set may be, in order; the first that holds
    // the data is used.
    std::vector<std::string> dataCandidates;
    // The player's folder for the installed mode (made when missing).
    std::string userFolder;
};

// Chooses how this run finds its files:
//  1. dataOption given: portable in that folder (it becomes the current
//     directory); an error when it is not a folder holding the data;
//  2. the current directory holds the data (and is not the player's folder):
//     portable, nothing changes;
//  3. otherwise installed: the first data candidate that holds the data is
//     the data folder, and the player's folder is made (mode 0700, parents
//     too) and becomes the current directory.
// False with a sentence in `error` when no way works (nothing is changed).
bool SetUpGameFolders(const FolderRequest& request, std::string& error);
// Installed mode with these folders (the player's folder is made when
// missing and becomes the current directory). For SetUpGameFolders and tests.
bool UseInstalledFolders(const std::string& dataFolder, const std::string& userFolder, std::string& error);
// Back to portable mode in the current directory (tests).
void UsePortableFolder();
// The folders in use now. Portable: both name the current directory.
GameFolders CurrentGameFolders();
// The folder where the game's written files go (absolute), for files the
// game adds beside config.ini, scores.ini, games.dat and applog.htm.
std::string WrittenFilesFolder();
// Whether `folder` holds every marker (names compared without regard to case).
bool FolderHoldsAll(const std::string& folder, const std::vector<std::string>& markers);
// Copies a file of the data folder into the written-files folder when that
// has none of the name (installed mode only; true when nothing was needed).
bool CopyToWrittenFiles(const char* gamePath);
// The shipped copy of a file that the player's folder overrides: its path in
// the data folder when installed and the player's folder holds its own copy
// of the name; "" otherwise (portable, or no copy of the player's).
std::string ShippedCopyOf(const char* gamePath);

// One game at a time in a folder of written files: takes the lock of the
// written-files folder (a lock on the folder itself, held until the process
// ends; nothing is added to the folder). 1: taken; 0: another game holds it
// (`other` is its process id, 0 when not known); -1: it cannot be taken
// (the folder cannot be opened), the game goes on.
int LockWrittenFiles(long& other);

// The folder of the running executable (absolute), "" when unknown.
std::string ExecutableFolder();
// $XDG_DATA_HOME when it is set to an absolute path, otherwise
// $HOME/.local/share (the home from the password database when HOME is not
// set); "" when neither is known.
std::string UserDataHome();
// `path` made absolute against the current directory (no link resolved).
std::string AbsolutePath(const std::string& path);

namespace script {
// Makes the next ReplaceFile fail at the given step, as a full disk or a
// crash would (tests). The old file must stay as it was.
enum class ReplaceFault { None, Create, Write, Sync, Rename };
void FailNextReplace(ReplaceFault step);
}  // namespace script

}  // namespace plat
