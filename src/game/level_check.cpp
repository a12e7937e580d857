/*
 * Judges level records and mission files by working out how a player could move through them, and
 * returns findings, figures and a verdict. CheckLevel tests the fields of a record first, then
 * lowers what bridges it can on a Board, and times a greedy collecting walk only if the start is
 * usable and no crystal is cut off. CheckLevelEnemies joins a map test for an unbranched way with
 * a series of autopilot runs. CheckMissionFile loads into the game's global records while
 * KeptRecords holds a copy of them, copies the loaded levels out, and runs CheckLevel on those
 * copies once the globals are restored. The searches number a cell as column * N + row.
 */
#include "game/level_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "game/autopilot.h"
#include "game/pickups.h"
#include "platform/files.h"

namespace {

constexpr int N = GRID_SIZE;
constexpr float kCellSize = 0.8f / 17;
constexpr float kPlayerSpeed = 0.18f;               // board units per second
// Comes to 0.572 / 0.3, about 1.91 s. It is added to the walk's time and to an enemy's landing
// time alike.
constexpr float kDropTime = (0.8f - 0.228f) / 0.3f;  // the drop from DropHeight at FALL_SPEED
constexpr float kTurnTime = 0.15f;                   // a key press at a cell centre
constexpr float kReverseTime = 0.30f;                // turning back on the spot

// Declared apart from its definition because GCC does not accept the attribute on a definition.
// With it the compiler checks the arguments against the format string.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
    // vsnprintf cuts longer text at 511 characters and still ends it with a zero, so a long
    // texture name shortens a message but cannot overrun the buffer.
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Holds references into a result structure, so that the list and its two counters move together.
// It must not outlive that structure, and findings pushed to the list directly have to be counted
// by hand.
struct Findings {
    std::vector<LevelFinding>& list;
    int& errors;
    int& warnings;
    void Error(std::string text, std::vector<Cell> cells = {}) {
        list.push_back(LevelFinding{true, std::move(text), std::move(cells)});
        ++errors;
    }
    void Warning(std::string text, std::vector<Cell> cells = {}) {
        list.push_back(LevelFinding{false, std::move(text), std::move(cells)});
        ++warnings;
    }
};

bool OnBoard(int c, int r) { return c >= 0 && r >= 0 && c < N && r < N; }

// Caps a section's count at MAX_LEVEL_ENTRIES. Loops over bonuses, enemies and bridges go through
// it, so a record with a larger count is read only up to that limit.
uint32_t Used(uint32_t count) { return std::min<uint32_t>(count, MAX_LEVEL_ENTRIES); }

// The ends may come in either order and both count as covered: (6, 5)-(2, 5) covers columns 2 to 6
// of row 5. A bridge whose ends share neither row nor column covers no cell at all.
bool BridgeCovers(const BridgeDef& b, int c, int r) {
    if (b.row1 == b.row2 && b.row1 == r)
        return c >= std::min(b.column1, b.column2) && c <= std::max(b.column1, b.column2);
    if (b.column1 == b.column2 && b.column1 == c)
        return r >= std::min(b.row1, b.row2) && r <= std::max(b.row1, b.row2);
    return false;
}

// The board as the rules have it: path cells, and the cells of lowered bridges.
struct Board {
    const LevelData& lv;
    std::vector<bool> lowered;  // per bridge
    explicit Board(const LevelData& l) : lv(l) {
        // A bridge without a button is down from the start. The vector has one entry per bridge
        // within the cap, so its size also bounds the other loops over lv.bridges.
        for (uint32_t i = 0; i < Used(l.bridgeCount); ++i) lowered.push_back(l.bridges[i].hasButton == 0);
    }
    // OnBoard has to come first, because the map is indexed with the same column and row.
    bool path(int c, int r) const { return OnBoard(c, r) && lv.map[c][r] == CELL_PATH; }
    bool onLoweredBridge(int c, int r) const {
        for (size_t i = 0; i < lowered.size(); ++i)
            if (lowered[i] && BridgeCovers(lv.bridges[i], c, r)) return true;
        return false;
    }
    // A cell that is not path becomes walkable once a lowered bridge covers it, but it holds no
    // crystal, since those are counted on path cells alone.
    bool open(int c, int r) const { return OnBoard(c, r) && (path(c, r) || onLoweredBridge(c, r)); }
    // Stepping on a cell presses the buttons there (the player must stand on
    // the floor: a path cell that no lowered bridge arches over).
    bool press(int c, int r) {
        // A cell that is walkable only as part of a lowered bridge presses nothing. A path cell
        // goes on to the button test.
        if (onLoweredBridge(c, r) && !path(c, r)) return false;
        bool any = false;
        for (size_t i = 0; i < lowered.size(); ++i) {
            const BridgeDef& b = lv.bridges[i];
            // Several bridges may share one button, so the loop does not stop at the first match.
            // Bridges already down are passed over, which makes the result true only when
            // something changed; LowerWhatCanBeLowered needs that to come to an end.
            if (!lowered[i] && b.hasButton && b.buttonColumn == c && b.buttonRow == r) lowered[i] = any = true;
        }
        return any;
    }
    int degree(int c, int r) const;
};

// Opposite directions sit in pairs, so d ^ 1 turns left into right (0 and 1) and up into down (2
// and 3). CollectingWalk uses this to recognise a reversal; a new order here would break it.
const int kDc[4] = {-1, 1, 0, 0}, kDr[4] = {0, 0, -1, 1};  // left, right, up, down

// Counts the open neighbours, 0 to 4, without testing the cell itself. OnlyWayBlocked takes more
// than 2 as a branch.
int Board::degree(int c, int r) const {
    int n = 0;
    for (int d = 0; d < 4; ++d) n += open(c + kDc[d], r + kDr[d]) ? 1 : 0;
    return n;
}

// Breadth-first distances over open cells from (c0, r0), and each cell's way in.
void Bfs(const Board& b, int c0, int r0, std::array<int, N * N>& dist, std::array<int, N * N>& from) {
    // -1 means not reached and also serves as the mark for cells not yet queued. The start must be
    // on the board, as it is indexed without a test.
    dist.fill(-1);
    from.fill(-1);
    // A cell is queued once at most, because its distance is set at the moment it is queued. N * N
    // places are therefore enough.
    std::array<int, N * N> queue;
    int head = 0, tail = 0;
    dist[c0 * N + r0] = 0;
    queue[tail++] = c0 * N + r0;
    while (head < tail) {
        const int cur = queue[head++];
        const int c = cur / N, r = cur % N;
        for (int d = 0; d < 4; ++d) {
            const int nc = c + kDc[d], nr = r + kDr[d];
            if (!b.open(nc, nr) || dist[nc * N + nr] >= 0) continue;
            dist[nc * N + nr] = dist[cur] + 1;
            // Stores the direction of the step into the cell, so the cell before it is found by
            // subtracting that step. The start keeps -1.
            from[nc * N + nr] = d;
            queue[tail++] = nc * N + nr;
        }
    }
}

// Every bridge whose button the player can reach, lowered, until nothing changes.
void LowerWhatCanBeLowered(Board& board, int pc, int pr, std::array<int, N * N>& dist,
                           std::array<int, N * N>& from) {
    // A pass searches first and presses afterwards, so a button behind a freshly lowered bridge
    // waits for the next pass. With the button of B behind bridge A, pass 1 lowers A, pass 2
    // lowers B and pass 3 changes nothing. That last pass leaves dist and from matching the final
    // board, which the callers go on to use.
    for (bool changed = true; changed;) {
        Bfs(board, pc, pr, dist, from);
        changed = false;
        for (int k = 0; k < N * N; ++k)
            if (dist[k] >= 0) changed |= board.press(k / N, k % N);
    }
}

// The outcome of CollectingWalk. Turns and reversals are counted apart because they cost different
// times.
struct Walk {
    int steps = 0, turns = 0, reversals = 0;
    int left = 0;  // crystals not collected
    std::array<int, N * N> lastStep{};  // the walk's last step on each cell (-1: never there)
    // 100 steps, 20 turns and 2 reversals give 1.91 + 26.14 + 3.0 + 0.6, about 31.7 s. One cell
    // takes about 0.26 s.
    float seconds() const {
        return kDropTime + static_cast<float>(steps) * kCellSize / kPlayerSpeed +
               static_cast<float>(turns) * kTurnTime + static_cast<float>(reversals) * kReverseTime;
    }
};

// A short collecting walk: always on to the nearest crystal, or, when none
// can be reached, to the nearest button that lowers a bridge.
Walk CollectingWalk(const LevelData& lv) {
    // The walk has its own board with the button bridges up again, so it has to lower them itself
    // on the way. The start must be on the board, because arrive indexes by it; both callers test
    // that before they come here.
    Board b(lv);
    std::vector<bool> crystal(N * N, false);
    int left = 0;
    for (int c = 0; c < N; ++c)
        for (int r = 0; r < N; ++r)
            if (b.path(c, r)) crystal[c * N + r] = true, ++left;
    Walk w;
    w.lastStep.fill(-1);
    int c = lv.playerColumn, r = lv.playerRow, dir = -1;
    if (OnBoard(c, r)) w.lastStep[c * N + r] = 0;
    // Runs for the start and for each cell stepped on, so crystals passed on the way to a target
    // are taken too, and a button on the way is pressed in passing.
    auto arrive = [&](int cc, int rr) {
        if (crystal[cc * N + rr]) crystal[cc * N + rr] = false, --left;
        b.press(cc, rr);
    };
    arrive(c, r);
    std::array<int, N * N> dist, from;
    while (left > 0) {
        // Searched afresh for each target, since the start of the search has moved and arrive may
        // have lowered a bridge.
        Bfs(b, c, r, dist, from);
        int best = -1;
        // A tie goes to the lowest index, that is the lower column and then the lower row, so the
        // same level gives the same walk each time. The nearest crystal first is a simple rule and
        // need not give the shortest tour.
        for (int k = 0; k < N * N; ++k)
            if (crystal[k] && dist[k] > 0 && (best < 0 || dist[k] < dist[best])) best = k;
        if (best < 0) {
            for (size_t i = 0; i < b.lowered.size(); ++i) {
                const BridgeDef& br = lv.bridges[i];
                // The board test has to come before the button's cell is used as an index into
                // dist. Bridges already down offer no target.
                if (b.lowered[i] || !br.hasButton || !OnBoard(br.buttonColumn, br.buttonRow)) continue;
                const int k = br.buttonColumn * N + br.buttonRow;
                if (dist[k] > 0 && (best < 0 || dist[k] < dist[best])) best = k;
            }
        }
        // Neither a crystal nor a useful button is within reach. The walk ends here and reports
        // the rest through left.
        if (best < 0) break;
        std::vector<int> dirs;
        // Follows the steps back from the target: a cell at (5, 3) entered by going right leads
        // back to (4, 3). The directions come out last first and are reversed below.
        for (int k = best; k != c * N + r; k = (k / N - kDc[from[k]]) * N + (k % N - kDr[from[k]]))
            dirs.push_back(from[k]);
        std::reverse(dirs.begin(), dirs.end());
        for (int d : dirs) {
            // dir starts at -1, so the first step costs no turn. It carries over from one target
            // to the next, so setting off in a new direction after a crystal is charged as well.
            if (dir >= 0 && d != dir) {
                const bool back = (d ^ 1) == dir;
                (back ? w.reversals : w.turns)++;
            }
            dir = d;
            c += kDc[d], r += kDr[d];
            ++w.steps;
            // A later visit overwrites an earlier one. OnlyWayBlocked relies on this to know when
            // the walk is done with a cell.
            w.lastStep[c * N + r] = w.steps;
            arrive(c, r);
        }
    }
    w.left = left;
    return w;
}

// Writes at most the given number of cells and adds dots if there are more, which keeps a message
// within the buffer of Format.
std::string CellList(const std::vector<Cell>& cells, size_t most) {
    std::string s;
    for (size_t i = 0; i < cells.size() && i < most; ++i)
        s += " (" + std::to_string(cells[i].column) + ", " + std::to_string(cells[i].row) + ")";
    if (cells.size() > most) s += " ...";
    return s;
}

// A texture name that would leave its folder ("..", or from the root).
bool LeavesFolder(const char* name) {
    if (name[0] == '/' || name[0] == '\\') return true;
    // Two dots count only when they fill a whole part of the path, with either kind of slash:
    // "../a" and "a\.." match, "a..b" does not. The character before p is read only when p is past
    // the first one.
    for (const char* p = name; *p; ++p)
        if (p[0] == '.' && p[1] == '.' && (p == name || p[-1] == '/' || p[-1] == '\\') &&
            (p[2] == 0 || p[2] == '/' || p[2] == '\\'))
            return true;
    return false;
}

}  // namespace

