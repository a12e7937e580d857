#include "game/level_data.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "game/campaign.h"
#include "game/session.h"
#include "platform/files.h"

std::array<LevelData, MAX_LEVELS> Levels;
uint32_t LevelCount = 0;
uint32_t CurrentLevel = 0;

namespace {

MissionLoadReport Report;

// Set while MissionLevelCount reads a file: every block goes to the scratch
// record and nothing is logged.
bool CountOnly = false;

// A huge broken file would give a warning for every few lines: the first
// ones of each file read say enough.
LogLimiter MissionWarnings(20);

void Warn(const char* text) {
    if (CountOnly) return;
    FixedText<512> notice;
    notice.format("WARNING: mission file %s: more than 20 warnings; the rest are not logged", Report.fileName.c_str());
    MissionWarnings.Log(text, notice.c_str());
}

// Reads a mission file line by line and token by token from one position,
// as a text stream does, and remembers why it stopped.
struct MissionReader {
    std::FILE* file = nullptr;
    int line = 1;           // line of the read position
    bool stopped = false;   // an error ended the reading
    bool atEnd = false;
    std::string pending;    // characters given back, the next one last

    int Get() {
        if (!pending.empty()) {
            int c = static_cast<unsigned char>(pending.back());
            pending.pop_back();
            return c;
        }
        int c = std::fgetc(file);
        if (c == EOF) atEnd = true;
        if (c == '\n') ++line;
        return c;
    }

    // Gives back the rest of a token (no line ends in it) to be read again.
    void Unget(const char* rest) {
        for (std::size_t n = std::strlen(rest); n > 0; --n) pending += rest[n - 1];
        if (!pending.empty()) atEnd = false;
    }

    void Stop(const char* why, int where) {
        if (stopped) return;
        stopped = true;
        Report.stoppedEarly = 1;
        Report.stopLine = where;
        FixedText<512> msg;
        msg.format("WARNING: mission file %s, line %d: %s; reading stopped there", Report.fileName.c_str(), where, why);
        Warn(msg.c_str());
    }

    bool Usable() const { return !stopped && !atEnd; }

    int lastLine = 0;  // line number of the last line read

    // One whole line without its end ("\n" or "\r\n"); false at the end of
    // the file or when the line is too long (which stops the reading).
    bool ReadLine(char (&out)[MISSION_LINE_MAX + 1]) {
        if (!Usable()) return false;
        lastLine = line;
        char buf[MISSION_LINE_MAX + 2];
        std::size_t n = 0;
        bool any = false;
        bool tooLong = false;
        for (;;) {
            int c = Get();
            if (c == EOF) break;
            any = true;
            if (c == '\n') break;
            if (n < sizeof buf - 1) buf[n++] = static_cast<char>(c);
            else tooLong = true;
        }
        if (n > 0 && buf[n - 1] == '\r' && !tooLong) --n;
        if (tooLong || n > MISSION_LINE_MAX) {
            ++Report.longLines;
            Stop("line longer than 79 characters", lastLine);
            return false;
        }
        std::memcpy(out, buf, n);
        out[n] = 0;
        return any;
    }

