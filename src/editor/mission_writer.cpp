/*
 * Turns level records into the text of a mission file. CanonicalLevel first reduces a record to
 * what the text can express; LevelBlockText prints that form, with FloatText for numbers that must
 * read back unchanged, and MissionText joins the blocks. The edit session stores its levels in the
 * same canonical form, so a new rule about what the text can hold belongs there and not in the
 * printing.
 */
#include "editor/mission_writer.h"

#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace editor {

namespace {

const char* const kDefaultTextures[3] = {"sky_dusk.bmp", "slab_grass.bmp", "block_hedge.bmp"};
const float kDefaultRepeats[3] = {1, 4, 1};

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Holds 127 characters at most and silently cuts the rest, so it is used for pieces of bounded
// length; texture names are added to the string directly.
void Append(std::string& out, const char* format, ...) {
    char line[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

// Numbers of a line are kept short enough for its 79 characters: a cell
// this far off the board is as far off as any other.
int32_t Short(int32_t v) { return v < -99 ? -99 : v > 999 ? 999 : v; }

// A time that is no number never comes (no level time is above it); the
// largest float says the same and reads back as itself.
float Finite(float v, float instead) { return v == v ? v : instead; }

void ShortenEntry(SpawnEntry& e) {
    e.time = Finite(e.time, FLT_MAX);
    e.kind = Short(e.kind);
    e.column = Short(e.column);
    e.row = Short(e.row);
}

}  // namespace

// `name` must not be null. In the text a name is followed by a space and its repeat, inside a
// braced block, so a space or closing brace in it would break the entry. c is unsigned so that
// bytes from 0x80 up pass; as negative chars they would fail the first test.
bool WritableTextureName(const char* name) {
    const size_t n = std::strlen(name);
    if (n == 0 || n > kMaxTextureName) return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c <= ' ' || c == 0x7F || c == '}') return false;
    }
    return true;
}

const char* DefaultTexture(int slot) { return kDefaultTextures[slot < 0 || slot > 2 ? 0 : slot]; }
float DefaultRepeat(int slot) { return kDefaultRepeats[slot < 0 || slot > 2 ? 0 : slot]; }

// Running it on its own result changes nothing, which lets an edit be compared with a stored
// level. Counts are capped before the loops, so these stay inside the tables.
LevelData CanonicalLevel(const LevelData& level) {
    LevelData out;
    for (int c = 0; c < GRID_SIZE; ++c)
        for (int r = 0; r < GRID_SIZE; ++r) {
            const uint32_t v = level.map[c][r];
            out.map[c][r] = v == CELL_PATH || v == CELL_BLOCK ? v : kCellGap;
        }
    out.bonusCount = level.bonusCount > MAX_LEVEL_ENTRIES ? MAX_LEVEL_ENTRIES : level.bonusCount;
    for (uint32_t i = 0; i < out.bonusCount; ++i) {
        out.bonuses[i] = level.bonuses[i];
        out.bonuses[i].spawned = 0;
        out.bonuses[i].randomPlace = level.bonuses[i].randomPlace ? 1 : 0;
        ShortenEntry(out.bonuses[i]);
    }
    out.enemyCount = level.enemyCount > MAX_LEVEL_ENTRIES ? MAX_LEVEL_ENTRIES : level.enemyCount;
    for (uint32_t i = 0; i < out.enemyCount; ++i) {
        out.enemies[i] = level.enemies[i];
        out.enemies[i].spawned = 0;
        out.enemies[i].randomPlace = 0;
        ShortenEntry(out.enemies[i]);
    }
    out.bridgeCount = level.bridgeCount > MAX_LEVEL_ENTRIES ? MAX_LEVEL_ENTRIES : level.bridgeCount;
    for (uint32_t i = 0; i < out.bridgeCount; ++i) {
        const BridgeDef& b = level.bridges[i];
        out.bridges[i] = BridgeDef{Short(b.column1), Short(b.column2), Short(b.row1),      Short(b.row2),
                                   Short(b.buttonColumn), Short(b.buttonRow), b.lowered, b.hasButton};
        out.bridges[i].hasButton = level.bridges[i].hasButton ? 1 : 0;
        // The text says only BUTTON or FIXED, so lowered has to follow from hasButton: with a
        // button the bridge starts raised, without one it is down.
        out.bridges[i].lowered = out.bridges[i].hasButton ? 0 : 1;
    }
    for (int t = 0; t < 3; ++t) {
        const bool ok = WritableTextureName(level.textures[t].name.c_str());
        out.textures[t].name.assign(ok ? level.textures[t].name.c_str() : kDefaultTextures[t]);
        // Name and repeat fall back together, so a default texture does not get the repeat meant
        // for another.
        out.textures[t].repeat = ok ? Finite(level.textures[t].repeat, kDefaultRepeats[t]) : kDefaultRepeats[t];
    }
    out.playerColumn = Short(level.playerColumn);
    out.playerRow = Short(level.playerRow);
    return out;
}