const char* VerdictName(LevelVerdict verdict) {
    switch (verdict) {
    case LevelVerdict::Fair: return "fair";
    case LevelVerdict::Tight: return "tight";
    default: return "cannot be finished";
    }
}

// Compares the numeric values, so the enumerators of LevelVerdict must stay in order from best to
// worst.
LevelVerdict WorseVerdict(LevelVerdict a, LevelVerdict b) {
    return static_cast<uint8_t>(a) >= static_cast<uint8_t>(b) ? a : b;
}

LevelCheck CheckLevel(const LevelData& lv, const LevelCheckOptions& options) {
    LevelCheck out;
    Findings rep{out.findings, out.errors, out.warnings};
    // textures
    static const char* const kRole[] = {"backdrop", "slab", "block"};
    for (int t = 0; t < 3; ++t) {
        const char* name = lv.textures[t].name.c_str();
        if (!*name) {
            rep.Error(Format("no %s texture", kRole[t]));
            continue;
        }
        // With neither a folder nor gameGraphics set, no file is looked up; only an empty name or
        // a bad repeat is reported.
        const bool look = !options.graphicsFolder.empty() || options.gameGraphics;
        const std::string folder = options.graphicsFolder.empty() ? std::string("Graphics") : options.graphicsFolder;
        if (look && LeavesFolder(name))
            rep.Error(Format("%s texture '%s' names a file outside %s", kRole[t], name, folder.c_str()));
        else if (look && !plat::FileExists(options.graphicsFolder.empty() ? (std::string("Graphics\\") + name).c_str()
                                                                          : (folder + "/" + name).c_str()))
            rep.Error(Format("%s texture '%s' is not in %s", kRole[t], name, folder.c_str()));
        // Written as a negated comparison so that NaN is caught along with zero and negative
        // values. The time tests below use the same form.
        if (!(lv.textures[t].repeat > 0))
            rep.Warning(Format("%s texture '%s' has repeat %g", kRole[t], name, double(lv.textures[t].repeat)));
    }
    // start
    const int pc = lv.playerColumn, pr = lv.playerRow;
    const bool startOk = OnBoard(pc, pr) && lv.map[pc][pr] == CELL_PATH;
    if (!OnBoard(pc, pr)) rep.Error(Format("player start (%d, %d) is off the board", pc, pr), {Cell{pc, pr}});
    else if (!startOk) rep.Error(Format("player start (%d, %d) is not on a path cell", pc, pr), {Cell{pc, pr}});
    // spawns
    for (uint32_t i = 0; i < Used(lv.bonusCount); ++i) {
        const SpawnEntry& e = lv.bonuses[i];
        if (e.kind < 2 || e.kind > 6) rep.Error(Format("bonus %u has kind %d (2 to 6 exist)", i + 1, e.kind));
        if (!(e.time >= 0)) rep.Error(Format("bonus %u has time %g", i + 1, double(e.time)));
        // A bonus with a random place has no fixed cell to test, so only its kind and time are
        // checked.
        if (e.randomPlace) continue;
        if (!OnBoard(e.column, e.row))
            rep.Error(Format("bonus %u at (%d, %d) is off the board", i + 1, e.column, e.row));
        else if (lv.map[e.column][e.row] != CELL_PATH)
            rep.Error(Format("bonus %u at (%d, %d) is not on a path cell", i + 1, e.column, e.row),
                      {Cell{e.column, e.row}});
    }
    for (uint32_t i = 0; i < Used(lv.enemyCount); ++i) {
        const SpawnEntry& e = lv.enemies[i];
        if (e.kind < 1 || e.kind > 5) rep.Error(Format("enemy %u has type %d (1 to 5 exist)", i + 1, e.kind));
        if (!(e.time >= 0)) rep.Error(Format("enemy %u has time %g", i + 1, double(e.time)));
        // The order of this chain matters: the map is read only once the cell is known to be on
        // the board. The last test adds column and row distance: with the start at (8, 8), an
        // enemy at (9, 10) is 3 away and gets the warning if its time is below 3.
        if (!OnBoard(e.column, e.row))
            rep.Error(Format("enemy %u at (%d, %d) is off the board", i + 1, e.column, e.row));
        else if (lv.map[e.column][e.row] != CELL_PATH)
            rep.Error(Format("enemy %u at (%d, %d) is not on a path cell", i + 1, e.column, e.row),
                      {Cell{e.column, e.row}});
        else if (e.time < 3 && std::abs(e.column - pc) + std::abs(e.row - pr) < 4)
            rep.Warning(Format("enemy %u appears within 3 cells of the start in the first 3 seconds", i + 1),
                        {Cell{e.column, e.row}});
    }
    // bridges
    for (uint32_t i = 0; i < Used(lv.bridgeCount); ++i) {
        const BridgeDef& b = lv.bridges[i];
        const std::vector<Cell> ends{Cell{b.column1, b.row1}, Cell{b.column2, b.row2}};
        if (!OnBoard(b.column1, b.row1) || !OnBoard(b.column2, b.row2))
            rep.Error(Format("bridge %u (%d, %d)-(%d, %d) has an end off the board", i + 1, b.column1, b.row1,
                             b.column2, b.row2),
                      ends);
        // The two tests exclude each other, so a bridge gets one message about its shape at most.
        // An end off the board is reported separately above.
        if (b.column1 != b.column2 && b.row1 != b.row2)
            rep.Error(Format("bridge %u (%d, %d)-(%d, %d): its ends are not in one row or one column", i + 1,
                             b.column1, b.row1, b.column2, b.row2),
                      ends);
        else if (b.column1 == b.column2 && b.row1 == b.row2)
            rep.Error(Format("bridge %u (%d, %d)-(%d, %d): both ends are the same cell (a bridge spans two cells "
                             "or more)",
                             i + 1, b.column1, b.row1, b.column2, b.row2),
                      ends);
        // The sum is one less than the number of cells: (2, 5)-(10, 5) gives 8 for 9 cells and
        // passes, while an end at column 11 gets the warning.
        if (std::abs(b.column2 - b.column1) + std::abs(b.row2 - b.row1) > 8)
            rep.Warning(Format("bridge %u is longer than 9 cells", i + 1), ends);
        if (b.hasButton) {
            if (!OnBoard(b.buttonColumn, b.buttonRow))
                rep.Error(Format("bridge %u: its button (%d, %d) is off the board", i + 1, b.buttonColumn,
                                 b.buttonRow));
            else if (lv.map[b.buttonColumn][b.buttonRow] != CELL_PATH)
                rep.Error(Format("bridge %u: its button (%d, %d) is not on a path cell", i + 1, b.buttonColumn,
                                 b.buttonRow),
                          {Cell{b.buttonColumn, b.buttonRow}});
        }
    }
    // One crystal per path cell, the start included.
    for (int c = 0; c < N; ++c)
        for (int r = 0; r < N; ++r)
            if (lv.map[c][r] == CELL_PATH) ++out.crystals;
    for (uint32_t i = 0; i < Used(lv.bonusCount); ++i)
        if (lv.bonuses[i].kind == PICKUP_TIME && lv.bonuses[i].time < kCheckTimeLimit) ++out.timeBonuses;
    // The searches below index by the start and assume a path there, so nothing after this can run
    // without it. The findings made so far are still returned.
    if (!startOk) {
        out.verdict = LevelVerdict::CannotBeFinished;
        out.reason = "the player's start is not on a path";
        return out;
    }
    // reachability: path cells, and bridges once their buttons are reached
    Board board(lv);
    std::array<int, N * N> dist, from;
    LowerWhatCanBeLowered(board, pc, pr, dist, from);
    std::vector<Cell> cut;
    // Rows are the outer loop, so the message lists the cells row by row, from the top.
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
            if (board.path(c, r) && dist[c * N + r] < 0) cut.push_back(Cell{c, r});
    out.unreachable = static_cast<int>(cut.size());
    if (!cut.empty())
        rep.Error(Format("%d of %d crystals cannot be reached from the start:%s", out.unreachable, out.crystals,
                         CellList(cut, 6).c_str()),
                  cut);
    // The board is in its final state here, so a bridge still up is one whose button the player
    // cannot press from any cell within reach.
    for (uint32_t i = 0; i < Used(lv.bridgeCount); ++i)
        if (!board.lowered[i])
            rep.Warning(Format("bridge %u is never lowered: its button cannot be reached", i + 1),
                        {Cell{lv.bridges[i].buttonColumn, lv.bridges[i].buttonRow}});
    // the collecting walk against the level's own time; the time bonuses
    // only say how long the level can last at most (a creature may smash a
    // bonus before the player reaches it, so a level must be fair without them)
    const float longest = kCheckTimeLimit + kCheckTimeBonus * static_cast<float>(out.timeBonuses);
    // longest is the most time the level could ever give: with 2 time bonuses 60 + 2 * 30 = 120 s,
    // so an entry scheduled at 120 s or later gets the warning.
    for (uint32_t i = 0; i < Used(lv.bonusCount); ++i)
        if (lv.bonuses[i].time >= longest)
            rep.Warning(Format("bonus %u appears only after the time has run out", i + 1));
    for (uint32_t i = 0; i < Used(lv.enemyCount); ++i)
        if (lv.enemies[i].time >= longest)
            rep.Warning(Format("enemy %u appears only after the time has run out", i + 1));
    // A level with cut-off crystals is settled without the walk, so walked stays false and the
    // walk's figures keep their zeros.
    if (!cut.empty()) {
        out.verdict = LevelVerdict::CannotBeFinished;
        out.reason = Format("%d crystal%s cannot be reached", out.unreachable, out.unreachable == 1 ? "" : "s");
        return out;
    }
    const Walk w = CollectingWalk(lv);
    out.walked = true;
    out.walkCells = w.steps;
    out.walkTurns = w.turns + w.reversals;
    out.walkLeft = w.left;
    out.walkSeconds = w.seconds();
    // A walk of 45 s leaves 25 percent. The value turns negative when the walk takes longer than
    // the limit.
    out.sparePercent = 100.0f * (kCheckTimeLimit - out.walkSeconds) / kCheckTimeLimit;
    const float t = out.walkSeconds, spare = out.sparePercent;
    const char* bonusNote = out.timeBonuses ? " without its time bonuses" : "";
    if (w.left) rep.Error(Format("the collecting walk left %d crystals behind", w.left));
    if (t > kCheckTimeLimit)
        rep.Error(Format("the collecting walk takes %.1f s, longer than the %.0f s the level gives%s", double(t),
                         double(kCheckTimeLimit), bonusNote));
    else if (spare < options.minSpare)
        rep.Error(Format("the collecting walk takes %.1f s of %.0f s: only %.0f %% to spare (at least %.0f %% asked)",
                         double(t), double(kCheckTimeLimit), double(spare), double(options.minSpare)));
    // Level number 0, for a level outside a campaign, falls below the range and gets the ordinary
    // limit.
    const bool first = options.levelNumber >= 1 && options.levelNumber <= kFirstLevels;
    if (first && t <= kCheckTimeLimit && spare < kFirstLevelSpare)
        rep.Warning(Format("a first level of the campaign: the collecting walk takes %.1f s of %.0f s, only %.0f %% "
                           "to spare (%.0f %% wanted in levels 1 to %d)",
                           double(t), double(kCheckTimeLimit), double(spare), double(kFirstLevelSpare),
                           kFirstLevels));
    // The verdict does not depend on minSpare, which adds only an error. A walk with 25 percent to
    // spare is tight in level 2, where 30 is wanted, and fair in level 7, where 10 is enough.
    if (w.left || t > kCheckTimeLimit) {
        out.verdict = LevelVerdict::CannotBeFinished;
        out.reason = w.left ? "the walk cannot take every crystal"
                            : Format("walking to every crystal takes %.0f s, more than the %.0f s the level gives",
                                     double(t), double(kCheckTimeLimit));
    } else if (spare < (first ? kFirstLevelSpare : kTightSpare)) {
        out.verdict = LevelVerdict::Tight;
        out.reason = Format("walking to every crystal takes %.0f s of the %.0f s, %.0f %% to spare", double(t),
                            double(kCheckTimeLimit), double(spare));
    }
    return out;
}

