// The level editor's model on any sequence of edits: every byte pair is one
// change (paint, start, bridges, buttons, bonuses, enemies, textures, the
// level list, undo, redo, strokes). After the sequence the campaign is
// written as a mission file and read back by the game's reader: the
// records must be the same, the checker must say the same of both, and
// undoing every step must give back the campaign it started from.
#include <cstring>

#include "editor/edit_model.h"
#include "editor/campaign_store.h"
#include "editor/live_verdict.h"
#include "editor/mission_writer.h"
#include "fuzz_support.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

LevelCheckOptions Options(int number) {
    LevelCheckOptions o;
    o.levelNumber = number;
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::EnterScratchFolder();
    if (size > 4096) size = 4096;  // a long evening's edits, in a few milliseconds
    editor::EditSession s;
    const editor::EditedCampaign start = s.Campaign();
    static const char* const kTextures[] = {"sky_dusk.bmp", "slab_ice.bmp", "block_wood.bmp", "odd name.bmp", ""};
    int level = 0;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint8_t op = data[i], arg = data[i + 1];
        const int c = arg % 17, r = (arg / 17 + op / 20) % 17, n = s.LevelCountNow();
        level = n ? level % n : 0;
        const LevelData* L = s.Level(level);
        Check(L != nullptr);
        switch (op % 20) {
        case 0: case 1: case 2: s.PaintCell(level, c, r, op % 3 == 0 ? CELL_PATH : op % 3 == 1 ? CELL_BLOCK : 2); break;
        case 3: s.SetStart(level, c, r); break;
        case 4: s.AddBridge(level, c, r, (op & 0x20) ? c : (c + 3) % 17, (op & 0x20) ? (r + 4) % 17 : r); break;
        case 5: s.RemoveBridge(level, arg % 4); break;
        case 6: s.SetBridgeButton(level, arg % 3, c, r); break;
        case 7: s.ClearBridgeButton(level, arg % 3); break;
        case 8: s.AddBonus(level, SpawnEntry{float(arg) / 4, 2 + op % 5, 0, c, r, op & 0x40 ? 1 : 0}); break;
        case 9: s.RemoveBonus(level, arg % 4); break;
        case 10: s.AddEnemy(level, SpawnEntry{float(arg) / 3, 1 + op % 5, 0, c, r, 0}); break;
        case 11: s.SetEnemy(level, arg % 3, SpawnEntry{float(arg), 1 + arg % 5, 0, r, c, 0}); break;
        case 12: s.SetTexture(level, arg % 3, kTextures[op % 5], 0.5f + float(arg % 8)); break;
        case 13: s.InsertLevel(arg % (n + 1), editor::NewLevel()); break;
        case 14: s.DuplicateLevel(level); break;
        case 15: s.DeleteLevel(arg % (n ? n : 1)); break;
        case 16: s.MoveLevel(level, arg % (n ? n : 1)); break;
        case 17: s.Undo(&level); if (level < 0) level = 0; break;
        case 18: s.Redo(&level); if (level < 0) level = 0; break;
        case 19:
            if (arg & 1) s.BeginStroke(); else s.EndStroke();
            level = arg % (n ? n : 1);
            break;
        }
    }
    s.EndStroke();
    // written and read back by the game's reader: the same records, the same verdicts
    const std::string text = editor::MissionText(s.Campaign().levels);
    qvfuzz::PutFile("edited.dat", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::vector<LevelData> back;
    std::string why;
    Check(editor::ReadMissionLevels("edited.dat", back, why));
    Check(back.size() == s.Campaign().levels.size());
    for (size_t i = 0; i < back.size(); ++i) {
        Check(editor::SameLevel(back[i], s.Campaign().levels[i]));
        const int number = static_cast<int>(i) + 1;
        const LevelCheck a = CheckLevel(back[i], Options(number));
        const LevelCheck b = CheckLevel(s.Campaign().levels[i], Options(number));
        Check(a.verdict == b.verdict && a.errors == b.errors && a.unreachable == b.unreachable);
    }
    Check(editor::MissionText(back) == text);
    // every step taken back: the campaign it began as
    while (s.Undo()) {
    }
    Check(s.Campaign().levels.size() == start.levels.size());
    for (size_t i = 0; i < start.levels.size(); ++i) Check(editor::SameLevel(s.Campaign().levels[i], start.levels[i]));
    Check(!s.Dirty());
    return 0;
}