std::string FloatText(float value) {
    char text[48];
    // Tries more digits until the bits match: 12.5 fails as 1e+01 and as 12, then is returned as
    // 12.5. Nine digits are enough for any finite float; 600 comes out as 6e+02.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        const float back = std::strtof(text, nullptr);
        if (std::memcmp(&back, &value, sizeof back) == 0) return text;
    }
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string LevelBlockText(const LevelData& record, int number) {
    const LevelData level = CanonicalLevel(record);
    std::string out;
    Append(out, "LEVEL (%d)\r\n", number);
    out += "MAP{\r\n";
    // Rows are the outer loop although the map is indexed by column first, so a line of text is a
    // row of the board: the third number of the first line is map[2][0].
    for (int r = 0; r < GRID_SIZE; ++r) {
        for (int c = 0; c < GRID_SIZE; ++c) {
            if (c) out += ' ';
            Append(out, "%u", level.map[c][r]);
        }
        out += "\r\n";
    }
    out += "}\r\nTEXTURES{\r\n";
    for (int t = 0; t < 3; ++t) {
        out += level.textures[t].name.c_str();
        out += ' ';
        out += FloatText(level.textures[t].repeat);
        out += "\r\n";
    }
    out += "}\r\nBONUSES{\r\n";
    for (uint32_t i = 0; i < level.bonusCount; ++i) {
        const SpawnEntry& e = level.bonuses[i];
        Append(out, "%s %d %s (%d, %d)\r\n", FloatText(e.time).c_str(), e.kind, e.randomPlace ? "RND" : "POS", e.column,
               e.row);
    }
    out += "}\r\nBRIDGES{\r\n";
    for (uint32_t i = 0; i < level.bridgeCount; ++i) {
        const BridgeDef& b = level.bridges[i];
        // Each end is printed as column and row, while BridgeDef stores both columns before both
        // rows.
        Append(out, "(%d, %d)-(%d, %d) %s (%d, %d)\r\n", b.column1, b.row1, b.column2, b.row2,
               b.hasButton ? "BUTTON" : "FIXED", b.buttonColumn, b.buttonRow);
    }
    out += "}\r\nENEMIES{\r\n";
    for (uint32_t i = 0; i < level.enemyCount; ++i) {
        const SpawnEntry& e = level.enemies[i];
        Append(out, "%s %d (%d, %d)\r\n", FloatText(e.time).c_str(), e.kind, e.column, e.row);
    }
    out += "}\r\n";
    Append(out, "PLAYER (%d, %d)\r\n", level.playerColumn, level.playerRow);
    return out;
}

std::string MissionText(const std::vector<LevelData>& levels) {
    std::string out = "; Quorvale mission file, written by the level editor\r\n";
    // Levels past kMaxEditorLevels are left out. Numbers come from the position alone, so index 0
    // becomes LEVEL (1).
    const size_t n = levels.size() > size_t(kMaxEditorLevels) ? size_t(kMaxEditorLevels) : levels.size();
    for (size_t i = 0; i < n; ++i) {
        out += "\r\n";
        out += LevelBlockText(levels[i], static_cast<int>(i) + 1);
    }
    return out;
}

}  // namespace editor