// ---- with the enemies -------------------------------------------------------

const char* EnemyKindName(int type) {
    switch (type) {
    case 1: return "blob";
    case 2: return "hopper";
    case 3: return "ghost";
    case 4: return "beetle";
    case 5: return "hunter";
    default: return "enemy";
    }
}

namespace {

// An enemy on the only way: the level is one path without a branch or a
// loop, so the player cannot get by a creature that walks it (only a flyer
// leaves the path), and no shield lets the player through one. It holds
// when a grid creature lands before the collecting walk has passed its
// cell for the last time.
bool OnlyWayBlocked(const LevelData& lv, EnemyFairness& out) {
    const int pc = lv.playerColumn, pr = lv.playerRow;
    if (!OnBoard(pc, pr) || lv.map[pc][pr] != CELL_PATH) return false;
    // A shield bonus anywhere in the schedule ends the test, whatever its time or place.
    for (uint32_t i = 0; i < Used(lv.bonusCount); ++i)
        if (lv.bonuses[i].kind == PICKUP_SHIELD) return false;
    Board board(lv);
    std::array<int, N * N> dist, from;
    LowerWhatCanBeLowered(board, pc, pr, dist, from);
    std::vector<Cell> way;
    for (int k = 0; k < N * N; ++k) {
        if (dist[k] < 0) continue;
        if (board.degree(k / N, k % N) > 2) return false;  // a branch: a place to step aside
        way.push_back(Cell{k / N, k % N});
    }
    // no branch anywhere; a loop would let the player go round
    int edges = 0;
    // A link between two cells is counted from both ends, hence the halving below. An open line of
    // 10 cells has a sum of 18, so 9 links, and the test goes on; a ring of 10 has 20, so 10
    // links, and the player can go round.
    for (const Cell& c : way) edges += board.degree(c.column, c.row);
    if (edges / 2 >= static_cast<int>(way.size())) return false;
    const float cellTime = kCellSize / kPlayerSpeed;
    const Walk walk = CollectingWalk(lv);
    for (uint32_t i = 0; i < Used(lv.enemyCount); ++i) {
        const SpawnEntry& e = lv.enemies[i];
        // Type 3 is left out as the one that does not keep to the path. The board test also guards
        // the indexing of dist and lastStep below.
        if (e.kind == 3 || e.kind < 1 || e.kind > 5 || !OnBoard(e.column, e.row)) continue;
        if (dist[e.column * N + e.row] < 0) continue;
        // blocked when it lands before the walk has passed its cell for
        // the last time: the player still has to get by it
        const int last = walk.lastStep[e.column * N + e.row];
        if (last < 0) continue;
        // Counts the steps but not the turns, so the walk is taken to pass a little early and
        // fewer enemies count as blocking. A last visit at step 40 gives 1.91 + 10.46, about 12.4
        // s: an enemy with time 5 lands at 6.9 s and blocks, one with time 12 lands at 13.9 s and
        // does not.
        const float passed = kDropTime + static_cast<float>(last) * cellTime;
        const float lands = e.time + kDropTime;
        if (lands >= passed) continue;
        // The first blocking enemy in schedule order is the one named, and the search ends with
        // it.
        out.blockedWay = true;
        out.cells = way;
        out.reason = Format("an enemy on the only way: the %s that drops at %g s onto (%d, %d) walks the level's one "
                            "path, which has no side branch to let it pass and no shield to get through it",
                            EnemyKindName(e.kind), double(e.time), e.column, e.row);
        return true;
    }
    return false;
}

}  // namespace

