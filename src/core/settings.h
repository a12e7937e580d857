// Settings and language texts: "config.ini" and "language.ini" in the
// current directory. Reads name the file relative to the current directory
// (the same file as SettingsFilePath's full path), writes use the full path.
// The profile reader keeps the parsed file and checks it against the file
// on every call, so a change on disk, a write of the game or a change of
// the current directory is seen by the next read.
#pragma once
#include <string>

// File names.
extern const char* const kSettingsFile;  // "config.ini"
extern const char* const kLanguageFile;  // "language.ini"

// Longest value handed to callers (their buffers hold 255 bytes).
constexpr int kSettingValueMax = 254;

// 1 when "config.ini" holds a non-empty value for section/key, copied into
// `out` (at least 255 bytes; at most 254 characters); 0 otherwise, with `out`
// left empty.
int ReadSetting(const char* section, const char* key, char* out);
// Non-zero on success; creates the file, the section or the key as needed.
int WriteSetting(const char* section, const char* key, const char* value);
// Read with ReadSetting and parsed as a decimal number (optional sign,
// fraction, exponent; leading blanks skipped; text that is no number reads
// as 0 but counts as found). Int: the integer part, cut towards zero.
// When not found, `out` is left unchanged and 0 is returned.
int ReadSettingInt(const char* section, const char* key, int* out);
int ReadSettingFloat(const char* section, const char* key, float* out);

// A checked binary struct of `size` bytes under section/key of `file` in the
// current directory. Read: 1 when read, 0 otherwise (buffer unchanged).
int ReadSettingStruct(const char* section, const char* key, void* buffer, unsigned size, const char* file);
// Non-zero on success.
int WriteSettingStruct(const char* section, const char* key, const void* buffer, unsigned size,
                       const char* file);

// The value of `key` in section LanguageName of "language.ini", or "" when
// there is none. The result lives in one shared 255-byte buffer that the
// next lookup overwrites: copy it before looking up again.
const char* GetLanguageText(const char* key);

// The path the functions above use for `file`: current directory + "\" +
// file, as a game path. A current directory of any length gives its full
// path (never a cut one); when the current directory cannot be read, the
// bare file name (relative to the current directory) is used.
std::string SettingsFilePath(const char* file);
