/*
 * Holds the campaign being edited and changes it through operations that can run both ways. A
 * setter checks its arguments, works on a copy of the level or fills in an operation, and hands it
 * to Push, which applies it and files it under a step; Undo and Redo move steps between two stacks
 * and replay them through Apply. The code counts on stored levels being canonical and on there
 * being at least one, which the constructors establish and the setters preserve. Stamps identify
 * states, so undoing back to the saved state makes the session clean again.
 */
#include "editor/edit_model.h"

#include <cstring>
#include <utility>

namespace editor {

namespace {

bool OnBoard(int column, int row) { return column >= 0 && column < GRID_SIZE && row >= 0 && row < GRID_SIZE; }

// Compares bits, not values: a NaN equals an identical NaN, so a record holding one still matches
// its own copy, while 0 and -0 count as different.
bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameEntry(const SpawnEntry& a, const SpawnEntry& b) {
    return SameFloat(a.time, b.time) && a.kind == b.kind && a.spawned == b.spawned && a.column == b.column &&
           a.row == b.row && a.randomPlace == b.randomPlace;
}

bool SameBridge(const BridgeDef& a, const BridgeDef& b) {
    return a.column1 == b.column1 && a.column2 == b.column2 && a.row1 == b.row1 && a.row2 == b.row2 &&
           a.buttonColumn == b.buttonColumn && a.buttonRow == b.buttonRow && a.lowered == b.lowered &&
           a.hasButton == b.hasButton;
}

bool SameIni(const formats::CampaignIni& a, const formats::CampaignIni& b) {
    auto same = [](const formats::CampaignTexts& x, const formats::CampaignTexts& y) {
        return x.language == y.language && x.name == y.name && x.description == y.description && x.hint == y.hint;
    };
    if (a.id != b.id || a.version != b.version || a.author != b.author || !same(a.common, b.common) ||
        a.languages.size() != b.languages.size())
        return false;
    for (size_t i = 0; i < a.languages.size(); ++i)
        if (!same(a.languages[i], b.languages[i])) return false;
    return true;
}

// A time as the editor keeps it: within 0..kMaxEntryTime.
float EntryTime(float t) { return t == t && t > 0 ? (t > kMaxEntryTime ? kMaxEntryTime : t) : 0; }

}  // namespace

// Entries past a count are ignored, so leftovers in unused slots make no difference. The counts
// are compared first, which lets one count bound the loops over both tables.
bool SameLevel(const LevelData& a, const LevelData& b) {
    if (std::memcmp(a.map, b.map, sizeof a.map) != 0) return false;
    if (a.bonusCount != b.bonusCount || a.bridgeCount != b.bridgeCount || a.enemyCount != b.enemyCount) return false;
    for (uint32_t i = 0; i < a.bonusCount && i < MAX_LEVEL_ENTRIES; ++i)
        if (!SameEntry(a.bonuses[i], b.bonuses[i])) return false;
    for (uint32_t i = 0; i < a.enemyCount && i < MAX_LEVEL_ENTRIES; ++i)
        if (!SameEntry(a.enemies[i], b.enemies[i])) return false;
    for (uint32_t i = 0; i < a.bridgeCount && i < MAX_LEVEL_ENTRIES; ++i)
        if (!SameBridge(a.bridges[i], b.bridges[i])) return false;
    for (int t = 0; t < 3; ++t)
        if (std::strcmp(a.textures[t].name.c_str(), b.textures[t].name.c_str()) != 0 ||
            !SameFloat(a.textures[t].repeat, b.textures[t].repeat))
            return false;
    return a.playerColumn == b.playerColumn && a.playerRow == b.playerRow;
}

// The ends may be stored in either order, so they are sorted first: a bridge from (5, 3) to (2, 3)
// gives c0 = 2 and c1 = 5, and covers (4, 3). Where bridges cross, the lowest index wins.
int BridgeAt(const LevelData& level, int column, int row) {
    for (uint32_t i = 0; i < level.bridgeCount && i < MAX_LEVEL_ENTRIES; ++i) {
        const BridgeDef& b = level.bridges[i];
        const int c0 = b.column1 < b.column2 ? b.column1 : b.column2, c1 = b.column1 < b.column2 ? b.column2 : b.column1;
        const int r0 = b.row1 < b.row2 ? b.row1 : b.row2, r1 = b.row1 < b.row2 ? b.row2 : b.row1;
        if (b.row1 == b.row2 && row == b.row1 && column >= c0 && column <= c1) return static_cast<int>(i);
        if (b.column1 == b.column2 && column == b.column1 && row >= r0 && row <= r1) return static_cast<int>(i);
    }
    return -1;
}

int BonusAt(const LevelData& level, int column, int row) {
    for (uint32_t i = 0; i < level.bonusCount && i < MAX_LEVEL_ENTRIES; ++i)
        if (!level.bonuses[i].randomPlace && level.bonuses[i].column == column && level.bonuses[i].row == row)
            return static_cast<int>(i);
    return -1;
}

int EnemyAt(const LevelData& level, int column, int row) {
    for (uint32_t i = 0; i < level.enemyCount && i < MAX_LEVEL_ENTRIES; ++i)
        if (level.enemies[i].column == column && level.enemies[i].row == row) return static_cast<int>(i);
    return -1;
}

LevelData NewLevel() {
    LevelData L;
    for (int c = 0; c < GRID_SIZE; ++c)
        for (int r = 0; r < GRID_SIZE; ++r)
            L.map[c][r] = c == 0 || r == 0 || c == GRID_SIZE - 1 || r == GRID_SIZE - 1 ? CELL_BLOCK : kCellGap;
    L.playerColumn = 1;
    L.playerRow = 1;
    L.map[1][1] = CELL_PATH;
    for (int t = 0; t < 3; ++t) {
        L.textures[t].name.assign(DefaultTexture(t));
        L.textures[t].repeat = DefaultRepeat(t);
    }
    return CanonicalLevel(L);
}

EditSession::EditSession() { campaign_.levels.push_back(NewLevel()); }

// Every level is made canonical because ChangeRecord compares new records with the stored ones as
// they are. None of this makes a step or moves a stamp, so a freshly opened campaign is not dirty.
EditSession::EditSession(EditedCampaign campaign) : campaign_(std::move(campaign)) {
    if (campaign_.levels.size() > size_t(kMaxEditorLevels)) campaign_.levels.resize(kMaxEditorLevels);
    for (LevelData& L : campaign_.levels) L = CanonicalLevel(L);
    if (campaign_.levels.empty()) campaign_.levels.push_back(NewLevel());
}

// The pointer goes into the level vector: an insert, delete or move, also through Undo or Redo,
// can leave it dangling or on another level, so fetch it again after a change.
const LevelData* EditSession::Level(int index) const {
    return ValidLevel(index) ? &campaign_.levels[static_cast<size_t>(index)] : nullptr;
}

// Indices are not checked here: they hold because operations are replayed in the order they were
// made, or in the exact reverse. History and stamps are left to the callers.
void EditSession::Apply(const Op& op, bool forward) {
    auto& levels = campaign_.levels;
    switch (op.kind) {
    case OpKind::Cell: levels[op.level].map[op.column][op.row] = forward ? op.after : op.before; break;
    case OpKind::Record: levels[op.level] = forward ? *op.recordAfter : *op.recordBefore; break;
    case OpKind::Insert:
    case OpKind::Remove:
        // An insert made again and a removal taken back both put the record in; the other two
        // cases take a level out. This is why a removal keeps its record in recordAfter.
        if ((op.kind == OpKind::Insert) == forward)
            levels.insert(levels.begin() + op.level, *op.recordAfter);
        else
            levels.erase(levels.begin() + op.level);
        break;
    case OpKind::Move: {
        // The target index is counted after the level has been taken out. With A B C D, moving 1
        // to 3 gives A C D and then A C D B; taking it back moves 3 to 1 and restores A B C D.
        const int from = forward ? op.level : op.to, to = forward ? op.to : op.level;
        LevelData moved = levels[from];
        levels.erase(levels.begin() + from);
        levels.insert(levels.begin() + to, moved);
        break;
    }
    case OpKind::Ini: campaign_.ini = forward ? *op.iniAfter : *op.iniBefore; break;
    }
}

// Each change gets a stamp not used before: two changes give 1 and 2, an undo goes back to 1, and
// the next change gives 3. A save made at 2 therefore still differs from the new state, though the
// history is equally long.
void EditSession::Push(Op op) {
    Apply(op, true);
    undone_.clear();
    ++revision_;
    const uint64_t before = stamp_;
    stamp_ = nextStamp_++;
    // Later changes of a stroke join its step. stampBefore stays that of the first one while stamp
    // moves on to the newest, so the step spans the whole stroke.
    if (strokeDepth_ > 0 && strokeOpen_ && !done_.empty()) {
        done_.back().ops.push_back(std::move(op));
        done_.back().stamp = stamp_;
        return;
    }
    Step s;
    s.stampBefore = before;
    s.ops.push_back(std::move(op));
    s.stamp = stamp_;
    done_.push_back(std::move(s));
    if (strokeDepth_ > 0) strokeOpen_ = true;
    if (done_.size() > kMaxUndoSteps) {
        done_.erase(done_.begin());
    }
}

// Strokes may nest: only the outermost begin and end count. The step is made by the first change,
// so a stroke that changes nothing leaves no step.
void EditSession::BeginStroke() {
    if (strokeDepth_++ == 0) strokeOpen_ = false;
}

void EditSession::EndStroke() {
    if (strokeDepth_ > 0 && --strokeDepth_ == 0) strokeOpen_ = false;
}

bool EditSession::Undo(int* level) {
    if (done_.empty()) return false;
    // Closes the stroke's step: without this, a change made later in the same stroke would be
    // added to the step before the one taken back.
    strokeOpen_ = false;
    Step s = std::move(done_.back());
    done_.pop_back();
    // Last operation first. A stroke that takes a cell from gap to path and then to block is
    // undone to path and then to gap; in forward order it would end at path.
    for (size_t i = s.ops.size(); i-- > 0;) Apply(s.ops[i], false);
    if (level) *level = s.ops.empty() ? -1 : s.ops.front().level;
    stamp_ = s.stampBefore;
    ++revision_;
    undone_.push_back(std::move(s));
    return true;
}

bool EditSession::Redo(int* level) {
    if (undone_.empty()) return false;
    strokeOpen_ = false;
    Step s = std::move(undone_.back());
    undone_.pop_back();
    for (const Op& op : s.ops) Apply(op, true);
    if (level) *level = s.ops.empty() ? -1 : (s.ops.front().kind == OpKind::Move ? s.ops.front().to : s.ops.front().level);
    stamp_ = s.stamp;
    ++revision_;
    done_.push_back(std::move(s));
    return true;
}

// The record setters edit a copy and pass it here, so a refusal leaves the campaign untouched. The
// canonical form is compared, so an edit that this form cancels makes no step.
bool EditSession::ChangeRecord(int level, const LevelData& after) {
    if (!ValidLevel(level)) return false;
    const LevelData canonical = CanonicalLevel(after);
    const LevelData& before = campaign_.levels[level];
    if (SameLevel(before, canonical)) return false;
    Op op;
    op.kind = OpKind::Record;
    op.level = level;
    // Must be copied before Push, which overwrites the level that `before` refers to.
    op.recordBefore = std::make_shared<const LevelData>(before);
    op.recordAfter = std::make_shared<const LevelData>(canonical);
    Push(std::move(op));
    return true;
}

bool EditSession::SetLevel(int level, const LevelData& record) { return ChangeRecord(level, record); }

// The operation keeps two codes instead of two whole records, which keeps long strokes small.
// Passing again over a cell that already has the code adds nothing.
bool EditSession::PaintCell(int level, int column, int row, uint32_t code) {
    if (!ValidLevel(level) || !OnBoard(column, row)) return false;
    if (code != CELL_PATH && code != CELL_BLOCK) code = kCellGap;
    const uint32_t before = campaign_.levels[level].map[column][row];
    if (before == code) return false;
    Op op;
    op.kind = OpKind::Cell;
    op.level = level;
    op.column = column;
    op.row = row;
    op.before = before;
    op.after = code;
    Push(std::move(op));
    return true;
}

bool EditSession::SetStart(int level, int column, int row) {
    if (!ValidLevel(level) || !OnBoard(column, row)) return false;
    LevelData L = campaign_.levels[level];
    L.playerColumn = column;
    L.playerRow = row;
    return ChangeRecord(level, L);
}

bool EditSession::AddBridge(int level, int column1, int row1, int column2, int row2) {
    if (!ValidLevel(level) || !OnBoard(column1, row1) || !OnBoard(column2, row2)) return false;
    if (column1 != column2 && row1 != row2) return false;
    if (column1 == column2 && row1 == row2) return false;  // an arch needs two ends
    LevelData L = campaign_.levels[level];
    if (L.bridgeCount >= MAX_LEVEL_ENTRIES) return false;
    // The initialiser takes both columns, then both rows, then the button's cell; the last two
    // values are lowered = 1 and hasButton = 0.
    L.bridges[L.bridgeCount++] = BridgeDef{column1, column2, row1, row2, 0, 0, 1, 0};
    return ChangeRecord(level, L);
}

bool EditSession::RemoveBridge(int level, int index) {
    if (!ValidLevel(level)) return false;
    LevelData L = campaign_.levels[level];
    if (index < 0 || uint32_t(index) >= L.bridgeCount) return false;
    // Later bridges move down by one, so indices held from before the call no longer fit. Removing
    // 0 of 3 copies 1 to 0 and 2 to 1, then clears slot 2.
    for (uint32_t i = uint32_t(index); i + 1 < L.bridgeCount; ++i) L.bridges[i] = L.bridges[i + 1];
    L.bridges[--L.bridgeCount] = BridgeDef{};
    return ChangeRecord(level, L);
}

bool EditSession::SetBridgeButton(int level, int index, int column, int row) {
    if (!ValidLevel(level) || !OnBoard(column, row)) return false;
    LevelData L = campaign_.levels[level];
    if (index < 0 || uint32_t(index) >= L.bridgeCount) return false;
    BridgeDef& b = L.bridges[index];
    b.hasButton = 1;
    // lowered is the opposite of hasButton: CanonicalLevel derives it again from that flag, so
    // changing lowered alone would have no effect.
    b.lowered = 0;
    b.buttonColumn = column;
    b.buttonRow = row;
    return ChangeRecord(level, L);
}

bool EditSession::ClearBridgeButton(int level, int index) {
    if (!ValidLevel(level)) return false;
    LevelData L = campaign_.levels[level];
    if (index < 0 || uint32_t(index) >= L.bridgeCount) return false;
    L.bridges[index].hasButton = 0;
    L.bridges[index].lowered = 1;
    return ChangeRecord(level, L);
}

namespace {
// Works on the caller's copy of a level, so a full table fails with nothing to restore. A time of
// -5 or NaN becomes 0, and 900 becomes 600.
bool AddEntry(std::array<SpawnEntry, MAX_LEVEL_ENTRIES>& table, uint32_t& count, SpawnEntry e) {
    if (count >= MAX_LEVEL_ENTRIES) return false;
    e.time = EntryTime(e.time);
    table[count++] = e;
    return true;
}
bool RemoveEntry(std::array<SpawnEntry, MAX_LEVEL_ENTRIES>& table, uint32_t& count, int index) {
    if (index < 0 || uint32_t(index) >= count) return false;
    for (uint32_t i = uint32_t(index); i + 1 < count; ++i) table[i] = table[i + 1];
    table[--count] = SpawnEntry{};
    return true;
}
}  // namespace

bool EditSession::AddBonus(int level, const SpawnEntry& entry) {
    if (!ValidLevel(level) || entry.kind < 2 || entry.kind > 6) return false;
    // A random bonus may carry any column and row; only a fixed one must be on the board.
    if (!entry.randomPlace && !OnBoard(entry.column, entry.row)) return false;
    LevelData L = campaign_.levels[level];
    return AddEntry(L.bonuses, L.bonusCount, entry) && ChangeRecord(level, L);
}

bool EditSession::SetBonus(int level, int index, const SpawnEntry& entry) {
    if (!ValidLevel(level) || entry.kind < 2 || entry.kind > 6) return false;
    if (!entry.randomPlace && !OnBoard(entry.column, entry.row)) return false;
    LevelData L = campaign_.levels[level];
    if (index < 0 || uint32_t(index) >= L.bonusCount) return false;
    L.bonuses[index] = entry;
    L.bonuses[index].time = EntryTime(entry.time);
    return ChangeRecord(level, L);
}

bool EditSession::RemoveBonus(int level, int index) {
    if (!ValidLevel(level)) return false;
    LevelData L = campaign_.levels[level];
    return RemoveEntry(L.bonuses, L.bonusCount, index) && ChangeRecord(level, L);
}

bool EditSession::AddEnemy(int level, const SpawnEntry& entry) {
    // An enemy needs a cell on the board even when its entry has randomPlace set, since
    // CanonicalLevel clears that flag for enemies.
    if (!ValidLevel(level) || entry.kind < 1 || entry.kind > 5 || !OnBoard(entry.column, entry.row)) return false;
    LevelData L = campaign_.levels[level];
    return AddEntry(L.enemies, L.enemyCount, entry) && ChangeRecord(level, L);
}

bool EditSession::SetEnemy(int level, int index, const SpawnEntry& entry) {
    if (!ValidLevel(level) || entry.kind < 1 || entry.kind > 5 || !OnBoard(entry.column, entry.row)) return false;
    LevelData L = campaign_.levels[level];
    if (index < 0 || uint32_t(index) >= L.enemyCount) return false;
    L.enemies[index] = entry;
    L.enemies[index].time = EntryTime(entry.time);
    return ChangeRecord(level, L);
}

bool EditSession::RemoveEnemy(int level, int index) {
    if (!ValidLevel(level)) return false;
    LevelData L = campaign_.levels[level];
    return RemoveEntry(L.enemies, L.enemyCount, index) && ChangeRecord(level, L);
}

bool EditSession::SetTexture(int level, int slot, const char* name, float repeat) {
    if (!ValidLevel(level) || slot < 0 || slot > 2 || !name || !WritableTextureName(name)) return false;
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(repeat > 0 && repeat <= 64)) return false;
    LevelData L = campaign_.levels[level];
    L.textures[slot].name.assign(name);
    L.textures[slot].repeat = repeat;
    return ChangeRecord(level, L);
}

