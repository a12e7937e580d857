// mission_check: reads mission files with the game's own loader and reports,
// for every level, what would stop it from being played well.
//
//   mission_check [--graphics DIR] [--min-spare PERCENT] [--quiet] FILE...
//
// Errors (exit code 1): what the loader skipped or stopped at, gaps in the
// level numbering, a start cell or spawn cell off the board or not on a path
// cell, bridges whose ends are not in one row or one column (or are one
// cell), kinds out of range, missing texture files, crystals the player
// cannot reach, and a collecting walk that does not fit the level's own
// 60 seconds (or leaves less than --min-spare percent of them). Time bonuses
// are not counted: a creature may smash them, and a level must be fair
// without them. Warnings do not change the exit code; one of them is a first
// level of a campaign (levels 1 to 3) that leaves less than 30 % of its
// 60 seconds to spare.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "game/level_data.h"

namespace {

// Cells are flattened as column * N + row, so k / N gives the column and k % N the row.
constexpr int N = GRID_SIZE;
constexpr float kCellSize = 0.8f / 17;
// One cell is 0.8 / 17 = 0.047 units, so at this speed a step takes about 0.26 s.
constexpr float kPlayerSpeed = 0.18f;                 // board units per second
constexpr float kDropTime = (0.8f - 0.228f) / 0.3f;    // drop from DropHeight at FALL_SPEED
constexpr float kTurnTime = 0.15f;                     // a key press at a cell centre
constexpr float kReverseTime = 0.30f;                  // turning back on the spot
constexpr float kTimeLimit = 60.0f, kTimeBonus = 30.0f;
// The first levels of a campaign are where a new player learns the game:
// they keep at least this share of the 60 seconds free.
constexpr int kFirstLevels = 3;
constexpr float kFirstLevelSpare = 30.0f;

struct Counts {
    int errors = 0, warnings = 0;
};

// Prefixes messages with the file and, when level is above 0, the level number. counts is borrowed
// and must be set before the first error or warning, since both add to it untested.
struct Reporter {
    std::string file;
    int level = 0;
    Counts* counts;
    bool quiet = false;
    void error(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void warning(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void vprint(const char* what, const char* fmt, va_list ap) {
        if (level > 0) std::printf("%s: level %d: %s: ", file.c_str(), level, what);
        else std::printf("%s: %s: ", file.c_str(), what);
        std::vprintf(fmt, ap);
        std::printf("\n");
    }
};
void Reporter::error(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vprint("error", fmt, ap);
    va_end(ap);
    ++counts->errors;
}
// Quiet hides the text but the count still rises, so the closing summary includes warnings that
// were not printed.
void Reporter::warning(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    if (!quiet) vprint("warning", fmt, ap);
    va_end(ap);
    ++counts->warnings;
}

bool OnBoard(int c, int r) { return c >= 0 && r >= 0 && c < N && r < N; }

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
bool DirExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Level headers in file order: the numbers as written (or -1 when a header
// has no number), for the numbering checks the records cannot show.
std::vector<int> HeaderNumbers(const char* path) {
    std::vector<int> out;
    FILE* f = std::fopen(path, "r");
    if (!f) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "LEVEL", 5) != 0) continue;
        int n = -1;
        // The closing bracket does not affect the result: "LEVEL (3" still yields 3, while "LEVEL
        // 3" fails at the bracket and yields -1.
        if (std::sscanf(line, "LEVEL (%d)", &n) != 1) n = -1;
        out.push_back(n);
    }
    std::fclose(f);
    return out;
}

// Both ends count and may come in either order: a bridge from (6, 5) to (2, 5) covers columns 2 to
// 6 of row 5. With ends in neither one row nor one column it covers nothing.
bool BridgeCovers(const BridgeDef& b, int c, int r) {
    if (b.row1 == b.row2 && b.row1 == r)
        return c >= std::min(b.column1, b.column2) && c <= std::max(b.column1, b.column2);
    if (b.column1 == b.column2 && b.column1 == c)
        return r >= std::min(b.row1, b.row2) && r <= std::max(b.row1, b.row2);
    return false;
}

// One level as its bridges come down. The map is read from the LevelData, which must outlive the
// Board, while the bridge states are a private copy, so pressing buttons leaves the record
// untouched. Bridges are lowered but not raised again, so an open cell stays open.
struct Board {
    const LevelData& lv;
    std::vector<bool> lowered;  // per bridge
    explicit Board(const LevelData& l) : lv(l) {
        for (uint32_t i = 0; i < std::min<uint32_t>(l.bridgeCount, MAX_LEVEL_ENTRIES); ++i)
            lowered.push_back(l.bridges[i].lowered != 0);
    }
    bool path(int c, int r) const { return OnBoard(c, r) && lv.map[c][r] == CELL_PATH; }
    bool onLoweredBridge(int c, int r) const {
        for (size_t i = 0; i < lowered.size(); ++i)
            if (lowered[i] && BridgeCovers(lv.bridges[i], c, r)) return true;
        return false;
    }
    bool open(int c, int r) const { return OnBoard(c, r) && (path(c, r) || onLoweredBridge(c, r)); }
    // Stepping on a cell presses the buttons there (the player must stand on
    // the floor: a path cell that no lowered bridge arches over).
    bool press(int c, int r) {
        // The press is refused only where a lowered bridge is the sole footing; a path cell that a
        // bridge also covers still works its button.
        if (onLoweredBridge(c, r) && !path(c, r)) return false;
        bool any = false;
        for (size_t i = 0; i < lowered.size(); ++i) {
            const BridgeDef& b = lv.bridges[i];
            // Several bridges may share a button cell and come down together. Bridges already
            // lowered are passed over, so a second press returns false, which lets the
            // reachability loop in CheckLevel end.
            if (!lowered[i] && b.hasButton && b.buttonColumn == c && b.buttonRow == r) lowered[i] = any = true;
        }
        return any;
    }
};

// Opposite directions sit in pairs, 0 with 1 and 2 with 3; CollectingWalk depends on this order to
// spot a reversal.
const int kDc[4] = {-1, 1, 0, 0}, kDr[4] = {0, 0, -1, 1};  // left, right, up, down

// Breadth-first distances over open cells from (c, r); parent directions.
void Bfs(const Board& b, int c0, int r0, std::array<int, N * N>& dist, std::array<int, N * N>& from) {
    dist.fill(-1);
    from.fill(-1);
    std::deque<int> q;
    // The start is used as an index untested, so it must be on the board; whether it is open is
    // not asked either.
    dist[c0 * N + r0] = 0;
    q.push_back(c0 * N + r0);
    while (!q.empty()) {
        int cur = q.front();
        q.pop_front();
        int c = cur / N, r = cur % N;
        for (int d = 0; d < 4; ++d) {
            int nc = c + kDc[d], nr = r + kDr[d];
            if (!b.open(nc, nr) || dist[nc * N + nr] >= 0) continue;
            dist[nc * N + nr] = dist[cur] + 1;
            // Holds the step that led into the cell, so subtracting it goes back towards the
            // start.
            from[nc * N + nr] = d;
            q.push_back(nc * N + nr);
        }
    }
}

struct Walk {
    int steps = 0, turns = 0, reversals = 0;
    int left = 0;  // crystals not collected
    float seconds() const {
        // For 40 steps, 10 turns and 2 reversals: 1.9 + 10.5 + 1.5 + 0.6 = 14.5 s.
        return kDropTime + steps * kCellSize / kPlayerSpeed + turns * kTurnTime + reversals * kReverseTime;
    }
};

// A short collecting walk: always on to the nearest crystal, or, when none
// can be reached, to the nearest button that lowers a bridge.
Walk CollectingWalk(const LevelData& lv) {
    // A fresh Board has the bridges as the level sets them, not as the reachability pass in
    // CheckLevel left its own. Each round picks a target from the Bfs distances, then walks there
    // cell by cell through arrive.
    Board b(lv);
    std::vector<bool> crystal(N * N, false);
    int left = 0;
    for (int c = 0; c < N; ++c)
        for (int r = 0; r < N; ++r)
            if (b.path(c, r)) crystal[c * N + r] = true, ++left;
    Walk w;
    // With no heading yet, the first step is charged neither as a turn nor as a reversal.
    int c = lv.playerColumn, r = lv.playerRow, dir = -1;
    auto arrive = [&](int cc, int rr) {
        if (crystal[cc * N + rr]) crystal[cc * N + rr] = false, --left;
        b.press(cc, rr);
    };
    // Must come before the loop: targets need a distance above 0, so a crystal under the player's
    // feet would not be picked there.
    arrive(c, r);
    std::array<int, N * N> dist, from;
    while (left > 0) {
        // Distances are taken afresh because the player has moved and bridges may have come down
        // on the way.
        Bfs(b, c, r, dist, from);
        int best = -1;
        // The strict comparison settles ties for the lowest index: of two crystals 3 steps away,
        // the one in the lower column wins.
        for (int k = 0; k < N * N; ++k)
            if (crystal[k] && dist[k] > 0 && (best < 0 || dist[k] < dist[best])) best = k;
        if (best < 0) {
            for (size_t i = 0; i < b.lowered.size(); ++i) {
                const BridgeDef& br = lv.bridges[i];
                if (b.lowered[i] || !br.hasButton || !OnBoard(br.buttonColumn, br.buttonRow)) continue;
                int k = br.buttonColumn * N + br.buttonRow;
                if (dist[k] > 0 && (best < 0 || dist[k] < dist[best])) best = k;
            }
        }
        if (best < 0) break;
        std::vector<int> dirs;
        // Traces back from the target by undoing the step into each cell, so the directions come
        // out last first. From (2, 0), entered by a step right, the previous cell is (1, 0).
        for (int k = best; k != c * N + r; k = (k / N - kDc[from[k]]) * N + (k % N - kDr[from[k]]))
            dirs.push_back(from[k]);
        std::reverse(dirs.begin(), dirs.end());
        // The route was planned before the presses made along it, but stays valid because lowering
        // a bridge only opens cells.
        for (int d : dirs) {
            if (dir >= 0 && d != dir) {
                // Flipping the low bit gives the opposite direction: right (1) then left (0) is a
                // reversal, right then up (2) a turn.
                bool back = (d ^ 1) == dir;
                (back ? w.reversals : w.turns)++;
            }
            dir = d;
            c += kDc[d], r += kDr[d];
            ++w.steps;
            arrive(c, r);
        }
    }
    w.left = left;
    return w;
}

const char* kBonusNames[] = {"", "", "points", "life", "time", "shield", "freeze"};

// Textures, start, spawns and bridges are checked first, whatever state the others are in.
// Reachability then needs a valid start, and the timed walk needs every crystal to be reachable,
// so an early return guards each of these two stages. Entry numbers in messages count from 1.
void CheckLevel(Reporter& rep, const LevelData& lv, const std::string& graphics, float minSpare) {
    // textures
    for (int t = 0; t < 3; ++t) {
        const char* role[] = {"backdrop", "slab", "block"};
        const char* name = lv.textures[t].name.c_str();
        if (!*name) {
            rep.error("no %s texture", role[t]);
            continue;
        }
        if (!graphics.empty() && !FileExists(graphics + "/" + name))
            rep.error("%s texture '%s' is not in %s", role[t], name, graphics.c_str());
        // Written as a negated comparison so that a NaN is caught along with zero and negative
        // values.
        if (!(lv.textures[t].repeat > 0)) rep.warning("%s texture '%s' has repeat %g", role[t], name,
                                                      double(lv.textures[t].repeat));
    }
    // start
    int pc = lv.playerColumn, pr = lv.playerRow;
    bool startOk = OnBoard(pc, pr) && lv.map[pc][pr] == CELL_PATH;
    if (!OnBoard(pc, pr)) rep.error("player start (%d, %d) is off the board", pc, pr);
    else if (!startOk) rep.error("player start (%d, %d) is not on a path cell", pc, pr);
    // spawns
    for (uint32_t i = 0; i < std::min<uint32_t>(lv.bonusCount, MAX_LEVEL_ENTRIES); ++i) {
        const SpawnEntry& e = lv.bonuses[i];
        if (e.kind < 2 || e.kind > 6) rep.error("bonus %u has kind %d (2 to 6 exist)", i + 1, e.kind);
        if (!(e.time >= 0)) rep.error("bonus %u has time %g", i + 1, double(e.time));
        if (e.randomPlace) continue;
        if (!OnBoard(e.column, e.row)) rep.error("bonus %u at (%d, %d) is off the board", i + 1, e.column, e.row);
        else if (lv.map[e.column][e.row] != CELL_PATH)
            rep.error("bonus %u at (%d, %d) is not on a path cell", i + 1, e.column, e.row);
    }
    for (uint32_t i = 0; i < std::min<uint32_t>(lv.enemyCount, MAX_LEVEL_ENTRIES); ++i) {
        const SpawnEntry& e = lv.enemies[i];
        if (e.kind < 1 || e.kind > 5) rep.error("enemy %u has type %d (1 to 5 exist)", i + 1, e.kind);
        if (!(e.time >= 0)) rep.error("enemy %u has time %g", i + 1, double(e.time));
        if (!OnBoard(e.column, e.row)) rep.error("enemy %u at (%d, %d) is off the board", i + 1, e.column, e.row);
        else if (lv.map[e.column][e.row] != CELL_PATH)
            rep.error("enemy %u at (%d, %d) is not on a path cell", i + 1, e.column, e.row);
        else if (e.time < 3 && std::abs(e.column - pc) + std::abs(e.row - pr) < 4)
            rep.warning("enemy %u appears within 3 cells of the start in the first 3 seconds", i + 1);
    }
    // bridges
    for (uint32_t i = 0; i < std::min<uint32_t>(lv.bridgeCount, MAX_LEVEL_ENTRIES); ++i) {
        const BridgeDef& b = lv.bridges[i];
        if (!OnBoard(b.column1, b.row1) || !OnBoard(b.column2, b.row2))
            rep.error("bridge %u (%d, %d)-(%d, %d) has an end off the board", i + 1, b.column1, b.row1, b.column2,
                      b.row2);
        if (b.column1 != b.column2 && b.row1 != b.row2)
            rep.error("bridge %u (%d, %d)-(%d, %d): its ends are not in one row or one column", i + 1, b.column1,
                      b.row1, b.column2, b.row2);
        else if (b.column1 == b.column2 && b.row1 == b.row2)
            rep.error("bridge %u (%d, %d)-(%d, %d): both ends are the same cell (a bridge spans two cells or more)",
                      i + 1, b.column1, b.row1, b.column2, b.row2);
        // For a straight bridge the sum is one less than its cells: columns 2 to 10 differ by 8
        // and span 9, which passes.
        if (std::abs(b.column2 - b.column1) + std::abs(b.row2 - b.row1) > 8)
            rep.warning("bridge %u is longer than 9 cells", i + 1);
        if (b.hasButton) {
            if (!OnBoard(b.buttonColumn, b.buttonRow))
                rep.error("bridge %u: its button (%d, %d) is off the board", i + 1, b.buttonColumn, b.buttonRow);
            else if (lv.map[b.buttonColumn][b.buttonRow] != CELL_PATH)
                rep.error("bridge %u: its button (%d, %d) is not on a path cell", i + 1, b.buttonColumn,
                          b.buttonRow);
        }
    }
    // Past this point the start serves as an index into dist and crystal, so an off-board one
    // would reach outside them.
    if (!startOk) return;
    // reachability: path cells, and bridges once their buttons are reached
    Board board(lv);
    std::array<int, N * N> dist, from;
    // A lowered bridge can open the way to another button, so the search repeats until a pass
    // lowers nothing. If button A opens the way to button B, pass 1 lowers A's bridge, pass 2 B's,
    // and pass 3 ends the loop with dist matching the final bridges. The number of bridges bounds
    // the passes.
    for (bool changed = true; changed;) {
        Bfs(board, pc, pr, dist, from);
        changed = false;
        for (int k = 0; k < N * N; ++k)
            if (dist[k] >= 0) changed |= board.press(k / N, k % N);
    }
    int crystals = 0, unreachable = 0;
    std::string cells;
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
            if (board.path(c, r)) {
                ++crystals;
                if (dist[c * N + r] < 0) {
                    if (unreachable < 6) cells += " (" + std::to_string(c) + ", " + std::to_string(r) + ")";
                    ++unreachable;
                }
            }
    if (unreachable) rep.error("%d of %d crystals cannot be reached from the start:%s%s", unreachable, crystals,
                               cells.c_str(), unreachable > 6 ? " ..." : "");
    for (uint32_t i = 0; i < std::min<uint32_t>(lv.bridgeCount, MAX_LEVEL_ENTRIES); ++i)
        if (!board.lowered[i])
            rep.warning("bridge %u is never lowered: its button cannot be reached", i + 1);
    // the collecting walk against the level's own time; the time bonuses
    // only say how long the level can last at most
    int timeBonuses = 0;
    // Kind 4 is the time bonus. One due at 60 s or later is left out, as it lies beyond the
    // level's own time.
    for (uint32_t i = 0; i < std::min<uint32_t>(lv.bonusCount, MAX_LEVEL_ENTRIES); ++i)
        if (lv.bonuses[i].kind == 4 && lv.bonuses[i].time < kTimeLimit) ++timeBonuses;
    // Two such bonuses give 60 + 2 * 30 = 120 s, so a spawn at 90 s raises no warning but one at
    // 120 s does.
    const float longest = kTimeLimit + kTimeBonus * timeBonuses;
    for (uint32_t i = 0; i < std::min<uint32_t>(lv.bonusCount, MAX_LEVEL_ENTRIES); ++i)
        if (lv.bonuses[i].time >= longest) rep.warning("bonus %u appears only after the time has run out", i + 1);
    for (uint32_t i = 0; i < std::min<uint32_t>(lv.enemyCount, MAX_LEVEL_ENTRIES); ++i)
        if (lv.enemies[i].time >= longest) rep.warning("enemy %u appears only after the time has run out", i + 1);
    // The walk would stop short of the unreachable crystals, and its time would say nothing about
    // finishing the level.
    if (unreachable) return;
    Walk w = CollectingWalk(lv);
    const float limit = kTimeLimit;
    float t = w.seconds(), spare = 100.0f * (limit - t) / limit;
    if (!rep.quiet)
        std::printf("%s: level %d: %d crystals, walk %d cells with %d turns: %.1f s of %.0f s (%.0f %% spare)%s\n",
                    rep.file.c_str(), rep.level, crystals, w.steps, w.turns + w.reversals, double(t),
                    double(limit), double(spare), timeBonuses ? ", not counting its time bonuses" : "");
    // Reachability has been established by now, so leftovers mean the greedy walk found no further
    // target.
    if (w.left) rep.error("the collecting walk left %d crystals behind", w.left);
    // Within the limit spare is at least 0, so the default --min-spare of 0 raises nothing; an
    // overrun skips that comparison.
    if (t > limit)
        rep.error("the collecting walk takes %.1f s, longer than the %.0f s the level gives%s", double(t),
                  double(limit), timeBonuses ? " without its time bonuses" : "");
    else if (spare < minSpare)
        rep.error("the collecting walk takes %.1f s of %.0f s: only %.0f %% to spare (at least %.0f %% asked)",
                  double(t), double(limit), double(spare), double(minSpare));
    // The test on t keeps this from repeating the overrun error; it can still appear beside the
    // --min-spare error.
    if (rep.level >= 1 && rep.level <= kFirstLevels && t <= limit && spare < kFirstLevelSpare)
        rep.warning("a first level of the campaign: the collecting walk takes %.1f s of %.0f s, only %.0f %% to "
                    "spare (%.0f %% wanted in levels 1 to %d)",
                    double(t), double(limit), double(spare), double(kFirstLevelSpare), kFirstLevels);
    (void)kBonusNames;
}

// Reports what the loader noted, checks the numbering, then passes the numbered levels to
// CheckLevel. shown is the name as typed, for messages; path is the one to open. graphics comes by
// value, so a folder found beside one file does not carry over to the next. The result is 1 only
// when the file cannot be opened; other errors show in counts.
int CheckFile(const char* shown, const char* path, std::string graphics, float minSpare, bool quiet,
              Counts& counts) {
    Reporter rep{shown, 0, &counts, quiet};
    if (graphics.empty()) {
        std::string p = path;
        size_t slash = p.rfind('/');
        std::string dir = slash == std::string::npos ? "." : p.substr(0, slash);
        if (DirExists(dir + "/Graphics")) graphics = dir + "/Graphics";
    }
    // Must run before the report is fetched, and before Levels and LevelCount are read further
    // down.
    int whole = LoadMissionFileFrom(path);
    const MissionLoadReport& lr = LastMissionLoadReport();
    if (!lr.opened) {
        rep.error("cannot be opened");
        return 1;
    }
    if (lr.longLines) rep.error("%d line(s) longer than %d characters", lr.longLines, MISSION_LINE_MAX);
    if (lr.badNumbers) rep.error("%d map or texture value(s) are not numbers", lr.badNumbers);
    if (lr.badLevelNumbers) rep.error("%d level header(s) outside 0 to %d were not stored", lr.badLevelNumbers,
                                      MAX_LEVELS - 1);
    if (lr.skippedEntries)
        rep.error("%d section entries beyond the %d a section holds were skipped", lr.skippedEntries,
                  MAX_LEVEL_ENTRIES);
    if (lr.stoppedEarly || !whole) rep.error("reading stopped early, at line %d", lr.stopLine);
    // numbering: 1, 2, 3 ... in order
    std::vector<int> numbers = HeaderNumbers(path);
    if (numbers.empty()) rep.error("no level in the file");
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] < 0) rep.error("level header %zu has no number \"LEVEL (n)\"", i + 1);
        else if (numbers[i] != int(i) + 1)
            rep.error("level header %zu is numbered %d, expected %zu (a gap or a repeat)", i + 1, numbers[i], i + 1);
    }
    uint32_t count = std::min<uint32_t>(LevelCount, MAX_LEVELS - 1);
    if (!quiet) std::printf("%s: %u levels\n", shown, LevelCount);
    // If the headers are 1, 2 and 5 and LevelCount is 3, level 5 is reported here, and level 3 in
    // the loop below as played without a block.
    for (int n : numbers)
        if (n > int(LevelCount))
            rep.error("level %d is never played: a game ends after level %u, the number of level headers", n,
                      LevelCount);
    for (uint32_t n = 1; n <= count; ++n) {
        rep.level = int(n);
        // Records are reset before each file, so a level without a block has no data from this
        // file worth checking.
        if (std::find(numbers.begin(), numbers.end(), int(n)) == numbers.end()) {
            rep.error("is played, but no block of the file is numbered %u", n);
            continue;
        }
        CheckLevel(rep, Levels[n], graphics, minSpare);
    }
    rep.level = 0;
    return 0;
}

}  // namespace

