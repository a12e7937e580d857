#include "persist/scores.h"

#include <cstring>
#include <string>

#include "core/fixed_text.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/shell.h"
#include "persist/campaign_scores.h"
#include "persist/damaged_files.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "ui/sprite_manager.h"
#include "ui/texts.h"

CScores HighScores;
void (*NameConfirmedHook)(int table, int place) = nullptr;

namespace {
const char* const kScoresFile = "scores.ini";
const char* const kSection = "HIGH SCORES";
const char* const kKey = "Data";
}  // namespace

// What can still be read of a stored block that does not read whole (cut
// short, a wrong checksum, characters that are not hex digits): every entry
// whose 72 hex digits are all there, at their place, and whose name ends
// inside its field. The rest is zero. Returns the number of entries kept.
int RecoverScoreBlock(uint8_t out[kScoreBlockBytes]) {
    std::memset(out, 0, kScoreBlockBytes);
    std::string text;
    if (!plat::ProfileGetString(kSection, kKey, text, kScoresFile)) return 0;
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    int kept = 0;
    for (int e = 0; e < kScoreTables * kScoreEntries; ++e) {
        const size_t from = static_cast<size_t>(e) * kScoreEntryBytes * 2;
        if (from + kScoreEntryBytes * 2 > text.size()) break;
        uint8_t entry[kScoreEntryBytes];
        bool whole = true;
        for (int i = 0; i < kScoreEntryBytes && whole; ++i) {
            int hi = hex(text[from + 2 * i]), lo = hex(text[from + 2 * i + 1]);
            whole = hi >= 0 && lo >= 0;
            entry[i] = static_cast<uint8_t>(hi * 16 + lo);
        }
        if (!whole || !std::memchr(entry, 0, kScoreNameBytes)) continue;
        std::memcpy(out + static_cast<size_t>(e) * kScoreEntryBytes, entry, kScoreEntryBytes);
        ++kept;
    }
    return kept;
}

CScores::CScores() = default;
CScores::~CScores() = default;

void CScores::Encode(uint8_t out[kScoreBlockBytes]) const {
    uint8_t* p = out;
    for (const auto& table : tables) {
        for (const auto& e : table) {
            std::memcpy(p, e.name, kScoreNameBytes);
            p[32] = static_cast<uint8_t>(e.score);
            p[33] = static_cast<uint8_t>(e.score >> 8);
            p[34] = static_cast<uint8_t>(e.score >> 16);
            p[35] = static_cast<uint8_t>(e.score >> 24);
            p += kScoreEntryBytes;
        }
    }
}

void CScores::Decode(const uint8_t in[kScoreBlockBytes]) {
    const uint8_t* p = in;
    for (auto& table : tables) {
        for (auto& e : table) {
            std::memcpy(e.name, p, kScoreNameBytes);
            e.name[kScoreNameBytes - 1] = 0;  // a name always ends inside its field
            e.score = static_cast<uint32_t>(p[32]) | (static_cast<uint32_t>(p[33]) << 8) |
                      (static_cast<uint32_t>(p[34]) << 16) | (static_cast<uint32_t>(p[35]) << 24);
            p += kScoreEntryBytes;
        }
    }
}

bool CScores::Load() {
    if (currentTable == kCampaignTable) return LoadCampaignTable(*this);
    uint8_t block[kScoreBlockBytes];
    if (!ReadSettingStruct(kSection, kKey, block, sizeof block, kScoresFile)) {
        int kept = RecoverScoreBlock(block);
        Decode(block);
        if (plat::FileExists(kScoresFile)) {
            FixedText<256> line;
            line.format("WARNING: %s could not be read whole (damaged or foreign): %d of %d places kept", kScoresFile,
                        kept, kScoreTables * kScoreEntries);
            LogMessage(line.c_str());
        }
        return false;
    }
    Decode(block);
    return true;
}

