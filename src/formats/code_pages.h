// The 8-bit code pages the languages' texts are written in: Windows-1252
// (English, German, French, Spanish, Italian, Portuguese), Windows-1250
// (Polish) and Windows-1251 (Russian). A language section of language.ini
// names its code page with "CodePage" (1252 when it names none); its texts,
// its symbol list and everything drawn in it are bytes of that page. What
// players type arrives as Windows-1252 bytes and is kept so in the files.
//
// Plain code without the game's types: the data generator and the window's
// typed text use it too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace cp {

constexpr int kWestern = 1252;
constexpr int kCentral = 1250;
constexpr int kCyrillic = 1251;

// True for the three pages above.
bool Known(int codePage);
// The code page named by a "CodePage" value ("1251"); 1252 for an empty,
// unknown or unreadable one.
int FromName(const char* name);

// Unicode code point of a byte; 0 for the byte 0 and for bytes the page
// leaves unassigned. Bytes below 0x80 are ASCII in every page.
uint32_t ToUnicode(int codePage, unsigned char byte);
// The byte of a code point in a page; 0 when the page does not have it.
unsigned char FromUnicode(int codePage, uint32_t codePoint);

// The letter without its accent (é -> e, Ł -> L, Œ -> O, ß -> s); the code
// point itself when it has none.
uint32_t BaseLetter(uint32_t codePoint);

// A typed text (Windows-1252 bytes) in the letters of another page: each
// letter that page has stays, one it lacks is shown without its accent,
// anything else becomes '?'. At most `capacity - 1` bytes, zero-terminated.
void TypedToCodePage(const char* typed, int codePage, char* out, size_t capacity);

// UTF-8 text in a page. False (and `missing` the first code point the page
// cannot hold, 0 for broken UTF-8) when a character does not fit.
bool FromUtf8(const std::string& utf8, int codePage, std::string& out, uint32_t& missing);
// The code point of UTF-8 text at byte i, i moved past it; false (i kept)
// for a broken, overlong or surrogate sequence and at the end.
bool NextCodePoint(const char* utf8, size_t size, size_t& i, uint32_t& codePoint);
// A page's text as UTF-8 (unassigned bytes become U+FFFD).
std::string ToUtf8(int codePage, const std::string& text);
// One code point as UTF-8.
std::string Utf8Of(uint32_t codePoint);

}  // namespace cp