EnemyFairness CheckLevelEnemies(const LevelData& level, const EnemyCheckOptions& options) {
    EnemyFairness out;
    // The returned value is not needed, as the finding is left in out.blockedWay, out.cells and
    // out.reason. It has to be made before the verdict below.
    OnlyWayBlocked(level, out);
    float seconds = 0;
    // The seeds follow from the options alone, so a second check with the same options plays the
    // same seeds.
    for (uint32_t i = 0; i < options.tries; ++i) {
        AutopilotSettings settings;
        settings.lives = options.lives;
        const AutopilotResult r = PlayLevelByAutopilot(level, options.firstSeed + i, settings);
        ++out.tries;
        out.clean += r.clean ? 1 : 0;
        out.finished += r.finished ? 1 : 0;
        out.livesLost += r.livesLost;
        out.lostToTime += r.lostToTime;
        for (int k = 0; k < 5; ++k) out.lostToEnemy[k] += r.lostToEnemy[k];
        // Only finishing runs enter the mean and the maximum; the mean is divided by their number
        // further down.
        if (r.finished) {
            seconds += r.seconds;
            out.maxSeconds = std::max(out.maxSeconds, r.seconds);
        }
    }
    // With no tries the rates stay 0, and the verdict then rests on blockedWay alone. The tests
    // below ask for tries for the same reason.
    if (out.tries) {
        out.cleanRate = static_cast<float>(out.clean) / static_cast<float>(out.tries);
        out.finishRate = static_cast<float>(out.finished) / static_cast<float>(out.tries);
    }
    if (out.finished) out.meanSeconds = seconds / static_cast<float>(out.finished);
    // what took the lives, for the reason
    std::string losses;
    if (out.livesLost) {
        int worst = -1;
        // The clock starts as the worst cause, and a type must exceed it to take over, so a tie
        // stays with the clock or the lower type. With 2 lives lost to time and 0, 2, 5, 5, 0 to
        // the enemies, worst becomes 2, which is type 3, the ghost.
        uint32_t most = out.lostToTime;
        for (int k = 0; k < 5; ++k)
            if (out.lostToEnemy[k] > most) most = out.lostToEnemy[k], worst = k;
        losses = Format(", most lives lost %s (%u of %u)",
                        worst < 0 ? "to the clock" : Format("to the %ss", EnemyKindName(worst + 1)).c_str(), most,
                        out.livesLost);
    }
    const bool first = options.levelNumber >= 1 && options.levelNumber <= kFirstLevels;
    // A blocked way decides the verdict even when some tries finished, and the reason written by
    // OnlyWayBlocked is kept.
    if (out.blockedWay || (out.tries && out.finished == 0)) {
        out.verdict = LevelVerdict::CannotBeFinished;
        if (!out.blockedWay)
            out.reason = Format("not finished in any of %u tries%s", out.tries, losses.c_str());
    } else if (out.tries && (out.finishRate < 0.5f || (first && out.cleanRate < 0.75f))) {
        // Of 16 tries, 7 finished is below half and tight, while 8 is enough. A first level also
        // needs 12 of the 16 without a lost life.
        out.verdict = LevelVerdict::Tight;
        out.reason = Format("finished in %u of %u tries, %u of them without losing a life%s", out.finished, out.tries,
                            out.clean, losses.c_str());
    }
    return out;
}