bool CScores::Save() {
    if (currentTable == kCampaignTable) {
        if (SaveCampaignTable(*this)) return true;
        ++saveFailures;
        return false;
    }
    uint8_t block[kScoreBlockBytes];
    // A file there that does not read is kept beside it before it is
    // written over; when that cannot be done, it stays as it is.
    if (!ReadSettingStruct(kSection, kKey, block, sizeof block, kScoresFile) && !KeepDamagedFile(kScoresFile)) {
        ++saveFailures;  // not saved: KeepDamagedFile has logged why
        return false;
    }
    Encode(block);
    if (WriteSettingStruct(kSection, kKey, block, sizeof block, kScoresFile)) return true;
    ++saveFailures;
    FixedText<512> line;
    line.format("FAIL: the high scores could not be written to %s: %s", kScoresFile,
                plat::LastReplaceError().c_str());
    LogMessage(line.c_str());
    return false;
}

bool CScores::Clear() {
    if (currentTable == kCampaignTable) {
        // a campaign's button clears its own table
        const auto before = campaign;
        const auto missions = campaignMissions;
        campaign.fill(ScoreEntry{});
        campaignMissions.fill(0);
        if (Save()) return true;
        campaign = before;
        campaignMissions = missions;
        return false;
    }
    const auto before = tables;
    for (auto& table : tables)
        for (auto& e : table) e = ScoreEntry{};
    if (Save()) return true;
    tables = before;  // the file still holds them: so does the screen
    return false;
}

void CScores::SetTable(unsigned table) {
    if (table > 9) return;
    currentTable = static_cast<int>(table);
}

bool CScores::Insert(unsigned score) {
    auto& table = Current();
    insertPos = 10;
    for (int k = 9; k >= 0; --k)
        if (score > table[k].score) insertPos = k;
    if (insertPos == 10) return false;
    for (int k = 9; k > insertPos; --k) table[k] = table[k - 1];
    if (currentTable == kCampaignTable) {
        for (int k = 9; k > insertPos; --k) campaignMissions[k] = campaignMissions[k - 1];
        campaignMissions[insertPos] = campaignMission;
    }
    table[insertPos] = ScoreEntry{};
    table[insertPos].score = score;
    nameEntry = 1;
    return true;
}

void CScores::HandleMessage(WindowHandle, uint32_t message, uint32_t code, int32_t, uint32_t, int32_t, int32_t) {
    if (!nameEntry) return;
    char* name = Current()[insertPos].name;
    size_t len = std::strlen(name);
    if (message == Msg::KeyDown) {
        if (code == 27) {
            nameEntry = 0;
            Load();
        } else if (code == 13) {
            // a name that could not be saved stays in entry: Enter again tries again
            if (len > 0) {
                const bool saved = Save();
                nameEntry = saved ? 0 : 1;
                if (saved && NameConfirmedHook) NameConfirmedHook(currentTable, insertPos);
            }
        } else if (code == 8) {
            if (len > 0) name[len - 1] = 0;
        }
    } else if (message == Msg::Char && code != 8) {
        // Only printable characters go into a name: the carriage return that
        // follows Enter on an empty name must not become an invisible name.
        if (code >= 32 && code <= 255 && code != 127 && len < kScoreNameMax) {
            name[len] = static_cast<char>(code);
            name[len + 1] = 0;
        }
    }
}

void CScores::Draw(float y0, float size, float xPlace, float xName, float xScore) {
    const auto& table = Current();
    for (int r = 1; r <= 10; ++r) {
        const ScoreEntry& e = table[r - 1];
        float y = y0 + r * size * 1.25f;
        FixedText<64> place, name, score;
        place.format("%d", r);
        name.format("%s", e.name);
        score.format("%d", static_cast<int>(e.score));
        Color colour = 0xFFFFFFFF;
        const bool naming = nameEntry && r - 1 == insertPos;
        if (naming) colour = 0xFFFF5555;
        Sprites.DrawString(xPlace, y, size, colour, 0, place.c_str());
        Sprites.DrawString(xName, y, size, colour, TEXT_AS_TYPED, name.c_str());  // never a text to translate
        Sprites.DrawString(xScore, y, size, colour, 0, score.c_str());
        // The text cursor after the name being typed: in white, which shows
        // on the panel where the red row's own underscore hardly did, and
        // blinking once a second on the game's clock as the save screen's.
        if (naming && static_cast<int>(AppTime * 2) % 2 == 0)
            Sprites.DrawString(xName + TextWidth(name.c_str(), size), y, size, kNameCursorColour, 0, "_");
    }
}