// Returns 2 for bad usage, 1 when errors were counted in at least one file, and 0 otherwise.
int main(int argc, char** argv) {
    std::string graphics;
    float minSpare = 0;
    bool quiet = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value but comes last fails the i + 1 test and ends up in the
        // unknown-option branch.
        if (!std::strcmp(argv[i], "--graphics") && i + 1 < argc) graphics = argv[++i];
        else if (!std::strcmp(argv[i], "--min-spare") && i + 1 < argc) minSpare = float(std::atof(argv[++i]));
        else if (!std::strcmp(argv[i], "--quiet")) quiet = true;
        else if (argv[i][0] == '-') {
            std::fprintf(stderr, "mission_check: unknown option %s\n", argv[i]);
            return 2;
        } else files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: mission_check [--graphics DIR] [--min-spare PERCENT] [--quiet] FILE...\n");
        return 2;
    }
    // The game's loader writes its log into the current folder: work in a
    // temporary one, with every path made absolute first.
    auto absolute = [](const std::string& p) {
        char buf[PATH_MAX];
        return realpath(p.c_str(), buf) ? std::string(buf) : p;
    };
    std::vector<std::string> paths;
    for (const char* f : files) paths.push_back(absolute(f));
    if (!graphics.empty()) graphics = absolute(graphics);
    char cwd[PATH_MAX];
    bool haveCwd = getcwd(cwd, sizeof cwd) != nullptr;
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/mission_check_XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, closed by the zero
    // pushed below.
    std::vector<char> dir(tmpl.begin(), tmpl.end());
    dir.push_back(0);
    // If either call fails the checks still run, in the folder the program started in, and the
    // clean-up is skipped so that nothing there is deleted.
    bool inTemp = mkdtemp(dir.data()) && chdir(dir.data()) == 0;
    Counts counts;
    for (size_t i = 0; i < files.size(); ++i) {
        Levels = {};  // every file is checked on fresh records
        CheckFile(files[i], paths[i].c_str(), graphics, minSpare, quiet, counts);
    }
    if (inTemp) {
        if (haveCwd && chdir(cwd) != 0) std::fprintf(stderr, "mission_check: cannot return to %s\n", cwd);
        if (DIR* d = opendir(dir.data())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    unlink((std::string(dir.data()) + "/" + e->d_name).c_str());
            closedir(d);
        }
        // rmdir removes only an empty folder, so it has to follow the unlink loop, which clears
        // files but not subfolders.
        rmdir(dir.data());
    }
    std::printf("%d error(s), %d warning(s)\n", counts.errors, counts.warnings);
    return counts.errors ? 1 : 0;
}
