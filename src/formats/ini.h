// INI text in the Windows private-profile layout, read and edited in memory
// so that files from Windows read the same here and ours read the same there
// (platform/profile.h reads and writes the files).
//
// Reading: "[name]" starts a section (name trimmed, up to the first ']');
// "key=value" splits at the first '='; key and value are trimmed of blanks
// (space, tab, vertical tab), and one outer pair of matching quotes ('"' or
// '\'') is removed. Names match regardless of ASCII letter case; the
// section and key names a caller passes lose their spaces at both ends (and
// only spaces: a tab stays part of the name). Lines starting with ';' are
// comments; lines before the first section belong to no section. The first
// of two equal keys wins, and only the first of two equal sections is
// searched. CRLF, LF and CR line ends all read; a UTF-8 byte-order mark at
// the start is skipped.
//
// Editing keeps every other byte of the text; a new section or key gets
// CRLF line ends, as does a replaced last line that had no line end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace formats {
namespace ini {

// A caller's section or key name as lookups compare it: without its spaces
// at both ends (nullptr reads as "").
std::string TrimName(const char* name);

// The plain scan of the whole text: the value of section/key (names as
// TrimName gives them) into `value`; false when the section or key is missing.
bool GetValue(const std::string& text, const std::string& section, const std::string& key, std::string& value);

// Section names in text order, duplicates included.
std::vector<std::string> SectionNames(const std::string& text);

// The text with section/key set to `value`, creating the section or the key
// as needed; a null value removes the key. Names as TrimName gives them.
std::string SetValue(const std::string& text, const std::string& section, const std::string& key, const char* value);

// A struct stored as its bytes in upper-case hex, two digits each, then two
// hex digits of the byte sum modulo 256. Decoding succeeds only when the
// text is exactly 2 * size + 2 hex digits and the checksum matches;
// otherwise false and `buffer` is left unchanged.
std::string EncodeStruct(const void* buffer, size_t size);
bool DecodeStruct(const std::string& text, void* buffer, size_t size);

// A text indexed for many lookups: where each reachable key stands (the
// first section of a name, the first key of a name in it), in an
// open-addressing table. Answers exactly as the plain scan does.
class Index {
public:
    // Takes the text (swapped out of `text`) and indexes it.
    void Build(std::string& text);
    const std::string& Text() const { return text_; }
    bool GetValue(const std::string& section, const std::string& key, std::string& value) const;
    std::vector<std::string> SectionNames() const;
    // Memory held, in bytes.
    size_t Bytes() const;

private:
    struct Key {
        uint64_t hash;
        size_t line;       // where its line starts
        uint32_t section;  // index into sections_
    };
    std::string text_;
    std::vector<std::pair<size_t, size_t>> sections_;  // every section name, in text order
    std::vector<Key> keys_;
    std::vector<uint32_t> slots_;  // index + 1 into keys_, 0 = empty; a power of two long
};

}  // namespace ini
}  // namespace formats
