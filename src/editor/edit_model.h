// A campaign being edited, and every change to it as a step that can be
// taken back and made again: the level editor's model. No drawing and no
// files: the screens (app/editor_screen.h) show it and ask it for changes,
// editor/campaign_store.h reads and writes it.
//
// The levels are the game's own level records, kept in the form the mission
// reader gives back (editor/mission_writer.h CanonicalLevel), so what the
// editor shows, checks and test-plays is what the game will read.
//
// Every change is a step of one or more operations, each with what it
// replaced. Undo takes the last step back, Redo makes it again; a new change
// drops the steps taken back. A stroke (the mouse held over the board) is
// one step however many cells it paints.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/mission_writer.h"
#include "formats/campaign_ini.h"
#include "game/level_data.h"

namespace editor {

struct EditedCampaign {
    formats::CampaignIni ini;
    std::vector<LevelData> levels;  // level n at [n - 1], 1 to 50 of them
};

// The history holds at most this many steps (the oldest go first): a whole
// evening of editing, a few megabytes at most.
constexpr size_t kMaxUndoSteps = 20000;

// A bonus's or an enemy's time: what the editor sets (0 to 600 s).
constexpr float kMaxEntryTime = 600;

// A new level: blocks all round, gaps inside, the start on a path cell in the
// top left corner (the player draws the paths from there).
LevelData NewLevel();

class EditSession {
public:
    EditSession();
    explicit EditSession(EditedCampaign campaign);

    const EditedCampaign& Campaign() const { return campaign_; }
    int LevelCountNow() const { return static_cast<int>(campaign_.levels.size()); }
    // Level index 0..count-1; null outside.
    const LevelData* Level(int index) const;

    // ---- changes (false, and nothing changed, when the change is not
    // possible or would change nothing)
    bool PaintCell(int level, int column, int row, uint32_t code);
    bool SetStart(int level, int column, int row);
    // A bridge between two cells of one row or column (ends included),
    // down from the start and without a button.
    bool AddBridge(int level, int column1, int row1, int column2, int row2);
    bool RemoveBridge(int level, int index);
    // The button that lowers it (the bridge starts raised), or none.
    bool SetBridgeButton(int level, int index, int column, int row);
    bool ClearBridgeButton(int level, int index);
    bool AddBonus(int level, const SpawnEntry& entry);
    bool SetBonus(int level, int index, const SpawnEntry& entry);
    bool RemoveBonus(int level, int index);
    bool AddEnemy(int level, const SpawnEntry& entry);
    bool SetEnemy(int level, int index, const SpawnEntry& entry);
    bool RemoveEnemy(int level, int index);
    bool SetTexture(int level, int slot, const char* name, float repeat);
    // Any change of one level's record at once (the record in its canonical form).
    bool SetLevel(int level, const LevelData& record);
    bool InsertLevel(int at, const LevelData& record);
    bool DuplicateLevel(int index);   // the copy right after it
    bool DeleteLevel(int index);      // the last level cannot be deleted
    bool MoveLevel(int from, int to);
    bool SetIni(const formats::CampaignIni& ini);

    // A stroke: every change until EndStroke is one step.
    void BeginStroke();
    void EndStroke();

    bool CanUndo() const { return !done_.empty(); }
    bool CanRedo() const { return !undone_.empty(); }
    // The level a step taken back or made again concerns (the screen shows
    // it), -1 when none; false when there is nothing to take back or redo.
    bool Undo(int* level = nullptr);
    bool Redo(int* level = nullptr);
    size_t UndoSteps() const { return done_.size(); }
    size_t RedoSteps() const { return undone_.size(); }

    // The campaign as it was when it was saved (or opened) differs from now.
    bool Dirty() const { return stamp_ != savedStamp_; }
    void MarkSaved() { savedStamp_ = stamp_; }
    // No state of this session is the saved one (changes recovered after a crash).
    void MarkUnsaved() { savedStamp_ = ~uint64_t{0}; }
    // Changes since the start, each step counted once; grows with every
    // change, undo and redo (the recovery file is written when it moves).
    uint64_t Revision() const { return revision_; }

private:
    enum class OpKind : uint8_t { Cell, Record, Insert, Remove, Move, Ini };
    struct Op {
        OpKind kind = OpKind::Cell;
        int level = 0;       // index; Move: from
        int to = 0;          // Move
        int column = 0, row = 0;
        uint32_t before = 0, after = 0;
        std::shared_ptr<const LevelData> recordBefore, recordAfter;  // Record; Insert/Remove: the record
        std::shared_ptr<const formats::CampaignIni> iniBefore, iniAfter;
    };
    struct Step {
        std::vector<Op> ops;
        uint64_t stamp = 0;  // the state after it
        uint64_t stampBefore = 0;
    };

    void Apply(const Op& op, bool forward);
    void Push(Op op);
    bool ChangeRecord(int level, const LevelData& after);
    bool ValidLevel(int level) const { return level >= 0 && level < LevelCountNow(); }

    EditedCampaign campaign_;
    std::vector<Step> done_, undone_;
    int strokeDepth_ = 0;
    bool strokeOpen_ = false;  // the stroke's step is the last one done
    uint64_t nextStamp_ = 1;
    uint64_t stamp_ = 0, savedStamp_ = 0;
    uint64_t revision_ = 0;
};

// The same records field by field (what a round trip must give back).
bool SameLevel(const LevelData& a, const LevelData& b);

// Whether a cell lies on a bridge of the level (its index, or -1).
int BridgeAt(const LevelData& level, int column, int row);
int BonusAt(const LevelData& level, int column, int row);   // a fixed-place bonus
int EnemyAt(const LevelData& level, int column, int row);

}  // namespace editor