// ---- a mission file ---------------------------------------------------------

namespace {

// Level headers in file order: the numbers as written (or -1 when a header
// has no number), for the numbering checks the records cannot show.
std::vector<int> HeaderNumbers(const char* path) {
    std::vector<int> out;
    std::FILE* f = plat::OpenFile(path, "rb");
    if (!f) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, f) && out.size() < 100000) {
        // Only a line that begins with the word in its first column counts as a header.
        if (std::strncmp(line, "LEVEL", 5) != 0) continue;
        int n = -1;
        if (std::sscanf(line, "LEVEL (%d)", &n) != 1) n = -1;
        out.push_back(n);
    }
    std::fclose(f);
    return out;
}

// The game's records and its last load's report, kept while a file is read
// for checking and put back after.
struct KeptRecords {
    using Records = std::array<LevelData, MAX_LEVELS>;
    // The copy of the records lies on the heap, so this guard takes little stack whatever the size
    // of the array. The initialisers take the copies, so it must be created before anything
    // touches the globals.
    std::unique_ptr<Records> levels = std::make_unique<Records>(Levels);
    uint32_t count = LevelCount, current = CurrentLevel;
    // Puts back the records, the level count and the current level on every way out of the scope.
    // The loader's report is not among them and stays that of the checked file.
    ~KeptRecords() {
        Levels = *levels;
        LevelCount = count;
        CurrentLevel = current;
    }
};

}  // namespace