    // A whitespace-separated word, cut to cap - 1 characters.
    bool ReadToken(char* out, std::size_t cap, int& startLine) {
        out[0] = 0;
        if (!Usable()) return false;
        int c;
        do {
            c = Get();
        } while (c != EOF && (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'));
        if (c == EOF) return false;
        startLine = line;
        std::size_t n = 0;
        while (c != EOF && !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')) {
            if (n + 1 < cap) out[n++] = static_cast<char>(c);
            c = Get();
        }
        out[n] = 0;
        if (c != EOF) {
            // the separator ends the token; a line end stays for the line reader
            if (c == '\n') {
                --line;
                std::ungetc(c, file);
            }
        }
        return true;
    }
};

bool StartsWith(const char* line, const char* prefix) {
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// The numbers of the map and the texture section are read as a stream is
// read by "%u" and "%f": the number at the start of the token is taken and
// whatever follows it on the token ("2}" or "0.75}") stays in the stream, so
// a "}" right after the last value ends its section. False when the token
// does not start with a number.
bool ParseUnsigned(MissionReader& in, const char* token, uint32_t& value) {
    if (!token[0]) return false;
    const char* digits = token + (token[0] == '+' || token[0] == '-' ? 1 : 0);
    if (*digits < '0' || *digits > '9') return false;  // strtoul would skip blanks; tokens have none
    char* end = nullptr;
    unsigned long v = std::strtoul(token, &end, 10);
    value = static_cast<uint32_t>(v);
    in.Unget(end);
    return true;
}

bool ParseFloat(MissionReader& in, const char* token, float& value) {
    if (!token[0]) return false;
    char* end = nullptr;
    float v = std::strtof(token, &end);
    if (end == token) return false;
    value = v;
    in.Unget(end);
    return true;
}

// Where the entries of a section beyond the twentieth, and the blocks of level
// numbers outside the table, are parsed: never read by the game.
LevelData Discarded;
SpawnEntry DiscardedEntry;
BridgeDef DiscardedBridge;

void NoteSkippedEntry(const char* section, int line) {
    ++Report.skippedEntries;
    FixedText<512> msg;
    msg.format("WARNING: mission file %s, line %d: more than %d %s entries, entry skipped", Report.fileName.c_str(),
               line, MAX_LEVEL_ENTRIES, section);
    Warn(msg.c_str());
}

// Reads lines until one starts with "}"; a line starting with `header`
// makes the section's tokens be read at once by `readTokens`.
template <typename F>
void ReadTokenSection(MissionReader& in, const char* header, F readTokens) {
    char buf[MISSION_LINE_MAX + 1];
    while (in.ReadLine(buf)) {
        if (buf[0] == '}') return;
        if (StartsWith(buf, header)) readTokens();
    }
}

// Reads lines until the header or a "}" line; after the header every line up
// to the first "}" line is given to `entry`.
template <typename F>
void ReadEntrySection(MissionReader& in, const char* header, F entry) {
    char buf[MISSION_LINE_MAX + 1];
    bool found = false;
    while (in.ReadLine(buf)) {
        if (buf[0] == '}') return;
        if (StartsWith(buf, header)) {
            found = true;
            break;
        }
    }
    if (!found) return;
    while (in.ReadLine(buf)) {
        if (buf[0] == '}') return;
        entry(buf, in.lastLine);
    }
}

void ReadBlock(MissionReader& in) {
    char buf[MISSION_LINE_MAX + 1];
    // Header
    bool header = false;
    int headerLine = 0;
    while (in.ReadLine(buf)) {
        if (StartsWith(buf, "LEVEL")) {
            header = true;
            headerLine = in.lastLine;
            break;
        }
    }
    if (!header) return;  // no further level in the file
    int number = static_cast<int>(CurrentLevel);
    int got = std::sscanf(buf, "LEVEL (%d)", &number);
    LevelData* level = nullptr;
    // A header without a number refills the record of CurrentLevel, which a
    // campaign or a saved game may have left outside the table.
    const bool outside = got == 1 ? number < 0 || number >= MAX_LEVELS : CurrentLevel >= uint32_t(MAX_LEVELS);
    if (outside) {
        ++Report.badLevelNumbers;
        FixedText<512> msg;
        if (got == 1)
            msg.format("WARNING: mission file %s, line %d: level number %d outside 0..%d, level skipped",
                       Report.fileName.c_str(), headerLine, number, MAX_LEVELS - 1);
        else
            msg.format("WARNING: mission file %s, line %d: level header without a number while level %u is outside "
                       "0..%d, level skipped",
                       Report.fileName.c_str(), headerLine, CurrentLevel, MAX_LEVELS - 1);
        Warn(msg.c_str());
        Discarded = LevelData{};
        level = &Discarded;
    } else {
        if (got == 1) CurrentLevel = static_cast<uint32_t>(number);
        if (got != EOF) {
            // A campaign plays levels 1..LevelCount and the table ends at 50.
            if (LevelCount < uint32_t(MAX_LEVELS - 1)) {
                ++LevelCount;
            } else {
                ++Report.extraLevels;
                FixedText<512> msg;
                msg.format("WARNING: mission file %s, line %d: more than %d level headers, header not counted",
                           Report.fileName.c_str(), headerLine, MAX_LEVELS - 1);
                Warn(msg.c_str());
            }
        }
        if (CountOnly) {
            Discarded = LevelData{};
            level = &Discarded;
        } else {
            level = &Levels[CurrentLevel];
        }
    }
    LevelData& L = *level;

    // Map
    ReadTokenSection(in, "MAP{", [&] {
        char token[64];
        for (int i = 0; i < GRID_SIZE * GRID_SIZE; ++i) {
            int at = in.line;
            if (!in.ReadToken(token, sizeof token, at)) {
                if (!in.stopped) in.Stop("map ends before its 289 values", at);
                return;
            }
            uint32_t v = 0;
            if (!ParseUnsigned(in, token, v)) {
                ++Report.badNumbers;
                in.Stop("map value is not a number", at);
                return;
            }
            L.map[i % GRID_SIZE][i / GRID_SIZE] = v;
        }
    });

    // Textures
    ReadTokenSection(in, "TEXT", [&] {
        char token[256];
        for (int i = 0; i < 3; ++i) {
            int at = in.line;
            if (!in.ReadToken(token, sizeof token, at)) {
                if (!in.stopped) in.Stop("textures end early", at);
                return;
            }
            L.textures[i].name.assign(token);
            if (!in.ReadToken(token, sizeof token, at)) {
                if (!in.stopped) in.Stop("textures end early", at);
                return;
            }
            float v = 0;
            if (!ParseFloat(in, token, v)) {
                ++Report.badNumbers;
                in.Stop("texture repeat is not a number", at);
                return;
            }
            L.textures[i].repeat = v;
        }
    });

    // Bonuses
    L.bonusCount = 0;
    ReadEntrySection(in, "BONUSES{", [&](const char* line, int at) {
        bool full = L.bonusCount >= MAX_LEVEL_ENTRIES;
        SpawnEntry& e = full ? DiscardedEntry : L.bonuses[L.bonusCount];
        char word[256] = {};
        int got = std::sscanf(line, "%f %d %255s (%d, %d)", &e.time, &e.kind, word, &e.column, &e.row);
        e.randomPlace = std::strcmp(word, "POS") == 0 ? 0 : 1;
        if (got == EOF) return;
        if (full) {
            NoteSkippedEntry("bonus", at);
            return;
        }
        e.spawned = 0;
        ++L.bonusCount;
    });

    // Bridges
    L.bridgeCount = 0;
    ReadEntrySection(in, "BRIDGES{", [&](const char* line, int at) {
        bool full = L.bridgeCount >= MAX_LEVEL_ENTRIES;
        BridgeDef& b = full ? DiscardedBridge : L.bridges[L.bridgeCount];
        char word[256] = {};
        int got = std::sscanf(line, "(%d, %d)-(%d, %d) %255s (%d, %d)", &b.column1, &b.row1, &b.column2, &b.row2, word,
                              &b.buttonColumn, &b.buttonRow);
        if (got == EOF) return;
        if (full) {
            NoteSkippedEntry("bridge", at);
            return;
        }
        if (std::strcmp(word, "BUTTON") == 0) {
            b.hasButton = 1;
            b.lowered = 0;
        } else {
            b.hasButton = 0;
            b.lowered = 1;
        }
        ++L.bridgeCount;
    });

    // Enemies
    L.enemyCount = 0;
    ReadEntrySection(in, "ENEMIES{", [&](const char* line, int at) {
        bool full = L.enemyCount >= MAX_LEVEL_ENTRIES;
        SpawnEntry& e = full ? DiscardedEntry : L.enemies[L.enemyCount];
        int got = std::sscanf(line, "%f %d  (%d, %d)", &e.time, &e.kind, &e.column, &e.row);
        if (got == EOF) return;
        if (full) {
            NoteSkippedEntry("enemy", at);
            return;
        }
        e.spawned = 0;
        ++L.enemyCount;
    });

    // Player
    while (in.ReadLine(buf)) {
        if (StartsWith(buf, "PLAYER")) {
            std::sscanf(buf, "PLAYER (%d, %d)", &L.playerColumn, &L.playerRow);
            break;
        }
    }
}

}  // namespace

LevelData& ActiveLevel() {
    // Nothing in play writes into this record: it has no entries and no bridges.
    static LevelData outside = [] {
        LevelData empty;
        for (auto& column : empty.map)
            for (auto& cell : column) cell = 2;  // empty cells
        return empty;
    }();
    if (CurrentLevel < static_cast<uint32_t>(MAX_LEVELS)) return Levels[CurrentLevel];
    return outside;
}

int LoadMissionFileFrom(const char* path) {
    MissionWarnings.Reset();
    Report = MissionLoadReport{};
    Report.fileName.assign(path ? path : "");
    LevelCount = 0;
    MissionReader in;
    in.file = path ? plat::OpenFile(path, "rb") : nullptr;
    if (!in.file) {
        Report.stoppedEarly = 1;
        FixedText<512> msg;
        msg.format("FAIL: mission file %s, line 0: cannot be opened, no levels read", Report.fileName.c_str());
        Warn(msg.c_str());
        return 0;
    }
    Report.opened = 1;
    while (in.Usable()) ReadBlock(in);
    std::fclose(in.file);
    return in.stopped ? 0 : 1;
}

std::string MissionFilePath(int gameType) {
    if (gameType == kCampaignGameType) return std::string(plat::kCampaignPrefix) + kCampaignMissionName;
    if (gameType < 1 || gameType > 3) return std::string();
    FixedText<32> name;
    name.format("mission%d.dat", gameType);
    return name.c_str();
}

int LoadMissionFile(int gameType) {
    const std::string name = MissionFilePath(gameType);
    if (name.empty()) {
        // no file names this type: nothing is read, as for a missing file
        FixedText<256> other;
        other.format("mission%d.dat", gameType);
        return LoadMissionFileFrom(other.c_str());
    }
    return LoadMissionFileFrom(name.c_str());
}

int LoadMissionFile() { return LoadMissionFile(GameType); }

const MissionLoadReport& LastMissionLoadReport() { return Report; }

uint32_t MissionLevelCount(int gameType) {
    const uint32_t keptCount = LevelCount;
    const uint32_t keptLevel = CurrentLevel;
    const MissionLoadReport keptReport = Report;
    CountOnly = true;
    LoadMissionFile(gameType);
    CountOnly = false;
    const uint32_t count = LevelCount;
    LevelCount = keptCount;
    CurrentLevel = keptLevel;
    Report = keptReport;
    return count;
}
