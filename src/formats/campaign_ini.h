// campaign.ini: what a player's campaign says of itself. INI text (the
// layout of formats/ini.h), UTF-8 (a file that is not is read as
// Windows-1252, as older editors write it):
//
//   [Campaign]
//   Id=castle-keep            ; stable: scores, saves and replays are kept by it
//   Version=1.2
//   Author=Ann Example
//   Name=Castle Keep          ; the name and texts for a language without its own
//   Description=Five levels in and around an old keep
//   Hint=Take the shield before the hunter comes   ; shown as the first level starts
//
//   [DEUTSCH]                 ; a language section of language.ini
//   Name=Die alte Burg
//   Description=Fünf Level in einer alten Burg
//   Hint=...
//
// Only [Campaign] with an Id and a name (there or in a language section)
// is needed. The id is folded to lower case and may hold letters, digits,
// '-', '_' and '.', starting with a letter or digit. Bytes in, a plain struct
// out: no files (the fuzz target of campaigns links it alone).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace formats {

constexpr size_t kMaxCampaignIniBytes = 64 * 1024;
constexpr size_t kMaxCampaignIdBytes = 40;
constexpr size_t kMaxCampaignNameBytes = 80;    // UTF-8 bytes; longer ones are cut at a letter
constexpr size_t kMaxCampaignTextBytes = 240;   // description, hint
constexpr size_t kMaxCampaignShortBytes = 60;   // author, version
constexpr size_t kMaxCampaignLanguages = 32;

struct CampaignTexts {
    std::string language;  // the section's name as written ("DEUTSCH"); "" for [Campaign]
    std::string name, description, hint;
};

struct CampaignIni {
    std::string id;
    std::string version;
    std::string author;
    CampaignTexts common;                  // [Campaign]
    std::vector<CampaignTexts> languages;  // in file order
};

enum class CampaignIniFault : uint8_t {
    None,
    TooLarge,   // more than kMaxCampaignIniBytes
    NoSection,  // no [Campaign]
    NoId,
    BadId,      // detail: the id
    NoName,
};
// A short English sentence (log, command line).
const char* CampaignIniFaultText(CampaignIniFault fault);

// Reads campaign.ini's bytes. False, with the fault (and the id for BadId
// in detail), when the campaign cannot be told by it.
bool ParseCampaignIni(const uint8_t* data, size_t size, CampaignIni& out, CampaignIniFault& fault,
                      std::string& detail);

// A text in a language (a section name of language.ini, any letter case):
// its own section's, else [Campaign]'s, else ENGLISH's, else the first
// language's that gives one; "" when none does.
std::string CampaignName(const CampaignIni& ini, const std::string& language);
std::string CampaignDescription(const CampaignIni& ini, const std::string& language);
std::string CampaignHint(const CampaignIni& ini, const std::string& language);

// campaign.ini's text for a campaign (CRLF lines, UTF-8): what a campaign
// made in the game is saved as. ParseCampaignIni reads it back as it was
// (texts already within their bounds); characters that would end a line or
// start a comment are written as blanks.
std::string CampaignIniText(const CampaignIni& ini);

// Whether an id may name a campaign (as ParseCampaignIni keeps it: lower case).
bool ValidCampaignId(const std::string& id);

// UTF-8 as it stands when it is valid (no overlong forms, no surrogates,
// nothing beyond U+10FFFF), else the bytes read as Windows-1252.
std::string CampaignUtf8(const std::string& bytes);

}  // namespace formats