MissionCheck CheckMissionFile(const char* path, const LevelCheckOptions& base) {
    MissionCheck out;
    Findings rep{out.findings, out.errors, out.warnings};
    const LevelCheckOptions& options = base;
    {
        // Lives to the end of this block, which covers the early return for a file that does not
        // open. The loaded levels must be copied into out before the block ends, as the globals
        // change back there.
        KeptRecords kept;
        // Without this, a record the file does not fill would still show the level the game had
        // there.
        for (auto& L : Levels) L = LevelData{};  // every file is checked on fresh records
        const int whole = LoadMissionFileFrom(path);
        const MissionLoadReport& lr = LastMissionLoadReport();
        out.opened = lr.opened != 0;
        if (!out.opened) {
            rep.Error("cannot be opened");
            return out;
        }
        if (lr.longLines) rep.Error(Format("%d line(s) longer than %d characters", lr.longLines, MISSION_LINE_MAX));
        if (lr.badNumbers) rep.Error(Format("%d map or texture value(s) are not numbers", lr.badNumbers));
        if (lr.badLevelNumbers)
            rep.Error(Format("%d level header(s) outside 0 to %d were not stored", lr.badLevelNumbers, MAX_LEVELS - 1));
        if (lr.skippedEntries)
            rep.Error(Format("%d section entries beyond the %d a section holds were skipped", lr.skippedEntries,
                             MAX_LEVEL_ENTRIES));
        // Either sign of an incomplete read is enough: the report's own flag or a zero returned by
        // the loader.
        if (lr.stoppedEarly || !whole) rep.Error(Format("reading stopped early, at line %d", lr.stopLine));
        out.levelCount = LevelCount;
        // Levels are stored from index 1, so MAX_LEVELS - 1 is the last usable number.
        // out.levelCount keeps the loader's count uncapped, so out.levels may be shorter.
        const uint32_t count = std::min<uint32_t>(LevelCount, MAX_LEVELS - 1);
        for (uint32_t n = 1; n <= count; ++n) out.levels.push_back(Levels[n]);
    }
    // numbering: 1, 2, 3 ... in order
    const std::vector<int> numbers = HeaderNumbers(path);
    if (numbers.empty()) rep.Error("no level in the file");
    // A header is held against its position in the file. Headers 1, 2, 4 give one error, for the
    // third, which is numbered 4 where 3 is expected; with a level count of 3, level 4 is then
    // also reported as never played and level 3 as having no block.
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] < 0) rep.Error(Format("level header %zu has no number \"LEVEL (n)\"", i + 1));
        else if (numbers[i] != static_cast<int>(i) + 1)
            rep.Error(Format("level header %zu is numbered %d, expected %zu (a gap or a repeat)", i + 1, numbers[i],
                             i + 1));
    }
    for (int n : numbers)
        if (n > static_cast<int>(out.levelCount))
            rep.Error(Format("level %d is never played: a game ends after level %u, the number of level headers", n,
                             out.levelCount));
    // Adds one entry to present and one to checks for each loaded level, so the three vectors
    // share the index n - 1.
    for (uint32_t n = 1; n <= out.levels.size(); ++n) {
        const bool there = std::find(numbers.begin(), numbers.end(), static_cast<int>(n)) != numbers.end();
        out.present.push_back(there);
        LevelCheckOptions o = options;
        // Set on a copy of the options for each level, so that the stricter limit for first levels
        // applies by number.
        o.levelNumber = static_cast<int>(n);
        LevelCheck check;
        if (!there) {
            // The error is counted by hand because this finding does not go through Findings.
            // CheckLevel is skipped, as an empty record would only add misleading errors.
            check.errors = 1;
            check.findings.push_back(
                LevelFinding{true, Format("is played, but no block of the file is numbered %u", n), {}});
            check.verdict = LevelVerdict::CannotBeFinished;
            check.reason = "the file has no block for it";
        } else {
            check = CheckLevel(out.levels[n - 1], o);
        }
        // Only the counts are added to the file's totals; the findings themselves stay with their
        // level in checks.
        out.errors += check.errors;
        out.warnings += check.warnings;
        out.checks.push_back(std::move(check));
    }
    return out;
}