bool EditSession::InsertLevel(int at, const LevelData& record) {
    if (at < 0 || at > LevelCountNow() || LevelCountNow() >= kMaxEditorLevels) return false;
    Op op;
    op.kind = OpKind::Insert;
    op.level = at;
    op.recordAfter = std::make_shared<const LevelData>(CanonicalLevel(record));
    Push(std::move(op));
    return true;
}

bool EditSession::DuplicateLevel(int index) {
    if (!ValidLevel(index)) return false;
    // The argument refers into the level vector, which the insertion shifts or reallocates.
    // InsertLevel copies the record before Push touches the vector, so the reference is no longer
    // needed by then.
    return InsertLevel(index + 1, campaign_.levels[index]);
}

bool EditSession::DeleteLevel(int index) {
    if (!ValidLevel(index) || LevelCountNow() <= 1) return false;
    Op op;
    op.kind = OpKind::Remove;
    op.level = index;
    op.recordAfter = std::make_shared<const LevelData>(campaign_.levels[index]);
    Push(std::move(op));
    return true;
}

bool EditSession::MoveLevel(int from, int to) {
    // Both indices must name existing levels: unlike in InsertLevel, `to` cannot be the count.
    if (!ValidLevel(from) || !ValidLevel(to) || from == to) return false;
    Op op;
    op.kind = OpKind::Move;
    op.level = from;
    op.to = to;
    Push(std::move(op));
    return true;
}

bool EditSession::SetIni(const formats::CampaignIni& ini) {
    if (SameIni(ini, campaign_.ini)) return false;
    Op op;
    op.kind = OpKind::Ini;
    op.iniBefore = std::make_shared<const formats::CampaignIni>(campaign_.ini);
    op.iniAfter = std::make_shared<const formats::CampaignIni>(ini);
    Push(std::move(op));
    return true;
}

}  // namespace editor
