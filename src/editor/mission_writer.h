// The mission file written back: the level records of a campaign as the
// game's reader (game/level_data.h) reads them, and the records in the one
// form the reader gives back.
//
// A level the reader read is written so that reading the text gives the same
// record again, field for field; the text of a level read back is the same
// text, byte for byte (only the first writing of a hand-made file may change
// its layout: comments, spacing, number forms).
#pragma once
#include <string>
#include <vector>

#include "game/level_data.h"

namespace editor {

// A campaign holds levels 1 to 50 (record 0 is never played).
constexpr int kMaxEditorLevels = MAX_LEVELS - 1;
// Cell codes the editor draws with; any other code is an empty cell as well.
constexpr uint32_t kCellGap = 2;
// Texture names the editor writes: one word of at most this many bytes, no
// blank or control character (the reader takes a word, a line holds 79).
constexpr size_t kMaxTextureName = 64;

// The record as reading its own text gives it back: every cell code other
// than a path or a block becomes the gap code (both are an empty cell to the
// rules, the drawing and the checks), `spawned` 0, a bonus's `randomPlace`
// and a bridge's `lowered` as their words give them, an enemy's
// `randomPlace` 0 (the reader never sets it), the counts within 20, the
// entries beyond the counts cleared, a texture name that cannot be written
// as one word replaced by the slot's default.
LevelData CanonicalLevel(const LevelData& level);

// Whether a texture name can be written and read back as it stands.
bool WritableTextureName(const char* name);
// The default texture of a slot ([0] backdrop, [1] slab, [2] block) of a new level.
const char* DefaultTexture(int slot);
float DefaultRepeat(int slot);

// A float in the fewest digits that read back as the same value.
std::string FloatText(float value);

// One level block ("LEVEL (n)" to "PLAYER (c, r)"), CRLF lines, from the
// canonical form of the record.
std::string LevelBlockText(const LevelData& level, int number);
// A whole mission file: a comment line, then levels 1..N.
std::string MissionText(const std::vector<LevelData>& levels);

}  // namespace editor
